#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

namespace karvo {

class Theme;

struct FocusRingStyle {
    qreal width = 2;
    qreal gap = spacing::xxs; // between the ring and the shape it surrounds
    QColor color;

    // How far the widget's own shape moves in while the ring is shown.
    qreal inset() const { return width + gap; }

    static FocusRingStyle fromTheme(const Theme &theme);
};

// Keyboard support shared by the kit's painted controls. It follows the control's focus and
// tells whether the focus came from the keyboard (Tab, Backtab, a shortcut, an arrow key in a
// group, a key pressed on it): only then is the focus ring shown, so that a mouse click
// leaves none. For a button it also makes Return and Enter click, as Space does.
class KeyboardFocus : public QObject {
public:
    KeyboardFocus(QWidget *widget, const Theme &theme);

    // The control has the focus and got it from the keyboard.
    bool showsRing() const;
    const FocusRingStyle &style() const { return _style; }
    // The inset of the control's shape: the ring's while it is shown, else 0.
    qreal inset() const { return showsRing() ? _style.inset() : 0; }
    // Draws the ring, when shown, along the inside edge of `outer` (rounded by `radius`).
    void paintRing(QPainter &painter, const QRectF &outer, qreal radius) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setKeyboard(bool keyboard);

    QWidget *_widget;
    const Theme &_theme;
    FocusRingStyle _style;
    bool _keyboard = false;
};

} // namespace karvo
