/*
 * Keeps the application running with no window open and saves the main window's frame both on quit
 * and when the session asks for its data. Reopening brings windows back only when none of the
 * app's windows is visible and unminimised.
 */
#include "app_delegate.h"

#include "main_window.h"

#include <QApplication>
#include <QSessionManager>

namespace karvo {
namespace {

// Only plain top-level windows and dialogs count; tool windows and pop-ups are ignored.
bool isAppWindow(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

void bringUp(QWidget *w)
{
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

AppDelegate::AppDelegate(QApplication &app, MainWindow &window) : QObject(&app), m_window(window)
{
    app.setQuitOnLastWindowClosed(false);
    connect(&app, &QCoreApplication::aboutToQuit, this, [this] { m_window.saveFrame(); });
    // Logging out: the session manager asks the app to save before it ends it.
    connect(&app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { m_window.saveFrame(); });
}

void AppDelegate::reopen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        if (isAppWindow(w) && w->isVisible() && !w->isMinimized())
            return;
    }
    bringUp(&m_window);
    for (QWidget *w : windows) {
        if (w != &m_window && isAppWindow(w) && w->isMinimized())
            bringUp(w);
    }
}

} // namespace karvo
