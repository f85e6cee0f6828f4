#pragma once

#include "server_options.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <memory>

class QSslSocket;
class QWebSocketServer;

namespace karvo::server {

class Api;
class WsHub;
class WsTransport;

// The server's HTTP/1.1 side over TLS: accepts connections, reads each request within its
// time and size limits, answers through Api in request order (the next request of a
// connection is read only once the previous answer is written), and hands the WebSocket
// upgrades at /ws to the hub. Everything else that claims an upgrade is a 400.
class HttpFront : public QObject {
    Q_OBJECT
public:
    HttpFront(Api &api, WsHub &hub, const ServerOptions &options, QObject *parent = nullptr);
    ~HttpFront() override;

    // Used for connections accepted from now on.
    void setTls(const QSslCertificate &certificate, const QSslKey &key);
    // The port listened on, or 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);

    // Open connections, upgraded ones included, without the ones being refused.
    int connectionCount() const { return m_open; }

private:
    class Listener;
    class Connection;
    friend class Connection;
    // What one accepted TCP connection counts against the limits until it closes.
    struct Slot {
        QString address;
        bool handshaking = false;
        bool open = false;
        bool refused = false;
    };

    void _adopt(qintptr descriptor);
    // Once the TLS handshake is done: takes a place, or false when the server or the
    // address is full.
    bool _settle(Slot &slot);
    void _release(const Slot &slot);
    // Hands the connection to the WebSocket server; its first headBytes are the upgrade
    // request.
    void _upgrade(QSslSocket *socket, qint64 headBytes);
    void _takeWebSockets();
    void _log(const QByteArray &method, const QString &path, int status, qint64 nsecs);

    Api &m_api;
    WsHub &m_hub;
    const ServerOptions &m_options;
    QSslConfiguration m_tls;
    std::unique_ptr<Listener> m_listener;
    QWebSocketServer *m_webSockets = nullptr;
    int m_open = 0;
    int m_handshaking = 0;
    int m_refusing = 0;
    // Connections per address key (in their handshake, open or being refused).
    QHash<QString, int> m_byAddress;
    QHash<QString, int> m_refusingByAddress;
    // Upgraded connections the WebSocket server has not handed over yet.
    QList<QPointer<WsTransport>> m_upgrading;
};

} // namespace karvo::server
