/*
 * Keeps authenticated WebSocket peers, indexed by socket in m_peers and by account and address in
 * the multi-hashes m_byUser and m_byAddress, which _forget keeps in step. accept authenticates the
 * token from the URL, applies the per-account, per-address and total limits, and wires up an idle
 * timer and message handlers. sendToUser frames events, and _send abandons a peer whose unsent
 * bytes would exceed the backlog limit. A peer leaves in one of three ways: _remove after it has
 * disconnected, _drop with a close handshake and a 5 s cut-off, or _abandon with an immediate
 * abort.
 */
#include "ws_hub.h"

#include "login_throttle.h"
#include "passwords.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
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
    // The keys are copied and the maps cleared first, and each socket is disconnected from the hub
    // before it is aborted, so no handler reaches back into the hub during teardown.
    const auto sockets = m_peers.keys();
    m_peers.clear();
    m_byUser.clear();
    m_byAddress.clear();
    for (QWebSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
}

// frame("pong", "") gives {"event":"pong"}; with dataJson {"a":1} it gives
// {"event":"pong","data":{"a":1}}, with the data inserted as given.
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

void WsHub::accept(std::unique_ptr<QWebSocket> owned, QAbstractSocket *transport)
{
    // From here the socket is owned manually: _refuse deletes it later, or the hub becomes its
    // parent.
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
        // The socket is already being closed when the authenticator's exception goes on to the
        // caller.
        throw;
    }
    if (userId.isEmpty()) {
        _refuse(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                QStringLiteral("Unauthorized"));
        return;
    }
    const QString address = addressKey(socket->peerAddress());
    // The total limit evicts another peer only when it is reached and _makeRoom finds one to
    // evict; the per-account and per-address limits refuse outright.
    if (m_byUser.count(userId) >= m_limits.maxWebSocketsPerAccount ||
        m_byAddress.count(address) >= m_limits.maxWebSocketsPerAddress ||
        (m_peers.size() >= m_limits.maxWebSockets && !_makeRoom(userId, address))) {
        _refuse(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                QStringLiteral("Too many connections"));
        return;
    }
    // As a child of the hub, the socket is destroyed with it.
    socket->setParent(this);
    Peer peer;
    peer.userId = userId;
    // Only a hash of the token is kept, and closeSessions matches against it.
    peer.session = secretHash(token);
    peer.address = address;
    peer.transport = transport;
    peer.order = ++m_order;
    // Silence for too long, not even a ping, closes the socket.
    peer.idle = new QTimer(socket);
    peer.idle->setSingleShot(true);
    peer.idle->start(m_limits.webSocketIdleTimeout);
    connect(peer.idle, &QTimer::timeout, this,
            [this, socket] { _drop(socket, QStringLiteral("Idle for too long")); });
    QTimer *idle = peer.idle;
    // start() with no argument restarts the timer with the interval it already has.
    const auto heard = [idle] { idle->start(); };
    // The timer is the context of these connections, so they end when the timer is destroyed.
    connect(socket, &QWebSocket::textFrameReceived, idle, heard);
    connect(socket, &QWebSocket::binaryFrameReceived, idle, heard);
    connect(socket, &QWebSocket::pong, idle, heard);
    m_peers.insert(socket, peer);
    m_byUser.insert(userId, socket);
    m_byAddress.insert(address, socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { _onText(socket, message); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _remove(socket); });
    socket->sendTextMessage(QStringLiteral("{\"event\":\"connected\"}"));
}

void WsHub::setLimits(const ServerOptions::Limits &limits)
{
    m_limits = limits;
}

// order grows with each accept, so the newest socket has the highest order.
QWebSocket *WsHub::_newest(const QList<QWebSocket *> &sockets) const
{
    QWebSocket *newest = nullptr;
    for (QWebSocket *s : sockets) {
        if (!newest || m_peers.value(s).order > m_peers.value(newest).order)
            newest = s;
    }
    return newest;
}

bool WsHub::_makeRoom(const QString &userId, const QString &address)
{
    QString topUser, topAddress;
    qsizetype userCount = 0, addressCount = 0;
    for (const QString &key : m_byUser.uniqueKeys()) {
        if (const qsizetype n = m_byUser.count(key); n > userCount)
            topUser = key, userCount = n;
    }
    for (const QString &key : m_byAddress.uniqueKeys()) {
        if (const qsizetype n = m_byAddress.count(key); n > addressCount)
            topAddress = key, addressCount = n;
    }
    // The newcomer's own account or address, once it is in.
    const qsizetype own = std::max(m_byUser.count(userId), m_byAddress.count(address)) + 1;
    if (std::max(userCount, addressCount) <= own)
        return false;
    const QList<QWebSocket *> holder =
        userCount >= addressCount ? m_byUser.values(topUser) : m_byAddress.values(topAddress);
    if (QWebSocket *victim = _newest(holder))
        _drop(victim, QStringLiteral("Too many connections"));
    return true;
}

void WsHub::_refuse(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // A refused socket is never in m_peers, so only these connections delete it.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(code, reason);
    // A peer that never answers the close goes all the same.
    QTimer::singleShot(5000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

qint64 WsHub::_unsent(const Peer &peer) const
{
    if (!peer.transport)
        return 0;
    // The plaintext still queued counts, and for TLS so do the encrypted bytes; a transport that
    // is gone counts 0.
    qint64 n = peer.transport->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(peer.transport.data()))
        n += tls->encryptedBytesToWrite();
    return n;
}

void WsHub::_send(QWebSocket *socket, const QString &text)
{
    const auto it = m_peers.constFind(socket);
    if (it == m_peers.cend())
        return;
    // Adding the message's length to the backlog past maxWebSocketBacklogBytes abandons the peer
    // instead of sending.
    if (_unsent(*it) + text.size() > m_limits.maxWebSocketBacklogBytes) {
        _abandon(socket);
        return;
    }
    socket->sendTextMessage(text);
}

void WsHub::_onText(QWebSocket *socket, const QString &message)
{
    // Anything but a well-formed ping is ignored; a bad frame never closes the socket.
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8());
    if (!doc.isObject())
        return;
    if (doc.object().value(QLatin1String("event")).toString() != QLatin1String("ping"))
        return;
    ++m_pings;
    const auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    // One pong waits at a time: a client that pings without reading gets no more.
    if (_unsent(*it) == 0)
        it->pongQueued = false;
    if (it->pongQueued)
        return;
    it->pongQueued = true;
    _send(socket, QStringLiteral("{\"event\":\"pong\"}"));
}

void WsHub::_forget(QWebSocket *socket)
{
    const auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    // remove(key, value) takes out only this socket's pair and leaves the account's other sockets
    // in place.
    m_byUser.remove(it->userId, socket);
    m_byAddress.remove(it->address, socket);
    if (it->idle)
        it->idle->stop();
    m_peers.erase(it);
}

void WsHub::_remove(QWebSocket *socket)
{
    if (!m_peers.contains(socket))
        return;
    _forget(socket);
    socket->deleteLater();
}

void WsHub::_drop(QWebSocket *socket, const QString &reason)
{
    if (!m_peers.contains(socket))
        return;
    _forget(socket);
    // After this, neither _remove nor the text handler reaches the hub from this socket.
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    // A peer that never answers the close handshake is cut off.
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
}

void WsHub::_abandon(QWebSocket *socket)
{
    const auto it = m_peers.constFind(socket);
    if (it == m_peers.cend())
        return;
    // The pointer is copied before _forget erases the peer that holds it.
    const QPointer<QAbstractSocket> transport = it->transport;
    _forget(socket);
    socket->disconnect(this);
    // What it holds unsent goes with it, now.
    if (transport)
        transport->abort();
    socket->abort();
    socket->deleteLater();
}

void WsHub::sendToUser(const QString &userId, const char *event, const QByteArray &dataJson)
{
    // The list is a copy, because _send may abandon a socket and change m_byUser during the loop.
    const QList<QWebSocket *> sockets = m_byUser.values(userId);
    if (sockets.isEmpty())
        return;
    const QString text = QString::fromUtf8(frame(event, dataJson));
    for (QWebSocket *s : sockets)
        _send(s, text);
}

void WsHub::closeUser(const QString &userId)
{
    // The copy is needed because _drop removes entries from m_byUser while the loop runs.
    const auto sockets = m_byUser.values(userId);
    for (QWebSocket *s : sockets)
        _drop(s);
}

void WsHub::closeSessions(const QStringList &tokenHashes)
{
    QList<QWebSocket *> sockets;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        // These are compared with the hashes secretHash produced in accept.
        if (tokenHashes.contains(it->session))
            sockets.append(it.key());
    }
    for (QWebSocket *s : sockets)
        _drop(s);
}

int WsHub::connectionCount(const QString &userId) const
{
    return int(m_byUser.count(userId));
}

qint64 WsHub::unsentBytes(const QString &userId) const
{
    qint64 n = 0;
    for (QWebSocket *s : m_byUser.values(userId))
        n += _unsent(m_peers.value(s));
    return n;
}

} // namespace karvo::server
