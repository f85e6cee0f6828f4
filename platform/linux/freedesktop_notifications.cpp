/*
 * Shows desktop notifications through the notification server on the session bus and passes their
 * clicks and the machine's wake-ups to listeners. initialize subscribes to the server's click and
 * close signals and to logind's sleep signal, then learns whether the server takes body markup,
 * which decides whether show escapes bodies. show and close keep two maps in step: m_serverIds
 * from the app's id to the server's, and m_shown from the server's id back to the app's id and
 * payload. Incoming signals are looked up in m_shown, so signals for notifications this object did
 * not show are ignored.
 */
#include "freedesktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>
#include <QVariantMap>
#include <QCoroDBusPendingCall>

#include <stdexcept>

namespace karvo {
namespace {

// logind's manager object, whose PrepareForSleep signal on the system bus reports suspend and
// resume.
constexpr auto kLoginService = "org.freedesktop.login1";
constexpr auto kLoginPath = "/org/freedesktop/login1";
constexpr auto kLoginInterface = "org.freedesktop.login1.Manager";
// How long a call to the notification server may take before it counts as failed.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotifications::kService),
                                          QString::fromLatin1(FreedesktopNotifications::kPath),
                                          QString::fromLatin1(FreedesktopNotifications::kInterface),
                                          method);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection sessionBus,
                                                   QDBusConnection systemBus, QObject *parent)
    : QObject(parent), m_session(std::move(sessionBus)), m_system(std::move(systemBus))
{
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

// True only when the click signals are connected and GetCapabilities was answered while this
// object lived; a failed sleep subscription does not change the result. A repeated call connects
// only what is still missing.
QCoro::Task<bool> FreedesktopNotifications::initialize()
{
    // Slots take the whole message: Qt refuses some typed signatures without a word, so
    // every connect is checked.
    if (m_session.isConnected() && !m_clicksConnected) {
        const QString service = QString::fromLatin1(kService);
        const QString path = QString::fromLatin1(kPath);
        const QString iface = QString::fromLatin1(kInterface);
        m_clicksConnected = m_session.connect(service, path, iface, QStringLiteral("ActionInvoked"),
                                              this, SLOT(_onActionInvoked(QDBusMessage)));
        // Both signals or neither: when NotificationClosed cannot be connected, ActionInvoked is
        // disconnected again, so m_clicksConnected never stands for half a subscription.
        if (m_clicksConnected &&
            !m_session.connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
                               SLOT(_onNotificationClosed(QDBusMessage)))) {
            m_session.disconnect(service, path, iface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(_onActionInvoked(QDBusMessage)));
            m_clicksConnected = false;
        }
    }
    if (m_system.isConnected() && !m_sleepConnected) {
        // Absent (containers, other init systems): the app's periodic check still notices
        // the jump of the clock after a sleep.
        m_sleepConnected = m_system.connect(
            QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
            QString::fromLatin1(kLoginInterface), QStringLiteral("PrepareForSleep"), this,
            SLOT(_onPrepareForSleep(QDBusMessage)));
    }
    if (!m_clicksConnected)
        co_return false;
    // The QPointer becomes null if the object is destroyed during the await, and no member is read
    // then.
    QPointer<FreedesktopNotifications> self(this);
    co_await _capabilities();
    co_return self &&m_bodyMarkup.has_value();
}

// Records whether the server supports body markup. A timeout, an error or empty reply, or
// destruction of this object returns an empty list and leaves m_bodyMarkup unchanged, so the next
// caller asks again.
QCoro::Task<QStringList> FreedesktopNotifications::_capabilities()
{
    QPointer<FreedesktopNotifications> self(this);
    const QDBusMessage reply =
        co_await qCoro(QDBusPendingCall(m_session.asyncCall(
                           notificationsCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs)))
            .waitForFinished();
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    const QStringList caps = reply.arguments().constFirst().toStringList();
    m_bodyMarkup = caps.contains(QStringLiteral("body-markup"));
    co_return caps;
}

// Succeeds once the server has answered GetCapabilities; a known answer is not asked for again.
QCoro::Task<bool> FreedesktopNotifications::requestPermission()
{
    // The desktop asks nobody: notifications are allowed whenever a server answers.
    if (!m_bodyMarkup)
        co_await _capabilities();
    co_return m_bodyMarkup.has_value();
}

QCoro::Task<std::optional<QString>> FreedesktopNotifications::launchPayload()
{
    // A click reaches only a running program here; none ever launches it.
    co_return std::nullopt;
}

// Throws std::runtime_error when the server refuses the notification or does not answer within
// kCallTimeoutMs.
QCoro::Task<void> FreedesktopNotifications::show(LocalNotification notification)
{
    QPointer<FreedesktopNotifications> self(this);
    if (!m_bodyMarkup)
        co_await _capabilities();
    if (!self)
        co_return;
    // Servers with markup would read a task title such as "a <b> c" as markup.
    const QString body =
        m_bodyMarkup.value_or(false) ? notification.body.toHtmlEscaped() : notification.body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("karvo"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));

    const QString action =
        notification.actionLabel.isEmpty() ? QStringLiteral("Open") : notification.actionLabel;
    // Notify's arguments in order: app name, the id to replace (0 asks for a new notification),
    // icon, summary, body, the action key and label pair, hints, and an expiry of -1 for the
    // server's default.
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << QStringLiteral("Karvo") << m_serverIds.value(notification.id, 0u)
         << QStringLiteral("karvo") << notification.title << body
         << QStringList{QStringLiteral("default"), action} << hints << qint32(-1);
    const QDBusMessage reply =
        co_await qCoro(QDBusPendingCall(m_session.asyncCall(call, kCallTimeoutMs)))
            .waitForFinished();
    if (!self)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error("the notification server refused the notification: " +
                                 reply.errorMessage().toStdString());
    // Example: app id 7 shown first gets server id 42, giving 7→42 and 42→{7, payload}; showing 7
    // again sends 42 as the id to replace, drops 42 from m_shown and stores whatever id the server
    // returns now.
    const uint serverId = reply.arguments().constFirst().toUInt();
    if (const auto old = m_serverIds.constFind(notification.id); old != m_serverIds.cend())
        m_shown.remove(*old);
    m_serverIds.insert(notification.id, serverId);
    m_shown.insert(serverId, Shown{notification.id, notification.payload});
}

// Unknown ids do nothing. Both mappings go before the call, so the NotificationClosed signal that
// follows finds nothing; the server's reply, error or not, is ignored.
QCoro::Task<void> FreedesktopNotifications::close(int id)
{
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.cend())
        co_return;
    const uint serverId = *it;
    m_serverIds.remove(id);
    m_shown.remove(serverId);
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << serverId;
    co_await qCoro(QDBusPendingCall(m_session.asyncCall(call, kCallTimeoutMs))).waitForFinished();
}

std::unique_ptr<Subscription>
FreedesktopNotifications::subscribeClicks(std::function<void(QString)> fn)
{
    return m_clickListeners.add(std::move(fn));
}

std::unique_ptr<Subscription> FreedesktopNotifications::subscribeWake(std::function<void()> fn)
{
    return m_wakeListeners.add(std::move(fn));
}

// Arguments are the server's id and the action key; only "default" counts, and the listeners get
// the payload that show recorded.
void FreedesktopNotifications::_onActionInvoked(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args.at(1).toString() != QLatin1String("default"))
        return;
    const auto it = m_shown.constFind(args.at(0).toUInt());
    // Another program's notification on a server that broadcasts the signal.
    if (it == m_shown.cend())
        return;
    m_clickListeners.call(it->payload);
}

// Forgets both mappings of a notification the server closed, so a later show of the same app id
// opens a new notification instead of replacing a stale id.
void FreedesktopNotifications::_onNotificationClosed(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.isEmpty())
        return;
    const uint serverId = args.at(0).toUInt();
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.cend())
        return;
    // ActionInvoked comes before NotificationClosed, so the click has been handled.
    m_serverIds.remove(it->id);
    m_shown.erase(it);
}

// logind sends true before suspending and false after resuming; only the resume reaches the wake
// listeners.
void FreedesktopNotifications::_onPrepareForSleep(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // false: the machine has just woken up.
    if (!args.isEmpty() && !args.at(0).toBool())
        m_wakeListeners.call();
}

} // namespace karvo
