// Reads on the server's read threads: the event loop keeps answering while a list is built,
// reads see the writes answered before them, failures there are answers, and the threads'
// connections close with the server.
#include "api.h"
#include "server_fixture.h"

#include <QNetworkReply>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTest>

#include <atomic>
#include <stdexcept>

using namespace karvo::server;
using namespace karvo::server::test;

namespace {

// Holds the read threads that reach it until opened, and counts them. It gives up after a
// while, so that a build that wrongly runs on the event loop cannot hang the test.
struct Gate {
    // Starts with no permits, so each pass waits until a test releases permits or the 20-second
    // wait runs out. Releasing 100 lets every later pass straight through.
    QSemaphore permits;
    // Counts every call to pass, including calls that then throw, so a test can wait until a list
    // build is inside the hook.
    std::atomic<int> reached{0};
    // When set, pass throws before it takes a permit, so a failing build never waits on the gate.
    std::atomic<bool> failing{false};

    // The order is count, then maybe throw, then wait. The result of tryAcquire is ignored, so
    // after the timeout the build simply goes on.
    void pass()
    {
        ++reached;
        if (failing)
            throw std::runtime_error("the disk went away");
        permits.tryAcquire(1, 20000);
    }
};

// Unlike the fixture's call, this does not wait for the answer, so the test can act while the list
// is pending. The caller owns the returned reply. The request uses the fixture's TLS settings and
// a bearer token.
QNetworkReply *getAsync(QNetworkAccessManager &nam, ServerFixture &f, const QString &path,
                        const QString &token)
{
    QNetworkRequest req(QUrl(f.baseUrl() + path));
    req.setSslConfiguration(f.tls());
    req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    return nam.get(req);
}

// Each name that starts with the server's prefix adds 1 (true converts to 1), so connections
// opened by other code are not counted.
int serverConnections()
{
    int n = 0;
    for (const QString &name : QSqlDatabase::connectionNames())
        n += name.startsWith(QLatin1String("karvo-server-"));
    return n;
}

} // namespace

class TestServerReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The gate holds the whole-list read on its thread. The other requests are answered while the
    // list is still pending, which shows that they do not queue behind it.
    void smallRequestsAreAnsweredWhileAListIsBuilt()
    {
        Gate gate;
        // The gate is declared before f, so f is destroyed first and the hook can never run on a
        // destroyed gate.
        ServerFixture f([&](ServerOptions &o) { o.onListRead = [&] { gate.pass(); }; });
        const Account a = f.anonymous("a");
        const QString id = f.createTask(a.token, {{"title", "first"}, {"due_date", "2026-03-02"}});

        QNetworkAccessManager nam;
        // The reply is declared after nam, so it is deleted before its manager.
        std::unique_ptr<QNetworkReply> list(getAsync(nam, f, "/api/tasks", a.token));
        // Waits, for up to 10 seconds, until the build is inside the hook, so the requests below
        // arrive while it is held.
        QTRY_COMPARE_WITH_TIMEOUT(gate.reached.load(), 1, 10000);

        // A read of a day on the other thread, a read on the loop and a write are answered
        // while the whole list is held.
        const Reply day = f.call("GET", "/api/tasks?date=2026-03-02", a.token);
        QCOMPARE(day.status, 200);
        QCOMPARE(day.array().size(), 1);
        QCOMPARE(f.call("GET", "/api/auth/me", a.token).status, 200);
        QCOMPARE(
            f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"title", "second"}}).status,
            200);
        // The list is still unfinished here, so none of the three answers above waited for it.
        QVERIFY(!list->isFinished());

        // 100 permits are far more than any further passes in this test can take.
        gate.permits.release(100);
        QTRY_VERIFY(list->isFinished());
        QCOMPARE(list->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // There is still one task, because the PUT changed a title and not the count.
        QCOMPARE(QJsonDocument::fromJson(list->readAll()).array().size(), 1);
    }

    // The list is read and held before the PUT. Its answer keeps the old title, while a later list
    // shows the new one, so a held result is not handed to later reads.
    void aListReadBeforeAWriteIsNotKept()
    {
        Gate gate;
        ServerFixture f([&](ServerOptions &o) { o.onListRead = [&] { gate.pass(); }; });
        const Account a = f.anonymous("a");
        const QString id = f.createTask(a.token, {{"title", "old"}});

        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> list(getAsync(nam, f, "/api/tasks", a.token));
        QTRY_COMPARE_WITH_TIMEOUT(gate.reached.load(), 1, 10000);
        QCOMPARE(f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"title", "new"}}).status,
                 200);
        gate.permits.release(100);
        QTRY_VERIFY(list->isFinished());
        // The held answer was read before the write ...
        const QJsonArray before = QJsonDocument::fromJson(list->readAll()).array();
        // Index 0 is the account's only task.
        QCOMPARE(before.at(0).toObject().value("title").toString(), QStringLiteral("old"));
        // ... and is not what the next request gets.
        const Reply after = f.call("GET", "/api/tasks", a.token);
        QCOMPARE(after.array().at(0).toObject().value("title").toString(), QStringLiteral("new"));
    }

    // No hooks here: each read is sent only after the write's answer has come back, so a stale day
    // read or list read fails at the iteration where it happens.
    void readsSeeTheWritesAnsweredBeforeThem()
    {
        ServerFixture f;
        const Account a = f.anonymous("a");
        const QString id = f.createTask(a.token, {{"title", "t"}, {"due_date", "2026-03-02"}});
        for (int i = 0; i < 10; ++i) {
            const QString title = QStringLiteral("v%1").arg(i);
            QCOMPARE(
                f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"title", title}}).status,
                200);
            const Reply day = f.call("GET", "/api/tasks?date=2026-03-02", a.token);
            QCOMPARE(day.array().at(0).toObject().value("title").toString(), title);
            const Reply all = f.call("GET", "/api/tasks", a.token);
            QCOMPARE(all.array().at(0).toObject().value("title").toString(), title);
        }
        // A second task on the same day must show up in both the day read and the whole list.
        f.createTask(a.token, {{"title", "more"}, {"due_date", "2026-03-02"}});
        QCOMPARE(f.call("GET", "/api/tasks?date=2026-03-02", a.token).array().size(), 2);
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 2);
        // After the trash, the trashed list and the main list each hold one task, so the DELETE
        // reaches both reads.
        QCOMPARE(f.call("DELETE", "/api/tasks/" + id, a.token).status, 200);
        QCOMPARE(f.call("GET", "/api/tasks/trashed", a.token).array().size(), 1);
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 1);
    }

    void failuresOnAReadThreadAreAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // Only this row makes the hook throw. The exception must come back as a 500 with this
        // text.
        QTest::newRow("the list cannot be built")
            << "/api/tasks" << true << true << 500 << "Internal server error";
        QTest::newRow("a day that is no date")
            << "/api/tasks?date=2026-02-30" << true << false << 400 << "Invalid date";
        QTest::newRow("a page out of range")
            << "/api/tasks/completed?limit=0" << true << false << 400 << "Invalid limit or offset";
        // The token "nobody" names no session.
        QTest::newRow("an unknown session")
            << "/api/notes" << false << false << 401 << "Invalid username or password";
    }

    void failuresOnAReadThreadAreAnswers()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(bool, failing);
        QFETCH(int, status);
        QFETCH(QString, error);
        Gate gate;
        // The gate is opened before the fixture exists, so no pass ever waits; this test is about
        // errors, not about holding.
        gate.permits.release(100);
        ServerFixture f([&](ServerOptions &o) { o.onListRead = [&] { gate.pass(); }; });
        const Account a = f.anonymous("a");
        f.createTask(a.token, {{"title", "t"}});
        // Set only after setup, so just the request under test can reach a throwing hook.
        gate.failing = failing;
        const Reply r = f.call("GET", path, signedIn ? a.token : QStringLiteral("nobody"));
        QCOMPARE(r.status, status);
        QCOMPARE(r.error(), error);
        // The threads go on serving.
        gate.failing = false;
        // Repeated list reads after the failure must each still return the one task, whichever
        // read thread takes them.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 1);
    }

    void theReadConnectionsCloseWithTheServer()
    {
        // Must be zero at the start, or connections left over from earlier tests would throw off
        // the counts below.
        QCOMPARE(serverConnections(), 0);
        // Held in a unique_ptr so that reset can destroy the server in the middle of the test.
        auto f = std::make_unique<ServerFixture>([](ServerOptions &o) { o.readThreads = 3; });
        // The owner's connection and one for each read thread.
        QCOMPARE(serverConnections(), 4);
        const Account a = f->anonymous("a");
        // A request is served before shutdown, so the read threads have been used.
        QCOMPARE(f->call("GET", "/api/tasks", a.token).status, 200);
        f.reset();
        // After reset, no connection with the server's prefix remains.
        QCOMPARE(serverConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServerReads)
#include "test_server_reads.moc"
