/*
 * Builds the storage service from the start-up options and the host's secret store, then runs
 * start-up by opening storage first.
 */
#include "main.h"

#include "services/storage_service.h"
#include "services/store/store_error.h"

#include <QWidget>

namespace karvo {

AppRoot::AppRoot(PlatformServices platform, StartupOptions options, QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options)),
      m_storage(std::make_unique<StorageService>(m_options.dataDir, m_platform.secretStore))
{
}

AppRoot::~AppRoot() = default;

QCoro::Task<QString> AppRoot::main()
{
    try {
        co_await m_storage->init();
    } catch (const StoreError &e) {
        co_return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        co_return QStringLiteral("Karvo could not open its data: %1").arg(QString::fromUtf8(e.what()));
    }
    if (m_platform.window)
        m_platform.window->setWindowTitle(QStringLiteral("Karvo"));
    co_return QString();
}

} // namespace karvo
