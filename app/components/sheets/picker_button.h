#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace karvo {

class Theme;
class KeyboardFocus;

struct PickerButtonStyle {
    int height = 48;
    int radius = radius::medium;
    int pressedDarker = 104; // percent
    int paddingH = 14;
    int iconSize = 16;
    int spacing = 10;
    double fontSize = 15;
    QColor background;
    QColor foreground;
    QColor icon;

    static PickerButtonStyle fromTheme(const Theme &theme);
};

// A button on a rounded panel that shows a value (a date, a time) after an icon and opens
// its picker. Its accessible name is the value it shows; the owner names the field in the
// accessible description.
class PickerButton : public QAbstractButton {
    Q_OBJECT
public:
    PickerButton(const QString &iconName, const Theme &theme, QWidget *parent = nullptr);

    void setText(const QString &text);
    const PickerButtonStyle &style() const { return _style; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    QString _iconName;
    PickerButtonStyle _style;
    KeyboardFocus *_focus;
};

} // namespace karvo
