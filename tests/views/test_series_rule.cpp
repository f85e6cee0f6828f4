// One rule for repeating tasks across the views that read the task state: the day list (and
// its cards' overdue mark), the date strip's count, the calendar's event map and the overdue
// list (whose length is the badge's number) agree on where a series falls, when it is late,
// and how a completed occurrence shows.
#include "components/date_strip.h"
#include "provider_env.h"
#include "providers/task_provider.h"
#include "screens/calendar/calendar_events.h"
#include "utils/iso_date.h"

#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// What each view says about the series on one day.
struct Views {
    bool listed = false; // in the day list
    bool listedDone = false;
    bool marked = false; // the card's overdue mark
    int stripCount = 0;
    int calendarCount = 0;
    bool calendarDone = false;
    bool overdue = false; // in the overdue list
    int badge = 0;        // the overdue list's length
};

} // namespace

class TestSeriesRule : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    std::unique_ptr<TaskProvider> provider;

    // The series `r`, loaded as the whole account, with the day `day` selected.
    void load(const QJsonObject &series, const QDate &day)
    {
        env->reply("GET", "/api/tasks", json({series}));
        run(provider->loadAllTasks());
        // The server lists a task on its due day only.
        const bool due = series["due_date"].toString() == day.toString(Qt::ISODate);
        env->reply("GET", QStringLiteral("/api/tasks?date=") + day.toString(Qt::ISODate),
                   due ? json({series}) : QByteArray("[]"));
        provider->selectDate(QDateTime(day, QTime(12, 0)));
        QTRY_VERIFY(!provider->isLoading());
    }

    Views viewsOf(const QDate &day) const
    {
        Views v;
        for (const Task &task : provider->tasks()) {
            v.listed = true;
            v.listedDone = task.status == TaskStatus::done;
            v.marked = task.isOverdue(env->clock);
        }
        const DoneOccurrences done = provider->doneOccurrences();
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        v.stripCount = DateStrip::dayCounts(provider->allTasks(), monday, done).value(day).count;
        const CalendarEventMap map = CalendarEventMap::build(provider->allTasks(), day, done);
        const QList<Task> onDay = map.tasksOn(day);
        v.calendarCount = int(onDay.size());
        v.calendarDone = !onDay.isEmpty() && onDay[0].status == TaskStatus::done;
        const QList<Task> overdue = provider->overdueTasks();
        v.overdue = !overdue.isEmpty();
        v.badge = int(overdue.size());
        return v;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        provider = std::make_unique<TaskProvider>(*env->api, *env->sync, env->clock);
    }
    void cleanup()
    {
        provider.reset();
        env.reset();
    }

    // Today is the day looked at, at 12:00; the series runs 09:00-10:00, so today's
    // occurrence has ended. "done": the occurrence shown on the day was completed there (a
    // day without one completes the series' current occurrence, as the lists do).
    void viewsAgree_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("shows");
        const QDate due(2025, 1, 29); // a Wednesday
        const struct {
            const char *rule;
            QDate next;   // the occurrence after due
            QDate offDay; // a later day without an occurrence (invalid: every day has one)
        } rules[] = {{"daily", due.addDays(1), QDate()},
                     {"weekly", due.addDays(7), due.addDays(3)},
                     {"monthly", QDate(2025, 2, 28), due.addDays(10)},
                     {"yearly", QDate(2026, 1, 29), due.addDays(100)}};
        for (const auto &r : rules) {
            for (bool done : {false, true}) {
                const QString suffix = QString(", ") + r.rule + (done ? ", done" : "");
                const auto row = [&](const char *where, const QDate &today, bool shows) {
                    QTest::newRow(qPrintable(where + suffix))
                        << QString(r.rule) << due << today << done << shows;
                };
                row("before the due day", due.addDays(-1), false);
                row("on the due day", due, true);
                row("on the next occurrence", r.next, true);
                if (r.offDay.isValid())
                    row("after, between occurrences", r.offDay, false);
            }
        }
    }
    void viewsAgree()
    {
        QFETCH(QString, rule);
        QFETCH(QDate, due);
        QFETCH(QDate, today);
        QFETCH(bool, done);
        QFETCH(bool, shows);

        env->clock.setNow(QDateTime(today, QTime(12, 0)));
        const QJsonObject series = taskJson("r", due.toString(Qt::ISODate),
                                            {{"is_recurring", true},
                                             {"recurrence_rule", rule},
                                             {"time_from", "09:00"},
                                             {"time_to", "10:00"}});
        load(series, today);
        if (done) {
            const Task task = Task::fromJson(series);
            const QDate completed = shows ? today : task.currentOccurrence(today);
            const QDate next = *occurrenceAfter(due, task.repeatRule(), completed);
            env->reply("PUT", "/api/tasks/r",
                       json(withFields(series, {{"due_date", next.toString(Qt::ISODate)}})));
            run(provider->toggleComplete("r", shows ? std::optional<QDate>(today)
                                                    : std::optional<QDate>()));
            QCOMPARE(env->requestsTo("PUT", "/api/tasks/r").size(), 1);
        }

        const Views v = viewsOf(today);
        QCOMPARE(v.listed, shows);
        QCOMPARE(v.stripCount, shows ? 1 : 0);
        QCOMPARE(v.calendarCount, shows ? 1 : 0);
        QCOMPARE(v.listedDone, shows && done);
        QCOMPARE(v.calendarDone, shows && done);
        const bool late = shows && !done;
        QCOMPARE(v.marked, late);
        QCOMPARE(v.overdue, late);
        QCOMPARE(v.badge, late ? 1 : 0);
    }

    // A series late today is late only today: before its end, on the next day, and on a
    // future day's card it is not.
    void lateOnlyWhileTodaysOccurrenceHasEnded()
    {
        const QDate today(2025, 3, 12);
        env->clock.setNow(QDateTime(today, QTime(9, 59)));
        const QJsonObject series =
            taskJson("r", "2025-03-01",
                     {{"is_recurring", true}, {"recurrence_rule", "daily"}, {"time_to", "10:00"}});
        load(series, today.addDays(2));
        QVERIFY(!viewsOf(today.addDays(2)).overdue);
        env->clock.setNow(QDateTime(today, QTime(10, 1)));
        const Views future = viewsOf(today.addDays(2));
        QVERIFY(future.overdue);
        QVERIFY(future.listed);
        QVERIFY(!future.marked); // the card of 14 March
        env->clock.setNow(QDateTime(today.addDays(1), QTime(0, 0)));
        QCOMPARE(viewsOf(today.addDays(2)).badge, 0);
    }

    // A monthly series on a day the month lacks falls on the month's last day, and keeps its
    // day number afterwards; a yearly one on 29 February falls on 28 February in common years.
    void monthEnds_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("shows");
        const auto row = [](const char *rule, QDate due, QDate day, bool shows) {
            QTest::newRow(
                qPrintable(QString("%1 %2 on %3")
                               .arg(rule, due.toString(Qt::ISODate), day.toString(Qt::ISODate))))
                << QString(rule) << due << day << shows;
        };
        for (int year : {2025, 2024}) {
            const bool leap = QDate::isLeapYear(year);
            const QDate lastOfFebruary(year, 2, leap ? 29 : 28);
            for (int dayOfMonth : {29, 30, 31}) {
                const QDate due(year, 1, dayOfMonth);
                row("monthly", due, lastOfFebruary, dayOfMonth >= lastOfFebruary.day());
                row("monthly", due, lastOfFebruary.addDays(-1), false);
                row("monthly", due, QDate(year, 3, 1), false);
                row("monthly", due, QDate(year, 3, dayOfMonth), true);
                row("monthly", due, QDate(year, 4, 29), dayOfMonth == 29);
                row("monthly", due, QDate(year, 4, 30), dayOfMonth >= 30);
                row("monthly", due, QDate(year, 5, 1), false);
            }
        }
        row("monthly", QDate(2025, 1, 31), QDate(2025, 3, 3), false);
        row("monthly", QDate(2024, 12, 31), QDate(2025, 2, 28), true);
        row("yearly", QDate(2024, 2, 29), QDate(2025, 2, 28), true);
        row("yearly", QDate(2024, 2, 29), QDate(2025, 3, 1), false);
        row("yearly", QDate(2024, 2, 29), QDate(2027, 2, 28), true);
        row("yearly", QDate(2024, 2, 29), QDate(2028, 2, 28), false);
        row("yearly", QDate(2024, 2, 29), QDate(2028, 2, 29), true);
    }
    void monthEnds()
    {
        QFETCH(QString, rule);
        QFETCH(QDate, due);
        QFETCH(QDate, day);
        QFETCH(bool, shows);
        env->clock.setNow(QDateTime(day, QTime(8, 0)));
        load(taskJson("r", due.toString(Qt::ISODate),
                      {{"is_recurring", true}, {"recurrence_rule", rule}}),
             day);
        const Views v = viewsOf(day);
        QCOMPARE(v.listed, shows);
        QCOMPARE(v.stripCount, shows ? 1 : 0);
        QCOMPARE(v.calendarCount, shows ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestSeriesRule)
#include "test_series_rule.moc"
