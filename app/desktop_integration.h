#pragma once

#include "components/ui/next_turn_timer.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace karvo {

class AuthProvider;
class Clock;
class ClockTimer;
class DockBadgeService;
class LocaleProvider;
class NotificationService;
class SettingsProvider;
class TaskProvider;
class TrayService;
struct Task;

// Keeps what the desktop shows outside the window in step with the signed-in account: the
// pending reminders follow the full task list, the reminder settings and the language; the
// launcher badge counts the overdue tasks, also when one becomes overdue while nothing else
// changes; and a sign-out (or another account) takes the previous account's reminders,
// badge and tray entries away. Lives as long as the composition root, whatever screen shows.
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // badge may be null (no host): the count is then kept but not sent.
    DesktopIntegration(AuthProvider &auth, TaskProvider &tasks, SettingsProvider &settings,
                       LocaleProvider &locale, NotificationService &notifications,
                       TrayService &tray, DockBadgeService *badge, Clock &clock,
                       QObject *parent = nullptr);
    ~DesktopIntegration() override;

    // The overdue count last sent to the badge, nullopt before the first one.
    std::optional<int> badgeCount() const { return m_badgeCount; }
    // When the badge is counted again without any change of the lists: the next moment a task
    // may become overdue. Invalid when signed out.
    QDateTime nextOverdueCheck() const { return m_nextOverdueCheck; }

private:
    // The account the state describes: nullopt when signed out, else the user id (empty
    // while a new session has no account record yet).
    std::optional<QString> _account() const;
    void _onSessionChanged();
    void _onAccountLeft();
    // Whether a task of the state belongs to the signed-in account: right after a change of
    // account the lists may still hold the previous one's until they are loaded again.
    bool _isOwn(const Task &task) const;
    // Coalesces the bursts of changes a load makes into one update.
    void _queueUpdate();
    void _update();
    void _updateBadge();
    void _armOverdueCheck();
    void _sendBadge(int count);

    AuthProvider &m_auth;
    TaskProvider &m_tasks;
    SettingsProvider &m_settings;
    NotificationService &m_notifications;
    TrayService &m_tray;
    DockBadgeService *m_badge;
    Clock &m_clock;
    std::optional<QString> m_account;
    // Changes that come together update once, on the next turn.
    NextTurnTimer m_updateTimer{this, &DesktopIntegration::_update};
    std::optional<int> m_badgeCount;
    QDateTime m_nextOverdueCheck;
    std::unique_ptr<ClockTimer> m_overdueTimer;
};

} // namespace karvo
