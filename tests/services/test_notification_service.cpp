/*
 * Tests NotificationService, which turns tasks and NotificationSettings into reminders at numbered
 * slots. The fakes are a FakeClock whose timers fire as the clock advances, a
 * FakeLocalNotifications that records shown and closed notifications and simulates clicks,
 * launches and wake-ups, and a FakeTimeZoneService that names the system zone. Each slot starts
 * the service with startAt, schedules through scheduleForTask, rescheduleAll or replacePending,
 * then reads pending() through describe or describeDays, or advances the clock and checks what the
 * platform showed. Expected identifiers are the task number times 16 plus the slot: slots 1 to 5
 * are the fixed reminders and 10 onward the repeats. Times are Berlin wall-clock times in March
 * 2025.
 */
#include "fake_clock.h"
#include "fake_local_notifications.h"
#include "run_task.h"
#include "services/notification_service.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

// addColumn and QFETCH can carry only types registered with the meta-type system.
Q_DECLARE_METATYPE(karvo::Task)
Q_DECLARE_METATYPE(karvo::NotificationSettings)

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// All reminder times are built and described in this zone, which FakeTimeZoneService also reports,
// so the rows' wall-clock times match what the service computes.
const QTimeZone kBerlin(QByteArray("Europe/Berlin"));

// A day of March 2025 at a Berlin wall-clock time; berlin(14, 8, 0) is 08:00 on Friday 14 March.
QDateTime berlin(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), kBerlin);
}

// A one-off task due on 14 March, whose id and number follow the number argument and whose title
// becomes the notification body. The due date carries only the day; the start and end come from
// from and to.
Task timedTask(int number = 7, std::optional<ClockTime> from = ClockTime{10, 0},
               std::optional<ClockTime> to = std::nullopt)
{
    Task t;
    t.id = QStringLiteral("t%1").arg(number);
    t.taskNumber = number;
    t.title = QStringLiteral("Call Anna");
    t.dueDate = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
    t.timeFrom = from;
    t.timeTo = to;
    return t;
}

// A series of rule ("daily", "weekly", …) that starts on first.
Task seriesTask(const QString &rule, const QDate &first,
                std::optional<ClockTime> from = ClockTime{10, 0},
                std::optional<ClockTime> to = std::nullopt)
{
    Task t = timedTask(7, from, to);
    // The due date is the series' first day; the service derives later occurrences from the rule.
    t.dueDate = QDateTime(first, QTime(0, 0));
    t.isRecurring = true;
    t.recurrenceRule = rule;
    return t;
}

// Only slot 5, the reminder at the start time.
NotificationSettings onlyAtStart()
{
    NotificationSettings s;
    s.before15min = s.before30min = s.before1hour = s.onDueDay = false;
    s.atExactTime = true;
    return s;
}

// Every fixed reminder: 15, 30 and 60 minutes before the start, the 09:00 note of the day, and the
// start itself; interval 0 adds no repeats.
NotificationSettings allFixed(int interval = 0)
{
    NotificationSettings s;
    s.before15min = s.before30min = s.before1hour = s.onDueDay = s.atExactTime = true;
    s.repeatIntervalMinutes = interval;
    return s;
}

NotificationSettings onlyMorning()
{
    NotificationSettings s;
    s.before15min = s.before30min = s.before1hour = s.atExactTime = false;
    s.onDueDay = true;
    return s;
}

// Repeats only, every interval minutes after the start; with interval 0 every reminder is off,
// which the daylight-saving test then extends by the start reminder.
NotificationSettings onlyRepeats(int interval)
{
    NotificationSettings s;
    s.before15min = s.before30min = s.before1hour = s.onDueDay = s.atExactTime = false;
    s.repeatIntervalMinutes = interval;
    return s;
}

// "HH:mm slot title" of each pending reminder, in time order, as Berlin wall-clock times.
QStringList describe(const NotificationService &service)
{
    QStringList lines;
    for (const auto &p : service.pending())
        lines << QStringLiteral("%1 %2 %3")
                     .arg(p.at.toTimeZone(kBerlin).toString(QStringLiteral("HH:mm")))
                     .arg(p.notification.id % NotificationService::kBlockSize)
                     .arg(p.notification.title);
    return lines;
}

// "yyyy-MM-dd HH:mm slot" of each pending reminder, the day being the one its click opens.
QStringList describeDays(const NotificationService &service)
{
    QStringList lines;
    for (const auto &p : service.pending())
        lines << QStringLiteral("%1 %2 %3")
                     .arg(p.notification.payload,
                          p.at.toTimeZone(kBerlin).toString(QStringLiteral("HH:mm")))
                     .arg(p.notification.id % NotificationService::kBlockSize);
    return lines;
}

} // namespace

class TestNotificationService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeLocalNotifications> platform;
    std::unique_ptr<FakeTimeZoneService> zones;
    std::unique_ptr<NotificationService> service;

    void startAt(const QDateTime &now)
    {
        // The clock is set before init, so the service's first view of now is the time the test
        // chose.
        clock->setNow(now);
        run(service->init());
    }

private Q_SLOTS:
    void init()
    {
        // The language is static and outlives a slot, so each slot resets it to English before
        // building the service.
        NotificationService::notificationLanguage = QStringLiteral("en");
        clock = std::make_unique<FakeClock>(berlin(14, 8, 0));
        platform = std::make_unique<FakeLocalNotifications>(clock.get());
        // The fake reports Berlin as the system zone, the same zone as kBerlin.
        zones = std::make_unique<FakeTimeZoneService>("Europe/Berlin");
        service = std::make_unique<NotificationService>(platform.get(), zones.get(), *clock);
    }
    void cleanup()
    {
        // The service goes first because it was built over the platform, the zone service and the
        // clock.
        service.reset();
        zones.reset();
        platform.reset();
        clock.reset();
    }

    void slotTimes_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<Task>("task");
        QTest::addColumn<NotificationSettings>("settings");
        QTest::addColumn<QStringList>("expected");

        // At 08:00 with a 10:00 start every fixed slot is ahead: 1 hour, 30 and 15 minutes before
        // give slots 3, 2 and 1 at 09:00, 09:30 and 09:45; the 09:00 note is slot 4 and the start
        // slot 5. The two 09:00 entries are listed slot 3 first.
        QTest::newRow("all fixed, two hours ahead")
            << berlin(14, 8, 0) << timedTask() << allFixed()
            << QStringList{"09:00 3 In 1 hour", "09:00 4 Today", "09:30 2 In 30 minutes",
                           "09:45 1 In 15 minutes", "10:00 5 Starting now"};
        QTest::newRow("at 09:50 only the start is ahead")
            << berlin(14, 9, 50) << timedTask() << allFixed()
            << QStringList{"10:00 5 Starting now"};
        // A reminder due exactly now counts as past, so at 10:00 even the start reminder is
        // dropped.
        QTest::newRow("a reminder exactly now is not ahead")
            << berlin(14, 10, 0) << timedTask() << allFixed() << QStringList{};
        // Repeats begin one interval after the start and include one falling on the end time:
        // 10:30 and 11:00 get slots 10 and 11.
        QTest::newRow("interval 30 up to the end time")
            << berlin(14, 8, 0) << timedTask(7, ClockTime{10, 0}, ClockTime{11, 0})
            << onlyRepeats(30) << QStringList{"10:30 10 Reminder", "11:00 11 Reminder"};
        // With no end time five repeats are made, slots 10 to 14, the last 2 hours 30 minutes
        // after the start.
        QTest::newRow("interval 30 without end time")
            << berlin(14, 8, 0) << timedTask() << onlyRepeats(30)
            << QStringList{"10:30 10 Reminder", "11:00 11 Reminder", "11:30 12 Reminder",
                           "12:00 13 Reminder", "12:30 14 Reminder"};
        // A repeat's slot is fixed by its position in the series, so at 11:10 the 11:30 repeat
        // still carries slot 12.
        QTest::newRow("repeats already past are skipped, later ones keep their slots")
            << berlin(14, 11, 10) << timedTask() << onlyRepeats(30)
            << QStringList{"11:30 12 Reminder", "12:00 13 Reminder", "12:30 14 Reminder"};
        // The first repeat, at 10:30, is past the 10:20 end, so none is made.
        QTest::newRow("an end time before the first repeat stops them all")
            << berlin(14, 8, 0) << timedTask(7, ClockTime{10, 0}, ClockTime{10, 20})
            << onlyRepeats(30) << QStringList{};
        // The 09:00 note is for what is still ahead that day.
        QTest::newRow("no morning note for a task over before nine")
            << berlin(14, 6, 0) << timedTask(7, ClockTime{7, 30}, ClockTime{8, 30}) << allFixed()
            << QStringList{"06:30 3 In 1 hour", "07:00 2 In 30 minutes", "07:15 1 In 15 minutes",
                           "07:30 5 Starting now"};
        // The 09:00 note needs a task that starts at nine or later, or that is still running at
        // nine; a task starting at 08:00 with no end counts as over by then.
        QTest::newRow("no morning note for a task that started before nine, without end")
            << berlin(14, 6, 0) << timedTask(7, ClockTime{8, 0}) << onlyMorning() << QStringList{};
        QTest::newRow("a morning note for a task still running at nine")
            << berlin(14, 6, 0) << timedTask(7, ClockTime{8, 0}, ClockTime{10, 0}) << onlyMorning()
            << QStringList{"09:00 4 Today"};
        QTest::newRow("a morning note for a task starting at nine")
            << berlin(14, 6, 0) << timedTask(7, ClockTime{9, 0}) << onlyMorning()
            << QStringList{"09:00 4 Today"};
    }
    void slotTimes()
    {
        QFETCH(QDateTime, now);
        QFETCH(Task, task);
        QFETCH(NotificationSettings, settings);
        QFETCH(QStringList, expected);
        startAt(now);
        // Each row schedules its task once, on a service freshly started at the row's now.
        run(service->scheduleForTask(task, settings));
        QCOMPARE(describe(*service), expected);
    }

    // Done tasks, tasks without a start time or day, and no settings only lose their
    // reminders.
    void onlyCancels_data()
    {
        QTest::addColumn<Task>("task");
        QTest::addColumn<bool>("withSettings");
        Task done = timedTask();
        done.status = TaskStatus::done;
        // A null start keeps the day but drops the start time.
        Task untimed = timedTask(7, std::nullopt);
        Task undated = timedTask();
        undated.dueDate.reset();
        QTest::newRow("done") << done << true;
        QTest::newRow("no start time") << untimed << true;
        QTest::newRow("no day") << undated << true;
        QTest::newRow("no settings") << timedTask() << false;
    }
    void onlyCancels()
    {
        QFETCH(Task, task);
        QFETCH(bool, withSettings);
        startAt(berlin(14, 8, 0));
        // A real schedule comes first, so the row's call has something to cancel.
        run(service->scheduleForTask(timedTask(), allFixed(15)));
        QVERIFY(!service->pending().isEmpty());
        run(service->scheduleForTask(task,
                                     withSettings ? std::optional(allFixed(15)) : std::nullopt));
        QVERIFY(service->pending().isEmpty());
        // Cancelling also stops every timer the earlier schedule set on the fake clock.
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void titlesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("titles");
        // The list follows pending's time order for a 10:00 to 10:30 task with 30-minute repeats:
        // the two 09:00 reminders, then 09:30, 09:45, 10:00 and the 10:30 repeat.
        const QStringList ru{
            QStringLiteral(u"Через 1 час"),       QStringLiteral(u"Сегодня"),
            QStringLiteral(u"Через 30 минут"),    QStringLiteral(u"Через 15 минут"),
            QStringLiteral(u"Начинается сейчас"), QStringLiteral(u"Напоминание")};
        const QStringList en{"In 1 hour",     "Today",        "In 30 minutes",
                             "In 15 minutes", "Starting now", "Reminder"};
        QTest::newRow("ru") << "ru" << ru;
        QTest::newRow("en") << "en" << en;
        // A language without its own texts falls back to English, and so does no language at all.
        QTest::newRow("de") << "de" << en;
        QTest::newRow("none") << QString() << en;
    }
    void titlesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, titles);
        NotificationService::notificationLanguage = language;
        startAt(berlin(14, 8, 0));
        run(service->scheduleForTask(timedTask(7, ClockTime{10, 0}, ClockTime{10, 30}),
                                     allFixed(30)));
        QStringList got;
        for (const auto &p : service->pending())
            got << p.notification.title;
        QCOMPARE(got, titles);
    }

    // A repeating task reminds of its next occurrence by the series rule, not of its stored
    // due date, which stays on the day the series began until an occurrence is completed.
    void seriesRemindsOfItsNextOccurrence_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<Task>("task");
        QTest::addColumn<NotificationSettings>("settings");
        QTest::addColumn<QStringList>("expected");

        // The fixed slots of the 15 March occurrence, expected once 14 March's are all past.
        const QStringList allOf15{"2025-03-15 09:00 3", "2025-03-15 09:00 4", "2025-03-15 09:30 2",
                                  "2025-03-15 09:45 1", "2025-03-15 10:00 5"};
        // A daily series begun on 3 March still has its 14 March occurrence ahead at 08:00.
        QTest::newRow("daily, begun earlier: today's occurrence")
            << berlin(14, 8, 0) << seriesTask("daily", QDate(2025, 3, 3)) << allFixed()
            << QStringList{"2025-03-14 09:00 3", "2025-03-14 09:00 4", "2025-03-14 09:30 2",
                           "2025-03-14 09:45 1", "2025-03-14 10:00 5"};
        // At 10:00 every reminder of today is due now or past, so the next day's occurrence is
        // listed.
        QTest::newRow("daily, today's over: tomorrow's")
            << berlin(14, 10, 0) << seriesTask("daily", QDate(2025, 3, 3)) << allFixed() << allOf15;
        // Only today's reminders still ahead appear; the next day's occurrence is not added while
        // today's has reminders left.
        QTest::newRow("daily, today's partly over: the rest of today's")
            << berlin(14, 9, 40) << seriesTask("daily", QDate(2025, 3, 3)) << allFixed()
            << QStringList{"2025-03-14 09:45 1", "2025-03-14 10:00 5"};
        // 3 March 2025 is a Monday, so from Friday 14 March the next occurrence is Monday 17
        // March.
        QTest::newRow("weekly from a Monday, on a Friday: next Monday")
            << berlin(14, 8, 0) << seriesTask("weekly", QDate(2025, 3, 3)) << onlyAtStart()
            << QStringList{"2025-03-17 10:00 5"};
        // A monthly series on a day February lacks falls on February's last day.
        QTest::newRow("monthly from 31 January, in February: its last day")
            << QDateTime(QDate(2025, 2, 20), QTime(8, 0), kBerlin)
            << seriesTask("monthly", QDate(2025, 1, 31)) << onlyAtStart()
            << QStringList{"2025-02-28 10:00 5"};
        QTest::newRow("yearly from 29 February, in a common year")
            << QDateTime(QDate(2025, 2, 28), QTime(8, 0), kBerlin)
            << seriesTask("yearly", QDate(2024, 2, 29)) << onlyAtStart()
            << QStringList{"2025-02-28 10:00 5"};
        QTest::newRow("a series starting later: nothing before its first day")
            << berlin(14, 8, 0) << seriesTask("daily", QDate(2025, 3, 20)) << onlyAtStart()
            << QStringList{"2025-03-20 10:00 5"};
        // The 14 March occurrence at 23:30 repeats from 00:00 (slot 10, already past at 00:10) up
        // to slot 14 at 02:00 on 15 March, all carrying 14 March as payload.
        QTest::newRow("repeats of last night's occurrence go on past midnight")
            << berlin(15, 0, 10) << seriesTask("daily", QDate(2025, 3, 3), ClockTime{23, 30})
            << onlyRepeats(30)
            << QStringList{"2025-03-14 00:30 11", "2025-03-14 01:00 12", "2025-03-14 01:30 13",
                           "2025-03-14 02:00 14"};
        // An unrecognised rule treats the task as a one-off on 3 March, which is past.
        QTest::newRow("an unknown rule is a single task on its day")
            << berlin(14, 8, 0) << seriesTask("hourly", QDate(2025, 3, 3)) << allFixed()
            << QStringList{};
        // A 07:00 start with no end is never running at nine, so no occurrence gets the only
        // enabled reminder.
        QTest::newRow("no reminder any occurrence could get")
            << berlin(14, 6, 0) << seriesTask("daily", QDate(2025, 3, 3), ClockTime{7, 0})
            << onlyMorning() << QStringList{};
    }
    void seriesRemindsOfItsNextOccurrence()
    {
        QFETCH(QDateTime, now);
        QFETCH(Task, task);
        QFETCH(NotificationSettings, settings);
        QFETCH(QStringList, expected);
        startAt(now);
        run(service->scheduleForTask(task, settings));
        QCOMPARE(describeDays(*service), expected);
        // replacePending must give the same reminders as scheduleForTask for the same task and
        // settings.
        service->replacePending({task}, settings);
        QCOMPARE(describeDays(*service), expected);
    }

    // With nothing else happening, a series rings on each of its days; completing an
    // occurrence (the series' due date moves to the next one) takes its reminder down and
    // leaves the next day's.
    void seriesRingsDayAfterDay()
    {
        startAt(berlin(14, 8, 0));
        Task task = seriesTask("weekly", QDate(2025, 2, 28));
        service->replacePending({task}, onlyAtStart());
        // The first advance reaches 10:00 on 14 March; the second, a week on, reaches 21 March, so
        // the service queues the next occurrence after one fires without another schedule call.
        clock->advance(2h);
        clock->advance(7 * 24h);
        QCOMPARE(platform->shown.size(), 2);
        QCOMPARE(platform->shown[0].at, berlin(14, 10, 0));
        QCOMPARE(platform->shown[0].notification.payload, QStringLiteral("2025-03-14"));
        QCOMPARE(platform->shown[1].at, berlin(21, 10, 0));
        QCOMPARE(platform->shown[1].notification.payload, QStringLiteral("2025-03-21"));
        // With both shown, the 28 March occurrence is the one pending.
        QCOMPARE(describeDays(*service), QStringList{"2025-03-28 10:00 5"});

        // Scheduling the unchanged series again leaves the shown reminders alone.
        service->withdrawDelivered({task});
        // With the due date unchanged, nothing is closed.
        QVERIFY(platform->closed.isEmpty());
        // Moving the due date to 28 March completes the earlier occurrences. Their shown reminders
        // both had id 7*16+5, and closed holds that id once.
        task.dueDate = QDateTime(QDate(2025, 3, 28), QTime(0, 0));
        service->withdrawDelivered({task});
        service->replacePending({task}, onlyAtStart());
        QCOMPARE(platform->closed, QList<int>{7 * 16 + 5});
        QCOMPARE(describeDays(*service), QStringList{"2025-03-28 10:00 5"});

        // A series finished for good rings no more.
        task.status = TaskStatus::done;
        // A done series loses its pending reminder and its timer.
        service->replacePending({task}, onlyAtStart());
        QVERIFY(service->pending().isEmpty());
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void idsBodyAndPayload()
    {
        startAt(berlin(14, 8, 0));
        Task task = timedTask(9);
        // The service starts on 14 March; the clock is then set back to 7 March 08:00, so the task
        // due that day has reminders ahead.
        task.dueDate = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
        clock->setNow(berlin(7, 8, 0));
        run(service->scheduleForTask(task, allFixed(30)));
        QList<int> ids;
        for (const auto &p : service->pending()) {
            ids << p.notification.id;
            QCOMPARE(p.notification.body, QStringLiteral("Call Anna"));
            QCOMPARE(p.notification.payload, QStringLiteral("2025-03-07"));
        }
        std::sort(ids.begin(), ids.end());
        // Task 9's block begins at 144: the fixed slots 1 to 5 give 145 to 149, and the five
        // 30-minute repeats in slots 10 to 14 give 154 to 158.
        QCOMPARE(ids, (QList<int>{145, 146, 147, 148, 149, 154, 155, 156, 157, 158}));
    }

    void identifierBlocks_data()
    {
        QTest::addColumn<int>("taskNumber");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("id"); // -1: none
        // Task 1 slot 1 is 16 + 1 = 17; slot 14, the fifth repeat, is 30; task 2's block begins at
        // 32, so its slot 1 is 33.
        QTest::newRow("first task") << 1 << 1 << 17;
        QTest::newRow("repeat 5") << 1 << 14 << 30;
        QTest::newRow("next task starts past slot 15") << 2 << 1 << 33;
        // kMaxTaskNumber is the largest number whose slot 15 still fits: it maps to the largest
        // 32-bit signed int, 2147483647.
        QTest::newRow("largest task number")
            << NotificationService::kMaxTaskNumber << 15 << 2147483647;
        // Past that, or for a negative number, notificationId returns no value.
        QTest::newRow("beyond 32 bits") << NotificationService::kMaxTaskNumber + 1 << 1 << -1;
        QTest::newRow("negative task number") << -1 << 1 << -1;
    }
    void identifierBlocks()
    {
        QFETCH(int, taskNumber);
        QFETCH(int, slot);
        QFETCH(int, id);
        QCOMPARE(NotificationService::notificationId(taskNumber, slot).value_or(-1), id);
    }

    // A task number with no identifier block gets no reminders instead of colliding.
    void tooLargeTaskNumberGetsNoReminders()
    {
        startAt(berlin(14, 8, 0));
        // The oversized task gets nothing; the largest allowed one gets all five fixed slots.
        run(service->scheduleForTask(timedTask(NotificationService::kMaxTaskNumber + 1),
                                     allFixed(30)));
        QVERIFY(service->pending().isEmpty());
        run(service->scheduleForTask(timedTask(NotificationService::kMaxTaskNumber), allFixed()));
        QCOMPARE(service->pending().size(), 5);
    }

    // Times are wall-clock times of the named zone: Berlin moves to summer time on 30 March
    // 2025, so 10:00 that day is 08:00 UTC although it is 11:00 UTC+1 the evening before.
    void daylightSavingBetweenNowAndTheReminder()
    {
        // 18:00 CET is 17:00 UTC, the evening before the switch.
        startAt(berlin(29, 18, 0));
        Task task = timedTask();
        task.dueDate = QDateTime(QDate(2025, 3, 30), QTime(0, 0));
        NotificationSettings s = onlyRepeats(0);
        s.atExactTime = true;
        run(service->scheduleForTask(task, s));
        QCOMPARE(service->pending().size(), 1);
        // 10:00 summer time on 30 March is 08:00 UTC.
        QCOMPARE(service->pending().first().at.toUTC(),
                 QDateTime(QDate(2025, 3, 30), QTime(8, 0), Qt::UTC));
        // 18:00 UTC+1 to 10:00 UTC+2 is 15 hours.
        clock->advance(std::chrono::hours(15) - 1s);
        // One second short of the reminder nothing is shown; the next second shows it.
        QVERIFY(platform->shown.isEmpty());
        clock->advance(1s);
        QCOMPARE(platform->shown.size(), 1);
    }

    void zoneFallsBackToMoscow_data()
    {
        QTest::addColumn<QByteArray>("systemZone");
        QTest::addColumn<QByteArray>("used");
        QTest::newRow("known") << QByteArray("Europe/Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("unknown name") << QByteArray("Mars/Olympus") << QByteArray("Europe/Moscow");
        QTest::newRow("system says nothing") << QByteArray() << QByteArray("Europe/Moscow");
    }
    void zoneFallsBackToMoscow()
    {
        QFETCH(QByteArray, systemZone);
        QFETCH(QByteArray, used);
        // init reads the zone name from the zone service; an unknown name or an empty one falls
        // back to Europe/Moscow.
        zones->name = systemZone;
        run(service->init());
        QCOMPARE(service->localZone().id(), used);
    }

    void remindersAreShownAtTheirTime()
    {
        // At 09:40 the 09:00 and 09:30 slots are past, so 09:45 is the first to fire.
        startAt(berlin(14, 9, 40));
        run(service->scheduleForTask(timedTask(), allFixed()));
        clock->advance(4min + 59s);
        QVERIFY(platform->shown.isEmpty());
        clock->advance(1s);
        QCOMPARE(platform->shown.size(), 1);
        QCOMPARE(platform->shown[0].at, berlin(14, 9, 45));
        QCOMPARE(platform->shown[0].notification.title, QStringLiteral("In 15 minutes"));
        QCOMPARE(platform->shown[0].notification.body, QStringLiteral("Call Anna"));
        QCOMPARE(platform->shown[0].notification.payload, QStringLiteral("2025-03-14"));
        // One more hour passes 10:00: the start reminder shows, and no reminder or timer is left.
        clock->advance(1h);
        QCOMPARE(platform->shown.size(), 2);
        QCOMPARE(platform->shown[1].at, berlin(14, 10, 0));
        QCOMPARE(platform->shown[1].notification.id, 7 * 16 + 5);
        QVERIFY(service->pending().isEmpty());
        QCOMPARE(clock->pendingTimers(), 0);
    }

    // The machine sleeps from 09:00 to 11:05: timers stood still, the wall clock did not.
    // On waking each task gets one notification, its latest due reminder, and no more.
    void sleepFiresTheLatestMissedReminderOnce_data()
    {
        QTest::addColumn<bool>("wakeSignal");
        QTest::newRow("logind reports the wake-up") << true;
        QTest::newRow("only the clock jump is noticed") << false;
    }
    void sleepFiresTheLatestMissedReminderOnce()
    {
        QFETCH(bool, wakeSignal);
        startAt(berlin(14, 9, 0));
        // Task 7 starts at 10:00 and task 8 at 12:00, each with 30-minute repeats; at 09:00 the
        // 09:00 slots already count as past.
        run(service->rescheduleAll({timedTask(7), timedTask(8, ClockTime{12, 0})}, allFixed(30)));
        // sleep moves the wall clock without firing any timer.
        clock->sleep(2h + 5min);
        QCOMPARE(clock->now(), berlin(14, 11, 5));
        QVERIFY(platform->shown.isEmpty());
        if (wakeSignal)
            platform->wake();
        else
            clock->advance(NotificationService::kWatchInterval);
        QCOMPARE(platform->shown.size(), 2);
        // Task 7: 09:15 … 11:00 fell due; only the 11:00 repeat shows. Task 8: the 11:00
        // "In 1 hour".
        QCOMPARE(platform->shown[0].notification.id, 7 * 16 + 11);
        QCOMPARE(platform->shown[1].notification.id, 8 * 16 + 3);
        // Later checks, and a second wake signal, must not show the missed reminders again.
        clock->advance(NotificationService::kWatchInterval * 4);
        if (wakeSignal)
            platform->wake();
        QCOMPARE(platform->shown.size(), 2);
        // What is still ahead keeps its time: task 7's 11:30 repeat, task 8's "In 30 minutes".
        clock->advance(25min);
        QCOMPARE(platform->shown.size(), 4);
        QCOMPARE(platform->shown[2].notification.id, 7 * 16 + 12);
        QCOMPARE(platform->shown[3].notification.id, 8 * 16 + 2);
        QCOMPARE(platform->shown[3].at, berlin(14, 11, 30));
    }

    void rescheduleAllDropsTasksNoLongerListed()
    {
        startAt(berlin(14, 8, 0));
        // Two tasks with all five fixed slots each give ten.
        run(service->rescheduleAll({timedTask(7), timedTask(8)}, allFixed()));
        QCOMPARE(service->pending().size(), 10);
        Task done = timedTask(8);
        done.status = TaskStatus::done;
        // Task 7 is no longer listed and task 8 is done, so both lose their reminders.
        run(service->rescheduleAll({done}, allFixed()));
        QVERIFY(service->pending().isEmpty());
    }

    void cancelForTaskTakesDownShownReminders()
    {
        startAt(berlin(14, 9, 40));
        run(service->rescheduleAll({timedTask(7), timedTask(8)}, allFixed()));
        // At 09:45 both tasks' slot 1 reminders show.
        clock->advance(5min);
        QCOMPARE(platform->shown.size(), 2);
        // Cancelling closes task 7's shown reminder and drops its pending ones.
        run(service->cancelForTask(7));
        QCOMPARE(platform->closed, QList<int>{7 * 16 + 1});
        clock->advance(1h);
        // Task 8 still gets its start reminder, task 7 nothing more.
        QCOMPARE(platform->shown.size(), 3);
        QCOMPARE(platform->shown[2].notification.id, 8 * 16 + 5);
    }

    // A reminder on screen stays through any reschedule (an edit of another task, a moved
    // task, a language switch); it goes when its task is completed or deleted.
    void deliveredRemindersStayUntilTheirTaskIsDoneOrGone()
    {
        startAt(berlin(14, 9, 40));
        Task a = timedTask(7);
        Task b = timedTask(8);
        Task c = timedTask(9);
        run(service->rescheduleAll({a, b, c}, allFixed()));
        // At 09:45 three slot 1 reminders are on screen.
        clock->advance(5min);
        QCOMPARE(platform->shown.size(), 3);

        // None of these rescheduling paths may close what is shown, even for a renamed task.
        b.title = QStringLiteral("Renamed");
        run(service->rescheduleAll({a, b, c}, allFixed()));
        run(service->scheduleForTask(c, allFixed()));
        service->replacePending({a, b, c}, allFixed());
        service->withdrawDelivered({a, b, c});
        QVERIFY(platform->closed.isEmpty());
        QCOMPARE(service->pending().size(), 3); // each task's 10:00 start

        b.status = TaskStatus::done;
        service->withdrawDelivered({a, b}); // b done, c deleted
        // b is done and c is no longer listed, so only a's 10:00 start stays pending.
        service->replacePending({a, b}, allFixed());
        std::sort(platform->closed.begin(), platform->closed.end());
        QCOMPARE(platform->closed, (QList<int>{8 * 16 + 1, 9 * 16 + 1}));
        QCOMPARE(service->pending().size(), 1);

        // cancelAll also closes the one reminder still shown, a's.
        service->cancelAll();
        QVERIFY(service->pending().isEmpty());
        QCOMPARE(platform->closed.size(), 3);
        QCOMPARE(platform->closed.last(), 7 * 16 + 1);
        QCOMPARE(clock->pendingTimers(), 0);
    }

    // Task titles are the server's text: a notification shows them on one line, without
    // controls or direction overrides; the click action speaks the notification language.
    void textsAreOnePlainLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");
        // Line breaks and tabs become spaces; a run of them, such as \r\n\t, collapses to a single
        // space.
        QTest::newRow("line breaks and tabs") << "en"
                                              << "Call\nAnna\r\n\tnow"
                                              << "Call Anna now"
                                              << "Open";
        // Bidirectional overrides and isolates are removed, not replaced, so the text keeps its
        // stored order.
        QTest::newRow("overrides and isolates")
            << "ru" << QString::fromUtf8("\u202Egpj.exe\u202C \u2066x\u2069 y") << "gpj.exe x y"
            << QString::fromUtf8("Открыть");
        // Between a and b, DEL and NEL give one space, and the line separator gives another; the
        // leading control, the escape character and the edge spaces go, while the [31m text after
        // the escape stays.
        QTest::newRow("controls, separators, edges")
            << "en" << QString::fromUtf8("\x01 a\x7f\u0085b\u2028c\x1b[31m ") << "a b c[31m"
            << "Open";
    }
    void textsAreOnePlainLine()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, action);
        NotificationService::notificationLanguage = language;
        startAt(berlin(14, 9, 50));
        Task task = timedTask();
        task.title = title;
        run(service->scheduleForTask(task, allFixed()));
        // At 09:50 only the 10:00 start is ahead; ten minutes later it shows.
        clock->advance(10min);
        // showInstant takes the body first and the title second, so passing the raw title as both
        // checks that both are cleaned.
        run(service->showInstant(title, title));
        QCOMPARE(platform->shown.size(), 2);
        for (const auto &shown : std::as_const(platform->shown)) {
            QCOMPARE(shown.notification.body, body);
            QCOMPARE(shown.notification.actionLabel, action);
        }
        // The instant notice's title gets the same cleaning as its body.
        QCOMPARE(platform->shown[1].notification.title, body);
    }

    void clickOpensTheDay_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QDate>("opened"); // null: nothing changes
        QTest::newRow("a day") << "2025-03-07" << QDate(2025, 3, 7);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("not a date") << "tomorrow" << QDate();
    }
    void clickOpensTheDay()
    {
        QFETCH(QString, payload);
        QFETCH(QDate, opened);
        run(service->init());
        QSignalSpy changed(service.get(), &NotificationService::openTaskDateChanged);
        // A payload that is not a yyyy-MM-dd date leaves the open day unset and emits no signal.
        platform->click(payload);
        QCOMPARE(changed.size(), opened.isValid() ? 1 : 0);
        QCOMPARE(service->openTaskDate().has_value(), opened.isValid());
        if (opened.isValid())
            QCOMPARE(service->openTaskDate()->date(), opened);
    }

    void launchingClickOpensItsDay()
    {
        // A click that launched the program is read during init.
        platform->launch = QStringLiteral("2025-03-07");
        run(service->init());
        QVERIFY(service->openTaskDate());
        QCOMPARE(service->openTaskDate()->date(), QDate(2025, 3, 7));
    }

    void initRunsOnce()
    {
        run(service->init());
        run(service->init());
        // A second init does not initialize the platform again.
        QCOMPARE(platform->initializeCalls, 1);
        QVERIFY(run(service->requestPermissions()));
    }

    void instantNoticesOnlyAfterInit()
    {
        // Before init an instant notice is dropped, not queued: after init only the second one
        // shows.
        run(service->showInstant(QStringLiteral("An idea"), QStringLiteral("New suggestion")));
        QVERIFY(platform->shown.isEmpty());
        run(service->init());
        run(service->showInstant(QStringLiteral("An idea"), QStringLiteral("New suggestion")));
        QCOMPARE(platform->shown.size(), 1);
        QCOMPARE(platform->shown[0].notification.title, QStringLiteral("New suggestion"));
        QCOMPARE(platform->shown[0].notification.body, QStringLiteral("An idea"));
        QVERIFY(platform->shown[0].notification.payload.isEmpty());
        // An instant notice's id is the clock's seconds since the epoch, narrowed to int.
        QCOMPARE(platform->shown[0].notification.id, int(clock->now().toSecsSinceEpoch()));
    }

    // A desktop that refuses a notification costs that reminder only.
    void refusedNotificationDoesNotStopTheOthers()
    {
        startAt(berlin(14, 9, 40));
        run(service->scheduleForTask(timedTask(), allFixed()));
        // The 09:45 reminder is refused and not retried; the 10:00 start still shows.
        platform->refuse = true;
        clock->advance(5min);
        platform->refuse = false;
        clock->advance(15min);
        QCOMPARE(platform->shown.size(), 1);
        QCOMPARE(platform->shown[0].notification.title, QStringLiteral("Starting now"));
    }
};

QTEST_GUILESS_MAIN(TestNotificationService)
#include "test_notification_service.moc"
