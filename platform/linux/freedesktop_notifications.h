#pragma once

#include "platform/listener_list.h"
#include "platform/local_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class QDBusMessage;

namespace karvo {

// Desktop notifications through org.freedesktop.Notifications on the session bus. A click
// arrives as ActionInvoked with the "default" action; the app's identifiers are mapped to
// the server's own. Wake-ups come from logind's PrepareForSleep on the system bus, where
// there is one.
class FreedesktopNotifications final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr auto kInterface = "org.freedesktop.Notifications";

    // The buses are parameters so that tests can put a fake server and a fake logind on a
    // private bus.
    explicit FreedesktopNotifications(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                      QDBusConnection systemBus = QDBusConnection::systemBus(),
                                      QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    QCoro::Task<bool> initialize() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<void> show(LocalNotification notification) override;
    QCoro::Task<void> close(int id) override;
    std::unique_ptr<Subscription> subscribeClicks(std::function<void(QString)> fn) override;
    std::unique_ptr<Subscription> subscribeWake(std::function<void()> fn) override;

    // Whether the signal subscriptions were accepted by the bus.
    bool isListeningForClicks() const { return m_clicksConnected; }
    bool isListeningForSleep() const { return m_sleepConnected; }

private Q_SLOTS:
    void _onActionInvoked(const QDBusMessage &message);
    void _onNotificationClosed(const QDBusMessage &message);
    void _onPrepareForSleep(const QDBusMessage &message);

private:
    QCoro::Task<QStringList> _capabilities();

    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_clicksConnected = false;
    bool m_sleepConnected = false;
    std::optional<bool> m_bodyMarkup;
    // The server's id of each shown notification by the app's id, and back.
    QHash<int, uint> m_serverIds;
    struct Shown {
        int id = 0;
        QString payload;
    };
    QHash<uint, Shown> m_shown;

    ListenerList<QString> m_clickListeners;
    ListenerList<> m_wakeListeners;
};

} // namespace karvo
