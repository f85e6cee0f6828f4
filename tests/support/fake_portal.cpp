/*
 * Serves the portal's Settings calls from a private session-bus connection. start() opens it,
 * exports the scriptable Read and ReadOne slots at the portal path and then claims the service
 * name; the destructor gives both back. Both reads count themselves in reads and answer only
 * appearance/color-scheme. setColorScheme() stores the scheme before it broadcasts SettingChanged,
 * so a read made after the signal sees the new value.
 */
#include "fake_portal.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace karvo::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

// The connection name carries this object's address, so two live fakes never share one named
// connection; m_bus stays unconnected until start().
FakePortal::FakePortal(uint scheme)
    : m_scheme(scheme), m_name(QStringLiteral("karvo-fake-portal-%1").arg(quintptr(this))),
      m_bus(QString())
{
}

FakePortal::~FakePortal()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(kService);
    }
    QDBusConnection::disconnectFromBus(m_name);
}

bool FakePortal::start()
{
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
    return m_bus.isConnected() &&
           m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots) &&
           m_bus.registerService(kService);
}

void FakePortal::setColorScheme(uint scheme)
{
    m_scheme = scheme;
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
}

void FakePortal::announce(const QString &ns, const QString &key, uint value)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    m_bus.send(signal);
}

bool FakePortal::_isColorScheme(const QString &ns, const QString &key)
{
    if (ns == u"org.freedesktop.appearance" && key == u"color-scheme")
        return true;
    // QDBusContext sends this as the reply to the current call and drops the slot's own return
    // value, so this helper only works from inside Read or ReadOne.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return false;
}

QDBusVariant FakePortal::Read(const QString &ns, const QString &key)
{
    ++reads;
    if (!_isColorScheme(ns, key))
        return {};
    // The first version wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
}

QDBusVariant FakePortal::ReadOne(const QString &ns, const QString &key)
{
    ++reads;
    // With hasReadOne false, the call fails as a method the service does not have, yet it is still
    // counted in reads.
    if (!hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
        return {};
    }
    if (!_isColorScheme(ns, key))
        return {};
    return QDBusVariant(m_scheme);
}

} // namespace karvo::test
