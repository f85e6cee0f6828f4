#pragma once

#include "models/category.h"
#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace karvo {

class Theme;
class KeyboardFocus;

// Sizes and the neutral colours of a category chip; the selected colours come from the
// category's own CategoryColors.
struct CategoryChipStyle {
    int height = 34;
    int radius = radius::chip;
    int horizontalPadding = 14;
    double fontSize = 13;
    int fontWeight = 400;
    int selectedFontWeight = 600;
    qreal borderWidth = 1;
    qreal selectedBorderWidth = 1.5;
    qreal selectedBorderOpacity = 0.3; // of the category's title colour
    int animationMs = 150;
    QColor background; // unselected fill
    QColor foreground; // unselected text
    QColor border;     // unselected border (the divider colour)

    static CategoryChipStyle fromTheme(const Theme &theme);
};

// A rounded label that picks a category in the task sheets. Selected, it takes the
// category's colours (background fill, title-coloured text in bold and a faint title-coloured
// border); unselected, the neutral fill with grey text. A change of look animates briefly.
//
// The chip keeps no state of its own: a click (or Space, Return, Enter) only emits `clicked`,
// and its owner selects it with `setSelected`. The selection is the button's checked state,
// so that assistive technology reads it.
class CategoryChip : public QAbstractButton {
    Q_OBJECT
public:
    CategoryChip(const QString &label, const CategoryColors &colors, const Theme &theme,
                 QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    const CategoryColors &colors() const { return _colors; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    const CategoryChipStyle &style() const { return _style; }

    // What the chip draws at this moment (between the two looks while animating).
    struct Look {
        QColor background;
        QColor border;
        qreal borderWidth = 0;
        QColor foreground;
        int fontWeight = 400;
    };
    Look look() const;
    // The look of the chip at rest in either state.
    Look lookFor(bool selected) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void _applyTheme();
    Look _lookAt(qreal progress) const;

    const Theme &_theme;
    CategoryColors _colors;
    CategoryChipStyle _style;
    KeyboardFocus *_focus;
    QVariantAnimation *_animation;
    qreal _progress = 0; // 0 unselected … 1 selected
};

} // namespace karvo
