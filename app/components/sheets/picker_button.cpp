/*
 * A button of fixed height that stretches sideways and paints a rounded filled frame, an icon at
 * the left and its text beside it, elided on the right when space is short. Sizes and colours come
 * from kTaskSheetStyle and the theme through PickerButtonStyle::fromTheme, rebuilt on every theme
 * change. setText also keeps the accessible name equal to the shown text and asks for new
 * geometry, since the width hint follows the text.
 */
#include "components/sheets/picker_button.h"

#include "components/ui/accessible_text.h"
#include "components/sheets/task_sheet_style.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace karvo {

PickerButtonStyle PickerButtonStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    PickerButtonStyle s;
    s.height = kTaskSheetStyle.inputHeight;
    s.radius = kTaskSheetStyle.inputRadius;
    s.paddingH = kTaskSheetStyle.inputPadding;
    s.iconSize = kTaskSheetStyle.pickerIconSize;
    s.fontSize = kTaskSheetStyle.pickerTextSize;
    s.background = c.neutralFill;
    s.foreground = c.text;
    s.icon = c.textSecondary;
    return s;
}

PickerButton::PickerButton(const QString &iconName, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _iconName(iconName),
      _focus(new KeyboardFocus(this, theme))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &PickerButton::_applyTheme);
    _applyTheme();
}

void PickerButton::setText(const QString &text)
{
    QAbstractButton::setText(text);
    setAccessibleNameIfChanged(this, text);
    updateGeometry();
}

void PickerButton::_applyTheme()
{
    _style = PickerButtonStyle::fromTheme(_theme);
    // The height is fixed from the style; only the width follows the layout.
    setFixedHeight(_style.height);
    updateGeometry();
    update();
}

QSize PickerButton::sizeHint() const
{
    const QFontMetricsF fm(_theme.font(_style.fontSize));
    // Padding on both sides, icon, spacing, then the text's advance rounded up, plus one pixel:
    // with padding 12, icon 20, spacing 8 and a text 50.3 wide, that is 24 + 20 + 8 + 51 + 1 =
    // 104.
    const int w = 2 * _style.paddingH + _style.iconSize + _style.spacing +
                  int(std::ceil(fm.horizontalAdvance(text()))) + 1;
    return {w, _style.height};
}

QSize PickerButton::minimumSizeHint() const
{
    // The minimum leaves room for the icon alone, so the text can shrink down to nothing through
    // eliding.
    return {2 * _style.paddingH + _style.iconSize, _style.height};
}

void PickerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is inset by the focus inset so that the focus ring fits around it; the radius
    // shrinks by the same amount but never below zero.
    const qreal inset = _focus->inset();
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::max<qreal>(0, _style.radius - inset);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    QColor fill = _style.background;
    if (isDown())
        fill = fill.darker(_style.pressedDarker);
    p.fillPath(path, fill);
    // The ring is drawn against the full rect with the undiminished radius, so it lies outside the
    // inset frame.
    _focus->paintRing(p, rect(), _style.radius);
    const QRectF iconRect(_style.paddingH, (height() - _style.iconSize) / 2.0, _style.iconSize,
                          _style.iconSize);
    MaterialIcons::paint(p, iconRect, _iconName, _style.icon, _style.iconSize);
    const qreal x = iconRect.right() + _style.spacing;
    p.setFont(_theme.font(_style.fontSize));
    p.setPen(_style.foreground);
    const QFontMetrics fm(p.font());
    // The text box runs from just after the icon to the right padding, and the elided width uses
    // the same bounds.
    p.drawText(QRectF(x, 0, width() - x - _style.paddingH, height()),
               Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, int(width() - x - _style.paddingH)));
}

} // namespace karvo
