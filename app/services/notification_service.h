#pragma once

#include "models/notification_settings.h"
#include "models/task.h"
#include "platform/local_notifications.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace karvo {

class Subscription;
class TimeZoneService;

// Local task reminders: turns each task's day and start time, with the account's reminder
// settings, into desktop notifications, and a click on one into a request to open its day.
//
// The reminders are kept here, not by the desktop: each one waits for its time on the
// clock and is then shown through the notification platform. Timers do not run while the
// machine sleeps, so the schedule is also looked at when the platform reports a wake-up
// and on a periodic check that notices a jump of the wall clock; a task whose reminders
// fell due meanwhile gets one notification, its latest.
class NotificationService : public QObject {
    Q_OBJECT
public:
    // Reminder slots of a task. Slots 6 to 9 and 15 are never used.
    enum Slot {
        before15min = 1,
        before30min = 2,
        before1hour = 3,
        onDueDay = 4,
        atExactTime = 5,
        firstRepeat = 10, // repeat k (1 … 5) takes slot 9 + k
        lastRepeat = 14,
    };
    // Identifiers are task number × 16 + slot: each task owns the block of 16 starting at
    // task number × 16, so no two tasks share an identifier and cancelling needs only the
    // task number. The block must fit in a signed 32-bit identifier, which leaves task
    // numbers 0 … kMaxTaskNumber; a larger (or negative) task number gets no reminders
    // rather than identifiers that collide.
    static constexpr int kBlockSize = 16;
    static constexpr int kMaxTaskNumber = (2147483647 - 15) / kBlockSize;
    // How often the schedule is checked against the wall clock, besides its own timer.
    static constexpr std::chrono::seconds kWatchInterval{30};
    // The zone used when the system's zone is unknown.
    static constexpr auto kFallbackZone = "Europe/Moscow";

    // Both services may be null (tests, a desktop without them): reminders are then kept
    // but not shown, and the system zone is used.
    explicit NotificationService(LocalNotifications *platform = nullptr,
                                 TimeZoneService *timeZones = nullptr,
                                 Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~NotificationService() override;

    // The language code of every reminder text ("ru" gives Russian texts, anything else
    // English). Process-wide: LocaleProvider keeps it in step with the chosen language.
    static inline QString notificationLanguage;

    // The day to open, set by a reminder click or a deep link and emptied by the home
    // screen once it has shown that day. Only the date part counts.
    const std::optional<QDateTime> &openTaskDate() const { return m_openTaskDate; }
    void setOpenTaskDate(std::optional<QDateTime> date);

    // Once per run (later calls return at once): the local time zone, the notification
    // platform and its click handler, and the notification that launched the app.
    QCoro::Task<void> init();
    // Asks the desktop for permission to show alerts with sound. False when refused or
    // when there is no notification service.
    QCoro::Task<bool> requestPermissions();
    bool isInitialized() const { return m_initialized; }
    const QTimeZone &localZone() const { return m_zone; }

    // Cancels the task's pending reminders, then schedules the ones its settings ask for that
    // are still ahead. A task without day or start time, a done task or no settings: cancel
    // only. Reminders already on screen stay. A repeating task reminds of one occurrence at a
    // time: the first (by the series rule, utils/recurrence_walk.h) that still has a reminder
    // ahead; once that occurrence's last reminder has fired, the next one's are scheduled.
    QCoro::Task<void> scheduleForTask(Task task, std::optional<NotificationSettings> settings);
    // Cancels every pending reminder, then schedules each task of the list in order. Reminders
    // already on screen stay: they go when the user dismisses them or their task is completed
    // or deleted (withdrawDelivered).
    QCoro::Task<void> rescheduleAll(QList<Task> tasks,
                                    std::optional<NotificationSettings> settings);
    // rescheduleAll without the coroutine: the pending reminders become those of tasks.
    void replacePending(const QList<Task> &tasks,
                        const std::optional<NotificationSettings> &settings);
    // Cancels slots 1 to 15 of the task and takes down the ones already shown.
    QCoro::Task<void> cancelForTask(int taskNumber);
    // Cancels the task's pending reminders only.
    void cancelPending(int taskNumber) { _cancelPending(taskNumber); }
    // Takes down the reminders on screen whose task is no longer in tasks or is done, and those
    // of a series' occurrence the series has moved past (completed, or the series moved).
    void withdrawDelivered(const QList<Task> &tasks);
    // Cancels every pending reminder and takes down every one on screen (sign-out).
    void cancelAll();
    // Shows body under title at once (administrator notices). Nothing before init().
    QCoro::Task<void> showInstant(QString body, QString title);

    // The identifier of a task's slot, or nullopt when the task number has no block.
    static std::optional<int> notificationId(int taskNumber, int slot);
    // The payload of a task's reminders: its due date as yyyy-MM-dd.
    static QString payloadFor(const QDate &dueDate);
    // The title of a slot in the notification language.
    static QString titleFor(int slot);

    // A reminder waiting for its time.
    struct Pending {
        QDateTime at;
        LocalNotification notification;
    };
    // The pending reminders by time, then identifier.
    QList<Pending> pending() const;

    // A click on a notification.
    void _onTap(QString payload);
    // Opens the day of a non-empty payload that reads as a date; anything else is ignored.
    void _handlePayload(std::optional<QString> payload);
    // Keeps one reminder until its time.
    // The Russian text when the notification language is "ru", otherwise the English one.
    static QString _l(const QString &ru, const QString &en);
    // The label of a notification's click action in the notification language.
    static QString actionLabel();

Q_SIGNALS:
    // Emitted on every set, also when the same day is asked for again.
    void openTaskDateChanged();

private:
    void _cancelPending(int taskNumber);
    // Adds the reminders of one task that fall after now, without arming the timer.
    void _addTask(const Task &task, const NotificationSettings &settings, const QDateTime &now);
    // Adds the reminders of the task's occurrence on day that fall after now; whether any.
    bool _addOccurrence(const Task &task, const QDate &day, const NotificationSettings &settings,
                        const QDateTime &now);
    // Keeps what a series needs to schedule its next occurrence later.
    void _rememberSeries(const Task &task, const std::optional<NotificationSettings> &settings);
    // Schedules the next occurrence of each series among taskNumbers whose reminders have
    // all fired.
    void _continueSeries(const QList<int> &taskNumbers);
    void _insert(int id, QDateTime at, QString taskTitle, QString reminderText, QString payload);
    // Shows what has fallen due and sets the timer for the next one.
    void _fireDue();
    void _arm();
    QCoro::Task<void> _show(LocalNotification notification);
    QCoro::Task<void> _close(int id);

    LocalNotifications *m_platform;
    TimeZoneService *m_timeZones;
    Clock &m_clock;
    QTimeZone m_zone;
    bool m_initialized = false;
    std::optional<QDateTime> m_openTaskDate;
    QMap<int, Pending> m_pending;
    // Identifiers shown during this run (taken down when their task's reminders go), with the
    // day of the occurrence each one is about.
    QHash<int, QDate> m_shown;
    // The repeating tasks with reminders, by task number, and the settings they were
    // scheduled with.
    QHash<int, std::pair<Task, NotificationSettings>> m_series;
    std::unique_ptr<ClockTimer> m_nextTimer;
    std::unique_ptr<ClockTimer> m_watchTimer;
    std::unique_ptr<Subscription> m_clicks;
    std::unique_ptr<Subscription> m_wake;
};

} // namespace karvo
