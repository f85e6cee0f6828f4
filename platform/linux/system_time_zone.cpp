/*
 * Reports the system's time zone identifier as Qt reads it, throwing when there is none.
 */
#include "system_time_zone.h"

#include <QTimeZone>

#include <stdexcept>

namespace karvo {

QCoro::Task<QByteArray> SystemTimeZone::localTimeZoneName()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty())
        throw std::runtime_error("the system names no local time zone");
    co_return id;
}

} // namespace karvo
