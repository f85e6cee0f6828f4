/*
 * Tests ClockAnimation against a FakeClock, so every value is checked at a known clock time rather
 * than after real waiting. Each test starts an animation, advances the fake clock by a fixed step
 * and then reads value(), isRunning() and the count of finished signals. The cases cover normal
 * progress, easing, stop and restart, and a zero duration.
 */
#include "components/ui/clock_animation.h"
#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

class TestClockAnimation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheClockAndEndsOnTheEndValue()
    {
        FakeClock clock;
        ClockAnimation animation(clock);
        QSignalSpy finished(&animation, &ClockAnimation::finished);
        // Going linearly from 0 to 200 over 200 ms, the value in units equals the elapsed
        // milliseconds. The checks at 100 ms therefore measure how far the last frame lies behind
        // the clock.
        animation.start(0, 200, 200ms);
        QCOMPARE(animation.value(), 0.0);
        QVERIFY(animation.isRunning());

        clock.advance(100ms);
        // The last frame before 100 ms: within one frame of the middle.
        QVERIFY(animation.value() > 100 - 2 * ClockAnimation::kFrameInterval.count());
        QVERIFY(animation.value() <= 100);
        QCOMPARE(finished.count(), 0);

        // This brings the clock to 210 ms, past the 200 ms end, so the animation must clamp to the
        // end value and emit finished exactly once.
        clock.advance(110ms);
        QCOMPARE(animation.value(), 200.0);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!animation.isRunning());
        // Once finished, the animation must leave no timer scheduled on the clock.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void easingShapesTheProgress()
    {
        FakeClock clock;
        ClockAnimation animation(clock);
        animation.start(0, 1, 1000ms, QEasingCurve(QEasingCurve::InQuad));
        clock.advance(496ms); // a frame falls on 496 ms (31 × 16)
        // InQuad squares the progress: at 496 of 1000 ms the value must be 0.496² = 0.246016. The
        // frame landing exactly on 496 ms is what allows the tight tolerance.
        QVERIFY(qAbs(animation.value() - 0.496 * 0.496) < 1e-9);
    }

    void stopAndRestart()
    {
        FakeClock clock;
        ClockAnimation animation(clock);
        QSignalSpy finished(&animation, &ClockAnimation::finished);
        animation.start(0, 1, 100ms);
        clock.advance(48ms);
        animation.stop();
        const qreal stoppedAt = animation.value();
        // After stop(), moving the clock on must neither change the value nor emit finished.
        clock.advance(200ms);
        QCOMPARE(animation.value(), stoppedAt);
        QCOMPARE(finished.count(), 0);

        // A restart from where it stands runs its whole duration again.
        animation.start(stoppedAt, 0, 100ms);
        // The restart covers the whole 100 ms from stoppedAt and ends exactly on 0. Only this run
        // emits finished; the stopped run never did.
        clock.advance(100ms);
        QCOMPARE(animation.value(), 0.0);
        QCOMPARE(finished.count(), 1);
    }

    void zeroDurationEndsAtOnce()
    {
        FakeClock clock;
        ClockAnimation animation(clock);
        QSignalSpy finished(&animation, &ClockAnimation::finished);
        // A zero duration must set the end value and emit finished inside start(), with no clock
        // advance at all.
        animation.start(0, 5, 0ms);
        QCOMPARE(animation.value(), 5.0);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!animation.isRunning());
    }
};

// Runs the tests under a non-GUI application object; no window or font is needed here.
QTEST_GUILESS_MAIN(TestClockAnimation)
#include "test_clock_animation.moc"
