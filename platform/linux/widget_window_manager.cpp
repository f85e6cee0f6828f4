/*
 * Drives one QWidget window for the WindowManager calls; each call does nothing once the widget is
 * gone, since the QPointer then reads null. Resizability is kept by switching between a fixed size
 * and the minimum and maximum limits remembered from before.
 */
#include "widget_window_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace karvo {

WidgetWindowManager::WidgetWindowManager(QWidget &window) : m_window(&window) {}

QRect WidgetWindowManager::bounds() const
{
    if (!m_window)
        return {};
    // pos() is the frame's corner, which move() takes back.
    return QRect(m_window->pos(), m_window->size());
}

void WidgetWindowManager::setSize(QSize size)
{
    if (!m_window)
        return;
    // While fixed, setFixedSize moves both limits so that the new size holds.
    if (m_resizable)
        m_window->resize(size);
    else
        m_window->setFixedSize(size);
}

void WidgetWindowManager::setPosition(QPoint position)
{
    if (m_window)
        m_window->move(position);
}

void WidgetWindowManager::setResizable(bool resizable)
{
    if (!m_window || resizable == m_resizable)
        return;
    m_resizable = resizable;
    // Saves the limits before setFixedSize overwrites them, so that making the window resizable
    // again can put them back.
    if (!resizable) {
        m_minimumSize = m_window->minimumSize();
        m_maximumSize = m_window->maximumSize();
        m_window->setFixedSize(m_window->size());
    } else {
        const QSize size = m_window->size();
        m_window->setMinimumSize(m_minimumSize);
        m_window->setMaximumSize(m_maximumSize);
        // Asks again for the size the window had while fixed, now within the restored limits.
        m_window->resize(size);
    }
}

void WidgetWindowManager::setAlwaysOnTop(bool onTop)
{
    if (!m_window || m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow *native = m_window->windowHandle()) {
        // Set on the native window in place: QWidget::setWindowFlags would re-create it, which
        // hides it and gives it a new identity (window managers and tools lose track of it).
        m_window->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    // With no native window yet, the flags only take effect when it is created, so nothing is
    // re-created here.
    m_window->setWindowFlags(flags);
}

void WidgetWindowManager::restore()
{
    if (m_window && m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

void WidgetWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void WidgetWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void WidgetWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

QRect WidgetWindowManager::availableScreenArea() const
{
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // 1440×900 is used only when no screen can be found at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

} // namespace karvo
