/*
 * Publishes the badge as a LauncherEntry Update signal on the session bus for the app's desktop
 * file; clear sends count 0 with count-visible false. Nothing is sent while the bus is
 * disconnected.
 */
#include "launcher_entry_badge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace karvo {

LauncherEntryBadge::LauncherEntryBadge(QDBusConnection bus) : m_bus(std::move(bus)) {}

void LauncherEntryBadge::setCount(qint64 count)
{
    _update(count, true);
}

void LauncherEntryBadge::clear()
{
    _update(0, false);
}

void LauncherEntryBadge::_update(qint64 count, bool visible)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
    QVariantMap properties;
    // The count travels as a 64-bit integer variant.
    properties.insert(QStringLiteral("count"), QVariant::fromValue(count));
    properties.insert(QStringLiteral("count-visible"), visible);
    signal << QString::fromLatin1(kAppUri) << properties;
    m_bus.send(signal);
}

} // namespace karvo
