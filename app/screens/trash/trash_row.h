#pragma once

#include "components/ui/rounded_panel.h"
#include "components/ui/ui_language.h"
#include "models/task.h"
#include "theme/tokens.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace karvo {

class AppButton;
class ClampedText;
class Icon;
class IconButton;
class Theme;

struct TrashRowStyle {
    int padding = 12;
    int radius = radius::card;
    int circleSize = 36;
    int iconSize = 18;
    int gap = 12;
    int lineGap = 2;
    double titleSize = 14;
    double subtitleSize = 12;
    qreal opacity = 0.75;
    QColor background;
    QColor circle;
    QColor icon;
    QColor title;
    QColor subtitle;
    QColor danger;

    static TrashRowStyle fromTheme(const Theme &theme);
};

// One task in the trash, dimmed: a circle with a bin icon, the title with its number struck
// through, when it was deleted, and the restore and delete-permanently buttons.
class TrashRow : public RoundedPanel {
    Q_OBJECT
public:
    TrashRow(const Theme &theme, QWidget *parent = nullptr);

    // deletedText: "Deleted 3 min ago", or empty for a task without a deletion time.
    void setTask(const Task &task, const QString &deletedText, UiLanguage language);
    const Task &task() const { return _task; }
    // One line, cut with an ellipsis when it does not fit.
    ClampedText *titleLabel() const { return _title; }
    QLabel *deletedLabel() const { return _deleted; }
    AppButton *restoreButton() const { return _restore; }
    IconButton *deleteButton() const { return _delete; }

Q_SIGNALS:
    void restoreRequested(const QString &taskId);
    void deleteRequested(const QString &taskId);

private:
    void _applyTheme();

    const Theme &_theme;
    TrashRowStyle _style;
    Task _task;
    QWidget *_circle = nullptr;
    Icon *_icon = nullptr;
    ClampedText *_title = nullptr;
    QLabel *_deleted = nullptr;
    AppButton *_restore = nullptr;
    IconButton *_delete = nullptr;
};

} // namespace karvo
