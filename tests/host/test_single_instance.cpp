/*
 * Tests SingleInstanceLinks, where a first process listens on a local socket and a later launch
 * forwards a link or asks it to show the window. The test binary also plays the later launch:
 * given "--forward NAME [LINK]", main only calls forwardToRunning and exits 0 on success or 1
 * otherwise, and without it main runs the test class. forward starts that child process and keeps
 * this process's event loop turning so the listening side can answer. init gives each test a new
 * temporary directory and socket path, so no socket carries over from one test to the next.
 */
#include "platform/linux/single_instance_links.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

// The second process is this program again, started with "--forward NAME [LINK]": it does
// what a second karvo does at start and exits 0 when the running instance took the request.
class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The socket path inside the current temporary directory, set by init before each test.
    QString name;

    // Returns the child's exit code. A crash gives -1, and so does a child still running after
    // 10000 ms, which is then killed.
    int forward(const QStringList &extra)
    {
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--forward"), name} + extra);
        // The second process blocks on its socket: keep this event loop turning.
        QDeadlineTimer deadline(10000);
        // Polls every 10 ms with QTest::qWait, which handles events while it waits.
        while (second.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        // A crash maps to -1, so it never matches an expected 0 or 1.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous QTemporaryDir, which removes that directory
        // and anything left in it.
        dir = std::make_unique<QTemporaryDir>();
        name = dir->filePath(QStringLiteral("karvo.sock"));
    }

    void linkFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        // Only arguments with the karvo scheme count as links. Argument 0 is the program path and
        // is skipped even when it looks like a link.
        QTest::newRow("none") << QStringList{"karvo", "--server", "h"} << QString();
        QTest::newRow("a karvo link") << QStringList{"karvo", "karvo://open?date=2025-03-14"}
                                      << "karvo://open?date=2025-03-14";
        QTest::newRow("other schemes are not links")
            << QStringList{"karvo", "https://x.test/?date=2025-03-14"} << QString();
        QTest::newRow("the program's own path is skipped") << QStringList{"karvo:x"} << QString();
    }
    void linkFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        const auto got = SingleInstanceLinks::linkFromArguments(arguments);
        // A missing link compares as the empty string.
        QCOMPARE(got ? got->toString() : QString(), link);
    }

    void socketNamePerDataDirectory()
    {
        const QString a = SingleInstanceLinks::socketName(QStringLiteral("/tmp/a"));
        // A trailing slash gives the same name, so a path with and without it maps to one socket.
        QCOMPARE(SingleInstanceLinks::socketName(QStringLiteral("/tmp/a/")), a);
        QVERIFY(a != SingleInstanceLinks::socketName(QStringLiteral("/tmp/b")));
    }

    void secondLaunchPassesItsLink()
    {
        SingleInstanceLinks first(std::nullopt);
        QVERIFY(first.listen(name));
        // Owner-only socket.
        QCOMPARE(QFileInfo(name).permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
        QList<QUrl> links;
        int shows = 0;
        auto sub = first.subscribe([&](QUrl url) { links << url; });
        first.setShowHandler([&] { ++shows; });

        // A forwarded link reaches the subscriber and also shows the window once.
        QCOMPARE(forward({QStringLiteral("karvo://open?date=2025-03-14")}), 0);
        QTRY_COMPARE(links.size(), 1);
        QCOMPARE(links[0], QUrl(QStringLiteral("karvo://open?date=2025-03-14")));
        QCOMPARE(shows, 1);

        // A plain second launch asks for the window.
        QCOMPARE(forward({}), 0);
        QTRY_COMPARE(shows, 2);
        // The plain launch adds no link.
        QCOMPARE(links.size(), 1);
    }

    // With nothing listening, forwardToRunning fails and the child exits 1.
    void nobodyListening() { QCOMPARE(forward({}), 1); }

    // A socket file left behind by a crashed instance is taken over.
    void staleSocketIsReplaced()
    {
        {
            SingleInstanceLinks crashed(std::nullopt);
            QVERIFY(crashed.listen(name));
        }
        // Whether a file remains after the listener is destroyed is not assumed; if none is left,
        // an empty one is made.
        QFile stale(name);
        if (!stale.exists()) {
            // Closed cleanly: make a leftover file by hand.
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.close();
        }
        SingleInstanceLinks next(std::nullopt);
        // listen must succeed over the leftover file.
        QVERIFY(next.listen(name));
        int shows = 0;
        next.setShowHandler([&] { ++shows; });
        QCOMPARE(forward({}), 0);
        QTRY_COMPARE(shows, 1);
    }

    // A start next to a live instance (one that does not answer, say) leaves its socket alone.
    void liveSocketIsNotTakenOver()
    {
        SingleInstanceLinks first(std::nullopt);
        QVERIFY(first.listen(name));
        int shows = 0;
        first.setShowHandler([&] { ++shows; });
        {
            SingleInstanceLinks second(std::nullopt);
            // The first listener is live, so this one cannot listen. The forward call below then
            // shows that destroying it left the first socket working.
            QVERIFY(!second.listen(name));
        }
        QCOMPARE(forward({}), 0);
        QTRY_COMPARE(shows, 1);
    }

    void launchLinkIsTheInitialLink()
    {
        // A link given at construction is what initialLink returns, here in the karvo: form
        // without slashes.
        SingleInstanceLinks links(QUrl(QStringLiteral("karvo:open?date=2025-03-07")));
        const auto initial = run(links.initialLink());
        QVERIFY(initial);
        QCOMPARE(initial->toString(), QStringLiteral("karvo:open?date=2025-03-07"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args[2] is the socket name and args[3], when present, the link; the forward gets 3000 ms.
    if (args.size() >= 3 && args[1] == QLatin1String("--forward")) {
        const std::optional<QUrl> link =
            args.size() > 3 ? std::optional(QUrl(args[3])) : std::nullopt;
        return SingleInstanceLinks::forwardToRunning(args[2], link, 3000) ? 0 : 1;
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_instance.moc"
