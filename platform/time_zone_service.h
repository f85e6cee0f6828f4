#pragma once

#include <QByteArray>
#include <QCoroTask>

namespace karvo {

// The name of the system's local time zone in the IANA database ("Europe/Moscow").
class TimeZoneService {
public:
    virtual ~TimeZoneService() = default;

    // Throws when the system does not say.
    virtual QCoro::Task<QByteArray> localTimeZoneName() = 0;
};

} // namespace karvo
