#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace karvo {

class Theme;
class ProgressRing;
class KeyboardFocus;

struct ButtonStyle {
    int height = 48;
    int radius = radius::card;
    int horizontalPadding = spacing::xl;
    double fontSize = 15; // nominal; drawn at round(textScale × n)
    int fontWeight = 600;
    int iconSize = 18;
    int spacing = spacing::s;
    int ringDiameter = 20;
    qreal borderWidth = 0;
    QColor background;
    QColor foreground;
    QColor border;
    QColor pressedOverlay;
    qreal disabledOpacity = 0.5;

    static ButtonStyle filled(const Theme &theme);
    static ButtonStyle outlined(const Theme &theme);
    static ButtonStyle text(const Theme &theme);
};

// The kit's button: filled (accent), outlined or text. While busy it is disabled and shows
// a progress ring in place of its label. Space, Return and Enter click it; a focus ring
// shows while it has the keyboard focus.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };

    AppButton(Kind kind, const QString &text, const Theme &theme, QWidget *parent = nullptr);

    Kind kind() const { return _kind; }
    void setText(const QString &text);
    void setIconName(const QString &name);
    QString iconName() const { return _iconName; }
    void setStyleFunction(std::function<ButtonStyle(const Theme &)> fn);
    const ButtonStyle &style() const { return _style; }
    // Fixed height; 0 keeps the style's.
    void setHeight(int height);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // Disabled by the caller; the button is enabled only when neither this nor busy holds.
    void setDisabledByState(bool disabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyTheme();
    void _layoutRing();
    void _updateEnabled();

    Kind _kind;
    const Theme &_theme;
    QString _iconName;
    std::function<ButtonStyle(const Theme &)> _styleFn;
    ButtonStyle _style;
    int _height = 0;
    bool _busy = false;
    bool _disabledByState = false;
    ProgressRing *_ring;
    KeyboardFocus *_focus;
};

} // namespace karvo
