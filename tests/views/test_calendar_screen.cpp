/*
 * Drives the calendar screen against a faked HTTP environment and checks what it shows and how it
 * reacts. Each test calls start(), which serves the given task JSON and one category, builds a
 * CalendarScreen in a themed window, and records the openDay, addForDay and edit callbacks into
 * the opened, added and edited lists. Tests then read the screen's days of the shown month, its
 * event map over a window of months, the list model rows, and the effect of clicks, keys and
 * widths. The screen starts out on 12 March 2025, which the checks rely on. cleanup deletes the
 * window before the environment and clears the recorders between tests.
 */
#include "screen_checks.h"
#include "view_env.h"

#include "components/ui/clock_animation.h"
#include "components/ui/icon.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/calendar/calendar_task_list.h"
#include "screens/calendar/month_calendar.h"
#include "theme/theme.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>

using namespace karvo;
using namespace karvo::test;

namespace {

// Marks a task recurring with the given rule; the extra fields are applied last, so they can
// override anything, such as status "done" or a "deleted_at".
QJsonObject recurring(const QString &id, const QString &due, const QString &rule,
                      JsonFields more = {})
{
    return withFields(
        withFields(taskJson(id, due), {{"is_recurring", true}, {"recurrence_rule", rule}}), more);
}

} // namespace

class TestCalendarScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QWidget> window;
    // Owned by window; only reset to null in cleanup after the window has gone.
    CalendarScreen *screen = nullptr;
    // Shared by the ViewEnv of every test; screenshots switches it to dark and back to light at
    // its end so later rows start light.
    Theme theme;
    QList<QDateTime> opened;
    QList<QDateTime> added;
    QStringList edited;

    // Registers the task and category replies before the screen exists, so its first request for
    // /api/tasks already finds them. Returns false if the environment fails to start, the window
    // is never exposed, or the tasks never load. With no tasks the store would stay empty, so it
    // waits for the GET request itself instead.
    bool start(const QList<QJsonObject> &tasks, int width = 1200,
               QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        QJsonArray array;
        for (const QJsonObject &t : tasks)
            array.append(t);
        s->env.reply("GET", "/api/tasks", QJsonDocument(array).toJson(QJsonDocument::Compact));
        s->env.reply("GET", "/api/categories", json({categoryJson("c1", "Work")}));
        run(s->categories->loadCategories());
        window = std::make_unique<QWidget>();
        window->setLocale(locale);
        themeWindow(window.get(), theme);
        window->resize(width, 900);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        CalendarCallbacks callbacks;
        callbacks.openDay = [this](const QDateTime &day) { opened << day; };
        callbacks.addForDay = [this](const QDateTime &day) { added << day; };
        callbacks.edit = [this](const Task &task) { edited << task.id; };
        screen = new CalendarScreen(env, std::move(callbacks), window.get());
        screen->resize(window->size());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        if (tasks.isEmpty())
            return QTest::qWaitFor(
                [this] { return !s->env.requestsTo("GET", "/api/tasks").isEmpty(); });
        if (!QTest::qWaitFor([this] { return !s->tasks->allTasks().isEmpty(); }))
            return false;
        QTest::qWait(10); // the rebuild that follows the load
        return true;
    }

    // Builds a date, by default in 2025.
    static QDate d(int m, int day, int y = 2025) { return QDate(y, m, day); }

    // Clicks the centre of the day's cell as the calendar reports it.
    void clickDay(const QDate &day)
    {
        MonthCalendar *calendar = screen->calendar();
        QTest::mouseClick(calendar, Qt::LeftButton, Qt::NoModifier,
                          calendar->dayRect(day).center());
    }

private Q_SLOTS:
    // Deletes the window, and with it the screen, before the environment the screen used.
    void cleanup()
    {
        window.reset();
        screen = nullptr;
        s.reset();
        opened.clear();
        added.clear();
        edited.clear();
    }

    // Daily from 10 March: March lists 10 to 31, which is 22 days. The list holds a heading and a
    // row for each, 44 rows, and the event map reaches the end of May but not 1 June.
    void dailyFromTheTenthIsListedAndMarkedToTheEndOfMay()
    {
        QVERIFY(start({recurring("r", "2025-03-10", "daily")}));
        QTRY_COMPARE(screen->monthDays().size(), 22);
        QCOMPARE(screen->monthDays().first(), d(3, 10));
        QCOMPARE(screen->monthDays().last(), d(3, 31));
        const CalendarEventMap &map = screen->eventMap();
        QCOMPARE(map.countOn(d(3, 9)), 0);
        QCOMPARE(map.countOn(d(4, 15)), 1);
        QCOMPARE(map.countOn(d(5, 31)), 1);
        QCOMPARE(map.countOn(d(6, 1)), 0); // past the five-month window
        QVERIFY(map.hasRecurringOn(d(4, 15)));
        // The list: a heading per day, then the day's row.
        CalendarListModel *model = screen->taskList()->listModel();
        QCOMPARE(model->rowCount(), 44);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("10 March, Monday"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Task r"));
        QVERIFY(screen->taskList()->isVisible());
    }

    // A series whose status is done is finished: every occurrence shows as done.
    void finishedSeriesIsDoneOnEveryOccurrence()
    {
        // Weekly from 10 March gives 10, 17, 24 and 31 March: four days.
        QVERIFY(start({recurring("r", "2025-03-10", "weekly", {{"status", "done"}})}));
        QTRY_COMPARE(screen->monthDays().size(), 4);
        QCOMPARE(screen->eventsOf(d(3, 10)).first().status, TaskStatus::done);
        QCOMPARE(screen->eventsOf(d(3, 17)).first().status, TaskStatus::done);
        QCOMPARE(screen->eventsOf(d(3, 24)).first().id, QStringLiteral("r"));
    }

    // An occurrence completed today stays on its day as done while the series moves on.
    void completedOccurrenceStaysOnItsDay()
    {
        const QJsonObject series = recurring("r", "2025-03-12", "daily");
        QVERIFY(start({series}));
        s->env.reply("PUT", "/api/tasks/r", json(withFields(series, {{"due_date", "2025-03-13"}})));
        run(s->tasks->toggleComplete("r", QDate(2025, 3, 12)));
        QTRY_COMPARE(screen->eventsOf(d(3, 12)).size(), 1);
        QTRY_COMPARE(screen->eventsOf(d(3, 12)).first().status, TaskStatus::done);
        QCOMPARE(screen->eventsOf(d(3, 13)).first().status, TaskStatus::todo);
        QCOMPARE(screen->eventMap().countOn(d(3, 11)), 0);
    }

    // Monthly from 31 January falls back to the last day of shorter months: 28 February in 2025
    // and 29 February in 2024. Yearly from 29 February 2024 yields only 28 February 2025 within
    // the window, and the unknown rule "hourly" leaves a single occurrence.
    void monthlyAndYearlyMonthEnds_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("focus");
        QTest::addColumn<QList<QDate>>("days");
        QTest::newRow("31 January, common year")
            << "2025-01-31"
            << "monthly" << d(3, 1)
            << QList<QDate>{d(1, 31), d(2, 28), d(3, 31), d(4, 30), d(5, 31)};
        QTest::newRow("31 January, leap year")
            << "2024-01-31"
            << "monthly" << d(3, 1, 2024)
            << QList<QDate>{d(1, 31, 2024), d(2, 29, 2024), d(3, 31, 2024), d(4, 30, 2024),
                            d(5, 31, 2024)};
        QTest::newRow("29 February, yearly") << "2024-02-29"
                                             << "yearly" << d(3, 1) << QList<QDate>{d(2, 28)};
        QTest::newRow("unknown rule: once") << "2025-03-12"
                                            << "hourly" << d(3, 1) << QList<QDate>{d(3, 12)};
    }
    // Walks every day from windowStart to windowEnd inclusive and must find exactly the expected
    // days; focused on March, the window spans January through May, so five month-end dates
    // appear.
    void monthlyAndYearlyMonthEnds()
    {
        QFETCH(QString, due);
        QFETCH(QString, rule);
        QFETCH(QDate, focus);
        QFETCH(QList<QDate>, days);
        QVERIFY(start({recurring("r", due, rule)}));
        screen->_onPageChanged(focus);
        const CalendarEventMap &map = screen->eventMap();
        QList<QDate> found;
        for (QDate day = map.windowStart(); day <= map.windowEnd(); day = day.addDays(1)) {
            if (map.countOn(day) > 0)
                found << day;
        }
        QCOMPARE(found, days);
    }

    // The store keeps all three tasks, so the trashed two must be left out by the screen itself.
    // "far" lies in June 2024, which leaves March with no days and shows the empty text.
    void trashedTasksAreNowhere()
    {
        QVERIFY(start({withFields(taskJson("gone", "2025-03-12"),
                                  {{"deleted_at", "2025-03-11T09:00:00.000Z"}}),
                       recurring("gone2", "2025-03-01", "daily",
                                 {{"deleted_at", "2025-03-11T09:00:00.000Z"}}),
                       taskJson("far", "2024-06-01")}));
        QTRY_COMPARE(s->tasks->allTasks().size(), 3);
        // Lets the rebuild that follows the load run.
        QTest::qWait(20);
        QVERIFY(screen->monthDays().isEmpty());
        QCOMPARE(screen->eventMap().countOn(d(3, 12)), 0);
        // A single task far outside the window still has its day.
        QCOMPARE(screen->eventMap().countOn(d(6, 1, 2024)), 1);
        QVERIFY(screen->emptyText()->isVisible());
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No tasks on March"));
    }

    // The first click on a day only selects it; a second click on the selected day calls openDay.
    void clickSelectsThenOpens()
    {
        QVERIFY(start({taskJson("a", "2025-03-14")}));
        QCOMPARE(screen->selectedDay(), d(3, 12));
        clickDay(d(3, 14));
        QCOMPARE(screen->selectedDay(), d(3, 14));
        QVERIFY(opened.isEmpty());
        clickDay(d(3, 14));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().date(), d(3, 14));
        // A day of the next month shown in the grid selects it and turns the page.
        clickDay(d(4, 2));
        QCOMPARE(screen->focusedDay(), d(4, 2));
        QCOMPARE(screen->calendar()->title(), QStringLiteral("April 2025"));
        QCOMPARE(opened.size(), 1);
        // The add button adds on the selected day.
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().date(), d(4, 2));
        QCOMPARE(screen->addButton()->accessibleName(), QStringLiteral("Add task"));
    }

    // Right moves the keyboard focus from 12 to 13 March, the first Return selects it and the
    // second opens it; PageDown lands on 1 April.
    void keyboardMovesAndChoosesDays()
    {
        QVERIFY(start({}));
        MonthCalendar *calendar = screen->calendar();
        calendar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Return);
        QCOMPARE(screen->selectedDay(), d(3, 13));
        QTest::keyClick(calendar, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QTest::keyClick(calendar, Qt::Key_PageDown);
        QCOMPARE(screen->focusedDay(), d(4, 1));
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No tasks on April"));
        QCOMPARE(calendar->previousButton()->accessibleName(), QStringLiteral("Previous month"));
    }

    // The range ends in both directions: at January 2020 the previous button is disabled, and at
    // January 2030 the next one is.
    void rangeEndsAtTheLimits()
    {
        QVERIFY(start({}));
        screen->_onPageChanged(QDate(2020, 1, 1));
        QVERIFY(!screen->calendar()->previousButton()->isEnabled());
        screen->_onPageChanged(QDate(2030, 1, 1));
        QVERIFY(!screen->calendar()->nextButton()->isEnabled());
        // 2 January 2030 is shown but cannot be chosen.
        clickDay(QDate(2030, 1, 2));
        QCOMPARE(screen->selectedDay(), d(3, 12));
    }

    void russianHeadingsAndEmptyText()
    {
        // Russian locale: the list heading below uses the month inside a date, while the title
        // stands alone.
        QVERIFY(
            start({taskJson("a", "2025-03-07")}, 1200, QLocale(QLocale::Russian, QLocale::Russia)));
        QTRY_COMPARE(screen->monthDays().size(), 1);
        QCOMPARE(screen->taskList()->listModel()->index(0, 0).data().toString(),
                 QStringLiteral("7 марта, пятница"));
        QCOMPARE(screen->calendar()->title(), QStringLiteral("Март 2025"));
        // The month's name stands alone: nominative, not the genitive of a date.
        screen->_onPageChanged(d(9, 1));
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("Нет задач на сентябрь"));
    }

    void englishEmptyText()
    {
        QVERIFY(start({taskJson("a", "2025-03-07")}));
        QTRY_COMPARE(screen->monthDays().size(), 1);
        screen->_onPageChanged(d(9, 1));
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No tasks on September"));
    }

    // The calendar and the list take the window's width, and the list stops above the add
    // button so that its last row can be scrolled clear of it.
    void fillsTheWidthAndEndsAboveTheAddButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
    }
    // One task on each of 1 to 28 March. The calendar and list are 32 narrower than the screen, 16
    // on each side, and the add button sits 16 in from the right and bottom edges. At 420 the
    // calendar may be no wider than its size hint, so that check is waived there.
    void fillsTheWidthAndEndsAboveTheAddButton()
    {
        QFETCH(int, width);
        QList<QJsonObject> many;
        for (int i = 1; i <= 28; ++i)
            many << taskJson(QStringLiteral("t%1").arg(i),
                             QStringLiteral("2025-03-%1").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(start(many, width));
        QTRY_COMPARE(screen->monthDays().size(), 28);
        QCOMPARE(screen->calendar()->width(), width - 32);
        QVERIFY(screen->calendar()->width() > screen->calendar()->sizeHint().width() ||
                width == 420);
        CalendarTaskList *list = screen->taskList();
        QCOMPARE(list->width(), width - 32);
        QVERIFY(screen->addButton()->isVisible());
        const QRect add = screen->addButton()->geometry();
        QCOMPARE(add.right(), screen->width() - 1 - 16);
        QCOMPARE(add.bottom(), screen->height() - 1 - 16);
        // The bottom of the list's viewport, mapped into the screen's coordinates, must not reach
        // below the top of the add button.
        const int listEnd =
            list->viewport()->mapTo(screen, QPoint(0, list->viewport()->height())).y();
        QVERIFY2(listEnd <= add.top(),
                 qPrintable(QStringLiteral("%1 > %2").arg(listEnd).arg(add.top())));
        // Scrolled to the end, the last row is in full view.
        list->scrollToBottom();
        const QModelIndex last = list->listModel()->index(list->listModel()->rowCount() - 1, 0);
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(last)));
    }

    // The title is the phrase repeated eight times at width 420, so it overflows the row. Row 1 is
    // the task, because row 0 is the day's heading.
    void rowClickScrollsALongTitleAndDoubleClickEdits()
    {
        const QString longTitle = QString(QStringLiteral("A very long title ")).repeated(8);
        QVERIFY(start({withFields(taskJson("a", "2025-03-12"), {{"title", longTitle}})}, 420));
        QTRY_COMPARE(screen->monthDays().size(), 1);
        CalendarTaskList *list = screen->taskList();
        QTRY_VERIFY(list->visualRect(list->listModel()->index(1, 0)).isValid());
        const QRect row = list->visualRect(list->listModel()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(list->isMarqueeOn(1));
        ClockAnimation *animation = list->marqueeAnimation(1);
        QVERIFY(animation);
        QTRY_VERIFY(animation->isRunning());
        // The outward scroll takes overflow × 30 ms, clamped to 1000–8000: 100 px gives 3000 ms,
        // and 20 px is raised to 1000 ms.
        const int overflow = list->listDelegate()->overflow(QRect(0, 0, row.width(), 46),
                                                            list->listModel()->task(1));
        QVERIFY(overflow > 0);
        QCOMPARE(animation->duration().count(), std::clamp(overflow * 30, 1000, 8000));
        // Advancing the environment's clock by the full duration ends the outward leg, after which
        // a 500 ms return runs and brings the offset back to 0.
        s->env.clock.advance(animation->duration());
        QTRY_VERIFY(animation->isRunning()); // now on its way back
        QCOMPARE(animation->duration().count(), 500);
        s->env.clock.advance(std::chrono::milliseconds(500));
        QTRY_COMPARE(list->marqueeOffset(1), 0.0);
        // Another click switches it off.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(!list->isMarqueeOn(1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(edited, QStringList({"a"}));
    }

    // Four fixed rows cover both themes, both languages and both widths; addSweepRows adds further
    // rows through the same callback.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<int>("width");
        QTest::newRow("light-en-wide") << false << false << 1200;
        QTest::newRow("dark-ru-wide") << true << true << 1200;
        QTest::newRow("light-ru-narrow") << false << true << 420;
        QTest::newRow("dark-en-narrow") << true << false << 420;
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << dark << russian << width;
        });
    }
    // Skipped without a screenshot directory. Each row saves two images named from its theme,
    // language and width, such as calendar-dark-ru-1200.png: one on March with 14 March selected,
    // and one after turning to August.
    void screenshots()
    {
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        QFETCH(bool, dark);
        QFETCH(bool, russian);
        QFETCH(int, width);
        theme.setDark(dark);
        QVERIFY(start(
            {recurring("r", "2025-03-03", "weekly",
                       {{"title", "Team stand-up and weekly planning session"},
                        {"time_from", "09:30"},
                        {"category_id", "c1"}}),
             withFields(taskJson("a", "2025-03-12"), {{"title", "Buy milk"}, {"status", "done"}}),
             withFields(taskJson("b", "2025-03-12"),
                        {{"title", "Call the bank"}, {"time_from", "14:00"}}),
             withFields(taskJson("c", "2025-03-14"),
                        {{"title", "Dentist"}, {"category_id", "c1"}})},
            width,
            russian ? QLocale(QLocale::Russian, QLocale::Russia)
                    : QLocale(QLocale::English, QLocale::UnitedStates)));
        QTRY_VERIFY(!screen->monthDays().isEmpty());
        clickDay(d(3, 14));
        QTest::qWait(50);
        const QString name = QStringLiteral("calendar-%1-%2-%3")
                                 .arg(dark ? "dark" : "light", russian ? "ru" : "en")
                                 .arg(width);
        QVERIFY(window->grab().save(dir + "/" + name + ".png"));
        screen->_onPageChanged(d(8, 1));
        QTest::qWait(50);
        QVERIFY(window->grab().save(dir + "/" + name + "-empty.png"));
        theme.setDark(false);
    }
};

QTEST_MAIN(TestCalendarScreen)
#include "test_calendar_screen.moc"
