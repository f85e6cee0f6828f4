#pragma once

#include "config/settings.h"
#include "providers/app_context.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace karvo {

class AppearanceService;
class Clock;
class DeepLinkService;
class DesktopIntegration;
class DockBadgeService;
class LocalNotifications;
class MethodChannels;
class TimeZoneService;
class TrayIcon;
class WindowManager;
class HotKeyService;
class NotificationService;
class SecretStore;
class StorageService;
class Subscription;
class KarvoApp;
class TrayService;
class UrlLauncher;

// What the host registers for the library: the desktop services behind their
// interfaces. Every pointer may be null when the service does not exist here.
struct PlatformServices {
    QWidget *window = nullptr;
    SecretStore *secretStore = nullptr;
    HotKeyService *hotKeys = nullptr;
    DeepLinkService *deepLinks = nullptr;
    AppearanceService *appearance = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    WindowManager *windowManager = nullptr;
    TrayIcon *trayIcon = nullptr;
    LocalNotifications *notifications = nullptr;
    TimeZoneService *timeZones = nullptr;
    MethodChannels *channels = nullptr;
};

struct StartupOptions {
    // The directory of the local store files.
    QString dataDir;
    // The server host and how it is trusted.
    Settings settings;
    // Wall time and timers; null means the system clock.
    Clock *clock = nullptr;
};

// The value of the time-zone update: the zone's offset from UTC at now in whole minutes
// east, truncated toward zero, as decimal text ("180", "0", "-300", "330").
QString timeZoneValue(const QDateTime &now);
// The day a deep link asks to open: its "date" query parameter read as an ISO 8601 date or
// date-time. nullopt when the parameter is missing or does not parse. Scheme and host are
// not looked at.
std::optional<QDateTime> deepLinkDate(const QUrl &uri);

// The composition root: builds every service and state object once, in dependency
// order, and keeps them for the whole run.
class AppRoot : public QObject {
    Q_OBJECT
public:
    AppRoot(PlatformServices platform, StartupOptions options, QObject *parent = nullptr);
    ~AppRoot() override;

    // The start-up sequence up to the root view, which opens on what is known locally (the
    // stored session and its cached account, the preferences): nothing here waits on the
    // network or on desktop services. Returns an empty text when the app is running,
    // otherwise the message that ends start-up; every failure, also one after the store has
    // opened, ends as that message (never throws).
    //
    // The rest (tray, hot key, reminders, the session restore with the live-update channel's
    // first attempt, the first loads) follows once the window has drawn its first frame, at
    // once when there is no window; startUpFinished() tells when it is done.
    QCoro::Task<QString> main();
    // For the host's main(): runs main() without awaiting it. Once the app runs, calls
    // onRunning (the host shows its window); when start-up fails, writes "karvo: " and the
    // message to stderr and ends the event loop with exit code 1. A store file that cannot be
    // read is told in a dialog too (a user who started the app from the menu sees no
    // console), which offers to move the file aside and start again, signed out.
    void launch(std::function<void()> onRunning);

    // The store file that stopped the last main(), when it failed on one that cannot be read.
    const QString &damagedStoreFile() const { return m_damagedStoreFile; }
    // Renames a damaged store file to "<name>.damaged-<yyyyMMdd-HHmmss>" beside it (never
    // deletes it). The new path, or an empty text when it could not be renamed.
    static QString moveDamagedStoreAside(const QString &path, const QDateTime &now);

    StorageService &storage() const { return *m_storage; }
    NotificationService &notifications() const { return *m_notifications; }
    TrayService &tray() const { return *m_tray; }
    DockBadgeService &dockBadge() const { return *m_dockBadge; }
    // The reminders, badge and tray of the signed-in account; null until main() built it.
    DesktopIntegration *desktop() const { return m_desktop.get(); }
    // The root view, once main() has shown it.
    KarvoApp *rootView() const;
    // True once main() has built the services and state objects.
    bool isBuilt() const { return m_objects != nullptr; }
    // The shared objects for the views. Only after main() has built them.
    AppContext context() const;

    // Opens the day named by the link's "date" parameter; other links are ignored.
    void _handleDeepLink(const QUrl &uri);

    // True once the part of start-up after the first frame has run.
    bool isStartUpFinished() const { return m_startUpFinished; }

    // The longest wait for the window's first frame before the rest of start-up runs anyway
    // (a window that starts hidden never draws one).
    static constexpr int kFirstFrameWaitMs = 2000;

Q_SIGNALS:
    void startUpFinished();
    // The global hot key was pressed: switch to the quick-add panel.
    void quickAddRequested();
    // The tray menu's "quit": the host ends the application.
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Objects;

    QCoro::Task<void> _startUp();
    void _afterFirstFrame();
    QCoro::Task<void> _finishStartUp();
    void _resync();
    QCoro::Task<void> _registerHotKey();
    void _startInitialLoads();
    void _clearAccountState();
    void _loadNewSession();
    QCoro::Task<void> _updateTimezone();
    QCoro::Task<void> _handleInitialLink();
    QCoro::Task<void> _initNotifications();
    void _offerToMoveDamagedStore(const QString &message, std::function<void()> onRunning);

    PlatformServices m_platform;
    StartupOptions m_options;
    Clock &m_clock;
    const std::unique_ptr<StorageService> m_storage;
    const std::unique_ptr<NotificationService> m_notifications;
    const std::unique_ptr<TrayService> m_tray;
    const std::unique_ptr<DockBadgeService> m_dockBadge;
    // Built once the store is open; declared after what it depends on.
    std::unique_ptr<Objects> m_objects;
    std::unique_ptr<DesktopIntegration> m_desktop;
    std::unique_ptr<Subscription> m_deepLinkSubscription;
    QPointer<KarvoApp> m_app;
    bool m_waitingForFrame = false;
    bool m_finishing = false;
    bool m_startUpFinished = false;
    QString m_damagedStoreFile;
    // The damaged store was set aside: the session its file held is gone, so a token the
    // keychain still holds does not bring it back.
    bool m_startSignedOut = false;
};

} // namespace karvo
