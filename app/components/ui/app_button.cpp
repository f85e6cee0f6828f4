/*
 * Draws and sizes the kit's push button from a ButtonStyle picked by kind, or produced by a
 * caller's style function, and rebuilt on every theme change. _applyTheme is the single place that
 * recomputes the style, the fixed height and the progress ring's look, so setStyleFunction,
 * setHeight and the theme's changed signal all go through it. Busy and caller-disabled states
 * combine into the widget's enabled state in _updateEnabled. Painting fills a rounded shape shrunk
 * by the focus ring's inset. It then stops if the button is busy, leaving the ring as its only
 * content, or else centres an optional icon and a label elided to the room left.
 */
#include "components/ui/app_button.h"

#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "components/ui/progress_ring.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace karvo {

ButtonStyle ButtonStyle::filled(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ButtonStyle s;
    s.background = c.accent;
    s.foreground = c.onAccent;
    s.pressedOverlay = c.pressOverlay;
    return s;
}

ButtonStyle ButtonStyle::outlined(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ButtonStyle s;
    s.background = Qt::transparent;
    s.foreground = c.accent;
    s.border = c.accent;
    s.borderWidth = 1.5;
    s.fontWeight = 500;
    s.pressedOverlay = c.accent;
    // Outlined and text buttons press with a 10% tint of the accent rather than the theme's press
    // overlay.
    s.pressedOverlay.setAlphaF(0.10);
    return s;
}

ButtonStyle ButtonStyle::text(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ButtonStyle s;
    s.height = 36;
    s.radius = 10;
    s.horizontalPadding = 10;
    s.fontSize = 14;
    s.fontWeight = 500;
    s.background = Qt::transparent;
    s.foreground = c.accent;
    s.pressedOverlay = c.accent;
    s.pressedOverlay.setAlphaF(0.10);
    return s;
}

AppButton::AppButton(Kind kind, const QString &text, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _kind(kind), _theme(theme), _ring(new ProgressRing(theme, this)),
      _focus(new KeyboardFocus(this, theme))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _ring->hide();
    setText(text);
    // Restyling on each theme change keeps the colours current; the direct call sets a style
    // before the first size hint is asked for.
    connect(&theme, &Theme::changed, this, &AppButton::_applyTheme);
    _applyTheme();
}

void AppButton::setText(const QString &text)
{
    QAbstractButton::setText(text);
    // The accessible name follows the label, and the size hint depends on the text, so the layout
    // is asked to measure again.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void AppButton::setIconName(const QString &name)
{
    // An icon widens the size hint, so the layout must re-query it.
    _iconName = name;
    updateGeometry();
    update();
}

void AppButton::setStyleFunction(std::function<ButtonStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void AppButton::setHeight(int height)
{
    _height = height;
    _applyTheme();
}

void AppButton::_applyTheme()
{
    if (_styleFn) {
        _style = _styleFn(_theme);
    } else {
        switch (_kind) {
        case Kind::filled:
            _style = ButtonStyle::filled(_theme);
            break;
        case Kind::outlined:
            _style = ButtonStyle::outlined(_theme);
            break;
        case Kind::text:
            _style = ButtonStyle::text(_theme);
            break;
        }
    }
    // A height from setHeight overrides the one from the kind or the style function, and keeps
    // doing so after theme changes; 0 leaves the style's height.
    if (_height > 0)
        _style.height = _height;
    setFixedHeight(_style.height);
    // The ring's style function captures this copy by value, so the ring keeps this call's
    // diameter and foreground colour until _applyTheme runs again.
    const ButtonStyle style = _style;
    _ring->setStyleFunction([style](const Theme &) {
        ProgressRingStyle r;
        r.diameter = style.ringDiameter;
        r.strokeWidth = 2;
        r.color = style.foreground;
        r.track = Qt::transparent;
        return r;
    });
    // The ring's diameter may have changed, so it is re-centred.
    _layoutRing();
    updateGeometry();
    update();
}

void AppButton::setBusy(bool busy)
{
    // Repeating the same state does nothing, so the ring is not reset.
    if (_busy == busy)
        return;
    _busy = busy;
    _ring->setVisible(busy);
    _ring->setValue(-1);
    _updateEnabled();
    update();
}

void AppButton::setDisabledByState(bool disabled)
{
    _disabledByState = disabled;
    _updateEnabled();
}

void AppButton::_updateEnabled()
{
    // Enabled only when neither flag holds: setBusy(false) on a button that was disabled by state
    // leaves it disabled.
    setEnabled(!_busy && !_disabledByState);
}

void AppButton::_layoutRing()
{
    const QSize s = _ring->sizeHint();
    _ring->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void AppButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    _layoutRing();
}

QSize AppButton::sizeHint() const
{
    // Rounded up, so that the label laid out at its hint is never elided.
    const QFontMetricsF fm(_theme.font(_style.fontSize, _style.fontWeight));
    // The advance is rounded up and 1 px is added. For a 57.3 px label that gives 58 + 1 plus the
    // padding on both sides. paintEvent grants the label 1 px of slack as well, so at this width
    // its room is at least the label's advance and the label is not elided.
    int w = int(std::ceil(fm.horizontalAdvance(text()))) + 1 + 2 * _style.horizontalPadding;
    if (!_iconName.isEmpty())
        w += _style.iconSize + (text().isEmpty() ? 0 : _style.spacing);
    return {w, _style.height};
}

QSize AppButton::minimumSizeHint() const
{
    // Square at the style height: the button may shrink below its hint, and paintEvent then elides
    // the label.
    return {_style.height, _style.height};
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A busy button keeps its full colour: the ring says why it does not react.
    if (!isEnabled() && !_busy)
        p.setOpacity(_style.disabledOpacity);

    // With the focus ring the button's shape moves in, so that the ring stands apart from it.
    const qreal inset = _focus->inset();
    // Half the border width is added to the inset, so a stroke centred on the path stays inside
    // the widget. With an inset of 3 and a border of 1.5, the path runs 3.75 px in from each edge.
    // The radius shrinks by the inset, clamped at 0.
    const qreal edge = inset + _style.borderWidth / 2;
    const QRectF frame = QRectF(rect()).adjusted(edge, edge, -edge, -edge);
    const qreal radius = std::max<qreal>(0, _style.radius - inset);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    p.fillPath(path, _style.background);
    // Hover and press share one overlay, and only while the button is enabled; a busy button is
    // disabled and so shows none.
    if (isEnabled() && (isDown() || underMouse()))
        p.fillPath(path, _style.pressedOverlay);
    if (_style.borderWidth > 0) {
        p.setPen(QPen(_style.border, _style.borderWidth));
        p.drawPath(path);
    }
    // The focus ring uses the full rect and the unshrunk radius, so it wraps the inset shape.
    _focus->paintRing(p, rect(), _style.radius);
    // A busy button draws no label or icon; the ring, a child widget, shows in their place.
    if (_busy)
        return;

    const QFont font = _theme.font(_style.fontSize, _style.fontWeight);
    const QFontMetricsF fm(font);
    const bool hasIcon = !_iconName.isEmpty();
    const int available = width() - 2 * _style.horizontalPadding;
    const int iconPart = hasIcon ? _style.iconSize + (text().isEmpty() ? 0 : _style.spacing) : 0;
    // Room gets the same 1 px of slack as sizeHint, and it stays at least 1 when the padding and
    // the icon take the whole width.
    const qreal room = std::max(0, available - iconPart) + 1.0;
    const QString label =
        fm.horizontalAdvance(text()) <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    const qreal contentWidth = iconPart + fm.horizontalAdvance(label);
    // The icon and the label are centred as one block; x then moves past the icon and its spacing
    // to where the text starts.
    qreal x = (width() - contentWidth) / 2.0;
    if (hasIcon) {
        MaterialIcons::paint(
            p, QRectF(x, (height() - _style.iconSize) / 2.0, _style.iconSize, _style.iconSize),
            _iconName, _style.foreground, _style.iconSize);
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(_style.foreground);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace karvo
