/*
 * Starts a server in a temporary directory on a free port with TLS and drives it over real HTTPS
 * and WebSockets. The constructor gives the server a clock shifted by m_offset, lets the caller
 * adjust options, starts it and trusts only its certificate. call() sends one request, waits for
 * it, and gathers status, body, headers and JSON into a Reply; the account and task helpers build
 * on it. WsClient keeps every text frame, and waitEvent polls that list.
 */
#include "server_fixture.h"

#include "api.h"
#include "database.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace karvo::server::test {

ServerFixture::ServerFixture(const std::function<void(ServerOptions &)> &configure)
{
    ServerOptions options;
    options.dataDir = m_dir.path() + QStringLiteral("/data");
    // Port 0 lets the system pick a free port; baseUrl reads the real one back from the server.
    options.port = 0;
    options.logRequests = false;
    // The offset is read on each call, so advance() moves the server's time while it runs.
    options.now = [this] { return QDateTime::currentDateTimeUtc().addSecs(m_offset); };
    // configure runs after the defaults, so it can override any of them, including the clock.
    if (configure)
        configure(options);
    m_server = std::make_unique<KarvoServer>(options);
    m_server->start();
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates({m_server->certificate()});
}

ServerFixture::~ServerFixture() = default;

QString ServerFixture::baseUrl() const
{
    return QStringLiteral("https://localhost:%1").arg(m_server->port());
}

Reply ServerFixture::call(const QByteArray &method, const QString &path, const QString &token,
                          const QByteArray &body)
{
    QNetworkRequest req(QUrl(baseUrl() + path));
    req.setSslConfiguration(m_tls);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply *reply = m_nam.sendCustomRequest(req, method, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The spy is attached before the check, so a finish in between is not missed; after 20 s the
    // reply is read as it stands.
    if (!reply->isFinished())
        done.wait(20000);
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raw = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    r.json = QJsonDocument::fromJson(r.raw);
    // Status 0 means no HTTP answer came; error statuses from the server are not warned about.
    if (reply->error() != QNetworkReply::NoError && r.status == 0)
        qWarning() << "request failed:" << reply->errorString();
    reply->deleteLater();
    return r;
}

Account ServerFixture::anonymous(const QString &deviceId)
{
    const Reply r = call("POST", "/api/auth/anonymous", {}, QJsonObject{{"deviceId", deviceId}});
    // If the server refuses, token and id come back as empty strings.
    return {r.object().value("token").toString(),
            r.object().value("user").toObject().value("id").toString()};
}

Account ServerFixture::registerUser(const QString &username, const QString &password)
{
    const Reply r = call("POST", "/api/auth/register", {},
                         QJsonObject{{"username", username}, {"password", password}});
    return {r.object().value("token").toString(),
            r.object().value("user").toObject().value("id").toString()};
}

Account ServerFixture::admin(const QString &username)
{
    const Account a = registerUser(username);
    // Admin rights are set directly in the database rather than through the API.
    m_server->database().exec(QStringLiteral("UPDATE users SET is_admin = 1 WHERE id = ?"), {a.id});
    return a;
}

QString ServerFixture::createTask(const QString &token, const QJsonObject &fields)
{
    QJsonObject body = fields;
    if (!body.contains("title"))
        body.insert("title", "task");
    return call("POST", "/api/tasks", token, body).object().value("id").toString();
}

WsClient::WsClient(ServerFixture &f, const QString &token)
{
    socket.setSslConfiguration(f.tls());
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(&socket, &QWebSocket::disconnected, this, [this] { closed = true; });
    QString url = f.baseUrl();
    url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
    socket.open(QUrl(url + QStringLiteral("/ws?token=") + token));
}

bool WsClient::waitConnected()
{
    return waitEvent(QStringLiteral("connected")).has_value();
}

std::optional<QJsonObject> WsClient::waitEvent(const QString &event, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // Frames are matched oldest first, and only the match is removed, so the next wait for
            // that event finds a later frame.
            if (frames[i].value("event").toString() == event)
                return frames.takeAt(i);
        }
        QTest::qWait(5);
    }
    return std::nullopt;
}

} // namespace karvo::server::test
