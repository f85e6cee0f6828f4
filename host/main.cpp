#include "app_delegate.h"
#include "dock_badge_channel.h"
#include "main_window.h"

#include "app_root.h"
#include "common/quit_on_signal.h"
#include "config/settings.h"
#include "karvo/product.h"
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
#include "platform/linux/portal_hot_key_service.h"
#include "platform/linux/x11_hot_key_service.h"
#include "services/store/data_dir.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QProcessEnvironment>
#include <QShortcut>
#include <QTimer>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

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

// The options of `karvo`. Qt's own (-platform, -style …) are taken out of the arguments by
// the application object before these are read.
struct CommandLine {
    QCommandLineParser parser;
    const QCommandLineOption server{
        QStringLiteral("server"),
        QStringLiteral("The Karvo server, \"host\" or \"host:port\" (default: %1; also "
                       "KARVO_SERVER and \"server\" in the config file).")
            .arg(QLatin1String(karvo::Settings::kDefaultServer)),
        QStringLiteral("host[:port]")};
    const QCommandLineOption caFile{
        QStringLiteral("ca-file"),
        QStringLiteral("A PEM file of extra trusted certificates, for a server with its own "
                       "certificate (also KARVO_CA_FILE and \"ca_file\" in the config file)."),
        QStringLiteral("file")};
    const QCommandLineOption quickAddKey{
        QStringLiteral("quick-add-key"),
        QStringLiteral("The system-wide key of quick add, such as \"Ctrl+Shift+K\" (default: "
                       "Alt+Space, or Ctrl+Alt+Space when that is taken; also "
                       "KARVO_QUICK_ADD_KEY and \"quick_add_key\" in the config file)."),
        QStringLiteral("key")};
    const QCommandLineOption exitAfterFirstFrame{
        QStringLiteral("exit-after-first-frame"),
        QStringLiteral("Quit as soon as the window's first frame is drawn (start-up "
                       "benchmarks).")};

    CommandLine()
    {
        parser.setApplicationDescription(QStringLiteral("%1, a task manager for the desktop.")
                                             .arg(QLatin1String(karvo::kProductName)));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({server, caFile, quickAddKey, exitAfterFirstFrame});
        parser.addPositionalArgument(QStringLiteral("link"),
                                     QStringLiteral("A karvo: link to open (e.g. a day)."),
                                     QStringLiteral("[link]"));
    }

    // The command-line part of the settings (the last value of an option given twice).
    karvo::Settings::CommandLine settingsValues() const
    {
        auto valueOf = [this](const QCommandLineOption &option) -> std::optional<QString> {
            if (!parser.isSet(option))
                return std::nullopt;
            return parser.value(option);
        };
        return {valueOf(server), valueOf(caFile), valueOf(quickAddKey)};
    }
};

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QLatin1String(karvo::kProductName));
    QCoreApplication::setApplicationVersion(QLatin1String(karvo::kVersion));
}

bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// The arguments without the ones Qt's GUI takes for itself (-platform, -style …), which the
// application object removes only once it is made: the options are read before that, so that
// a wrong one is told also where no display can be opened.
QStringList withoutGuiOptions(int argc, char **argv)
{
    static const QStringList withValue{
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "name",          "title",   "qmljsdebugger"};
    static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList args{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QString name = arg;
        if (name.startsWith(QLatin1String("--")))
            name.remove(0, 2);
        else if (name.startsWith(u'-'))
            name.remove(0, 1);
        else {
            args << arg;
            continue;
        }
        const qsizetype eq = name.indexOf(u'=');
        const QString bare = eq < 0 ? name : name.left(eq);
        if (flags.contains(bare))
            continue;
        if (withValue.contains(bare)) {
            if (eq < 0)
                ++i; // its value
            continue;
        }
        args << arg;
    }
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    // Large buffers (an answer's text, a list's records) go straight to the system and back
    // when freed, instead of raising the heap's high-water mark for the rest of the run: a
    // fixed threshold stops glibc from raising it after each such buffer. The few helper
    // threads share two arenas rather than one each.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
    if (asksForHelpOrVersion(argc, argv)) {
        // Answered without a display: no GUI application is needed for them.
        QCoreApplication app(argc, argv);
        setApplicationNames();
        CommandLine commandLine;
        commandLine.parser.process(app); // prints the text and exits
        return 0;
    }

    // Read before the GUI: a wrong command line ends with its message, display or not.
    CommandLine commandLine;
    if (!commandLine.parser.parse(withoutGuiOptions(argc, argv))) {
        std::fprintf(stderr, "karvo: %s\nRun \"karvo --help\" for the options.\n",
                     qPrintable(commandLine.parser.errorText()));
        return 2;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    karvo::Settings settings;
    try {
        settings = karvo::Settings::resolve(commandLine.settingsValues(), env,
                                            karvo::Settings::defaultConfigFile(env));
    } catch (const karvo::SettingsError &e) {
        std::fprintf(stderr, "karvo: %s\n", e.what());
        return 1;
    }

    QApplication app(argc, argv);
    setApplicationNames();
    // The desktop matches the windows to karvo.desktop (its name and icon in docks and
    // panels); the window's own icon serves where it does not.
    QGuiApplication::setDesktopFileName(QStringLiteral("karvo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/logo.png")));

    const QString dataDir = settings.dataDir.isEmpty() ? karvo::defaultDataDir() : settings.dataDir;
    // One instance per data directory: a later launch hands its link (or a request to show
    // the window) to the running one and is done.
    const std::optional<QUrl> launchLink =
        karvo::SingleInstanceLinks::linkFromArguments(QCoreApplication::arguments());
    const QString instanceName = karvo::SingleInstanceLinks::socketName(dataDir);
    if (karvo::SingleInstanceLinks::forwardToRunning(instanceName, launchLink))
        return 0;
    // A desktop session sends SIGTERM, SIGINT or SIGHUP to its programs when the user logs
    // out: end the event loop normally, so the frame is saved and the store closed.
    karvo::quitOnSignals({SIGTERM, SIGINT, SIGHUP}, &app);

    karvo::MainWindow window;
    karvo::AppDelegate delegate(app, window);
    // The root view takes over the close button once it is shown; Ctrl+Q quits, also where
    // the desktop shows no tray to quit from.
    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);
    if (commandLine.parser.isSet(commandLine.exitAfterFirstFrame))
        window.installEventFilter(new ExitAfterFirstFrame(&window));

    karvo::PlatformServices platform;
    platform.window = &window;
    karvo::KeychainSecretStore secrets;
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
    // Alt+Space from anywhere: a key grab on X11; on Wayland, which offers no grab, the
    // desktop portal's shortcuts where the desktop has them (registration fails elsewhere and
    // the app runs without the hot key).
    karvo::X11HotKeyService x11HotKeys;
    karvo::PortalHotKeyService portalHotKeys;
    if (karvo::X11HotKeyService::isAvailable())
        platform.hotKeys = &x11HotKeys;
    else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        platform.hotKeys = &portalHotKeys;

    karvo::StartupOptions options;
    options.dataDir = dataDir;
    options.settings = settings;
    // Declared last, so destroyed first: the root deletes the root view (whose widgets hold
    // references to its objects) before its own objects go, and every platform service and
    // the window it uses outlive it.
    auto root = std::make_unique<karvo::AppRoot>(platform, options);
    QObject::connect(root.get(), &karvo::AppRoot::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    root->launch([&window] { window.show(); });
    return app.exec();
}
