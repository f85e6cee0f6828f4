#pragma once

#include "server_options.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

namespace karvo::server {

class Api;
class Database;
class HttpFront;
class Mailer;
class WsHub;

// One running server: HTTPS with the REST operations under /api and the WebSocket
// upgrade at /ws on the same port, backed by the SQLite file in the data dir.
class KarvoServer : public QObject {
    Q_OBJECT
public:
    explicit KarvoServer(ServerOptions options, QObject *parent = nullptr);
    ~KarvoServer() override;

    // Prepares the data dir, database and certificate, then listens.
    // Throws std::runtime_error when any of these fails.
    void start();

    quint16 port() const { return m_port; }
    QString certificatePath() const { return m_certPath; }
    QSslCertificate certificate() const { return m_certificate; }

    Api &api();
    Database &database();
    Mailer &mailer();
    WsHub &hub();
    HttpFront &front();

    static QString defaultDataDir();
    static QString databasePath(const QString &dataDir);
    static QString outboxPath(const QString &dataDir);

private:
    // Reads (or, for the self-signed one, makes or renews) the certificate and its key.
    void _loadCertificate(QSslKey &key);

    ServerOptions m_options;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Mailer> m_mailer;
    std::unique_ptr<WsHub> m_hub;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<HttpFront> m_front;
    QString m_certPath;
    QSslCertificate m_certificate;
    quint16 m_port = 0;
};

} // namespace karvo::server
