/*
 * Decodes badge calls from a method channel by checking the method name and that the arguments are
 * a map holding an integer "count", then sets or clears the badge. The installed handler holds the
 * badge by reference.
 */
#include "dock_badge_channel.h"

#include <QCborMap>

namespace karvo {

MethodResponse handleDockBadgeCall(const QString &method, const QCborValue &arguments,
                                   DockBadge &badge)
{
    if (method != QLatin1String("setBadge"))
        return MethodResponse::notImplemented();
    const QCborValue count =
        arguments.isMap() ? arguments.toMap().value(QStringLiteral("count")) : QCborValue();
    if (!count.isInteger())
        return MethodResponse::error(QStringLiteral("BAD_ARGS"));
    // A count of 0 or -3 clears the badge; a count of 5 sets 5.
    if (count.toInteger() < 1)
        badge.clear();
    else
        badge.setCount(count.toInteger());
    return MethodResponse::success();
}

void installDockBadgeChannel(MethodChannels &channels, DockBadge &badge)
{
    channels.setHandler(QString::fromLatin1(kDockBadgeChannel),
                        [&badge](const QString &method, const QCborValue &arguments) {
                            return handleDockBadgeCall(method, arguments, badge);
                        });
}

} // namespace karvo
