/*
 * Builds a bottom bar of five equal-width checkable items, each painting an icon inside a
 * pill-shaped indicator with its label below. A checked item shows a filled icon, a solid pill and
 * a heavier label. An item never checks itself; a click becomes `tapped(index)`, and only
 * `setCurrent` changes which one is checked. An event filter on every item turns Left and Right
 * into focus moves that wrap around the row. Styles are rebuilt from the theme at each paint, so a
 * theme change needs only a repaint.
 */
#include "screens/home/bottom_nav.h"

#include "components/ui/accessible_text.h"
#include "components/ui/button_accessible.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace karvo {

BottomNavStyle BottomNavStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    BottomNavStyle s;
    s.background = c.surface();
    s.divider = c.divider;
    s.indicator = c.selectedFill;
    s.selected = c.accent;
    s.unselected = c.textSecondary;
    return s;
}

// Items are checkable so `isChecked` drives their look, but `nextCheckState` does nothing, leaving
// the check to `BottomNav::setCurrent`.
BottomNavItem::BottomNavItem(QString icon, QString selectedIcon, const Theme &theme,
                             QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _icon(std::move(icon)),
      _selectedIcon(std::move(selectedIcon)), _focus(new KeyboardFocus(this, theme))
{
    setCheckable(true);
    installButtonAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BottomNavItem::setLabel(const QString &label)
{
    _label = label;
    setAccessibleNameIfChanged(this, label);
    update();
}

void BottomNavItem::paintEvent(QPaintEvent *)
{
    // The style is read from the theme at every paint, so no stale colours are kept.
    const BottomNavStyle style = BottomNavStyle::fromTheme(_theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int inset = style.focusInset;
    _focus->paintRing(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), style.focusRadius);
    const bool selected = isChecked();
    const QFont font = _theme.font(style.labelSize, selected ? QFont::DemiBold : QFont::Medium);
    const int labelHeight = QFontMetrics(font).height();
    // The indicator, gap and label form one block centred vertically. A 67 px tall item with a 14
    // px label gives a block of 30 + 4 + 14 = 48 and a top of 9.
    const int block = style.indicatorHeight + style.labelGap + labelHeight;
    const int top = (height() - block) / 2;
    const QRectF indicator((width() - style.indicatorWidth) / 2.0, top, style.indicatorWidth,
                           style.indicatorHeight);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(style.indicator);
        p.drawRoundedRect(indicator, style.indicatorHeight / 2.0, style.indicatorHeight / 2.0);
    }
    const QColor color = selected ? style.selected : style.unselected;
    // The icon is drawn in the indicator's rect in both states, so it does not move when the item
    // is checked.
    MaterialIcons::paint(p, indicator, selected ? _selectedIcon : _icon, color, style.iconSize);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, top + style.indicatorHeight + style.labelGap, width(), labelHeight),
               Qt::AlignCenter, _label);
}

BottomNav::BottomNav(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setObjectName(QStringLiteral("bottomNav"));
    // The height comes from the default style. The 1 px top margin leaves the first row free for
    // the divider that `paintEvent` draws.
    setFixedHeight(BottomNavStyle::fromTheme(theme).height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    // Each row pairs the unchecked and checked icon names, and its index is the one `tapped`
    // emits.
    static const char *const kIcons[][2] = {{"settings_outlined", "settings"},
                                            {"search", "search"},
                                            {"calendar_today_outlined", "calendar_today"},
                                            {"edit_note_outlined", "edit_note"},
                                            {"person_outline", "person"}};
    // 5 matches the number of rows in the icon table.
    for (int i = 0; i < 5; ++i) {
        auto *item = new BottomNavItem(QString::fromLatin1(kIcons[i][0]),
                                       QString::fromLatin1(kIcons[i][1]), theme, this);
        item->setObjectName(QStringLiteral("bottomNavItem%1").arg(i));
        item->installEventFilter(this);
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tapped(i); });
        row->addWidget(item);
        _items.append(item);
    }
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Extra labels are ignored, and items beyond the list's end keep their current label.
void BottomNav::setLabels(const QStringList &labels)
{
    for (int i = 0; i < _items.size() && i < labels.size(); ++i)
        _items.at(i)->setLabel(labels.at(i));
}

// An index that matches no item, such as -1, unchecks every item, yet it is still stored as
// `_current`.
void BottomNav::setCurrent(int index)
{
    _current = index;
    for (int i = 0; i < _items.size(); ++i)
        _items.at(i)->setChecked(i == index);
}

void BottomNav::paintEvent(QPaintEvent *)
{
    const BottomNavStyle style = BottomNavStyle::fromTheme(_theme);
    QPainter p(this);
    p.fillRect(rect(), style.background);
    p.fillRect(QRect(0, 0, width(), 1), style.divider);
}

// Only Left and Right on one of the items are consumed, and the step wraps: Left on item 0 of 5
// gives (0 - 1 + 5) % 5 = 4. Any other watched object gives -1 from `indexOf` and passes through.
bool BottomNav::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const qsizetype at = _items.indexOf(static_cast<BottomNavItem *>(watched));
        if (at >= 0 && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            const qsizetype step = key == Qt::Key_Right ? 1 : -1;
            _items.at((at + step + _items.size()) % _items.size())->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace karvo
