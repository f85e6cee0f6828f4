/*
 * Draws a checkable rounded chip whose look blends between neutral theme colours and the
 * category's own colours. The owner's setSelected drives a QVariantAnimation whose value is kept
 * as a progress from 0 to 1. Painting and look() both read the blended look at that progress
 * through _lookAt. A theme change rebuilds the style, reapplies the fixed height and relayouts. A
 * click never toggles the checked state, so the selection is whatever setSelected last set.
 */
#include "components/category_chip.h"

#include "components/ui/accessible_text.h"
#include "components/ui/button_accessible.h"
#include "components/ui/keyboard_focus.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace karvo {

// Only the three neutral colours come from the theme; sizes, weights, opacity and timing keep the
// struct's defaults.
CategoryChipStyle CategoryChipStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    CategoryChipStyle s;
    s.background = c.neutralFill;
    s.foreground = c.textSecondary;
    s.border = c.divider;
    return s;
}

CategoryChip::CategoryChip(const QString &label, const CategoryColors &colors, const Theme &theme,
                           QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _colors(colors),
      _focus(new KeyboardFocus(this, theme)), _animation(new QVariantAnimation(this))
{
    setCheckable(true);
    installButtonAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
    // Each animation step stores its value as the blend progress and repaints; the look itself is
    // computed from _progress at paint time.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _progress = v.toReal();
        update();
    });
    // The height lives in the style, so every theme change also reapplies the fixed height, not
    // just the colours.
    connect(&theme, &Theme::changed, this, &CategoryChip::_applyTheme);
    _applyTheme();
}

void CategoryChip::setLabel(const QString &label)
{
    setText(label);
    setAccessibleNameIfChanged(this, label);
    updateGeometry();
}

void CategoryChip::nextCheckState()
{
    // A click never changes the selection by itself: that is the owner's to set.
}

void CategoryChip::setSelected(bool selected)
{
    // Asking for the current state returns early, so an animation already heading there is not
    // restarted.
    if (selected == isChecked())
        return;
    setChecked(selected);
    _animation->stop();
    const qreal target = selected ? 1.0 : 0.0;
    // A hidden chip jumps straight to the end look, so it shows the final state when it is next
    // shown.
    if (!isVisible()) {
        _progress = target;
        update();
        return;
    }
    _animation->setDuration(_style.animationMs);
    // Starting from the current progress rather than from 0 or 1 lets a reversal mid-animation
    // continue smoothly, e.g. from 0.4 back down to 0.
    _animation->setStartValue(_progress);
    _animation->setEndValue(target);
    _animation->start();
}

void CategoryChip::_applyTheme()
{
    _style = CategoryChipStyle::fromTheme(_theme);
    setFixedHeight(_style.height);
    updateGeometry();
    update();
}

CategoryChip::Look CategoryChip::_lookAt(qreal t) const
{
    QColor selectedBorder = _colors.title;
    selectedBorder.setAlphaF(_style.selectedBorderOpacity);
    Look look;
    look.background = mixColors(_style.background, _colors.bg, t);
    look.border = mixColors(_style.border, selectedBorder, t);
    // The width is interpolated linearly: with the default style, t = 0.5 gives 1 + (1.5 − 1) ×
    // 0.5 = 1.25.
    look.borderWidth = _style.borderWidth + (_style.selectedBorderWidth - _style.borderWidth) * t;
    look.foreground = mixColors(_style.foreground, _colors.title, t);
    // A font weight cannot be blended, so it switches from regular to bold at the animation's
    // midpoint.
    look.fontWeight = t >= 0.5 ? _style.selectedFontWeight : _style.fontWeight;
    return look;
}

CategoryChip::Look CategoryChip::look() const
{
    return _lookAt(_progress);
}

CategoryChip::Look CategoryChip::lookFor(bool selected) const
{
    return _lookAt(selected ? 1.0 : 0.0);
}

QSize CategoryChip::sizeHint() const
{
    // Wide enough for the bold text, so that selecting a chip does not move its neighbours.
    const int weight = std::max(_style.fontWeight, _style.selectedFontWeight);
    const QFontMetricsF fm(_theme.font(_style.fontSize, weight));
    // The advance is rounded up, one pixel is added, and the padding goes on both sides: an
    // advance of 40.3 with padding 14 gives 41 + 1 + 28 = 70.
    const int w = int(std::ceil(fm.horizontalAdvance(text()))) + 1 + 2 * _style.horizontalPadding;
    return {w, _style.height};
}

void CategoryChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const Look l = look();
    const qreal inset = _focus->inset();
    // The path is inset by the focus ring's room plus half the border width, so the stroke, which
    // is centred on the path, stays inside the room left for the ring.
    const qreal edge = inset + l.borderWidth / 2;
    const QRectF frame = QRectF(rect()).adjusted(edge, edge, -edge, -edge);
    // The corner radius shrinks by the same inset so the inner shape follows the outer rounded
    // outline; it is clamped at 0.
    const qreal radius = std::max<qreal>(0, _style.radius - inset);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    p.fillPath(path, l.background);
    if (l.borderWidth > 0) {
        p.setPen(QPen(l.border, l.borderWidth));
        p.drawPath(path);
    }
    // The focus ring is drawn over the fill and border, using the full widget rect and the
    // unreduced radius.
    _focus->paintRing(p, rect(), _style.radius);
    p.setFont(_theme.font(_style.fontSize, l.fontWeight));
    p.setPen(l.foreground);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace karvo
