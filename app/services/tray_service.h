#pragma once

#include "models/task.h"
#include "platform/tray_icon.h"
#include "utils/clock.h"

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace karvo {

class Subscription;
class WindowManager;

// The tray icon with its menu (important tasks, the day's tasks, add, open, quit) and the
// quick-add mode of the main window: a small fixed window at the top right of the screen
// that shows only the quick-add panel. The menu and the panel speak Russian only.
class TrayService : public QObject {
    Q_OBJECT
public:
    // The quick-add window.
    static constexpr QSize kQuickAddSize{380, 248};
    static constexpr int kQuickAddRightMargin = 16;
    static constexpr int kQuickAddTopMargin = 40;
    // Titles longer than kMaxTitle characters are cut to kShortTitle plus "…".
    static constexpr int kMaxTitle = 32;
    static constexpr int kShortTitle = 30;
    static constexpr int kMaxImportant = 5;
    static constexpr auto kIconPath = ":/assets/tray_icon.png";

    // window and tray may be null (tests, a desktop without a tray).
    explicit TrayService(WindowManager *window = nullptr, TrayIcon *tray = nullptr,
                         Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~TrayService() override;

    // Puts up the icon, its tooltip and an empty-day menu. A failure is written to the
    // console and leaves isTrayReady() false; it never throws.
    void init();

    // True once the tray icon has been set up: the close button then hides the window
    // instead of minimising it.
    bool isTrayReady() const { return m_trayReady; }
    void setTrayReady(bool ready) { m_trayReady = ready; }

    // While true the shell shows the quick-add panel instead of the routed page.
    bool quickAddMode() const { return m_quickAddMode; }
    // Emits quickAddModeChanged() when the value changes.
    void setQuickAddMode(bool on);
    // Counters: openAddTask asks the home screen for the add-task sheet, focusReady asks
    // the quick-add panel to focus its input.
    int openAddTask() const { return m_openAddTask; }
    int focusReady() const { return m_focusReady; }

    // Rebuilds the menu from the selected day's tasks and the important tasks.
    void updateMenu(const QList<Task> &dayTasks, const QList<Task> &importantTasks);
    const QList<TrayMenuItem> &menu() const { return m_menu; }
    static QList<TrayMenuItem> _buildMenu(const QList<Task> &dayTasks,
                                          const QList<Task> &importantTasks);
    static QString _shorten(const QString &title);

    // Acts on the key of a clicked menu item.
    void onTrayMenuItemClick(const QString &key);

    // Leaves quick-add mode when it is on and brings the window to the front.
    QCoro::Task<void> bringToFront();
    // Turns the window into the quick-add window (nothing while already in that mode).
    QCoro::Task<void> activateQuickAdd();
    // Ends quick-add mode and hides the window, which gets its normal geometry back.
    QCoro::Task<void> deactivateQuickAdd();
    // Leaves quick-add mode when it is on (the window gets its normal geometry back); the
    // caller decides whether the window is then hidden or minimised.
    QCoro::Task<void> cancelQuickAddOnClose();
    // Resizable again, with the size and position saved when quick-add mode started.
    void _restoreWindow();

    // The system-wide key that switches to quick-add mode, once one could be registered;
    // nullopt while none works (the views then do not offer one).
    const std::optional<QKeyCombination> &quickAddKey() const { return m_quickAddKey; }
    void setQuickAddKey(std::optional<QKeyCombination> key);
    // The key as the desktop writes it ("Alt+Space"); empty without one. The icon's tooltip
    // names it.
    QString quickAddKeyText() const;

    std::optional<QSize> savedSize() const { return _savedSize; }
    std::optional<QPoint> savedPosition() const { return _savedPosition; }

Q_SIGNALS:
    void quickAddModeChanged(bool on);
    void openAddTaskChanged(int value);
    void focusReadyChanged(int value);
    void quickAddKeyChanged();
    // The menu's "quit": end the application.
    void quitRequested();

private:
    void _applyToolTip();

    WindowManager *m_window;
    TrayIcon *m_tray;
    Clock &m_clock;
    bool m_trayReady = false;
    bool m_quickAddMode = false;
    int m_openAddTask = 0;
    int m_focusReady = 0;
    QList<TrayMenuItem> m_menu;
    std::optional<QKeyCombination> m_quickAddKey;
    std::optional<QSize> _savedSize;
    std::optional<QPoint> _savedPosition;
    std::unique_ptr<Subscription> m_clicks;
};

} // namespace karvo
