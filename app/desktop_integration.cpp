#include "desktop_integration.h"

#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/locale_provider.h"
#include "utils/iso_date.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "services/dock_badge_service.h"
#include "services/notification_service.h"
#include "services/tray_service.h"
#include "utils/clock.h"

#include <QTimer>

#include <algorithm>

namespace karvo {

DesktopIntegration::DesktopIntegration(AuthProvider &auth, TaskProvider &tasks,
                                       SettingsProvider &settings, LocaleProvider &locale,
                                       NotificationService &notifications, TrayService &tray,
                                       DockBadgeService *badge, Clock &clock, QObject *parent)
    : QObject(parent), m_auth(auth), m_tasks(tasks), m_settings(settings),
      m_notifications(notifications), m_tray(tray), m_badge(badge), m_clock(clock),
      m_account(_account())
{
    connect(&auth, &AuthProvider::changed, this, &DesktopIntegration::_onSessionChanged);
    // Whichever of the full list and the settings arrives last schedules the reminders.
    connect(&tasks, &TaskProvider::changed, this, &DesktopIntegration::_queueUpdate);
    connect(&settings, &SettingsProvider::changed, this, &DesktopIntegration::_queueUpdate);
    // Pending reminders carry their texts: a new language builds them again.
    connect(&locale, &LocaleProvider::changed, this, &DesktopIntegration::_queueUpdate);
    _queueUpdate();
}

DesktopIntegration::~DesktopIntegration() = default;

std::optional<QString> DesktopIntegration::_account() const
{
    if (!m_auth.isLoggedIn())
        return std::nullopt;
    const std::optional<User> &user = m_auth.currentUser();
    return user ? user->id : QString();
}

void DesktopIntegration::_onSessionChanged()
{
    const std::optional<QString> account = _account();
    if (account == m_account)
        return;
    const std::optional<QString> previous = std::exchange(m_account, account);
    // A new session learning its account is the same account.
    if (previous && previous->isEmpty() && account)
        return;
    if (previous)
        _onAccountLeft();
    if (account) {
        // Every way in (sign-in, registration, anonymous start, another account) needs the
        // account's reminder settings; the start with a stored session loads its own.
        fireAndForget(m_settings.loadSettings());
        _queueUpdate();
    }
}

void DesktopIntegration::_onAccountLeft()
{
    // Nothing of the previous account stays on the desktop: its reminders (also the ones on
    // screen), its overdue count and its tasks in the tray menu.
    m_notifications.cancelAll();
    m_tray.updateMenu({}, {});
    m_overdueTimer.reset();
    m_nextOverdueCheck = QDateTime();
    _sendBadge(0);
}

bool DesktopIntegration::_isOwn(const Task &task) const
{
    return m_account &&
           (m_account->isEmpty() || task.userId.isEmpty() || task.userId == *m_account);
}

void DesktopIntegration::_queueUpdate()
{
    m_updateTimer.start();
}

void DesktopIntegration::_update()
{
    m_updateTimer.stop();
    if (!m_account)
        return;
    const QList<Task> &all = m_tasks.allTasks();
    // Usually every task is the account's own: the list itself is handed on then, not a copy
    // of thousands of records.
    const bool allOwn =
        std::all_of(all.cbegin(), all.cend(), [this](const Task &task) { return _isOwn(task); });
    QList<Task> own;
    if (!allOwn) {
        for (const Task &task : all) {
            if (_isOwn(task))
                own.append(task);
        }
    }
    const QList<Task> &tasks = allOwn ? all : own;
    m_notifications.withdrawDelivered(tasks);
    m_notifications.replacePending(tasks, m_settings.settings());
    _updateBadge();
}

void DesktopIntegration::_updateBadge()
{
    if (!m_account)
        return;
    _sendBadge(m_tasks.overdueCount([this](const Task &task) { return _isOwn(task); }));
    _armOverdueCheck();
}

void DesktopIntegration::_armOverdueCheck()
{
    // A task of today becomes overdue in the minute after its end time, every other open task
    // at a midnight: the earliest of those moments is when the count can next change by
    // itself.
    const QDateTime now = m_clock.now().toLocalTime();
    const QDate today = now.date();
    QDateTime next = localMidnight(today.addDays(1));
    for (const Task &task : m_tasks.allTasks()) {
        // A series counts with today's occurrence, whatever day it began on.
        if (!_isOwn(task) || task.deletedAt || task.status == TaskStatus::done || !task.timeTo ||
            !task.occursOn(today))
            continue;
        const int minute = task.timeTo->minutesOfDay() + 1;
        if (minute >= 24 * 60)
            continue;
        const QDateTime at = localDateTime(today, QTime(minute / 60, minute % 60));
        if (at > now && at < next)
            next = at;
    }
    m_nextOverdueCheck = next;
    const auto wait = std::chrono::milliseconds(std::max<qint64>(now.msecsTo(next), 0));
    m_overdueTimer = m_clock.singleShot(wait, [this] { _updateBadge(); });
}

void DesktopIntegration::_sendBadge(int count)
{
    if (m_badgeCount == count)
        return;
    m_badgeCount = count;
    if (m_badge)
        fireAndForget(m_badge->setBadge(count));
}

} // namespace karvo
