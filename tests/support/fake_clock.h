#pragma once

#include "utils/clock.h"

#include <QList>

#include <memory>

namespace karvo::test {

// A clock that moves only when told to. advance() fires due timers in time order.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }
    std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds delay,
                                           std::function<void()> fn) override;
    std::unique_ptr<ClockTimer> periodic(std::chrono::milliseconds interval,
                                         std::function<void()> fn) override;

    // Moves time forward by step, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds step);
    // The machine sleeps for step: wall time moves on, but timers stand still (they count
    // running time), so each fires step later than the wall-clock time it was armed for.
    void sleep(std::chrono::milliseconds step);
    // Number of timers currently armed.
    int pendingTimers() const;
    // Delays (ms) of every single-shot timer ever armed, in the order they were armed.
    const QList<qint64> &singleShotDelays() const { return m_singleShotDelays; }

    struct Entry;

private:
    QDateTime m_now;
    std::shared_ptr<QList<std::shared_ptr<Entry>>> m_entries;
    QList<qint64> m_singleShotDelays;
};

} // namespace karvo::test
