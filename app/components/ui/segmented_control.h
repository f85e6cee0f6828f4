#pragma once

#include "components/ui/rounded_panel.h"
#include "theme/tokens.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;

namespace karvo {

class Theme;
class AppChip;

struct SegmentedControlStyle {
    int height = 40;
    int radius = radius::medium;
    int padding = 3;
    int segmentRadius = radius::chip;
    int iconSize = 16;
    double fontSize = 13;
    QColor background;
    QColor foreground;
    QColor selectedBackground;
    QColor selectedForeground;

    static SegmentedControlStyle fromTheme(const Theme &theme);
};

// A row of mutually exclusive segments (icon and label); the selected one is filled with
// the accent colour. Each segment is a chip with its label as accessible name, in an
// exclusive button group, so the row is one Tab stop: the arrow keys move the focus along
// it, and the selection with the focus when leaving the selected segment; Space, Return or
// Enter picks the focused segment.
class SegmentedControl : public RoundedPanel {
    Q_OBJECT
public:
    explicit SegmentedControl(const Theme &theme, QWidget *parent = nullptr);

    int addSegment(const QString &label, const QString &iconName = {});
    void setSegmentLabel(int index, const QString &label);
    int count() const;
    AppChip *segment(int index) const;

    int currentIndex() const;
    void setCurrentIndex(int index);

    void setStyleFunction(std::function<SegmentedControlStyle(const Theme &)> fn);
    const SegmentedControlStyle &style() const { return _style; }

Q_SIGNALS:
    // Emitted when the user picks a segment (not for setCurrentIndex).
    void activated(int index);

private:
    void _applyTheme();

    const Theme &_theme;
    std::function<SegmentedControlStyle(const Theme &)> _styleFn;
    SegmentedControlStyle _style;
    QHBoxLayout *_row;
    QButtonGroup *_group;
};

} // namespace karvo
