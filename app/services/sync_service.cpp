#include "services/sync_service.h"

#include "services/session_token.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QCoroSignal>

namespace karvo {

namespace {
constexpr std::chrono::milliseconds kCloseWait{5'000};
constexpr int kMaxDoublingAttempts = 4; // 1, 2, 4, 8, 16 s, then kMaxDelay
constexpr std::chrono::seconds kMaxDelay{30};
} // namespace

SyncService::SyncService(StorageService &storage, const Settings &settings, Clock &clock)
    : m_storage(storage), m_settings(settings), m_clock(clock),
      m_context(std::make_unique<QObject>()), m_socket(std::make_unique<QWebSocket>())
{
    QWebSocket *ws = m_socket.get();
    QObject *ctx = m_context.get();
    QObject::connect(ws, &QWebSocket::textMessageReceived, ctx,
                     [this](const QString &frame) { _onMessage(frame); });
    // Binary frames are not part of the protocol: dropped.
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, ctx, [](const QByteArray &) {});
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ctx,
                     [this](QAbstractSocket::SocketError) { _onError(); });
    QObject::connect(ws, &QWebSocket::disconnected, ctx, [this] { _onDone(); });
    // Certificate errors are never ignored: the handshake fails and error() follows.
}

SyncService::~SyncService()
{
    m_failureHandled = true;
    QObject::disconnect(m_socket.get(), nullptr, m_context.get(), nullptr);
    m_pingTimer.reset();
    m_reconnectTimer.reset();
    m_socket->abort();
}

bool SyncService::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<void> SyncService::connect()
{
    const std::optional<QString> token = sessionToken(m_storage);
    if (!token)
        co_return;
    m_reconnectWanted = true;
    m_reconnectAttempts = 0;
    m_reconnectTimer.reset();
    _doConnect(*token);
}

QCoro::Task<void> SyncService::disconnect()
{
    m_reconnectWanted = false;
    m_reconnectTimer.reset();
    _cleanup();
    co_await _closeChannel();
}

QCoro::Task<void> SyncService::_closeChannel()
{
    m_failureHandled = true; // the end of this connection is wanted
    m_channelOpen = false;
    QWebSocket *ws = m_socket.get();
    if (ws->state() == QAbstractSocket::UnconnectedState)
        co_return;
    ws->close();
    if (ws->state() != QAbstractSocket::UnconnectedState) {
        QPointer<QWebSocket> alive(ws); // gone with this service at shutdown
        const auto closed = co_await qCoro(ws, &QWebSocket::disconnected, kCloseWait);
        if (!alive)
            co_return;
        if (!closed && ws->state() != QAbstractSocket::UnconnectedState && !m_channelOpen)
            ws->abort();
    }
}

void SyncService::_doConnect(QString token)
{
    // One socket for the whole run: drop whatever it was doing without counting that as a
    // failure of the new opening.
    m_failureHandled = true;
    m_socket->abort();

    m_channelOpen = true;
    m_failureHandled = false;
    // Armed before open(): a failure reported during open() cancels it again.
    m_pingTimer = m_clock.periodic(kPingInterval, [this] {
        _send(QJsonObject{{QStringLiteral("event"), QStringLiteral("ping")}});
    });
    if (!m_sslConfigured) {
        // Set once, at the first opening, so that a start without a session does not load
        // the TLS backend before its first frame.
        m_socket->setSslConfiguration(m_settings.sslConfiguration());
        m_sslConfigured = true;
    }
    m_socket->open(QNetworkRequest(m_settings.webSocketUrl(token)));
}

void SyncService::_scheduleReconnect()
{
    if (!m_reconnectWanted)
        return;
    m_reconnectTimer.reset();
    const std::chrono::milliseconds delay =
        m_reconnectAttempts <= kMaxDoublingAttempts
            ? std::chrono::milliseconds(std::chrono::seconds(1LL << m_reconnectAttempts))
            : std::chrono::milliseconds(kMaxDelay);
    ++m_reconnectAttempts;
    m_reconnectTimer = m_clock.singleShot(delay, [this] { _onReconnectTimer(); });
}

void SyncService::_onReconnectTimer()
{
    // This runs inside the timer's own callback: free its handle after the callback returns.
    if (ClockTimer *spent = m_reconnectTimer.release())
        QTimer::singleShot(0, m_context.get(), [spent] { delete spent; });
    const std::optional<QString> token = sessionToken(m_storage);
    if (!token || !m_reconnectWanted)
        return; // the session ended (e.g. a 401 removed the token): stay down
    _doConnect(*token);
}

void SyncService::_onError()
{
    _onFailure();
}

void SyncService::_onDone()
{
    _onFailure();
}

// An opening can report its end twice (error, then disconnected); it counts once.
void SyncService::_onFailure()
{
    if (m_failureHandled)
        return;
    m_failureHandled = true;
    m_channelOpen = false;
    _cleanup();
    _scheduleReconnect();
}

void SyncService::_cleanup()
{
    m_pingTimer.reset();
}

void SyncService::_onMessage(const QString &frame)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject message = doc.object();
    const QJsonValue event = message.value(QLatin1String("event"));
    if (!event.isString())
        return;
    const QString name = event.toString();
    if (name == QLatin1String("connected")) {
        m_reconnectAttempts = 0;
        return;
    }
    if (name == QLatin1String("pong"))
        return;

    const QJsonValue dataValue = message.value(QLatin1String("data"));
    QJsonObject data;
    if (dataValue.isObject())
        data = dataValue.toObject();
    else if (!dataValue.isUndefined() && !dataValue.isNull())
        return;

    // A listener that fails, or that changes the list, ends the delivery of this frame.
    const quint64 generation = m_listenerGeneration;
    for (qsizetype i = 0; i < m_listeners.size(); ++i) {
        const Listener fn = m_listeners[i].fn;
        try {
            fn(name, data);
        } catch (...) {
            return;
        }
        if (generation != m_listenerGeneration)
            return;
    }
}

void SyncService::_send(const QJsonObject &object)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void SyncService::_add(const void *object, const QByteArray &operation, Listener fn)
{
    for (const Entry &e : m_listeners) {
        if (e.object == object && e.operation == operation)
            return;
    }
    m_listeners.append(Entry{object, operation, std::move(fn)});
    ++m_listenerGeneration;
}

void SyncService::_remove(const void *object, const QByteArray &operation)
{
    const qsizetype removed = m_listeners.removeIf(
        [&](const Entry &e) { return e.object == object && e.operation == operation; });
    if (removed > 0)
        ++m_listenerGeneration;
}

} // namespace karvo
