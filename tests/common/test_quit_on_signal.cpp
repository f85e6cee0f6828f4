#include "common/quit_on_signal.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace karvo;

class TestQuitOnSignal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A burst of signals (a session that sends SIGTERM, then SIGHUP) ends the event loop
    // once, and nothing of it is left to end the next one.
    void aBurstEndsTheLoopOnce()
    {
        QObject context;
        QVERIFY(quitOnSignals({SIGUSR1, SIGUSR2}, &context));
        QVERIFY(!quitOnSignals({SIGUSR1}, &context)); // once per process

        for (int i = 0; i < 3; ++i) {
            ::raise(SIGUSR1);
            ::raise(SIGUSR2);
        }
        // The guard ends a loop the signals failed to end, with another code.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(10'000);
        QCOMPARE(QCoreApplication::exec(), 0);

        guard.start(200);
        QCOMPARE(QCoreApplication::exec(), 2);

        // A later signal is heard again.
        ::raise(SIGUSR2);
        guard.start(10'000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "test_quit_on_signal.moc"
