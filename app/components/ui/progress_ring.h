#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace karvo {

class Theme;

struct ProgressRingStyle {
    int diameter = 24;
    qreal strokeWidth = 2.5;
    QColor color;
    QColor track; // transparent for none

    static ProgressRingStyle fromTheme(const Theme &theme);
};

// A spinning arc (indeterminate) or a filled fraction of a circle (determinate).
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(const Theme &theme, QWidget *parent = nullptr);

    void setStyleFunction(std::function<ProgressRingStyle(const Theme &)> fn);
    const ProgressRingStyle &style() const { return _style; }
    // A value in 0..1 makes the ring determinate; a negative value spins.
    void setValue(qreal value);
    qreal value() const { return _value; }
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _applyTheme();
    void _updateAnimation();

    const Theme &_theme;
    std::function<ProgressRingStyle(const Theme &)> _styleFn;
    ProgressRingStyle _style;
    qreal _value = -1;
    qreal _phase = 0;
    QVariantAnimation *_spin;
};

} // namespace karvo
