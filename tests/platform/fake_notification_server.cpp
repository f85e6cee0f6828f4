/*
 * Acts as the desktop notification service and the login manager on the session bus for tests.
 * FakeNotificationServer exports its slots at the notification path and claims the service name in
 * start(). It records Notify and CloseNotification calls in its notifications and closed lists,
 * while invokeAction and closedByUser let a test send the signals a server would. FakeLogin only
 * claims the login name and sends PrepareForSleep on demand. Each destructor releases what start()
 * registered and drops its named connection.
 */
#include "fake_notification_server.h"

#include <QDBusMessage>

namespace karvo::test {
namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kLogin = "org.freedesktop.login1";

// A distinct connection name opens a separate session-bus connection, so each fake gets a bus name
// apart from the process's default connection.
QDBusConnection ownConnection(const QString &name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}
} // namespace

FakeNotificationServer::FakeNotificationServer(QStringList capabilities)
    : m_bus(ownConnection(QStringLiteral("fake-notification-server"))),
      m_capabilities(std::move(capabilities))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterObject(QString::fromLatin1(kPath));
    m_bus.unregisterService(QString::fromLatin1(kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
}

bool FakeNotificationServer::start()
{
    // The object is exported before the name is claimed. start() returns false if any step fails,
    // including a missing bus connection.
    return m_bus.isConnected() &&
           m_bus.registerObject(QString::fromLatin1(kPath), this,
                                QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(QString::fromLatin1(kService));
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints,
                                    int timeout)
{
    // A nonzero replacesId keeps that id, so a replacement is appended as a new record sharing the
    // old id. Only fresh notifications consume m_nextId.
    const uint id = replacesId ? replacesId : m_nextId++;
    notifications.append(
        Notification{id, appName, replacesId, appIcon, summary, body, actions, hints, timeout});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closed.append(id);
    // CloseNotification and closedByUser send NotificationClosed with different reason values, so
    // a listener can tell the two apart.
    _emit(QStringLiteral("NotificationClosed"), {id, 3u});
}

void FakeNotificationServer::invokeAction(uint id, const QString &action)
{
    _emit(QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationServer::closedByUser(uint id)
{
    _emit(QStringLiteral("NotificationClosed"), {id, 2u});
}

void FakeNotificationServer::_emit(const QString &name, const QVariantList &args)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kService), name);
    signal.setArguments(args);
    m_bus.send(signal);
}

FakeLogin::FakeLogin() : m_bus(ownConnection(QStringLiteral("fake-login"))) {}

FakeLogin::~FakeLogin()
{
    m_bus.unregisterService(QString::fromLatin1(kLogin));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-login"));
}

bool FakeLogin::start()
{
    return m_bus.isConnected() && m_bus.registerService(QString::fromLatin1(kLogin));
}

void FakeLogin::prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    // The bool is the signal's only argument.
    signal << start;
    m_bus.send(signal);
}

} // namespace karvo::test
