/*
 * Serves the desktop portal's GlobalShortcuts methods from a virtual object on a private, named
 * connection, and records what clients ask for in public fields that tests read afterwards.
 * start() connects and registers the object and the portal's service name; handleMessage() then
 * answers CreateSession, BindShortcuts and Session.Close. The two request methods reply at once
 * with a request path built by _requestPath(), and then send the Response signal on a zero-delay
 * timer through _respond(). activate() lets a test send the Activated signal that a pressed
 * shortcut would cause.
 */
#include "fake_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace karvo::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionRoot = QStringLiteral("/org/freedesktop/portal/desktop/session/");
} // namespace

// The connection name includes this object's address, so two fakes alive in one process never
// share a named connection. _bus stays an unconnected placeholder until start().
FakeShortcutsPortal::FakeShortcutsPortal()
    : _name(QStringLiteral("karvo-fake-shortcuts-%1").arg(quintptr(this))), _bus(QString())
{
}

FakeShortcutsPortal::~FakeShortcutsPortal()
{
    // Unregistering happens only on a live connection. The named connection is then dropped, so a
    // later instance starts on a fresh one.
    if (_bus.isConnected()) {
        _bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
        _bus.unregisterService(kService);
    }
    QDBusConnection::disconnectFromBus(_name);
}

bool FakeShortcutsPortal::start()
{
    // SubPath also routes every path below kPath to handleMessage, including the session paths
    // under kSessionRoot that receive Close.
    _bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, _name);
    return _bus.isConnected() &&
           _bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) &&
           _bus.registerService(kService);
}

// Gives no introspection data; clients call the methods by name.
QString FakeShortcutsPortal::introspect(const QString &) const
{
    return {};
}

QString FakeShortcutsPortal::_requestPath(const QDBusMessage &message, const QVariantMap &options)
{
    // Uses the sender's unique name without its first character, with dots turned to underscores.
    // For example ":1.42" with handle_token "t7" gives ".../request/1_42/t7".
    QString sender = message.service().mid(1);
    sender.replace(u'.', u'_');
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void FakeShortcutsPortal::_respond(const QString &requestPath, uint code,
                                   const QVariantMap &results)
{
    // After the method's reply, as the real portal answers.
    QTimer::singleShot(0, this, [this, requestPath, code, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            requestPath, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << code << results;
        _bus.send(signal);
    });
}

bool FakeShortcutsPortal::handleMessage(const QDBusMessage &message,
                                        const QDBusConnection &connection)
{
    const QList<QVariant> args = message.arguments();
    if (message.path() == kPath && message.interface() == kInterface &&
        message.member() == u"CreateSession" && args.size() == 1) {
        const QVariantMap options = qdbus_cast<QVariantMap>(args.at(0));
        lastSessionToken = options.value(QStringLiteral("session_handle_token")).toString();
        // Numbers sessions by how many have been opened so far: the first is ".../session/s1", the
        // second "s2". Closed sessions stay in openSessions, so a number is never reused.
        const QString session = kSessionRoot + QStringLiteral("s%1").arg(openSessions.size() + 1);
        openSessions << session;
        const QString request = _requestPath(message, options);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The real portal hands the session handle over as a string.
        _respond(request, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    if (message.path() == kPath && message.interface() == kInterface &&
        message.member() == u"BindShortcuts" && args.size() == 4) {
        const QString session = args.at(0).value<QDBusObjectPath>().path();
        // Reads the shortcuts argument as an array of (id, properties) structures. Each one
        // becomes a Bound entry tied to the session in the first argument.
        const QDBusArgument list = args.at(1).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Bound entry;
            entry.session = session;
            list.beginStructure();
            list >> entry.id >> entry.properties;
            list.endStructure();
            bound << entry;
        }
        list.endArray();
        // The options are the fourth argument; the third, the parent window, is ignored.
        const QString request = _requestPath(message, qdbus_cast<QVariantMap>(args.at(3)));
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        _respond(request, bindResponse, {});
        return true;
    }
    // Any Close on a path under the session root is recorded and answered with an empty reply,
    // whether or not that session was opened here.
    if (message.path().startsWith(kSessionRoot) && message.member() == u"Close") {
        closedSessions << message.path();
        connection.send(message.createReply());
        return true;
    }
    // Anything else is left unhandled.
    return false;
}

void FakeShortcutsPortal::activate(const QString &session, const QString &shortcutId)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
    // Sends the session as an object path, then the shortcut id, a fixed timestamp of 1 and empty
    // options. There is no destination, so every listener on the bus receives it.
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutId << quint64(1)
           << QVariantMap();
    _bus.send(signal);
}

} // namespace karvo::test
