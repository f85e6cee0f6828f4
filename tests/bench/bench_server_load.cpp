// Load benchmark of karvo-server over loopback TLS: an account with 10,000 tasks, then
// GET /api/tasks and PUT /api/tasks/<id> with 50 connections in flight. Prints p50, p99
// and requests per second for each phase.
//
//   bench_server_load [--server PATH] [--tasks 10000] [--connections 50]
//                     [--gets 1000] [--puts 5000] [--hold]
// --hold keeps the server running after the phases and prints a token, for wrk.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Options {
    QString server = QStringLiteral(KARVO_SERVER_BINARY);
    int tasks = 10000;
    int connections = 50;
    int gets = 1000;
    int puts = 5000;
    bool hold = false;
};

// Runs `total` requests, keeping `connections` in flight, one QNetworkAccessManager
// per connection so that each has its own keep-alive TLS connection.
class LoadRunner {
public:
    using MakeRequest = std::function<QNetworkReply *(QNetworkAccessManager &, int index)>;

    LoadRunner(int connections) : m_nams(connections)
    {
        for (auto &n : m_nams)
            n = std::make_unique<QNetworkAccessManager>();
    }

    struct Result {
        std::vector<double> latenciesMs;
        double seconds = 0;
        int failures = 0;
    };

    Result run(int total, const MakeRequest &make)
    {
        Result result;
        result.latenciesMs.reserve(size_t(total));
        int started = 0;
        int finished = 0;
        QEventLoop loop;
        QElapsedTimer wall;
        wall.start();
        std::function<void(int)> next = [&](int slot) {
            if (started >= total)
                return;
            const int index = started++;
            auto *timer = new QElapsedTimer;
            timer->start();
            QNetworkReply *reply = make(*m_nams[size_t(slot)], index);
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, timer, slot] {
                result.latenciesMs.push_back(double(timer->nsecsElapsed()) / 1e6);
                delete timer;
                if (reply->error() != QNetworkReply::NoError)
                    ++result.failures;
                reply->readAll();
                reply->deleteLater();
                if (++finished == total)
                    loop.quit();
                else
                    next(slot);
            });
        };
        for (int slot = 0; slot < int(m_nams.size()); ++slot)
            next(slot);
        if (total > 0)
            loop.exec();
        result.seconds = double(wall.nsecsElapsed()) / 1e9;
        return result;
    }

private:
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_nams;
};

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
    std::printf("%-28s n=%zu  p50=%.2f ms  p99=%.2f ms  max=%.2f ms  %.0f req/s  failures=%d\n",
                name, r.latenciesMs.size(), percentile(r.latenciesMs, 50),
                percentile(r.latenciesMs, 99), percentile(r.latenciesMs, 100),
                double(r.latenciesMs.size()) / r.seconds, r.failures);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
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
        else if (args[i] == "--hold")
            o.hold = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(args[i]));
            return 2;
        }
    }

    QTemporaryDir dir;
    QProcess server;
    QByteArray out;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The server logs a line per request; read and drop them so the pipe never fills.
    QObject::connect(&server, &QProcess::readyRead, [&] {
        const QByteArray chunk = server.readAll();
        if (out.size() < 4096)
            out += chunk;
    });
    server.start(o.server, {"--data-dir", dir.path() + "/data", "--listen", "127.0.0.1:0"});
    quint16 port = 0;
    QElapsedTimer t;
    t.start();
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

    LoadRunner runner(o.connections);
    std::vector<QString> ids(size_t(o.tasks));
    const auto seed = runner.run(o.tasks, [&](QNetworkAccessManager &n, int i) {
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
        if (i % 2)
            return n.get(request("/tasks", token));
        return n.sendCustomRequest(request("/tasks/" + ids[size_t(rng->bounded(o.tasks))], token),
                                   "PUT", QByteArray(R"({"status":"todo"})"));
    });
    report("GET+PUT alternating", mixed);

    if (o.hold) {
        std::printf("server: https://127.0.0.1:%u  token: %s  task: %s\n", unsigned(port),
                    qPrintable(token), qPrintable(ids[0]));
        std::fflush(stdout);
        return app.exec();
    }
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
