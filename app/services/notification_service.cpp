/*
 * Keeps task reminders itself in m_pending, keyed by identifier, and shows each through the
 * notification platform when a clock timer reaches it. Scheduling (scheduleForTask,
 * replacePending) computes each task's reminder times in the local zone with _addTask and
 * _addOccurrence, stores them with _insert, then _arm sets one single-shot timer for the earliest
 * time plus a periodic check. _fireDue takes everything due out of m_pending, shows only each
 * task's latest reminder and records it in m_shown. It then lets _continueSeries schedule the next
 * occurrence of the repeating tasks remembered in m_series. init wires clicks and wake-ups; clicks
 * and the launching notification become openTaskDate through _handlePayload.
 */
#include "services/notification_service.h"

#include "platform/subscription.h"
#include "platform/time_zone_service.h"
#include "utils/iso_date.h"
#include "utils/plain_line.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace karvo {
namespace {

// A single timer never waits longer than this: the schedule is looked at again anyway, and
// a long wait would overflow the timer's range.
constexpr std::chrono::hours kLongestWait{1};

QDateTime atTime(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime at(date, time, zone);
    if (at.isValid())
        return at;
    // A wall-clock time the clocks skip at a daylight-saving jump: count from noon of the
    // day before, which always exists, so the time moves forward by the jump.
    const QDateTime noonBefore(date.addDays(-1), QTime(12, 0), zone);
    // Example: if clocks jump from 02:00 to 03:00, 02:30 does not exist. Noon the day before plus
    // 12 h plus 2.5 h lands on the instant the clock shows as 03:30.
    return noonBefore.addSecs(12 * 3600 + QTime(0, 0).secsTo(time));
}

} // namespace

NotificationService::NotificationService(LocalNotifications *platform, TimeZoneService *timeZones,
                                         Clock &clock, QObject *parent)
    : QObject(parent), m_platform(platform), m_timeZones(timeZones), m_clock(clock),
      m_zone(QTimeZone::systemTimeZone())
{
}

NotificationService::~NotificationService() = default;

void NotificationService::setOpenTaskDate(std::optional<QDateTime> date)
{
    m_openTaskDate = std::move(date);
    Q_EMIT openTaskDateChanged();
}

QCoro::Task<void> NotificationService::init()
{
    if (m_initialized)
        co_return;
    // Set before the first wait: a second call made meanwhile returns at once.
    m_initialized = true;
    // After each wait, self tells whether the service was destroyed meanwhile; members are used
    // only while it is still alive.
    QPointer<NotificationService> self(this);

    QByteArray zoneName;
    if (m_timeZones) {
        try {
            zoneName = co_await m_timeZones->localTimeZoneName();
        } catch (...) {
            // A failed lookup counts as an unknown name, so the fallback zone below applies.
            zoneName.clear();
        }
        if (!self)
            co_return;
    } else {
        zoneName = QTimeZone::systemTimeZoneId();
    }
    QTimeZone zone = zoneName.isEmpty() ? QTimeZone() : QTimeZone(zoneName);
    // An empty or unrecognised name gives kFallbackZone, not the system zone set in the
    // constructor.
    m_zone = zone.isValid() ? zone : QTimeZone(QByteArray(kFallbackZone));

    if (!m_platform)
        co_return;
    // The handlers capture this without a guard; the subscription handles are members owned by the
    // service.
    m_clicks = m_platform->subscribeClicks([this](QString payload) { _onTap(payload); });
    m_wake = m_platform->subscribeWake([this] { _fireDue(); });
    co_await m_platform->initialize();
    if (!self)
        co_return;
    const std::optional<QString> launch = co_await m_platform->launchPayload();
    if (!self)
        co_return;
    // The notification that launched the app is handled like a click, after the platform has been
    // initialised.
    if (launch)
        _handlePayload(launch);
}

QCoro::Task<bool> NotificationService::requestPermissions()
{
    if (!m_platform)
        co_return false;
    co_return co_await m_platform->requestPermission();
}

std::optional<int> NotificationService::notificationId(int taskNumber, int slot)
{
    // Example: task 3, slot 5 gives 3 × 16 + 5 = 53. Slot 0 is refused, so a block's base (48
    // here) is never an identifier.
    if (taskNumber < 0 || taskNumber > kMaxTaskNumber || slot < 1 || slot >= kBlockSize)
        return std::nullopt;
    return taskNumber * kBlockSize + slot;
}

QString NotificationService::payloadFor(const QDate &dueDate)
{
    // The year is unpadded and month and day are zero-padded to two digits: month 3 and day 9
    // become 03 and 09.
    return QStringLiteral("%1-%2-%3")
        .arg(dueDate.year())
        .arg(dueDate.month(), 2, 10, QLatin1Char('0'))
        .arg(dueDate.day(), 2, 10, QLatin1Char('0'));
}

QString NotificationService::_l(const QString &ru, const QString &en)
{
    return notificationLanguage == QLatin1String("ru") ? ru : en;
}

QString NotificationService::actionLabel()
{
    return _l(QStringLiteral(u"Открыть"), QStringLiteral("Open"));
}

QString NotificationService::titleFor(int slot)
{
    switch (slot) {
    case before15min:
        return _l(QStringLiteral(u"Через 15 минут"), QStringLiteral("In 15 minutes"));
    case before30min:
        return _l(QStringLiteral(u"Через 30 минут"), QStringLiteral("In 30 minutes"));
    case before1hour:
        return _l(QStringLiteral(u"Через 1 час"), QStringLiteral("In 1 hour"));
    case onDueDay:
        return _l(QStringLiteral(u"Сегодня"), QStringLiteral("Today"));
    case atExactTime:
        return _l(QStringLiteral(u"Начинается сейчас"), QStringLiteral("Starting now"));
    // firstRepeat has no case of its own, so every repeat reminder carries the generic "Reminder"
    // text.
    default:
        return _l(QStringLiteral(u"Напоминание"), QStringLiteral("Reminder"));
    }
}

QCoro::Task<void> NotificationService::scheduleForTask(Task task,
                                                       std::optional<NotificationSettings> settings)
{
    // Old pending reminders go first. The series record is refreshed even without settings, which
    // drops it. The timer is re-armed once at the end.
    _cancelPending(task.taskNumber);
    _rememberSeries(task, settings);
    if (settings)
        _addTask(task, *settings, m_clock.now().toTimeZone(m_zone));
    _arm();
    co_return;
}

void NotificationService::_rememberSeries(const Task &task,
                                          const std::optional<NotificationSettings> &settings)
{
    // Only an unfinished, undeleted repeating task with settings is remembered. In any other case
    // the task number is forgotten, so a completed or deleted series stops continuing.
    if (settings && task.repeats() && task.status != TaskStatus::done && !task.deletedAt)
        m_series.insert(task.taskNumber, {task, *settings});
    else
        m_series.remove(task.taskNumber);
}

void NotificationService::_continueSeries(const QList<int> &taskNumbers)
{
    const QDateTime now = m_clock.now().toTimeZone(m_zone);
    for (const int number : taskNumbers) {
        const auto series = m_series.constFind(number);
        if (series == m_series.cend())
            continue;
        bool waiting = false;
        // A series with any of its 15 slots still pending keeps waiting; only when all have fired
        // is its next occurrence looked for.
        for (int slot = 1; slot < kBlockSize && !waiting; ++slot)
            waiting = m_pending.contains(*notificationId(number, slot));
        if (!waiting)
            _addTask(series->first, series->second, now);
    }
}

void NotificationService::_addTask(const Task &task, const NotificationSettings &settings,
                                   const QDateTime &now)
{
    // No reminders without a valid day and a start time, for a done task, or for a task number
    // outside the identifier range.
    if (!task.dueDate || !task.dueDate->isValid() || !task.timeFrom ||
        task.status == TaskStatus::done)
        return;
    if (!notificationId(task.taskNumber, 1))
        return;

    const QDate first = task.dueDate->date();
    const int interval = std::max(settings.repeatIntervalMinutes, 0);
    // Every reminder of a task falls before the end of its day plus its five repeats: a task
    // of an earlier day needs no time-zone work (large accounts hold years of them).
    const qint64 repeatDays = (qint64(interval) * 5 + 1439) / 1440;
    const QDate earliest = now.date().addDays(-1 - repeatDays);
    if (!task.repeats()) {
        if (first >= earliest)
            _addOccurrence(task, first, settings, now);
        return;
    }
    // A series: the first occurrence with a reminder still ahead (today's unless it is over,
    // whatever day the series started on). No reminder of a day falls before 23:00 of the day
    // before, so an occurrence after tomorrow that gets none has none at all.
    const RecurrenceRule rule = task.repeatRule();
    const QDate tomorrow = now.date().addDays(1);
    for (std::optional<QDate> day = occurrenceAfter(first, rule, earliest.addDays(-1)); day;
         day = occurrenceAfter(first, rule, *day)) {
        // The walk stops at the first occurrence that gets a reminder, at the first one after
        // tomorrow, or when the rule yields no more days.
        if (_addOccurrence(task, *day, settings, now) || *day > tomorrow)
            return;
    }
}

bool NotificationService::_addOccurrence(const Task &task, const QDate &day,
                                         const NotificationSettings &settings, const QDateTime &now)
{
    const int interval = std::max(settings.repeatIntervalMinutes, 0);
    bool added = false;
    // Times go through atTime in the local zone, so a start inside a skipped hour still gets a
    // real instant.
    const QDateTime start = atTime(day, QTime(task.timeFrom->hour, task.timeFrom->minute), m_zone);
    const QString payload = payloadFor(day);
    std::optional<QDateTime> end;
    if (task.timeTo)
        end = atTime(day, QTime(task.timeTo->hour, task.timeTo->minute), m_zone);
    const QDateTime morning = atTime(day, QTime(9, 0), m_zone);
    // The morning note is for the day ahead: a task already over by then gets none.
    const bool overByMorning = end.value_or(start) < morning;

    const struct {
        int slot;
        bool enabled;
        QDateTime at;
    } fixed[] = {
        {before15min, settings.before15min, start.addSecs(-900)},
        {before30min, settings.before30min, start.addSecs(-1800)},
        {before1hour, settings.before1hour, start.addSecs(-3600)},
        {onDueDay, settings.onDueDay && !overByMorning, morning},
        {atExactTime, settings.atExactTime, start},
    };
    for (const auto &f : fixed) {
        // Only times strictly after now are kept; a past reminder is dropped, not shown late.
        if (f.enabled && f.at > now) {
            _insert(*notificationId(task.taskNumber, f.slot), f.at, task.title, titleFor(f.slot),
                    payload);
            added = true;
        }
    }

    if (interval <= 0)
        return added;
    for (int k = 1; k <= 5; ++k) {
        // Example: interval 20 with start 10:00 gives 10:20, 10:40 … 11:40 in slots 10 to 14.
        const QDateTime candidate = start.addSecs(qint64(k) * interval * 60).toTimeZone(m_zone);
        if (end && candidate > *end)
            break;
        if (candidate > now) {
            _insert(*notificationId(task.taskNumber, firstRepeat - 1 + k), candidate, task.title,
                    titleFor(firstRepeat), payload);
            added = true;
        }
    }
    return added;
}

QCoro::Task<void> NotificationService::rescheduleAll(QList<Task> tasks,
                                                     std::optional<NotificationSettings> settings)
{
    replacePending(tasks, settings);
    co_return;
}

void NotificationService::replacePending(const QList<Task> &tasks,
                                         const std::optional<NotificationSettings> &settings)
{
    // Both maps are emptied even without settings, so no settings means no reminders and no
    // series.
    m_pending.clear();
    m_series.clear();
    if (settings) {
        const QDateTime now = m_clock.now().toTimeZone(m_zone);
        for (const Task &task : tasks) {
            _rememberSeries(task, settings);
            _addTask(task, *settings, now);
        }
    }
    _arm();
}

QCoro::Task<void> NotificationService::cancelForTask(int taskNumber)
{
    _cancelPending(taskNumber);
    m_series.remove(taskNumber);
    for (int slot = 1; slot < kBlockSize; ++slot) {
        const std::optional<int> id = notificationId(taskNumber, slot);
        // Only identifiers shown during this run are taken down; removing them from m_shown first
        // keeps withdrawDelivered from closing them again.
        if (id && m_shown.remove(*id))
            _close(*id);
    }
    co_return;
}

void NotificationService::withdrawDelivered(const QList<Task> &tasks)
{
    if (m_shown.isEmpty())
        return;
    // By task number: the first day whose reminders may stay (a series' due date moves past
    // an occurrence when that occurrence is completed).
    QHash<int, QDate> open;
    for (const Task &task : tasks) {
        if (task.status != TaskStatus::done && !task.deletedAt)
            open.insert(task.taskNumber, task.repeats() ? task.dueDate->date() : QDate());
    }
    // A copy is iterated because entries are removed from m_shown inside the loop.
    const QHash<int, QDate> shown = m_shown;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        // The task number comes back from the identifier by dividing by the block size: 53 / 16 =
        // 3.
        const auto task = open.constFind(it.key() / kBlockSize);
        if (task == open.cend() || (task->isValid() && it.value() < *task)) {
            m_shown.remove(it.key());
            _close(it.key());
        }
    }
}

void NotificationService::cancelAll()
{
    m_pending.clear();
    m_series.clear();
    _arm();
    // std::exchange empties m_shown before the closes start.
    const QHash<int, QDate> shown = std::exchange(m_shown, {});
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        _close(it.key());
}

void NotificationService::_cancelPending(int taskNumber)
{
    bool changed = false;
    for (int slot = 1; slot < kBlockSize; ++slot) {
        if (const std::optional<int> id = notificationId(taskNumber, slot))
            changed |= m_pending.remove(*id) > 0;
    }
    // The timer is re-armed only when something was actually removed.
    if (changed)
        _arm();
}

QCoro::Task<void> NotificationService::showInstant(QString body, QString title)
{
    if (!m_initialized || !m_platform)
        co_return;
    LocalNotification n;
    // Administrator notices are numbered by the second they arrive in.
    n.id = int(m_clock.now().toSecsSinceEpoch());
    n.title = plainLine(title);
    n.body = plainLine(body);
    n.actionLabel = actionLabel();
    co_await m_platform->show(std::move(n));
}

void NotificationService::_insert(int id, QDateTime at, QString taskTitle, QString reminderText,
                                  QString payload)
{
    LocalNotification n;
    n.id = id;
    // The reminder text becomes the title and the task's title the body.
    n.title = plainLine(reminderText);
    n.body = plainLine(taskTitle);
    n.payload = std::move(payload);
    n.actionLabel = actionLabel();
    m_pending.insert(id, Pending{std::move(at), std::move(n)});
}

QList<NotificationService::Pending> NotificationService::pending() const
{
    QList<Pending> list = m_pending.values();
    // QMap values come in identifier order, so a stable sort by time leaves ties in identifier
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Pending &a, const Pending &b) { return a.at < b.at; });
    return list;
}

void NotificationService::_onTap(QString payload)
{
    _handlePayload(std::move(payload));
}

void NotificationService::_handlePayload(std::optional<QString> payload)
{
    if (!payload || payload->isEmpty())
        return;
    if (std::optional<QDateTime> date = tryParseIsoDateTime(*payload))
        setOpenTaskDate(std::move(date));
}

void NotificationService::_arm()
{
    // The single-shot timer is always replaced, aimed at the earliest pending time.
    m_nextTimer.reset();
    if (m_pending.isEmpty()) {
        m_watchTimer.reset();
        return;
    }
    QDateTime next;
    for (const Pending &p : std::as_const(m_pending)) {
        if (!next.isValid() || p.at < next)
            next = p.at;
    }
    // The wait is clamped to 0 … 1 hour: a past time fires at once, and a reminder 3 hours ahead
    // wakes after 1 hour, re-arms and waits again.
    const qint64 wait = std::clamp<qint64>(m_clock.now().msecsTo(next), 0,
                                           std::chrono::milliseconds(kLongestWait).count());
    m_nextTimer = m_clock.singleShot(std::chrono::milliseconds(wait), [this] { _fireDue(); });
    // The periodic check is made once and kept until nothing is pending.
    if (!m_watchTimer)
        m_watchTimer = m_clock.periodic(kWatchInterval, [this] { _fireDue(); });
}

void NotificationService::_fireDue()
{
    const QDateTime now = m_clock.now();
    // Per task, only the reminders at its latest due time are shown: after a sleep the
    // earlier ones are stale, and one notification per task is enough.
    QMap<int, QDateTime> latest;
    QList<Pending> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Every due entry leaves m_pending; for each task (identifier / 16) the latest due time is
        // remembered.
        if (it->at <= now) {
            const int task = it.key() / kBlockSize;
            if (!latest.contains(task) || latest[task] < it->at)
                latest[task] = it->at;
            due.append(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Series continue before re-arming, so the timer already counts their new reminders.
    _continueSeries(latest.keys());
    _arm();
    for (const Pending &p : std::as_const(due)) {
        // A task's entries at an earlier time are dropped silently; several slots due at that same
        // latest time are all shown.
        if (p.at != latest.value(p.notification.id / kBlockSize))
            continue;
        // The payload is the occurrence's yyyy-MM-dd, so the stored date is the day
        // withdrawDelivered compares with.
        m_shown.insert(p.notification.id, QDate::fromString(p.notification.payload, Qt::ISODate));
        _show(p.notification);
    }
}

QCoro::Task<void> NotificationService::_show(LocalNotification notification)
{
    if (!m_platform)
        co_return;
    try {
        co_await m_platform->show(std::move(notification));
    } catch (...) {
        // The desktop refused it; the reminder is lost, the app goes on.
    }
}

QCoro::Task<void> NotificationService::_close(int id)
{
    if (!m_platform)
        co_return;
    try {
        co_await m_platform->close(id);
    } catch (...) {
        // Already gone.
    }
}

} // namespace karvo
