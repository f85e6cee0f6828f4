#include "components/ui/segmented_control.h"

#include "components/ui/app_chip.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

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
    : QWidget(parent), _theme(theme), _row(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &SegmentedControl::_applyTheme);
    _applyTheme();
}

int SegmentedControl::addSegment(const QString &label, const QString &iconName)
{
    auto *chip = new AppChip(label, _theme, this);
    chip->setIconName(iconName);
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int index = int(_segments.size());
    _segments.append(chip);
    _row->addWidget(chip, 1);
    connect(chip, &AppChip::clicked, this, [this, index] {
        setCurrentIndex(index);
        Q_EMIT activated(index);
    });
    _applyTheme();
    if (_current < 0)
        setCurrentIndex(0);
    else
        chip->setChecked(false);
    return index;
}

void SegmentedControl::setSegmentLabel(int index, const QString &label)
{
    if (index >= 0 && index < count())
        _segments[index]->setText(label);
}

int SegmentedControl::count() const
{
    return int(_segments.size());
}

AppChip *SegmentedControl::segment(int index) const
{
    return index >= 0 && index < count() ? _segments[index] : nullptr;
}

void SegmentedControl::setCurrentIndex(int index)
{
    _current = index;
    for (int i = 0; i < count(); ++i)
        _segments[i]->setChecked(i == index);
}

void SegmentedControl::setStyleFunction(std::function<SegmentedControlStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void SegmentedControl::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : SegmentedControlStyle::fromTheme(_theme);
    const SegmentedControlStyle s = _style;
    _row->setContentsMargins(s.padding, s.padding, s.padding, s.padding);
    _row->setSpacing(s.padding);
    setFixedHeight(s.height);
    for (AppChip *chip : std::as_const(_segments)) {
        chip->setStyleFunction([s](const Theme &) {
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
    update();
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), _style.radius, _style.radius);
    p.fillPath(path, _style.background);
}

} // namespace karvo
