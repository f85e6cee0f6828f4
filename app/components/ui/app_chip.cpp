/*
 * Implements a checkable chip whose ChipStyle comes from the theme or from a caller's style
 * function, refreshed on every theme change. At paint time the checked state chooses the fill, the
 * foreground, the border colour and width, and the font weight, and every toggle triggers a
 * repaint. nextCheckState lets a click flip the check only inside a QButtonGroup, so a standalone
 * chip changes only through setSelected. The size hint is measured to fit the label in either
 * state, while the height stays fixed by the style.
 */
#include "components/ui/app_chip.h"

#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace karvo {

ChipStyle ChipStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ChipStyle s;
    s.background = c.neutralFill;
    s.foreground = c.textSecondary;
    s.border = c.divider;
    s.selectedBackground = c.accent;
    s.selectedForeground = c.onAccent;
    s.selectedBorder = c.accent;
    return s;
}

AppChip::AppChip(const QString &text, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not move the keyboard focus to the chip.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
    connect(&theme, &Theme::changed, this, &AppChip::_applyTheme);
    // The colours depend on the checked state, so each toggle repaints; qOverload selects update's
    // overload without arguments.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    _applyTheme();
}

void AppChip::setText(const QString &text)
{
    QAbstractButton::setText(text);
    setAccessibleName(text);
    updateGeometry();
}

void AppChip::nextCheckState()
{
    // Alone, a click never changes the selection: that is the owner's to set. In a button
    // group (the segments of a segmented control) the group owns the selection and moves it.
    if (group())
        QAbstractButton::nextCheckState();
}

void AppChip::setIconName(const QString &name)
{
    _iconName = name;
    updateGeometry();
    update();
}

void AppChip::setStyleFunction(std::function<ChipStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void AppChip::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : ChipStyle::fromTheme(_theme);
    // Only the height is fixed by the style; the width follows sizeHint through the fixed size
    // policy.
    setFixedHeight(_style.height);
    updateGeometry();
    update();
}

QSize AppChip::sizeHint() const
{
    // The label is measured at the heavier of the two weights, so the hinted width fits the label
    // whether or not the chip is selected.
    const int weight = std::max(_style.fontWeight, _style.selectedFontWeight);
    const QFontMetricsF fm(_theme.font(_style.fontSize, weight));
    // The advance is rounded up and 1 px is added, so the measured label fits the hinted width.
    int w = int(std::ceil(fm.horizontalAdvance(text()))) + 1 + 2 * _style.horizontalPadding;
    if (!_iconName.isEmpty())
        w += _style.iconSize + _style.spacing;
    return {w, _style.height};
}

void AppChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const bool on = isChecked();
    // With the default style a selected chip has width 0 and draws no border, because the stroke
    // below needs bw > 0.
    const qreal bw = on ? _style.selectedBorderWidth : _style.borderWidth;
    const qreal inset = _focus->inset();
    // The path sits in from the edges by the focus inset plus half the border width, and the
    // radius shrinks by the same inset, clamped at 0.
    const qreal edge = inset + bw / 2;
    const QRectF frame = QRectF(rect()).adjusted(edge, edge, -edge, -edge);
    const qreal radius = std::max<qreal>(0, _style.radius - inset);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    p.fillPath(path, on ? _style.selectedBackground : _style.background);
    if (bw > 0) {
        p.setPen(QPen(on ? _style.selectedBorder : _style.border, bw));
        p.drawPath(path);
    }
    _focus->paintRing(p, rect(), _style.radius);
    const QColor fg = on ? _style.selectedForeground : _style.foreground;
    const QFont font =
        _theme.font(_style.fontSize, on ? _style.selectedFontWeight : _style.fontWeight);
    const QFontMetrics fm(font);
    const int iconPart = _iconName.isEmpty() ? 0 : _style.iconSize + _style.spacing;
    // The icon and the text are centred as one block. For example, a chip 100 wide with no icon
    // and a 60 px label starts the text at x = 20.
    qreal x = (width() - iconPart - fm.horizontalAdvance(text())) / 2.0;
    if (iconPart) {
        MaterialIcons::paint(
            p, QRectF(x, (height() - _style.iconSize) / 2.0, _style.iconSize, _style.iconSize),
            _iconName, fg, _style.iconSize);
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace karvo
