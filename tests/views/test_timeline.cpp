/*
 * Tests the Timeline widget, which sorts tasks by start time and keeps task cards only for rows
 * near the visible part of a scroll area. The helpers build tasks with fixed dates, and scrolled()
 * puts a Timeline under a 200 px spacer inside a ScrollArea, hands it the tasks with setData and
 * then shows the window. The tests check row order and labels, how few cards a long list creates,
 * that an unfolded card survives a second setData, that an idle view does no extra layout, binding
 * or accessible-text work, the tab order, and how cards report themselves and their actions.
 * Animations follow the FakeClock, so each test advances it by hand after a click.
 */
#include "components/task_card.h"
#include "components/timeline.h"
#include "components/ui/icon.h"
#include "components/ui/accessible_text.h"
#include "components/ui/scroll_area.h"
#include "fake_clock.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a task whose number is the id after its first character, so "t42" gives 42. An empty time
// or description leaves that field unset. The due date is the day the test clock reads.
Task task(const QString &id, const QString &time, const QString &description = {})
{
    Task t;
    t.id = id;
    t.userId = QStringLiteral("u1");
    t.title = QStringLiteral("Task ") + id;
    t.taskNumber = id.mid(1).toInt();
    if (!time.isEmpty())
        t.timeFrom = ClockTime::fromString(time);
    if (!description.isEmpty())
        t.description = description;
    t.dueDate = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
    t.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 0));
    t.updatedAt = t.createdAt;
    return t;
}

// Ids run t0 upward. Every third index (0, 3, 6, ...) has no start time and every seventh has a
// description, so the list mixes timed, untimed and unfoldable rows. For example, i = 25 builds
// the unpadded string "1:25".
QList<Task> manyTasks(int count)
{
    QList<Task> tasks;
    for (int i = 0; i < count; ++i)
        tasks.append(task(QStringLiteral("t%1").arg(i),
                          i % 3 == 0 ? QString() : QStringLiteral("%1:%2").arg(i % 24).arg(i % 60),
                          i % 7 == 0 ? QStringLiteral("Notes") : QString()));
    return tasks;
}

// Ids start at t1 and start hours at 08:00. Each description repeats a sentence one to three times
// (1 + i % 3), and each title is long enough to need more than one line, so unfolded cards wrap at
// every width.
QList<Task> longTitled(int count)
{
    QList<Task> tasks;
    for (int i = 0; i < count; ++i) {
        Task t = task(QStringLiteral("t%1").arg(i + 1), QStringLiteral("%1:00").arg(8 + i),
                      QStringLiteral("Call the landlord about the heating, then write down what "
                                     "was agreed and send it to everyone in the flat. ")
                          .repeated(1 + i % 3));
        t.title = QStringLiteral("A long title that needs the whole line and more ").repeated(3);
        tasks.append(t);
    }
    return tasks;
}

} // namespace

class TestTimeline : public QObject {
    Q_OBJECT

    Theme theme;
    // Fixed at 09:00 on the due date that task() gives, so the tasks fall on the shown day.
    FakeClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 0))};

    // A timeline inside a scrolling column, as the day view has it.
    struct Scrolled {
        // The window is the Qt parent of the layout, the area and, through setWidget, the content,
        // so dropping the Scrolled frees the whole tree.
        QWidget window;
        ScrollArea *area;
        Timeline *timeline;
    };
    // The data is set before the window is resized and shown, so the first visible layout already
    // has every row.
    std::unique_ptr<Scrolled> scrolled(const QList<Task> &tasks, int height = 600)
    {
        auto s = std::make_unique<Scrolled>();
        auto *outer = new QVBoxLayout(&s->window);
        outer->setContentsMargins(0, 0, 0, 0);
        s->area = new ScrollArea(&s->window);
        // The content widget follows the viewport width, so the timeline's width changes when the
        // window is resized.
        s->area->setWidgetResizable(true);
        outer->addWidget(s->area);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(200); // the date strip above it
        s->timeline = new Timeline(theme, clock, content);
        column->addWidget(s->timeline);
        // The stretch takes the spare height, so with few rows the timeline stays at its own
        // height instead of being spread out.
        column->addStretch(1);
        s->area->setWidget(content);
        s->timeline->setData(tasks, {}, false);
        s->window.resize(700, height);
        s->window.show();
        return s;
    }

private Q_SLOTS:
    void orderAndLabels()
    {
        // Timed rows come first by start time. Untimed rows come after them in input order, so t2
        // and t5 end the list.
        const QList<Task> rows =
            Timeline::ordered({task("t1", "09:30"), task("t2", ""), task("t3", "08:00"),
                               task("t4", "08:00"), task("t5", "")});
        QStringList ids;
        QStringList labels;
        for (const Task &t : rows) {
            ids << t.id;
            labels << Timeline::timeLabel(t);
        }
        // Same start time: input order.
        QCOMPARE(ids, QStringList({"t3", "t4", "t1", "t2", "t5"}));
        // An untimed task gets an empty label, not a placeholder.
        QCOMPARE(labels, QStringList({"08:00", "08:00", "09:30", "", ""}));
    }

    // 1000 rows make a timeline far taller than the view, but only a few cards are created and
    // they are reused while scrolling.
    void onlyRowsNearTheViewHaveCards()
    {
        auto s = scrolled(manyTasks(1000));
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(!s->timeline->liveCards().isEmpty());
        const int rowHeight = s->timeline->rowRect(0).height();
        QVERIFY(rowHeight > 30);
        QVERIFY2(s->timeline->height() > 1000 * rowHeight,
                 qPrintable(QString::number(s->timeline->height())));
        // With 40 px rows, the limit below is 3 * 600 / 40 + 4 = 49 cards against 1000 rows.
        const int created = s->timeline->createdCards();
        // A view of 600 px with a view's margin above and below.
        QVERIFY2(created < 3 * 600 / rowHeight + 4, qPrintable(QString::number(created)));

        // Scrolled to the end: the last rows have cards, the pool did not grow much.
        s->area->verticalScrollBar()->setValue(s->area->verticalScrollBar()->maximum());
        const QString lastId = s->timeline->rows().constLast().id;
        // The cards are rebound after the scroll is handled, hence the retry.
        QTRY_VERIFY(s->timeline->cardFor(lastId));
        QVERIFY(!s->timeline->cardFor(s->timeline->rows().constFirst().id));
        // At most two new cards appear at the end, so the cards that served the first rows were
        // reused for the last ones.
        QVERIFY(s->timeline->createdCards() <= created + 2);
        // Each live card sits on its row.
        const QList<Task> &rows = s->timeline->rows();
        TaskCard *last = s->timeline->cardFor(lastId);
        // The cast turns the qsizetype size into the int that rowRect takes.
        QCOMPARE(last->y(), s->timeline->rowRect(int(rows.size()) - 1).y());
        QCOMPARE(last->inputs().task.id, lastId);
    }

    void aRebuildKeepsAnUnfoldedCard()
    {
        const QList<Task> tasks = {task("t1", "08:00", "Bring the keys"), task("t2", "09:00")};
        auto s = scrolled(tasks);
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(s->timeline->cardFor("t1"));
        TaskCard *card = s->timeline->cardFor("t1");
        // Only t1 has a description, and the test relies on that to find a visible unfold arrow on
        // its card.
        auto *arrow = card->findChild<IconButton *>(QStringLiteral("unfoldButton"));
        QVERIFY(arrow && arrow->isVisible());
        const int folded = s->timeline->rowRect(0).height();
        QTest::mouseClick(arrow, Qt::LeftButton);
        QVERIFY(card->isExpanded());
        // The unfold is timed by the fake clock, so the clock is moved past the animation before
        // any row height is read.
        clock.advance(std::chrono::milliseconds(400));
        // The row grows with the card and the next row moves down.
        QTRY_VERIFY(s->timeline->rowRect(0).height() > folded);
        QTRY_COMPARE(s->timeline->cardFor("t2")->y(), s->timeline->rowRect(1).y());
        // The rows must not overlap once the first one grows.
        QVERIFY(s->timeline->rowRect(1).y() >= s->timeline->rowRect(0).bottom());

        // The task state changes: the same task keeps its card and its unfolded state.
        Task renamed = tasks[0];
        renamed.title = QStringLiteral("Bring the keys back");
        // Same ids, new content: an equal pointer below shows the card was kept and rebound, not
        // recreated.
        s->timeline->setData({renamed, tasks[1]}, {}, false);
        QCOMPARE(s->timeline->cardFor("t1"), card);
        QVERIFY(card->isExpanded());
        QCOMPARE(card->inputs().task.title, renamed.title);
    }

    // An idle day lays out nothing: no pass after the first ones, no card bound again, no
    // accessible text set again (each set is an event an attached assistive client answers).
    // Long unfolded texts re-wrap when the scroll bar comes and goes, at every width.
    void anIdleDayDoesNothing_data()
    {
        QTest::addColumn<QList<Task>>("tasks");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("unfold");
        const QList<Task> plain = {task("t1", "08:00"), task("t2", "09:30"), task("t3", ""),
                                   task("t4", "12:00"), task("t5", "")};
        QList<Task> withNotes = plain;
        withNotes[1].description = QStringLiteral("Bring the keys");
        QTest::newRow("no unfoldable card") << plain << 700 << 600 << false;
        QTest::newRow("an unfoldable card") << withNotes << 700 << 600 << false;
        QTest::newRow("an unfolded card") << withNotes << 700 << 600 << true;
        // Enough rows that the pool is in use while idle.
        QTest::newRow("300 rows") << manyTasks(300) << 700 << 600 << false;
        // Narrow to wide windows, each with long unfolded texts, so wrapping differs from one row
        // to the next.
        for (int width : {420, 800, 1280})
            QTest::addRow("long titles at %d", width) << longTitled(4) << width << 520 << true;
    }
    void anIdleDayDoesNothing()
    {
        QFETCH(QList<Task>, tasks);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, unfold);
        auto s = scrolled(tasks, height);
        // scrolled() sized the window at 700 px wide, so it is resized again to the width of this
        // data row.
        s->window.resize(width, height);
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(!s->timeline->liveCards().isEmpty());
        // Unfolds every live card that shows an arrow, then lets the animation finish on the fake
        // clock.
        if (unfold) {
            for (TaskCard *card : s->timeline->liveCards()) {
                auto *arrow = card->findChild<IconButton *>(QStringLiteral("unfoldButton"));
                if (arrow && arrow->isVisible())
                    QTest::mouseClick(arrow, Qt::LeftButton);
            }
            clock.advance(std::chrono::milliseconds(400));
        }
        QTest::qWait(100); // the first passes after showing
        // The baselines are taken only after the start-up passes, so the checks below count idle
        // work alone.
        const int passes = s->timeline->layoutPasses();
        const int binds = s->timeline->binds();
        const int texts = accessibleTextSets();
        // About half a second of idle time, with both the fake clock and real events moving.
        for (int i = 0; i < 10; ++i) {
            clock.advance(std::chrono::milliseconds(50));
            QTest::qWait(50);
        }
        // A couple of stray passes are tolerated, but no rebinding and no accessible text set at
        // all.
        QVERIFY2(s->timeline->layoutPasses() - passes <= 2,
                 qPrintable(QString::number(s->timeline->layoutPasses() - passes)));
        QCOMPARE(s->timeline->binds() - binds, 0);
        QCOMPARE(accessibleTextSets() - texts, 0);
        // Still a working timeline: every live card sits on its row.
        for (int row = 0; row < s->timeline->rows().size(); ++row) {
            if (TaskCard *card = s->timeline->cardFor(s->timeline->rows().at(row).id))
                QCOMPARE(card->geometry().top(), s->timeline->rowRect(row).top());
        }
    }

    // Tab visits the cards in the order of their rows, each card before its buttons, also
    // after scrolling has handed cards from one row to another.
    void tabOrderFollowsTheRows()
    {
        // With 200 rows the scroll positions below land far apart, so cards move between distant
        // rows.
        auto s = scrolled(manyTasks(200));
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(!s->timeline->liveCards().isEmpty());
        QScrollBar *bar = s->area->verticalScrollBar();
        // Scrolls to the middle, back to a third, then past the middle. The short wait lets each
        // scroll be handled before the next one.
        for (int value : {bar->maximum() / 2, bar->maximum() / 3, bar->maximum() / 2 + 500}) {
            bar->setValue(value);
            QTest::qWait(20);
        }
        QTRY_VERIFY(s->timeline->liveCards().size() > 3);
        QHash<QString, int> rowOf;
        for (int row = 0; row < s->timeline->rows().size(); ++row)
            rowOf.insert(s->timeline->rows().at(row).id, row);
        QList<int> visited;
        TaskCard *current = nullptr;
        // Walks the window's focus chain, the order Tab follows, until it returns to the window.
        for (QWidget *w = s->window.nextInFocusChain(); w != &s->window;
             w = w->nextInFocusChain()) {
            // Only visible cards count, which matches the number of live cards compared below. The
            // last card seen is remembered so its button can be checked.
            if (auto *card = qobject_cast<TaskCard *>(w); card && card->isVisible()) {
                visited.append(rowOf.value(card->inputs().task.id));
                current = card;
            } else if (w->objectName() == u"completeButton") {
                // A card's button comes right after its card.
                QCOMPARE(w->parentWidget(), static_cast<QWidget *>(current));
            }
        }
        // The chain holds as many visible cards as there are live cards.
        QCOMPARE(visited.size(), s->timeline->liveCards().size());
        QStringList order;
        for (int row : std::as_const(visited))
            order << QString::number(row);
        // Sorted row indices mean Tab follows the row order. On failure, the visited rows are
        // printed.
        QVERIFY2(std::is_sorted(visited.cbegin(), visited.cend()), qPrintable(order.join(u' ')));
    }

    // Each card reads as a button named by its title that opens the task; its complete
    // button names the task too.
    void cardsReadAsButtons()
    {
        auto s = scrolled({task("t1", "08:00"), task("t2", "09:00")});
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(s->timeline->cardFor("t2"));
        QSignalSpy edits(s->timeline, &Timeline::editRequested);
        TaskCard *card = s->timeline->cardFor("t2");
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(iface->role(), QAccessible::Button);
        // The accessible name is the title that task() builds.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Task t2"));
        // Pressing through the accessibility action must raise editRequested once, carrying the
        // task.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).value<Task>().id, QStringLiteral("t2"));
        auto *complete = card->findChild<IconButton *>(QStringLiteral("completeButton"));
        // The accessible name adds the task title so that many complete buttons can be told apart,
        // while the tooltip stays short.
        QCOMPARE(QAccessible::queryAccessibleInterface(complete)->text(QAccessible::Name),
                 QStringLiteral("Mark Task t2 as done"));
        QCOMPARE(complete->toolTip(), QStringLiteral("Mark as done"));
    }

    void cardsReportOpenAndComplete()
    {
        auto s = scrolled({task("t1", "08:00")});
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        QTRY_VERIFY(s->timeline->cardFor("t1"));
        QSignalSpy edits(s->timeline, &Timeline::editRequested);
        QSignalSpy toggles(s->timeline, &Timeline::toggleRequested);
        TaskCard *card = s->timeline->cardFor("t1");
        // Calls the card's open callback directly, the same path the press action takes.
        card->inputs().onOpen();
        QTest::mouseClick(card->findChild<IconButton *>(QStringLiteral("completeButton")),
                          Qt::LeftButton);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).value<Task>().id, QStringLiteral("t1"));
        QCOMPARE(toggles.size(), 1);
    }
};

QTEST_MAIN(TestTimeline)
#include "test_timeline.moc"
