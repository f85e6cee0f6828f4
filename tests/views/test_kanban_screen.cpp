/*
 * Widget tests for the kanban board screen, run against a fake shell environment that serves
 * canned JSON for the tasks and categories endpoints and records every request. Each test calls
 * start() to build a themed window holding a KanbanScreen and wait until its first task load
 * lands. Helpers then read the board back: the columns' status keys, the task ids in each column,
 * and drops or dialogs driven the way a user would. The checks cover grouping, drag and drop, the
 * move menu and keyboard moves, localized names and plurals, section keys, the column dialog and
 * screenshots. cleanup() tears the window and environment down between tests.
 */
#include "screen_checks.h"
#include "view_env.h"

#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "screens/kanban/column_dialog.h"
#include "screens/kanban/kanban_column.h"
#include "screens/kanban/kanban_screen.h"
#include "screens/kanban/kanban_texts.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a task from taskJson with a fixed date and overrides only its status, so tests can place
// cards in columns by key.
QJsonObject withStatus(const QString &id, const QString &status)
{
    return withFields(taskJson(id, "2025-03-12"), {{"status", status}});
}

} // namespace

// One instance serves every test function, so members such as theme keep their state from one test
// to the next unless a test resets them.
class TestKanbanScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> s;
    // Owns the board through Qt parenting, so the board pointer below is never deleted by hand.
    std::unique_ptr<QWidget> window;
    KanbanScreen *board = nullptr;
    Theme theme;

    // Serializes the tasks into the compact JSON array body that the fake server returns for GET
    // /api/tasks.
    QByteArray tasksJson(const QList<QJsonObject> &tasks)
    {
        QJsonArray array;
        for (const QJsonObject &t : tasks)
            array.append(t);
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }

    // Registers the replies before the board is built, so its first load already sees them. It
    // returns false when the shell fails to start, the window is never exposed, or no task arrives
    // in time. An empty task list therefore always fails, because the second wait needs at least
    // one loaded task.
    bool start(const QList<QJsonObject> &tasks, int width = 1200,
               QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        // A fresh environment per test keeps request logs and replies from leaking between tests.
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        s->env.reply("GET", "/api/tasks", tasksJson(tasks));
        s->env.reply("GET", "/api/categories",
                     json({categoryJson("c1", "Work"), categoryJson("c2", "Errands")}));
        // Categories are loaded up front so that cards referring to c1 or c2 can resolve them.
        run(s->categories->loadCategories());
        window = std::make_unique<QWidget>();
        // The window's locale picks the UI language the board renders. Russia gives the Russian
        // texts checked in several tests.
        window->setLocale(locale);
        themeWindow(window.get(), theme);
        // The width decides the layout: 1200 gives 260 px columns and 480 gives 220 px columns, as
        // the first two tests assert.
        window->resize(width, 760);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        board = new KanbanScreen(env, window.get());
        board->resize(window->size());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // The board loads every task after its first frame.
        return QTest::qWaitFor(
                   [this] { return !s->env.requestsTo("GET", "/api/tasks").isEmpty(); }) &&
               QTest::qWaitFor([this] { return s->tasks->allTasks().size() > 0; });
    }

    // Looks a column widget up by status key, or returns nullptr when the board has no such
    // column.
    KanbanColumn *column(const QString &key) const
    {
        for (KanbanColumn *c : board->columnWidgets()) {
            if (c->config().statusKey == key)
                return c;
        }
        return nullptr;
    }

    // Lists the ids in the order the column's model holds them. A missing column yields an empty
    // list instead of a crash.
    QStringList idsIn(const QString &key) const
    {
        QStringList ids;
        if (KanbanColumn *c = column(key)) {
            for (const Task &t : c->model()->tasks())
                ids << t.id;
        }
        return ids;
    }

    // Status keys in board order, which is the order the column assertions compare against.
    QStringList keys() const
    {
        QStringList k;
        for (const ColumnConfig &c : board->columns())
            k << c.statusKey;
        return k;
    }

    // Sends a drag of the task's card over a column, then drops it; true when it was taken.
    bool dropOn(KanbanColumn *target, const Task &task, bool *highlighted = nullptr)
    {
        // The events do not take ownership of the mime data, so it must outlive both sendEvent
        // calls. The unique_ptr frees it afterwards.
        std::unique_ptr<QMimeData> mime(KanbanCardModel::mimeDataFor(task));
        const QPoint pos = target->rect().center();
        QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // The highlight is sampled between enter and drop, because the drop clears it again.
        if (highlighted)
            *highlighted = target->isDropHighlighted();
        QDropEvent drop(QPointF(pos), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Both events must be accepted. A column that refuses the enter counts as refused even if
        // the drop were taken.
        return drop.isAccepted() && enter.isAccepted();
    }

    // Polls until a ColumnDialog child is visible. It returns null if none was found before the
    // wait timed out.
    ColumnDialog *openDialog()
    {
        ColumnDialog *dialog = nullptr;
        QTest::qWaitFor([&] {
            dialog = window->findChild<ColumnDialog *>();
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    // Creates a section through the dialog, as a user would.
    void createSection(const QString &name, int colorIndex = 0)
    {
        // The flow is only started here; it is handed to run() after the dialog has been answered,
        // so it can finish with the chosen name and colour.
        auto flow = board->_createSection();
        ColumnDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->nameInput()->lineEdit()->insert(name); // keyClicks takes Latin-1 only
        // colorIndex picks a circle by position. The default 0 is the first circle, whose colour
        // the section test expects to match the theme accent.
        QTest::mouseClick(dialog->circles().at(colorIndex), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        run(std::move(flow));
    }

private Q_SLOTS:
    // The window goes first: the board was built from s's context and tray, so it must be
    // destroyed before the environment it uses.
    void cleanup()
    {
        window.reset();
        board = nullptr;
        s.reset();
    }

    void groupsByStatusAndLeavesOutTrashAndUnknown()
    {
        // The task with status review has no matching column and f carries deleted_at, so neither
        // may appear anywhere on the board.
        QVERIFY(start(
            {withStatus("a", "todo"), withStatus("b", "in_progress"), withStatus("c", "done"),
             withStatus("d", "todo"), withStatus("e", "review"),
             withFields(withStatus("f", "todo"), {{"deleted_at", "2025-03-10T09:00:00.000Z"}})}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a", "d"}));
        QCOMPARE(idsIn("in_progress"), QStringList({"b"}));
        QCOMPARE(idsIn("done"), QStringList({"c"}));
        // With no custom sections the board holds exactly the three default columns, in this
        // order.
        QCOMPARE(keys(), QStringList({"todo", "in_progress", "done"}));
        QCOMPARE(column("todo")->header()->count(), 2);
        QCOMPARE(column("todo")->header()->title(), QStringLiteral("To do"));
        // The done key is titled Completed, not Done, so title and key are independent.
        QCOMPARE(column("done")->header()->title(), QStringLiteral("Completed"));
        QVERIFY(!column("done")->emptyLabel()->isVisible());
        QCOMPARE(column("todo")->addButton()->text(), QStringLiteral("Task"));
        QCOMPARE(column("todo")->addButton()->accessibleName(),
                 QStringLiteral("Add task to To do"));
        // 260 px is the column width at the wide 1200 px window.
        QCOMPARE(column("todo")->width(), 260);
    }

    void emptyColumnSaysNoTasksAndCompactIsNarrower()
    {
        // Narrow window plus Russian locale: this checks both the compact width and the localized
        // texts in one board.
        QVERIFY(start({withStatus("a", "todo")}, 480, QLocale(QLocale::Russian, QLocale::Russia)));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        KanbanColumn *progress = column("in_progress");
        // in_progress has no tasks here, so its placeholder label must be visible.
        QVERIFY(progress->emptyLabel()->isVisible());
        QCOMPARE(progress->emptyLabel()->text(), QStringLiteral("Нет задач"));
        QCOMPARE(progress->header()->title(), QStringLiteral("В процессе"));
        QCOMPARE(board->createSectionButton()->accessibleName(), QStringLiteral("Создать раздел"));
        // Below the wide layout the columns shrink to 220 px.
        QCOMPARE(progress->width(), 220);
    }

    void dropOnOwnColumnIsRefusedWithoutRequest()
    {
        QVERIFY(start({withStatus("a", "todo"), withStatus("b", "in_progress")}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        // A copy is taken, so the task stays valid even if the board reloads its tasks.
        const Task task = *board->_taskById("a");
        bool highlighted = true;
        // Dropping a card on its own column must be refused at drag enter, without highlighting
        // the column.
        QVERIFY(!dropOn(column("todo"), task, &highlighted));
        QVERIFY(!highlighted);
        // Calling the drop handler directly with the card's current status must also be a no-op.
        // The short wait gives any asynchronous request time to show up before the check.
        run(board->_onTaskDropped(task, "todo"));
        QTest::qWait(50);
        QVERIFY(s->env.requestsTo("PUT", "/api/tasks/a").isEmpty());
    }

    void dropOnAnotherColumnUpdatesOnceAndReloads()
    {
        QVERIFY(start({withStatus("a", "todo"), withStatus("b", "in_progress")}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        // The PUT reply is registered before the drop so the update succeeds and triggers a
        // reload.
        s->env.reply("PUT", "/api/tasks/a", json(withStatus("a", "in_progress")));
        // Counts the loads made so far, so the check below can require exactly one more after the
        // move.
        const int loadsBefore = int(s->env.requestsTo("GET", "/api/tasks").size());
        bool highlighted = false;
        QVERIFY(dropOn(column("in_progress"), *board->_taskById("a"), &highlighted));
        QVERIFY(highlighted);
        QVERIFY(!column("in_progress")->isDropHighlighted()); // cleared by the drop
        // A successful move causes exactly one extra task load.
        QTRY_COMPARE(s->env.requestsTo("GET", "/api/tasks").size(), loadsBefore + 1);
        const QList<RecordedRequest> puts = s->env.requestsTo("PUT", "/api/tasks/a");
        QCOMPARE(puts.size(), 1);
        // The update body carries only the new status, not the whole task.
        QCOMPARE(QJsonDocument::fromJson(puts.first().body).object(),
                 QJsonObject({{"status", "in_progress"}}));
        // A drag of something that is not a card is refused.
        QMimeData other;
        // Plain text that happens to equal a task id is still not card data and must not be
        // accepted.
        other.setText(QStringLiteral("a"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(column("done"), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void moveMenuOffersOtherColumnsAndMovesThroughTheSamePath()
    {
        QVERIFY(start({withStatus("a", "todo")}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        s->env.reply("PUT", "/api/tasks/a", json(withStatus("a", "done")));
        // Replaces the tasks reply so the reload after the move returns a in done, which the final
        // idsIn check depends on.
        s->env.reply("GET", "/api/tasks", tasksJson({withStatus("a", "done")}));
        // The caller owns the returned menu, hence the delete at the end of the test.
        QMenu *menu = board->_moveMenu(*board->_taskById("a"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("Move to"));
        // The columns sit right in the menu, under its heading; no submenu.
        QVERIFY(menu->findChildren<QMenu *>().isEmpty());
        QStringList offered;
        QList<QAction *> columns;
        for (QAction *action : menu->actions()) {
            QVERIFY(!action->menu());
            // The only disabled action is the heading. Every enabled action is a destination
            // column.
            if (!action->isEnabled()) {
                QCOMPARE(action->text(), QStringLiteral("Move to"));
                continue;
            }
            offered << action->text();
            columns << action;
        }
        // The task's own column, To do, is left out. Only the other columns are offered, in board
        // order.
        QCOMPARE(offered, QStringList({"In progress", "Completed"}));
        // Index 1 is Completed, so triggering it must send status done through the same update
        // path a drop uses.
        columns.at(1)->trigger();
        QTRY_COMPARE(s->env.requestsTo("PUT", "/api/tasks/a").size(), 1);
        QCOMPARE(
            QJsonDocument::fromJson(s->env.requestsTo("PUT", "/api/tasks/a").first().body).object(),
            QJsonObject({{"status", "done"}}));
        QTRY_COMPARE(idsIn("done"), QStringList({"a"}));
        delete menu;
    }

    // The keys that open the menu from the keyboard, pressed on the focused card list.
    void keysOpenTheMoveMenu_data()
    {
        // key 0 marks the row that sends a keyboard QContextMenuEvent directly instead of a key
        // press.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("context menu event") << 0 << 0;
    }
    void keysOpenTheMoveMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(start({withStatus("a", "todo"), withStatus("b", "todo")}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a", "b"}));
        KanbanCardList *list = column("todo")->list();
        list->setFocus();
        // Row 1 is b, so the menu must belong to b even though a is first in the list.
        list->setCurrentIndex(list->model()->index(1, 0));
        if (key) {
            QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        } else {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QApplication::sendEvent(list, &event);
        }
        QMenu *menu = nullptr;
        // openMenu() is the board's current menu. It is visible only after the key has been
        // handled.
        QTRY_VERIFY((menu = board->openMenu()) && menu->isVisible());
        if (!screenshotDir().isEmpty() && key == Qt::Key_F10)
            menu->grab().save(screenshotDir() + QStringLiteral("/kanban_move_menu.png"));
        // The menu is the focused card's: choosing a column moves b.
        s->env.reply("PUT", "/api/tasks/b", json(withStatus("b", "in_progress")));
        // Action 0 is the disabled heading, so action 1 is the first offered column. For b in To
        // do that is In progress, which matches the reply above.
        menu->actions().at(1)->trigger();
        QTRY_COMPARE(s->env.requestsTo("PUT", "/api/tasks/b").size(), 1);
        menu->close();
        // Only one menu at a time, whichever way the key arrives.
        QTRY_VERIFY(!board->openMenu());
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_VERIFY(board->openMenu());
        QMenu *first = board->openMenu();
        QContextMenuEvent again(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(list, &again);
        // A second request while a menu is open must reuse it, not stack a new one. The child
        // count confirms a single QMenu.
        QCOMPARE(board->openMenu(), first);
        QCOMPARE(board->findChildren<QMenu *>().size(), 1);
        first->close();
    }

    // Ctrl+Right and Ctrl+Left move the focused card to the neighbouring column through the
    // drop's path, and the focus follows it; nothing moves past the last column.
    void ctrlArrowsMoveTheFocusedCard()
    {
        QVERIFY(start({withStatus("a", "todo")}));
        // Focus checks later need an active window, because hasFocus is only true in the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        KanbanCardList *list = column("todo")->list();
        QVERIFY(!list->accessibleDescription().isEmpty());
        QVERIFY(list->accessibleDescription().contains(QStringLiteral("Ctrl+Right")));
        // Each card repeats the list's description, so the Ctrl+arrow hint is heard whether the
        // list or an item is focused.
        QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 list->accessibleDescription());
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        s->env.reply("PUT", "/api/tasks/a", json(withStatus("a", "in_progress")));
        s->env.reply("GET", "/api/tasks", tasksJson({withStatus("a", "in_progress")}));
        // To do is the first column, so this press must send nothing. The single PUT counted below
        // proves it.
        QTest::keyClick(list, Qt::Key_Left, Qt::ControlModifier); // no column left of To do
        QTest::keyClick(list, Qt::Key_Right, Qt::ControlModifier);
        QTRY_COMPARE(idsIn("in_progress"), QStringList({"a"}));
        const QList<RecordedRequest> puts = s->env.requestsTo("PUT", "/api/tasks/a");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(puts.first().body).object(),
                 QJsonObject({{"status", "in_progress"}}));
        KanbanCardList *progress = column("in_progress")->list();
        // After the reload the focus lands on the card's new column, on the row holding the moved
        // card.
        QTRY_VERIFY(progress->hasFocus());
        QCOMPARE(progress->currentIndex().row(), 0);

        s->env.reply("PUT", "/api/tasks/a", json(withStatus("a", "todo")));
        s->env.reply("GET", "/api/tasks", tasksJson({withStatus("a", "todo")}));
        QTest::keyClick(progress, Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        QCOMPARE(
            QJsonDocument::fromJson(s->env.requestsTo("PUT", "/api/tasks/a").last().body).object(),
            QJsonObject({{"status", "todo"}}));
        QTRY_VERIFY(column("todo")->list()->hasFocus());
    }

    // Names that tell the columns' controls apart, with the count's plural form.
    void columnNames_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("add");
        // English uses "task" only for 1 and "tasks" otherwise, 0 included.
        QTest::newRow("1 en") << 1 << false << "In progress, 1 task"
                              << "Add task to In progress";
        QTest::newRow("2 en") << 2 << false << "In progress, 2 tasks"
                              << "Add task to In progress";
        QTest::newRow("0 en") << 0 << false << "In progress, 0 tasks"
                              << "Add task to In progress";
        // Russian follows its usual plural rules: 1 and 21 take задача, 3 takes задачи, 5 and 11
        // take задач.
        QTest::newRow("1 ru") << 1 << true << "В процессе, 1 задача"
                              << "Добавить задачу в колонку «В процессе»";
        QTest::newRow("3 ru") << 3 << true << "В процессе, 3 задачи"
                              << "Добавить задачу в колонку «В процессе»";
        QTest::newRow("5 ru") << 5 << true << "В процессе, 5 задач"
                              << "Добавить задачу в колонку «В процессе»";
        QTest::newRow("11 ru") << 11 << true << "В процессе, 11 задач"
                               << "Добавить задачу в колонку «В процессе»";
        QTest::newRow("21 ru") << 21 << true << "В процессе, 21 задача"
                               << "Добавить задачу в колонку «В процессе»";
    }
    void columnNames()
    {
        QFETCH(int, cards);
        QFETCH(bool, russian);
        QFETCH(QString, header);
        QFETCH(QString, add);
        QList<QJsonObject> tasks{withStatus("z", "todo")};
        for (int i = 0; i < cards; ++i)
            tasks << withStatus(QStringLiteral("p%1").arg(i), "in_progress");
        QVERIFY(start(tasks, 1200,
                      russian ? QLocale(QLocale::Russian, QLocale::Russia)
                              : QLocale(QLocale::English, QLocale::UnitedStates)));
        QTRY_COMPARE(idsIn("in_progress").size(), cards);
        // QTRY because the header's accessible name includes the count, which updates after the
        // load.
        QTRY_COMPARE(column("in_progress")->header()->accessibleName(), header);
        QCOMPARE(column("in_progress")->addButton()->accessibleName(), add);
        QCOMPARE(column("in_progress")->addButton()->text(),
                 russian ? QStringLiteral("Задача") : QStringLiteral("Task"));
    }

    void taskCountPlurals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // 101 takes the singular in Russian like 1, while 111 takes the genitive plural like 11.
        QTest::newRow("1") << 1 << "1 task"
                           << "1 задача";
        QTest::newRow("2") << 2 << "2 tasks"
                           << "2 задачи";
        QTest::newRow("4") << 4 << "4 tasks"
                           << "4 задачи";
        QTest::newRow("5") << 5 << "5 tasks"
                           << "5 задач";
        QTest::newRow("11") << 11 << "11 tasks"
                            << "11 задач";
        QTest::newRow("12") << 12 << "12 tasks"
                            << "12 задач";
        QTest::newRow("22") << 22 << "22 tasks"
                            << "22 задачи";
        QTest::newRow("101") << 101 << "101 tasks"
                             << "101 задача";
        QTest::newRow("111") << 111 << "111 tasks"
                             << "111 задач";
    }
    void taskCountPlurals()
    {
        QFETCH(int, count);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        QCOMPARE(KanbanTexts::taskCount(count, UiLanguage::english), english);
        QCOMPARE(KanbanTexts::taskCount(count, UiLanguage::russian), russian);
    }

    void statusKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken"); // sections besides the three defaults
        QTest::addColumn<QString>("key");
        // Surrounding spaces are trimmed, the symbol is dropped, and the name is lowercased with
        // an underscore between words.
        QTest::newRow("trimmed, symbol dropped")
            << "  In Review!  " << QStringList() << "in_review";
        // A name with no letters or digits left falls back to custom.
        QTest::newRow("only symbols") << "!!! ??? ***" << QStringList() << "custom";
        // Keys are cut to 20 characters: 30 letters give 20.
        QTest::newRow("30 letters")
            << QString(30, QLatin1Char('a')) << QStringList() << QString(20, QLatin1Char('a'));
        // Cyrillic is transliterated, so На проверке becomes na_proverke.
        QTest::newRow("cyrillic") << "На проверке" << QStringList() << "na_proverke";
        // Any run of spaces, dashes and underscores collapses into one underscore.
        QTest::newRow("runs collapse") << "a -_ b" << QStringList() << "a_b";
        // Ё becomes yo, ж becomes zh, щ becomes sch, and the hard and soft signs vanish.
        QTest::newRow("yo, soft and hard signs") << "Ёжъь щи" << QStringList() << "yozh_schi";
        // done is already taken by a default column, so the first suffix, _2, is used.
        QTest::newRow("default key taken") << "Done" << QStringList() << "done_2";
        QTest::newRow("third of a name")
            << "Review" << QStringList({"review", "review_2"}) << "review_3";
        // Suffixes fill the lowest free number: with review and review_3 taken, review_2 is
        // chosen.
        QTest::newRow("first free number")
            << "Review" << QStringList({"review", "review_3"}) << "review_2";
    }
    void statusKeys()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, key);
        // The three default columns are always in the list, so default keys clash as they do on
        // the board.
        QList<ColumnConfig> columns = {{"todo", "To do", Qt::red},
                                       {"in_progress", "In progress", Qt::red},
                                       {"done", "Completed", Qt::red}};
        for (const QString &existing : taken)
            columns.append({existing, name, Qt::red});
        QCOMPARE(KanbanScreen::_generateStatusKey(name, columns), key);
    }

    void newSectionsGoJustBeforeCompleted()
    {
        QVERIFY(start({withStatus("a", "todo")}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        // Three sections with the same name get suffixed keys. Each lands just before Completed,
        // so they end up in creation order.
        createSection(QStringLiteral("На проверке"), 4);
        createSection(QStringLiteral("На проверке"));
        createSection(QStringLiteral("На проверке"));
        QCOMPARE(keys(), QStringList({"todo", "in_progress", "na_proverke", "na_proverke_2",
                                      "na_proverke_3", "done"}));
        QCOMPARE(board->columns().at(2).title, QStringLiteral("На проверке"));
        // The first section used circle 4, the fifth in the dialog's list, which the dialog names
        // Red.
        QCOMPARE(board->columns().at(2).color, QColor(0xDC, 0x26, 0x26));
        // The second section used the default circle 0, whose colour equals the theme accent.
        QCOMPARE(board->columns().at(3).color, theme.colors().accent);
        // One widget per column: three defaults plus three sections.
        QCOMPARE(board->columnWidgets().size(), 6);
    }

    void blankNameKeepsTheDialogOpenAndCloseGivesNothing()
    {
        QVERIFY(start({withStatus("a", "todo")}));
        auto flow = board->_createSection();
        ColumnDialog *dialog = openDialog();
        QVERIFY(dialog);
        // A section that does not exist yet has nothing to delete, so the dialog shows no delete
        // button.
        QVERIFY(!dialog->deleteButton());
        QCOMPARE(dialog->circles().size(), 8);
        // Colours are named for what they look like, not by code.
        QStringList names;
        for (QWidget *circle : dialog->circles())
            names << circle->accessibleName();
        QCOMPARE(names,
                 QStringList({"Teal", "Blue", "Amber", "Green", "Red", "Purple", "Brown", "Pink"}));
        QCOMPARE(dialog->nameInput()->lineEdit()->placeholderText(),
                 QStringLiteral("E.g.: In review"));
        // A name of only spaces counts as blank, so confirming must leave the dialog open.
        QTest::keyClicks(dialog->nameInput()->lineEdit(), QStringLiteral("   "));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTest::qWait(20);
        QVERIFY(dialog->isVisible());
        // Closing instead of confirming ends the flow without adding a section.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        run(std::move(flow));
        QCOMPARE(keys(), QStringList({"todo", "in_progress", "done"}));
    }

    void columnSettingsRenameAndNoDeleteForDefaults()
    {
        QVERIFY(start({withStatus("a", "todo")}));
        // Index 1 is the in_progress column in the default order.
        auto flow = board->_editColumnConfig(1);
        ColumnDialog *dialog = openDialog();
        QVERIFY(dialog);
        // Default columns cannot be deleted, so their settings show no delete button.
        QVERIFY(!dialog->deleteButton());
        QCOMPARE(dialog->nameInput()->text(), QStringLiteral("In progress"));
        QCOMPARE(dialog->selectedColor(), QColor(0xF5, 0x9E, 0x0B));
        dialog->nameInput()->lineEdit()->selectAll();
        // selectAll makes the typed text replace the old name. The trailing space is trimmed
        // before saving, as the expected title Doing shows.
        QTest::keyClicks(dialog->nameInput()->lineEdit(), QStringLiteral("Doing "));
        QTest::mouseClick(dialog->circles().at(1), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        run(std::move(flow));
        // The status key stays in_progress after a rename; only the title and colour change.
        QCOMPARE(board->columns().at(1),
                 (ColumnConfig{"in_progress", "Doing", QColor(0x1E, 0x4F, 0x8A)}));
        QCOMPARE(column("in_progress")->header()->title(), QStringLiteral("Doing"));
    }

    void deletingASectionMovesItsTasksToTodo()
    {
        // r1 to r3 carry a status with no column yet. r4 is trashed and must stay hidden even
        // after the section appears.
        QVERIFY(start({withStatus("a", "todo"), withStatus("r1", "review"),
                       withStatus("r2", "review"), withStatus("r3", "review"),
                       withFields(withStatus("r4", "review"),
                                  {{"deleted_at", "2025-03-10T09:00:00.000Z"}})}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        // The name Review yields the key review, so the waiting tasks show up in the new section
        // at once.
        createSection(QStringLiteral("Review"));
        QCOMPARE(idsIn("review"), QStringList({"r1", "r2", "r3"}));
        for (const QString id : {"r1", "r2", "r3"})
            s->env.reply("PUT", "/api/tasks/" + id, json(withStatus(id, "todo")));
        s->env.reply("GET", "/api/tasks",
                     tasksJson({withStatus("a", "todo"), withStatus("r1", "todo"),
                                withStatus("r2", "todo"), withStatus("r3", "todo")}));
        const int loadsBefore = int(s->env.requestsTo("GET", "/api/tasks").size());

        // From the column's settings: Delete, with no confirmation.
        auto flow = board->_editColumnConfig(2);
        ColumnDialog *dialog = openDialog();
        QVERIFY(dialog && dialog->deleteButton());
        QCOMPARE(dialog->deleteButton()->accessibleName(), QStringLiteral("Delete"));
        // Delete takes effect at once, with no confirmation step.
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        run(std::move(flow));

        QStringList updated;
        for (const RecordedRequest &r : s->env.server.requests()) {
            if (r.method == "PUT") {
                updated << r.path.section(QLatin1Char('/'), -1);
                QCOMPARE(QJsonDocument::fromJson(r.body).object(),
                         QJsonObject({{"status", "todo"}}));
            }
        }
        // Only the three visible tasks are moved, in column order. The trashed r4 gets no request.
        QCOMPARE(updated, QStringList({"r1", "r2", "r3"}));
        QCOMPARE(keys(), QStringList({"todo", "in_progress", "done"}));
        // One reload follows the deletion, already issued by the time the flow has finished.
        QCOMPARE(s->env.requestsTo("GET", "/api/tasks").size(), loadsBefore + 1);
        QTRY_COMPARE(idsIn("todo"), QStringList({"a", "r1", "r2", "r3"}));
    }

    void cardShowsTitleNumberAndMarks()
    {
        QVERIFY(start({withFields(withStatus("a", "todo"), {{"title", "Buy milk"},
                                                            {"task_number", 12},
                                                            {"category_id", "c1"},
                                                            {"time_from", "09:05"},
                                                            {"is_important", true}})}));
        QTRY_COMPARE(idsIn("todo"), QStringList({"a"}));
        const Task task = column("todo")->model()->task(0);
        // The card title appends the task number after a space and #.
        QCOMPARE(KanbanCardModel::cardTitle(task), QStringLiteral("Buy milk #12"));
        // The time drops the leading zero of the hour, so 09:05 shows as 9:05.
        QCOMPARE(KanbanCardDelegate::timeText(task), QStringLiteral("9:05"));
        QCOMPARE(column("todo")->list()->model()->index(0, 0).data().toString(),
                 QStringLiteral("Buy milk #12"));
    }

    // A long column keeps its own scroll past 500 px and lays out only what it shows.
    void longColumnScrollsByItself()
    {
        QList<QJsonObject> many;
        // 400 cards are far more than fit in the window, so the list needs its own scroll.
        for (int i = 0; i < 400; ++i)
            many << withStatus(QStringLiteral("t%1").arg(i), "todo");
        QVERIFY(start(many));
        QTRY_COMPARE(column("todo")->model()->rowCount(), 400);
        // The list's height stops at 500 px however many cards the column holds.
        QCOMPARE(column("todo")->list()->height(), 500);
        QTRY_VERIFY(column("todo")->list()->verticalScrollBar()->maximum() > 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<int>("width");
        QTest::newRow("light-en-wide") << false << false << 1200;
        QTest::newRow("dark-ru-wide") << true << true << 1200;
        QTest::newRow("light-ru-narrow") << false << true << 420;
        QTest::newRow("dark-en-narrow") << true << false << 420;
        // Adds the extra rows produced by addSweepRows with the same three columns.
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << dark << russian << width;
        });
    }
    void screenshots()
    {
        const QString dir = screenshotDir();
        // Screenshots are written only when a target directory is configured.
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        QFETCH(bool, dark);
        QFETCH(bool, russian);
        QFETCH(int, width);
        // The theme member is shared by all tests, so the end of this test sets it back to light.
        theme.setDark(dark);
        QVERIFY(start(
            {withFields(withStatus("a", "todo"),
                        {{"title", "Buy milk and bread for the weekend trip to the lake house"},
                         {"category_id", "c1"},
                         {"time_from", "09:05"},
                         {"is_important", true},
                         {"due_date", "2025-03-01"}}),
             withFields(withStatus("b", "todo"),
                        {{"title", "Call the bank"}, {"category_id", "c2"}}),
             withFields(withStatus("c", "in_progress"),
                        {{"title", "Draft the quarterly report"}, {"time_from", "14:30"}}),
             withFields(
                 withStatus("d", "done"),
                 {{"title", "Renew passport"}, {"category_id", "c1"}, {"is_important", true}})},
            width,
            russian ? QLocale(QLocale::Russian, QLocale::Russia)
                    : QLocale(QLocale::English, QLocale::UnitedStates)));
        QTRY_COMPARE(idsIn("todo").size(), 2);
        createSection(russian ? QStringLiteral("На проверке") : QStringLiteral("In review"), 5);
        QTest::qWait(50);
        const QString name = QStringLiteral("kanban-%1-%2-%3")
                                 .arg(dark ? "dark" : "light", russian ? "ru" : "en")
                                 .arg(width);
        QVERIFY(window->grab().save(dir + "/" + name + ".png"));
        // The column dialog over the board.
        auto flow = board->_editColumnConfig(2);
        QVERIFY(openDialog());
        QTest::qWait(50);
        QVERIFY(window->grab().save(dir + "/" + name + "-dialog.png"));
        // Closing the dialog lets the flow finish, so run() below returns without adding anything.
        window->findChild<ColumnDialog *>()->closeButton()->click();
        run(std::move(flow));
        theme.setDark(false);
    }
};

QTEST_MAIN(TestKanbanScreen)
#include "test_kanban_screen.moc"
