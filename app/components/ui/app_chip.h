#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace karvo {

class Theme;
class KeyboardFocus;

struct ChipStyle {
    int height = 34;
    int radius = radius::chip;
    int horizontalPadding = 14;
    int iconSize = 16;
    int spacing = 6;
    double fontSize = 13;
    int fontWeight = 500;
    int selectedFontWeight = 500;
    qreal borderWidth = 1;
    qreal selectedBorderWidth = 0;
    QColor background;
    QColor foreground;
    QColor border;
    QColor selectedBackground;
    QColor selectedForeground;
    QColor selectedBorder;

    static ChipStyle fromTheme(const Theme &theme);
};

// A selectable rounded label: filled with the accent colour and white text when selected,
// neutral otherwise. The chip keeps no state of its own: a click (or Space, Return, Enter)
// only emits `clicked`, and its owner decides whether it is selected with `setSelected`.
// The selection is the button's checked state, so that assistive technology reads it.
class AppChip : public QAbstractButton {
    Q_OBJECT
public:
    AppChip(const QString &text, const Theme &theme, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setIconName(const QString &name);
    void setSelected(bool selected) { setChecked(selected); }
    bool isSelected() const { return isChecked(); }
    void setStyleFunction(std::function<ChipStyle(const Theme &)> fn);
    const ChipStyle &style() const { return _style; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void _applyTheme();

    const Theme &_theme;
    KeyboardFocus *_focus;
    QString _iconName;
    std::function<ChipStyle(const Theme &)> _styleFn;
    ChipStyle _style;
};

} // namespace karvo
