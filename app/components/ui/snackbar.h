#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace karvo {

class Theme;

struct SnackbarStyle {
    int maxWidth = 560;
    int margin = spacing::l;
    int radius = radius::medium;
    int horizontalPadding = 18;
    int verticalPadding = 14;
    double fontSize = 14;
    QColor background;
    QColor foreground;
    int durationMs = 4000;

    static SnackbarStyle fromTheme(const Theme &theme);
};

// A transient message at the bottom of the window. One message per window at a time:
// a new one replaces the previous. It hides itself after the style's duration.
class Snackbar : public QWidget {
    Q_OBJECT
public:
    static Snackbar *showMessage(QWidget *context, const QString &message, const Theme &theme);
    // The message currently shown in the window of `context`, if any.
    static Snackbar *current(const QWidget *context);

    QString message() const { return _message; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Snackbar(QWidget *window, const QString &message, const Theme &theme);
    void _place();

    const Theme &_theme;
    SnackbarStyle _style;
    QString _message;
    QTimer *_timer;
};

} // namespace karvo
