#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace karvo::test {

// org.freedesktop.Notifications on its own connection to the (private) session bus, as a
// desktop's notification daemon would be. Records every call; sends the daemon's signals on
// request.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("body"),
                                                                QStringLiteral("actions"),
                                                                QStringLiteral("body-markup")});
    ~FakeNotificationServer() override;

    // Takes the service name; false when there is no session bus or the name is taken.
    bool start();

    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Notification> notifications;
    QList<uint> closed;

    void invokeAction(uint id, const QString &action);
    void closedByUser(uint id);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);

private:
    void _emit(const QString &name, const QVariantList &args);

    QDBusConnection m_bus;
    QStringList m_capabilities;
    uint m_nextId = 1;
};

// org.freedesktop.login1 as far as sleep goes, on its own connection.
class FakeLogin : public QObject {
    Q_OBJECT
public:
    FakeLogin();
    ~FakeLogin() override;
    bool start();
    void prepareForSleep(bool start);

private:
    QDBusConnection m_bus;
};

} // namespace karvo::test
