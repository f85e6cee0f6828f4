// Load benchmark of karvo-server over loopback TLS, with 50 connections in flight.
//  1. One account with 10,000 tasks: GET /api/tasks (the full list) and PUT /api/tasks/<id>.
//  2. The everyday mix: 500 accounts with 200 tasks each, every account's WebSocket open,
//     70 % GET /api/tasks?date=..., 20 % PUT /api/tasks/<id>, 10 % POST /api/tasks; at the
//     end every account must have received exactly the events of its own changes.
// Prints p50, p99 and requests per second for each phase, and the server's resident memory;
// for the mix also the CPU the server and this load generator used per request. The mix's
// WebSockets come from 127.0.0.10-17 (the server keeps 64 connections per address).
// The everyday mix alone: --tasks 0 --gets 0 --puts 0 --accounts 200 --account-tasks 100
//
//   bench_server_load [--server PATH] [--tasks 10000] [--connections 50]
//                     [--gets 1000] [--puts 5000] [--accounts 500] [--account-tasks 200]
//                     [--mix 20000] [--no-mix] [--abuse] [--hold]
// --abuse runs only phase 3: another client's p99 and the server's memory, quiet and then
// under each abuse (oversize WebSocket message and 300 sockets of one account, 500
// connections with half-sent heads, 200 MiB bodies announced and full lists never read,
// WebSockets that never read with pings and fan-out of 1 MB tasks, 1,000 idle TCP
// connections from one address, large lists read a few KB a second, password changes in a
// loop, a flood of 100 KB suggestions). The abusers' raw sockets come from 127.0.0.2, the
// victim from 127.0.0.1.
// --hold keeps the server running after the phases and prints a token, for wrk.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Settings for every phase, filled from the command line in main. server defaults to the
// KARVO_SERVER_BINARY macro; each count can be set to 0 to skip that run.
struct Options {
    QString server = QStringLiteral(KARVO_SERVER_BINARY);
    // Tasks seeded into the single account of phase 1; the PUT runs also pick their ids uniformly
    // from this many seeded slots.
    int tasks = 10000;
    // Number of LoadRunner slots, and so of keep-alive TLS connections, shared by phases 1 and 2.
    int connections = 50;
    // Used twice: once for the full-list GETs and once for the alternating GET/PUT run.
    int gets = 1000;
    int puts = 5000;
    int accounts = 500;
    int accountTasks = 200;
    // Requests in the everyday mix of phase 2.
    int mix = 20000;
    bool runMix = true;
    bool abuse = false;
    bool hold = false;
};

// The server's resident memory in MB, from /proc.
double residentMb(qint64 pid)
{
    // Linux only: if the process is gone or /proc cannot be opened, 0 is reported rather than
    // failing the run.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line looks like "VmRSS:   204800 kB": after the label and trimming, the first token is
    // in kB, so dividing by 1024 gives 200 MB.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    // No VmRSS line was found, for instance for a process with no memory map.
    return 0;
}

// CPU seconds (user and system) a process has used so far, from /proc.
double cpuSeconds(qint64 pid)
{
    // /proc/<pid>/stat holds one line of space-separated fields, the second of which is the
    // command name in parentheses.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 12th and
    // 13th of them.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // Clock ticks to seconds: 250 ticks of user and system time with a tick rate of 100 give 2.5
    // s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Runs `total` requests, keeping `connections` in flight, one QNetworkAccessManager
// per connection so that each has its own keep-alive TLS connection.
class LoadRunner {
public:
    using MakeRequest = std::function<QNetworkReply *(QNetworkAccessManager &, int index)>;
    // Sees each finished reply before it is read away.
    using OnDone = std::function<void(int index, QNetworkReply *)>;

    // One manager per slot, made once and kept for the runner's life, so keep-alive connections
    // carry over from one run() to the next. The only way to drop them is to destroy the runner.
    LoadRunner(int connections) : m_nams(connections)
    {
        for (auto &n : m_nams)
            n = std::make_unique<QNetworkAccessManager>();
    }

    // latenciesMs is filled in the order replies finish, not in request order. seconds is the wall
    // time of the whole run. failures counts replies whose error() is not NoError, which includes
    // HTTP error statuses.
    struct Result {
        std::vector<double> latenciesMs;
        double seconds = 0;
        int failures = 0;
    };

    // Starts one request per slot, then lets each finished reply start the next request on the
    // same slot. At most `connections` requests are in flight, and each slot's requests go out one
    // after another on its own manager. It blocks in a local event loop until all `total` have
    // finished, so the reference captures below stay valid.
    Result run(int total, const MakeRequest &make, const OnDone &done = {})
    {
        Result result;
        result.latenciesMs.reserve(size_t(total));
        int started = 0;
        int finished = 0;
        QEventLoop loop;
        QElapsedTimer wall;
        wall.start();
        // Declared as std::function so it can call itself from the finished handler; it returns
        // without starting anything once all indexes are handed out.
        std::function<void(int)> next = [&](int slot) {
            if (started >= total)
                return;
            // The index is the start order, 0 to total-1, handed to both callbacks so callers can
            // tie each reply to their own per-request data.
            const int index = started++;
            // Heap-allocated because it must outlive this call; the finished handler deletes it.
            auto *timer = new QElapsedTimer;
            timer->start();
            QNetworkReply *reply = make(*m_nams[size_t(slot)], index);
            // The reply is the context object, so the handler is dropped along with the reply.
            QObject::connect(reply, &QNetworkReply::finished, reply,
                             [&, reply, timer, slot, index] {
                                 result.latenciesMs.push_back(double(timer->nsecsElapsed()) / 1e6);
                                 delete timer;
                                 if (reply->error() != QNetworkReply::NoError)
                                     ++result.failures;
                                 // done runs before the body is drained, so it can still readAll()
                                 // or peek() the response.
                                 if (done)
                                     done(index, reply);
                                 // Drains whatever the done callback left unread before the reply
                                 // goes.
                                 reply->readAll();
                                 // deleteLater, since this code runs inside the reply's own
                                 // finished signal.
                                 reply->deleteLater();
                                 // Only the last finished reply ends the loop; any other hands its
                                 // slot the next index, which does nothing once all are started.
                                 if (++finished == total)
                                     loop.quit();
                                 else
                                     next(slot);
                             });
        };
        // With fewer requests than slots, the extra slots return at once without starting
        // anything.
        for (int slot = 0; slot < int(m_nams.size()); ++slot)
            next(slot);
        // With nothing started no finished signal would ever come, so exec() is skipped.
        if (total > 0)
            loop.exec();
        result.seconds = double(wall.nsecsElapsed()) / 1e9;
        return result;
    }

private:
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_nams;
};

// A WebSocket client on a TLS socket bound to a source address of its own: the server
// keeps at most 64 connections per address, and QWebSocket cannot choose its address.
// It only listens: every text message the server sends goes to onText.
class RawWebSocket : public QObject {
public:
    using OnText = std::function<void(const QByteArray &)>;

    // Binding before connecting fixes the source address. The certificate is checked against the
    // name localhost although the address dialled is 127.0.0.1.
    RawWebSocket(const QSslConfiguration &tls, const QString &from, quint16 port,
                 const QByteArray &target, OnText onText)
        : m_onText(std::move(onText))
    {
        m_socket.bind(QHostAddress(from));
        m_socket.setSslConfiguration(tls);
        m_socket.setPeerVerifyName(QStringLiteral("localhost"));
        // The upgrade request goes out only once TLS is up. The key is a fixed constant, and the
        // reply's accept header is not checked.
        QObject::connect(&m_socket, &QSslSocket::encrypted, this, [this, target] {
            m_socket.write("GET " + target +
                           " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: "
                           "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        });
        QObject::connect(&m_socket, &QSslSocket::readyRead, this, [this] { _read(); });
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    // Drops the connection at once, with no closing frame.
    void close() { m_socket.abort(); }

private:
    // Collects bytes across readyRead calls. It first waits for the whole HTTP head and aborts on
    // any status other than 101. After that it cuts complete frames off the front of the buffer
    // and leaves a partial frame for the next call.
    void _read()
    {
        m_buffer += m_socket.readAll();
        if (!m_upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (!m_buffer.startsWith("HTTP/1.1 101")) {
                m_socket.abort();
                return;
            }
            // Removes the head and its blank line (4 bytes); any frames already sent behind it
            // stay in the buffer.
            m_buffer.remove(0, end + 4);
            m_upgraded = true;
        }
        // Frames from the server are not masked.
        while (m_buffer.size() >= 2) {
            const auto byte = [this](qsizetype i) { return quint64(quint8(m_buffer[i])); };
            // A 7-bit length, with 126 and 127 marking 16-bit and 64-bit lengths that follow. For
            // a 300-byte payload, byte 1 is 126, bytes 2 and 3 are 0x01 0x2C, and the payload
            // starts at offset 4.
            quint64 length = byte(1) & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = byte(2) << 8 | byte(3);
                at = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10)
                    return;
                length = 0;
                for (qsizetype i = 2; i < 10; ++i)
                    length = length << 8 | byte(i);
                at = 10;
            }
            // Waits until the whole payload has arrived.
            if (quint64(m_buffer.size() - at) < length)
                return;
            // FIN is the top bit of byte 0 and the opcode its low nibble. Only text (1) and
            // continuation (0) frames are kept; binary, close, ping and pong frames are dropped
            // without a reply.
            const bool fin = byte(0) & 0x80;
            const int opcode = int(byte(0) & 0x0f);
            if (opcode == 1 || opcode == 0)
                m_message += m_buffer.mid(at, qsizetype(length));
            m_buffer.remove(0, at + qsizetype(length));
            // A final frame hands over the assembled message and leaves m_message empty for the
            // next one.
            if ((opcode == 1 || opcode == 0) && fin)
                m_onText(std::exchange(m_message, {}));
        }
    }

    // Owned by value: destroying the RawWebSocket closes its connection.
    QSslSocket m_socket;
    OnText m_onText;
    // Raw bytes not yet parsed: first the HTTP head, then frames.
    QByteArray m_buffer;
    // Text gathered so far from the fragments of a message that has not finished.
    QByteArray m_message;
    bool m_upgraded = false;
};

// Takes the vector by value, so sorting leaves the caller's latencies untouched. The rank is
// floored: with 2000 samples p99 is index 1980, p50 of 5 samples is index 2, and p100 is clamped
// to the last index, the maximum.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())));
    return v[i];
}

void report(const char *name, const LoadRunner::Result &r)
{
    // Throughput is finished replies over the run's wall time: 5000 replies in 2.5 s print as 2000
    // req/s.
    std::printf("%-28s n=%zu  p50=%.2f ms  p99=%.2f ms  max=%.2f ms  %.0f req/s  failures=%d\n",
                name, r.latenciesMs.size(), percentile(r.latenciesMs, 50),
                percentile(r.latenciesMs, 99), percentile(r.latenciesMs, 100),
                double(r.latenciesMs.size()) / r.seconds, r.failures);
    std::fflush(stdout);
}

QByteArray dayOf(int i)
{
    // Cycles through days 01 to 28 of one month: i = 0 gives day 01, i = 27 day 28 and i = 28 day
    // 01 again.
    return QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QChar('0')).toLatin1();
}

// Phase 2: many accounts, each with its WebSocket open, under the everyday mix.
bool runEverydayMix(const Options &o, const QString &base, quint16 port,
                    const QSslConfiguration &tls, LoadRunner &runner, qint64 serverPid)
{
    // base already ends in /api, so paths here start after it. Without a token the request goes
    // unauthenticated.
    auto request = [&](const QString &path, const QString &token) {
        QNetworkRequest req(QUrl(base + path));
        req.setSslConfiguration(tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        return req;
    };
    // Consumes the body, so it must run in a done callback, before LoadRunner drains the reply. It
    // yields an empty string when the body is not JSON or has no id.
    auto idOf = [](QNetworkReply *r) {
        return QJsonDocument::fromJson(r->readAll()).object().value("id").toString();
    };

    // Per-account bookkeeping. The WebSocket callback holds a raw pointer to this struct, which is
    // why the vector below is sized once and never resized. Events are counted only once the
    // sockets are open, which is after seeding, so only changes made by the mix count.
    struct AccountState {
        QString token;
        std::vector<QString> tasks;
        QSet<QString> own;      // every task id the account made
        QStringList pendingIds; // event ids not (yet) known as the account's own
        int expectedEvents = 0;
        int receivedEvents = 0;
        int foreignEvents = 0;
        std::unique_ptr<RawWebSocket> ws;
        bool connected = false;
    };
    // One slot per account, never resized, so pointers into it stay valid for the WebSocket
    // callbacks.
    std::vector<AccountState> accounts(size_t(o.accounts));

    // Each index gets its own device id, mix-<i>, and so its own anonymous account; the token is
    // stored at the same index.
    const auto made = runner.run(
        o.accounts,
        [&](QNetworkAccessManager &n, int i) {
            return n.post(request("/auth/anonymous", {}),
                          QStringLiteral(R"({"deviceId":"mix-%1"})").arg(i).toUtf8());
        },
        [&](int i, QNetworkReply *r) {
            accounts[size_t(i)].token =
                QJsonDocument::fromJson(r->readAll()).object().value("token").toString();
        });
    report("POST /api/auth/anonymous", made);
    // A single failed sign-in ends the phase, since later requests index into every account.
    for (const auto &a : accounts) {
        if (a.token.isEmpty()) {
            std::fprintf(stderr, "could not create the accounts\n");
            return false;
        }
    }

    // Index i goes to account i % accounts on day i / accounts. With 500 accounts, requests 0-499
    // give every account one task on day 01 and 500-999 one on day 02, and so on. 200 tasks an
    // account spread over the 28 days come to about 7 a day.
    const int seedTotal = o.accounts * o.accountTasks;
    const auto seeded = runner.run(
        seedTotal,
        [&](QNetworkAccessManager &n, int i) {
            const auto &a = accounts[size_t(i % o.accounts)];
            const QByteArray body =
                QStringLiteral(R"({"title":"Task %1","due_date":"%2","time_from":"09:00"})")
                    .arg(i)
                    .arg(QString::fromLatin1(dayOf(i / o.accounts)))
                    .toUtf8();
            return n.post(request("/tasks", a.token), body);
        },
        [&](int i, QNetworkReply *r) {
            auto &a = accounts[size_t(i % o.accounts)];
            const QString id = idOf(r);
            // A failed creation adds no id, so an account may end with fewer than accountTasks
            // tasks.
            if (!id.isEmpty()) {
                a.tasks.push_back(id);
                a.own.insert(id);
            }
        });
    report("POST /api/tasks (seeding)", seeded);

    // Every account's live channel, counting what arrives and whose it is. The sockets come
    // from 127.0.0.10 to 127.0.0.17, as from a few households, within the per-address caps.
    int connected = 0;
    for (size_t i = 0; i < accounts.size(); ++i) {
        AccountState *state = &accounts[i];
        // i % 8 spreads 500 sockets over eight addresses: .10-.13 get 63 each and .14-.17 get 62,
        // all below the cap of 64.
        const QString from = QStringLiteral("127.0.0.%1").arg(10 + i % 8);
        state->ws = std::make_unique<RawWebSocket>(
            tls, from, port, "/ws?token=" + state->token.toLatin1(),
            [state, &connected](const QByteArray &text) {
                const QJsonObject frame = QJsonDocument::fromJson(text).object();
                const QString event = frame.value("event").toString();
                if (event == QLatin1String("connected")) {
                    state->connected = true;
                    ++connected;
                    return;
                }
                if (event != QLatin1String("task_created") &&
                    event != QLatin1String("task_updated"))
                    return;
                ++state->receivedEvents;
                const QString id = frame.value("data").toObject().value("id").toString();
                // A created task's id is known once its POST has answered: checked again
                // at the end.
                if (!state->own.contains(id))
                    state->pendingIds.append(id);
            });
    }
    QElapsedTimer waited;
    waited.start();
    // Waits up to 60 s for the greetings, pumping events in 50 ms slices. It goes on even if some
    // are missing, and the final check then fails on the connected count.
    while (connected < o.accounts && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("WebSockets open: %d of %d in %lld ms\n", connected, o.accounts,
                static_cast<long long>(waited.elapsed()));

    auto *rng = QRandomGenerator::global();
    // Chosen before the run so that the request maker and the done callback see the same account
    // and kind for an index.
    struct Pick {
        int account;
        int kind; // 0 GET, 1 PUT, 2 POST
    };
    std::vector<Pick> picks(size_t(o.mix));
    for (auto &p : picks) {
        p.account = int(rng->bounded(o.accounts));
        const int roll = int(rng->bounded(100));
        // A roll of 0-69 is a GET, 70-89 a PUT and 90-99 a POST, giving the 70/20/10 split.
        p.kind = roll < 70 ? 0 : roll < 90 ? 1 : 2;
    }
    // Sampled right around the mix, so seeding and socket setup are not charged to it.
    const double serverCpuBefore = cpuSeconds(serverPid);
    const double ownCpuBefore = cpuSeconds(QCoreApplication::applicationPid());
    const auto mix = runner.run(
        o.mix,
        [&](QNetworkAccessManager &n, int i) {
            const Pick p = picks[size_t(i)];
            auto &a = accounts[size_t(p.account)];
            if (p.kind == 0)
                return n.get(request("/tasks?date=" + QString::fromLatin1(dayOf(i)), a.token));
            if (p.kind == 1) {
                // A random one of the account's known tasks, including any that earlier mix POSTs
                // added once their replies came in. The status alternates with the index parity,
                // so consecutive PUTs to a task usually change it.
                const QString &id = a.tasks[size_t(rng->bounded(int(a.tasks.size())))];
                return n.sendCustomRequest(request("/tasks/" + id, a.token), "PUT",
                                           i % 2 ? QByteArray(R"({"status":"done"})")
                                                 : QByteArray(R"({"status":"todo"})"));
            }
            return n.post(request("/tasks", a.token),
                          QStringLiteral(R"({"title":"Mix %1","due_date":"%2"})")
                              .arg(i)
                              .arg(QString::fromLatin1(dayOf(i)))
                              .toUtf8());
        },
        [&](int i, QNetworkReply *r) {
            const Pick p = picks[size_t(i)];
            auto &a = accounts[size_t(p.account)];
            // GETs and failed writes expect no event; each successful PUT or POST expects exactly
            // one on that account's socket.
            if (p.kind == 0 || r->error() != QNetworkReply::NoError)
                return;
            ++a.expectedEvents;
            if (p.kind == 2) {
                // The new id becomes the account's own, so a task_created event that came before
                // this reply is matched in the final check, and later PUTs may pick it.
                const QString id = idOf(r);
                a.own.insert(id);
                a.tasks.push_back(id);
            }
        });
    report("mix 70/20/10 GET/PUT/POST", mix);
    // What each request costs the server, whatever else shares the machine.
    const double serverCpu = cpuSeconds(serverPid) - serverCpuBefore;
    const double ownCpu = cpuSeconds(QCoreApplication::applicationPid()) - ownCpuBefore;
    std::printf("CPU during the mix: server %.2f s (%.0f us a request, %.0f %% of a core), "
                "load generator %.2f s\n",
                serverCpu, serverCpu * 1e6 / double(o.mix), 100 * serverCpu / mix.seconds, ownCpu);
    std::printf("server resident memory: %.1f MB\n", residentMb(serverPid));

    // Let the last events arrive, then check every account.
    waited.restart();
    // True once every account has at least as many events as it expects; extra events are caught
    // below.
    auto allIn = [&] {
        for (const auto &a : accounts) {
            if (a.receivedEvents < a.expectedEvents)
                return false;
        }
        return true;
    };
    while (!allIn() && waited.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A last 200 ms so that events beyond the expected count also arrive and show up as extra.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    long long expected = 0, received = 0, lost = 0, extra = 0, foreign = 0;
    for (auto &a : accounts) {
        // All POST replies are in by now, so an id still not among the account's own belongs to
        // another account's task.
        for (const QString &id : a.pendingIds) {
            if (!a.own.contains(id))
                ++a.foreignEvents;
        }
        expected += a.expectedEvents;
        received += a.receivedEvents;
        // Counted per account and not netted: one account 2 short and another 2 over report lost 2
        // and extra 2, not zero.
        lost += std::max(0, a.expectedEvents - a.receivedEvents);
        extra += std::max(0, a.receivedEvents - a.expectedEvents);
        foreign += a.foreignEvents;
        a.ws->close();
    }
    std::printf("events: expected %lld, received %lld, lost %lld, extra %lld, "
                "to the wrong account %lld\n",
                expected, received, lost, extra, foreign);
    std::fflush(stdout);
    // The phase passes only if every account saw exactly its own events and every socket got its
    // greeting.
    return lost == 0 && extra == 0 && foreign == 0 && connected == o.accounts;
}

// Phase 3: a victim's requests while one stranger abuses the server.
bool runAbuse(const QString &base, const QSslConfiguration &tls, quint16 port, qint64 serverPid)
{
    auto request = [&](const QString &path, const QString &token) {
        QNetworkRequest req(QUrl(base + path));
        req.setSslConfiguration(tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        return req;
    };
    // Signs in synchronously with a throwaway manager and returns an empty token if the reply has
    // none.
    auto account = [&](const QString &device) {
        QNetworkAccessManager nam;
        QNetworkReply *r = nam.post(request("/auth/anonymous", {}),
                                    QStringLiteral(R"({"deviceId":"%1"})").arg(device).toUtf8());
        QEventLoop wait;
        QObject::connect(r, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const QString token =
            QJsonDocument::fromJson(r->readAll()).object().value("token").toString();
        // Deleted here, while its manager still exists.
        delete r;
        return token;
    };
    const QString victim = account("victim");
    const QString stranger = account("stranger");
    // The seeder's keep-alive connections end with it: every client of the benchmark but
    // the raw abusers comes from 127.0.0.1, and an address may hold 64 connections, so
    // the abusers of the account budgets below must not find its places taken.
    {
        // 200 victim tasks spread over the 28 days, so each of the victim's date queries below
        // returns a few tasks.
        LoadRunner seeder(20);
        seeder.run(200, [&](QNetworkAccessManager &n, int i) {
            return n.post(request("/tasks", victim),
                          QStringLiteral(R"({"title":"V %1","due_date":"%2"})")
                              .arg(i)
                              .arg(QString::fromLatin1(dayOf(i)))
                              .toUtf8());
        });
        // The stranger's list is large: about 6 MB.
        const QString filler(3000, QLatin1Char('x'));
        seeder.run(2000, [&](QNetworkAccessManager &n, int i) {
            return n.post(request("/tasks", stranger),
                          QStringLiteral(R"({"title":"S %1","description":"%2"})")
                              .arg(i)
                              .arg(filler)
                              .toUtf8());
        });
    }

    // Four slots kept across every measurement, so the victim reuses its connections and each
    // measurement starts on the same footing.
    LoadRunner victimRunner(4);
    double peakRss = 0;
    // Runs only while an event loop turns, that is inside measure's run and settle, sampling
    // resident memory every 50 ms for the peak.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler,
                     [&] { peakRss = std::max(peakRss, residentMb(serverPid)); });
    sampler.start(50);
    // Resets the peak to the current value, times 2000 date queries from the victim, prints
    // latency and memory, and returns the p99.
    auto measure = [&](const char *name) {
        peakRss = residentMb(serverPid);
        const auto r = victimRunner.run(2000, [&](QNetworkAccessManager &n, int i) {
            return n.get(request("/tasks?date=" + QString::fromLatin1(dayOf(i)), victim));
        });
        report(name, r);
        std::printf("    server resident memory: now %.1f MB, peak %.1f MB\n",
                    residentMb(serverPid), peakRss);
        std::fflush(stdout);
        return percentile(r.latenciesMs, 99);
    };
    // The caller owns the socket. The handshake starts at once and finishes while events are
    // processed.
    auto rawConnectFrom = [&](const char *address) {
        auto *s = new QSslSocket;
        s->bind(QHostAddress(QString::fromLatin1(address)));
        s->setSslConfiguration(tls);
        s->setPeerVerifyName(QStringLiteral("localhost"));
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return s;
    };
    // The same as rawConnectFrom, fixed to the abusers' address 127.0.0.2.
    auto rawConnect = [&] {
        auto *s = new QSslSocket;
        s->bind(QHostAddress(QStringLiteral("127.0.0.2")));
        s->setSslConfiguration(tls);
        s->setPeerVerifyName(QStringLiteral("localhost"));
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return s;
    };
    // Pumps events for the given time so handshakes, timers and the server's closing of
    // connections make progress between steps.
    auto settle = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    // The baseline that the closing line compares every abuse against.
    const double quiet = measure("victim, quiet");

    // 1. 300 WebSockets of one account, and a 32 MiB message on one of them.
    {
        QString wsBase = base;
        wsBase.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        wsBase.chop(4);
        std::vector<std::unique_ptr<QWebSocket>> sockets;
        int open = 0;
        for (int i = 0; i < 300; ++i) {
            sockets.push_back(std::make_unique<QWebSocket>());
            sockets.back()->setSslConfiguration(tls);
            QObject::connect(sockets.back().get(), &QWebSocket::textMessageReceived,
                             sockets.back().get(), [&open](const QString &t) {
                                 if (t.contains(QLatin1String("\"connected\"")))
                                     ++open;
                             });
            sockets.back()->open(QUrl(wsBase + "/ws?token=" + stranger));
        }
        QElapsedTimer waited;
        waited.start();
        // Each socket is either closed by the server or greeted; the wait ends when all 300 are
        // one or the other, or after 30 s.
        auto settled = [&] {
            int done = 0;
            for (auto &s : sockets)
                done += s->state() == QAbstractSocket::UnconnectedState;
            return done + open >= 300;
        };
        while (!settled() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        int stillOpen = 0;
        for (auto &s : sockets)
            stillOpen += s->state() == QAbstractSocket::ConnectedState;
        std::printf("WebSockets of one account: 300 opened, %d accepted, %d still open\n", open,
                    stillOpen);
        for (auto &s : sockets) {
            // The 32 MiB binary message goes to the first socket still open, one message in all.
            if (s->state() == QAbstractSocket::ConnectedState) {
                s->sendBinaryMessage(QByteArray(32 * 1024 * 1024, 'x'));
                break;
            }
        }
        measure("victim, WebSocket abuse");
    }
    settle(1000);

    // 2. 500 connections that send half a head and stop.
    {
        std::vector<std::unique_ptr<QSslSocket>> slow;
        for (int i = 0; i < 500; ++i) {
            slow.emplace_back(rawConnect());
            QSslSocket *s = slow.back().get();
            QObject::connect(s, &QSslSocket::encrypted, s, [s] {
                // The head stops inside a header, with no blank line, so the server never sees a
                // complete request.
                s->write("GET /api/tasks HTTP/1.1\r\nHost: localhost\r\nX-Slow: ");
            });
        }
        // Measured once the handshakes are done: what is measured is the holding.
        QElapsedTimer waited;
        waited.start();
        // Done when every socket has finished its handshake or has already been closed.
        auto allIn = [&] {
            for (auto &s : slow) {
                if (!s->isEncrypted() && s->state() != QAbstractSocket::UnconnectedState)
                    return false;
            }
            return true;
        };
        while (!allIn() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle(500);
        measure("victim, 500 slow heads");
    }
    settle(1000);

    // 3. 200 MiB bodies announced, and five full lists pipelined and never read, on 20
    //    connections each.
    {
        std::vector<std::unique_ptr<QSslSocket>> abusers;
        for (int i = 0; i < 40; ++i) {
            abusers.emplace_back(rawConnect());
            QSslSocket *s = abusers.back().get();
            // A 4 KB read buffer keeps Qt from pulling replies off the socket, so answers back up
            // towards the server.
            s->setReadBufferSize(4096);
            QByteArray payload;
            // The even sockets announce 209,715,200 bytes (200 MiB) and send 1 MiB of it. The odd
            // ones pipeline five requests for the stranger's full list of about 6 MB, which they
            // then barely read.
            if (i % 2 == 0) {
                payload = "POST /api/tasks HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                          stranger.toLatin1() + "\r\nContent-Length: 209715200\r\n\r\n" +
                          QByteArray(1024 * 1024, 'x');
            } else {
                for (int k = 0; k < 5; ++k)
                    payload += "GET /api/tasks HTTP/1.1\r\nHost: localhost\r\nAuthorization: "
                               "Bearer " +
                               stranger.toLatin1() + "\r\n\r\n";
            }
            // The payload is captured by value and written once TLS is up.
            QObject::connect(s, &QSslSocket::encrypted, s, [s, payload] { s->write(payload); });
        }
        settle(2000);
        measure("victim, bodies and unread lists");
    }
    settle(1000);

    // 4. Sixteen WebSockets of one account that never read, each sending a thousand pings,
    //    while thirty updates of a 1 MB task fan out to them.
    {
        std::vector<std::unique_ptr<QSslSocket>> sockets;
        for (int i = 0; i < 16; ++i) {
            sockets.emplace_back(rawConnectFrom("127.0.0.2"));
            QSslSocket *s = sockets.back().get();
            s->setReadBufferSize(4096);
            QObject::connect(s, &QSslSocket::encrypted, s, [s, stranger] {
                // The upgrade request and a thousand frames go out together, before any 101 reply.
                QByteArray out = "GET /ws?token=" + stranger.toLatin1() +
                                 " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Key: "
                                 "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
                const QByteArray ping = R"({"event":"ping"})";
                for (int k = 0; k < 1000; ++k) {
                    out += char(0x81);
                    // 0x81 is FIN plus text. The 16-byte ping fits the 7-bit length with the mask
                    // bit set, so each frame is 2 + 4 + 16 = 22 bytes, 22,000 a socket.
                    out += char(0x80 | ping.size());
                    out += QByteArray(4, '\0'); // a zero mask leaves the payload as it is
                    out += ping;
                }
                s->write(out);
            });
        }
        // Lets the 16 upgrades finish before the updates begin, so every socket is subscribed to
        // the fan-out.
        settle(1000);
        QNetworkAccessManager nam;
        QNetworkReply *created =
            nam.post(request("/tasks", stranger), QByteArray(R"({"title":"big"})"));
        QEventLoop wait;
        QObject::connect(created, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const QString id =
            QJsonDocument::fromJson(created->readAll()).object().value("id").toString();
        delete created;
        // Two slots and 30 PUTs. Each body has 100,000 letters of description plus a checklist of
        // 800 items of about 1 KB, about 0.9 MB in all.
        LoadRunner updater(2);
        const QString checklistItem = QString(1000, QLatin1Char('c'));
        QString checklist = QStringLiteral("[");
        for (int k = 0; k < 800; ++k)
            checklist += (k ? QStringLiteral(",") : QString()) +
                         QStringLiteral(R"({"text":"%1","done":false})").arg(checklistItem);
        checklist += QLatin1Char(']');
        updater.run(30, [&](QNetworkAccessManager &n, int i) {
            return n.put(request("/tasks/" + id, stranger),
                         QStringLiteral(R"({"description":"%1","checklist":%2})")
                             .arg(QString(100000, QChar(u'a' + i % 26)), checklist)
                             .toUtf8());
        });
        // updater.run has returned by now, so this measures the server while it is still sending
        // the backed-up fan-out.
        measure("victim, WebSockets not read");
    }
    settle(1000);

    // 5. 1,000 TCP connections from one address that never start TLS.
    {
        // Plain TCP with no TLS handshake at all, all from 127.0.0.2. After a second, the count
        // shows how many the server has kept.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 1000; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->bind(QHostAddress(QStringLiteral("127.0.0.2")));
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        }
        settle(1000);
        int connected = 0;
        for (auto &s : idle)
            connected += s->state() == QAbstractSocket::ConnectedState;
        std::printf("idle TCP connections from one address: %d of 1000 still connected\n",
                    connected);
        measure("victim, idle TCP");
    }
    settle(1000);

    // 6. Ten connections reading the stranger's 6 MB list 4 KB a second.
    std::vector<std::unique_ptr<QSslSocket>> slowReaders;
    QTimer trickle;
    {
        for (int i = 0; i < 10; ++i) {
            slowReaders.emplace_back(rawConnectFrom("127.0.0.2"));
            QSslSocket *s = slowReaders.back().get();
            s->setReadBufferSize(4096);
            QObject::connect(s, &QSslSocket::encrypted, s, [s, stranger] {
                s->write("GET /api/tasks HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                         stranger.toLatin1() + "\r\n\r\n");
            });
        }
        // Reads at most 4 KB a socket each second, which with the 4 KB buffer keeps the 6 MB
        // replies trickling out.
        QObject::connect(&trickle, &QTimer::timeout, &trickle, [&] {
            for (auto &s : slowReaders)
                s->read(4096);
        });
        trickle.start(1000);
        settle(1000);
        measure("victim, slow readers");
    }
    trickle.stop();
    // Destroying the sockets closes them before the next step.
    slowReaders.clear();
    settle(1000);

    // 7. Two connections changing the stranger's password in a loop, the right old one
    //    each time.
    {
        // Gives the stranger a password first, so every change below gives the right old one.
        // Setting the new one equal to the old keeps the loop valid however many succeed.
        QNetworkAccessManager nam;
        QNetworkReply *r = nam.post(request("/auth/set-credentials", stranger),
                                    QByteArray(R"({"username":"stranger","password":"secret1"})"));
        QEventLoop wait;
        QObject::connect(r, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        delete r;
        QNetworkAccessManager changers[2];
        int refused = 0, sent = 0, busy = 0, other = 0;
        bool stop = false;
        // Each finished change starts the next on the same manager until stop is set, so two
        // changes are always in flight during the measurement.
        std::function<void(QNetworkAccessManager &)> change = [&](QNetworkAccessManager &n) {
            QNetworkReply *reply =
                n.post(request("/profile/change-password", stranger),
                       QByteArray(R"({"oldPassword":"secret1","newPassword":"secret1"})"));
            ++sent;
            QNetworkAccessManager *manager = &n;
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, manager] {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // Statuses are counted before the reply is deleted. Only the first failure that is
                // not 200, 429 or 503 is printed, with up to 200 bytes of its body.
                refused += status == 429;
                busy += status == 503;
                if (status != 429 && status != 503 && status != 200 && other++ == 0)
                    std::printf("first other failure: %d %s\n", status,
                                reply->peek(200).constData());
                reply->deleteLater();
                if (!stop)
                    change(*manager);
            });
        };
        change(changers[0]);
        change(changers[1]);
        measure("victim, password changes");
        // Set after the measurement; the 500 ms settle lets the last two replies finish without
        // starting new ones.
        stop = true;
        settle(500);
        std::printf("password changes: %d sent, %d refused with 429 (the account's budget), "
                    "%d with 503, %d other failures\n",
                    sent, refused, busy, other);
    }
    settle(1000);

    // 8. 300 suggestions of 100 KB from one account.
    {
        // Four slots sending 300 suggestions with about 100 KB of body each, tallying statuses as
        // in the password step.
        LoadRunner flooder(4);
        int refused = 0, busy = 0, other = 0;
        const QString text(100000, QLatin1Char('s'));
        const auto r = flooder.run(
            300,
            [&](QNetworkAccessManager &n, int i) {
                return n.post(
                    request("/suggestions", stranger),
                    QStringLiteral(R"({"title":"s %1","body":"%2"})").arg(i).arg(text).toUtf8());
            },
            [&](int, QNetworkReply *reply) {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                refused += status == 429;
                busy += status == 503;
                if (status != 429 && status != 503 && status != 200 && other++ == 0)
                    std::printf("first other failure: %d %s\n", status,
                                reply->peek(200).constData());
            });
        std::printf("suggestions: 300 sent in %.1f s, %d refused with 429 (the account's "
                    "budget), %d with 503, %d other failures\n",
                    r.seconds, refused, busy, other);
        // The flood has finished by now, so this measures the server just after it.
        measure("victim, suggestion flood");
    }

    // Reports rather than judges: the comparison with twice the quiet p99 is left to the reader,
    // and the phase returns true whatever the numbers.
    std::printf("quiet p99 %.2f ms (the abuse phases above should stay within %.2f ms)\n", quiet,
                2 * quiet);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    // An option that takes a value needs a following argument; otherwise it falls through to the
    // unknown-argument exit with status 2. Values that are not numbers become 0.
    for (int i = 1; i < args.size(); ++i) {
        const bool v = i + 1 < args.size();
        if (args[i] == "--server" && v)
            o.server = args[++i];
        else if (args[i] == "--tasks" && v)
            o.tasks = args[++i].toInt();
        else if (args[i] == "--connections" && v)
            o.connections = args[++i].toInt();
        else if (args[i] == "--gets" && v)
            o.gets = args[++i].toInt();
        else if (args[i] == "--puts" && v)
            o.puts = args[++i].toInt();
        else if (args[i] == "--accounts" && v)
            o.accounts = args[++i].toInt();
        else if (args[i] == "--account-tasks" && v)
            o.accountTasks = args[++i].toInt();
        else if (args[i] == "--mix" && v)
            o.mix = args[++i].toInt();
        else if (args[i] == "--no-mix")
            o.runMix = false;
        else if (args[i] == "--abuse")
            o.abuse = true;
        else if (args[i] == "--hold")
            o.hold = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(args[i]));
            return 2;
        }
    }

    // The data directory lives under a temporary directory that is removed when main returns.
    QTemporaryDir dir;
    QProcess server;
    QByteArray out;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The server logs a line per request; read and drop them so the pipe never fills.
    QObject::connect(&server, &QProcess::readyRead, [&] {
        const QByteArray chunk = server.readAll();
        // Keeps only about the first 4 KB, enough for the startup line the port is read from; the
        // rest is read and dropped.
        if (out.size() < 4096)
            out += chunk;
    });
    // Every account of the benchmark comes from this one address.
    server.start(o.server,
                 {"--data-dir", dir.path() + "/data", "--listen", "127.0.0.1:0",
                  "--sign-ins-per-address", "100000", "--accounts-per-address", "100000"});
    quint16 port = 0;
    QElapsedTimer t;
    t.start();
    // Polls for up to 20 s in 100 ms waits and takes the port from the server's startup line.
    while (!port && t.elapsed() < 20000) {
        server.waitForReadyRead(100);
        const auto m = QRegularExpression("listening on https://127\\.0\\.0\\.1:(\\d+)").match(out);
        if (m.hasMatch())
            port = quint16(m.captured(1).toUInt());
    }
    if (!port) {
        std::fprintf(stderr, "server did not start:\n%s\n", out.constData());
        return 1;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Trusts only the certificate the server wrote to its data directory. The base URL uses
    // localhost so the name check passes.
    tls.setCaCertificates(QSslCertificate::fromPath(dir.path() + "/data/cert.pem"));
    const QString base = QStringLiteral("https://localhost:%1/api").arg(port);

    auto request = [&](const QString &path, const QString &token) {
        QNetworkRequest req(QUrl(base + path));
        req.setSslConfiguration(tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        return req;
    };

    // Account.
    QNetworkAccessManager nam;
    // The single account of phase 1, also the one whose token --hold prints.
    QNetworkReply *reg =
        nam.post(request("/auth/anonymous", {}), QByteArray(R"({"deviceId":"bench-device"})"));
    QEventLoop wait;
    QObject::connect(reg, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    const QString token =
        QJsonDocument::fromJson(reg->readAll()).object().value("token").toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "could not create the account\n");
        return 1;
    }

    // With --abuse only phase 3 runs; phases 1 and 2 are skipped.
    if (o.abuse) {
        const bool ok = runAbuse(base, tls, port, server.processId());
        server.terminate();
        server.waitForFinished(5000);
        return ok ? 0 : 1;
    }

    // Shared with phase 2, which reuses the same connections.
    LoadRunner runner(o.connections);
    // Indexed by seed order; a creation that fails leaves its slot empty.
    std::vector<QString> ids(size_t(o.tasks));
    const auto seed = runner.run(o.tasks, [&](QNetworkAccessManager &n, int i) {
        // The month and day both come from i: i = 13 gives month 02, day 14, not important (13 % 7
        // = 6); i = 14 gives month 03, day 15 and important.
        const QByteArray body =
            QStringLiteral(R"({"title":"Task %1","description":"Benchmark task number %1",)"
                           R"("due_date":"2025-%2-%3","time_from":"09:00","time_to":"10:30",)"
                           R"("is_important":%4,"checklist":[{"text":"step one","done":false}]})")
                .arg(i)
                .arg(1 + i % 12, 2, 10, QChar('0'))
                .arg(1 + i % 28, 2, 10, QChar('0'))
                .arg(i % 7 == 0 ? "true" : "false")
                .toUtf8();
        QNetworkReply *r = n.post(request("/tasks", token), body);
        // Peeks at the first 64 bytes without consuming them, so LoadRunner's final readAll still
        // drains the reply. The anchored pattern only matches when the id is the first key,
        // holding a 36-character id.
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, &ids, i] {
            const QByteArray head = r->peek(64);
            const auto m = QRegularExpression(R"re(^\{"id":"([0-9a-f-]{36})")re").match(head);
            if (m.hasMatch())
                ids[size_t(i)] = m.captured(1);
        });
        return r;
    });
    report("POST /api/tasks (seeding)", seed);

    const auto gets = runner.run(
        o.gets, [&](QNetworkAccessManager &n, int) { return n.get(request("/tasks", token)); });
    report("GET /api/tasks (10k tasks)", gets);

    auto *rng = QRandomGenerator::global();
    // Uniformly random seeded tasks, alternating between two bodies by index parity.
    const auto puts = runner.run(o.puts, [&](QNetworkAccessManager &n, int i) {
        const QString id = ids[size_t(rng->bounded(o.tasks))];
        const QByteArray body = i % 2
                                    ? QByteArray(R"({"status":"done"})")
                                    : QByteArray(R"({"status":"in_progress","is_important":true})");
        return n.sendCustomRequest(request("/tasks/" + id, token), "PUT", body);
    });
    report("PUT /api/tasks/<id>", puts);

    // Reads again after writes (the list has to be rebuilt after each change).
    const auto mixed = runner.run(o.gets, [&](QNetworkAccessManager &n, int i) {
        // Odd indexes read the full list and even ones write, so every read follows a change.
        if (i % 2)
            return n.get(request("/tasks", token));
        return n.sendCustomRequest(request("/tasks/" + ids[size_t(rng->bounded(o.tasks))], token),
                                   "PUT", QByteArray(R"({"status":"todo"})"));
    });
    report("GET+PUT alternating", mixed);
    std::printf("server resident memory: %.1f MB\n", residentMb(server.processId()));

    // Phase 2 fails the whole run through the exit status.
    if (o.runMix && !runEverydayMix(o, base, port, tls, runner, server.processId()))
        return 1;

    if (o.hold) {
        // Prints the port, the token and the first seeded task id so an outside tool can load the
        // running server.
        std::printf("server: https://127.0.0.1:%u  token: %s  task: %s\n", unsigned(port),
                    qPrintable(token), qPrintable(ids[0]));
        std::fflush(stdout);
        // Runs the event loop until the process is stopped, leaving the server up.
        return app.exec();
    }
    // Ends the server and waits up to 5 s before main returns and the temporary directory is
    // removed.
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
