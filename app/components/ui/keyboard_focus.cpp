/*
 * Tracks whether a control's focus came from the keyboard. The filter installed on the widget sets
 * _keyboard from focus reasons, mouse presses and key presses. showsRing combines that flag with
 * the widget's current focus, and both paintRing and inset depend on it. For buttons, Return and
 * Enter are caught here and turned into clicks. The helper is a child of the widget, and its ring
 * style is rebuilt on each theme change.
 */
#include "components/ui/keyboard_focus.h"

#include "components/ui/button_accessible.h"
#include "theme/theme.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace karvo {

FocusRingStyle FocusRingStyle::fromTheme(const Theme &theme)
{
    FocusRingStyle s;
    s.color = theme.colors().accent;
    return s;
}

KeyboardFocus::KeyboardFocus(QWidget *widget, const Theme &theme)
    : QObject(widget), _widget(widget), _theme(theme), _style(FocusRingStyle::fromTheme(theme))
{
    // Every focusable control of the app comes through here: its accessible action must take
    // the same path as the keys.
    installButtonAccessibility();
    // The filter sees the widget's events before the widget does, which lets it consume Return and
    // Enter below.
    widget->installEventFilter(this);
    connect(&theme, &Theme::changed, this, [this] {
        _style = FocusRingStyle::fromTheme(_theme);
        _widget->update();
    });
}

bool KeyboardFocus::showsRing() const
{
    return _keyboard && _widget->hasFocus();
}

void KeyboardFocus::paintRing(QPainter &painter, const QRectF &outer, qreal radius) const
{
    if (!showsRing())
        return;
    // A pen is centred on its path, so moving the rect in by half the width keeps the whole stroke
    // inside outer.
    const qreal half = _style.width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Full opacity whatever the caller set, so the ring is always drawn solid.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_style.color, _style.width));
    // The radius shrinks by the same half width so the ring follows the shape. It is clamped at 0
    // for very small radii.
    const qreal r = std::max<qreal>(0, radius - half);
    painter.drawRoundedRect(outer.adjusted(half, half, -half, -half), r, r);
    painter.restore();
}

void KeyboardFocus::_setKeyboard(bool keyboard)
{
    // Repaints only when the flag actually changes.
    if (_keyboard == keyboard)
        return;
    _keyboard = keyboard;
    _widget->update();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            _setKeyboard(true);
            break;
        // Window activation and closed popups leave _keyboard unchanged. The repaint brings back
        // whatever ring the flag calls for.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // Focus coming back to the window: the ring shows again if it was shown.
            _widget->update();
            break;
        default:
            _setKeyboard(false);
            break;
        }
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing focus to another window or to a popup keeps the flag, so the ring can return with
        // the focus. Any other reason clears it.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            _keyboard = false;
        _widget->update();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        _setKeyboard(false);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Backtab leave the flag to the FocusIn event that follows them.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            break;
        _setKeyboard(true);
        auto *button = qobject_cast<QAbstractButton *>(_widget);
        // The keypad modifier is masked out so that keypad Enter counts. Any other modifier lets
        // the key pass through.
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            // The key is consumed even when it auto-repeats or the button is disabled, so holding
            // Return clicks only once.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace karvo
