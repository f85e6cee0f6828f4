#pragma once

// Checks of what a screen shows as a user sees it: text that stands out from what is drawn
// behind it, in a window themed as the app's is; and the rows of a screenshot sweep.
#include "theme/theme.h"
#include "view_env.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace karvo::test {

// Gives window the app's colours, now and after every theme change, as the app gives them to
// its own window (through the application palette): a screenshot then shows what a user sees.
inline void themeWindow(QWidget *window, const Theme &theme)
{
    const auto apply = [window, &theme] {
        window->setPalette(paletteFor(theme.colors()));
        window->update();
    };
    window->setAutoFillBackground(true);
    apply();
    QObject::connect(&theme, &Theme::changed, window, apply);
}

// The contrast ratio of two colours (1 to 21), from their relative luminance.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The shown labels of window whose text colour stands out less than minRatio from what the
// window draws behind them (read at the label's corners, where no text is), as
// "name: text (ratio)". The default finds text that has all but vanished: the light theme's
// grey captions stand at 2.3:1 on white by design.
inline QStringList faintLabels(QWidget *window, double minRatio = 2.0)
{
    const QImage image = window->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    QStringList faint;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->width() < 4 ||
            label->height() < 4)
            continue;
        const QRect r(label->mapTo(window, QPoint(0, 0)), label->size());
        if (!window->rect().contains(r))
            continue;
        QList<QColor> corners;
        for (const QPoint &p : {r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1),
                                r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1)})
            corners << image.pixelColor((QPointF(p) * dpr).toPoint());
        // The corner most like the others is the background.
        std::sort(corners.begin(), corners.end(),
                  [](const QColor &a, const QColor &b) { return a.lightness() < b.lightness(); });
        const QColor background = corners[1];
        const QColor text = label->palette().color(label->foregroundRole());
        const double ratio = contrastRatio(text, background);
        if (ratio < minRatio)
            faint << QStringLiteral("%1: %2 (%3)")
                         .arg(label->objectName(), label->text())
                         .arg(ratio, 0, 'f', 2);
    }
    return faint;
}

// The rows of a screen's screenshot sweep, only when screenshots are wanted: every width of
// 420, 800 and 1280 px in both themes and both languages. row(tag, dark, russian, width)
// adds one.
template <typename AddRow> void addSweepRows(AddRow row)
{
    if (screenshotDir().isEmpty())
        return;
    for (const int width : {420, 800, 1280}) {
        for (const bool dark : {false, true}) {
            for (const bool russian : {false, true}) {
                const QByteArray tag = QByteArray("sweep ") + (dark ? "dark " : "light ") +
                                       (russian ? "ru " : "en ") + QByteArray::number(width);
                row(tag.constData(), dark, russian, width);
            }
        }
    }
}

} // namespace karvo::test
