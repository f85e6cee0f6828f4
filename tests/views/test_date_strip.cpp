// The week strip of the day view: the week shown, the per-day counts with recurring tasks
// walked up to the week, the month title in both languages, the arrows, swipes and keys,
// and (with KARVO_SCREENSHOT_DIR set) screenshots in both themes and languages.
#include "components/date_strip.h"
#include "components/ui/icon.h"
#include "fake_clock.h"
#include "scoped_time_zone.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Registers Task so that QList<Task> can be held in the QTest data rows of countsTheWeek_data.
Q_DECLARE_METATYPE(karvo::Task)

using namespace karvo;
using namespace karvo::test;

namespace {

// Incremented for every task made, across all tests, so ids (t1, t2, …) and taskNumber stay
// distinct within one run.
int g_taskNumber = 0;

// Builds a minimal task due at `due`, or a dateless task for nullopt. isRecurring is set exactly
// when a rule is given; rows that need the flag and the rule to disagree edit the task afterwards.
Task taskDue(std::optional<QDateTime> due, std::optional<QString> rule = std::nullopt)
{
    Task task;
    task.id = QStringLiteral("t%1").arg(++g_taskNumber);
    task.userId = QStringLiteral("u1");
    task.title = task.id;
    task.taskNumber = g_taskNumber;
    task.dueDate = std::move(due);
    task.isRecurring = rule.has_value();
    task.recurrenceRule = std::move(rule);
    // A fixed creation instant keeps the tasks identical from run to run, whatever the fake clock
    // says.
    task.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    task.updatedAt = task.createdAt;
    return task;
}

Task taskOn(const QDate &day, std::optional<QString> rule = std::nullopt)
{
    // A QDateTime made without a time spec is local time, so this is local midnight, in Moscow
    // from initTestCase.
    return taskDue(QDateTime(day, QTime(0, 0)), std::move(rule));
}

// "2025-01-08=2r 2025-01-09=1": the counts of a week, "r" marking a recurring task.
QString describe(const QMap<QDate, DayTaskCount> &counts)
{
    QStringList parts;
    // QMap iterates in ascending key order, so the string is stable and days without an entry are
    // simply absent. An empty map gives an empty string, which the rows use for "nothing counted".
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        parts << it.key().toString(Qt::ISODate) + QLatin1Char('=') +
                     QString::number(it.value().count) +
                     (it.value().hasRecurring ? QStringLiteral("r") : QString());
    }
    return parts.join(QLatin1Char(' '));
}

// Delivers one mouse event synchronously, with a chosen timestamp. The swipe tests depend on
// controlled times between the moves.
void sendMouse(QWidget *target, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons,
               quint64 time)
{
    // The changing button is always LeftButton; `buttons` is the held state after the event, which
    // is why a release passes NoButton.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

// Event times only move forward, as a real pointer's do (Qt keeps the last state of the
// pointer and refuses to go back in time with it).
quint64 g_eventTime = 100000;

// A horizontal drag over `target` at a steady speed (px/s, positive to the right), one move
// every 20 ms, released without stopping.
void drag(QWidget *target, const QPointF &from, double velocity)
{
    // Each drag starts 10 000 ms after the last event time, so times keep rising across tests.
    g_eventTime += 10000;
    const quint64 start = g_eventTime;
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, start);
    QPointF pos = from;
    quint64 time = start;
    // 15 steps of 20 ms make 300 ms in all. At 101 px/s, each step moves 2.02 px, or 30.3 px over
    // the drag.
    for (int i = 0; i < 15; ++i) {
        time += 20;
        pos.rx() += velocity * 0.02;
        sendMouse(target, QEvent::MouseMove, pos, Qt::LeftButton, time);
    }
    // The release comes at the last move's time and place, with no pause, so the speed at release
    // is the drag speed.
    sendMouse(target, QEvent::MouseButtonRelease, pos, Qt::NoButton, time);
    // Stored so that the next drag, or a hand-made sequence, starts after this one.
    g_eventTime = time;
}

QString shotDir()
{
    return qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
}

} // namespace

// Every test starts from init(): the clock at 10:00 on Wednesday 8 January 2025, a light theme,
// English, and the strip's selection at that day's midnight. The Moscow zone is set once for the
// whole run.
class TestDateStrip : public QObject {
    Q_OBJECT

    // Local days at their midnight are the subject: a zone that is not UTC shows that UTC
    // instants are placed by their local date.
    std::unique_ptr<ScopedTimeZone> zone;
    // These are unique_ptrs so that init() can build fresh ones for each test and cleanup() can
    // destroy them.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<DateStrip> strip;

    // Only "ru" selects Russian; any other value gives US English. The strip and its cells read
    // the language from this locale.
    void setLanguage(QWidget *widget, const QString &language)
    {
        widget->setLocale(language == u"ru" ? QLocale(QLocale::Russian, QLocale::Russia)
                                            : QLocale(QLocale::English, QLocale::UnitedStates));
    }

private Q_SLOTS:
    // Set once for the run, and ended by the reset in cleanupTestCase.
    void initTestCase() { zone = std::make_unique<ScopedTimeZone>("Europe/Moscow"); }
    void cleanupTestCase() { zone.reset(); }

    void init()
    {
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 1, 8), QTime(10, 0)));
        theme = std::make_unique<Theme>(false, 1.0);
        strip = std::make_unique<DateStrip>(*theme, *clock);
        setLanguage(strip.get(), QStringLiteral("en"));
        // Midnight on Wednesday puts the week start at Monday 6 January, 00:00.
        strip->setSelectedDate(QDateTime(QDate(2025, 1, 8), QTime(0, 0)));
    }
    void cleanup()
    {
        // The strip is reset before the theme and clock it was built from.
        strip.reset();
        theme.reset();
        clock.reset();
    }

    // The week start keeps the time of day of the selected instant and steps back to Monday. For
    // example, Sunday 12 January 23:59 gives Monday 6 January 23:59.
    void weekStartsOnMonday_data()
    {
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QDateTime>("weekStart");
        QTest::newRow("Sunday 23:59") << QDateTime(QDate(2025, 1, 12), QTime(23, 59))
                                      << QDateTime(QDate(2025, 1, 6), QTime(23, 59));
        QTest::newRow("Monday midnight") << QDateTime(QDate(2025, 1, 6), QTime(0, 0))
                                         << QDateTime(QDate(2025, 1, 6), QTime(0, 0));
        // Wednesday 1 January 2025 steps back two days into 2024, to Monday 30 December.
        QTest::newRow("Wednesday across a year") << QDateTime(QDate(2025, 1, 1), QTime(9, 30))
                                                 << QDateTime(QDate(2024, 12, 30), QTime(9, 30));
        // 21:30 UTC on Sunday is already Monday 00:30 in Moscow.
        QTest::newRow("UTC instant, local Monday")
            << QDateTime(QDate(2025, 1, 12), QTime(21, 30), Qt::UTC)
            << QDateTime(QDate(2025, 1, 13), QTime(0, 30));
    }
    // Checked through the static _getWeekStart, then through the strip after setSelectedDate. The
    // week has 7 days ending on a Sunday (dayOfWeek 7).
    void weekStartsOnMonday()
    {
        QFETCH(QDateTime, selected);
        QFETCH(QDateTime, weekStart);
        QCOMPARE(DateStrip::_getWeekStart(selected), weekStart);
        strip->setSelectedDate(selected);
        QCOMPARE(strip->weekStart(), weekStart);
        QCOMPARE(strip->weekDays().size(), 7);
        QCOMPARE(strip->weekDays().last(), weekStart.addDays(6));
        QCOMPARE(strip->weekDays().last().date().dayOfWeek(), 7);
    }

    void sameDay_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<bool>("same");
        const QDate day(2025, 1, 8);
        QTest::newRow("midnight and 23:59")
            << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(23, 59)) << true;
        QTest::newRow("next day") << QDateTime(day, QTime(23, 59))
                                  << QDateTime(day.addDays(1), QTime(0, 0)) << false;
        // The day number alone is not enough: 8 January and 8 February differ.
        QTest::newRow("same day number, other month")
            << QDateTime(day, QTime(0, 0)) << QDateTime(day.addMonths(1), QTime(0, 0)) << false;
        // 22:00 UTC on 7 January is 01:00 on 8 January in Moscow (UTC+3), so it matches 01:00
        // local on 8 January.
        QTest::newRow("UTC instant on the local day")
            << QDateTime(day, QTime(1, 0)) << QDateTime(day.addDays(-1), QTime(22, 0), Qt::UTC)
            << true;
    }
    void sameDay()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);
        QCOMPARE(DateStrip::_isSameDay(a, b), same);
    }

    void countsTheWeek_data()
    {
        QTest::addColumn<QList<Task>>("tasks");
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<QString>("counts");
        const QDate monday(2025, 1, 6);
        const QDate wednesday(2025, 1, 8);

        QTest::newRow("plain task on its day")
            << QList<Task>{taskOn(wednesday)} << monday << QStringLiteral("2025-01-08=1");
        QTest::newRow("plain task of another week")
            << QList<Task>{taskOn(wednesday.addDays(7)), taskOn(wednesday.addDays(-7))} << monday
            << QString();
        // Weekly from 18 December 2024, steps of 7 days give 25 December, 1 January and 8 January.
        // Only the last falls in 6–12 January.
        QTest::newRow("weekly, three weeks back: this Wednesday only")
            << QList<Task>{taskOn(wednesday.addDays(-21), QStringLiteral("weekly"))} << monday
            << QStringLiteral("2025-01-08=1r");
        QTest::newRow("daily, a year back: every day")
            << QList<Task>{taskOn(wednesday.addYears(-1), QStringLiteral("daily"))} << monday
            << QStringLiteral("2025-01-06=1r 2025-01-07=1r 2025-01-08=1r 2025-01-09=1r "
                              "2025-01-10=1r 2025-01-11=1r 2025-01-12=1r");
        // The series starts on Saturday 11 January, so the days before it stay empty.
        QTest::newRow("daily, starting mid-week")
            << QList<Task>{taskOn(QDate(2025, 1, 11), QStringLiteral("daily"))} << monday
            << QStringLiteral("2025-01-11=1r 2025-01-12=1r");
        // The series starts on Monday 13 January, the day after the week ends.
        QTest::newRow("recurring due after the week adds nothing")
            << QList<Task>{taskOn(QDate(2025, 1, 13), QStringLiteral("daily"))} << monday
            << QString();

        // 31 January, then the last day of each shorter month: 28 February, 31 March, 30 April.
        const Task monthly = taskOn(QDate(2025, 1, 31), QStringLiteral("monthly"));
        // The week of 24 February to 2 March holds 28 February, the 31st clamped to February's
        // length.
        QTest::newRow("monthly 31st: 28 February")
            << QList<Task>{monthly} << QDate(2025, 2, 24) << QStringLiteral("2025-02-28=1r");
        // The week of 3 to 9 March lies between 28 February and 31 March, so it is empty.
        QTest::newRow("monthly 31st: nothing in early March")
            << QList<Task>{monthly} << QDate(2025, 3, 3) << QString();
        // The week of 31 March to 6 April shows the series back on the 31st, not stuck on the
        // 28th.
        QTest::newRow("monthly 31st: keeps its day number, 31 March")
            << QList<Task>{monthly} << QDate(2025, 3, 31) << QStringLiteral("2025-03-31=1r");
        // The week of 28 April to 4 May holds 30 April, April's last day.
        QTest::newRow("monthly 31st: 30 April")
            << QList<Task>{monthly} << QDate(2025, 4, 28) << QStringLiteral("2025-04-30=1r");
        // 15 November is followed by 15 December, then 15 January, in the week of 13 to 19
        // January.
        QTest::newRow("monthly across the year end")
            << QList<Task>{taskOn(QDate(2024, 11, 15), QStringLiteral("monthly"))}
            << QDate(2025, 1, 13) << QStringLiteral("2025-01-15=1r");
        const Task leapDay = taskOn(QDate(2024, 2, 29), QStringLiteral("yearly"));
        // The week of 24 February to 2 March 2025 shows the clamped 28 February.
        QTest::newRow("yearly 29 February on 28 February of a common year")
            << QList<Task>{leapDay} << QDate(2025, 2, 24) << QStringLiteral("2025-02-28=1r");
        // The week of 23 February to 1 March 2026 contains 1 March, which must stay empty.
        QTest::newRow("yearly 29 February: never 1 March")
            << QList<Task>{leapDay} << QDate(2026, 2, 23) << QStringLiteral("2026-02-28=1r");
        // 2028 is a leap year, so the week of 28 February to 5 March shows the 29th again.
        QTest::newRow("yearly 29 February: back on 29 February in a leap year")
            << QList<Task>{leapDay} << QDate(2028, 2, 28) << QStringLiteral("2028-02-29=1r");
        // An unknown rule counts each task once, on its own due date. So the task due a week
        // earlier adds nothing, yet the mark stays because the task is recurring.
        QTest::newRow("unknown rule counts its due date once")
            << QList<Task>{taskOn(wednesday, QStringLiteral("hourly")),
                           taskOn(wednesday.addDays(-7), QStringLiteral("hourly"))}
            << monday << QStringLiteral("2025-01-08=1r");
        // The first task is plain. The second is flagged recurring with no rule: it is counted
        // once, on 9 January, with the mark.
        QTest::newRow("recurring without a rule counts once")
            << QList<Task>{taskOn(wednesday, std::nullopt),
                           [&] {
                               Task t = taskOn(wednesday.addDays(1));
                               t.isRecurring = true;
                               return t;
                           }()}
            << monday << QStringLiteral("2025-01-08=1 2025-01-09=1r");
        // With isRecurring false, the daily rule is ignored. The task is plain and due the week
        // before, so nothing is counted.
        QTest::newRow("a rule without the recurring flag is a plain task") << QList<Task>{[&] {
            Task t = taskOn(wednesday.addDays(-7), QStringLiteral("daily"));
            t.isRecurring = false;
            return t;
        }()} << monday << QString();

        // A set deletedAt drops both a plain task and a daily series that would otherwise fill the
        // week. Dateless tasks are dropped too, even with a rule.
        Task trashed = taskOn(wednesday);
        trashed.deletedAt = QDateTime(QDate(2025, 1, 7), QTime(12, 0), Qt::UTC);
        Task trashedDaily = taskOn(wednesday.addDays(-30), QStringLiteral("daily"));
        trashedDaily.deletedAt = trashed.deletedAt;
        QTest::newRow("trash and dateless tasks are never counted")
            << QList<Task>{trashed, trashedDaily, taskDue(std::nullopt),
                           taskDue(std::nullopt, QStringLiteral("daily"))}
            << monday << QString();
        Task done = taskOn(wednesday);
        // Both the parsed status and its raw text say done; the task is still counted, without the
        // mark.
        done.status = TaskStatus::done;
        done.statusRaw = QStringLiteral("done");
        QTest::newRow("a completed task is counted")
            << QList<Task>{done} << monday << QStringLiteral("2025-01-08=1");
        // The weekly series from 1 January lands on 8 January beside the plain task. The mark
        // appears because one task of the day recurs.
        QTest::newRow("plain and recurring on one day: 2 with the mark")
            << QList<Task>{taskOn(wednesday), taskOn(QDate(2025, 1, 1), QStringLiteral("weekly"))}
            << monday << QStringLiteral("2025-01-08=2r");
        // 23:59 still counts on its own date, including Sunday, the week's last day.
        QTest::newRow("the time of day does not matter")
            << QList<Task>{taskDue(QDateTime(wednesday, QTime(23, 59))),
                           taskDue(QDateTime(monday.addDays(6), QTime(23, 59)))}
            << monday << QStringLiteral("2025-01-08=1 2025-01-12=1");
        // 22:30 UTC on Tuesday is 01:30 on Wednesday in Moscow.
        QTest::newRow("a UTC due date counts on its local day")
            << QList<Task>{taskDue(QDateTime(QDate(2025, 1, 7), QTime(22, 30), Qt::UTC))} << monday
            << QStringLiteral("2025-01-08=1");
        // 21:30 UTC on 5 January is 00:30 on Monday 6 January, so it counts. The same time on 12
        // January is Monday 13 January, in the next week.
        QTest::newRow("a UTC Sunday evening is the local Monday")
            << QList<Task>{taskDue(QDateTime(QDate(2025, 1, 5), QTime(21, 30), Qt::UTC)),
                           taskDue(QDateTime(QDate(2025, 1, 12), QTime(21, 30), Qt::UTC))}
            << monday << QStringLiteral("2025-01-06=1");
        // 22:00 UTC on Tuesday 17 December is 01:00 on Wednesday 18 December locally. Weekly steps
        // from there reach 8 January.
        QTest::newRow("a weekly UTC series keeps its local weekday")
            << QList<Task>{taskDue(QDateTime(QDate(2024, 12, 17), QTime(22, 0), Qt::UTC),
                                   QStringLiteral("weekly"))}
            << monday << QStringLiteral("2025-01-08=1r");
    }
    // One expected string is checked two ways: through the static dayCounts for a Monday date, and
    // through the strip's own build for the week it shows. Each cell's date and count are checked
    // last.
    void countsTheWeek()
    {
        QFETCH(QList<Task>, tasks);
        QFETCH(QDate, monday);
        QFETCH(QString, counts);
        QCOMPARE(describe(DateStrip::dayCounts(tasks, monday)), counts);

        // The strip counts the week it shows, whatever the time of day of its Monday.
        strip->setSelectedDate(QDateTime(monday.addDays(6), QTime(23, 59)));
        strip->setTasks(tasks);
        QCOMPARE(describe(strip->_buildDayCounts()), counts);
        const QMap<QDate, DayTaskCount> built = strip->_buildDayCounts();
        for (int i = 0; i < 7; ++i) {
            const DateStripCell *cell = strip->cell(i);
            QCOMPARE(cell->date(), monday.addDays(i));
            // QMap::value returns a default DayTaskCount for days without an entry, so empty cells
            // must hold that default.
            QCOMPARE(cell->dayCount(), built.value(monday.addDays(i)));
        }
    }

    void cellsShowCountsAndNames_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("wednesdayName");
        QTest::addColumn<QString>("thursdayName");
        QTest::addColumn<QString>("fridayName");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}
                            << QStringLiteral("Wednesday, 8 January 2025, 2 tasks")
                            << QStringLiteral("Thursday, 9 January 2025, 1 task")
                            << QStringLiteral("Friday, 10 January 2025, no tasks");
        // The Russian short names are lower-case, and the count words follow Russian plural forms
        // (see russianTaskCounts).
        QTest::newRow("ru") << QStringLiteral("ru")
                            << QStringList{"пн", "вт", "ср", "чт", "пт", "сб", "вс"}
                            << QStringLiteral("Среда, 8 января 2025, 2 задачи")
                            << QStringLiteral("Четверг, 9 января 2025, 1 задача")
                            << QStringLiteral("Пятница, 10 января 2025, нет задач");
    }
    void cellsShowCountsAndNames()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, names);
        QFETCH(QString, wednesdayName);
        QFETCH(QString, thursdayName);
        QFETCH(QString, fridayName);
        // A plain task on 8 January and a weekly series from 1 January meet on Wednesday (2,
        // marked); Thursday has 1 plain task; Friday has none.
        strip->setTasks({taskOn(QDate(2025, 1, 8)), taskOn(QDate(2025, 1, 1), "weekly"),
                         taskOn(QDate(2025, 1, 9))});
        // The locale changes after the tasks are set, so the cells must update their texts in
        // place.
        setLanguage(strip.get(), language);

        // uiLanguageOf reads the language back from the widget's locale.
        QCOMPARE(DateStrip::weekdayNames(uiLanguageOf(strip.get())), names);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(strip->cell(i)->weekdayName(), names[i]);
        QCOMPARE(strip->cell(2)->dayCount(), (DayTaskCount{2, true}));
        QCOMPARE(strip->cell(2)->accessibleName(), wednesdayName);
        // Here only the marked cell has a description: Wednesday's is set, while Thursday's, with
        // a plain task only, is empty.
        QVERIFY(!strip->cell(2)->accessibleDescription().isEmpty());
        QCOMPARE(strip->cell(3)->accessibleName(), thursdayName);
        QVERIFY(strip->cell(3)->accessibleDescription().isEmpty());
        QCOMPARE(strip->cell(4)->accessibleName(), fridayName);
        QCOMPARE(strip->previousWeekButton()->accessibleName(),
                 language == u"ru" ? QStringLiteral("Предыдущая неделя")
                                   : QStringLiteral("Previous week"));
        QCOMPARE(strip->nextWeekButton()->accessibleName(), language == u"ru"
                                                                ? QStringLiteral("Следующая неделя")
                                                                : QStringLiteral("Next week"));
    }

    // 1 and 21 take "задача", 3 and 22 take "задачи", and 5, 11 and 12 take "задач": 11 and 12 end
    // in 1 and 2, yet take the last form.
    void russianTaskCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("1 задача");
        QTest::newRow("3") << 3 << QStringLiteral("3 задачи");
        QTest::newRow("5") << 5 << QStringLiteral("5 задач");
        QTest::newRow("11") << 11 << QStringLiteral("11 задач");
        QTest::newRow("12") << 12 << QStringLiteral("12 задач");
        QTest::newRow("21") << 21 << QStringLiteral("21 задача");
        QTest::newRow("22") << 22 << QStringLiteral("22 задачи");
    }
    void russianTaskCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        // of() picks the text set for a language, and taskCount is given the language again.
        QCOMPARE(DateStripTexts::of(UiLanguage::russian).taskCount(count, UiLanguage::russian),
                 text);
    }

    // The title names the month of the week's Thursday. Thursday is the fourth of seven days, so
    // that month holds at least four of them.
    void monthTitleFromThursday_data()
    {
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        // 29 September to 5 October 2025: its Thursday is 2 October.
        const QDateTime spanning(QDate(2025, 9, 29), QTime(0, 0));
        QTest::newRow("two months, en") << spanning << "en" << QStringLiteral("October 2025");
        QTest::newRow("two months, ru") << spanning << "ru" << QStringLiteral("Октябрь 2025");
        // 27 February to 5 March 2025: Thursday 27 February.
        const QDateTime february(QDate(2025, 3, 2), QTime(0, 0));
        QTest::newRow("Thursday still in February")
            << february << "en" << QStringLiteral("February 2025");
        // The title uses the stand-alone "Февраль", not the genitive form found in dates such as
        // "8 января" above.
        QTest::newRow("stand-alone name in Russian")
            << february << "ru" << QStringLiteral("Февраль 2025");
        // 30 December 2024 to 5 January 2025: Thursday 2 January.
        QTest::newRow("across the year end")
            << QDateTime(QDate(2024, 12, 31), QTime(0, 0)) << "ru" << QStringLiteral("Январь 2025");
    }
    // Both the computed title and the label's text are checked, so the label must follow the week.
    void monthTitleFromThursday()
    {
        QFETCH(QDateTime, selected);
        QFETCH(QString, language);
        QFETCH(QString, title);
        setLanguage(strip.get(), language);
        strip->setSelectedDate(selected);
        QCOMPARE(strip->monthTitle(), title);
        QCOMPARE(strip->titleLabel()->text(), title);
    }

    // The arrows move the shown week without touching the selection or emitting daySelected. One
    // step on, then two back, gives the week of 30 December to 5 January.
    void arrowsMoveTheWeekOnly()
    {
        const QDateTime selected = strip->selectedDate();
        const QDateTime start = strip->weekStart();
        QSignalSpy picked(strip.get(), &DateStrip::daySelected);
        strip->nextWeekButton()->click();
        QCOMPARE(strip->weekStart(), start.addDays(7));
        QCOMPARE(strip->monthTitle(), QStringLiteral("January 2025"));
        strip->previousWeekButton()->click();
        strip->previousWeekButton()->click();
        QCOMPARE(strip->weekStart(), start.addDays(-7));
        QCOMPARE(strip->monthTitle(), QStringLiteral("January 2025")); // Thursday 2 January
        QCOMPARE(strip->selectedDate(), selected);
        QCOMPARE(picked.count(), 0);
        // The selected day is not in this week: no cell is selected.
        for (int i = 0; i < 7; ++i)
            QVERIFY(!strip->cell(i)->isChecked());
    }

    // setSelectedDate moves the week only when the instant differs from the current selection; the
    // same instant again keeps the week the arrows reached.
    void newSelectionJumpsToItsWeek()
    {
        const QDateTime selected(QDate(2025, 1, 8), QTime(0, 0));
        const QDateTime start = strip->weekStart();
        strip->_nextWeek();
        strip->_nextWeek();
        // The owner passes the same instant again (it rebuilt for another reason): the week
        // reached with the arrows stays.
        strip->setSelectedDate(selected);
        QCOMPARE(strip->weekStart(), start.addDays(14));
        // Another instant of the same day is a new selection: back to its week.
        strip->setSelectedDate(selected.addSecs(60));
        // The week start takes the new time, Monday 6 January 00:01, which is the old start plus
        // 60 s. Cell 2 is Wednesday.
        QCOMPARE(strip->weekStart(), start.addSecs(60));
        QVERIFY(strip->cell(2)->isChecked());
        // A day of another week.
        strip->setSelectedDate(QDateTime(QDate(2025, 2, 14), QTime(0, 0)));
        // 14 February 2025 is a Friday, so its week starts on 10 February and cell 4 is selected.
        QCOMPARE(strip->weekStart(), QDateTime(QDate(2025, 2, 10), QTime(0, 0)));
        QVERIFY(strip->cell(4)->isChecked());
        QCOMPARE(strip->monthTitle(), QStringLiteral("February 2025"));
    }

    void clickEmitsTheDayWithTheWeekStartTime()
    {
        // A clicked cell emits its own day at the selected time of day, here 14:45.
        strip->setSelectedDate(QDateTime(QDate(2025, 1, 8), QTime(14, 45)));
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        QSignalSpy picked(strip.get(), &DateStrip::daySelected);
        // Cell 4 is Friday 10 January.
        QTest::mouseClick(strip->cell(4), Qt::LeftButton);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toDateTime(), QDateTime(QDate(2025, 1, 10), QTime(14, 45)));
        // The owner selects; the strip holds no selection of its own.
        QVERIFY(strip->cell(2)->isChecked());
        QVERIFY(!strip->cell(4)->isChecked());

        // The owner's answer is modelled by passing the emitted instant back.
        strip->setSelectedDate(picked.first().first().toDateTime());
        QVERIFY(strip->cell(4)->isChecked());
        QVERIFY(!strip->cell(2)->isChecked());
        // The fill fades in over 200 ms.
        QVERIFY(strip->cell(4)->isAnimating());
        QVERIFY(strip->cell(4)->fillProgress() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(strip->cell(4)->fillProgress(), 1.0, 1000);
        // The cell that lost the selection fades its fill out to 0 in the same span.
        QTRY_COMPARE_WITH_TIMEOUT(strip->cell(2)->fillProgress(), 0.0, 1000);
    }

    // The fake clock is fixed at 8 January, so only cell 2 is today. A week on, no cell is.
    void todayIsMarked()
    {
        // The clock says Wednesday 8 January 2025.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(strip->cell(i)->isToday(), i == 2);
        strip->_nextWeek();
        for (int i = 0; i < 7; ++i)
            QVERIFY(!strip->cell(i)->isToday());
    }

    // The threshold is strictly above 100 px/s in either direction. A rightward (positive) swipe
    // goes to the previous week, and a leftward one to the next.
    void swipeDecision_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<int>("action");
        using A = DateStrip::SwipeAction;
        QTest::newRow("still") << 0.0 << int(A::none);
        QTest::newRow("100 right exactly") << 100.0 << int(A::none);
        QTest::newRow("100 left exactly") << -100.0 << int(A::none);
        QTest::newRow("just above 100 right") << 100.001 << int(A::previousWeek);
        QTest::newRow("101 right") << 101.0 << int(A::previousWeek);
        QTest::newRow("101 left") << -101.0 << int(A::nextWeek);
        QTest::newRow("fast left") << -2500.0 << int(A::nextWeek);
    }
    // Both the pure decision and its effect through _onSwipeEnd are checked: 7 days either way, or
    // none.
    void swipeDecision()
    {
        QFETCH(double, velocity);
        QFETCH(int, action);
        QCOMPARE(int(DateStrip::swipeActionFor(velocity)), action);
        const QDateTime start = strip->weekStart();
        strip->_onSwipeEnd(velocity);
        const int moved = int(start.daysTo(strip->weekStart()));
        QCOMPARE(moved, action == int(DateStrip::SwipeAction::previousWeek) ? -7
                        : action == int(DateStrip::SwipeAction::nextWeek)   ? 7
                                                                            : 0);
    }

    // Speeds are in px/s as drag() produces them, and 40 px/s is below the threshold. The rows off
    // the cells start in a gap, so the panel itself must follow the drag.
    void dragOverThePanel_data()
    {
        QTest::addColumn<bool>("onCell");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<int>("daysMoved");
        QTest::newRow("cell, 100 px/s right exactly") << true << 100.0 << 0;
        QTest::newRow("cell, 101 px/s right") << true << 101.0 << -7;
        QTest::newRow("cell, 101 px/s left") << true << -101.0 << 7;
        QTest::newRow("cell, slow") << true << 40.0 << 0;
        QTest::newRow("between cells, fast right") << false << 600.0 << -7;
        QTest::newRow("between cells, fast left") << false << -600.0 << 7;
    }
    void dragOverThePanel()
    {
        QFETCH(bool, onCell);
        QFETCH(double, velocity);
        QFETCH(int, daysMoved);
        // A fixed width with the hinted height lays out the cells before the gap's place is read
        // from their geometry.
        strip->resize(420, strip->sizeHint().height());
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        const QDateTime start = strip->weekStart();
        QSignalSpy picked(strip.get(), &DateStrip::daySelected);
        if (onCell) {
            // The drag starts at (22, 20) in Thursday's own coordinates.
            drag(strip->cell(3), QPointF(22, 20), velocity);
        } else {
            // The gap between the first two cells.
            const QRect first = strip->cell(0)->geometry();
            drag(strip->panel(), QPointF(first.right() + 2, first.center().y()), velocity);
        }
        QCOMPARE(int(start.daysTo(strip->weekStart())), daysMoved);
        // A drag never selects the day it started on.
        QCOMPARE(picked.count(), 0);
        // The drag must not leave the cell pressed.
        QVERIFY(!strip->cell(3)->isDown());
    }

    // The moves run at 1000 px/s, then the pointer rests 500 ms before release. The speed at
    // release decides, so the week stays.
    void dragThatStopsBeforeReleaseDoesNothing()
    {
        const QDateTime start = strip->weekStart();
        QWidget *cell = strip->cell(3);
        // The same time bookkeeping as drag(), done by hand.
        const quint64 t = g_eventTime += 10000;
        sendMouse(cell, QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, t);
        sendMouse(cell, QEvent::MouseMove, QPointF(60, 20), Qt::LeftButton, t + 50);
        sendMouse(cell, QEvent::MouseMove, QPointF(110, 20), Qt::LeftButton, t + 100);
        // Held still for half a second, then let go.
        sendMouse(cell, QEvent::MouseButtonRelease, QPointF(110, 20), Qt::NoButton, t + 600);
        g_eventTime = t + 600;
        QCOMPARE(strip->weekStart(), start);
    }

    // Left and Right move focus between cells. Past either end they change the week and land on
    // the far cell. Return and Space emit daySelected for the focused cell.
    void keyboardMovesAndSelects()
    {
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        const QDateTime start = strip->weekStart();
        QSignalSpy picked(strip.get(), &DateStrip::daySelected);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(strip->cell(i)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

        strip->cell(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(strip->cell(1), Qt::Key_Left);
        QVERIFY(strip->cell(0)->hasFocus());
        // Past Monday: the previous week, on its Sunday.
        QTest::keyClick(strip->cell(0), Qt::Key_Left);
        QCOMPARE(strip->weekStart(), start.addDays(-7));
        QVERIFY(strip->cell(6)->hasFocus());
        QTest::keyClick(strip->cell(6), Qt::Key_Right);
        QCOMPARE(strip->weekStart(), start);
        QVERIFY(strip->cell(0)->hasFocus());
        QTest::keyClick(strip->cell(0), Qt::Key_Right);
        QVERIFY(strip->cell(1)->hasFocus());
        QCOMPARE(picked.count(), 0);

        QTest::keyClick(strip->cell(1), Qt::Key_Return);
        QTest::keyClick(strip->cell(1), Qt::Key_Space);
        QCOMPARE(picked.count(), 2);
        // Cell 1 is Tuesday 7 January. Both keys emit the same day, and focus alone emitted
        // nothing before.
        QCOMPARE(picked.at(0).first().toDateTime().date(), QDate(2025, 1, 7));
        QCOMPARE(picked.at(1).first().toDateTime().date(), QDate(2025, 1, 7));
    }

    // The strip follows locale and theme changes made after it was built.
    void followsLanguageAndTheme()
    {
        QCOMPARE(strip->monthTitle(), QStringLiteral("January 2025"));
        setLanguage(strip.get(), QStringLiteral("ru"));
        QCOMPARE(strip->monthTitle(), QStringLiteral("Январь 2025"));
        QCOMPARE(strip->cell(0)->weekdayName(), QStringLiteral("пн"));
        QCOMPARE(strip->nextWeekButton()->accessibleName(), QStringLiteral("Следующая неделя"));

        const QColor lightPanel = DateStripStyle::fromTheme(*theme).panel;
        theme->setDark(true);
        // fromTheme is static, so comparing it before and after setDark shows that the dark style
        // differs.
        QVERIFY(DateStripStyle::fromTheme(*theme).panel != lightPanel);
        QCOMPARE(strip->titleLabel()->palette().color(QPalette::WindowText), theme->colors().text);
        theme->setTextScale(1.2);
        QCOMPARE(strip->titleLabel()->font().pixelSize(), 16); // round(1.2 × 13)
    }

    // Eight rows: two themes × two languages × two widths. Each row is named after its file, for
    // example date_strip_light_en_360.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru")}) {
                for (const int width : {360, 720}) {
                    const QString name = QStringLiteral("date_strip_%1_%2_%3")
                                             .arg(dark ? "dark" : "light", language)
                                             .arg(width);
                    QTest::newRow(qPrintable(name)) << dark << language << width;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(int, width);
        if (shotDir().isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        // This changes the shared theme, which init() builds afresh for the next row.
        theme->setDark(dark);
        // The strip on the window background, as in the day view.
        QWidget window;
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, theme->colors().windowBackground);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        setLanguage(&window, language);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 12, 0, 12);
        // A fresh strip, parented to the window so it takes the window's locale.
        auto *shown = new DateStrip(*theme, *clock, &window);
        column->addWidget(shown);
        // 8 January gets 2 marked, 10 January gets 3, and the daily series from Sunday 12 January
        // gets 1 marked.
        shown->setTasks({taskOn(QDate(2025, 1, 8)), taskOn(QDate(2025, 1, 1), "weekly"),
                         taskOn(QDate(2025, 1, 10)), taskOn(QDate(2025, 1, 10)),
                         taskOn(QDate(2025, 1, 10)), taskOn(QDate(2025, 1, 12), "daily")});
        // Thursday 9 January is cell 3.
        shown->setSelectedDate(QDateTime(QDate(2025, 1, 9), QTime(0, 0)));
        window.resize(width, window.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The grab waits for the fill's fade-in, so the image shows the finished selection.
        QTRY_COMPARE_WITH_TIMEOUT(shown->cell(3)->fillProgress(), 1.0, 1000);
        QDir().mkpath(shotDir());
        const QString name =
            QStringLiteral("date_strip_%1_%2_%3").arg(dark ? "dark" : "light", language).arg(width);
        QVERIFY(window.grab().save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

QTEST_MAIN(TestDateStrip)
#include "test_date_strip.moc"
