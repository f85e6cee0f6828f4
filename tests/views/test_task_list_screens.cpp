/*
 * Qt Test cases for the important, overdue and completed task list screens, run against a fake
 * server held by SectionEnv. Each test registers canned replies with s->reply, shows a screen and
 * waits with QTRY until requests and state settle. It then checks the page mode, the card inputs,
 * the request bodies and queries, paging on scroll, widget reuse, keyboard and accessibility
 * order, and it takes screenshots. init builds a fresh SectionEnv before every test and cleanup
 * destroys it, so replies and request counts never carry over. initTestCase pins the time zone
 * first so that day boundaries in date labels stay fixed.
 */
#include "screen_checks.h"
#include "section_test_env.h"

#include "components/lazy_list_page.h"
#include "components/task_card.h"
#include "components/ui/icon.h"
#include "components/ui/scroll_area.h"
#include "screens/lists/completed_screen.h"
#include "screens/lists/important_screen.h"
#include "screens/lists/overdue_screen.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <ctime>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds count done tasks with ids c<from> to c<from+count-1>, all due 2025-03-01 and updated
// 2025-03-11T10:00Z; for example completedPage(20, 5) gives c20 to c24, the ids a second page at
// offset 20 would hold.
QList<QJsonObject> completedPage(int from, int count)
{
    QList<QJsonObject> page;
    for (int i = from; i < from + count; ++i)
        page << taskJson(QStringLiteral("c%1").arg(i), "2025-03-01",
                         {{"status", "done"}, {"updated_at", "2025-03-11T10:00:00.000Z"}});
    return page;
}

} // namespace

class TestTaskListScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<SectionEnv> s;

private Q_SLOTS:
    void initTestCase()
    {
        // tzset makes the C library pick up the new TZ, so conversions from UTC to local days
        // follow Berlin time in every test.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init()
    {
        s = std::make_unique<SectionEnv>();
        QVERIFY(s->start());
    }

    void cleanup() { s.reset(); }

    void formatDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("expected");
        // now is one minute into 8 March, so the labels follow calendar days and not 24-hour
        // spans: 7 March 23:59 gives Yesterday, 5 March gives 3 days ago, 2 March gives 6 days
        // ago, and 1 March, seven days back, falls back to the dd.MM.yyyy date. In the UTC row, 6
        // March 23:30Z is 00:30 on 7 March in Berlin at UTC+1, one day before 8 March.
        const QDateTime now(QDate(2025, 3, 8), QTime(0, 1));
        QTest::newRow("yesterday 23:59 at 00:01")
            << QDateTime(QDate(2025, 3, 7), QTime(23, 59)) << now << false << "Yesterday";
        QTest::newRow("same day") << QDateTime(QDate(2025, 3, 8), QTime(0, 0)) << now << false
                                  << "Today";
        QTest::newRow("three days")
            << QDateTime(QDate(2025, 3, 5), QTime(12, 0)) << now << false << "3 days ago";
        QTest::newRow("three days, Russian")
            << QDateTime(QDate(2025, 3, 5), QTime(12, 0)) << now << true << "3 дн назад";
        QTest::newRow("six days") << QDateTime(QDate(2025, 3, 2), QTime(23, 0)) << now << false
                                  << "6 days ago";
        QTest::newRow("seven days")
            << QDateTime(QDate(2025, 3, 1), QTime(9, 0)) << now << false << "01.03.2025";
        QTest::newRow("yesterday, Russian")
            << QDateTime(QDate(2025, 3, 7), QTime(1, 0)) << now << true << "Вчера";
        QTest::newRow("today, Russian")
            << QDateTime(QDate(2025, 3, 8), QTime(0, 0)) << now << true << "Сегодня";
        // The server's clock a little ahead of ours.
        QTest::newRow("ahead of now")
            << QDateTime(QDate(2025, 3, 9), QTime(0, 5)) << now << false << "Today";
        // A UTC moment that is already the next local day (Berlin, UTC+1).
        QTest::newRow("UTC evening is the local next day")
            << QDateTime(QDate(2025, 3, 6), QTime(23, 30), Qt::UTC)
            << QDateTime(QDate(2025, 3, 8), QTime(12, 0)) << false << "Yesterday";
    }
    void formatDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(bool, russian);
        QFETCH(QString, expected);
        // The bool only chooses the UiLanguage; date and now go to the static _formatDate
        // unchanged.
        QCOMPARE(TaskListScreen::_formatDate(date, now,
                                             russian ? UiLanguage::russian : UiLanguage::english),
                 expected);
    }

    void importantEmptyShowsTextAndIcon_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << false << "No important tasks";
        QTest::newRow("ru") << true << "Нет важных задач";
    }
    void importantEmptyShowsTextAndIcon()
    {
        QFETCH(bool, russian);
        QFETCH(QString, text);
        // An empty array from the server must put the page into empty mode and not the list or
        // spinner mode.
        s->reply("GET", "/api/tasks/important", "[]");
        auto *screen = s->show<ImportantScreen>(420, 600, russian);
        QVERIFY(screen);
        // Exactly one GET, so showing the screen sends no duplicate load.
        QTRY_COMPARE(s->requestCount("GET", "/api/tasks/important"), 1);
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(), text);
        QCOMPARE(screen->page()->emptyIcon()->name(), QStringLiteral("star_outline"));
        QVERIFY(screen->page()->emptyIcon()->isVisible());
        s->screenshot(russian ? "important_empty_ru" : "important_empty_en");
    }

    void importantListsTheServersTasks()
    {
        // i2 has a null due date and must still be listed beside i1.
        s->reply("GET", "/api/tasks/important",
                 jsonArray({taskJson("i1", "2025-03-12", {{"is_important", true}}),
                            taskJson("i2", QJsonValue(), {{"is_important", true}})}));
        auto *screen = s->show<ImportantScreen>();
        QTRY_COMPARE(screen->tasks().size(), 2);
        QCOMPARE(screen->page()->mode(), LazyListPage::Mode::list);
        QTRY_VERIFY(screen->cardFor("i1"));
        const TaskCardInputs &inputs = screen->cardFor("i1")->inputs();
        QVERIFY(inputs.onOpen);
        QVERIFY(inputs.onToggle);
        // Important cards can be opened and ticked, but they get no delete action, no trailing
        // label and no compact layout.
        QVERIFY(!inputs.onDelete);
        QVERIFY(!inputs.trailingLabel);
        QVERIFY(!inputs.compact);
        s->screenshot("important_list");
    }

    void tickingAnOverdueTaskCompletesIt()
    {
        s->reply("GET", "/api/tasks", jsonArray({taskJson("o1", "2025-03-01")}));
        s->reply("PUT", "/api/tasks/o1", json(taskJson("o1", "2025-03-01", {{"status", "done"}})));
        auto *screen = s->show<OverdueScreen>();
        QTRY_COMPARE(screen->tasks().size(), 1);
        QTRY_VERIFY(screen->cardFor("o1"));
        // Calls the card's toggle callback directly, as a tick on the card would, and the PUT must
        // then carry the done status.
        screen->cardFor("o1")->inputs().onToggle();
        QTRY_COMPARE(s->requestCount("PUT", "/api/tasks/o1"), 1);
        // requestsTo returns the recorded requests for that method and path; the body of the first
        // one is checked.
        const QByteArray body = s->shell->env.requestsTo("PUT", "/api/tasks/o1").first().body;
        QVERIFY2(body.contains("\"done\""), body.constData());
        // Done tasks are no longer overdue: the list empties.
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(), QStringLiteral("No overdue tasks"));
    }

    void completedRowsCarryDateAndDelete()
    {
        // The PUT reply returns c1 as in_progress, the state that unticking a done task should
        // send.
        s->reply("GET", "/api/tasks/completed", jsonArray(completedPage(0, 3)));
        s->reply("PUT", "/api/tasks/c1",
                 json(taskJson("c1", "2025-03-01", {{"status", "in_progress"}})));
        auto *screen = s->show<CompletedScreen>();
        QTRY_COMPARE(screen->tasks().size(), 3);
        // A short first page: nothing more to come.
        QVERIFY(!screen->showsIndicatorRow());
        QTRY_VERIFY(screen->cardFor("c1"));
        const TaskCardInputs &inputs = screen->cardFor("c1")->inputs();
        // The trailing label comes from updated_at, and only completed cards are expected to have
        // it and a delete action.
        QCOMPARE(inputs.trailingLabel.value_or(QString()), QStringLiteral("Yesterday"));
        QVERIFY(inputs.onDelete);
        // Unticking sends the status change through the task state.
        inputs.onToggle();
        QTRY_COMPARE(s->requestCount("PUT", "/api/tasks/c1"), 1);
        QVERIFY(
            s->shell->env.requestsTo("PUT", "/api/tasks/c1").first().body.contains("in_progress"));
    }

    void completedPagingLoadsOnceNearTheEnd()
    {
        // A full page of 20 means more may follow, so the list holds 20 task rows plus one
        // indicator row, 21 in all.
        s->reply("GET", "/api/tasks/completed", jsonArray(completedPage(0, 20)));
        auto *screen = s->show<CompletedScreen>(420, 600);
        QTRY_COMPARE(screen->tasks().size(), 20);
        QVERIFY(screen->showsIndicatorRow());
        QCOMPARE(screen->page()->list()->rows().size(), 21);
        QCOMPARE(s->requestCount("GET", "/api/tasks/completed"), 1);
        s->screenshot("completed_with_indicator");

        // The next page holds fewer than 20: the last one.
        s->reply("GET", "/api/tasks/completed", jsonArray(completedPage(20, 5)));
        QScrollBar *bar = screen->page()->scrollArea()->verticalScrollBar();
        // Waits until layout has made the content tall enough that the offsets 600 and 201 from
        // the end are distinct positions.
        QTRY_VERIFY(bar->maximum() > 1000);
        // Far from the end, and one pixel short of 200 from it: nothing is asked.
        bar->setValue(bar->maximum() - 600);
        // Fixed waits are used here because the check is that no request appears, and QTRY cannot
        // prove something stays absent.
        QTest::qWait(50);
        bar->setValue(bar->maximum() - 201);
        QTest::qWait(50);
        QCOMPARE(s->requestCount("GET", "/api/tasks/completed"), 1);
        // Exactly 200 from the end, then on over a few steps while the page is on its way.
        bar->setValue(bar->maximum() - 200);
        QTRY_COMPARE(s->requestCount("GET", "/api/tasks/completed"), 2);
        // Both of these moves happen before the second page arrives, so they exercise the guard
        // against a second load while one is in flight.
        bar->setValue(bar->maximum() - 100);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(screen->tasks().size(), 25);
        QCOMPARE(s->requestCount("GET", "/api/tasks/completed"), 2);
        // The second request asks for offset 20, the count already held.
        QVERIFY(s->shell->env.requestsTo("GET", "/api/tasks/completed")
                    .last()
                    .query.contains("offset=20"));
        QVERIFY(!screen->showsIndicatorRow());
        QCOMPARE(screen->page()->list()->rows().size(), 25);
        // At the end again: no more pages are asked for.
        QTRY_VERIFY(bar->maximum() > 0);
        // Going to the top and back to the end crosses the 200-pixel threshold again; after a
        // short page, no further GET may follow.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTest::qWait(50);
        QCOMPARE(s->requestCount("GET", "/api/tasks/completed"), 2);
    }

    void completedEmptyAndLoading()
    {
        // Hold keeps the reply back until releaseHeld, so the spinner mode can be seen; heldCount
        // reaching 1 confirms that the request got to the server before it is released.
        s->shell->env.server.on("GET", "/api/tasks/completed",
                                FakeResponse::withAction(FakeResponse::Action::Hold, "[]"));
        auto *screen = s->show<CompletedScreen>();
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::spinner);
        QTRY_COMPARE(s->shell->env.server.heldCount(), 1);
        s->shell->env.server.releaseHeld();
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(), QStringLiteral("No completed tasks"));
    }

    void longListsMakeCardsOnlyForTheView()
    {
        QList<QJsonObject> many;
        // 2000 rows, far more than a 700-pixel view shows, so cards must be made only for rows
        // near the view.
        for (int i = 0; i < 2000; ++i)
            many << taskJson(QStringLiteral("o%1").arg(i), "2025-03-01");
        s->reply("GET", "/api/tasks", jsonArray(many));
        auto *screen = s->show<OverdueScreen>(420, 700);
        QTRY_COMPARE(screen->tasks().size(), 2000);
        QTRY_VERIFY(!screen->page()->list()->liveWidgets().isEmpty());
        // Fewer than 40 widgets for 2000 rows shows that rows without a visible place get no card.
        QVERIFY2(screen->page()->list()->createdWidgets() < 40,
                 qPrintable(QString::number(screen->page()->list()->createdWidgets())));
        // Scrolled to the end, the last task has its card.
        QScrollBar *bar = screen->page()->scrollArea()->verticalScrollBar();
        // Heights measured on the way change the extent: the user scrolls on to the end.
        QTRY_VERIFY((bar->setValue(bar->maximum()), screen->cardFor("o1999")));
        // The QTRY above repeats its comma expression, scrolling to the new maximum on each try
        // until o1999 has a card; fewer than 60 widgets after that walk shows that widgets were
        // reused and not made for each row passed.
        QVERIFY(screen->page()->list()->createdWidgets() < 60);
    }

    // Widgets reused for other rows as the list scrolls keep Tab, the arrows and the
    // accessibility tree in row order, and the focused card stays where it is.
    void keyboardAndAccessibilityFollowTheRowsAfterScrolling()
    {
        QList<QJsonObject> many;
        for (int i = 0; i < 300; ++i)
            many << taskJson(QStringLiteral("o%1").arg(i), "2025-03-01",
                             {{"title", QStringLiteral("Task %1").arg(i)}});
        s->reply("GET", "/api/tasks", jsonArray(many));
        auto *screen = s->show<OverdueScreen>(420, 700);
        // The window has to be active for focus and key events to reach the cards.
        QVERIFY(QTest::qWaitForWindowActive(s->window.get()));
        QTRY_COMPARE(screen->tasks().size(), 300);
        LazyList *list = screen->page()->list();
        ScrollArea *scroll = screen->page()->scrollArea();
        QScrollBar *bar = scroll->verticalScrollBar();
        // The content must be taller than 6000 pixels so that every step of the loop below is a
        // real position.
        QTRY_VERIFY(bar->maximum() > 6000);
        // Down in wheel-sized steps and a little back: widgets change rows on the way.
        for (int y = 0; y < 6000; y += 240) {
            // Steps of 240 pixels from 0 to 5760, with a one-millisecond wait after each so layout
            // runs and widgets move to new rows, then back to 5000.
            bar->setValue(y);
            QTest::qWait(1);
        }
        bar->setValue(5000);
        QTest::qWait(1);
        // Forces pending layout so that hit-testing and focus order see the final widget
        // positions.
        list->layoutNow();
        QWidget *viewport = scroll->viewport();
        // The row under a point centred across the viewport and one third down it; above 20 means
        // the widget there has been reused from an earlier row.
        const int first =
            rowHolding(list, list->childAt(list->mapFrom(
                                 viewport, QPoint(viewport->width() / 2, viewport->height() / 3))));
        QVERIFY(first > 20);
        QList<int> order = accessibleRowOrder(list);
        QVERIFY(order.size() > 8);
        // The accessibility order of the live widgets must be unbroken consecutive rows, whatever
        // order the widgets were made in.
        QCOMPARE(order, consecutive(order.first(), order.size()));

        list->widgetFor(first)->setFocus(Qt::TabFocusReason);
        QList<int> rows = rowsVisited(list, Qt::Key_Tab, 14);
        QVERIFY(rows.size() >= 6);
        // Tab from first must reach consecutive rows, at least six of them, even though the
        // widgets holding them were reused.
        QCOMPARE(rows, consecutive(first, rows.size()));
        const int last = rows.last();
        rows = rowsVisited(list, Qt::Key_Backtab, 14);
        QVERIFY(rows.size() >= 6);
        // Backtab may begin by recording the last Tab row or the row before it; both starts are
        // accepted, and the walk must still run down through consecutive rows.
        QVERIFY(rows.first() == last || rows.first() == last - 1);
        std::reverse(rows.begin(), rows.end());
        QCOMPARE(rows, consecutive(rows.first(), rows.size()));

        list->widgetFor(first)->setFocus(Qt::TabFocusReason);
        // Twelve presses of Down from first reach first+1 to first+12; three presses of Up then
        // give first+11, first+10 and first+9, leaving the focus on first+9.
        QCOMPARE(rowsVisited(list, Qt::Key_Down, 12), consecutive(first + 1, 12));
        QCOMPARE(rowsVisited(list, Qt::Key_Up, 3), QList<int>({first + 11, first + 10, first + 9}));

        // The focused card scrolled out of view keeps the focus and the view stays put.
        bar->setValue(bar->value() + 3000);
        // The value is recorded right after the jump so the check below can show that keeping
        // focus on first+9 does not scroll the view back.
        const int scrolled = bar->value();
        QTest::qWait(10);
        list->layoutNow();
        QCOMPARE(rowHolding(list, QApplication::focusWidget()), first + 9);
        QCOMPARE(bar->value(), scrolled);
        order = accessibleRowOrder(list);
        // After a 3000-pixel jump, only ascending order is required, not an unbroken run.
        QVERIFY(std::is_sorted(order.begin(), order.end()));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("en light narrow") << false << false << 420;
        QTest::newRow("ru dark wide") << true << true << 900;
        // The sweep callback receives tag, dark, russian and width in that order; they are put
        // into the row in column order, russian first.
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << russian << dark << width;
        });
    }
    void screenshots()
    {
        QFETCH(bool, russian);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QList<QJsonObject> page = completedPage(0, 6);
        // A long title tests wrapping on the first card, and the varied updated_at values give the
        // rows labels of different ages.
        page[0].insert("title", "Submit the quarterly report to the finance team");
        page[1].insert("updated_at", "2025-03-12T08:00:00.000Z");
        page[2].insert("updated_at", "2025-03-09T08:00:00.000Z");
        page[3].insert("updated_at", "2025-02-20T08:00:00.000Z");
        s->reply("GET", "/api/tasks/completed", jsonArray(page));
        auto *screen = s->show<CompletedScreen>(width, 600, russian, dark);
        QTRY_COMPARE(screen->tasks().size(), 6);
        QTRY_VERIFY(screen->cardFor("c0"));
        // A short wait lets painting settle before the screenshot is taken.
        QTest::qWait(100);
        s->screenshot(QStringLiteral("completed_%1_%2_%3")
                          .arg(russian ? "ru" : "en", dark ? "dark" : "light")
                          .arg(width));
        QVERIFY(screen->cardFor("c0")->isVisible());
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestTaskListScreens)
#include "test_task_list_screens.moc"
