/*
 * Stores the window's geometry through QSettings under organisation "karvo" and application
 * "window". It is restored at construction and saved on close or whenever saveFrame is called.
 */
#include "main_window.h"

#include "karvo/product.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace karvo {
namespace {
constexpr auto kFrameKey = "MainWindow/geometry";

QSettings windowSettings()
{
    return QSettings(QStringLiteral("karvo"), QStringLiteral("window"));
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromLatin1(kProductName));
    setMinimumSize(360, 480);
    restoreFrame();
}

void MainWindow::restoreFrame()
{
    const QByteArray frame = windowSettings().value(kFrameKey).toByteArray();
    // An absent or unreadable record falls back to 1200×800, centred on the primary screen's
    // available area.
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        resize(1200, 800);
        // With no primary screen, the window stays where Qt places it.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void MainWindow::saveFrame() const
{
    auto settings = windowSettings();
    settings.setValue(kFrameKey, saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

} // namespace karvo
