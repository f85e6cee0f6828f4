#include "app_delegate.h"
#include "main_window.h"

#include "app_root.h"
#include "config/settings.h"
#include "karvo/product.h"
#include "platform/linux/desktop_url_launcher.h"
#include "platform/linux/keychain_secret_store.h"
#include "platform/linux/portal_appearance.h"
#include "services/store/data_dir.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QKeySequence>
#include <QProcessEnvironment>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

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
        parser.addOptions({server, caFile, exitAfterFirstFrame});
    }

    // The command-line part of the settings, as Settings::resolve reads it.
    QStringList settingsArguments() const
    {
        QStringList args{QCoreApplication::applicationFilePath()};
        if (parser.isSet(server))
            args << QStringLiteral("--server") << parser.value(server);
        if (parser.isSet(caFile))
            args << QStringLiteral("--ca-file") << parser.value(caFile);
        return args;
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

} // namespace

int main(int argc, char **argv)
{
    if (asksForHelpOrVersion(argc, argv)) {
        // Answered without a display: no GUI application is needed for them.
        QCoreApplication app(argc, argv);
        setApplicationNames();
        CommandLine commandLine;
        commandLine.parser.process(app); // prints the text and exits
        return 0;
    }

    QApplication app(argc, argv);
    setApplicationNames();
    CommandLine commandLine;
    if (!commandLine.parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "karvo: %s\nRun \"karvo --help\" for the options.\n",
                     qPrintable(commandLine.parser.errorText()));
        return 1;
    }

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    karvo::Settings settings;
    try {
        settings = karvo::Settings::resolve(commandLine.settingsArguments(), env,
                                            karvo::Settings::defaultConfigFile(env));
    } catch (const karvo::SettingsError &e) {
        std::fprintf(stderr, "karvo: %s\n", e.what());
        return 1;
    }

    // Destroyed in the reverse order: the window with its views first, then the composition
    // root whose objects the views hold references to, then the platform services it uses.
    karvo::KeychainSecretStore secrets;
    karvo::PortalAppearance appearance;
    karvo::DesktopUrlLauncher urlLauncher;
    std::unique_ptr<karvo::AppRoot> root;
    karvo::MainWindow window;

    karvo::AppDelegate delegate(app, window);
    // The root view takes over the close button once it is shown; Ctrl+Q quits.
    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);
    if (commandLine.parser.isSet(commandLine.exitAfterFirstFrame))
        window.installEventFilter(new ExitAfterFirstFrame(&window));

    karvo::PlatformServices platform;
    platform.window = &window;
    platform.secretStore = &secrets;
    platform.appearance = &appearance;
    platform.urlLauncher = &urlLauncher;
    karvo::StartupOptions options;
    options.dataDir = settings.dataDir.isEmpty() ? karvo::defaultDataDir() : settings.dataDir;
    options.settings = settings;
    root = std::make_unique<karvo::AppRoot>(platform, options);
    root->launch([&window] { window.show(); });
    return app.exec();
}
