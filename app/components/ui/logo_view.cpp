/*
 * Draws the logo image chosen by the theme's dark or light state. The image is clipped to a
 * rounded square and scaled to fit without distortion, and the view repaints on each theme change.
 */
#include "components/ui/logo_view.h"

#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace karvo {

namespace {
const QPixmap &lightImage()
{
    // Loaded once from the resources, on first use, and shared by every view.
    static const QPixmap image(QStringLiteral(":/assets/logo.png"));
    return image;
}
const QPixmap &darkImage()
{
    static const QPixmap image(QStringLiteral(":/assets/logo_white.png"));
    return image;
}
} // namespace

LogoView::LogoView(const Theme &theme, int size, int radius, QWidget *parent)
    : QWidget(parent), _theme(theme), _radius(radius)
{
    setFixedSize(size, size);
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void LogoView::paintEvent(QPaintEvent *)
{
    const QPixmap &image = _theme.isDark() ? darkImage() : lightImage();
    // A resource that fails to load gives a null pixmap, which leaves the view blank.
    if (image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    p.setClipPath(clip);
    // Fitted whole: the image keeps its proportions inside the square.
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    // Centred: a 200 × 100 image in a 64 square is drawn at 64 × 32, leaving about 16 pixels above
    // and below.
    target.moveCenter(rect().center());
    p.drawPixmap(target, image);
}

} // namespace karvo
