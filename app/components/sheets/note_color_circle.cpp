/*
 * Draws one round colour swatch as a checkable button whose checked state only its owner changes,
 * through setChosen, because nextCheckState ignores clicks. The widget is a fixed square: the
 * circle's diameter plus a focus margin on each side, and clicks count only inside the inscribed
 * circle. Painting goes fill, then the no-colour icon, then the neutral or chosen ring, then the
 * dashed focus ring in the margin whenever KeyboardFocus shows one. The style is rebuilt from the
 * theme on each theme change.
 */
#include "components/sheets/note_color_circle.h"

#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QPainter>

namespace karvo {

NoteColorCircleStyle NoteColorCircleStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    NoteColorCircleStyle s;
    s.focusRing = c.text;
    s.chosenRing = c.primary();
    s.ring = c.swatchRing;
    s.emptyFill = c.surface();
    s.iconChosen = c.textSecondary;
    s.iconFaint = c.textSecondary;
    // The faint icon is the secondary text colour at 40% opacity, used while the no-colour circle
    // is not chosen.
    s.iconFaint.setAlphaF(0.4);
    return s;
}

NoteColorCircle::NoteColorCircle(std::optional<QString> color, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _color(std::move(color)),
      _focus(new KeyboardFocus(this, theme))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &NoteColorCircle::_applyTheme);
    // Ring and icon depend on the chosen state, so each toggle needs a repaint.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    _applyTheme();
}

void NoteColorCircle::_applyTheme()
{
    _style = NoteColorCircleStyle::fromTheme(_theme);
    // With the defaults, 32 + 2 × 4 gives a 40-pixel square.
    const int side = _style.diameter + 2 * _style.focusMargin;
    setFixedSize(side, side);
    update();
}

QSize NoteColorCircle::sizeHint() const
{
    const int side = _style.diameter + 2 * _style.focusMargin;
    return {side, side};
}

void NoteColorCircle::nextCheckState()
{
    // The owner chooses; a click alone changes nothing here.
}

bool NoteColorCircle::hitButton(const QPoint &pos) const
{
    // Distance from the centre compared with half the width: on a 40-pixel square the corner (0,
    // 0) lies about 28.3 away, beyond the radius of 20, so it misses.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const qreal r = width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void NoteColorCircle::paintEvent(QPaintEvent *)
{
    const NoteColorCircleStyle &s = _style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle =
        QRectF(rect()).adjusted(s.focusMargin, s.focusMargin, -s.focusMargin, -s.focusMargin);
    p.setPen(Qt::NoPen);
    // The colour text is parsed by QColor; without a colour the theme's surface colour fills the
    // circle.
    p.setBrush(_color ? QColor(*_color) : s.emptyFill);
    p.drawEllipse(circle);

    if (!_color) {
        MaterialIcons::paint(p, circle, QStringLiteral("format_color_reset"),
                             isChosen() ? s.iconChosen : s.iconFaint, s.iconSize);
    }

    // The ring lies inside the circle's edge.
    const qreal ringWidth = isChosen() ? s.chosenRingWidth : s.ringWidth;
    // A pen straddles its path, so moving the path in by half the width keeps the whole ring
    // inside the circle.
    const qreal half = ringWidth / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(isChosen() ? s.chosenRing : s.ring, ringWidth));
    p.drawEllipse(circle.adjusted(half, half, -half, -half));

    if (_focus->showsRing()) {
        QPen pen(s.focusRing, s.focusRingWidth, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({s.focusDash, s.focusGap});
        p.setPen(pen);
        // Halfway into the margin: with the default margin of 4, the focus ring is centred 2
        // pixels in from the widget's edge.
        const qreal middle = s.focusMargin / 2.0;
        p.drawEllipse(QRectF(rect()).adjusted(middle, middle, -middle, -middle));
    }
}

} // namespace karvo
