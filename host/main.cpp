#include "app_delegate.h"
#include "main_window.h"

#include "config/settings.h"
#include "app_root.h"
#include "platform/linux/desktop_url_launcher.h"
#include "platform/linux/keychain_secret_store.h"
#include "platform/linux/portal_appearance.h"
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

    karvo::MainWindow window;
    karvo::AppDelegate delegate(app, window);
    // The root view takes over the close button once it is shown; Ctrl+Q quits.
    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);

    karvo::KeychainSecretStore secrets;
    karvo::PlatformServices platform;
    platform.window = &window;
    platform.secretStore = &secrets;
    karvo::PortalAppearance appearance;
    platform.appearance = &appearance;
    karvo::DesktopUrlLauncher urlLauncher;
    platform.urlLauncher = &urlLauncher;

    if (QCoreApplication::arguments().contains(QStringLiteral("--exit-after-first-frame")))
        window.installEventFilter(new ExitAfterFirstFrame(&window));

    karvo::StartupOptions options;
    options.dataDir = settings.dataDir.isEmpty() ? karvo::defaultDataDir() : settings.dataDir;
    options.settings = settings;
    karvo::AppRoot root(platform, options);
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
