#include "karvo_server.h"

#include "api.h"
#include "certificate.h"
#include "database.h"
#include "mailer.h"
#include "ws_hub.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <stdexcept>

namespace karvo::server {

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

} // namespace

// The HTTP side: every request goes through handleRequest, so routing, size limits and
// logging live in one place.
class KarvoServer::Front : public QAbstractHttpServer {
public:
    Front(Api &api, bool log) : m_api(api), m_log(log) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray method = methodName(request.method());
        // Only the path is ever logged: the query may carry a session token.
        const QString path = request.url().path();

        if (path == QLatin1String("/ws")) {
            if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
                // Writing nothing lets the base class hand the socket to its WebSocket server.
                _log(method, path, 101, timer);
                return true;
            }
            _reply(request, socket, {400, QByteArrayLiteral("{\"error\":\"WebSocket only\"}")});
            _log(method, path, 400, timer);
            return true;
        }

        ApiRequest r;
        r.method = method;
        r.path = path;
        r.query = QUrlQuery(request.url());
        r.body = request.body();
        r.authorization = request.value("authorization");
        r.peer = socket->peerAddress();
        ApiResponse res = m_api.handle(r);
        const bool gzipOk = request.value("accept-encoding").contains("gzip");
        if (gzipOk && res.gzipBody.isEmpty() && res.body.size() > 64 * 1024)
            res.gzipBody = gzipCompress(res.body);
        if (gzipOk && !res.gzipBody.isEmpty()) {
            auto responder = makeResponder(request, socket);
            responder.write(res.gzipBody,
                            {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}},
                            QHttpServerResponder::StatusCode(res.status));
        } else {
            _reply(request, socket, res);
        }
        _log(method, path, res.status, timer);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        _reply(request, socket, {404, QByteArrayLiteral("{\"error\":\"Not found\"}")});
    }

private:
    void _reply(const QHttpServerRequest &request, QTcpSocket *socket, const ApiResponse &res)
    {
        auto responder = makeResponder(request, socket);
        if (res.headers.isEmpty()) {
            responder.write(res.body, {{"Content-Type", "application/json"}},
                            QHttpServerResponder::StatusCode(res.status));
            return;
        }
        responder.writeStatusLine(QHttpServerResponder::StatusCode(res.status));
        responder.writeHeader("Content-Type", "application/json");
        responder.writeHeader("Content-Length", QByteArray::number(res.body.size()));
        for (const auto &[name, value] : res.headers)
            responder.writeHeader(name, value);
        responder.writeBody(res.body);
    }

    void _log(const QByteArray &method, const QString &path, int status, const QElapsedTimer &t)
    {
        if (!m_log)
            return;
        std::fprintf(stdout, "%s %s %s %d %.1f ms\n",
                     qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
                     method.constData(), path.toUtf8().constData(), status,
                     double(t.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }

    Api &m_api;
    bool m_log;
};

KarvoServer::KarvoServer(ServerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = defaultDataDir();
}

KarvoServer::~KarvoServer()
{
    // Sockets first, then the objects they call into.
    m_front.reset();
    m_hub.reset();
    m_api.reset();
}

QString KarvoServer::defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/karvo-server");
}

QString KarvoServer::databasePath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/karvo.db");
}

QString KarvoServer::outboxPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/outbox.txt");
}

Api &KarvoServer::api()
{
    return *m_api;
}

Database &KarvoServer::database()
{
    return *m_db;
}

Mailer &KarvoServer::mailer()
{
    return *m_mailer;
}

WsHub &KarvoServer::hub()
{
    return *m_hub;
}

void KarvoServer::start()
{
    const QString dir = m_options.dataDir;
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create data directory " + dir.toStdString());
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_db = std::make_unique<Database>(databasePath(dir));
    m_mailer = std::make_unique<Mailer>(outboxPath(dir));
    m_hub = std::make_unique<WsHub>(
        [this](const QString &token) { return m_api->userIdForToken(token); });
    m_api = std::make_unique<Api>(*m_db, *m_mailer, *m_hub, m_options);
    m_api->sweepDeletedAccounts();
    auto *sweep = new QTimer(this);
    connect(sweep, &QTimer::timeout, this, [this] {
        try {
            m_api->sweepDeletedAccounts();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "karvo-server: sweep failed: %s\n", e.what());
        }
    });
    sweep->start(60 * 60 * 1000);

    QString certFile = m_options.certFile;
    QString keyFile = m_options.keyFile;
    if (certFile.isEmpty() != keyFile.isEmpty())
        throw std::runtime_error("--cert and --key go together");
    if (certFile.isEmpty()) {
        certFile = dir + QStringLiteral("/cert.pem");
        keyFile = dir + QStringLiteral("/key.pem");
        if (!QFile::exists(certFile) || !QFile::exists(keyFile)) {
            generateSelfSignedCertificate(certFile, keyFile);
            std::fprintf(stdout, "karvo-server: generated a self-signed certificate\n");
        }
    }
    QFile cf(certFile);
    QFile kf(keyFile);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read certificate or key");
    const auto certs = QSslCertificate::fromData(cf.readAll(), QSsl::Pem);
    const QByteArray keyPem = kf.readAll();
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (certs.isEmpty() || key.isNull())
        throw std::runtime_error("certificate or key is not valid PEM");
    m_certPath = QFileInfo(certFile).absoluteFilePath();
    m_certificate = certs.first();

    m_front = std::make_unique<Front>(*m_api, m_options.logRequests);
    connect(m_front.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_front->hasPendingWebSocketConnections())
            m_hub->accept(m_front->nextPendingWebSocketConnection());
    });
    m_front->sslSetup(m_certificate, key);
    m_port = m_front->listen(m_options.address, m_options.port);
    if (m_port == 0)
        throw std::runtime_error("cannot listen on " + m_options.address.toString().toStdString() +
                                 ":" + std::to_string(m_options.port));
}

} // namespace karvo::server
