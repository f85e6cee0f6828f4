#include "services/notification_service.h"

namespace karvo {

NotificationService::NotificationService(QObject *parent) : QObject(parent) {}

NotificationService::~NotificationService() = default;

void NotificationService::setOpenTaskDate(std::optional<QDateTime> date)
{
    m_openTaskDate = std::move(date);
    Q_EMIT openTaskDateChanged();
}

} // namespace karvo
