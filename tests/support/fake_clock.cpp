/*
 * Implements a manual clock whose timers are shared Entry records kept in one list. singleShot()
 * and periodic() append an entry and return a FakeTimer, which marks the entry cancelled when it
 * is destroyed. advance() keeps firing the earliest entry due within the step, moving now to that
 * entry's due time first. sleep() shifts every due time along with now, so no timer fires while it
 * runs.
 */
#include "fake_clock.h"

namespace karvo::test {

// interval is kept so that a periodic entry can be re-armed; a cancelled entry never fires and is
// dropped on advance()'s next pass.
struct FakeClock::Entry {
    QDateTime due;
    std::chrono::milliseconds interval;
    bool periodic = false;
    bool cancelled = false;
    std::function<void()> fn;
};

namespace {

class FakeTimer final : public ClockTimer {
public:
    explicit FakeTimer(std::shared_ptr<FakeClock::Entry> entry) : m_entry(std::move(entry)) {}
    // Destroying the handle only marks the entry; advance() removes it from the list later.
    ~FakeTimer() override { m_entry->cancelled = true; }

private:
    std::shared_ptr<FakeClock::Entry> m_entry;
};

} // namespace

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start)), m_entries(std::make_shared<QList<std::shared_ptr<Entry>>>())
{
}

FakeClock::~FakeClock() = default;

std::unique_ptr<ClockTimer> FakeClock::singleShot(std::chrono::milliseconds delay,
                                                  std::function<void()> fn)
{
    // Only single-shot delays are recorded for singleShotDelays(); periodic() records none.
    m_singleShotDelays.append(delay.count());
    auto e = std::make_shared<Entry>(
        Entry{m_now.addMSecs(delay.count()), delay, false, false, std::move(fn)});
    m_entries->append(e);
    return std::make_unique<FakeTimer>(e);
}

std::unique_ptr<ClockTimer> FakeClock::periodic(std::chrono::milliseconds interval,
                                                std::function<void()> fn)
{
    auto e = std::make_shared<Entry>(
        Entry{m_now.addMSecs(interval.count()), interval, true, false, std::move(fn)});
    m_entries->append(e);
    return std::make_unique<FakeTimer>(e);
}

void FakeClock::advance(std::chrono::milliseconds step)
{
    const QDateTime end = m_now.addMSecs(step.count());
    for (;;) {
        // The list is scanned again after every callback, because a callback may arm or cancel
        // timers. On a tie the earliest-added entry fires first, since only a strictly earlier due
        // time replaces next.
        m_entries->removeIf([](const auto &e) { return e->cancelled; });
        std::shared_ptr<Entry> next;
        for (const auto &e : *m_entries) {
            if (e->due <= end && (!next || e->due < next->due))
                next = e;
        }
        if (!next)
            break;
        m_now = next->due;
        // A periodic entry due at 1000 ms with a 500 ms interval is re-armed for 1500 ms and can
        // fire again within the same advance().
        if (next->periodic)
            next->due = next->due.addMSecs(next->interval.count());
        else
            next->cancelled = true;
        auto fn = next->fn; // the callback may destroy its own handle
        fn();
    }
    // now ends exactly at the start plus step, even when the last timer fired earlier than that.
    m_now = end;
}

void FakeClock::sleep(std::chrono::milliseconds step)
{
    m_now = m_now.addMSecs(step.count());
    for (const auto &e : *m_entries)
        e->due = e->due.addMSecs(step.count());
}

int FakeClock::pendingTimers() const
{
    int n = 0;
    for (const auto &e : *m_entries)
        n += e->cancelled ? 0 : 1;
    return n;
}

} // namespace karvo::test
