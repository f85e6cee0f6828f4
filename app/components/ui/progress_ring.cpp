/*
 * Draws a ring that either spins, when the value is negative, or fills clockwise from twelve
 * o'clock by a fraction in 0..1. A looping animation moves a phase from 0 to 1 every 1100 ms and
 * repaints on each step. It runs only while the ring is indeterminate and visible, and that is
 * checked again on setValue, show and hide. The style comes from the optional style function or
 * the theme defaults, and is reapplied on each theme change, which fixes the widget to the style's
 * diameter.
 */
#include "components/ui/progress_ring.h"

#include "theme/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace karvo {

namespace {

// QPainter counts arc angles in sixteenths of a degree, from three o'clock, anticlockwise.
constexpr int kArcUnit = 16;
// 90 degrees is twelve o'clock in QPainter's angles, where both arc modes start.
constexpr qreal kTop = 90;
constexpr qreal kFullTurn = 360;
// The spinner's arc: its shortest sweep, how much it grows, and the turns per cycle.
constexpr qreal kMinSweep = 90;
constexpr qreal kSweepGrowth = 180;
// Over one cycle the start angle moves back 720 degrees, so the arc turns twice clockwise per
// cycle.
constexpr qreal kTurnPerCycle = 720;

} // namespace

ProgressRingStyle ProgressRingStyle::fromTheme(const Theme &theme)
{
    ProgressRingStyle s;
    s.color = theme.colors().accent;
    s.track = Qt::transparent;
    return s;
}

ProgressRing::ProgressRing(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _spin(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Loading"));
    _spin->setStartValue(0.0);
    _spin->setEndValue(1.0);
    _spin->setDuration(1100);
    // A loop count of -1 repeats until stop() is called.
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _phase = v.toReal();
        update();
    });
    connect(&theme, &Theme::changed, this, &ProgressRing::_applyTheme);
    _applyTheme();
}

void ProgressRing::setStyleFunction(std::function<ProgressRingStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void ProgressRing::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : ProgressRingStyle::fromTheme(_theme);
    setFixedSize(_style.diameter, _style.diameter);
    update();
}

void ProgressRing::setValue(qreal value)
{
    // Any negative input becomes -1 (spinning), and anything above 1 becomes a full ring: 1.5
    // gives 1.0 and -0.2 gives -1.
    _value = value < 0 ? -1 : std::min<qreal>(value, 1.0);
    _updateAnimation();
    update();
}

bool ProgressRing::isSpinning() const
{
    return _spin->state() == QAbstractAnimation::Running;
}

void ProgressRing::_updateAnimation()
{
    // A hidden or determinate ring stops the animation, so no repaints run for it. The running
    // check avoids calling start() on an animation that is already running.
    const bool spin = _value < 0 && isVisible();
    if (spin && _spin->state() != QAbstractAnimation::Running)
        _spin->start();
    else if (!spin)
        _spin->stop();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _updateAnimation();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _updateAnimation();
}

QSize ProgressRing::sizeHint() const
{
    return {_style.diameter, _style.diameter};
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the stroke plus half a pixel keeps the antialiased stroke inside the
    // widget: a 2.5 stroke shrinks the arc's rectangle by 1.75 px on each side.
    const qreal inset = _style.strokeWidth / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (_style.track.alpha() > 0) {
        p.setPen(QPen(_style.track, _style.strokeWidth));
        p.drawEllipse(r);
    }
    QPen pen(_style.color, _style.strokeWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (_value >= 0) {
        // A negative span draws clockwise: a value of 0.25 gives -0.25 * 360 * 16 = -1440, a
        // quarter turn from twelve to three o'clock.
        p.drawArc(r, int(kTop * kArcUnit), -int(_value * kFullTurn * kArcUnit));
        return;
    }
    // The arc grows and shrinks while it turns, like the platform spinners.
    const qreal sweep = kMinSweep + kSweepGrowth * (0.5 - 0.5 * std::cos(_phase * 2 * M_PI));
    const qreal start = kTop - _phase * kTurnPerCycle;
    p.drawArc(r, int(start * kArcUnit), -int(sweep * kArcUnit));
}

} // namespace karvo
