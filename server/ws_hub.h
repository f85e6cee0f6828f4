#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QWebSocketProtocol>
#include <QStringList>

#include <functional>
#include <memory>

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

    // Takes an upgraded socket: checks its token, then keeps it or closes it.
    void accept(std::unique_ptr<QWebSocket> socket);
    // Sockets kept per account and in total; beyond them a socket is closed (1008).
    void setLimits(int perAccount, int total);

    // {"event": event, "data": dataJson} to every connection of the account.
    void sendToUser(const QString &userId, const char *event, const QByteArray &dataJson);
    // Closes every connection of the account at once (policy violation: the session is over).
    void closeUser(const QString &userId);
    // Closes the connections opened with these sessions (hashes of their tokens) at once.
    void closeSessions(const QStringList &tokenHashes);
    int connectionCount(const QString &userId) const;
    QList<QString> connectedUsers() const;

    static QByteArray frame(const char *event, const QByteArray &dataJson);

private:
    void _onText(QWebSocket *socket, const QString &message);
    void _remove(QWebSocket *socket);
    void _refuse(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason);
    // Forgets the socket at once (no further events reach it), then closes it.
    void _drop(QWebSocket *socket);

    Authenticator m_authenticate;
    QMultiHash<QString, QWebSocket *> m_byUser;
    QHash<QWebSocket *, QString> m_userOf;
    int m_maxPerAccount = 16;
    int m_maxTotal = 800;
    QHash<QWebSocket *, QString> m_sessionOf; // hash of the token the socket opened with
};

} // namespace karvo::server
