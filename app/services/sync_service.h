#pragma once

#include "config/settings.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWebSocket;

namespace karvo {

class StorageService;

// The live-update channel: one secure WebSocket to "wss://HOST/ws?token=…" while a session
// exists, a {"event": "ping"} every 25 s while connected, reconnection after a failure with
// delays of 1, 2, 4, 8, 16, then 30 s (a "connected" frame starts the series again), and
// every other event handed to the listeners in the order they were added. Bad frames are
// dropped; no failure reaches the callers. The address carries the token and is never
// printed.
//
// A bad network must not leave it hanging: an opening that gets no upgrade within 10 s is a
// failed attempt, and a connection that answers a ping with no frame at all within 10 s is
// taken as lost (half-open: no FIN ever comes) and opened again. A jump of the wall clock
// (a resume from sleep, or the clock set) checks the connection at once. Events sent while
// the channel was down are never replayed, so after every opening but the session's first
// one, and after a resume, the resync listeners are called once to reload what is shown.
//
// A server that refuses the token at an opening closes the connection with 1008
// "Unauthorized": the session is over, so the channel stays down (no reconnection with a dead
// token) and the refusal listeners are called, as a 401 on a REST call ends the session. Any
// other end of a connection, however it comes, is an ordinary failure and is retried.
//
// The listeners are a list of our own rather than a Qt signal: a listener that throws, or that
// adds or removes a listener while a frame is handed out, ends that frame's delivery, which a
// signal's connections cannot express.
class SyncService {
public:
    using Listener = std::function<void(const QString &event, const QJsonObject &data)>;

    static constexpr std::chrono::milliseconds kPingInterval{25'000};
    // The longest wait for the upgrade of an opening.
    static constexpr std::chrono::milliseconds kOpenTimeout{10'000};
    // The longest wait for any frame after a ping.
    static constexpr std::chrono::milliseconds kPongTimeout{10'000};
    // How often the wall clock is compared with the running time, and how far apart they
    // may drift before the connection is checked.
    static constexpr std::chrono::milliseconds kWatchInterval{3'000};
    static constexpr std::chrono::milliseconds kJumpTolerance{5'000};

    enum class State {
        idle,       // no session, or after disconnect()
        connecting, // an opening runs
        open,       // the WebSocket is open
        waiting,    // down; the next attempt is at nextAttemptAt()
    };

    SyncService(StorageService &storage, const Settings &settings, Clock &clock = Clock::system());
    ~SyncService();
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    // Opens the channel when a usable token is stored (see sessionToken()); completes once
    // the opening has started.
    QCoro::Task<void> connect();
    // Closes the channel and stops reconnecting until the next connect().
    QCoro::Task<void> disconnect();

    // A listener is known by its object and operation: the same pair given to
    // removeListener() removes it. Adding a pair that is already there does nothing.
    template <typename T, typename Method> void addListener(T *object, Method method)
    {
        _add(object, _methodKey(method), [object, method](const QString &e, const QJsonObject &d) {
            std::invoke(method, object, e, d);
        });
    }
    template <typename T, typename Method> void removeListener(T *object, Method method)
    {
        _remove(object, _methodKey(method));
    }
    // The same for listeners that are not member functions: operation is any name unique
    // for the object.
    void addListener(const void *object, const QByteArray &operation, Listener listener)
    {
        _add(object, operation, std::move(listener));
    }
    void removeListener(const void *object, const QByteArray &operation)
    {
        _remove(object, operation);
    }
    qsizetype listenerCount() const { return m_listeners.size(); }

    // Called after every change of state() (or of downSince() and nextAttemptAt()); known
    // by object like the listeners above.
    void addStateListener(const void *object, std::function<void()> fn);
    void removeStateListener(const void *object);
    // Called once after a gap in the channel (see above): reload what the user sees.
    void addResyncListener(const void *object, std::function<void()> fn);
    void removeResyncListener(const void *object);
    // Called when the server refused the stored token at an opening (see above).
    void addRefusalListener(const void *object, std::function<void()> fn);
    void removeRefusalListener(const void *object);

    // True while the WebSocket is open.
    bool isConnected() const;
    State state() const;
    // Since when a wanted channel has not been open (the session's start or the loss of
    // the connection); nullopt while it is open or not wanted.
    std::optional<QDateTime> downSince() const { return m_downSince; }
    // When the next opening starts, while one is scheduled.
    std::optional<QDateTime> nextAttemptAt() const { return m_nextAttemptAt; }
    // Reconnections scheduled since the last reset (for tests and diagnostics).
    int reconnectAttempts() const { return m_reconnectAttempts; }

    // Checks the channel now instead of at the next ping (after a resume from sleep): an
    // open connection is pinged and must answer within kPongTimeout, a pending reconnection
    // starts at once. The gap is then resynced once.
    void checkConnection();

private:
    struct Entry {
        const void *object;
        QByteArray operation;
        Listener fn;
    };
    struct Hook {
        const void *object;
        std::function<void()> fn;
    };

    template <typename Method> static QByteArray _methodKey(Method method)
    {
        QByteArray key(sizeof(Method), Qt::Uninitialized);
        std::memcpy(key.data(), &method, sizeof(Method));
        return key;
    }
    void _add(const void *object, const QByteArray &operation, Listener fn);
    void _remove(const void *object, const QByteArray &operation);

    QWebSocket &_socket();
    void _doConnect(QString token);
    void _scheduleReconnect();
    void _onReconnectTimer();
    void _onOpened();
    void _onFrame();
    void _onMessage(const QString &frame);
    void _onError();
    void _onDone();
    void _onClosing();
    void _onFailure();
    void _cleanup();
    void _send(const QJsonObject &object);
    void _ping();
    void _onOpenTimeout();
    void _onPongTimeout();
    void _onWatch();
    void _endSession();
    void _setDown(bool down);
    void _notifyState();
    void _resync();
    static void _callHooks(const QList<Hook> &hooks);
    // Frees the handle of a single-shot timer from inside its own callback.
    void _spend(std::unique_ptr<ClockTimer> &timer);
    QCoro::Task<void> _closeChannel();

    StorageService &m_storage;
    Settings m_settings;
    Clock &m_clock;
    std::unique_ptr<QObject> m_context;   // receiver of the socket's signals
    std::unique_ptr<QWebSocket> m_socket; // made at the first opening
    bool m_channelOpen = false;           // an opening was started and not yet given up
    bool m_failureHandled = true;         // the current opening's failure was already acted on
    std::unique_ptr<ClockTimer> m_pingTimer;
    std::unique_ptr<ClockTimer> m_reconnectTimer;
    std::unique_ptr<ClockTimer> m_openTimer;  // the upgrade must come before it fires
    std::unique_ptr<ClockTimer> m_pongTimer;  // a frame must come before it fires
    std::unique_ptr<ClockTimer> m_watchTimer; // compares the wall clock with running time
    QDateTime m_lastWatch;
    bool m_reconnectWanted = true;
    int m_reconnectAttempts = 0;
    // A session wants the channel: from connect() until disconnect() or the token is gone.
    bool m_session = false;
    // Openings started in this session; every one after the first resyncs when greeted.
    int m_openings = 0;
    bool m_resyncOnGreeting = false;
    // A resume check is waiting for a sign of life; it resyncs when one comes.
    bool m_resyncWhenAlive = false;
    std::optional<QDateTime> m_downSince;
    std::optional<QDateTime> m_nextAttemptAt;
    QList<Entry> m_listeners;
    quint64 m_listenerGeneration = 0;
    QList<Hook> m_stateListeners;
    QList<Hook> m_resyncListeners;
    QList<Hook> m_refusalListeners;
    // The token of the current opening, and whether the server closed that opening because
    // it refused the token.
    QString m_openedToken;
    bool m_tokenRefused = false;
};

} // namespace karvo
