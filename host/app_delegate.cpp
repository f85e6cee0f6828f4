#include "app_delegate.h"

#include "main_window.h"

#include <QApplication>

namespace karvo {

AppDelegate::AppDelegate(QApplication &app, MainWindow &window) : QObject(&app), m_window(window)
{
    app.setQuitOnLastWindowClosed(false);
    connect(&app, &QCoreApplication::aboutToQuit, this, [this] { m_window.saveFrame(); });
}

void AppDelegate::reopen()
{
    if (m_window.isMinimized())
        m_window.showNormal();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

} // namespace karvo
