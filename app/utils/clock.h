#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace karvo {

// A running timer of a Clock. Destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// Wall time and timers, injectable so that overdue rules, reminders and reconnection
// delays can be tested without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Calls fn once after delay. Cancelled when the returned handle is destroyed.
    virtual std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds delay,
                                                   std::function<void()> fn) = 0;
    // Calls fn every interval until the returned handle is destroyed.
    virtual std::unique_ptr<ClockTimer> periodic(std::chrono::milliseconds interval,
                                                 std::function<void()> fn) = 0;

    // The clock of the real world, backed by QTimer on the calling thread.
    static Clock &system();
};

} // namespace karvo
