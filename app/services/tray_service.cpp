#include "services/tray_service.h"

namespace karvo {

TrayService::TrayService(QObject *parent) : QObject(parent) {}

TrayService::~TrayService() = default;

void TrayService::setQuickAddMode(bool on)
{
    if (on == m_quickAddMode)
        return;
    m_quickAddMode = on;
    Q_EMIT quickAddModeChanged(on);
}

QCoro::Task<void> TrayService::cancelQuickAddOnClose()
{
    // The window's saved geometry is restored by the window service together with the
    // tray icon; here only the mode ends.
    if (m_quickAddMode)
        setQuickAddMode(false);
    co_return;
}

} // namespace karvo
