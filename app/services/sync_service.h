#pragma once

#include "config/settings.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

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
// The listeners are a list of our own rather than a Qt signal: a listener that throws, or that
// adds or removes a listener while a frame is handed out, ends that frame's delivery, which a
// signal's connections cannot express.
class SyncService {
public:
    using Listener = std::function<void(const QString &event, const QJsonObject &data)>;

    static constexpr std::chrono::milliseconds kPingInterval{25'000};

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

    // True while the WebSocket is open.
    bool isConnected() const;
    // Reconnections scheduled since the last reset (for tests and diagnostics).
    int reconnectAttempts() const { return m_reconnectAttempts; }

private:
    struct Entry {
        const void *object;
        QByteArray operation;
        Listener fn;
    };

    template <typename Method> static QByteArray _methodKey(Method method)
    {
        QByteArray key(sizeof(Method), Qt::Uninitialized);
        std::memcpy(key.data(), &method, sizeof(Method));
        return key;
    }
    void _add(const void *object, const QByteArray &operation, Listener fn);
    void _remove(const void *object, const QByteArray &operation);

    void _doConnect(QString token);
    void _scheduleReconnect();
    void _onReconnectTimer();
    void _onMessage(const QString &frame);
    void _onError();
    void _onDone();
    void _onFailure();
    void _cleanup();
    void _send(const QJsonObject &object);
    QCoro::Task<void> _closeChannel();

    StorageService &m_storage;
    Settings m_settings;
    Clock &m_clock;
    std::unique_ptr<QObject> m_context; // receiver of the socket's signals
    std::unique_ptr<QWebSocket> m_socket;
    bool m_channelOpen = false;   // an opening was started and not yet given up
    bool m_failureHandled = true; // the current opening's failure was already acted on
    bool m_closing = false;       // our own abort()/close(): its signals are not failures
    std::unique_ptr<ClockTimer> m_pingTimer;
    std::unique_ptr<ClockTimer> m_reconnectTimer;
    bool m_reconnectWanted = true;
    bool m_sslConfigured = false;
    int m_reconnectAttempts = 0;
    QList<Entry> m_listeners;
    quint64 m_listenerGeneration = 0;
};

} // namespace karvo
