#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace karvo {

class KeyboardFocus;
class Theme;

struct NoteColorCircleStyle {
    int diameter = 32;
    int focusMargin = 4; // room for the focus ring around the circle
    // The focus ring: dashed, in the text colour, outside the circle, so that it never looks
    // like the solid ring of the chosen colour.
    qreal focusRingWidth = 2;
    qreal focusDash = 2; // dash and gap, in ring widths
    qreal focusGap = 2;
    qreal chosenRingWidth = 2.5;
    qreal ringWidth = 1;
    int iconSize = 18;
    QColor focusRing;  // the text colour
    QColor chosenRing; // the primary colour
    QColor ring;       // a thin neutral ring
    QColor emptyFill;  // the no-colour circle's own fill
    QColor iconChosen; // grey
    QColor iconFaint;

    static NoteColorCircleStyle fromTheme(const Theme &theme);
};

// One circle of the note colour row: a palette colour, or no colour (drawn with the
// format_color_reset icon). It is checkable so that assistive technology reads the choice,
// but a click only emits: the row's owner sets the chosen circle.
class NoteColorCircle : public QAbstractButton {
    Q_OBJECT
public:
    // No colour when `color` is empty.
    NoteColorCircle(std::optional<QString> color, const Theme &theme, QWidget *parent = nullptr);

    const std::optional<QString> &colorText() const { return _color; }
    void setChosen(bool chosen) { setChecked(chosen); }
    bool isChosen() const { return isChecked(); }
    const NoteColorCircleStyle &circleStyle() const { return _style; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    void _applyTheme();

    const Theme &_theme;
    std::optional<QString> _color;
    NoteColorCircleStyle _style;
    KeyboardFocus *_focus;
};

} // namespace karvo
