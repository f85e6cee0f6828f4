// One client against everyone else: WebSockets that never read, idle connections from one
// address, password hashing, the head rules of a request.
#include "answer_rate.h"
#include "api.h"
#include "http_front.h"
#include "server_fixture.h"
#include "ws_hub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using namespace karvo::server;
using namespace karvo::server::test;

namespace {

// A TLS connection from a chosen loopback address that speaks raw HTTP/1.1 and, once
// upgraded, raw WebSocket frames. With a small receive buffer and reading switched off it
// stands for a client that does not read.
class Raw {
public:
    explicit Raw(ServerFixture &f, const QString &from = QStringLiteral("127.0.0.1"),
                 int receiveBuffer = 0)
    {
        socket.setSslConfiguration(f.tls());
        socket.setPeerVerifyName(QStringLiteral("localhost"));
        socket.bind(QHostAddress(from));
        if (receiveBuffer > 0)
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        QObject::connect(&socket, &QSslSocket::readyRead, &socket, [this] {
            if (reading)
                received += socket.readAll();
        });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.server().port());
    }

    bool waitEncrypted()
    {
        return QTest::qWaitFor([this] { return socket.isEncrypted(); }, 5000);
    }
    bool waitClosed(int timeoutMs)
    {
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    bool waitFor(const QByteArray &text, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return received.contains(text); }, timeoutMs);
    }
    void send(const QByteArray &data)
    {
        socket.write(data);
        socket.flush();
    }
    int status() const { return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0; }

    // Upgrades to a WebSocket and waits for the server's greeting.
    bool upgrade(const QString &token)
    {
        send(upgradeHead(token));
        (void)QTest::qWaitFor(
            [this] {
                return received.contains("\"connected\"") ||
                       received.contains("Too many connections");
            },
            5000);
        return received.contains("\"connected\"");
    }
    // Stops taking bytes: the kernel's buffers fill, then the server's.
    void stopReading()
    {
        reading = false;
        socket.setReadBufferSize(4096);
    }

    static QByteArray upgradeHead(const QString &token)
    {
        return "GET /ws?token=" + token.toLatin1() +
               " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    }

    // A client text frame, masked as a client must unless told otherwise.
    static QByteArray textFrame(const QByteArray &payload, bool masked = true)
    {
        QByteArray f;
        f += char(0x81);
        const char maskBit = masked ? char(0x80) : char(0);
        if (payload.size() < 126) {
            f += char(maskBit | payload.size());
        } else {
            f += char(maskBit | 126);
            f += char(payload.size() >> 8);
            f += char(payload.size() & 0xFF);
        }
        if (!masked)
            return f + payload;
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        f.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            f += char(payload[i] ^ mask[i % 4]);
        return f;
    }

    QSslSocket socket;
    QByteArray received;
    bool reading = true;
};

// The most a TCP socket's send buffer grows to (Linux), or a common value.
qint64 sendBufferMax()
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = f.readAll().simplified().split(' ');
        if (values.size() == 3 && values[2].toLongLong() > 0)
            return values[2].toLongLong();
    }
    return 4 << 20;
}

// Bytes taken at moments of the clock (seconds).
using Sends = QList<std::pair<int, int>>;

QString bigText(int size, int seed)
{
    QString s;
    s.reserve(size);
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s.append(QChar(u'a' + (x >> 16) % 26));
    }
    return s;
}

QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                   const QByteArray &token = {})
{
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: localhost\r\n";
    if (!token.isEmpty())
        r += "Authorization: Bearer " + token + "\r\n";
    if (!body.isEmpty())
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

} // namespace

class TestServerAbuse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A WebSocket whose client stops reading holds at most its share of unsent bytes, then
    // goes; the account's other socket keeps receiving.
    void webSocketThatDoesNotReadIsDropped()
    {
        const qint64 backlog = 256 * 1024;
        ServerFixture f([&](ServerOptions &o) { o.limits.maxWebSocketBacklogBytes = backlog; });
        const Account a = f.anonymous("d");
        WsClient reader(f, a.token);
        QVERIFY(reader.waitConnected());
        Raw stalled(f, QStringLiteral("127.0.0.1"), 4096);
        QVERIFY(stalled.waitEncrypted());
        QVERIFY(stalled.upgrade(a.token));
        stalled.stopReading();
        QCOMPARE(f.server().hub().connectionCount(a.id), 2);

        const QString id = f.createTask(a.token);
        qint64 peak = 0;
        int updates = 0;
        for (; updates < 200 && f.server().hub().connectionCount(a.id) == 2; ++updates) {
            QCOMPARE(f.call("PUT", "/api/tasks/" + id, a.token,
                            QJsonObject{{"description", bigText(90000, updates)}})
                         .status,
                     200);
            peak = std::max(peak, f.server().hub().unsentBytes(a.id));
        }
        QCOMPARE(f.server().hub().connectionCount(a.id), 1);
        QVERIFY2(peak <= backlog + 4096, qPrintable(QString::number(peak)));
        QVERIFY(reader.waitEvent("task_updated"));
        QVERIFY(!reader.closed);
    }

    // Pings from a client that does not read get one pong waiting, not one each.
    void pingsWithoutReadingGetOnePong()
    {
        ServerFixture f([](ServerOptions &o) { o.limits.maxWebSocketBacklogBytes = 64 << 20; });
        const Account a = f.anonymous("d");
        Raw stalled(f, QStringLiteral("127.0.0.1"), 4096);
        QVERIFY(stalled.waitEncrypted());
        QVERIFY(stalled.upgrade(a.token));
        stalled.stopReading();
        const QString id = f.createTask(a.token);
        WsHub &hub = f.server().hub();
        for (int i = 0; i < 100 && hub.unsentBytes(a.id) == 0; ++i)
            f.call("PUT", "/api/tasks/" + id, a.token,
                   QJsonObject{{"description", bigText(90000, i)}});
        QVERIFY(hub.unsentBytes(a.id) > 0);

        const qint64 before = hub.unsentBytes(a.id);
        const quint64 pings = hub.pingsReceived();
        QByteArray flood;
        for (int i = 0; i < 1000; ++i)
            flood += Raw::textFrame(R"({"event":"ping"})");
        stalled.send(flood);
        QTRY_COMPARE_WITH_TIMEOUT(hub.pingsReceived(), pings + 1000, 5000);
        const qint64 grown = hub.unsentBytes(a.id) - before;
        QVERIFY2(grown < 200, qPrintable(QString::number(grown)));
        QCOMPARE(hub.connectionCount(a.id), 1);
    }

    // A WebSocket that sends nothing for the idle time is closed; one that pings stays.
    void silentWebSocketIsClosed()
    {
        ServerFixture f([](ServerOptions &o) { o.limits.webSocketIdleTimeout = 500ms; });
        const Account a = f.anonymous("d");
        WsClient silent(f, a.token), talking(f, a.token);
        QVERIFY(silent.waitConnected());
        QVERIFY(talking.waitConnected());
        QTimer pinger;
        QObject::connect(&pinger, &QTimer::timeout, &talking,
                         [&talking] { talking.socket.sendTextMessage(R"({"event":"ping"})"); });
        pinger.start(150);
        QTRY_VERIFY_WITH_TIMEOUT(silent.closed, 5000);
        QCOMPARE(silent.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY(!talking.closed);
        QCOMPARE(f.server().hub().connectionCount(a.id), 1);
    }

    // Password hashing runs beside the event loop: other requests are answered meanwhile,
    // and past the queue a request that needs hashing is refused at once.
    void hashingLeavesTheLoopFree()
    {
        ServerFixture f([](ServerOptions &o) {
            o.passwordThreads = 1;
            o.maxPasswordJobs = 1;
        });
        f.registerUser("someone", "secret1");
        Raw signIn(f), other(f), second(f);
        QVERIFY(signIn.waitEncrypted());
        QVERIFY(other.waitEncrypted());
        QVERIFY(second.waitEncrypted());
        const QByteArray login = R"({"username":"someone","password":"secret1"})";
        signIn.send(request("POST", "/api/auth/login", login));
        QTRY_COMPARE_WITH_TIMEOUT(f.server().api().passwordJobs(), 1, 5000);
        other.send(request("GET", "/api/nothing"));
        second.send(request("POST", "/api/auth/login", login));
        QVERIFY(other.waitFor("\r\n\r\n"));
        QVERIFY(second.waitFor("\r\n\r\n"));
        const bool signInStillHashing = signIn.received.isEmpty();
        QCOMPARE(other.status(), 404);
        QCOMPARE(second.status(), 503);
        QVERIFY(signIn.waitFor("\"token\""));
        QCOMPARE(signIn.status(), 200);
        QVERIFY(signInStillHashing);
    }

    // One address cannot fill the server with idle connections, TLS done or not: another
    // address is still served, and the crowding address is told why, readably.
    void oneAddressCannotFillTheServer_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::newRow("idle TLS connections") << true;
        QTest::newRow("TCP connections that never start TLS") << false;
    }
    void oneAddressCannotFillTheServer()
    {
        QFETCH(bool, handshake);
        ServerFixture f([](ServerOptions &o) {
            o.limits.maxConnections = 6;
            o.limits.maxConnectionsPerAddress = 3;
        });
        std::vector<std::unique_ptr<Raw>> tls;
        std::vector<std::unique_ptr<QTcpSocket>> plain;
        for (int i = 0; i < 10; ++i) {
            if (handshake) {
                tls.push_back(std::make_unique<Raw>(f));
            } else {
                plain.push_back(std::make_unique<QTcpSocket>());
                plain.back()->connectToHost(QStringLiteral("127.0.0.1"), f.server().port());
                QVERIFY(plain.back()->waitForConnected(3000));
            }
        }
        // The address's three places are taken; the others were refused and are gone.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(tls.begin(), tls.end(),
                                               [](const auto &c) {
                                                   return c->socket.state() ==
                                                          QAbstractSocket::UnconnectedState;
                                               }) == (handshake ? 7 : 0),
                                 5000);

        if (handshake) {
            Raw crowded(f);
            QVERIFY(crowded.waitFor("\r\n\r\n"));
            QCOMPARE(crowded.status(), 503);
            QVERIFY(crowded.received.contains("\"error\""));
        }

        Raw victim(f, QStringLiteral("127.0.0.2"));
        QVERIFY(victim.waitEncrypted());
        victim.send(request("GET", "/api/nothing"));
        QVERIFY(victim.waitFor("\r\n\r\n"));
        QCOMPARE(victim.status(), 404);
    }

    // Sockets per address are capped whatever the accounts.
    void webSocketsPerAddress()
    {
        ServerFixture f([](ServerOptions &o) { o.limits.maxWebSocketsPerAddress = 2; });
        const Account x = f.anonymous("x"), y = f.anonymous("y");
        WsClient x1(f, x.token), y1(f, y.token);
        QVERIFY(x1.waitConnected());
        QVERIFY(y1.waitConnected());
        WsClient y2(f, y.token);
        QTRY_VERIFY_WITH_TIMEOUT(y2.closed, 5000);
        QCOMPARE(y2.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(f.server().hub().connectionCount(y.id), 1);
    }

    // With every place taken, the newest socket of whoever holds the most gives way to a
    // newcomer; a newcomer of that holder is refused itself.
    void fullHubRefusesTheBiggestHolder()
    {
        ServerFixture f([](ServerOptions &o) {
            o.limits.maxWebSockets = 4;
            o.limits.maxWebSocketsPerAccount = 16;
        });
        const Account x = f.anonymous("x"), y = f.anonymous("y"), z = f.anonymous("z");
        std::vector<std::unique_ptr<Raw>> xs;
        for (int i = 0; i < 3; ++i) {
            xs.push_back(std::make_unique<Raw>(f, QStringLiteral("127.0.0.1")));
            QVERIFY(xs.back()->waitEncrypted());
            QVERIFY(xs.back()->upgrade(x.token));
        }
        Raw y1(f, QStringLiteral("127.0.0.2"));
        QVERIFY(y1.waitEncrypted());
        QVERIFY(y1.upgrade(y.token));
        WsHub &hub = f.server().hub();
        QCOMPARE(hub.connectionCount(), 4);

        Raw z1(f, QStringLiteral("127.0.0.3"));
        QVERIFY(z1.waitEncrypted());
        QVERIFY(z1.upgrade(z.token));
        QCOMPARE(hub.connectionCount(z.id), 1);
        QCOMPARE(hub.connectionCount(x.id), 2);
        QVERIFY(xs[2]->waitFor("Too many connections"));
        QVERIFY(!xs[0]->received.contains("Too many connections"));
        QVERIFY(!xs[1]->received.contains("Too many connections"));

        Raw x4(f, QStringLiteral("127.0.0.4"));
        QVERIFY(x4.waitEncrypted());
        QVERIFY(!x4.upgrade(x.token));
        QVERIFY(x4.received.contains("Too many connections"));
        QCOMPARE(hub.connectionCount(x.id), 2);
        QCOMPARE(hub.connectionCount(y.id), 1);
    }

    // A client frame without a mask is answered with a close 1002 and the connection ends,
    // whether it comes alone, after masked frames of every length form, or with the upgrade
    // request itself; masked frames alone keep the socket.
    void unmaskedClientFramesAreRefused_data()
    {
        const QByteArray ping = R"({"event":"ping"})";
        const QByteArray longPing = "{\"event\":\"ping\",\"pad\":\"" + QByteArray(300, 'x') + "\"}";
        QTest::addColumn<bool>("withUpgrade");
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("pings"); // the masked ones, which get through
        QTest::newRow("unmasked ping") << false << Raw::textFrame(ping, false) << true << 0;
        QTest::newRow("after masked short and long frames")
            << false
            << Raw::textFrame(ping) + Raw::textFrame(longPing) + Raw::textFrame(ping, false) << true
            << 2;
        QTest::newRow("with the upgrade request")
            << true << Raw::textFrame(ping, false) << true << 0;
        QTest::newRow("masked only")
            << false << Raw::textFrame(longPing) + Raw::textFrame(ping) << false << 2;
    }
    void unmaskedClientFramesAreRefused()
    {
        QFETCH(bool, withUpgrade);
        QFETCH(QByteArray, frames);
        QFETCH(bool, refused);
        QFETCH(int, pings);
        ServerFixture f;
        const Account a = f.anonymous("d");
        Raw c(f);
        QVERIFY(c.waitEncrypted());
        if (withUpgrade)
            c.send(Raw::upgradeHead(a.token) + frames);
        else {
            QVERIFY(c.upgrade(a.token));
            c.send(frames);
        }
        const QByteArray close1002 = QByteArray("\x88\x10\x03\xEA", 4) + "Unmasked frame";
        if (!refused) {
            QTRY_COMPARE_WITH_TIMEOUT(f.server().hub().pingsReceived(), quint64(pings), 5000);
            QVERIFY(c.waitFor("\"pong\""));
            QVERIFY(!c.received.contains(close1002));
            QCOMPARE(f.server().hub().connectionCount(a.id), 1);
            return;
        }
        QVERIFY(c.waitFor(close1002));
        QVERIFY(c.waitClosed(5000));
        QCOMPARE(f.server().hub().pingsReceived(), quint64(pings));
        QTRY_COMPARE_WITH_TIMEOUT(f.server().hub().connectionCount(a.id), 0, 5000);
    }

    // The least answer rate, judged at the end of each window on the server's clock.
    void answerRate_data()
    {
        // Bytes the client took by each moment (seconds on the clock); whether the answer
        // may go on after the last one.
        QTest::addColumn<Sends>("sends");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exactly the least rate")
            << Sends{{10, 10240}, {20, 10240}, {30, 10240}} << true;
        QTest::newRow("a byte short") << Sends{{10, 10240}, {20, 10240}, {30, 10239}} << false;
        QTest::newRow("nothing before the window ends") << Sends{{29, 0}} << true;
        QTest::newRow("a burst, then a window of nothing")
            << Sends{{1, 1 << 20}, {30, 0}, {60, 0}} << false;
        QTest::newRow("a late window is judged over its whole length")
            << Sends{{90, 60 * 1024}} << false;
    }
    void answerRate()
    {
        QFETCH(Sends, sends);
        QFETCH(bool, kept);
        AnswerRate rate(1024, 30s);
        rate.start(0, 500);
        qint64 taken = 500;
        bool going = true;
        for (const auto &[second, bytes] : sends) {
            taken += bytes;
            going = rate.keep(second * 1000LL, taken);
            if (!going)
                break;
        }
        QCOMPARE(going, kept);
    }

    // A client that stops reading a large answer is cut once a window passes on the
    // server's clock without the least rate; one that keeps reading above it gets the
    // whole answer, however long it takes.
    void slowReadersOfAnAnswer_data()
    {
        QTest::addColumn<int>("bytesPerStep"); // read each time the clock moves 10 s
        QTest::addColumn<bool>("cut");
        QTest::newRow("reads nothing") << 0 << true;
        QTest::newRow("reads 1.6 KiB/s") << 16 * 1024 << false;
    }
    void slowReadersOfAnAnswer()
    {
        QFETCH(int, bytesPerStep);
        QFETCH(bool, cut);
        ServerFixture f([](ServerOptions &o) { o.maxTaskBytesPerAccount = 64 << 20; });
        const Account a = f.anonymous("d");
        // The answer must outgrow what the kernel's buffers take at once.
        const int tasks = int((sendBufferMax() + (2 << 20)) / 90'000);
        for (int i = 0; i < tasks; ++i)
            QVERIFY(!f.createTask(a.token, {{"description", bigText(90'000, i)}}).isEmpty());
        Raw c(f);
        QVERIFY(c.waitEncrypted());
        c.reading = false;
        c.socket.setReadBufferSize(bytesPerStep > 0 ? bytesPerStep : 4096);
        c.send(request("GET", "/api/tasks", {}, a.token.toLatin1()));
        // A client whose buffers are full does not see its connection end: the server's
        // count does.
        HttpFront &front = f.server().front();
        QVERIFY(QTest::qWaitFor([&] { return c.socket.bytesAvailable() > 0; }, 5000));
        const int open = front.connectionCount();
        const auto connected = [&] { return front.connectionCount() == open; };
        if (cut) {
            // The first window may pass on what the buffers took at once; the next cannot.
            for (int window = 0; window < 3 && connected(); ++window) {
                f.advance(31);
                (void)QTest::qWaitFor([&] { return !connected(); }, 2500);
            }
            QCOMPARE(front.connectionCount(), open - 1);
            return;
        }
        // Five windows at the pace, each step taking its bytes once the server sent them.
        for (int step = 0; step < 15; ++step) {
            QVERIFY(
                QTest::qWaitFor([&] { return c.socket.bytesAvailable() >= bytesPerStep; }, 5000));
            c.received += c.socket.read(bytesPerStep);
            f.advance(10);
        }
        QVERIFY(connected());
        const qsizetype headEnd = c.received.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        const QByteArray head = c.received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length: ") + 16;
        const qint64 length = head.mid(at, head.indexOf("\r\n", at) - at).toLongLong();
        QVERIFY(length > sendBufferMax());
        c.reading = true;
        c.socket.setReadBufferSize(0);
        c.received += c.socket.readAll();
        QVERIFY(QTest::qWaitFor([&] { return c.received.size() >= headEnd + 4 + length; }, 20'000));
        QCOMPARE(c.status(), 200);
    }

    // Heads a proxy in front could read differently are refused.
    void ambiguousHeadsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::newRow("no Host") << QByteArray("GET /api/nothing HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("two Host") << QByteArray("GET /api/nothing HTTP/1.1\r\nHost: a\r\n"
                                                "Host: b\r\n\r\n")
                                  << 400;
        QTest::newRow("two Authorization")
            << QByteArray("GET /api/auth/me HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer x\r\n"
                          "Authorization: Bearer y\r\n\r\n")
            << 400;
        QTest::newRow("unknown expectation")
            << QByteArray("POST /api/notes HTTP/1.1\r\nHost: a\r\nExpect: 200-ok\r\n"
                          "Content-Length: 2\r\n\r\n{}")
            << 417;
    }
    void ambiguousHeadsAreRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        ServerFixture f;
        Raw c(f);
        QVERIFY(c.waitEncrypted());
        c.send(head);
        QVERIFY(c.waitFor("\r\n\r\n"));
        QCOMPARE(c.status(), status);
        QVERIFY(c.waitClosed(3000));
    }

    // The first request's head is timed from the connection's start: a first byte sent
    // late does not buy a fresh head timeout.
    void firstHeadIsTimedFromTheConnection()
    {
        ServerFixture f([](ServerOptions &o) { o.limits.headerTimeout = 1000ms; });
        QElapsedTimer since;
        since.start();
        Raw c(f);
        QVERIFY(c.waitEncrypted());
        QTest::qWait(int(std::max<qint64>(0, 700 - since.elapsed())));
        c.send("G");
        QVERIFY(c.waitClosed(5000));
        QVERIFY2(since.elapsed() < 1550, qPrintable(QString::number(since.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestServerAbuse)
#include "test_server_abuse.moc"
