#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <memory>

class QWidget;

namespace karvo {

class SecretStore;
class StorageService;

// What the host registers for the library: the desktop services behind their
// interfaces. Every pointer may be null when the service does not exist here.
struct PlatformServices {
    QWidget *window = nullptr;
    SecretStore *secretStore = nullptr;
};

struct StartupOptions {
    QString dataDir;
};

// The composition root: builds every service and state object once, in dependency
// order, and keeps them for the whole run.
class AppRoot : public QObject {
    Q_OBJECT
public:
    AppRoot(PlatformServices platform, StartupOptions options, QObject *parent = nullptr);
    ~AppRoot() override;

    // The start-up sequence. Returns an empty text when the app is running, otherwise the
    // message that ends start-up (never throws).
    QCoro::Task<QString> main();

    StorageService &storage() const { return *m_storage; }

private:
    PlatformServices m_platform;
    StartupOptions m_options;
    const std::unique_ptr<StorageService> m_storage;
};

} // namespace karvo
