#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QVariantAnimation;

namespace karvo {

class Theme;
class KeyboardFocus;

struct SwitchStyle {
    int width = 46;
    int height = 28;
    int thumbMargin = 3;
    QColor trackOn;
    QColor trackOff;
    QColor thumbOn;
    QColor thumbOff;
    QColor thumbShadow;
    int animationMs = 150;

    static SwitchStyle fromTheme(const Theme &theme);
};

// An on/off switch (checkable button) in the accent colour. Space, Return and Enter toggle
// it; a focus ring shows while it has the keyboard focus.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    AppSwitch(const QString &accessibleName, const Theme &theme, QWidget *parent = nullptr);

    void setStyleFunction(std::function<SwitchStyle(const Theme &)> fn);
    const SwitchStyle &style() const { return _style; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    std::function<SwitchStyle(const Theme &)> _styleFn;
    SwitchStyle _style;
    qreal _position = 0; // 0 off … 1 on
    QVariantAnimation *_animation;
    KeyboardFocus *_focus;
};

} // namespace karvo
