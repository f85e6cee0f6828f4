#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace karvo {

class Theme;
class KeyboardFocus;

struct SheetToggleStyle {
    int iconSize = 20;
    int spacing = 8;
    int paddingV = 6;
    int paddingH = 4;
    int radius = radius::chip; // of the focus ring
    double fontSize = 14;
    int fontWeight = 500;
    QColor iconOff;
    QColor iconOn;
    QColor textOff;
    QColor textOn;
};

// A tappable row of an icon and a text that switches a flag of the sheet (checklist shown,
// important, repeat): each state has its own icon, colours and, optionally, text. The
// owner keeps the flag and sets it with `setOn`; a click only emits `clicked`. A checkable
// toggle shows the flag as its checked state to assistive technology.
class SheetToggle : public QAbstractButton {
    Q_OBJECT
public:
    SheetToggle(const QString &iconOff, const QString &iconOn, const Theme &theme,
                QWidget *parent = nullptr);

    // textOn empty: the same text in both states.
    void setTexts(const QString &textOff, const QString &textOn = {});
    void setOn(bool on);
    bool isOn() const { return _on; }
    QString iconName() const { return _on ? _iconOn : _iconOff; }
    void setStyleFunction(std::function<SheetToggleStyle(const Theme &)> fn);
    const SheetToggleStyle &style() const { return _style; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void _applyTheme();
    void _applyText();

    const Theme &_theme;
    QString _iconOff;
    QString _iconOn;
    QString _textOff;
    QString _textOn;
    bool _on = false;
    std::function<SheetToggleStyle(const Theme &)> _styleFn;
    SheetToggleStyle _style;
    KeyboardFocus *_focus;
};

} // namespace karvo
