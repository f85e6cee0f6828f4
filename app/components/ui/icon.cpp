/*
 * Paints Material icon glyphs. Icon draws a named glyph in its own colour, or in the theme's text
 * colour when none is set. IconButton draws a round button whose look comes from an
 * IconButtonStyle. _applyTheme rebuilds that style from the custom style function when one is set,
 * and from IconButtonStyle::fromTheme otherwise. It runs on construction, on every theme change
 * and whenever the function changes. The button's KeyboardFocus helper decides whether the focus
 * ring shows and how far the circles shrink to leave room for it.
 */
#include "components/ui/icon.h"

#include "components/ui/accessible_text.h"

#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QEnterEvent>
#include <QPainter>

namespace karvo {

Icon::Icon(const QString &name, int pixelSize, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _name(name), _pixelSize(pixelSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // qOverload picks update()'s no-argument form. A repaint is enough here, because paintEvent
    // reads the theme colour afresh each time.
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Icon::setName(const QString &name)
{
    _name = name;
    update();
}

void Icon::setColor(const QColor &color)
{
    _color = color;
    update();
}

void Icon::setPixelSize(int pixelSize)
{
    _pixelSize = pixelSize;
    // updateGeometry makes the parent layout read sizeHint again, which is a square of the pixel
    // size.
    updateGeometry();
    update();
}

QSize Icon::sizeHint() const
{
    return {_pixelSize, _pixelSize};
}

void Icon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = rect();
    // The default QColor is invalid, which marks that no colour was set.
    MaterialIcons::paint(p, r, _name, _color.isValid() ? _color : _theme.colors().text, _pixelSize);
}

IconButtonStyle IconButtonStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    IconButtonStyle s;
    s.color = c.textSecondary;
    s.disabledColor = c.divider;
    s.highlight = c.text;
    // The text colour at 8% opacity, so the hover highlight only tints what lies behind the
    // button.
    s.highlight.setAlphaF(0.08);
    return s;
}

IconButton::IconButton(const QString &iconName, const QString &toolTip, const Theme &theme,
                       QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _iconName(iconName),
      _focus(new KeyboardFocus(this, theme))
{
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not move the keyboard focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    setToolTipText(toolTip);
    connect(&theme, &Theme::changed, this, &IconButton::_applyTheme);
    _applyTheme();
}

void IconButton::setIconName(const QString &name)
{
    _iconName = name;
    update();
}

void IconButton::setToolTipText(const QString &text, const QString &accessibleName)
{
    if (toolTip() != text)
        setToolTip(text);
    // The name falls back from the explicit name, to the tooltip, to the icon name. In the
    // constructor, _iconName is already initialised when this runs, so a button without a tooltip
    // still gets a name.
    setAccessibleNameIfChanged(this, !accessibleName.isEmpty() ? accessibleName
                                     : text.isEmpty()          ? _iconName
                                                               : text);
}

void IconButton::setStyleFunction(std::function<IconButtonStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void IconButton::setIconRotation(qreal degrees)
{
    _iconRotation = degrees;
    update();
}

void IconButton::_applyTheme()
{
    // sizeHint depends on the style's icon size and padding, so the geometry must be updated as
    // well as repainted.
    _style = _styleFn ? _styleFn(_theme) : IconButtonStyle::fromTheme(_theme);
    updateGeometry();
    update();
}

QSize IconButton::sizeHint() const
{
    // With the defaults, 20 + 2 × 6 gives a square of 32 pixels.
    const int side = _style.iconSize + 2 * _style.padding;
    return {side, side};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The largest centred square, so the circle stays round even when the widget is not square.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    // fromTheme leaves background invalid, so only a custom style function gives the button a
    // fill.
    if (_style.background.isValid() && _style.background.alpha() > 0) {
        // The inset is non-zero only while the ring shows. It shrinks the circle so the ring fits
        // around it within the same square.
        const qreal inset = _focus->inset();
        p.setPen(Qt::NoPen);
        p.setBrush(_style.background);
        p.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    // The highlight shows on hover, press or keyboard focus, but never while the button is
    // disabled.
    if (isEnabled() && (_hovered || isDown() || _focus->showsRing())) {
        const qreal inset = _focus->inset();
        p.setPen(Qt::NoPen);
        p.setBrush(_style.highlight);
        p.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    // A radius of half the side turns the rounded rect into a circle. paintRing draws nothing when
    // no ring is due.
    _focus->paintRing(p, circle, side / 2);
    // Rotating about the widget's centre (translate there, rotate, translate back) turns the glyph
    // in place; the circles are already drawn.
    if (_iconRotation != 0) {
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.rotate(_iconRotation);
        p.translate(-centre);
    }
    MaterialIcons::paint(p, rect(), _iconName, isEnabled() ? _style.color : _style.disabledColor,
                         _style.iconSize);
}

} // namespace karvo
