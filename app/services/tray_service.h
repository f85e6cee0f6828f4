#pragma once

#include <QObject>
#include <QCoroTask>

namespace karvo {

// The menu-bar (tray) icon and the quick-add mode of the main window, as far as the app
// shell needs them: whether the tray icon is up (the close button then hides the window
// instead of minimising it) and whether the window is in quick-add mode (the shell then
// shows the quick-add panel instead of the routed page).
class TrayService : public QObject {
    Q_OBJECT
public:
    explicit TrayService(QObject *parent = nullptr);
    ~TrayService() override;

    // True once the tray icon has been set up.
    bool isTrayReady() const { return m_trayReady; }
    void setTrayReady(bool ready) { m_trayReady = ready; }

    bool quickAddMode() const { return m_quickAddMode; }
    // Emits quickAddModeChanged() when the value changes.
    void setQuickAddMode(bool on);

    // Leaves quick-add mode when it is on (the window gets its normal geometry back); the
    // caller decides whether the window is then hidden or minimised.
    QCoro::Task<void> cancelQuickAddOnClose();

Q_SIGNALS:
    void quickAddModeChanged(bool on);

private:
    bool m_trayReady = false;
    bool m_quickAddMode = false;
};

} // namespace karvo
