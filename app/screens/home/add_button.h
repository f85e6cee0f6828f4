#pragma once

#include <QAbstractButton>
#include <QTimer>

namespace karvo {

class KeyboardFocus;
class Theme;

// The floating add button: a 56 px accent circle with a plus. Its tooltip shows after
// 600 ms of hovering.
class AddButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 56;
    static constexpr int kIconSize = 22;
    static constexpr int kPressedDarker = 115; // percent
    static constexpr int kToolTipDelayMs = 600;

    explicit AddButton(const Theme &theme, QWidget *parent = nullptr);
    // name: what the button does, its accessible name and the tooltip's first line; note: an
    // optional second line, also its accessible description.
    void setToolTipText(const QString &name, const QString &note = {});
    // The tooltip as shown: the name, then the note on a line of its own.
    QString toolTipText() const { return _toolTip; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    const Theme &_theme;
    KeyboardFocus *_focus;
    QTimer _toolTipTimer;
    QString _toolTip;
};

} // namespace karvo
