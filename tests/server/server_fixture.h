#pragma once

#include "karvo_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace karvo::server::test {

struct Reply {
    int status = 0;
    QByteArray raw;
    QJsonDocument json;
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    QJsonObject object() const { return json.object(); }
    QJsonArray array() const { return json.array(); }
    QString error() const { return json.object().value(QLatin1String("error")).toString(); }
};

struct Account {
    QString token;
    QString id;
};

// A server on 127.0.0.1, port 0, TLS with its own generated certificate, in a
// temporary data dir; requests are made over real HTTPS that trusts only that certificate.
class ServerFixture {
public:
    // configure adjusts the options (limits, timeouts) before the server starts.
    explicit ServerFixture(const std::function<void(ServerOptions &)> &configure = {});
    ~ServerFixture();

    KarvoServer &server() { return *m_server; }
    QString dataDir() const { return m_dir.path(); }
    QString baseUrl() const;
    QSslConfiguration tls() const { return m_tls; }
    // Moves the server's clock.
    void advance(qint64 seconds) { m_offset += seconds; }

    Reply call(const QByteArray &method, const QString &path, const QString &token = {},
               const QByteArray &body = {});
    Reply call(const QByteArray &method, const QString &path, const QString &token,
               const QJsonObject &body)
    {
        return call(method, path, token, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    Account anonymous(const QString &deviceId);
    Account registerUser(const QString &username, const QString &password = "secret1");
    // Registers a user and makes it an administrator.
    Account admin(const QString &username);
    QString createTask(const QString &token, const QJsonObject &fields = {});

private:
    QTemporaryDir m_dir;
    qint64 m_offset = 0;
    std::unique_ptr<KarvoServer> m_server;
    QNetworkAccessManager m_nam;
    QSslConfiguration m_tls;
};

// A WebSocket client that records every text frame.
class WsClient : public QObject {
    Q_OBJECT
public:
    WsClient(ServerFixture &f, const QString &token);
    bool waitConnected();
    // Waits until a frame with this event arrives (after the ones already seen).
    std::optional<QJsonObject> waitEvent(const QString &event, int timeoutMs = 3000);
    QList<QJsonObject> frames;
    QWebSocket socket;
    bool closed = false;
};

} // namespace karvo::server::test
