#include "services/sync_service.h"

#include "services/session_token.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QCoroSignal>

#include <cstdlib>

namespace karvo {

namespace {
constexpr std::chrono::milliseconds kCloseWait{5'000};
constexpr int kMaxDoublingAttempts = 4; // 1, 2, 4, 8, 16 s, then kMaxDelay
constexpr std::chrono::seconds kMaxDelay{30};
} // namespace

SyncService::SyncService(StorageService &storage, const Settings &settings, Clock &clock)
    : m_storage(storage), m_settings(settings), m_clock(clock),
      m_context(std::make_unique<QObject>())
{
}

QWebSocket &SyncService::_socket()
{
    if (m_socket)
        return *m_socket;
    // Made at the first opening and kept for the run: QWebSocket's constructor loads the TLS
    // backend, which a window without a session (or before its first frame) does not need.
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *ws = m_socket.get();
    QObject *ctx = m_context.get();
    QObject::connect(ws, &QWebSocket::connected, ctx, [this] { _onOpened(); });
    QObject::connect(ws, &QWebSocket::textMessageReceived, ctx, [this](const QString &frame) {
        _onFrame();
        _onMessage(frame);
    });
    // Binary frames are not part of the protocol: dropped, but they show the peer is alive.
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, ctx,
                     [this](const QByteArray &) { _onFrame(); });
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ctx,
                     [this](QAbstractSocket::SocketError) { _onError(); });
    QObject::connect(ws, &QWebSocket::disconnected, ctx, [this] { _onDone(); });
    // The close code and reason are those of the closing that is starting (the peer's close
    // frame, or our own close), also when the socket is used again later.
    QObject::connect(ws, &QWebSocket::aboutToClose, ctx, [this] { _onClosing(); });
    // Certificate errors are never ignored: the handshake fails and error() follows.
    ws->setSslConfiguration(m_settings.sslConfiguration());
    return *ws;
}

SyncService::~SyncService()
{
    m_failureHandled = true;
    m_pingTimer.reset();
    m_reconnectTimer.reset();
    m_openTimer.reset();
    m_pongTimer.reset();
    m_watchTimer.reset();
    if (m_socket) {
        QObject::disconnect(m_socket.get(), nullptr, m_context.get(), nullptr);
        m_socket->abort();
    }
}

bool SyncService::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

SyncService::State SyncService::state() const
{
    if (isConnected())
        return State::open;
    if (!m_session)
        return State::idle;
    return m_reconnectTimer ? State::waiting : State::connecting;
}

QCoro::Task<void> SyncService::connect()
{
    const std::optional<QString> token = sessionToken(m_storage);
    if (!token)
        co_return;
    m_reconnectWanted = true;
    m_reconnectAttempts = 0;
    m_reconnectTimer.reset();
    m_nextAttemptAt.reset();
    // A new session: its first opening is covered by the loads that start with it.
    m_session = true;
    m_openings = 0;
    m_resyncWhenAlive = false;
    if (!m_watchTimer) {
        m_lastWatch = m_clock.now();
        m_watchTimer = m_clock.periodic(kWatchInterval, [this] { _onWatch(); });
    }
    _doConnect(*token);
}

QCoro::Task<void> SyncService::disconnect()
{
    m_reconnectWanted = false;
    m_reconnectTimer.reset();
    _cleanup();
    m_session = false;
    m_watchTimer.reset();
    m_resyncOnGreeting = m_resyncWhenAlive = false;
    m_downSince.reset();
    m_nextAttemptAt.reset();
    _notifyState();
    co_await _closeChannel();
}

void SyncService::checkConnection()
{
    if (!m_session)
        return;
    if (isConnected()) {
        // Alive if anything at all comes back in time; then the gap is resynced.
        m_resyncWhenAlive = true;
        _ping();
        return;
    }
    if (m_reconnectTimer) {
        // Do not sit out the rest of a long delay: the network may well be back. Started
        // from the event loop, as this may run inside another timer's callback.
        m_reconnectTimer =
            m_clock.singleShot(std::chrono::milliseconds(0), [this] { _onReconnectTimer(); });
        m_nextAttemptAt = m_clock.now();
        _notifyState();
    }
    // An opening in progress ends by itself within kOpenTimeout.
}

QCoro::Task<void> SyncService::_closeChannel()
{
    m_failureHandled = true; // the end of this connection is wanted
    m_channelOpen = false;
    QWebSocket *ws = m_socket.get();
    if (!ws || ws->state() == QAbstractSocket::UnconnectedState)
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
    QWebSocket &ws = _socket();
    ws.abort();

    m_channelOpen = true;
    m_failureHandled = false;
    m_openedToken = token;
    m_tokenRefused = false;
    ++m_openings;
    m_resyncOnGreeting = m_openings > 1;
    m_resyncWhenAlive = false;
    m_pongTimer.reset();
    // Armed before open(): a failure reported during open() cancels them again.
    m_pingTimer = m_clock.periodic(kPingInterval, [this] { _ping(); });
    m_openTimer = m_clock.singleShot(kOpenTimeout, [this] { _onOpenTimeout(); });
    _setDown(true);
    _notifyState();
    ws.open(QNetworkRequest(m_settings.webSocketUrl(token)));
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
    m_nextAttemptAt = m_clock.now().addMSecs(delay.count());
}

void SyncService::_spend(std::unique_ptr<ClockTimer> &timer)
{
    // Runs inside the timer's own callback: free its handle after the callback returns.
    if (ClockTimer *spent = timer.release())
        QTimer::singleShot(0, m_context.get(), [spent] { delete spent; });
}

void SyncService::_onReconnectTimer()
{
    _spend(m_reconnectTimer);
    m_nextAttemptAt.reset();
    const std::optional<QString> token = sessionToken(m_storage);
    if (!token || !m_reconnectWanted) {
        // The session ended (e.g. a 401 removed the token): stay down.
        _endSession();
        return;
    }
    _doConnect(*token);
}

void SyncService::_endSession()
{
    m_session = false;
    m_watchTimer.reset();
    m_resyncOnGreeting = m_resyncWhenAlive = false;
    m_downSince.reset();
    m_nextAttemptAt.reset();
    _notifyState();
}

void SyncService::_onOpened()
{
    m_openTimer.reset();
    _setDown(false);
    m_nextAttemptAt.reset();
    _notifyState();
}

// Any frame shows that the connection is alive.
void SyncService::_onFrame()
{
    m_pongTimer.reset();
    if (m_resyncWhenAlive) {
        m_resyncWhenAlive = false;
        _resync();
    }
}

void SyncService::_ping()
{
    if (!isConnected())
        return;
    _send(QJsonObject{{QStringLiteral("event"), QStringLiteral("ping")}});
    if (!m_pongTimer)
        m_pongTimer = m_clock.singleShot(kPongTimeout, [this] { _onPongTimeout(); });
}

void SyncService::_onOpenTimeout()
{
    _spend(m_openTimer);
    if (isConnected())
        return;
    // A server that took the connection and never upgrades it: a failed attempt.
    m_socket->abort();
    _onFailure();
}

void SyncService::_onPongTimeout()
{
    _spend(m_pongTimer);
    if (!isConnected())
        return;
    // Half-open: the peer or the path is gone without a FIN. Only an abort ends it.
    m_socket->abort();
    _onFailure();
}

void SyncService::_onWatch()
{
    const QDateTime now = m_clock.now();
    const qint64 drift = std::abs(m_lastWatch.msecsTo(now) - qint64(kWatchInterval.count()));
    m_lastWatch = now;
    // Timers count running time only: a wall clock far off the interval means the machine
    // slept (or the clock was set), and the connection may have died meanwhile.
    if (drift > kJumpTolerance.count())
        checkConnection();
}

void SyncService::_setDown(bool down)
{
    if (!down)
        m_downSince.reset();
    else if (!m_downSince)
        m_downSince = m_clock.now();
}

void SyncService::_notifyState()
{
    Q_EMIT stateChanged();
}

void SyncService::_resync()
{
    Q_EMIT resyncNeeded();
}

int SyncService::listenerCount() const
{
    return receivers(SIGNAL(eventReceived(QString, QJsonObject)));
}

void SyncService::_onError()
{
    _onFailure();
}

void SyncService::_onDone()
{
    _onFailure();
}

void SyncService::_onClosing()
{
    // The reference server's answer to a token it does not know, before any greeting. A
    // "Too many connections" or a lost network is no refusal of the session.
    m_tokenRefused = m_socket->closeCode() == QWebSocketProtocol::CloseCodePolicyViolated &&
                     m_socket->closeReason() == QLatin1String("Unauthorized");
}

// An opening can report its end twice (error, then disconnected); it counts once.
void SyncService::_onFailure()
{
    if (m_failureHandled)
        return;
    m_failureHandled = true;
    m_channelOpen = false;
    m_resyncWhenAlive = false;
    _cleanup();
    // Only a refusal of the token still stored ends the session: one for a token replaced
    // meanwhile says nothing about the new one.
    if (m_tokenRefused && m_session && sessionToken(m_storage) == m_openedToken) {
        m_tokenRefused = false;
        m_reconnectTimer.reset();
        _endSession();
        Q_EMIT tokenRefused();
        return;
    }
    if (m_session)
        _setDown(true);
    _scheduleReconnect();
    _notifyState();
}

void SyncService::_cleanup()
{
    m_pingTimer.reset();
    m_pongTimer.reset();
    m_openTimer.reset();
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
        // The server follows this connection from now on: what it announced while the
        // channel was down is fetched once.
        if (m_resyncOnGreeting) {
            m_resyncOnGreeting = false;
            _resync();
        }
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

    m_deliveryFailed = false;
    Q_EMIT eventReceived(name, data);
    m_deliveryFailed = false;
}

void SyncService::_send(const QJsonObject &object)
{
    if (!isConnected())
        return;
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace karvo
