#pragma once

#include "utils/clock.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QObject>

#include <chrono>
#include <memory>

namespace karvo {

// A value animated from one number to another over a duration, timed by a Clock: frames
// come from the clock's periodic timer and the progress from its `now()`, so that tests
// move a fake clock instead of waiting for real animation frames. A last frame falls exactly
// on the end of the duration.
class ClockAnimation : public QObject {
    Q_OBJECT
public:
    explicit ClockAnimation(Clock &clock, QObject *parent = nullptr);
    ~ClockAnimation() override;

    // Starts (or restarts) from `from` to `to`; `valueChanged(from)` is emitted at once.
    void start(qreal from, qreal to, std::chrono::milliseconds duration,
               const QEasingCurve &easing = QEasingCurve(QEasingCurve::Linear));
    // Stops where it is, without `finished`.
    void stop();

    bool isRunning() const { return _timer != nullptr; }
    qreal value() const { return _value; }
    std::chrono::milliseconds duration() const { return _duration; }

    // The interval between frames.
    static constexpr std::chrono::milliseconds kFrameInterval{16};

Q_SIGNALS:
    void valueChanged(qreal value);
    // Emitted once the end value has been reached.
    void finished();

private:
    void _tick();

    Clock &_clock;
    std::unique_ptr<ClockTimer> _timer;
    std::unique_ptr<ClockTimer> _endTimer;
    QDateTime _startedAt;
    std::chrono::milliseconds _duration{0};
    QEasingCurve _easing;
    qreal _from = 0;
    qreal _to = 0;
    qreal _value = 0;
};

} // namespace karvo
