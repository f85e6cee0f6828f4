/*
 * Makes a row of chips inside a rounded panel act as one exclusive choice, where each chip's id in
 * the button group is the position at which it was added. A click selects that segment and emits
 * activated; setCurrentIndex on its own never emits it. Every chip's style is derived from the
 * control's style, so _applyTheme runs again on each new segment and each theme change to restyle
 * all chips. A current index of -1 means no segment is selected.
 */
#include "components/ui/segmented_control.h"

#include "components/ui/app_chip.h"
#include "theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>

namespace karvo {

SegmentedControlStyle SegmentedControlStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SegmentedControlStyle s;
    s.background = c.neutralFill;
    s.foreground = c.textSecondary;
    s.selectedBackground = c.accent;
    s.selectedForeground = c.onAccent;
    return s;
}

SegmentedControl::SegmentedControl(const Theme &theme, QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _row(new QHBoxLayout(this)),
      _group(new QButtonGroup(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _group->setExclusive(true);
    // A user click arrives here with the chip's id, and selection goes through the same
    // setCurrentIndex path that callers use.
    connect(_group, &QButtonGroup::idClicked, this, [this](int index) {
        setCurrentIndex(index);
        Q_EMIT activated(index);
    });
    connect(&theme, &Theme::changed, this, &SegmentedControl::_applyTheme);
    _applyTheme();
}

int SegmentedControl::addSegment(const QString &label, const QString &iconName)
{
    auto *chip = new AppChip(label, _theme, this);
    chip->setIconName(iconName);
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The count is read before addButton, so the first segment gets id 0, the second 1, and so on.
    const int index = count();
    _group->addButton(chip, index);
    _row->addWidget(chip, 1);
    _applyTheme();
    // The first segment added becomes current, so a control with segments starts with one
    // selected.
    if (currentIndex() < 0)
        setCurrentIndex(0);
    return index;
}

void SegmentedControl::setSegmentLabel(int index, const QString &label)
{
    if (AppChip *chip = segment(index))
        chip->setText(label);
}

int SegmentedControl::count() const
{
    return int(_group->buttons().size());
}

AppChip *SegmentedControl::segment(int index) const
{
    // Negative indices are rejected first, and a non-negative id with no chip makes button()
    // return null.
    return index >= 0 ? static_cast<AppChip *>(_group->button(index)) : nullptr;
}

int SegmentedControl::currentIndex() const
{
    return _group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (AppChip *chip = segment(index)) {
        chip->setSelected(true); // the group unselects the others
        return;
    }
    // No segment selected: an exclusive group keeps its checked button, so let go of it.
    if (QAbstractButton *checked = _group->checkedButton()) {
        // Turning exclusivity off for a moment is what lets the checked button be unchecked; after
        // that, checkedId() reports -1.
        _group->setExclusive(false);
        checked->setChecked(false);
        _group->setExclusive(true);
    }
}

void SegmentedControl::setStyleFunction(std::function<SegmentedControlStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void SegmentedControl::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : SegmentedControlStyle::fromTheme(_theme);
    // The style is copied so that each chip's lambda captures its own snapshot of this style.
    const SegmentedControlStyle s = _style;
    _row->setContentsMargins(s.padding, s.padding, s.padding, s.padding);
    _row->setSpacing(s.padding);
    setFixedHeight(s.height);
    for (QAbstractButton *chip : _group->buttons()) {
        // Each chip ignores the theme it is handed and uses the captured control style. Its height
        // is the control height minus the padding above and below, so the chips fill the inner
        // row.
        static_cast<AppChip *>(chip)->setStyleFunction([s](const Theme &) {
            ChipStyle c;
            c.height = s.height - 2 * s.padding;
            c.radius = s.segmentRadius;
            c.iconSize = s.iconSize;
            c.fontSize = s.fontSize;
            c.horizontalPadding = 8;
            c.borderWidth = 0;
            c.background = Qt::transparent;
            c.foreground = s.foreground;
            c.selectedBackground = s.selectedBackground;
            c.selectedForeground = s.selectedForeground;
            return c;
        });
    }
    setFill(s.background);
    setRadius(s.radius);
}

} // namespace karvo
