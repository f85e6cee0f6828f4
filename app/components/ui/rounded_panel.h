#pragma once

#include <QColor>
#include <QWidget>

namespace karvo {

// A widget whose only drawing is one filled rounded rectangle over its whole area: cards,
// panels and bubbles. The owner sets the fill and the corner radius (a negative radius
// rounds the ends fully, as a pill).
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    void setRadius(qreal radius);
    QColor fill() const { return _fill; }
    qreal radius() const { return _radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    qreal _radius = 0;
};

} // namespace karvo
