#include "ws_hub.h"

#include "passwords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace karvo::server {

WsHub::WsHub(Authenticator authenticate, QObject *parent)
    : QObject(parent), m_authenticate(std::move(authenticate))
{
}

WsHub::~WsHub()
{
    const auto sockets = m_userOf.keys();
    m_userOf.clear();
    m_byUser.clear();
    for (QWebSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
}

QByteArray WsHub::frame(const char *event, const QByteArray &dataJson)
{
    QByteArray out;
    out.reserve(dataJson.size() + 40);
    out += "{\"event\":\"";
    out += event;
    out += '"';
    if (!dataJson.isEmpty()) {
        out += ",\"data\":";
        out += dataJson;
    }
    out += '}';
    return out;
}

void WsHub::accept(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    // The URL carries the session token: read it here and never log it.
    const QString token =
        QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    QString userId;
    try {
        userId = token.isEmpty() ? QString() : m_authenticate(token);
    } catch (...) {
        _refuse(socket, QWebSocketProtocol::CloseCodeBadOperation,
                QStringLiteral("Internal error"));
        throw;
    }
    if (userId.isEmpty()) {
        _refuse(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                QStringLiteral("Unauthorized"));
        return;
    }
    if (m_userOf.size() >= m_maxTotal || m_byUser.count(userId) >= m_maxPerAccount) {
        _refuse(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                QStringLiteral("Too many connections"));
        return;
    }
    socket->setParent(this);
    m_byUser.insert(userId, socket);
    m_userOf.insert(socket, userId);
    m_sessionOf.insert(socket, secretHash(token));
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { _onText(socket, message); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _remove(socket); });
    socket->sendTextMessage(QStringLiteral("{\"event\":\"connected\"}"));
}

void WsHub::setLimits(int perAccount, int total)
{
    m_maxPerAccount = perAccount;
    m_maxTotal = total;
}

void WsHub::_refuse(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(code, reason);
    // A peer that never answers the close goes all the same.
    QTimer::singleShot(5000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void WsHub::_onText(QWebSocket *socket, const QString &message)
{
    // Anything but a well-formed ping is ignored; a bad frame never closes the socket.
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8());
    if (!doc.isObject())
        return;
    if (doc.object().value(QLatin1String("event")).toString() == QLatin1String("ping"))
        socket->sendTextMessage(QStringLiteral("{\"event\":\"pong\"}"));
}

void WsHub::_remove(QWebSocket *socket)
{
    const auto it = m_userOf.find(socket);
    if (it == m_userOf.end())
        return;
    m_byUser.remove(it.value(), socket);
    m_userOf.erase(it);
    m_sessionOf.remove(socket);
    socket->deleteLater();
}

void WsHub::_drop(QWebSocket *socket)
{
    const auto it = m_userOf.find(socket);
    if (it == m_userOf.end())
        return;
    m_byUser.remove(it.value(), socket);
    m_userOf.erase(it);
    m_sessionOf.remove(socket);
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Session ended"));
    // A peer that never answers the close handshake is cut off.
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
}

void WsHub::sendToUser(const QString &userId, const char *event, const QByteArray &dataJson)
{
    const auto range = m_byUser.equal_range(userId);
    if (range.first == range.second)
        return;
    const QString text = QString::fromUtf8(frame(event, dataJson));
    for (auto it = range.first; it != range.second; ++it)
        it.value()->sendTextMessage(text);
}

void WsHub::closeUser(const QString &userId)
{
    const auto sockets = m_byUser.values(userId);
    for (QWebSocket *s : sockets)
        _drop(s);
}

void WsHub::closeSessions(const QStringList &tokenHashes)
{
    QList<QWebSocket *> sockets;
    for (auto it = m_sessionOf.cbegin(); it != m_sessionOf.cend(); ++it) {
        if (tokenHashes.contains(it.value()))
            sockets.append(it.key());
    }
    for (QWebSocket *s : sockets)
        _drop(s);
}

int WsHub::connectionCount(const QString &userId) const
{
    return int(m_byUser.count(userId));
}

QList<QString> WsHub::connectedUsers() const
{
    return m_byUser.uniqueKeys();
}

} // namespace karvo::server
