/*
 * Paints the widget as one antialiased rounded rectangle in its fill colour. The setters repaint
 * only on a real change, and a negative radius uses half the height, so the ends are fully round.
 */
#include "components/ui/rounded_panel.h"

#include <QPainter>
#include <QPainterPath>

namespace karvo {

RoundedPanel::RoundedPanel(QWidget *parent) : QWidget(parent) {}

void RoundedPanel::setFill(const QColor &fill)
{
    if (fill == _fill)
        return;
    _fill = fill;
    update();
}

void RoundedPanel::setRadius(qreal radius)
{
    if (radius == _radius)
        return;
    _radius = radius;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = _radius < 0 ? height() / 2.0 : _radius;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(path, _fill);
}

} // namespace karvo
