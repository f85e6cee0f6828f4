#pragma once

#include "utils/clock.h"

#include <chrono>
#include <coroutine>
#include <memory>

namespace karvo {

// co_await ClockDelay(clock, 50ms): resumes after the delay on the given clock, so that tests
// move time instead of sleeping. The caller guards its object after the await as usual.
class ClockDelay {
public:
    ClockDelay(Clock &clock, std::chrono::milliseconds delay) : m_clock(clock), m_delay(delay) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_timer = m_clock.singleShot(m_delay, [handle] { handle.resume(); });
    }
    void await_resume() noexcept {}

private:
    Clock &m_clock;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace karvo
