/*
 * Supplies the real-world Clock, whose timers are QTimers that start as soon as they are made;
 * Clock::system() hands out the one SystemClock instance.
 */
#include "utils/clock.h"

#include <QTimer>

namespace karvo {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds interval, bool singleShot, std::function<void()> fn)
    {
        m_timer.setSingleShot(singleShot);
        // Precise timing keeps short delays close to the requested milliseconds instead of the
        // coarse rounding Qt allows by default.
        m_timer.setTimerType(Qt::PreciseTimer);
        // The QTimer is also the connection's context, so destroying the handle destroys the
        // connection with it and fn cannot run afterwards; this is how cancellation works.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fn));
        m_timer.start(interval);
    }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds delay,
                                           std::function<void()> fn) override
    {
        return std::make_unique<QtClockTimer>(delay, true, std::move(fn));
    }

    std::unique_ptr<ClockTimer> periodic(std::chrono::milliseconds interval,
                                         std::function<void()> fn) override
    {
        return std::make_unique<QtClockTimer>(interval, false, std::move(fn));
    }
};

} // namespace

Clock &Clock::system()
{
    // Built on the first call and shared by every caller for the rest of the program.
    static SystemClock clock;
    return clock;
}

} // namespace karvo
