#include "app_delegate.h"
#include "main_window.h"

#include "main.h"
#include "platform/linux/keychain_secret_store.h"
#include "services/store/data_dir.h"

#include <QApplication>
#include <QCoroTask>
#include <QKeySequence>
#include <QShortcut>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvo"));
    QApplication::setApplicationVersion(QStringLiteral(KARVO_VERSION));

    karvo::MainWindow window;
    karvo::AppDelegate delegate(app, window);
    // Without a tray the close button minimises; the app is left with Ctrl+Q.
    window.setCloseHandler([&window] { window.showMinimized(); });
    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    QObject::connect(quit, &QShortcut::activated, &app, &QApplication::quit);

    karvo::KeychainSecretStore secrets;
    karvo::PlatformServices platform;
    platform.window = &window;
    platform.secretStore = &secrets;

    karvo::AppRoot root(platform, karvo::StartupOptions{karvo::defaultDataDir()});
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
