#include "components/rorschach_avatar.h"

#include "theme/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace karvo {

namespace {

constexpr quint32 kFnvOffsetBasis = 0x811C9DC5u;
constexpr quint32 kFnvPrime = 0x01000193u;

// Shape of the figure, as fractions of the circle's radius r (or of a blob's base radius).
struct FigureShape {
    // Main blob: centre x = cx − (next × mainOffsetSpan + mainOffsetMin) × r, centre y
    // jitter span mainYSpan × r, radius (next × mainRadiusSpan + mainRadiusMin) × r.
    double mainOffsetSpan = 0.18;
    double mainOffsetMin = 0.08;
    double mainYSpan = 0.18;
    double mainRadiusSpan = 0.2;
    double mainRadiusMin = 0.4;
    // Further blobs, the same way.
    double sideOffsetSpan = 0.38;
    double sideOffsetMin = 0.2;
    double sideYSpan = 0.85;
    double sideRadiusSpan = 0.2;
    double sideRadiusMin = 0.1;
    // Blob outline: 3 + nextInt harmonics of frequency i + 2, amplitude
    // (next × amplitudeSpan + amplitudeMin) × ρ0; the radius is kept within
    // [minRadius × ρ0, maxRadius × ρ0].
    int minHarmonics = 3;
    int firstFrequency = 2;
    double amplitudeSpan = 0.22;
    double amplitudeMin = 0.08;
    double minRadius = 0.15;
    double maxRadius = 1.9;
    int points = 64;
};

constexpr FigureShape kShape;

QPointF midpoint(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2.0;
}

} // namespace

// --- RorschachStyle ------------------------------------------------------------------------

RorschachStyle RorschachStyle::forAppearance(bool isDark)
{
    RorschachStyle s;
    const ThemeColors &c = ThemeColors::of(isDark);
    s.background = c.neutralFillStrong;
    s.ink = c.text;
    return s;
}

RorschachStyle RorschachStyle::fromTheme(const Theme &theme)
{
    return forAppearance(theme.isDark());
}

// --- Prng ----------------------------------------------------------------------------------

quint32 RorschachPainter::Prng::_next()
{
    // quint32 arithmetic truncates every step to 32 bits.
    quint32 s = _state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    _state = s;
    return s;
}

double RorschachPainter::Prng::next()
{
    return double(_next()) / 4294967295.0;
}

int RorschachPainter::Prng::nextInt()
{
    return int(_next() % 3u);
}

// --- RorschachPainter ----------------------------------------------------------------------

RorschachPainter::RorschachPainter(QString seed, QColor background, QColor ink)
    : _seed(std::move(seed)), _background(std::move(background)), _ink(std::move(ink))
{
}

quint32 RorschachPainter::_hash(const QString &text)
{
    quint32 h = kFnvOffsetBasis;
    for (const QChar unit : text) {
        h ^= quint32(unit.unicode());
        h *= kFnvPrime;
    }
    return h == 0 ? 1u : h;
}

QPainterPath RorschachPainter::_blob(Prng &prng, double cx, double cy, double rho0)
{
    const int k = prng.nextInt() + kShape.minHarmonics;
    QList<double> amplitudes(k);
    for (int i = 0; i < k; ++i)
        amplitudes[i] = rho0 * (prng.next() * kShape.amplitudeSpan + kShape.amplitudeMin);
    // All phases after all amplitudes: the order of the draws is part of the figure.
    QList<double> phases(k);
    for (int i = 0; i < k; ++i)
        phases[i] = prng.next() * 2 * std::numbers::pi;

    const int n = kShape.points;
    QList<QPointF> points(n);
    for (int j = 0; j < n; ++j) {
        const double theta = double(j) / n * 2 * std::numbers::pi;
        double rho = rho0;
        for (int i = 0; i < k; ++i)
            rho += amplitudes[i] * std::cos((i + kShape.firstFrequency) * theta + phases[i]);
        rho = std::clamp(rho, kShape.minRadius * rho0, kShape.maxRadius * rho0);
        points[j] = QPointF(cx + std::cos(theta) * rho, cy + std::sin(theta) * rho);
    }

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(points[0]);
    for (int j = 0; j < n; ++j)
        path.quadTo(points[j], midpoint(points[j], points[(j + 1) % n]));
    path.closeSubpath();
    return path;
}

QList<QPainterPath> RorschachPainter::_generatePaths(Prng &prng, double cx, double cy, double r)
{
    QList<QPainterPath> paths;
    {
        // Separate statements: the draws happen in this order (x, y, radius).
        const double x = cx - (prng.next() * kShape.mainOffsetSpan + kShape.mainOffsetMin) * r;
        const double y = cy + (prng.next() - 0.5) * r * kShape.mainYSpan;
        const double radius = (prng.next() * kShape.mainRadiusSpan + kShape.mainRadiusMin) * r;
        paths.append(_blob(prng, x, y, radius));
    }
    const int others = prng.nextInt() + 1;
    for (int b = 0; b < others; ++b) {
        const double x = cx - (prng.next() * kShape.sideOffsetSpan + kShape.sideOffsetMin) * r;
        const double y = cy + (prng.next() - 0.5) * r * kShape.sideYSpan;
        const double radius = (prng.next() * kShape.sideRadiusSpan + kShape.sideRadiusMin) * r;
        paths.append(_blob(prng, x, y, radius));
    }
    return paths;
}

void RorschachPainter::paint(QPainter &canvas, QSizeF size) const
{
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    const double r = size.width() / 2;
    const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);

    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(_background);
    canvas.drawEllipse(circle);

    canvas.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    canvas.setClipPath(clip);

    Prng prng(_hash(_seed));
    const QList<QPainterPath> paths = _generatePaths(prng, cx, cy, r);
    QColor ink = _ink;
    ink.setAlphaF(RorschachStyle::kInkOpacity);
    for (const QPainterPath &path : paths)
        canvas.fillPath(path, ink);

    // The right half: the same paths mirrored about the vertical line x = r.
    canvas.save();
    canvas.translate(2 * r, 0);
    canvas.scale(-1, 1);
    for (const QPainterPath &path : paths)
        canvas.fillPath(path, ink);
    canvas.restore();
    canvas.restore();
}

bool RorschachPainter::shouldRepaint(const RorschachPainter &old) const
{
    return _seed != old._seed || _background != old._background || _ink != old._ink;
}

// --- RorschachAvatar -----------------------------------------------------------------------

namespace {

RorschachPainter painterFor(const QString &seed, const Theme &theme)
{
    const RorschachStyle style = RorschachStyle::fromTheme(theme);
    return RorschachPainter(seed, style.background, style.ink);
}

} // namespace

RorschachAvatar::RorschachAvatar(QString seed, int size, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _size(size), _painter(painterFor(seed, theme))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size, size);
    // A picture, not a control: it takes no focus and carries no name of its own.
    setFocusPolicy(Qt::NoFocus);
    connect(&theme, &Theme::changed, this, &RorschachAvatar::_applyTheme);
}

QSize RorschachAvatar::sizeHint() const
{
    return {_size, _size};
}

QSize RorschachAvatar::minimumSizeHint() const
{
    return sizeHint();
}

void RorschachAvatar::_applyTheme()
{
    RorschachPainter next = painterFor(_painter.seed(), _theme);
    const bool changed = next.shouldRepaint(_painter);
    _painter = std::move(next);
    if (changed)
        update();
}

void RorschachAvatar::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    _painter.paint(canvas, QSizeF(width(), height()));
}

} // namespace karvo
