/*
 * Moves a value along an easing curve with two Clock timers: a periodic one for frames, and a
 * single shot at the full duration so that a frame falls on the end even when periodic ticks miss
 * it. Each tick derives progress from the clock's elapsed time, not from a count of frames.
 */
#include "components/ui/clock_animation.h"

#include <algorithm>

namespace karvo {

ClockAnimation::ClockAnimation(Clock &clock, QObject *parent) : QObject(parent), _clock(clock) {}

ClockAnimation::~ClockAnimation() = default;

void ClockAnimation::start(qreal from, qreal to, std::chrono::milliseconds duration,
                           const QEasingCurve &easing)
{
    stop();
    _from = from;
    _to = to;
    _value = from;
    _duration = duration;
    _easing = easing;
    _startedAt = _clock.now();
    Q_EMIT valueChanged(_value);
    if (duration.count() <= 0) {
        _value = to;
        Q_EMIT valueChanged(_value);
        Q_EMIT finished();
        return;
    }
    _timer = _clock.periodic(kFrameInterval, [this] { _tick(); });
    _endTimer = _clock.singleShot(duration, [this] { _tick(); });
}

void ClockAnimation::stop()
{
    _timer.reset();
    _endTimer.reset();
}

void ClockAnimation::_tick()
{
    const qint64 elapsed = _startedAt.msecsTo(_clock.now());
    // Elapsed 50 of 200 ms gives t 0.25; ticks after the end clamp at 1.
    const qreal t = std::clamp(qreal(elapsed) / qreal(_duration.count()), qreal(0), qreal(1));
    _value = _from + (_to - _from) * _easing.valueForProgress(t);
    if (t >= 1) {
        // The last frame lands exactly on the end value.
        _value = _to;
        stop();
    }
    Q_EMIT valueChanged(_value);
    if (t >= 1)
        Q_EMIT finished();
}

} // namespace karvo
