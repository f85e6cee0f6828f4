/*
 * Implements an animated on/off switch: the checked state is the value, and _position, from 0 to
 * 1, is what gets painted. Each toggle stops the running animation and starts a new one from the
 * current position to the new end, so a toggle mid-slide turns back from where the thumb is. A
 * hidden switch instead jumps straight to its end. Painting picks the track and thumb colours with
 * mixColors at _position and slides the thumb across a track inset by the focus ring.
 */
#include "components/ui/app_switch.h"

#include "components/ui/keyboard_focus.h"
#include "theme/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace karvo {

SwitchStyle SwitchStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SwitchStyle s;
    s.trackOn = c.accent;
    s.trackOff = c.trackOff;
    s.thumbOn = c.switchThumb;
    s.thumbOff = c.switchThumb;
    s.thumbShadow = c.thumbShadow;
    return s;
}

AppSwitch::AppSwitch(const QString &accessibleName, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _animation(new QVariantAnimation(this)),
      _focus(new KeyboardFocus(this, theme))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleName);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        _animation->stop();
        // A hidden switch sets its position at once, so it already sits at its state when it is
        // shown later.
        if (!isVisible()) {
            _position = on ? 1 : 0;
            update();
            return;
        }
        _animation->setDuration(_style.animationMs);
        // Starting from the current _position, not from 0 or 1, lets a reversal continue from
        // wherever the thumb is.
        _animation->setStartValue(_position);
        _animation->setEndValue(on ? 1.0 : 0.0);
        _animation->start();
    });
    connect(&theme, &Theme::changed, this, &AppSwitch::_applyTheme);
    _applyTheme();
}

void AppSwitch::setStyleFunction(std::function<SwitchStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void AppSwitch::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : SwitchStyle::fromTheme(_theme);
    // Width and height are both fixed by the style, and sizeHint reports the same size.
    setFixedSize(_style.width, _style.height);
    update();
}

QSize AppSwitch::sizeHint() const
{
    return {_style.width, _style.height};
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const qreal inset = _focus->inset();
    const QRectF track = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(mixColors(_style.trackOff, _style.trackOn, _position));
    p.drawRoundedRect(track, r, r);
    // The thumb's diameter is the track height minus a margin on each side. With the defaults (28
    // × 46, margin 3, no focus inset) d = 22, and x runs from 3 at position 0 to 3 + (46 − 6 − 22)
    // = 21 at position 1.
    const qreal d = track.height() - 2 * _style.thumbMargin;
    const qreal x = track.left() + _style.thumbMargin +
                    (track.width() - 2 * _style.thumbMargin - d) * _position;
    const qreal y = track.top() + _style.thumbMargin;
    p.setBrush(_style.thumbShadow);
    // The shadow is the same circle drawn 1 px lower, beneath the thumb.
    p.drawEllipse(QRectF(x, y + 1, d, d));
    p.setBrush(mixColors(_style.thumbOff, _style.thumbOn, _position));
    p.drawEllipse(QRectF(x, y, d, d));
    // The ring's radius is half the height, so it follows the pill's round ends.
    _focus->paintRing(p, rect(), height() / 2.0);
}

} // namespace karvo
