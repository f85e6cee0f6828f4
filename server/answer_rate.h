#pragma once

#include <QtGlobal>

#include <chrono>

namespace karvo::server {

// The least rate at which a client must take an answer, averaged over a window: a client
// reading a little now and then does not hold its answer (and its connection) for ever.
// Times are milliseconds on the server's clock.
class AnswerRate {
public:
    AnswerRate(qint64 minBytesPerSecond, std::chrono::milliseconds window)
        : m_minBytesPerSecond(minBytesPerSecond), m_window(window.count())
    {
    }

    // An answer starts going out; taken counts the bytes the connection has sent so far.
    void start(qint64 nowMs, qint64 taken)
    {
        m_windowStart = nowMs;
        m_takenAtStart = taken;
    }

    // Whether the answer may go on. Until a whole window has passed it may; then the window
    // must have carried the least rate over its length, and the next window starts.
    bool keep(qint64 nowMs, qint64 taken)
    {
        const qint64 elapsed = nowMs - m_windowStart;
        if (elapsed < m_window)
            return true;
        const bool fastEnough = (taken - m_takenAtStart) * 1000 >= m_minBytesPerSecond * elapsed;
        start(nowMs, taken);
        return fastEnough;
    }

private:
    qint64 m_minBytesPerSecond;
    qint64 m_window;
    qint64 m_windowStart = 0;
    qint64 m_takenAtStart = 0;
};

} // namespace karvo::server
