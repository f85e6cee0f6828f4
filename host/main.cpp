#include "app_delegate.h"
#include "dock_badge_channel.h"
#include "main_window.h"
#include "quit_on_signal.h"

#include "config/settings.h"
#include "app_root.h"
#include "platform/linux/desktop_url_launcher.h"
#include "platform/linux/freedesktop_notifications.h"
#include "platform/linux/keychain_secret_store.h"
#include "platform/linux/launcher_entry_badge.h"
#include "platform/linux/local_method_channels.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/single_instance_links.h"
#include "platform/linux/system_time_zone.h"
#include "platform/linux/system_tray_icon.h"
#include "platform/linux/widget_window_manager.h"
#include "platform/linux/x11_hot_key_service.h"
#include "services/store/data_dir.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QProcessEnvironment>
#include <QCoroTask>
#include <QKeySequence>
#include <QShortcut>

#include <cstdio>

namespace {

// For start-up benchmarks: quits as soon as the window's first frame has been painted.
class ExitAfterFirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // Queued, so the paint in progress completes first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvo"));
    QApplication::setApplicationVersion(QStringLiteral(KARVO_VERSION));

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    karvo::Settings settings;
    try {
        settings = karvo::Settings::resolve(QCoreApplication::arguments(), env,
                                            karvo::Settings::defaultConfigFile(env));
    } catch (const karvo::SettingsError &e) {
        std::fprintf(stderr, "karvo: %s\n", e.what());
        return 1;
    }

    const QString dataDir = settings.dataDir.isEmpty() ? karvo::defaultDataDir() : settings.dataDir;
    // One instance per data directory: a later launch hands its link (or a request to show
    // the window) to the running one and is done.
    const std::optional<QUrl> launchLink =
        karvo::SingleInstanceLinks::linkFromArguments(QCoreApplication::arguments());
    const QString instanceName = karvo::SingleInstanceLinks::socketName(dataDir);
    if (karvo::SingleInstanceLinks::forwardToRunning(instanceName, launchLink))
        return 0;
    karvo::quitOnTerminationSignals();

    karvo::MainWindow window;
    karvo::AppDelegate delegate(app, window);
    // The root view takes over the close button once it is shown; Ctrl+Q quits, also where
    // the desktop shows no tray to quit from.
    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);

    karvo::KeychainSecretStore secrets;
    karvo::PlatformServices platform;
    platform.window = &window;
    platform.secretStore = &secrets;
    karvo::PortalAppearance appearance;
    platform.appearance = &appearance;
    karvo::DesktopUrlLauncher urlLauncher;
    platform.urlLauncher = &urlLauncher;
    // Desktop integration: the dock badge channel, deep links, notifications, the time zone,
    // the tray and the window manager.
    karvo::LocalMethodChannels channels;
    platform.channels = &channels;
    karvo::LauncherEntryBadge badge;
    karvo::installDockBadgeChannel(channels, badge);
    karvo::SingleInstanceLinks deepLinks(launchLink);
    deepLinks.setShowHandler([&delegate] { delegate.reopen(); });
    deepLinks.listen(instanceName);
    platform.deepLinks = &deepLinks;
    karvo::FreedesktopNotifications notifications;
    platform.notifications = &notifications;
    karvo::SystemTimeZone timeZones;
    platform.timeZones = &timeZones;
    karvo::SystemTrayIcon trayIcon;
    platform.trayIcon = &trayIcon;
    karvo::WidgetWindowManager windowManager(window);
    platform.windowManager = &windowManager;
    // Alt+Space from anywhere on X11; Wayland offers no grab, so no hot key there.
    karvo::X11HotKeyService hotKeys;
    if (karvo::X11HotKeyService::isAvailable())
        platform.hotKeys = &hotKeys;

    if (QCoreApplication::arguments().contains(QStringLiteral("--exit-after-first-frame")))
        window.installEventFilter(new ExitAfterFirstFrame(&window));

    karvo::StartupOptions options;
    options.dataDir = dataDir;
    options.settings = settings;
    karvo::AppRoot root(platform, options);
    QObject::connect(&root, &karvo::AppRoot::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    QCoro::connect(root.main(), &app, [&](const QString &error) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "karvo: %s\n", qPrintable(error));
            // Queued: start-up may finish before the event loop runs.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
            return;
        }
        window.show();
    });
    return app.exec();
}
