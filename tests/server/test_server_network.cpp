// The connection layer: timeouts, connection and size limits, pipelining with a client
// that does not read, WebSocket upgrades and limits, the certificate's lifetime.
#include "database.h"
#include "server_fixture.h"
#include "ws_hub.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using namespace karvo::server;
using namespace karvo::server::test;

namespace {

// A TLS connection that speaks raw HTTP/1.1, for what QNetworkAccessManager never sends.
class RawClient {
public:
    // Starts the TLS handshake at once, so callers wait for waitEncrypted before sending. A
    // receiveBuffer of zero or less leaves the system's receive buffer size unchanged.
    explicit RawClient(ServerFixture &f, int receiveBuffer = 0)
    {
        // Takes the fixture's TLS configuration, so the handshake runs against the certificate the
        // fixture's server presents.
        QSslConfiguration tls = f.tls();
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyName(QStringLiteral("localhost"));
        // A small kernel receive buffer lets the server's writes back up after a few kilobytes
        // when this client stops reading; nonReadingClientIsNotServedAhead relies on this.
        if (receiveBuffer > 0)
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        // Every decrypted byte is appended to received, from which answers() parses. Using the
        // socket as the context object drops the lambda with the socket.
        // nonReadingClientIsNotServedAhead disconnects this handler and connects its own.
        QObject::connect(&socket, &QSslSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.server().port());
    }

    // qWaitFor keeps the event loop running, so the handshake can make progress while this waits
    // up to five seconds.
    bool waitEncrypted()
    {
        return QTest::qWaitFor([this] { return socket.isEncrypted(); }, 5000);
    }

    void send(const QByteArray &data)
    {
        socket.write(data);
        socket.flush();
    }

    bool waitClosed(int timeoutMs)
    {
        // UnconnectedState is reached whether the server closed the connection or the socket hit
        // an error; both count as closed here.
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }

    // Waits for `count` complete answers (every answer has a Content-Length).
    bool waitAnswers(int count, int timeoutMs = 5000)
    {
        // answers() reparses all of received on every poll, so the count only grows once a whole
        // answer, body included, has arrived.
        return QTest::qWaitFor([this, count] { return answers().size() >= count; }, timeoutMs);
    }

    struct Answer {
        int status = 0;
        QByteArray head;
        QByteArray body;
    };

    // Reparses received from its start on each call, so partial data never yields an answer. A
    // missing Content-Length counts as an empty body; answers() stops at the first head whose body
    // is still short, and any later answers wait with it.
    QList<Answer> answers() const
    {
        QList<Answer> out;
        qsizetype at = 0;
        while (true) {
            const qsizetype end = received.indexOf("\r\n\r\n", at);
            if (end < 0)
                break;
            Answer a;
            a.head = received.mid(at, end - at);
            // "HTTP/1.1 " is nine bytes, so the status code sits at offsets 9 to 11. For example,
            // "HTTP/1.1 404 Not Found" gives 404.
            a.status = a.head.mid(9, 3).toInt();
            qsizetype length = 0;
            // Splitting on '\n' leaves a trailing '\r' on each line; trimmed() removes it. The
            // header name is matched case-insensitively, and mid(15) skips "content-length:",
            // which is 15 bytes long.
            for (const QByteArray &line : a.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // Stops until the whole body is in. For example, with the head ending at end = 100 and
            // a length of 20, the answer is complete only once received holds 124 bytes.
            if (received.size() < end + 4 + length)
                break;
            a.body = received.mid(end + 4, length);
            out.append(a);
            // The next pipelined answer starts right after this body.
            at = end + 4 + length;
        }
        return out;
    }

    QSslSocket socket;
    QByteArray received;
};

// Builds a body-less HTTP/1.1 GET with a Host header and, if a token is given, a bearer
// Authorization header. The final empty line ends the head.
QByteArray get(const QByteArray &path, const QByteArray &token = {})
{
    QByteArray r = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n";
    if (!token.isEmpty())
        r += "Authorization: Bearer " + token + "\r\n";
    return r + "\r\n";
}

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

} // namespace

// Drives the server over raw TLS sockets and WebSocket clients, so that timeouts, limits and
// malformed input that an ordinary HTTP client never produces can be checked.
class TestServerNetwork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The deadline of the first head runs from the connection's start, TLS handshake
    // included: where the head lags, that deadline still leaves a busy machine plenty of time
    // for the handshake. Where the body lags, the head's deadline stays far out, so only the
    // body's can cut. Either way the cut comes long before the idle timeout would act.
    void slowClientsAreCut_data()
    {
        // headerMs and bodyMs set the server's head and body deadlines. In each row one deadline
        // is 60 seconds, so only the other can cut the connection.
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("headerMs");
        QTest::addColumn<int>("bodyMs");
        QTest::newRow("nothing after the handshake") << QByteArray() << 3000 << 60'000;
        QTest::newRow("half a request line") << QByteArray("GET /api/ta") << 3000 << 60'000;
        QTest::newRow("head without its end")
            << QByteArray("GET /api/tasks HTTP/1.1\r\nHost: localhost\r\n") << 3000 << 60'000;
        // Declares a 100-byte body but sends only eight bytes of it, so only the 300 ms body
        // deadline can end the connection.
        QTest::newRow("body never finished")
            << QByteArray("POST /api/notes HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n"
                          "\r\n{\"text\":")
            << 60'000 << 300;
    }
    void slowClientsAreCut()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, headerMs);
        QFETCH(int, bodyMs);
        // Captures the fetched values by reference; the fixture applies the options before its
        // server begins accepting.
        ServerFixture f([&](ServerOptions &o) {
            o.limits.headerTimeout = std::chrono::milliseconds(headerMs);
            o.limits.bodyTimeout = std::chrono::milliseconds(bodyMs);
        });
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        c.send(sent);
        // Twenty seconds is far past every short deadline in the rows, but short of the 60-second
        // ones, so a close here shows the short deadline acted.
        QVERIFY(c.waitClosed(20'000));
        // The server may close silently or answer 408 first; both are accepted.
        QVERIFY(c.received.isEmpty() || c.received.startsWith("HTTP/1.1 408"));
    }

    // A plain TCP client never sends a TLS hello. Because the head deadline counts from the
    // connection's start, the 300 ms deadline still closes it.
    void tlsHandshakeNeverStartedIsCut()
    {
        ServerFixture f([](ServerOptions &o) { o.limits.headerTimeout = 300ms; });
        QTcpSocket plain;
        plain.connectToHost(QStringLiteral("127.0.0.1"), f.server().port());
        QVERIFY(plain.waitForConnected(3000));
        QTRY_COMPARE_WITH_TIMEOUT(plain.state(), QAbstractSocket::UnconnectedState, 3000);
    }

    void idleKeepAliveIsClosedAndActiveOneIsNot()
    {
        // Requests come 300 ms apart, within the 600 ms idle timeout. Only after the last one does
        // the connection sit idle long enough to be closed.
        ServerFixture f([](ServerOptions &o) { o.limits.idleTimeout = 600ms; });
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // Requests spaced by less than the idle timeout keep the connection.
        for (int i = 0; i < 4; ++i) {
            c.send(get("/api/nothing"));
            QVERIFY(c.waitAnswers(i + 1));
            QTest::qWait(300);
        }
        // The connection is still open 300 ms after the fourth answer, which is half the idle
        // timeout.
        QCOMPARE(c.socket.state(), QAbstractSocket::ConnectedState);
        QVERIFY(c.waitClosed(3000));
        // Closing for idleness adds no further answer to the four already received.
        QCOMPARE(c.answers().size(), 4);
    }

    // The declared length of 209715200 bytes exceeds the body limit, so the server must answer 413
    // with a JSON error from the head alone, then close.
    void oversizeBodyIsRefusedFromItsHead()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // Only the head is sent: the answer must not wait for 200 MiB.
        c.send("POST /api/tasks HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
               a.token.toLatin1() + "\r\nContent-Length: 209715200\r\n\r\n{\"title\":\"");
        QVERIFY(c.waitAnswers(1));
        QCOMPARE(c.answers().first().status, 413);
        QVERIFY(!QJsonDocument::fromJson(c.answers().first().body)
                     .object()
                     .value("error")
                     .toString()
                     .isEmpty());
        QVERIFY(c.waitClosed(3000));
    }

    void malformedRequestsGet400_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("no version") << QByteArray("GET /api/tasks\r\n\r\n");
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n");
        QTest::newRow("header without colon")
            << QByteArray("GET /api/tasks HTTP/1.1\r\nHost localhost\r\n\r\n");
        QTest::newRow("two lengths") << QByteArray("POST /api/notes HTTP/1.1\r\nContent-Length: "
                                                   "2\r\nContent-Length: 3\r\n\r\n{}x");
        QTest::newRow("signed length")
            << QByteArray("POST /api/notes HTTP/1.1\r\nContent-Length: -2\r\n\r\n{}");
        QTest::newRow("chunked body") << QByteArray(
            "POST /api/notes HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
        QTest::newRow("target without slash") << QByteArray("GET api HTTP/1.1\r\n\r\n");
    }
    // The server may answer 400 or 501, but each malformed request must get exactly one answer,
    // after which the connection is closed.
    void malformedRequestsGet400()
    {
        QFETCH(QByteArray, request);
        ServerFixture f;
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        c.send(request);
        QVERIFY(c.waitAnswers(1));
        QVERIFY(c.answers().first().status == 400 || c.answers().first().status == 501);
        QVERIFY(c.waitClosed(3000));
        QCOMPARE(c.answers().size(), 1);
    }

    void oversizeHeadIsRefused()
    {
        ServerFixture f;
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // The head never ends, so only a size limit below about 64 KiB can produce the 431 answer;
        // a timeout would give 408.
        c.send("GET /api/tasks HTTP/1.1\r\nX-Filler: " + QByteArray(64 * 1024, 'a'));
        QVERIFY(c.waitAnswers(1));
        QCOMPARE(c.answers().first().status, 431);
        QVERIFY(c.waitClosed(3000));
    }

    void connectionCapRefusesClearly()
    {
        // Each held client keeps its connection open for as long as its unique_ptr lives in the
        // vector.
        ServerFixture f([](ServerOptions &o) { o.limits.maxConnections = 3; });
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawClient>(f));
            QVERIFY(held.back()->waitEncrypted());
        }
        // The fourth connection gets no wait for encryption. The 503 still arrives through TLS,
        // with a JSON error body, and the connection is then closed.
        RawClient extra(f);
        QVERIFY(extra.waitAnswers(1));
        QCOMPARE(extra.answers().first().status, 503);
        QVERIFY(!QJsonDocument::fromJson(extra.answers().first().body)
                     .object()
                     .value("error")
                     .toString()
                     .isEmpty());
        QVERIFY(extra.waitClosed(3000));

        // A freed place is usable again.
        held.front()->socket.disconnectFromHost();
        held.erase(held.begin());
        QTest::qWait(100);
        RawClient next(f);
        QVERIFY(next.waitEncrypted());
        next.send(get("/api/nothing"));
        QVERIFY(next.waitAnswers(1));
        // An unknown path gives 404, which shows the request on the freed place was actually
        // served.
        QCOMPARE(next.answers().first().status, 404);
    }

    void nonReadingClientIsNotServedAhead()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        for (int i = 0; i < 60; ++i)
            f.createTask(a.token, {{"title", "t"}, {"description", bigText(90000, i)}});

        // Five pipelined full lists, then a write: the client reads nothing.
        RawClient c(f, 4096);
        QVERIFY(c.waitEncrypted());
        c.socket.setReadBufferSize(4096);
        // Disconnects every readyRead connection of the socket, including the handler the
        // constructor connected.
        QObject::disconnect(&c.socket, &QSslSocket::readyRead, nullptr, nullptr);
        QByteArray batch;
        for (int i = 0; i < 5; ++i)
            batch += get("/api/tasks", a.token.toLatin1());
        const QByteArray note = R"({"text":"after the lists"})";
        // The note's Content-Length is computed from note.size(), so the POST stays well formed
        // behind the five GETs.
        batch += "POST /api/notes HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                 a.token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(note.size()) +
                 "\r\n\r\n" + note;
        c.send(batch);
        QTest::qWait(1500);
        // The server is still on the first answer: the note is not made yet.
        QCOMPARE(f.call("GET", "/api/notes", a.token).array().size(), 0);

        // Once the client reads, every answer arrives in order.
        c.socket.setReadBufferSize(0);
        QObject::connect(&c.socket, &QSslSocket::readyRead, &c.socket,
                         [&c] { c.received += c.socket.readAll(); });
        c.received += c.socket.readAll();
        // Five lists of several megabytes each, sent uncompressed because no Accept-Encoding is
        // given, can take far longer than the default five seconds.
        QVERIFY(c.waitAnswers(6, 20000));
        const auto answers = c.answers();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(answers[i].status, 200);
            QCOMPARE(QJsonDocument::fromJson(answers[i].body).array().size(), 60);
        }
        QCOMPARE(answers[5].status, 200);
        QCOMPARE(f.call("GET", "/api/notes", a.token).array().size(), 1);
    }

    void onlyWsUpgrades_data()
    {
        QTest::addColumn<QByteArray>("request");
        const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                               "Sec-WebSocket-Version: 13\r\n";
        // Each row is an upgrade request that must be refused with 400. The shared key and version
        // headers make sure that only the one flaw named in the row is wrong.
        QTest::newRow("upgrade on an api path")
            << "GET /api/nothing?token=x HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\n" +
                   key + "\r\n";
        QTest::newRow("ws without Connection: Upgrade")
            << "GET /ws?token=x HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n" + key +
                   "\r\n";
        QTest::newRow("ws upgrading to something else")
            << "GET /ws HTTP/1.1\r\nHost: localhost\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n" +
                   key + "\r\n";
        QTest::newRow("ws without a key")
            << QByteArray("GET /ws HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QTest::newRow("ws with POST")
            << "POST /ws HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nContent-Length: 0\r\n" +
                   key + "\r\n";
    }
    void onlyWsUpgrades()
    {
        QFETCH(QByteArray, request);
        ServerFixture f;
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // A second request behind it must not be answered on this connection.
        c.send(request + get("/api/nothing"));
        QVERIFY(c.waitAnswers(1));
        QCOMPARE(c.answers().first().status, 400);
        QVERIFY(c.waitClosed(3000));
        QCOMPARE(c.answers().size(), 1);
        // Checks all received bytes, so any switching-protocols status line anywhere in the reply
        // fails the test.
        QVERIFY(!c.received.contains("101"));
    }

    void plainGetOnWsIs400AndKeepsTheConnection()
    {
        ServerFixture f;
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // A GET on /ws with no Upgrade header is an ordinary bad request: it gets 400, and the
        // pipelined request after it is still served.
        c.send(get("/ws") + get("/api/nothing"));
        QVERIFY(c.waitAnswers(2));
        QCOMPARE(c.answers()[0].status, 400);
        QCOMPARE(c.answers()[1].status, 404);
    }

    void pipelinedAnswersKeepTheirOrder()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // The middle request has no token and a path the server does not know; its 404 must still
        // sit between the two 200 answers.
        c.send(get("/api/tasks", a.token.toLatin1()) + get("/api/nothing") +
               get("/api/categories", a.token.toLatin1()));
        QVERIFY(c.waitAnswers(3));
        const auto answers = c.answers();
        QCOMPARE(answers[0].status, 200);
        QCOMPARE(answers[1].status, 404);
        QCOMPARE(answers[2].status, 200);
        QCOMPARE(QJsonDocument::fromJson(answers[2].body).array().size(), 4);
        QCOMPARE(c.socket.state(), QAbstractSocket::ConnectedState);
    }

    // A large answer is compressed only for a client that takes gzip; "q=0" refuses it.
    void largeAnswersAreCompressedWhenAccepted_data()
    {
        // Forty descriptions of 2000 'x' make a list of more than 80000 characters, above 64 KiB
        // uncompressed. Gzip shrinks the repetitive text well below that, so body size alone tells
        // whether gzip was used.
        QTest::addColumn<QByteArray>("acceptEncoding");
        QTest::addColumn<bool>("gzip");
        QTest::newRow("gzip") << QByteArray("gzip, deflate") << true;
        QTest::newRow("gzip refused") << QByteArray("gzip;q=0, deflate") << false;
        QTest::newRow("none asked") << QByteArray() << false;
    }
    void largeAnswersAreCompressedWhenAccepted()
    {
        QFETCH(QByteArray, acceptEncoding);
        QFETCH(bool, gzip);
        ServerFixture f;
        const Account a = f.anonymous("d");
        for (int i = 0; i < 40; ++i)
            f.createTask(a.token, {{"description", QString(2000, 'x')}});
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        QByteArray request = get("/api/tasks", a.token.toLatin1());
        // Inserts the header right after the request line, just past the first CRLF.
        if (!acceptEncoding.isEmpty())
            request.insert(request.indexOf("\r\n") + 2,
                           "Accept-Encoding: " + acceptEncoding + "\r\n");
        c.send(request);
        QVERIFY(c.waitAnswers(1));
        const RawClient::Answer answer = c.answers().first();
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.head.toLower().contains("content-encoding: gzip"), gzip);
        QCOMPARE(answer.body.size() < 64 * 1024, gzip);
    }

    void connectionCloseIsHonoured()
    {
        ServerFixture f;
        RawClient c(f);
        QVERIFY(c.waitEncrypted());
        // The server must echo Connection: close in its answer and then close the connection
        // itself.
        c.send("GET /api/nothing HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        QVERIFY(c.waitAnswers(1));
        QVERIFY(c.answers().first().head.toLower().contains("connection: close"));
        QVERIFY(c.waitClosed(3000));
    }

    void oversizeWebSocketMessageCloses1009()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        WsClient ws(f, a.token);
        QVERIFY(ws.waitConnected());
        // A 60 KiB message is accepted, shown by the ping after it still getting its pong; a 200
        // KiB message closes the socket with code 1009.
        ws.socket.sendTextMessage(QString(60 * 1024, u'x'));
        ws.socket.sendTextMessage(R"({"event":"ping"})");
        QVERIFY(ws.waitEvent("pong"));
        ws.socket.sendTextMessage(QString(200 * 1024, u'x'));
        QTRY_VERIFY_WITH_TIMEOUT(ws.closed, 5000);
        QCOMPARE(ws.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }

    void webSocketCaps_data()
    {
        QTest::addColumn<int>("perAccount");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("accounts");
        // With one account, the per-account cap of 3 is reached; with two accounts, the three
        // sockets alternate between them and only the total cap of 3 is reached.
        QTest::newRow("per account") << 3 << 100 << 1;
        QTest::newRow("in total") << 100 << 3 << 2;
    }
    void webSocketCaps()
    {
        QFETCH(int, perAccount);
        QFETCH(int, total);
        QFETCH(int, accounts);
        ServerFixture f([&](ServerOptions &o) {
            o.limits.maxWebSocketsPerAccount = perAccount;
            o.limits.maxWebSockets = total;
        });
        QList<Account> users;
        for (int i = 0; i < accounts; ++i)
            users.append(f.anonymous(QStringLiteral("device%1").arg(i)));
        std::vector<std::unique_ptr<WsClient>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<WsClient>(f, users[i % accounts].token));
            QVERIFY(open.back()->waitConnected());
        }
        // users.last() is the capped account when there is only one. With two, it is the account
        // holding a single socket, so only the total cap can refuse it.
        WsClient extra(f, users.last().token);
        QTRY_VERIFY_WITH_TIMEOUT(extra.closed, 5000);
        QCOMPARE(extra.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        // A refused socket never receives the "connected" event.
        QVERIFY(!extra.waitEvent("connected", 100));
        // The ones already open keep working.
        for (auto &ws : open) {
            ws->socket.sendTextMessage(R"({"event":"ping"})");
            QVERIFY(ws->waitEvent("pong"));
        }
        // A closed one frees its place.
        open.front()->socket.close();
        // Account 0 held all three sockets with one account, and sockets 0 and 2 with two
        // accounts. Closing the first therefore leaves 2 or 1 open for it.
        QTRY_COMPARE_WITH_TIMEOUT(f.server().hub().connectionCount(users[0].id),
                                  accounts == 1 ? 2 : 1, 3000);
        WsClient again(f, users.last().token);
        QVERIFY(again.waitConnected());
    }

    void failureWhileAcceptingAWebSocketKeepsTheServer()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        // With the sessions table renamed, any query on it fails, so accepting the WebSocket
        // fails. The socket must close without "connected", and both HTTP and later WebSocket
        // upgrades must keep working once the table is restored.
        f.server().database().exec("ALTER TABLE sessions RENAME TO sessions_away");
        WsClient ws(f, a.token);
        QTRY_VERIFY_WITH_TIMEOUT(ws.closed, 5000);
        QVERIFY(!ws.waitEvent("connected", 100));
        f.server().database().exec("ALTER TABLE sessions_away RENAME TO sessions");
        QCOMPARE(f.call("GET", "/api/categories", a.token).status, 200);
        WsClient again(f, a.token);
        QVERIFY(again.waitConnected());
    }

    void certificateIsRenewedBeforeItLapses()
    {
        QTemporaryDir dir;
        ServerOptions options;
        options.dataDir = dir.path();
        options.port = 0;
        options.logRequests = false;
        QSslCertificate first;
        {
            // Each server lives in its own scope, so it is destroyed before the next one starts on
            // the same data directory.
            KarvoServer s(options);
            s.start();
            first = s.certificate();
        }
        {
            // Reused while it has long to run.
            KarvoServer s(options);
            s.start();
            QCOMPARE(s.certificate(), first);
        }
        // The injected clock puts the third server ten days before the first certificate expires.
        // It must then make a new certificate that runs more than 300 days past that time.
        const QDateTime later = first.expiryDate().addDays(-10);
        options.now = [later] { return later; };
        KarvoServer s(options);
        s.start();
        QVERIFY(s.certificate() != first);
        QVERIFY(s.certificate().expiryDate() > later.addDays(300));
    }
};

QTEST_GUILESS_MAIN(TestServerNetwork)
#include "test_server_network.moc"
