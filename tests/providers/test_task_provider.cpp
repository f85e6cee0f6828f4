/*
 * Tests TaskProvider against a scripted HTTP server, a settable clock and a sync service, all held
 * by a ProviderEnv fixture. Before each test row init builds a fresh env and provider, and cleanup
 * tears both down, so scripted replies, recorded requests and clock changes never carry over
 * between rows. A typical test scripts an endpoint with env->reply or server.on, drives a provider
 * coroutine to its end with run, then compares the day, full, important, trashed and completed
 * lists by id and checks the recorded requests and signal spies. Recurrence rules are checked
 * directly on the static _recurringFallsOn under a ScopedTimeZone, and live-channel events are
 * pushed in by calling _onWsEvent with no socket.
 */
#include "provider_env.h"
#include "providers/task_provider.h"
#include "scoped_time_zone.h"
#include "utils/iso_date.h"

#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Keeps list order, so each comparison checks order as well as membership; an empty list gives an
// empty QStringList, which the tests compare with QStringList().
QStringList ids(const QList<Task> &tasks)
{
    QStringList out;
    for (const Task &t : tasks)
        out << t.id;
    return out;
}

// Day starts are built with localMidnight in the current process zone, so a test that switches
// zones gets that zone's start of the day.
QDateTime day(int y, int m, int d)
{
    return localMidnight(QDate(y, m, d));
}

// Every task built here has the id "r" and is_recurring set; only the rule and the due value vary
// between rows.
Task recurring(const QString &rule, const QString &due)
{
    return Task::fromJson(taskJson("r", due, {{"is_recurring", true}, {"recurrence_rule", rule}}));
}

} // namespace

// Holds the env and the provider built over it; both are rebuilt for each test row by init and
// released by cleanup.
class TestTaskProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // Built from *env->api and *env->sync, so it must go before env; cleanup resets it first for
    // that reason.
    std::unique_ptr<TaskProvider> provider;

    // Scripts the full list's answer, then runs loadAllTasks to completion, so allTasks holds
    // exactly these objects in this order.
    void loadAll(std::initializer_list<QJsonObject> tasks)
    {
        env->reply("GET", "/api/tasks", json(tasks));
        run(provider->loadAllTasks());
    }
    // Selects a day whose server answer is tasks and waits for the load to end.
    void showDay(const QDateTime &date, std::initializer_list<QJsonObject> tasks)
    {
        // The reply is scripted before selectDate because selectDate starts the request itself and
        // returns nothing to await; the QTRY wait spins the event loop until the load ends.
        env->reply("GET", "/api/tasks", json(tasks));
        provider->selectDate(date);
        QTRY_VERIFY(!provider->isLoading());
    }
    void loadImportant(std::initializer_list<QJsonObject> tasks)
    {
        // Scripts the important endpoint, then runs its load to completion.
        env->reply("GET", "/api/tasks/important", json(tasks));
        run(provider->loadImportant());
    }
    void loadCompleted(std::initializer_list<QJsonObject> tasks)
    {
        // Scripts the completed endpoint, then runs the first page's load.
        env->reply("GET", "/api/tasks/completed", json(tasks));
        run(provider->loadCompleted());
    }
    void loadTrashed(std::initializer_list<QJsonObject> tasks)
    {
        // Scripts the trash endpoint, then runs its load.
        env->reply("GET", "/api/tasks/trashed", json(tasks));
        run(provider->loadTrashed());
    }
    // Every list, for comparing before and after a call.
    QList<QStringList> snapshot() const
    {
        // The order is fixed as day, full, important, trashed, completed; comparing two snapshots
        // compares each list position by position, so a reordering also counts as a change.
        return {ids(provider->dayTasks()), ids(provider->allTasks()),
                ids(provider->importantTasks()), ids(provider->trashedTasks()),
                ids(provider->completedTasks())};
    }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so each row starts from an
    // unstarted server, no recorded requests and the default clock.
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        // Built only after env->start succeeded; constructing it registers one listener on
        // env->sync, which followsTheLiveChannelUntilDisposed counts.
        provider = std::make_unique<TaskProvider>(*env->api, *env->sync, env->clock);
    }
    void cleanup()
    {
        // Releases the provider before the env it refers to.
        provider.reset();
        env.reset();
    }

    void recurringFallsOn_data()
    {
        // One row per case: the rule text, the due value as the server would send it, the day
        // checked, the expected answer, and the zone name.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("falls");
        QTest::addColumn<QByteArray>("zone");
        // Due dates are read and day starts built in zone (UTC unless given).
        const auto row = [](const char *name, const char *rule, const char *due, QDate day,
                            bool falls, const char *zone = "UTC") {
            // QTest row names must be unique within one data function; every row name below says
            // what it checks.
            QTest::newRow(name) << QString(rule) << QString(due) << day << falls
                                << QByteArray(zone);
        };

        // The due date is the first occurrence: no rule falls on a day before it, even daily.
        row("daily, day before due", "daily", "2025-03-10", QDate(2025, 3, 9), false);
        row("daily, due day", "daily", "2025-03-10", QDate(2025, 3, 10), true);
        row("daily, next day", "daily", "2025-03-10", QDate(2025, 3, 11), true);
        row("daily, two days on", "daily", "2025-03-10", QDate(2025, 3, 12), true);
        // Weekly counts whole weeks from the due Monday, 3 March; 10, 17 and 24 March are one, two
        // and three weeks on.
        row("weekly, one week on", "weekly", "2025-03-03", QDate(2025, 3, 10), true);
        row("weekly, two weeks on", "weekly", "2025-03-03", QDate(2025, 3, 17), true);
        row("weekly, three weeks on", "weekly", "2025-03-03", QDate(2025, 3, 24), true);
        // 2 March 2026 is 364 days, exactly 52 weeks, after 3 March 2025, so the week count must
        // hold across the year boundary.
        row("weekly, Monday a year on", "weekly", "2025-03-03", QDate(2026, 3, 2), true);
        // 11 March is eight days after the due date, not a multiple of seven.
        row("weekly, Tuesday", "weekly", "2025-03-03", QDate(2025, 3, 11), false);
        // Same weekday as the due date but a week before it, so it is refused like any day before
        // the start.
        row("weekly, Monday before due", "weekly", "2025-03-03", QDate(2025, 2, 24), false);
        // Berlin moves its clocks on 30 March: the week from 24 March is an hour short.
        row("weekly, across the DST change", "weekly", "2025-03-24", QDate(2025, 3, 31), true,
            "Europe/Berlin");
        // The mirror of the row above: Berlin's clocks go back on 26 October, so the week from 20
        // October is an hour long, and it must still count as exactly seven days.
        row("weekly, back across the DST end", "weekly", "2025-10-20", QDate(2025, 10, 27), true,
            "Europe/Berlin");
        // A month without the due day of the month has the occurrence on its last day.
        row("monthly, 31st on 28 February", "monthly", "2025-01-31", QDate(2025, 2, 28), true);
        // The shortened month only moves the occurrence to its last day; 27 February is not
        // February's last day.
        row("monthly, 31st not on 27 February", "monthly", "2025-01-31", QDate(2025, 2, 27), false);
        // March has a 31st, so the occurrence returns to the due day of the month instead of
        // staying on the 28th.
        row("monthly, 31 March", "monthly", "2025-01-31", QDate(2025, 3, 31), true);
        row("monthly, 30 April", "monthly", "2025-01-31", QDate(2025, 4, 30), true);
        // March has a 31st, so the 30th is not the occurrence.
        row("monthly, 30 March", "monthly", "2025-01-31", QDate(2025, 3, 30), false);
        // A month length added on past 28 February would land the surplus days in March, on the
        // 3rd; that day must not count.
        row("monthly, 3 March (no roll-over)", "monthly", "2025-01-31", QDate(2025, 3, 3), false);
        row("yearly, due day", "yearly", "2024-02-29", QDate(2024, 2, 29), true);
        // 2025 has no 29 February, so the yearly occurrence falls on 28 February.
        row("yearly, 28 Feb 2025", "yearly", "2024-02-29", QDate(2025, 2, 28), true);
        // The missing 29th moves back to the 28th, never on to 1 March.
        row("yearly, 1 Mar 2025", "yearly", "2024-02-29", QDate(2025, 3, 1), false);
        // 2028 is a leap year, so the occurrence is on the 29th again.
        row("yearly, 29 Feb 2028", "yearly", "2024-02-29", QDate(2028, 2, 29), true);
        // Four years back is a valid 29 February but lies before the due date.
        row("yearly, same day a year before", "yearly", "2024-02-29", QDate(2020, 2, 29), false);
        // An unrecognised rule places nothing rather than falling back to another rule.
        row("unknown rule", "hourly", "2025-03-10", QDate(2025, 3, 11), false);
        // Rule matching is case-sensitive: "Daily" is not "daily".
        row("rule in other case", "Daily", "2025-03-10", QDate(2025, 3, 11), false);

        // The server sends due dates as UTC instants; the rule counts local days. In Moscow
        // (UTC+3) 2025-03-02T21:00Z is Monday 3 March, 00:00, although its UTC date is
        // Sunday 2 March.
        const char *mondayInMoscow = "2025-03-02T21:00:00Z";
        // One week after the local Monday, 3 March; counting from the UTC date, Sunday 2 March,
        // would give Sunday 9 March instead.
        row("Moscow, weekly, next Monday", "weekly", mondayInMoscow, QDate(2025, 3, 10), true,
            "Europe/Moscow");
        // 9 March is the day a count from the UTC date would pick; it must be refused.
        row("Moscow, weekly, not the Sunday", "weekly", mondayInMoscow, QDate(2025, 3, 9), false,
            "Europe/Moscow");
        // The monthly day of the month is the local 3rd, not the 2nd of the UTC date.
        row("Moscow, monthly, 3 April", "monthly", mondayInMoscow, QDate(2025, 4, 3), true,
            "Europe/Moscow");
        row("Moscow, monthly, not 2 April", "monthly", mondayInMoscow, QDate(2025, 4, 2), false,
            "Europe/Moscow");
        row("Moscow, yearly, 3 March", "yearly", mondayInMoscow, QDate(2026, 3, 3), true,
            "Europe/Moscow");
        // The yearly date is the local 3 March, so the UTC date's 2 March a year on is refused.
        row("Moscow, yearly, not 2 March", "yearly", mondayInMoscow, QDate(2026, 3, 2), false,
            "Europe/Moscow");
        // West of UTC the local date is the earlier one: 2025-03-04T03:00Z is Monday 3 March,
        // 22:00 in New York.
        const char *mondayInNewYork = "2025-03-04T03:00:00Z";
        // The week from 3 to 10 March also spans New York's switch to daylight time on 9 March, so
        // this row covers the short week as well.
        row("New York, weekly, next Monday", "weekly", mondayInNewYork, QDate(2025, 3, 10), true,
            "America/New_York");
        // Tuesday 11 March is a week after the UTC date, 4 March; the local date is the one
        // counted.
        row("New York, weekly, not the Tuesday", "weekly", mondayInNewYork, QDate(2025, 3, 11),
            false, "America/New_York");
        row("New York, monthly, 3 April", "monthly", mondayInNewYork, QDate(2025, 4, 3), true,
            "America/New_York");
        // The UTC date's day of the month, the 4th, must not count.
        row("New York, monthly, not 4 April", "monthly", mondayInNewYork, QDate(2025, 4, 4), false,
            "America/New_York");
        row("New York, yearly, 3 March", "yearly", mondayInNewYork, QDate(2026, 3, 3), true,
            "America/New_York");
        // A year on, the local 3 March counts and the UTC date's 4 March does not.
        row("New York, yearly, not 4 March", "yearly", mondayInNewYork, QDate(2026, 3, 4), false,
            "America/New_York");

        // Days whose midnight the clocks skip still have a start (01:00).
        row("Havana gap day, daily", "daily", "2025-03-08", QDate(2025, 3, 9), true,
            "America/Havana");
        // A due date on the gap day itself must map onto the same day start that localMidnight
        // gives for that day.
        row("Havana gap day, due that day", "daily", "2025-03-09", QDate(2025, 3, 9), true,
            "America/Havana");
        row("Santiago gap day, weekly", "weekly", "2025-08-31", QDate(2025, 9, 7), true,
            "America/Santiago");
        // Two months on from 30 January lands on the gap day.
        row("Beirut gap day, monthly", "monthly", "2025-01-30", QDate(2025, 3, 30), true,
            "Asia/Beirut");
        // A yearly occurrence on a gap day one year after the due date.
        row("Beirut gap day, yearly", "yearly", "2024-03-30", QDate(2025, 3, 30), true,
            "Asia/Beirut");
        // A week after 18 April lands on the gap day.
        row("Cairo gap day, weekly", "weekly", "2025-04-18", QDate(2025, 4, 25), true,
            "Africa/Cairo");
    }
    void recurringFallsOn()
    {
        QFETCH(QString, rule);
        QFETCH(QString, due);
        QFETCH(QDate, day);
        QFETCH(bool, falls);
        QFETCH(QByteArray, zone);
        // Declared before recurring and localMidnight run, so both the due date's reading and the
        // day start use the row's zone for the rest of the row.
        const ScopedTimeZone inZone(zone);
        QCOMPARE(TaskProvider::_recurringFallsOn(recurring(rule, due), localMidnight(day)), falls);
    }

    void recurringWithoutRuleNeverFalls()
    {
        // is_recurring without a recurrence_rule.
        const Task task = Task::fromJson(taskJson("r", "2025-03-10", {{"is_recurring", true}}));
        // Refused even on the due day itself.
        QVERIFY(!TaskProvider::_recurringFallsOn(task, day(2025, 3, 10)));
    }

    void loadTasksPlacesRecurringTasksAfterTheServersDay()
    {
        // Of these, d (daily from 10 March) and w (weekly from 5 March, one week before 12 March)
        // fall on 12 March; plain does not recur, trashed has deleted_at, and undated has no due
        // date, so none of these three is placed.
        loadAll(
            {taskJson("d", "2025-03-10", {{"is_recurring", true}, {"recurrence_rule", "daily"}}),
             taskJson("w", "2025-03-05", {{"is_recurring", true}, {"recurrence_rule", "weekly"}}),
             taskJson("plain", "2025-03-10"),
             taskJson("trashed", "2025-03-10",
                      {{"is_recurring", true},
                       {"recurrence_rule", "daily"},
                       {"deleted_at", "2025-03-11T10:00:00.000Z"}}),
             taskJson("dup", "2025-03-10", {{"is_recurring", true}, {"recurrence_rule", "daily"}}),
             taskJson("undated", QJsonValue::Null,
                      {{"is_recurring", true}, {"recurrence_rule", "daily"}})});
        // Cleared so only the day's own request is counted below.
        env->server.clearRequests();

        // The server's answer for the day holds s1 and a copy of dup, which is also a daily series
        // in the full list.
        showDay(day(2025, 3, 12), {taskJson("s1", "2025-03-12"), taskJson("dup", "2025-03-12")});

        // The server's tasks come first in their order, then the recurring ones from the full list
        // in its order; dup appears once, at the server's position.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"s1", "dup", "d", "w"}));
        const auto requests = env->requestsTo("GET", "/api/tasks");
        // Placing the recurring tasks needs no request beyond the day's own.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].urlQuery().queryItemValue("date"), QString("2025-03-12"));
    }

    // On a day whose midnight the clocks skip, the day's recurring tasks are still placed.
    void loadTasksPlacesRecurringTasksOnGapDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // Each date is a day on which that zone's clocks skip midnight.
        QTest::addColumn<QDate>("gapDay");
        QTest::newRow("Havana") << QByteArray("America/Havana") << QDate(2025, 3, 9);
        QTest::newRow("Santiago") << QByteArray("America/Santiago") << QDate(2025, 9, 7);
        QTest::newRow("Beirut") << QByteArray("Asia/Beirut") << QDate(2025, 3, 30);
        QTest::newRow("Cairo") << QByteArray("Africa/Cairo") << QDate(2025, 4, 25);
    }
    void loadTasksPlacesRecurringTasksOnGapDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, gapDay);
        const ScopedTimeZone inZone(zone);
        // Without the gap the row would check nothing, so missing zone data fails the row instead
        // of passing it.
        QVERIFY2(ScopedTimeZone::midnightIsSkipped(gapDay), "zone data missing (tzdata)");

        const auto recurringDue = [](const char *id, const char *rule, const QDate &due) {
            return taskJson(id, due.toString(Qt::ISODate),
                            {{"is_recurring", true}, {"recurrence_rule", rule}});
        };
        // Each series has its due date one step of its rule before the gap day; tomorrow's daily
        // series starts after the gap day, so it must not appear.
        loadAll({recurringDue("daily", "daily", gapDay.addDays(-1)),
                 recurringDue("weekly", "weekly", gapDay.addDays(-7)),
                 recurringDue("monthly", "monthly", gapDay.addMonths(-2)),
                 recurringDue("yearly", "yearly", gapDay.addYears(-1)),
                 recurringDue("tomorrow", "daily", gapDay.addDays(1))});

        // Noon is passed, a time that exists on the gap day, and the server answers nothing for
        // it, so all tasks shown come from the full list.
        showDay(QDateTime(gapDay, QTime(12, 0)), {});
        // The order is that of the full list, minus the series not yet started.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"daily", "weekly", "monthly", "yearly"}));
    }

    // A series whose status is done (finished on the board, or by an older client) shows as
    // done on every day, and toggling it there asks for "in_progress", as for a single task.
    void finishedSeriesShowsDoneAndReopensExplicitly()
    {
        const QJsonObject done =
            taskJson("d", "2025-03-10",
                     {{"is_recurring", true}, {"recurrence_rule", "daily"}, {"status", "done"}});
        // The series is only in the full list; the day's own answer below is empty.
        loadAll({done});
        showDay(day(2025, 3, 12), {});
        QCOMPARE(provider->tasks().size(), 1);
        QCOMPARE(provider->tasks()[0].status, TaskStatus::done);
        // Its due date, 10 March, lies before the clock's default 12 March, yet a done series is
        // not overdue.
        QVERIFY(!provider->tasks()[0].isOverdue(env->clock));

        env->server.clearRequests();
        env->reply("PUT", "/api/tasks/d", json(withFields(done, {{"status", "in_progress"}})));
        // Toggling the 12 March occurrence of a done series sends a status change instead of
        // moving the due date.
        run(provider->toggleComplete("d", QDate(2025, 3, 12)));
        const auto requests = env->requestsTo("PUT", "/api/tasks/d");
        QCOMPARE(requests.size(), 1);
        // The exact bytes are compared, so no due_date or other field may be sent with the status.
        QCOMPARE(requests[0].body, QByteArray(R"({"status":"in_progress"})"));
    }

    // Completing one occurrence moves the series' due date to the next occurrence and sends
    // nothing else; the occurrence shows as done on its day; the day and the status stay.
    void completingAnOccurrenceAdvancesTheSeries_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("occurrence"); // invalid: as a list does, with no day
        QTest::addColumn<QDate>("next");
        // The default today for the rows, Wednesday 12 March.
        const QDate wednesday(2025, 3, 12);
        // A daily series due today: completing today's occurrence moves the due date to the 13th.
        QTest::newRow("daily, today") << "daily"
                                      << "2025-03-12"
                                      << "todo" << wednesday << wednesday << QDate(2025, 3, 13);
        // Two missed days are not kept open: completing Wednesday moves the series past them to
        // the 13th, and the in_progress status must stay.
        QTest::newRow("daily, two missed days before")
            << "daily"
            << "2025-03-10"
            << "in_progress" << wednesday << wednesday << QDate(2025, 3, 13);
        // Completing the missed 11 March from its own day moves the series to the 12th, the day
        // after that occurrence, not the day after today.
        QTest::newRow("daily, a missed day from its own card")
            << "daily"
            << "2025-03-10"
            << "todo" << wednesday << QDate(2025, 3, 11) << QDate(2025, 3, 12);
        // Weekly from Wednesday 5 March: today's occurrence is a week on, and the next is the
        // 19th.
        QTest::newRow("weekly, today") << "weekly"
                                       << "2025-03-05"
                                       << "todo" << wednesday << wednesday << QDate(2025, 3, 19);
        // No day given: with the series weekly from Monday 3 March and today Wednesday 12 March,
        // the occurrence completed is Monday 10 March, and the next is the 17th.
        QTest::newRow("weekly from a list: the last occurrence")
            << "weekly"
            << "2025-03-03"
            << "todo" << wednesday << QDate() << QDate(2025, 3, 17);
        // The series has not started by today, and its next due date is one week after its start,
        // 27 March.
        QTest::newRow("weekly from a list before it starts")
            << "weekly"
            << "2025-03-20"
            << "review" << wednesday << QDate() << QDate(2025, 3, 27);
        // The next occurrence goes back to the 31st, in March, instead of keeping the 28th of the
        // clamped February.
        QTest::newRow("monthly 31 Jan on 28 Feb")
            << "monthly"
            << "2025-01-31"
            << "todo" << QDate(2025, 2, 28) << QDate(2025, 2, 28) << QDate(2025, 3, 31);
        // Completing 31 January clamps the next occurrence to 28 February.
        QTest::newRow("monthly 31 Jan done on its day")
            << "monthly"
            << "2025-01-31"
            << "todo" << QDate(2025, 1, 31) << QDate(2025, 1, 31) << QDate(2025, 2, 28);
        // Completing the clamped 28 February 2025 moves to 28 February 2026, since 2026 is also a
        // common year.
        QTest::newRow("yearly 29 Feb in a common year")
            << "yearly"
            << "2024-02-29"
            << "todo" << QDate(2025, 2, 28) << QDate(2025, 2, 28) << QDate(2026, 2, 28);
    }
    void completingAnOccurrenceAdvancesTheSeries()
    {
        QFETCH(QString, rule);
        QFETCH(QString, due);
        QFETCH(QString, status);
        QFETCH(QDate, today);
        QFETCH(QDate, occurrence);
        QFETCH(QDate, next);

        // Today at 09:00, so today's occurrence is current and doneOccurrences is tied to this
        // day.
        env->clock.setNow(QDateTime(today, QTime(9, 0)));
        const QJsonObject series = taskJson("s", due,
                                            {{"is_recurring", true},
                                             {"recurrence_rule", rule},
                                             {"status", status},
                                             {"is_important", true}});
        // The series comes first, so allTasks()[0] below is the series; x is a plain task that
        // must stay.
        loadAll({series, taskJson("x", "2025-03-01")});
        // The series is important and open, so it must still be in the important list after the
        // completion.
        loadImportant({series});
        // A row with no occurrence shows today, as a list would.
        const QDate shown = occurrence.isValid() ? occurrence : today;
        showDay(localMidnight(shown), {});
        env->server.clearRequests();
        const QJsonObject moved = withFields(series, {{"due_date", next.toString(Qt::ISODate)}});
        // The server answers with the series moved to the next due date; the provider applies this
        // answer.
        env->reply("PUT", "/api/tasks/s", json(moved));
        QSignalSpy advanced(provider.get(), &TaskProvider::seriesAdvanced);
        QSignalSpy cancelled(provider.get(), &TaskProvider::reminderCancelRequested);

        // An invalid occurrence passes no day, which makes the provider pick the series' current
        // occurrence itself.
        run(provider->toggleComplete("s", occurrence.isValid() ? std::optional<QDate>(occurrence)
                                                               : std::nullopt));

        const auto requests = env->requestsTo("PUT", "/api/tasks/s");
        QCOMPARE(requests.size(), 1);
        // The body holds due_date only, with the next date in ISO form.
        QCOMPARE(requests[0].body,
                 QByteArray(R"({"due_date":")" + next.toString(Qt::ISODate).toUtf8() + R"("})"));
        QCOMPARE(advanced.size(), 1);
        // The signal's second argument is the new due date; the first is not checked here.
        QCOMPARE(advanced[0][1].toDate(), next);
        QCOMPARE(cancelled.size(), 1); // the reminders follow the new due date
        QCOMPARE(provider->allTasks()[0].dueDay(), next);
        // The status text is sent nowhere and comes back unchanged, including the custom "review".
        QCOMPARE(provider->allTasks()[0].statusRaw, status);
        QCOMPARE(ids(provider->importantTasks()), QStringList{"s"});
        // A series never moves to the completed list.
        QCOMPARE(ids(provider->completedTasks()), QStringList());
        // For a list row the completed occurrence is derived the way the provider is expected to:
        // the series' current occurrence as of today.
        const QDate completed = occurrence.isValid() ? occurrence : [&] {
            return Task::fromJson(series).currentOccurrence(today);
        }();
        // doneOccurrences maps a series id to the dates completed today; here it holds exactly
        // one.
        QCOMPARE(provider->doneOccurrences().value("s"), QList<QDate>{completed});
        // Only when the completed occurrence is the day on screen does the series still appear
        // there.
        if (completed == shown) {
            // Still on its day, as done.
            QCOMPARE(ids(provider->tasks()), QStringList{"s"});
            QCOMPARE(provider->tasks()[0].status, TaskStatus::done);
        }

        // The next day the occurrence is forgotten; the series is where the server has it.
        env->clock.setNow(QDateTime(today.addDays(1), QTime(0, 1)));
        QVERIFY(provider->doneOccurrences().isEmpty());
    }

    // Toggling the completed occurrence again puts the due date back; only due dates are
    // ever sent for a series.
    void uncompletingAnOccurrenceMovesTheDueDateBack()
    {
        const QJsonObject series =
            taskJson("s", "2025-03-10", {{"is_recurring", true}, {"recurrence_rule", "daily"}});
        loadAll({series});
        showDay(day(2025, 3, 12), {});
        QSignalSpy advanced(provider.get(), &TaskProvider::seriesAdvanced);
        env->reply("PUT", "/api/tasks/s", json(withFields(series, {{"due_date", "2025-03-13"}})));
        // The 12 March occurrence: the due date moves from 10 to 13 March.
        run(provider->toggleComplete("s", QDate(2025, 3, 12)));
        // Then tomorrow's, from its own day.
        showDay(day(2025, 3, 13), {});
        env->reply("PUT", "/api/tasks/s", json(withFields(series, {{"due_date", "2025-03-14"}})));
        // The 13 March occurrence: the due date moves on to 14 March.
        run(provider->toggleComplete("s", QDate(2025, 3, 13)));
        QCOMPARE(provider->tasks()[0].status, TaskStatus::done);

        // Back on 12 March: un-completing it restores the due date it had before.
        showDay(day(2025, 3, 12), {});
        // The 12th still shows done: doneOccurrences holds both completed dates.
        QCOMPARE(provider->tasks()[0].status, TaskStatus::done);
        env->reply("PUT", "/api/tasks/s", json(series));
        // The server answers with the series as first loaded, due 10 March.
        run(provider->toggleComplete("s", QDate(2025, 3, 12)));

        QStringList bodies;
        for (const RecordedRequest &r : env->requestsTo("PUT", "/api/tasks/s"))
            bodies << QString::fromUtf8(r.body);
        // Three bodies, each a due date alone; the last puts back 10 March, the date before the
        // first completion, not 13 March.
        QCOMPARE(bodies,
                 (QStringList{R"({"due_date":"2025-03-13"})", R"({"due_date":"2025-03-14"})",
                              R"({"due_date":"2025-03-10"})"}));
        // Two advances only: moving the due date back does not emit seriesAdvanced.
        QCOMPARE(advanced.size(), 2);
        QCOMPARE(provider->allTasks()[0].dueDay(), QDate(2025, 3, 10));
        // Both occurrences are open again: the series is due from 10 March.
        QVERIFY(provider->doneOccurrences().isEmpty());
        QCOMPARE(ids(provider->tasks()), QStringList{"s"});
        // The 12th shows the series open again.
        QCOMPARE(provider->tasks()[0].status, TaskStatus::todo);
    }

    // A live update of a series (its title edited elsewhere) keeps it on the days it occurs.
    void liveUpdateKeepsASeriesOnItsDay()
    {
        const QJsonObject series =
            taskJson("s", "2025-03-10", {{"is_recurring", true}, {"recurrence_rule", "daily"}});
        loadAll({series});
        showDay(day(2025, 3, 12), {});
        // The event carries the series with its due date of 10 March, not the day on screen; the
        // rule still places it on 12 March.
        provider->_onWsEvent("task_updated", withFields(series, {{"title", "Walk the dog"}}));
        QCOMPARE(ids(provider->tasks()), QStringList{"s"});
        QCOMPARE(provider->tasks()[0].title, QString("Walk the dog"));
    }

    void failedDayLoadKeepsThePreviousDay()
    {
        showDay(day(2025, 3, 12), {taskJson("a", "2025-03-12")});
        // Spied after the day is shown, so only the failed load's notifications are counted.
        QSignalSpy changed(provider.get(), &TaskProvider::changed);
        QVERIFY(!provider->dayLoadFailed());
        // A 500 with a JSON error body for the day's request.
        env->reply("GET", "/api/tasks", R"({"error":"boom"})", 500);
        run(provider->loadTasks());
        QCOMPARE(ids(provider->dayTasks()), QStringList{"a"});
        QVERIFY(!provider->isLoading());
        QVERIFY(provider->dayLoadFailed());
        // The failed load still notifies, twice, so views can pick up dayLoadFailed although the
        // list is unchanged.
        QCOMPARE(changed.size(), 2);
        // The next load that works says so.
        env->reply("GET", "/api/tasks", json({taskJson("a", "2025-03-12")}));
        run(provider->loadTasks());
        QVERIFY(!provider->dayLoadFailed());
    }

    void staleDayAnswerIsDropped()
    {
        // The answer for 10 March arrives after the one for 11 March was applied.
        FakeResponse slow = FakeResponse::json(200, json({taskJson("old", "2025-03-10")}));
        // Answers 400 ms late, long after the second day's answer.
        slow.delay = std::chrono::milliseconds(400);
        env->server.on("GET", "/api/tasks", slow);
        provider->selectDate(day(2025, 3, 10));
        // Waits until the first request has reached the server; rescripting earlier could hand it
        // the fast answer meant for 11 March.
        QTRY_COMPARE(env->server.requests().size(), 1);
        env->reply("GET", "/api/tasks", json({taskJson("new", "2025-03-11")}));
        provider->selectDate(day(2025, 3, 11));
        QTRY_VERIFY(!provider->isLoading());
        QCOMPARE(ids(provider->dayTasks()), QStringList{"new"});
        // Longer than the slow answer's 400 ms delay, so the stale answer has arrived and must
        // have been dropped.
        QTest::qWait(600);
        QCOMPARE(ids(provider->dayTasks()), QStringList{"new"});
        QVERIFY(!provider->isLoading());
    }

    void toggleCompleteSendsStatus_data()
    {
        // Where the task is held before the toggle, its status there, and the status the request
        // must send.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sent");

        // Done toggles back to in_progress.
        QTest::newRow("done in the day list") << "day"
                                              << "done"
                                              << "in_progress";
        QTest::newRow("to do in the day list") << "day"
                                               << "todo"
                                               << "done";
        // in_progress counts as open, so it toggles to done.
        QTest::newRow("in progress in allTasks") << "all"
                                                 << "in_progress"
                                                 << "done";
        // Found only in the completed list, it still toggles back to in_progress.
        QTest::newRow("done, only in completedTasks") << "completed"
                                                      << "done"
                                                      << "in_progress";
        // A custom status also counts as open.
        QTest::newRow("custom column") << "day"
                                       << "review"
                                       << "done";
        // With no local copy the status is unknown, and done is sent.
        QTest::newRow("not held anywhere") << "none"
                                           << "done"
                                           << "done";
    }
    void toggleCompleteSendsStatus()
    {
        QFETCH(QString, held);
        QFETCH(QString, status);
        QFETCH(QString, sent);

        const QJsonObject task = taskJson("t", "2025-03-12", {{"status", status}});
        // "none" loads nothing, so no list holds the task.
        if (held == "day")
            showDay(day(2025, 3, 12), {task});
        else if (held == "all")
            loadAll({task});
        else if (held == "completed")
            loadCompleted({task});
        env->server.clearRequests();
        env->reply("PUT", "/api/tasks/t", json(withFields(task, {{"status", sent}})));

        // No occurrence day is passed, so this is the plain, non-series toggle.
        run(provider->toggleComplete("t"));

        const auto requests = env->requestsTo("PUT", "/api/tasks/t");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].body, QByteArray(R"({"status":")" + sent.toUtf8() + R"("})"));
    }

    void completingMovesTheTaskToCompleted()
    {
        const QJsonObject task = taskJson("t", "2025-03-12", {{"is_important", true}});
        // The task is second on the day, first in the full list and the only important task.
        showDay(day(2025, 3, 12), {taskJson("a", "2025-03-12"), task});
        loadAll({task, taskJson("b", "2025-03-01")});
        loadImportant({task});
        loadCompleted({taskJson("c", "2025-03-01", {{"status", "done"}})});
        const QJsonObject done = withFields(task, {{"status", "done"}});
        env->reply("PUT", "/api/tasks/t", json(done));
        QSignalSpy cancelled(provider.get(), &TaskProvider::reminderCancelRequested);
        QSignalSpy changed(provider.get(), &TaskProvider::changed);

        run(provider->toggleComplete("t"));

        // Completion cancels the reminders of the task, keyed by its task_number.
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled[0][0].toInt(), done["task_number"].toInt());
        QCOMPARE(ids(provider->importantTasks()), QStringList());
        // The completed task goes to the front of the completed list.
        QCOMPARE(ids(provider->completedTasks()), (QStringList{"t", "c"}));
        // It stays on its day at the same place, marked done.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "t"}));
        QCOMPARE(provider->dayTasks()[1].status, TaskStatus::done);
        // It keeps its place in the full list too.
        QCOMPARE(ids(provider->allTasks()), (QStringList{"t", "b"}));
        QCOMPARE(provider->allTasks()[0].status, TaskStatus::done);
        // One notification for all five lists together.
        QCOMPARE(changed.size(), 1);
    }

    void uncompletingMovesTheTaskBack()
    {
        const QJsonObject done =
            taskJson("t", "2025-03-01", {{"status", "done"}, {"is_important", true}});
        loadCompleted({taskJson("c", "2025-03-01", {{"status", "done"}}), done});
        env->reply("PUT", "/api/tasks/t", json(withFields(done, {{"status", "in_progress"}})));
        QSignalSpy cancelled(provider.get(), &TaskProvider::reminderCancelRequested);

        run(provider->toggleComplete("t"));

        // Reopening a task cancels no reminders.
        QCOMPARE(cancelled.size(), 0);
        QCOMPARE(ids(provider->completedTasks()), QStringList{"c"});
        // Open and important again, it returns to the important list.
        QCOMPARE(ids(provider->importantTasks()), QStringList{"t"});
        // Not held in allTasks before: appended.
        QCOMPARE(ids(provider->allTasks()), QStringList{"t"});
        QCOMPARE(provider->allTasks()[0].status, TaskStatus::inProgress);
        // No day was selected in this test, so the day list stays empty.
        QVERIFY(provider->dayTasks().isEmpty());
    }

    void createTaskAddsToTheMatchingLists_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("important");
        QTest::addColumn<QStringList>("day");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("importantIds");

        // Due on the selected day and important: added to all three lists, at the end.
        QTest::newRow("selected day, important") << "2025-03-12" << true << QStringList{"a", "n"}
                                                 << QStringList{"a", "n"} << QStringList{"n"};
        // Due on another day and not important: only the full list takes it.
        QTest::newRow("other day")
            << "2025-03-13" << false << QStringList{"a"} << QStringList{"a", "n"} << QStringList{};
    }
    void createTaskAddsToTheMatchingLists()
    {
        QFETCH(QString, due);
        QFETCH(bool, important);
        QFETCH(QStringList, day);
        QFETCH(QStringList, all);
        QFETCH(QStringList, importantIds);

        const QJsonObject existing = taskJson("a", "2025-03-12");
        // ::day calls the helper, since the fetched QStringList named day hides it here.
        showDay(::day(2025, 3, 12), {existing});
        loadAll({existing});
        env->reply("POST", "/api/tasks", json(taskJson("n", due, {{"is_important", important}})));
        QSignalSpy changed(provider.get(), &TaskProvider::changed);

        // OrderedJson keeps insertion order, so the request body below is compared byte for byte.
        OrderedJson fields = OrderedJson::object();
        fields.insert("title", "New");
        fields.insert("due_date", due);
        // run returns the coroutine's result; a successful create gives true, a failed one false.
        QVERIFY(run(provider->createTask(fields)));

        QCOMPARE(ids(provider->dayTasks()), day);
        QCOMPARE(ids(provider->allTasks()), all);
        QCOMPARE(ids(provider->importantTasks()), importantIds);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(env->requestsTo("POST", "/api/tasks")[0].body,
                 QByteArray(R"({"title":"New","due_date":")" + due.toUtf8() + R"("})"));

        // The same task answered again (an event got there first) is not added twice.
        run(provider->createTask(fields));
        QCOMPARE(ids(provider->dayTasks()), day);
        QCOMPARE(ids(provider->allTasks()), all);
        QCOMPARE(ids(provider->importantTasks()), importantIds);
    }

    void updateTaskReplacesInPlace()
    {
        const QJsonObject t = taskJson("t", "2025-03-12", {{"is_important", true}});
        showDay(day(2025, 3, 12), {taskJson("a", "2025-03-12"), t, taskJson("b", "2025-03-12")});
        loadAll({taskJson("x", "2025-03-01"), t, taskJson("y", "2025-03-01")});
        loadImportant({t});

        env->reply("PUT", "/api/tasks/t", json(withFields(t, {{"title", "Renamed"}})));
        OrderedJson changes = OrderedJson::object();
        changes.insert("title", "Renamed");
        run(provider->updateTask("t", changes));
        // Replaced at the same index, not moved to the end.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "t", "b"}));
        QCOMPARE(provider->dayTasks()[1].title, QString("Renamed"));
        QCOMPARE(ids(provider->allTasks()), (QStringList{"x", "t", "y"}));
        QCOMPARE(provider->allTasks()[1].title, QString("Renamed"));
        // The important list is not touched by an update.
        QCOMPARE(provider->importantTasks()[0].title, QString("Task t"));

        // Moved to another day: it leaves the day list and keeps its place in allTasks.
        env->reply("PUT", "/api/tasks/t", json(withFields(t, {{"due_date", "2025-03-20"}})));
        OrderedJson move = OrderedJson::object();
        move.insert("due_date", "2025-03-20");
        // Changing only the due date, to 20 March, which is not the selected day.
        run(provider->updateTask("t", move));
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "b"}));
        QCOMPARE(ids(provider->allTasks()), (QStringList{"x", "t", "y"}));
    }

    void updateTaskCancelsRemindersForTimingChanges_data()
    {
        // The field changed, and whether the change cancels the task's reminders.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("cancels");
        // Title and importance do not affect when a reminder fires.
        QTest::newRow("title") << "title" << false;
        QTest::newRow("is_important") << "is_important" << false;
        // Due date, start time and status do.
        QTest::newRow("due_date") << "due_date" << true;
        QTest::newRow("time_from") << "time_from" << true;
        QTest::newRow("status") << "status" << true;
    }
    void updateTaskCancelsRemindersForTimingChanges()
    {
        QFETCH(QString, key);
        QFETCH(bool, cancels);
        const QJsonObject t = taskJson("t", "2025-03-12");
        // The server answers with the task unchanged, so only the keys sent decide whether
        // reminders are cancelled.
        env->reply("PUT", "/api/tasks/t", json(t));
        QSignalSpy cancelled(provider.get(), &TaskProvider::reminderCancelRequested);
        OrderedJson changes = OrderedJson::object();
        // Every key gets the same value "x"; only the key matters here.
        changes.insert(key, "x");
        run(provider->updateTask("t", changes));
        QCOMPARE(cancelled.size(), cancels ? 1 : 0);
        if (cancels)
            QCOMPARE(cancelled[0][0].toInt(), t["task_number"].toInt());
    }

    void deleteTaskMovesTheTaskToTheTrash()
    {
        // The task is in every list, with its own title.
        const QJsonObject t =
            taskJson("t", "2025-03-12", {{"is_important", true}, {"title", "Kept title"}});
        showDay(day(2025, 3, 12), {t, taskJson("a", "2025-03-12")});
        loadAll({t});
        loadImportant({t});
        loadCompleted({t});
        loadTrashed({taskJson("old", "2025-03-01", {{"deleted_at", "2025-03-02T10:00:00.000Z"}})});
        // A DELETE with an empty body, so the trashed copy is built from the local one.
        env->reply("DELETE", "/api/tasks/t", "");

        run(provider->deleteTask("t"));

        // The deleted task leaves the day, full, important and completed lists.
        QCOMPARE(ids(provider->dayTasks()), QStringList{"a"});
        QVERIFY(provider->allTasks().isEmpty());
        QVERIFY(provider->importantTasks().isEmpty());
        QVERIFY(provider->completedTasks().isEmpty());
        // Added at the end of the trash.
        QCOMPARE(ids(provider->trashedTasks()), (QStringList{"old", "t"}));
        const Task &trashed = provider->trashedTasks()[1];
        // deletedAt is taken from the provider's clock, since the answer holds no task.
        QCOMPARE(trashed.deletedAt, std::optional<QDateTime>(env->clock.now()));
        QCOMPARE(trashed.title, QString("Kept title"));
    }

    void restoreTaskAppendsToTheDayWhateverItsDate()
    {
        showDay(day(2025, 3, 12), {taskJson("a", "2025-03-12")});
        loadAll({taskJson("a", "2025-03-12")});
        // Due 1 February, not the selected day.
        const QJsonObject t =
            taskJson("t", "2025-02-01", {{"deleted_at", "2025-03-02T10:00:00.000Z"}});
        loadTrashed({t, taskJson("u", "2025-02-01")});
        env->reply("POST", "/api/tasks/t/restore",
                   json(withFields(t, {{"deleted_at", QJsonValue::Null}})));

        run(provider->restoreTask("t"));

        QCOMPARE(ids(provider->trashedTasks()), QStringList{"u"});
        // The restored task is appended to the day and the full list whatever its due date.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "t"}));
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "t"}));
    }

    void permanentDeleteAndEmptyTrash()
    {
        // Each call takes its own endpoint; the trash holds two tasks.
        loadTrashed({taskJson("t", "2025-03-01"), taskJson("u", "2025-03-01")});
        env->reply("DELETE", "/api/tasks/t/permanent", "");
        // Only t leaves the trash.
        run(provider->permanentDeleteTask("t"));
        QCOMPARE(ids(provider->trashedTasks()), QStringList{"u"});

        env->reply("DELETE", "/api/tasks/trash/empty", "");
        // Then the whole trash is cleared.
        run(provider->emptyTrash());
        QVERIFY(provider->trashedTasks().isEmpty());
    }

    void failedChangeLeavesListsAndNotifies_data()
    {
        QTest::addColumn<QString>("operation");
        // Whether the failure is an error answer or a connection dropped without one.
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("create, server error") << "create" << false;
        QTest::newRow("create, connection lost") << "create" << true;
        QTest::newRow("update") << "update" << false;
        QTest::newRow("toggle") << "toggle" << false;
        QTest::newRow("toggle, connection lost") << "toggle" << true;
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("restore") << "restore" << false;
        QTest::newRow("permanent delete") << "permanent" << false;
        QTest::newRow("empty trash") << "empty" << false;
    }
    void failedChangeLeavesListsAndNotifies()
    {
        QFETCH(QString, operation);
        QFETCH(bool, unreachable);

        const QJsonObject t = taskJson("t", "2025-03-12", {{"is_important", true}});
        showDay(day(2025, 3, 12), {t});
        loadAll({t});
        loadImportant({t});
        loadCompleted({taskJson("c", "2025-03-01", {{"status", "done"}})});
        loadTrashed({taskJson("g", "2025-03-01")});
        const QList<QStringList> before = snapshot();

        // Drop closes the connection without an answer; otherwise a 500 with an error body.
        const FakeResponse failure = unreachable
                                         ? FakeResponse::withAction(FakeResponse::Action::Drop)
                                         : FakeResponse::json(500, R"({"error":"boom"})");
        // Every write method on every path an operation may use fails the same way, so whichever
        // request an operation sends fails.
        for (const QByteArray method : {"POST", "PUT", "DELETE"}) {
            for (const char *path :
                 {"/api/tasks", "/api/tasks/t", "/api/tasks/g/restore", "/api/tasks/g/permanent",
                  "/api/tasks/trash/empty", "/api/tasks/g"})
                env->server.on(method, path, failure);
        }
        QSignalSpy changed(provider.get(), &TaskProvider::changed);
        QSignalSpy cancelled(provider.get(), &TaskProvider::reminderCancelRequested);

        OrderedJson fields = OrderedJson::object();
        fields.insert("title", "x");
        fields.insert("due_date", "2025-03-12");
        // A status change is included, so a successful update would cancel reminders; the check
        // below shows a failed one does not.
        fields.insert("status", "done");
        if (operation == "create")
            QVERIFY(!run(provider->createTask(fields)));
        else if (operation == "update")
            run(provider->updateTask("t", fields));
        else if (operation == "toggle")
            run(provider->toggleComplete("t"));
        else if (operation == "delete")
            run(provider->deleteTask("t"));
        else if (operation == "restore")
            run(provider->restoreTask("g"));
        else if (operation == "permanent")
            run(provider->permanentDeleteTask("g"));
        else if (operation == "empty")
            run(provider->emptyTrash());

        // All five lists match the snapshot taken before the call.
        QCOMPARE(snapshot(), before);
        // One notification per failed change, though no list changed.
        QCOMPARE(changed.size(), 1);
        // Nothing is cancelled when the change did not go through.
        QCOMPARE(cancelled.size(), 0);
    }

    void failedListLoadsChangeNothingAndStayQuiet()
    {
        loadAll({taskJson("a", "2025-03-01")});
        loadImportant({taskJson("a", "2025-03-01")});
        loadTrashed({taskJson("g", "2025-03-01")});
        QSignalSpy changed(provider.get(), &TaskProvider::changed);
        // An empty object with status 500 for the full list.
        env->reply("GET", "/api/tasks", "{}", 500);
        // A well-formed array whose element cannot be decoded as a task.
        env->reply("GET", "/api/tasks/important", "[{\"id\":1}]"); // not a task
        // An authorisation failure for the trash.
        env->reply("GET", "/api/tasks/trashed", "{}", 401);
        run(provider->loadAllTasks());
        run(provider->loadOverdue());
        run(provider->loadImportant());
        run(provider->loadTrashed());
        // Failed list loads send no notification at all, unlike a failed day load.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(provider->allTasks()), QStringList{"a"});
        QCOMPARE(ids(provider->importantTasks()), QStringList{"a"});
        QCOMPARE(ids(provider->trashedTasks()), QStringList{"g"});
    }

    void completedTasksLoadInPages()
    {
        QJsonArray page;
        // Twenty tasks, a full page, so more pages may follow.
        for (int i = 0; i < 20; ++i)
            page.append(taskJson(QString("c%1").arg(i), "2025-03-01", {{"status", "done"}}));
        env->reply("GET", "/api/tasks/completed", QJsonDocument(page).toJson());
        QSignalSpy changed(provider.get(), &TaskProvider::changed);
        run(provider->loadCompleted());
        QCOMPARE(provider->completedTasks().size(), 20);
        QVERIFY(provider->hasMoreCompleted());
        QVERIFY(!provider->isLoadingCompleted());
        // Two notifications for one page load.
        QCOMPARE(changed.size(), 2);

        QJsonArray last;
        // Seven tasks, fewer than a page, which marks the last page.
        for (int i = 20; i < 27; ++i)
            last.append(taskJson(QString("c%1").arg(i), "2025-03-01", {{"status", "done"}}));
        env->reply("GET", "/api/tasks/completed", QJsonDocument(last).toJson());
        run(provider->loadMoreCompleted());
        // The second page is appended after the first, in the server's order.
        QCOMPARE(provider->completedTasks().size(), 27);
        QCOMPARE(provider->completedTasks().last().id, QString("c26"));
        QVERIFY(!provider->hasMoreCompleted());

        const auto requests = env->requestsTo("GET", "/api/tasks/completed");
        QCOMPARE(requests.size(), 2);
        // The first page starts at offset 0; the second at 20, with a limit of 20.
        QCOMPARE(requests[0].urlQuery().queryItemValue("offset"), QString("0"));
        QCOMPARE(requests[1].urlQuery().queryItemValue("offset"), QString("20"));
        QCOMPARE(requests[1].urlQuery().queryItemValue("limit"), QString("20"));

        // No more pages: further calls ask nothing.
        run(provider->loadMoreCompleted());
        QCOMPARE(env->requestsTo("GET", "/api/tasks/completed").size(), 2);

        // A failed first page keeps the list; the flag stays as set when the load began.
        env->reply("GET", "/api/tasks/completed", "{}", 500);
        run(provider->loadCompleted());
        // The failed first page keeps all 27 tasks.
        QCOMPARE(provider->completedTasks().size(), 27);
        QVERIFY(provider->hasMoreCompleted());
        QVERIFY(!provider->isLoadingCompleted());
    }

    void loadMoreCompletedDoesNotOverlap()
    {
        FakeResponse slow = FakeResponse::json(200, json({taskJson("c", "2025-03-01")}));
        // Slow enough that the second call below runs while the first is still waiting.
        slow.delay = std::chrono::milliseconds(200);
        env->server.on("GET", "/api/tasks/completed", slow);
        // The first call is kept, not run to completion; it has already sent its request when it
        // returns.
        auto first = provider->loadMoreCompleted();
        // The loading flag is set as soon as the load starts.
        QVERIFY(provider->isLoadingCompleted());
        run(provider->loadMoreCompleted()); // returns at once
        run(std::move(first));
        // One request in all: the overlapping call asked nothing.
        QCOMPARE(env->requestsTo("GET", "/api/tasks/completed").size(), 1);
        QCOMPARE(ids(provider->completedTasks()), QStringList{"c"});
    }

    void liveEvents()
    {
        // The day and the full list both hold a and b; b is also in the completed list.
        showDay(day(2025, 3, 12), {taskJson("a", "2025-03-12"), taskJson("b", "2025-03-12")});
        loadAll({taskJson("a", "2025-03-12"), taskJson("b", "2025-03-12")});
        loadCompleted({taskJson("b", "2025-03-12", {{"status", "done"}})});
        QSignalSpy changed(provider.get(), &TaskProvider::changed);

        // Another day: the important list and the full list take it, the day does not.
        provider->_onWsEvent("task_created", taskJson("n", "2025-03-13", {{"is_important", true}}));
        // The day is 12 March, so the 13 March task is not added.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "b"}));
        QCOMPARE(ids(provider->importantTasks()), QStringList{"n"});
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "b", "n"}));
        // The selected day, twice (a restore elsewhere comes the same way): one copy each.
        provider->_onWsEvent("task_created", taskJson("m", "2025-03-12"));
        provider->_onWsEvent("task_created", taskJson("m", "2025-03-12"));
        // The second, identical event adds no second copy.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "b", "m"}));
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "b", "n", "m"}));
        // One notification per event, the duplicate included: three.
        QCOMPARE(changed.size(), 3);

        // Updated to done: replaced in place, leaves the important list.
        provider->_onWsEvent(
            "task_updated",
            taskJson("a", "2025-03-12", {{"status", "done"}, {"is_important", true}}));
        // Replaced at its place in the day list.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "b", "m"}));
        QCOMPARE(provider->dayTasks()[0].status, TaskStatus::done);
        QCOMPARE(provider->allTasks()[0].status, TaskStatus::done);
        // A done task leaves the important list even while still marked important.
        QCOMPARE(ids(provider->importantTasks()), QStringList{"n"});
        // Updated, important and open: moves to the end of the important list.
        provider->_onWsEvent("task_updated", taskJson("b", "2025-03-12", {{"is_important", true}}));
        QCOMPARE(ids(provider->importantTasks()), (QStringList{"n", "b"}));

        // A delete event carries only the id.
        provider->_onWsEvent("task_deleted", {{"id", "b"}});
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "m"}));
        QCOMPARE(ids(provider->importantTasks()), QStringList{"n"});
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "n", "m"}));
        // The completed list keeps b after a delete event.
        QCOMPARE(ids(provider->completedTasks()), QStringList{"b"});
        // Six notifications: three before and one for each of the three events since.
        QCOMPARE(changed.size(), 6);

        // Moved elsewhere: the full list holds its new time; moved onto the day: the day
        // takes it; moved away: the day lets it go.
        provider->_onWsEvent("task_updated", taskJson("n", "2025-03-12", {{"time_from", "16:00"}}));
        // Moved onto the selected day, n is appended there; the full list keeps its place.
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "m", "n"}));
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "n", "m"}));
        // The full list holds n's new start time of 16:00.
        QCOMPARE(provider->allTasks()[1].timeFrom, std::optional(ClockTime{16, 0}));
        provider->_onWsEvent("task_updated", taskJson("m", "2025-03-20"));
        QCOMPARE(ids(provider->dayTasks()), (QStringList{"a", "n"}));
        // m is third in the full list and now holds its new due date.
        QCOMPARE(provider->allTasks()[2].dueDate->date(), QDate(2025, 3, 20));
        // An update of a task the full list never had (it came before the list loaded).
        provider->_onWsEvent("task_updated", taskJson("late", "2025-03-25"));
        // A task updated but never held is appended to the full list.
        QCOMPARE(ids(provider->allTasks()), (QStringList{"a", "n", "m", "late"}));
        // Nine: one for each of the three moves.
        QCOMPARE(changed.size(), 9);

        provider->_onWsEvent("note_created", {{"id", "x"}});
        provider->_onWsEvent("new_suggestion", {});
        // Events for other kinds of object send no notification.
        QCOMPARE(changed.size(), 9);

        // A task that does not decode ends the event's handling with an error.
        QVERIFY_THROWS_EXCEPTION(ParseError, provider->_onWsEvent("task_created", {{"id", "z"}}));
        // A delete event without an id is refused the same way.
        QVERIFY_THROWS_EXCEPTION(ParseError, provider->_onWsEvent("task_deleted", {}));
        // A failed decode sends no notification.
        QCOMPARE(changed.size(), 9);
    }

    void overdueTasksSkipTrashedAndDone()
    {
        // The clock stands at 12 March 2025, 09:00.
        loadAll({taskJson("late", "2025-03-11", {{"status", "in_progress"}}),
                 taskJson("done", "2025-03-11", {{"status", "done"}}),
                 taskJson("trashed", "2025-03-11", {{"deleted_at", "2025-03-11T12:00:00.000Z"}}),
                 taskJson("ended", "2025-03-12", {{"time_to", "08:30"}}),
                 taskJson("later", "2025-03-12", {{"time_to", "10:00"}}),
                 taskJson("tomorrow", "2025-03-13"), taskJson("undated", QJsonValue::Null)});
        // late is past its day and open; ended's end time, 08:30, is past at 09:00. done, trashed,
        // later, tomorrow and undated are not overdue.
        QCOMPARE(ids(provider->overdueTasks()), (QStringList{"late", "ended"}));
        // At 10:01, later's end time of 10:00 has passed too.
        env->clock.setNow(QDateTime(QDate(2025, 3, 12), QTime(10, 1)));
        QCOMPARE(ids(provider->overdueTasks()), (QStringList{"late", "ended", "later"}));
        // The count follows the same rule, and counts only what the filter keeps.
        QCOMPARE(provider->overdueCount(), 3);
        // The predicate removes ended from the three, leaving two.
        QCOMPARE(provider->overdueCount([](const Task &task) { return task.id != "ended"; }), 2);
    }

    void followsTheLiveChannelUntilDisposed()
    {
        // The provider built in init is the one listener.
        QCOMPARE(env->sync->listenerCount(), 1);
        int notified = 0;
        // Counted with a plain connection; the count stays at zero if nothing is emitted.
        connect(provider.get(), &TaskProvider::changed, this, [&notified] { ++notified; });
        provider->dispose();
        // dispose removes the provider's listener from the sync service.
        QCOMPARE(env->sync->listenerCount(), 0);
        // An event pushed in directly after dispose must not notify.
        provider->_onWsEvent("task_deleted", {{"id", "a"}});
        QCOMPARE(notified, 0);
    }
};

QTEST_GUILESS_MAIN(TestTaskProvider)
#include "test_task_provider.moc"
