#pragma once

#include "config/settings.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace karvo {

class StorageService;

// The live-update channel: one secure WebSocket to "wss://HOST/ws?token=…" while a session
// exists, a {"event": "ping"} every 25 s while connected, reconnection after a failure with
// delays of 1, 2, 4, 8, 16, then 30 s (a "connected" frame starts the series again), and
// every other event emitted as eventReceived. Bad frames are
// dropped; no failure reaches the callers. The address carries the token and is never
// printed.
//
// A bad network must not leave it hanging: an opening that gets no upgrade within 10 s is a
// failed attempt, and a connection that answers a ping with no frame at all within 10 s is
// taken as lost (half-open: no FIN ever comes) and opened again. A jump of the wall clock
// (a resume from sleep, or the clock set) checks the connection at once. Events sent while
// the channel was down are never replayed, so after every opening but the session's first
// one, and after a resume, resyncNeeded is emitted once to reload what is shown.
//
// A server that refuses the token at an opening closes the connection with 1008
// "Unauthorized": the session is over, so the channel stays down (no reconnection with a dead
// token) and tokenRefused is emitted, as a 401 on a REST call ends the session. Any
// other end of a connection, however it comes, is an ordinary failure and is retried.
//
// Events, state changes, resyncs and refusals are signals: a receiver connects with itself as
// the context, so that it is never called once it is gone, and one disconnected or destroyed
// by an earlier receiver of the same emission is not called either. Receivers must not throw
// (an exception may not cross a signal); addListener() connects an operation that may, and a
// failure there ends that event's delivery to the listeners added after it.
class SyncService : public QObject {
    Q_OBJECT
public:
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

    // Connects an event operation of receiver that may throw (a state object's decoder): the
    // events reach it in the order receivers connected, until receiver is destroyed or the
    // connection is broken.
    template <typename T>
    QMetaObject::Connection addListener(T *receiver,
                                        void (T::*method)(const QString &, const QJsonObject &))
    {
        return QObject::connect(this, &SyncService::eventReceived, receiver,
                                [this, receiver, method](const QString &e, const QJsonObject &d) {
                                    if (m_deliveryFailed)
                                        return;
                                    try {
                                        (receiver->*method)(e, d);
                                    } catch (...) {
                                        m_deliveryFailed = true;
                                    }
                                });
    }
    // The receivers of eventReceived.
    int listenerCount() const;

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

Q_SIGNALS:
    // A server event other than the greeting and the answer to a ping.
    void eventReceived(const QString &event, const QJsonObject &data);
    // After every change of state() (or of downSince() and nextAttemptAt()).
    void stateChanged();
    // Once after a gap in the channel (see above): reload what the user sees.
    void resyncNeeded();
    // The server refused the stored token at an opening (see above).
    void tokenRefused();

private:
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
    // A receiver of the event being delivered failed: the rest do not get it.
    bool m_deliveryFailed = false;
    // The token of the current opening, and whether the server closed that opening because
    // it refused the token.
    QString m_openedToken;
    bool m_tokenRefused = false;
};

} // namespace karvo
