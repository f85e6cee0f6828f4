#pragma once

#include "platform/time_zone_service.h"

namespace karvo {

// The zone Qt reads from the system (TZ, /etc/localtime, timedated).
class SystemTimeZone final : public TimeZoneService {
public:
    QCoro::Task<QByteArray> localTimeZoneName() override;
};

} // namespace karvo
