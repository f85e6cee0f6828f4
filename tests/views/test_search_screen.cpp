/*
 * Exercises the search section against scripted server replies: each test gets a fresh section
 * environment from init, scripts the task, important-task and note lists, loads them into the
 * shell's providers and only then shows the screen, because the screen reads state that is already
 * loaded. A query is typed into the field, and the checks cover the result lists, the empty
 * states, the cards built for hits, the clear button and Escape, live updates, Tab order after
 * scrolling, and screenshots. The static merge of the three task sources is tested on its own,
 * without a screen.
 */
#include "screen_checks.h"
#include "section_test_env.h"

#include "components/lazy_list_page.h"
#include "components/task_card.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "screens/search/search_note_card.h"
#include "screens/search/search_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <ctime>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a bare task for the merge test. The due date is set to midnight only when one is given,
// so a call without it leaves the task undated.
Task task(const QString &id, const QString &title, int number,
          std::optional<QDate> due = std::nullopt)
{
    Task t;
    t.id = id;
    t.title = title;
    t.taskNumber = number;
    if (due)
        t.dueDate = QDateTime(*due, QTime(0, 0));
    return t;
}

// Reduces a result list to its ids in order, so comparisons check both membership and ranking.
QStringList ids(const QList<Task> &tasks)
{
    QStringList out;
    for (const Task &t : tasks)
        out << t.id;
    return out;
}

} // namespace

class TestSearchScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SectionEnv> s;

    // All tasks, the day's tasks and the important ones from the server; the notes too.
    SearchScreen *open(int width = 420, bool russian = false, bool dark = false)
    {
        // Scripts the full account with four tasks. "b" matches "buy" only through its
        // description, "c" has no due date, and "t" carries deleted_at, so the search must leave
        // it out.
        s->reply(
            "GET", "/api/tasks",
            jsonArray({taskJson("a", "2025-03-20", {{"title", "Buy milk"}, {"task_number", 12}}),
                       taskJson("b", "2025-03-14",
                                {{"title", "Call the bank"},
                                 {"task_number", 120},
                                 {"description", "About the BUY-back offer"}}),
                       taskJson("c", QJsonValue(), {{"title", "buy a gift"}, {"task_number", 7}}),
                       taskJson("t", "2025-03-13",
                                {{"title", "Buy old stuff"},
                                 {"task_number", 3},
                                 {"deleted_at", "2025-03-11T10:00:00.000Z"}})}));
        // "a" comes again here, flagged important, and "d" exists only in this list. The search
        // therefore has to merge the sources without listing "a" twice.
        s->reply(
            "GET", "/api/tasks/important",
            jsonArray(
                {taskJson("a", "2025-03-20",
                          {{"title", "Buy milk"}, {"task_number", 12}, {"is_important", true}}),
                 taskJson("d", "2025-03-12", {{"title", "Plan 112"}, {"task_number", 112}})}));
        // n2 holds "Buy" only in its subject, which the "subject not searched" row relies on.
        s->reply(
            "GET", "/api/notes",
            jsonArray(
                {withFields(noteJson("n1", "Buy flowers for mum"), {{"subject", "Family"}}),
                 withFields(noteJson("n2", "Ideas for the garden"), {{"subject", "Buy list"}})}));
        // The providers must finish loading before show(), so the screen starts with all three
        // task sources and the notes in place.
        run(s->shell->tasks->loadAllTasks());
        run(s->shell->tasks->loadImportant());
        run(s->shell->notes->loadNotes());
        return s->show<SearchScreen>(width, 700, russian, dark);
    }

    // Replaces the field's content rather than appending to it. selectAll makes the next keystroke
    // overwrite, and for an empty query a Backspace clears the selection, since typing an empty
    // string would send no key at all.
    void type(SearchScreen *screen, const QString &text)
    {
        QLineEdit *edit = screen->searchField()->lineEdit();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the process time zone so due dates and the note date label ("1 Mar, 09:00") format
        // the same on every machine. tzset makes the C library reread TZ after it has changed.
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        // A fresh environment per test keeps the scripted replies and recorded requests of one
        // test out of the next.
        s = std::make_unique<SectionEnv>();
        QVERIFY(s->start());
    }

    void cleanup() { s.reset(); }

    // The merged list keeps each id at its first position (a, then b from the first list, then c
    // from the second). For "a" it keeps the copy from the third list, whose title is "important".
    void candidatesKeepOnePerIdInFirstPlace()
    {
        Task a = task("a", "old", 1);
        Task b = task("b", "b", 2);
        Task aDay = task("a", "day", 1);
        Task aImportant = task("a", "important", 1);
        Task c = task("c", "c", 3);
        const QList<Task> out = SearchScreen::_candidates({a, b}, {aDay, c}, {aImportant});
        QCOMPARE(ids(out), QStringList({"a", "b", "c"}));
        QCOMPARE(out.first().title, QStringLiteral("important"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("taskIds");
        QTest::addColumn<QStringList>("noteIds");
        // By due date; no due date last; the trashed task never.
        QTest::newRow("buy") << "buy" << QStringList{"b", "a", "c"} << QStringList{"n1"};
        QTest::newRow("BUY, upper case")
            << "BUY" << QStringList{"b", "a", "c"} << QStringList{"n1"};
        QTest::newRow("Buy, mixed") << "Buy" << QStringList{"b", "a", "c"} << QStringList{"n1"};
        // "12" matches inside numbers and titles, giving d (112, due 12 March), b (120) and a
        // (12), ranked by date. With the "#" prefix, 112 drops out: the number has to start with
        // 12.
        QTest::newRow("number inside") << "12" << QStringList{"d", "b", "a"} << QStringList{};
        QTest::newRow("number start") << "#12" << QStringList{"b", "a"} << QStringList{};
        // The query is not trimmed. " milk" matches inside "Buy milk", while "milk " matches
        // nothing.
        QTest::newRow("spaces count") << " milk" << QStringList{"a"} << QStringList{};
        QTest::newRow("trailing space") << "milk " << QStringList{} << QStringList{};
        QTest::newRow("subject not searched") << "family" << QStringList{} << QStringList{};
        QTest::newRow("note text") << "garden" << QStringList{} << QStringList{"n2"};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, taskIds);
        QFETCH(QStringList, noteIds);
        auto *screen = open();
        QVERIFY(screen);
        type(screen, query);
        // The screen keeps the query exactly as typed, including spaces.
        QCOMPARE(screen->query(), query);
        QCOMPARE(ids(screen->results().tasks), taskIds);
        QStringList notes;
        for (const Note &n : screen->results().notes)
            notes << n.id;
        QCOMPARE(notes, noteIds);
        // Two empty states are told apart by text: the prompt when there is no query, and "Nothing
        // found" when a query matched neither tasks nor notes.
        if (query.isEmpty()) {
            QCOMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
            QCOMPARE(screen->page()->emptyText()->text(),
                     QStringLiteral("Enter task title or note text"));
        } else if (taskIds.isEmpty() && noteIds.isEmpty()) {
            QCOMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
            QCOMPARE(screen->page()->emptyText()->text(), QStringLiteral("Nothing found"));
        } else {
            QCOMPARE(screen->page()->mode(), LazyListPage::Mode::list);
        }
    }

    // Task x sits both in the full list and in the selected day's list. The search must show it
    // once.
    void aTaskOfTheDayAndOfAllTasksIsListedOnce()
    {
        s->reply("GET", "/api/tasks",
                 jsonArray({taskJson("x", "2025-03-12", {{"title", "Water plants"}})}));
        s->reply("GET", "/api/tasks/important", "[]");
        s->reply("GET", "/api/notes", "[]");
        run(s->shell->tasks->loadAllTasks());
        // The selected day (12 March) holds the same task.
        run(s->shell->tasks->loadTasks());
        QCOMPARE(s->shell->tasks->tasks().size(), 1);
        auto *screen = s->show<SearchScreen>();
        type(screen, "water");
        QCOMPARE(ids(screen->results().tasks), QStringList{"x"});
    }

    void resultsShowCardsWithoutButtons()
    {
        auto *screen = open();
        type(screen, "buy");
        // Cards are made from the event loop, so the test polls until the card for "a" exists.
        QTRY_VERIFY(screen->cardFor("a"));
        const TaskCardInputs &inputs = screen->cardFor("a")->inputs();
        // A search card can only be opened. Toggle and delete are left unset, and the full layout
        // is used rather than the compact one.
        QVERIFY(inputs.onOpen);
        QVERIFY(!inputs.onToggle);
        QVERIFY(!inputs.onDelete);
        QVERIFY(!inputs.compact);
        QTRY_VERIFY(screen->noteCardFor("n1"));
        SearchNoteCard *card = screen->noteCardFor("n1");
        QCOMPARE(card->label()->text(), QStringLiteral("Note"));
        QCOMPARE(card->textView()->text(), QStringLiteral("Buy flowers for mum"));
        QCOMPARE(card->textView()->maxLines(), 3);
        QCOMPARE(card->dateLabel()->text(), QStringLiteral("1 Mar, 09:00"));
        s->screenshot("search_results_en");
    }

    void clearButtonAndEscapeReturnToThePrompt()
    {
        auto *screen = open();
        // The field has the focus as the section opens.
        QTRY_VERIFY(screen->searchField()->lineEdit()->hasFocus());
        // The clear button stays hidden while the field is empty and appears once text has been
        // typed.
        QVERIFY(!screen->clearButton()->isVisible());
        QTest::keyClicks(screen->searchField()->lineEdit(), "buy");
        QTRY_VERIFY(screen->clearButton()->isVisible());
        QCOMPARE(screen->clearButton()->accessibleName(), QStringLiteral("Clear"));
        QVERIFY(clickVisible(screen->clearButton()));
        QCOMPARE(screen->query(), QString());
        QCOMPARE(screen->searchField()->text(), QString());
        QCOMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(),
                 QStringLiteral("Enter task title or note text"));
        // Hiding the button follows the clear, so it is polled for rather than checked at once.
        QTRY_VERIFY(!screen->clearButton()->isVisible());
        // Focus is given back so the next keys reach the field, whatever the click did with it.
        screen->searchField()->lineEdit()->setFocus();
        QTest::keyClicks(screen->searchField()->lineEdit(), "bank");
        QCOMPARE(ids(screen->results().tasks), QStringList{"b"});
        // Escape clears the query and the results as the clear button does.
        QTest::keyClick(screen->searchField()->lineEdit(), Qt::Key_Escape);
        QCOMPARE(screen->query(), QString());
        QVERIFY(screen->results().isEmpty());
    }

    void followsTheStateWhileOpen()
    {
        auto *screen = open();
        type(screen, "gift");
        QCOMPARE(ids(screen->results().tasks), QStringList{"c"});
        // A task created elsewhere that is important arrives through the live channel.
        s->shell->tasks->_onWsEvent(
            "task_created",
            taskJson("e", "2025-03-01", {{"title", "Gift wrap"}, {"is_important", true}}));
        // The results refresh after the state changes, hence the polling compare.
        QTRY_COMPARE(ids(screen->results().tasks), QStringList({"e", "c"}));
    }

    // After scrolling the results down and back, Tab from the field goes to the clear button,
    // then the results from the first, in the order they are shown.
    void tabGoesThroughTheResultsInOrderAfterScrolling()
    {
        // Builds 80 tasks with consecutive due dates from 1 January. Every title starts with
        // "Errand", so the query "e" matches all of them, in this same order.
        QList<QJsonObject> many;
        for (int i = 0; i < 80; ++i)
            many << taskJson(QStringLiteral("e%1").arg(i),
                             QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate),
                             {{"title", QStringLiteral("Errand %1").arg(i)}});
        s->reply("GET", "/api/tasks", jsonArray(many));
        s->reply("GET", "/api/tasks/important", "[]");
        s->reply("GET", "/api/notes", "[]");
        run(s->shell->tasks->loadAllTasks());
        auto *screen = s->show<SearchScreen>(420, 700);
        // Tab and focus only behave once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(s->window.get()));
        type(screen, "e");
        QCOMPARE(screen->results().tasks.size(), 80);
        LazyList *list = screen->page()->list();
        QScrollBar *bar = screen->page()->scrollArea()->verticalScrollBar();
        // Waits for the layout to be taller than the scroll range used below.
        QTRY_VERIFY(bar->maximum() > 3000);
        // Scrolls down and back in 250 px steps, letting each step run through the event loop so
        // the lazy list creates and drops rows as it goes.
        for (int y = 0; y <= 3000; y += 250) {
            bar->setValue(y);
            QTest::qWait(1);
        }
        for (int y = 3000; y >= 0; y -= 250) {
            bar->setValue(y);
            QTest::qWait(1);
        }
        // Starts from the field as if reached by Tab, so the next Tab follows the focus chain.
        screen->searchField()->lineEdit()->setFocus(Qt::TabFocusReason);
        // Twelve Tab presses. Each visited row index is collected, and -1 marks a stop that is not
        // a row.
        QList<int> rows = rowsVisited(list, Qt::Key_Tab, 12);
        QCOMPARE(rows.takeFirst(), -1); // the clear button
        QVERIFY(rows.size() >= 8);
        // The visited rows must run 0, 1, 2, … without gaps or repeats, even after rows were
        // recycled by the scrolling.
        QCOMPARE(rows, consecutive(0, rows.size()));
        // The accessible order of the rows must also be consecutive, starting wherever the list's
        // first row is.
        const QList<int> order = accessibleRowOrder(list);
        QCOMPARE(order, consecutive(order.first(), order.size()));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("query");
        QTest::newRow("prompt en light") << false << false << 420 << "";
        QTest::newRow("prompt ru dark") << true << true << 900 << "";
        QTest::newRow("results ru dark wide") << true << true << 900 << "buy";
        QTest::newRow("nothing ru light") << true << false << 420 << "zzz";
        // The helper adds one row per variant in its sweep, each searching "buy".
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << russian << dark << width << QStringLiteral("buy");
        });
    }
    void screenshots()
    {
        QFETCH(bool, russian);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, query);
        auto *screen = open(width, russian, dark);
        type(screen, query);
        // Gives the cards and layout time to settle before the checks and the grab.
        QTest::qWait(100);
        QCOMPARE(screen->searchField()->lineEdit()->placeholderText(),
                 russian ? QStringLiteral("Поиск задач и записей...")
                         : QStringLiteral("Search tasks and notes..."));
        if (query == "zzz")
            QCOMPARE(screen->page()->emptyText()->text(), russian
                                                              ? QStringLiteral("Ничего не найдено")
                                                              : QStringLiteral("Nothing found"));
        // The file name is the query, or "prompt" when empty, then the language, the theme and the
        // width, for example search_buy_ru_dark_900.
        s->screenshot(QStringLiteral("search_%1_%2_%3_%4")
                          .arg(query.isEmpty() ? "prompt" : query, russian ? "ru" : "en",
                               dark ? "dark" : "light")
                          .arg(width));
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
