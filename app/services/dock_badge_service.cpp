#include "services/dock_badge_service.h"

#include "platform/method_channel.h"

#include <QCborMap>

namespace karvo {

DockBadgeService::DockBadgeService(MethodChannels *channels) : m_channels(channels) {}

QCoro::Task<void> DockBadgeService::setBadge(int count)
{
    if (!m_channels)
        co_return;
    try {
        QCborMap arguments;
        arguments.insert(QStringLiteral("count"), count);
        co_await m_channels->invokeMethod(QStringLiteral("karvo/dock_badge"),
                                          QStringLiteral("setBadge"), arguments);
    } catch (...) {
        // The badge is a hint; the app goes on without it.
    }
}

} // namespace karvo
