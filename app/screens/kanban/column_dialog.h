#pragma once

#include "components/ui/ui_language.h"
#include "screens/kanban/kanban_columns.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

namespace karvo {

class AdaptiveModal;
class AppButton;
class IconButton;
class KeyboardFocus;
class RoundedInput;
class Theme;

// One colour of the column dialogs: a 36 px circle; the chosen one has a contrasting ring and
// a white check mark.
class ColorCircle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;
    static constexpr qreal kRingWidth = 2.5;

    ColorCircle(const QColor &color, const Theme &theme, QWidget *parent = nullptr);
    QColor color() const { return _color; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    QColor _color;
    KeyboardFocus *_focus;
};

// What a column dialog closes with.
struct ColumnDialogResult {
    enum class Action { save, remove };
    Action action = Action::save;
    QString title; // trimmed, never empty for save
    QColor color;
};

// The new-section and column-settings dialogs: a name on one line and the colour as eight
// circles. Create/Save with a blank name keeps the dialog open; Delete (column settings of a
// section only) closes it at once.
class ColumnDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { create, edit };

    ColumnDialog(Mode mode, UiLanguage language, const Theme &theme, AdaptiveModal &modal,
                 QList<QColor> colors, QString title, QColor color, bool deletable);

    RoundedInput *nameInput() const { return _name; }
    const QList<ColorCircle *> &circles() const { return _circles; }
    AppButton *confirmButton() const { return _confirm; }
    AppButton *deleteButton() const { return _delete; }
    IconButton *closeButton() const { return _close; }
    QColor selectedColor() const { return _color; }

    static QCoro::Task<std::optional<ColumnDialogResult>> show(QWidget *context, const Theme &theme,
                                                               Mode mode, QList<QColor> colors,
                                                               QString title, QColor color,
                                                               bool deletable);

private:
    void _select(const QColor &color);
    void _confirmPressed();

    AdaptiveModal &_modal;
    RoundedInput *_name;
    IconButton *_close;
    QList<ColorCircle *> _circles;
    AppButton *_confirm;
    AppButton *_delete = nullptr;
    QColor _color;
};

} // namespace karvo
