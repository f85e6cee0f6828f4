/*
 * Tests SyncService, the client's WebSocket channel, against a FakeWebSocketServer over TLS, with
 * a FakeClock that moves only when a test advances it, so pings, deadlines and reconnection delays
 * fire at exact points. init builds a fresh directory, server, storage holding kToken, clock and
 * service for each test, and cleanup destroys them in reverse so the service goes before what it
 * refers to. Reconnection delays are read from the clock's armed single-shot timers; Recorder
 * listeners append to a shared event log. A message handler installed for the whole run collects
 * every printed line, and the run ends by checking that the token appears in none.
 */
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "run_task.h"
#include "services/store/storage_service.h"
#include "services/sync_service.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <functional>
#include <stdexcept>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// A distinctive token, so a search of all printed output for it finds any line that leaked it.
const QString kToken = QStringLiteral("sekret-Tok3n-4242");

// Every message Qt or the code under test prints, to prove the token never shows.
QStringList g_output;
QtMessageHandler g_previous = nullptr;
// Records each message, then passes it to the handler installed before, so output still reaches
// the console; with no previous handler it is only recorded.
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_output << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

// One delivered event: who names the receiver, with /other for a second operation, while name and
// data come from the frame.
struct Event {
    QString who;
    QString name;
    QJsonObject data;
};

// A receiver with member-function operations, as the state objects have.
class Recorder : public QObject {
public:
    // The log is held by pointer and not owned, so it must outlive the recorder.
    explicit Recorder(QString name, QList<Event> *log) : m_name(std::move(name)), m_log(log) {}
    void onEvent(const QString &name, const QJsonObject &data)
    {
        m_log->append({m_name, name, data});
    }
    void other(const QString &name, const QJsonObject &data)
    {
        m_log->append({m_name + "/other", name, data});
    }

private:
    QString m_name;
    QList<Event> *m_log;
};

// A receiver that does something to the others when it receives "bad".
class Meddler : public QObject {
public:
    // The action runs inside a delivery, so it can throw or change the set of receivers while the
    // service is still handing out the bad event.
    explicit Meddler(std::function<void()> act) : m_act(std::move(act)) {}
    void onEvent(const QString &name, const QJsonObject &)
    {
        if (name == QLatin1String("bad"))
            m_act();
    }

private:
    std::function<void()> m_act;
};

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeWebSocketServer> m_server;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<SyncService> m_sync;
    QList<Event> m_events;

    // With trust, the settings are resolved with the test CA so the fake server's certificate is
    // accepted; without it only serverHost is set and no extra CA is trusted.
    Settings settings(bool trust = true)
    {
        Settings s;
        s.serverHost = m_server->hostSetting();
        if (trust) {
            s = Settings::resolve({.server = m_server->hostSetting(), .caFile = testCaFile()},
                                  QProcessEnvironment(), QString());
        }
        return s;
    }
    void makeSync(bool trust = true)
    {
        // The service holds the storage and clock given here, so both must outlive it; cleanup's
        // order keeps that true.
        m_sync = std::make_unique<SyncService>(*m_storage, settings(trust), *m_clock);
    }
    // Opens the channel and waits for the server's greeting to be handled.
    bool connectNow()
    {
        // The count must rise past its earlier value, so a connection from before does not end the
        // wait; isConnected and current() show the greeting was handled and the server holds the
        // socket.
        const int before = m_server->connectionCount();
        run(m_sync->connect());
        return QTest::qWaitFor([&] {
            return m_server->connectionCount() > before && m_sync->isConnected() &&
                   m_server->current();
        });
    }
    int pings() const
    {
        // Counts only frames that equal this exact text, so a ping with other spacing or fields
        // would not be counted.
        return int(m_server->received().count(QStringLiteral(R"({"event":"ping"})")));
    }
    // The reconnection delays armed so far: every single-shot timer but the deadlines of the
    // upgrade and of the answer to a ping.
    QList<qint64> delays() const
    {
        // Both deadlines share one value, so removing every entry of that value drops both kinds;
        // if they ever differed the build stops here. Example: 10000, 1000, 10000, 2000 becomes
        // 1000, 2000. No delay of the series, which runs from 1000 to 30000, equals 10000.
        static_assert(SyncService::kOpenTimeout == SyncService::kPongTimeout);
        QList<qint64> d = m_clock->singleShotDelays();
        d.removeAll(qint64(SyncService::kOpenTimeout.count()));
        return d;
    }
    // Waits until the failure of the current opening has been acted on.
    bool waitForDelays(qsizetype n)
    {
        // Polls for up to 10 s of real time: a failure reaches the service through the event loop
        // even while the clock stands still.
        return QTest::qWaitFor([&] { return delays().size() >= n; }, 10'000);
    }
    // Sends a frame after everything sent so far and waits for it: what came before has
    // been handled.
    bool roundTrip(QList<Event> &log)
    {
        // Frames arrive in order, so the marker reaching a listener proves the frames before it
        // were handled; a log with no listener never grows and the wait times out.
        const qsizetype before = log.size();
        m_server->sendText(R"({"event":"marker"})");
        return QTest::qWaitFor([&] { return log.size() > before; }, 10'000);
    }

private Q_SLOTS:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        // Checked once after all tests, so a leak from any test, reconnections and error paths
        // included, fails the run.
        for (const QString &line : std::as_const(g_output))
            QVERIFY2(!line.contains(kToken), "the token was printed");
    }

    void init()
    {
        m_events.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeWebSocketServer>();
        QVERIFY(m_server->start());
        m_storage = std::make_unique<StorageService>(m_dir->path(), nullptr);
        run(m_storage->init());
        // Every test starts with kToken stored, so connect() has a usable token unless a test
        // removes or replaces it.
        run(m_storage->saveToken(kToken));
        m_clock = std::make_unique<FakeClock>();
        makeSync();
    }
    void cleanup()
    {
        // The service is destroyed first because it holds references to the storage and the clock.
        m_sync.reset();
        m_clock.reset();
        m_storage.reset();
        m_server.reset();
        m_dir.reset();
    }

    void noUsableTokenNoConnection_data()
    {
        // Besides an absent token, the rows hold tokens with a line break, a space or a non-ASCII
        // letter; none may open a connection, and no timer may stay armed, so nothing retries
        // later.
        QTest::addColumn<QString>("token"); // empty: none stored
        QTest::newRow("none") << QString();
        QTest::newRow("line break") << QStringLiteral("tok\r\nHost: elsewhere");
        QTest::newRow("space") << QStringLiteral("tok en");
        QTest::newRow("non-ASCII") << QStringLiteral("tök");
    }
    void noUsableTokenNoConnection()
    {
        QFETCH(QString, token);
        if (token.isEmpty())
            run(m_storage->deleteToken());
        else
            run(m_storage->saveToken(token));
        // The real wait gives any opening time to reach the server before the count is checked.
        run(m_sync->connect());
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount(), 0);
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    void connectsWithTheTokenAndDeliversEvents()
    {
        Recorder a("a", &m_events);
        m_sync->addListener(&a, &Recorder::onEvent);
        QVERIFY(connectNow());
        // Exactly one opening reached the server, carrying the stored token.
        QCOMPARE(m_server->tokens(), QStringList{kToken});

        // pong never reaches listeners, and a missing or null data is handed on as an empty
        // object, so three of these four frames are recorded.
        m_server->sendText(R"({"event":"pong"})");
        m_server->sendText(R"({"event":"note_deleted"})");
        m_server->sendText(R"({"event":"note_updated","data":null})");
        m_server->sendText(R"({"event":"task_created","data":{"id":"t1"}})");
        QTRY_COMPARE(m_events.size(), 3);
        QCOMPARE(m_events[0].name, QStringLiteral("note_deleted"));
        QCOMPARE(m_events[0].data, QJsonObject());
        QCOMPARE(m_events[1].data, QJsonObject());
        QCOMPARE(m_events[2].name, QStringLiteral("task_created"));
        QCOMPARE(m_events[2].data.value("id").toString(), QStringLiteral("t1"));
    }

    void badFramesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");
        // Each row is wrong in one way: a binary frame, text that is not JSON, a non-object, an
        // event that is not text or missing, or data that is not an object.
        QTest::newRow("binary") << QByteArray(R"({"event":"task_created","data":{}})") << true;
        QTest::newRow("not JSON") << QByteArray("{event") << false;
        QTest::newRow("not an object") << QByteArray(R"(["task_created"])") << false;
        QTest::newRow("event not text") << QByteArray(R"({"event":5})") << false;
        QTest::newRow("no event") << QByteArray(R"({"data":{}})") << false;
        QTest::newRow("data not an object")
            << QByteArray(R"({"event":"task_created","data":[1]})") << false;
        QTest::newRow("data a text")
            << QByteArray(R"({"event":"task_created","data":"x"})") << false;
    }
    void badFramesAreDropped()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        Recorder a("a", &m_events);
        m_sync->addListener(&a, &Recorder::onEvent);
        QVERIFY(connectNow());
        if (binary)
            m_server->sendBinary(frame);
        else
            m_server->sendText(QString::fromUtf8(frame));
        // The valid frame that follows proves the bad one was dropped without ending the channel;
        // a single connection means no reconnection took place.
        m_server->sendText(R"({"event":"after"})");
        QTRY_COMPARE(m_events.size(), 1);
        QCOMPARE(m_events[0].name, QStringLiteral("after"));
        QVERIFY(m_sync->isConnected());
        QCOMPARE(m_server->connectionCount(), 1);
    }

    // Receivers in the order they connected, until disconnected or destroyed.
    void listenersInOrderUntilDisconnectedOrGone()
    {
        Recorder a("a", &m_events);
        auto b = std::make_unique<Recorder>("b", &m_events);
        // Only the first connection's handle is kept, so that one alone can be disconnected later.
        const QMetaObject::Connection aEvents = m_sync->addListener(&a, &Recorder::onEvent);
        m_sync->addListener(b.get(), &Recorder::onEvent);
        m_sync->addListener(&a, &Recorder::other);
        // listenerCount counts connections, so a receiver with two operations counts twice: 3
        // here.
        QCOMPARE(m_sync->listenerCount(), 3);
        QVERIFY(connectNow());

        m_server->sendText(R"({"event":"e1"})");
        QTRY_COMPARE(m_events.size(), 3);
        QCOMPARE(m_events[0].who, QStringLiteral("a"));
        QCOMPARE(m_events[1].who, QStringLiteral("b"));
        QCOMPARE(m_events[2].who, QStringLiteral("a/other"));

        // Same receiver, other operation: only that connection goes.
        QVERIFY(QObject::disconnect(aEvents));
        // Destroying b removes its connection without any disconnect call, leaving only a's second
        // operation: 1.
        b.reset();
        QCOMPARE(m_sync->listenerCount(), 1);
        m_events.clear();
        m_server->sendText(R"({"event":"e2"})");
        QTRY_COMPARE(m_events.size(), 1);
        QCOMPARE(m_events[0].who, QStringLiteral("a/other"));
    }

    // What a receiver does while an event is handed out: a receiver it disconnects or
    // destroys is not called, one it connects gets the next event, and a failure ends that
    // event's delivery only.
    void deliveryWhileReceiversChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // Receivers run in the order a, b, c with b the Meddler. When b throws, bad stops after b
        // but good still reaches a and c; when c is disconnected or destroyed during bad it
        // already misses bad; disconnecting a leaves a:bad since a ran first; a receiver connected
        // during bad gets only good.
        QTest::newRow("throws") << "throw" << QStringList{"a:bad", "a:good", "c:good"};
        QTest::newRow("disconnects a later one")
            << "disconnect c" << QStringList{"a:bad", "a:good"};
        QTest::newRow("destroys a later one") << "destroy c" << QStringList{"a:bad", "a:good"};
        QTest::newRow("disconnects an earlier one")
            << "disconnect a" << QStringList{"a:bad", "c:bad", "c:good"};
        QTest::newRow("connects a new one")
            << "connect late" << QStringList{"a:bad", "c:bad", "a:good", "c:good", "late:good"};
    }
    void deliveryWhileReceiversChange()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        Recorder a("a", &m_events), late("late", &m_events);
        auto c = std::make_unique<Recorder>("c", &m_events);
        QMetaObject::Connection aEvents, cEvents;
        // The action captures the handles and c by reference, so it sees the connections assigned
        // below and can destroy c.
        Meddler b([&] {
            if (action == QLatin1String("throw"))
                throw std::runtime_error("listener failed");
            if (action == QLatin1String("disconnect c"))
                QObject::disconnect(cEvents);
            else if (action == QLatin1String("destroy c"))
                c.reset();
            else if (action == QLatin1String("disconnect a"))
                QObject::disconnect(aEvents);
            else
                m_sync->addListener(&late, &Recorder::onEvent);
        });
        aEvents = m_sync->addListener(&a, &Recorder::onEvent);
        m_sync->addListener(&b, &Meddler::onEvent);
        cEvents = m_sync->addListener(c.get(), &Recorder::onEvent);
        QVERIFY(connectNow());

        m_server->sendText(R"({"event":"bad"})");
        m_server->sendText(R"({"event":"good"})");
        // Waits until good has reached some receiver; the short wait after it lets any later
        // receiver of good be recorded before comparing.
        QTRY_VERIFY(!m_events.isEmpty() && m_events.last().name == QLatin1String("good"));
        QTest::qWait(20);
        QStringList got;
        for (const Event &e : std::as_const(m_events))
            got << e.who + ":" + e.name;
        QCOMPARE(got, expected);
        QVERIFY(m_sync->isConnected());
    }

    void pingEvery25Seconds()
    {
        QVERIFY(connectNow());
        // The number of timers armed while connected and quiet; once the pong is handled the
        // answer's deadline is gone and the count is back to this.
        const int timers = m_clock->pendingTimers();
        // At 24 s no ping is due; one more second reaches the 25 s interval.
        m_clock->advance(24s);
        QTest::qWait(100);
        QCOMPARE(pings(), 0);
        m_clock->advance(1s);
        QTRY_COMPARE_WITH_TIMEOUT(pings(), 1, 10'000);
        // Time moves on only once the pong has been handled: advanced past the answer's
        // deadline before that, the connection would be dropped as silent.
        QTRY_COMPARE_WITH_TIMEOUT(m_clock->pendingTimers(), timers, 10'000);
        // A further full interval brings the second ping on the same connection.
        m_clock->advance(25s);
        QTRY_COMPARE_WITH_TIMEOUT(pings(), 2, 10'000);
        QVERIFY(m_sync->isConnected());
        QCOMPARE(m_server->connectionCount(), 1);
    }

    void reconnectionDelays()
    {
        // Nothing listens: every opening fails.
        m_server->stop();
        run(m_sync->connect());
        const QList<qint64> series{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (qsizetype i = 0; i < series.size(); ++i) {
            QVERIFY(waitForDelays(i + 1));
            QCOMPARE(delays().last(), series[i]);
            // Advancing by exactly the armed delay fires it; the attempt fails again and arms the
            // next delay.
            m_clock->advance(std::chrono::milliseconds(series[i]));
        }
        // One delay past the series shows attempts go on after the cap; the comparison below then
        // shows no failure armed a second delay.
        QVERIFY(waitForDelays(series.size() + 1));
        // Each failure was counted once.
        QCOMPARE(delays().mid(0, series.size()), series);
    }

    void connectedFrameRestartsTheSeries()
    {
        m_server->stop();
        run(m_sync->connect());
        QVERIFY(waitForDelays(1));
        m_clock->advance(1s);
        QVERIFY(waitForDelays(2));
        m_clock->advance(2s);
        QVERIFY(waitForDelays(3));
        QCOMPARE(delays(), (QList<qint64>{1000, 2000, 4000}));
        // reconnectAttempts counts failures since the last greeting: three here.
        QCOMPARE(m_sync->reconnectAttempts(), 3);

        // The server comes back and greets: the attempts start from zero again.
        QVERIFY(m_server->start());
        // The 4 s delay fires the attempt that now reaches the restarted server.
        m_clock->advance(4s);
        QTRY_VERIFY(m_sync->isConnected());
        QTRY_COMPARE(m_sync->reconnectAttempts(), 0);

        // Stopping the server first makes the next attempt fail, and closing the current socket
        // ends the session: the delays start at 1 s again, then 2 s.
        m_server->stop();
        m_server->closeCurrent();
        QVERIFY(waitForDelays(4));
        QCOMPARE(delays().last(), 1000);
        m_clock->advance(1s);
        QVERIFY(waitForDelays(5));
        QCOMPARE(delays().last(), 2000);
    }

    void noPingNoReconnectionAfterDisconnect()
    {
        QVERIFY(connectNow());
        m_server->closeCurrent(); // a reconnection is now pending
        QVERIFY(waitForDelays(1));
        // disconnect() while a delay is armed cancels it: 120 s later the server has still seen
        // one connection and no ping went out.
        run(m_sync->disconnect());
        m_clock->advance(120s);
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount(), 1);
        QCOMPARE(pings(), 0);

        // An open channel closed by disconnect() does not come back either.
        QVERIFY(connectNow());
        run(m_sync->disconnect());
        QVERIFY(!m_sync->isConnected());
        m_clock->advance(120s);
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount(), 2);
        QCOMPARE(pings(), 0);
        // No timer at all is left armed: no ping, no deadline and no reconnection.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    void removedTokenStopsReconnection_data()
    {
        QTest::addColumn<QString>("replacement"); // empty: the token is removed
        QTest::newRow("removed") << QString();
        // A replacement with a line break counts as no usable token, just as a removed one does.
        QTest::newRow("replaced by one with a line break") << QStringLiteral("tok\nX: 1");
    }
    void removedTokenStopsReconnection()
    {
        QFETCH(QString, replacement);
        QVERIFY(connectNow());
        if (replacement.isEmpty())
            run(m_storage->deleteToken()); // as a 401 answer does
        else
            run(m_storage->saveToken(replacement));
        m_server->closeCurrent();
        // The delay is still armed after the loss; when it fires the attempt finds no usable
        // token, opens nothing and arms no further timer.
        QVERIFY(waitForDelays(1));
        m_clock->advance(1s);
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount(), 1);
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    // The server refusing the token at the opening ends the session: the refusal listeners
    // hear of it once and nothing reconnects with the dead token. Any other end of an opening
    // is retried, and so is an ordinary loss in a later session on the same channel.
    void refusedTokenEndsTheSession_data()
    {
        QTest::addColumn<int>("code"); // 0: nothing listens
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("refused");
        // Only close code 1008 with the reason Unauthorized counts as a refusal: the same code
        // with another reason, another code with that reason, and no server at all are all
        // retried.
        QTest::newRow("token refused") << 1008 << "Unauthorized" << true;
        QTest::newRow("too many connections") << 1008 << "Too many connections" << false;
        QTest::newRow("another code") << 1011 << "Unauthorized" << false;
        QTest::newRow("nothing listens") << 0 << "" << false;
    }
    void refusedTokenEndsTheSession()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(bool, refused);
        int refusals = 0;
        connect(m_sync.get(), &SyncService::tokenRefused, this, [&refusals] { ++refusals; });
        if (code == 0)
            m_server->stop();
        else
            m_server->setCloseWith(code, reason);
        run(m_sync->connect());
        // Rows that are retried: the service waits, the 1 s delay fires and the next is armed,
        // with no refusal signalled.
        if (!refused) {
            QVERIFY(waitForDelays(1));
            QCOMPARE(m_sync->state(), SyncService::State::waiting);
            m_clock->advance(1s);
            QVERIFY(waitForDelays(2));
            QCOMPARE(refusals, 0);
            return;
        }
        QTRY_COMPARE(refusals, 1);
        // A refusal leaves the service idle and shows no down time, unlike a failure, which leaves
        // it waiting.
        QCOMPARE(m_sync->state(), SyncService::State::idle);
        QVERIFY(!m_sync->downSince());
        m_clock->advance(120s);
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount(), 1);
        QCOMPARE(m_clock->pendingTimers(), 0);
        QCOMPARE(refusals, 1);

        // The next session's connection closed normally and then dropped is no refusal.
        m_server->setCloseWith(0, {});
        run(m_storage->saveToken(QStringLiteral("tok-2")));
        QVERIFY(connectNow());
        m_server->closeCurrent();
        QVERIFY(waitForDelays(1));
        m_clock->advance(1s);
        QTRY_VERIFY(m_sync->isConnected());
        m_server->stop();
        // abort() drops the socket without a closing handshake: an ordinary loss on a channel that
        // opened before, retried rather than taken as a refusal.
        m_server->current()->abort();
        QVERIFY(waitForDelays(2));
        QCOMPARE(refusals, 1);
        QCOMPARE(m_sync->state(), SyncService::State::waiting);
    }

    // A server that takes the connection and never upgrades it: the opening fails after
    // 10 s and the next one follows the series.
    void openingWithoutUpgradeFails()
    {
        FakeServer hung;
        QVERIFY(hung.start());
        // The fake holds every GET /ws open without answering, so only the opening deadline ends
        // it.
        hung.on("GET", "/ws", FakeResponse::withAction(FakeResponse::Action::Hang));
        m_sync = std::make_unique<SyncService>(
            *m_storage,
            Settings::resolve({.server = hung.hostSetting(), .caFile = testCaFile()},
                              QProcessEnvironment(), QString()),
            *m_clock);
        run(m_sync->connect());
        QTRY_COMPARE(hung.requests().size(), 1);
        QCOMPARE(m_sync->state(), SyncService::State::connecting);
        // 100 ms before the deadline no delay is armed; the last 100 ms fires it at once, as the
        // checks right after advance without waiting show.
        m_clock->advance(SyncService::kOpenTimeout - 100ms);
        QTest::qWait(50);
        QCOMPARE(delays(), QList<qint64>{});
        m_clock->advance(100ms);
        QCOMPARE(delays(), QList<qint64>{1000});
        QCOMPARE(m_sync->state(), SyncService::State::waiting);
        m_clock->advance(1s);
        QTRY_COMPARE(hung.requests().size(), 2);
        // The second opening hangs as well; its deadline arms the next delay, 2 s.
        m_clock->advance(SyncService::kOpenTimeout);
        QCOMPARE(delays(), (QList<qint64>{1000, 2000}));
    }

    // After a ping, any frame shows the connection alive; ten seconds of silence mean it is
    // gone without a FIN (half-open): it is aborted and opened again.
    void silenceAfterAPingDropsTheConnection_data()
    {
        QTest::addColumn<bool>("pong");
        QTest::addColumn<bool>("otherFrame");
        QTest::newRow("pong") << true << false;
        QTest::newRow("another frame") << false << true;
        QTest::newRow("silence") << false << false;
    }
    void silenceAfterAPingDropsTheConnection()
    {
        QFETCH(bool, pong);
        QFETCH(bool, otherFrame);
        Recorder a("a", &m_events);
        m_sync->addListener(&a, &Recorder::onEvent);
        // With answering off the server leaves pings unanswered, so only another frame or nothing
        // follows the ping.
        m_server->setAnswerPings(pong);
        QVERIFY(connectNow());
        // The marker's round trip makes sure the greeting was handled before the timer count is
        // taken.
        QVERIFY(roundTrip(m_events));

        const int timers = m_clock->pendingTimers();
        m_clock->advance(SyncService::kPingInterval);
        QTRY_COMPARE(pings(), 1);
        // The pong alone ends the wait for an answer; otherwise its deadline runs.
        if (pong)
            QTRY_COMPARE(m_clock->pendingTimers(), timers);
        else
            QCOMPARE(m_clock->pendingTimers(), timers + 1);
        if (otherFrame)
            QVERIFY(roundTrip(m_events));
        // One millisecond short of the answer's deadline the channel is still up; the last
        // millisecond decides.
        m_clock->advance(SyncService::kPongTimeout - 1ms);
        QVERIFY(m_sync->isConnected());
        m_clock->advance(1ms);
        const bool alive = pong || otherFrame;
        QCOMPARE(m_sync->isConnected(), alive);
        // A dropped connection arms the first delay, 1 s; a live one arms nothing.
        QCOMPARE(delays(), alive ? QList<qint64>{} : QList<qint64>{1000});
        if (alive)
            return;
        m_clock->advance(1s);
        QTRY_COMPARE(m_server->connectionCount(), 2);
        QTRY_VERIFY(m_sync->isConnected());
    }

    // After a resume from sleep the connection is checked at once, not at the next ping, and
    // what happened meanwhile is fetched once: right away when it answers, after the new
    // connection when it does not.
    void resumeChecksAtOnceAndResyncsOnce_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("connection survived") << true;
        QTest::newRow("connection died") << false;
    }
    void resumeChecksAtOnceAndResyncsOnce()
    {
        QFETCH(bool, answers);
        int resyncs = 0;
        connect(m_sync.get(), &SyncService::resyncNeeded, this, [&] { ++resyncs; });
        Recorder a("a", &m_events);
        m_sync->addListener(&a, &Recorder::onEvent);
        QVERIFY(connectNow());
        QVERIFY(roundTrip(m_events));
        QCOMPARE(resyncs, 0);

        m_server->setAnswerPings(answers);
        // The clock's sleep models a two-hour suspend; the next watch tick must then ping at once
        // instead of waiting for the ping interval.
        m_clock->sleep(std::chrono::hours(2));
        m_clock->advance(SyncService::kWatchInterval);
        QTRY_COMPARE(pings(), 1);
        if (answers) {
            // The answer triggers one resync on the existing connection, and the deadline passing
            // afterwards changes nothing.
            QTRY_COMPARE(resyncs, 1);
            m_clock->advance(SyncService::kPongTimeout);
            QVERIFY(m_sync->isConnected());
            QCOMPARE(m_server->connectionCount(), 1);
        } else {
            // Without an answer the deadline drops the connection; the resync waits for the new
            // connection's greeting after the 1 s delay.
            m_clock->advance(SyncService::kPongTimeout);
            QVERIFY(!m_sync->isConnected());
            QCOMPARE(resyncs, 0);
            m_clock->advance(1s);
            QTRY_COMPARE(resyncs, 1);
            QCOMPARE(m_server->connectionCount(), 2);
        }
        QVERIFY(roundTrip(m_events));
        // Three more watch ticks with no jump in time must not resync again.
        m_clock->advance(SyncService::kWatchInterval * 3);
        QVERIFY(roundTrip(m_events));
        QCOMPARE(resyncs, 1);
    }

    // Waiting out a long delay after a resume would leave the app offline for no reason.
    void resumeRetriesAtOnce()
    {
        m_server->stop();
        run(m_sync->connect());
        // Five failures bring the armed delay to its 30 s cap.
        const QList<qint64> series{1000, 2000, 4000, 8000, 16000};
        for (qsizetype i = 0; i < series.size(); ++i) {
            QVERIFY(waitForDelays(i + 1));
            m_clock->advance(std::chrono::milliseconds(series[i]));
        }
        QVERIFY(waitForDelays(6));
        QCOMPARE(delays().last(), 30000);
        QVERIFY(m_server->start());
        // The server is back while a 30 s delay is armed; the resume noticed at the next watch
        // tick retries at once, long before that delay ends.
        m_clock->sleep(std::chrono::minutes(30));
        m_clock->advance(SyncService::kWatchInterval);
        QTRY_VERIFY(m_sync->isConnected());
        QCOMPARE(m_server->connectionCount(), 1);
    }

    // Every opening after the session's first resyncs once it is greeted; the first is
    // covered by the loads that start with the session.
    void resyncAfterAGap_data()
    {
        QTest::addColumn<bool>("firstOpeningFails");
        QTest::newRow("connection lost") << false;
        QTest::newRow("first opening failed") << true;
    }
    void resyncAfterAGap()
    {
        QFETCH(bool, firstOpeningFails);
        int resyncs = 0;
        connect(m_sync.get(), &SyncService::resyncNeeded, this, [&] { ++resyncs; });
        Recorder a("a", &m_events);
        m_sync->addListener(&a, &Recorder::onEvent);
        if (firstOpeningFails) {
            m_server->stop();
            run(m_sync->connect());
            QVERIFY(waitForDelays(1));
            QVERIFY(m_server->start());
        } else {
            QVERIFY(connectNow());
            QVERIFY(roundTrip(m_events));
            QCOMPARE(resyncs, 0);
            m_server->closeCurrent();
            QVERIFY(waitForDelays(1));
        }
        // No resync happens before the reopening; the greeting after the 1 s delay brings exactly
        // one.
        QCOMPARE(resyncs, 0);
        m_clock->advance(1s);
        QTRY_COMPARE(resyncs, 1);
        QVERIFY(roundTrip(m_events));
        QCOMPARE(resyncs, 1);

        // A new session starts afresh: its first opening does not resync.
        run(m_sync->disconnect());
        QVERIFY(connectNow());
        QVERIFY(roundTrip(m_events));
        QCOMPARE(resyncs, 1);
    }

    // What the offline line reads: since when the channel is down and when it tries next.
    void downTimeAndNextAttempt()
    {
        int notified = 0;
        connect(m_sync.get(), &SyncService::stateChanged, this, [&] { ++notified; });
        QCOMPARE(m_sync->state(), SyncService::State::idle);
        m_server->stop();
        // The channel counts as down from the moment of connect(); times below are offsets from
        // it: first attempt at start+1 s, second at start+1+2 = start+3 s.
        const QDateTime start = m_clock->now();
        run(m_sync->connect());
        QCOMPARE(m_sync->downSince(), std::optional<QDateTime>(start));
        QVERIFY(waitForDelays(1));
        QCOMPARE(m_sync->state(), SyncService::State::waiting);
        QCOMPARE(m_sync->nextAttemptAt(), std::optional<QDateTime>(start.addSecs(1)));
        m_clock->advance(1s);
        QVERIFY(waitForDelays(2));
        QCOMPARE(m_sync->downSince(), std::optional<QDateTime>(start));
        QCOMPARE(m_sync->nextAttemptAt(), std::optional<QDateTime>(start.addSecs(3)));

        QVERIFY(m_server->start());
        const int before = notified;
        m_clock->advance(2s);
        QTRY_VERIFY(m_sync->isConnected());
        QCOMPARE(m_sync->state(), SyncService::State::open);
        QVERIFY(!m_sync->downSince());
        QVERIFY(!m_sync->nextAttemptAt());
        QVERIFY(notified > before);

        // Five seconds after reconnecting at start+3 s, the loss marks the channel down since
        // start+8 s.
        m_clock->advance(5s);
        m_server->closeCurrent();
        QVERIFY(waitForDelays(3));
        QCOMPARE(m_sync->downSince(), std::optional<QDateTime>(start.addSecs(8)));

        run(m_sync->disconnect());
        // disconnect() clears both times and returns the service to idle.
        QCOMPARE(m_sync->state(), SyncService::State::idle);
        QVERIFY(!m_sync->downSince());
        QVERIFY(!m_sync->nextAttemptAt());
    }

    void untrustedCertificateIsRefused()
    {
        // Without the test CA the fake server's certificate is not accepted: the failed handshake
        // counts as a failed opening and is retried, and the server counts no connection.
        makeSync(false);
        run(m_sync->connect());
        QVERIFY(waitForDelays(1)); // a failure, retried later
        QVERIFY(!m_sync->isConnected());
        QCOMPARE(m_server->connectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
