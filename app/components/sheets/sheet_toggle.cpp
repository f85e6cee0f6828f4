/*
 * Draws a row of an icon and a text whose icon, colours and text follow an on flag that only the
 * owner changes, through setOn. The style comes from an optional style function or from theme
 * defaults and is rebuilt on each theme change. The shown text is also written as the accessible
 * name. The size hint reserves room for the wider of the two texts, so switching state does not
 * change it.
 */
#include "components/sheets/sheet_toggle.h"

#include "components/ui/accessible_text.h"
#include "components/ui/button_accessible.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QPainter>

#include <cmath>

namespace karvo {

SheetToggle::SheetToggle(const QString &iconOff, const QString &iconOn, const Theme &theme,
                         QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _iconOff(iconOff), _iconOn(iconOn),
      _focus(new KeyboardFocus(this, theme))
{
    installButtonAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &SheetToggle::_applyTheme);
    _applyTheme();
}

void SheetToggle::setTexts(const QString &textOff, const QString &textOn)
{
    _textOff = textOff;
    // An empty textOn falls back to textOff, so both states show the same text.
    _textOn = textOn.isEmpty() ? textOff : textOn;
    _applyText();
    updateGeometry();
}

void SheetToggle::setOn(bool on)
{
    _on = on;
    // QAbstractButton ignores setChecked on a non-checkable button, so the check keeps that call
    // to checkable toggles.
    if (isCheckable())
        setChecked(on);
    _applyText();
    update();
}

// Left empty so a click does not flip the checked state by itself; the owner's clicked handler
// calls setOn instead.
void SheetToggle::nextCheckState()
{
    // The owner sets the state.
}

void SheetToggle::_applyText()
{
    const QString shown = _on ? _textOn : _textOff;
    setText(shown);
    setAccessibleNameIfChanged(this, shown);
}

void SheetToggle::setStyleFunction(std::function<SheetToggleStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void SheetToggle::_applyTheme()
{
    if (_styleFn) {
        // A style function replaces the defaults entirely, so it must set every colour it needs.
        _style = _styleFn(_theme);
    } else {
        const ThemeColors &c = _theme.colors();
        _style = SheetToggleStyle();
        _style.iconOff = c.textSecondary;
        _style.textOff = c.textSecondary;
        _style.iconOn = c.accent;
        _style.textOn = c.accent;
    }
    // Style sizes feed sizeHint, so the geometry is refreshed along with the repaint.
    updateGeometry();
    update();
}

QSize SheetToggle::sizeHint() const
{
    const QFontMetricsF fm(_theme.font(_style.fontSize, _style.fontWeight));
    const qreal textWidth = std::max(fm.horizontalAdvance(_textOff), fm.horizontalAdvance(_textOn));
    const int w =
        2 * _style.paddingH + _style.iconSize + _style.spacing + int(std::ceil(textWidth)) + 1;
    // The row is as tall as the taller of icon and text line, plus vertical padding on both sides.
    const int h = std::max(_style.iconSize, int(std::ceil(fm.height()))) + 2 * _style.paddingV;
    return {w, h};
}

void SheetToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus ring is painted first so the icon and text are drawn over it.
    _focus->paintRing(p, rect(), _style.radius);
    const QColor iconColor = _on ? _style.iconOn : _style.iconOff;
    const QRectF iconRect(_style.paddingH, (height() - _style.iconSize) / 2.0, _style.iconSize,
                          _style.iconSize);
    MaterialIcons::paint(p, iconRect, iconName(), iconColor, _style.iconSize);
    const qreal x = iconRect.right() + _style.spacing;
    p.setFont(_theme.font(_style.fontSize, _style.fontWeight));
    p.setPen(_on ? _style.textOn : _style.textOff);
    // The text gets all the width to the right of the icon and is centred vertically.
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace karvo
