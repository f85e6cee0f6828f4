#pragma once

#include "server_options.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebSocketProtocol>

#include <functional>
#include <memory>

class QAbstractSocket;
class QTimer;
class QWebSocket;

namespace karvo::server {

// The open WebSocket connections by account, and the fan-out of events to them.
class WsHub : public QObject {
    Q_OBJECT
public:
    // Resolves a session token to an account id (empty when unknown).
    using Authenticator = std::function<QString(const QString &token)>;

    explicit WsHub(Authenticator authenticate, QObject *parent = nullptr);
    ~WsHub() override;

    // Takes an upgraded socket: checks its token, then keeps it or closes it. transport is
    // the TCP connection under it, whose unsent bytes bound what the socket may hold.
    void accept(std::unique_ptr<QWebSocket> socket, QAbstractSocket *transport = nullptr);
    // Sockets kept per account, per address and in total (beyond them a socket is closed
    // with 1008), the unsent bytes one may hold and how long one may stay silent.
    void setLimits(const ServerOptions::Limits &limits);

    // {"event": event, "data": dataJson} to every connection of the account.
    void sendToUser(const QString &userId, const char *event, const QByteArray &dataJson);
    // Closes every connection of the account at once (policy violation: the session is over).
    void closeUser(const QString &userId);
    // Closes the connections opened with these sessions (hashes of their tokens) at once.
    void closeSessions(const QStringList &tokenHashes);
    int connectionCount(const QString &userId) const;
    int connectionCount() const { return int(m_peers.size()); }
    // Bytes written to the account's sockets that their clients have not taken yet.
    qint64 unsentBytes(const QString &userId) const;
    // Pings received since the start, answered or not.
    quint64 pingsReceived() const { return m_pings; }

    static QByteArray frame(const char *event, const QByteArray &dataJson);

private:
    struct Peer {
        QString userId;
        QString session; // hash of the token the socket opened with
        QString address; // the client's address key (an IPv6 /64 as one)
        QPointer<QAbstractSocket> transport;
        QTimer *idle = nullptr;
        quint64 order = 0; // later sockets have higher numbers
        bool pongQueued = false;
    };

    void _onText(QWebSocket *socket, const QString &message);
    void _remove(QWebSocket *socket);
    void _refuse(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason);
    // Forgets the socket at once (no further events reach it), then closes it.
    void _drop(QWebSocket *socket, const QString &reason = QStringLiteral("Session ended"));
    // Forgets the socket and cuts it off: a close frame would wait behind what it holds.
    void _abandon(QWebSocket *socket);
    void _forget(QWebSocket *socket);
    // Sends unless the socket would then hold more than its share unsent; then it goes.
    void _send(QWebSocket *socket, const QString &text);
    qint64 _unsent(const Peer &peer) const;
    // With every place taken: makes room by dropping the newest socket of the account or
    // address holding the most, unless the newcomer's own holds as many; false then.
    bool _makeRoom(const QString &userId, const QString &address);
    QWebSocket *_newest(const QList<QWebSocket *> &sockets) const;

    Authenticator m_authenticate;
    QMultiHash<QString, QWebSocket *> m_byUser;
    QMultiHash<QString, QWebSocket *> m_byAddress;
    QHash<QWebSocket *, Peer> m_peers;
    ServerOptions::Limits m_limits;
    quint64 m_order = 0;
    quint64 m_pings = 0;
};

} // namespace karvo::server
