#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

namespace karvo {

class Theme;
class KeyboardFocus;

// A Material Icons glyph. Without an explicit colour it takes the theme's text colour.
class Icon : public QWidget {
    Q_OBJECT
public:
    Icon(const QString &name, int pixelSize, const Theme &theme, QWidget *parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString &name);
    void setColor(const QColor &color);
    void setPixelSize(int pixelSize);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    QString _name;
    int _pixelSize;
    QColor _color;
};

struct IconButtonStyle {
    int iconSize = 20;
    int padding = 6;
    QColor color;
    QColor disabledColor;
    QColor highlight;  // round press/hover highlight
    QColor background; // a fill the circle always has (none when invalid or transparent)

    static IconButtonStyle fromTheme(const Theme &theme);
};

// A round, icon-only button. Its accessible name is its tooltip. Space, Return and Enter
// click it; a focus ring shows while it has the keyboard focus.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString &iconName, const QString &toolTip, const Theme &theme,
               QWidget *parent = nullptr);

    QString iconName() const { return _iconName; }
    void setIconName(const QString &name);
    // The accessible name is the tooltip unless one is given (a name that says which of many
    // alike buttons this is).
    void setToolTipText(const QString &text, const QString &accessibleName = {});
    void setStyleFunction(std::function<IconButtonStyle(const Theme &)> fn);
    const IconButtonStyle &style() const { return _style; }
    // Rotation of the glyph in degrees (an unfold arrow turns by half a turn).
    void setIconRotation(qreal degrees);
    qreal iconRotation() const { return _iconRotation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    QString _iconName;
    std::function<IconButtonStyle(const Theme &)> _styleFn;
    IconButtonStyle _style;
    bool _hovered = false;
    qreal _iconRotation = 0;
    KeyboardFocus *_focus;
};

} // namespace karvo
