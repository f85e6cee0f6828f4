// The edit task sheet: the values it opens with (defaults for a task without times, date or
// category; a board column's status), the update map for what the user did (keys, order,
// trimming, nulls), the checklist edited in place, the delete request, closing without a
// result, the names of its controls and the Tab order, and (with KARVO_SCREENSHOT_DIR set)
// screenshots.
#include "sheet_test_env.h"

#include "components/sheets/edit_task_sheet.h"
#include "fake_clock.h"
#include "theme/theme.h"
#include "utils/category_utils.h"
#include "utils/iso_date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a category owned by user "u1" whose four colours all come from the preset for its icon
// name, so the icon alone decides how the chip looks.
TaskCategory category(const QString &id, const QString &name, const QString &icon)
{
    TaskCategory c;
    c.id = id;
    c.userId = QStringLiteral("u1");
    c.name = name;
    const CategoryColors colors = categoryPresetColors(icon);
    c.colorBg = colors.bg;
    c.colorIcon = colors.icon;
    c.colorTitle = colors.title;
    c.colorSub = colors.sub;
    c.iconName = icon;
    return c;
}

// The order matters to the tests: chip 0 is Work, chip 1 is "c-home" (the default task's category)
// and chip 2 is "c-gym", which the "category:2" step selects.
QList<TaskCategory> categories()
{
    return {category(QStringLiteral("c-work"), QStringLiteral("Work"), QStringLiteral("work")),
            category(QStringLiteral("c-home"), QStringLiteral("Home"), QStringLiteral("home")),
            category(QStringLiteral("c-gym"), QStringLiteral("Gym"), QStringLiteral("sport"))};
}

// A task as the server sends it, with a few fields replaced.
Task task(const QJsonObject &changes = {})
{
    // Every test starts from these values: the task is in progress and important, with a due date
    // and both times, and the first of its three checklist items is already ticked.
    QJsonObject json{{"id", "t1"},
                     {"user_id", "u1"},
                     {"category_id", "c-home"},
                     {"title", "Paint the fence"},
                     {"description", "White paint"},
                     {"checklist", QJsonArray{QJsonObject{{"text", "Buy paint"}, {"done", true}},
                                              QJsonObject{{"text", "Brushes"}, {"done", false}},
                                              QJsonObject{{"text", "Ask Tom"}, {"done", false}}}},
                     {"task_number", 12},
                     {"status", "in_progress"},
                     {"is_important", true},
                     {"due_date", "2025-03-20"},
                     {"time_from", "14:00"},
                     {"time_to", "15:30"},
                     {"is_recurring", false},
                     {"recurrence_rule", QJsonValue::Null},
                     {"created_at", "2025-03-01T10:00:00.000Z"},
                     {"updated_at", "2025-03-01T10:00:00.000Z"}};
    // insert overwrites a key that is already present, so a change given as JSON null sets that
    // field to null instead of leaving the server value in place.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    return Task::fromJson(json);
}

} // namespace

// Each test opens one sheet in a fresh window, acts on its controls, and then reads what the
// sheet's coroutine returns; cleanup closes whatever is still open.
class TestEditTaskSheet : public QObject {
    Q_OBJECT

    // 14 March 2025, 09:00.
    FakeClock clock;
    // Starts in the light theme; cleanup switches back to light because the screenshot test turns
    // the dark theme on.
    Theme theme{false, 1.0};
    // Replaced by every open() and reset in cleanup, so each test gets its own top-level window.
    std::unique_ptr<QWidget> window;
    // Holds the coroutine started by EditTaskSheet::show until outcome() runs it; its value is the
    // update map, or nullopt when the sheet closed without a result.
    std::optional<QCoro::Task<std::optional<OrderedJson>>> pending;

    // Returns nullptr when no window could be made, and each test checks that with QVERIFY. The
    // defaults are three categories, a 900×1000 window and English.
    EditTaskSheet *open(const Task &t, QList<TaskCategory> list = categories(), int width = 900,
                        int height = 1000, bool russian = false)
    {
        window = makeWindow(width, height, russian);
        if (!window)
            return nullptr;
        // show is started first, and the sheet's content is looked up only afterwards, once show
        // has put it into the window.
        pending.emplace(EditTaskSheet::show(window.get(), theme, std::move(list), t, clock));
        return openContent<EditTaskSheet>(window.get());
    }
    // The coroutine is moved out and pending is cleared before it runs, so cleanup never runs the
    // same coroutine a second time.
    std::optional<OrderedJson> outcome()
    {
        auto t = std::move(*pending);
        pending.reset();
        return run(std::move(t));
    }
    // If Save cannot be clicked, or the sheet closes without a map, an empty OrderedJson is
    // returned so the byte comparison fails instead of crashing. A failed click leaves pending set
    // for cleanup.
    OrderedJson saved(EditTaskSheet *sheet)
    {
        if (!clickShown(sheet->submitButton()))
            return {};
        return outcome().value_or(OrderedJson());
    }

private Q_SLOTS:
    // Qt runs this after every test function. If a sheet's coroutine is still waiting, it is
    // brought to an end before the window that holds the sheet is destroyed.
    void cleanup()
    {
        if (pending && window) {
            // Repeated until no modal is left, since a confirmation can be stacked above the
            // sheet's own modal.
            while (AdaptiveModal *m = openModalOf(window.get()))
                m->dismiss();
            // Runs the now-finished coroutine and discards its value.
            outcome();
        }
        pending.reset();
        window.reset();
        // Puts the theme back to light after the screenshot loop has left it dark.
        theme.setDark(false);
    }

    // Saving without a change sends the task's own values.
    void savesTheTaskAsItWas()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        QCOMPARE(sheet->headerLabel()->text(), QStringLiteral("Task #12"));
        // The checklist starts shown because the task has items.
        QVERIFY(sheet->isChecklistShown());
        // Status chips are ordered To do, In progress, Done, so index 1 is "in_progress".
        QVERIFY(sheet->statusChips().at(1)->isSelected());
        QVERIFY(sheet->categoryChips().at(1)->isSelected());
        // The due date "2025-03-20" is shown with the month as a word.
        QCOMPARE(sheet->dateButton()->text(), QStringLiteral("20 March 2025"));
        // The bytes are compared exactly, so key order counts: the map always runs title,
        // description, checklist, category_id, status, due_date, time_from, time_to, is_important,
        // is_recurring, recurrence_rule. Server fields such as id, task_number and the timestamps
        // are left out.
        QCOMPARE(
            saved(sheet).toJsonBytes(),
            QByteArray(
                R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})"));
    }

    // Each row replaces some task fields, chooses whether the sheet gets any categories, and gives
    // the exact map that Save should send.
    void openingDefaults_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("noCategories");
        QTest::addColumn<QByteArray>("expected");
        // The shared opening of the rows that do not change the description or the checklist.
        const QByteArray head =
            R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false}],)";
        QTest::newRow("no category: none")
            << QJsonObject{{"category_id", QJsonValue::Null}} << false
            << head +
                   R"("category_id":null,"status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})";
        // An id that matches no chip is sent back unchanged, not cleared.
        QTest::newRow("unknown category: kept")
            << QJsonObject{{"category_id", "gone"}} << false
            << head +
                   R"("category_id":"gone","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})";
        // With an empty category list no chips are shown, but the task's "c-home" is still sent.
        QTest::newRow("no categories at all: kept")
            << QJsonObject{} << true
            << head +
                   R"("category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})";
        QTest::newRow("no times: none")
            << QJsonObject{{"time_from", QJsonValue::Null}, {"time_to", QJsonValue::Null}} << false
            << head +
                   R"("category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":null,"time_to":null,"is_important":true,"is_recurring":false,"recurrence_rule":null})";
        QTest::newRow("no due date: none")
            << QJsonObject{{"due_date", QJsonValue::Null}} << false
            << head +
                   R"("category_id":"c-home","status":"in_progress","due_date":null,"time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})";
        QTest::newRow("board column: to do")
            << QJsonObject{{"status", "review"}} << false
            << head +
                   R"("category_id":"c-home","status":"todo","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})";
        // A recurring task whose rule is the empty string is sent with "daily".
        QTest::newRow("recurring without a rule: daily")
            << QJsonObject{{"is_recurring", true}, {"recurrence_rule", ""}} << false
            << head +
                   R"("category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":true,"recurrence_rule":"daily"})";
        // Both an absent description and an empty checklist array come back as null, so this row
        // cannot use the shared opening.
        QTest::newRow("no description, no checklist: nulls")
            << QJsonObject{{"description", QJsonValue::Null}, {"checklist", QJsonArray{}}} << false
            << QByteArray(
                   R"({"title":"Paint the fence","description":null,"checklist":null,"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
    }
    void openingDefaults()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, noCategories);
        QFETCH(QByteArray, expected);
        EditTaskSheet *sheet =
            open(task(changes), noCategories ? QList<TaskCategory>() : categories());
        QVERIFY(sheet);
        QCOMPARE(sheet->categoryChips().size(), noCategories ? 0 : 3);
        QCOMPARE(saved(sheet).toJsonBytes(), expected);
    }

    // A board column's key opens with "To do" selected.
    void boardColumnOpensAsToDo()
    {
        EditTaskSheet *sheet = open(task({{"status", "review"}}));
        QVERIFY(sheet);
        // Both the status value and the chips agree: only chip 0 is selected.
        QCOMPARE(sheet->status(), TaskStatus::todo);
        QVERIFY(sheet->statusChips().at(0)->isSelected());
        QVERIFY(!sheet->statusChips().at(1)->isSelected());
        QVERIFY(!sheet->statusChips().at(2)->isSelected());
    }

    // Each step is a text command carried out by applyStep. The expected maps show their effects.
    // In "every field": "status:2" gives "done", the title "  Paint the gate " is trimmed, a
    // whitespace-only description becomes null, "tick:0" clears the first item's tick, "item:Rags
    // " appends a trimmed, unticked "Rags", "important" turns true into false, "repeat" switches
    // recurring on and "rule:3" picks "yearly".
    void edits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("every field")
            << QStringList{"status:2",   "title:  Paint the gate ",
                           "desc:   ",   "tick:0",
                           "item:Rags ", "category:2",
                           "important",  "repeat",
                           "rule:3"}
            << QByteArray(
                   R"({"title":"Paint the gate","description":null,"checklist":[{"text":"Buy paint","done":false},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false},{"text":"Rags","done":false}],"category_id":"c-gym","status":"done","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":false,"is_recurring":true,"recurrence_rule":"yearly"})");
        // Editing an item's text and then ticking it keeps the edited text.
        QTest::newRow("edited text kept when ticked")
            << QStringList{"edit:1:Two brushes", "tick:1"}
            << QByteArray(
                   R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Two brushes","done":true},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
        QTest::newRow("ticked item edited keeps its flag")
            << QStringList{"edit:0:Buy white paint"}
            << QByteArray(
                   R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy white paint","done":true},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
        QTest::newRow("second of three removed")
            << QStringList{"remove:1"}
            << QByteArray(
                   R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
        // Removing index 2 leaves items 0 and 1. Removing index 0 moves "Brushes" to index 0, and
        // removing index 0 again empties the list. An empty list is sent as null, just as when the
        // sheet opens with one.
        QTest::newRow("all items removed: null")
            << QStringList{"remove:2", "remove:0", "remove:0"}
            << QByteArray(
                   R"({"title":"Paint the fence","description":"White paint","checklist":null,"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
        // "checklist" hides the checklist, yet its items are still part of the map.
        QTest::newRow("hidden checklist still sent")
            << QStringList{"checklist", "title:Fence"}
            << QByteArray(
                   R"({"title":"Fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"in_progress","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
        QTest::newRow("status chip sets only the status")
            << QStringList{"status:0"}
            << QByteArray(
                   R"({"title":"Paint the fence","description":"White paint","checklist":[{"text":"Buy paint","done":true},{"text":"Brushes","done":false},{"text":"Ask Tom","done":false}],"category_id":"c-home","status":"todo","due_date":"2025-03-20","time_from":"14:00","time_to":"15:30","is_important":true,"is_recurring":false,"recurrence_rule":null})");
    }
    // Each step is checked on its own, with the step text as the failure message, so a failing
    // step is named.
    void edits()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, expected);
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        for (const QString &step : steps)
            QVERIFY2(applyStep(sheet, step), qPrintable(step));
        QCOMPARE(saved(sheet).toJsonBytes(), expected);
    }

    // Repeat switched off sends false and null, so that the server drops the rule.
    void repeatOffSendsFalseAndNull()
    {
        EditTaskSheet *sheet = open(task({{"is_recurring", true}, {"recurrence_rule", "weekly"}}));
        QVERIFY(sheet);
        // Rule chip 1 is "weekly"; the rule chips are visible only while repeat is on.
        QVERIFY(sheet->ruleChips().at(1)->isSelected());
        QVERIFY(sheet->ruleChips().at(1)->isVisible());
        QVERIFY(applyStep(sheet, QStringLiteral("repeat")));
        QVERIFY(!sheet->ruleChips().at(1)->isVisible());
        const OrderedJson result = saved(sheet);
        // Checks that both keys are in the map, besides checking their values.
        QVERIFY(result.contains(QStringLiteral("is_recurring")));
        QVERIFY(result.contains(QStringLiteral("recurrence_rule")));
        QCOMPARE(result.value(QStringLiteral("is_recurring")), OrderedJson(false));
        QVERIFY(result.value(QStringLiteral("recurrence_rule")).isNull());
    }

    // Removing the second of three takes exactly that row away: the rows left hold the first
    // and third texts, and editing the new second row changes the third item.
    void removingARowKeepsTheOthers()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        ChecklistEditor *list = sheet->checklistEditor();
        QVERIFY(applyStep(sheet, QStringLiteral("remove:1")));
        // The editor now holds two rows.
        QCOMPARE(list->rowCount(), 2);
        // QTRY_COMPARE keeps retrying, since the count of line edits may reach its value only
        // after the event loop has run.
        QTRY_COMPARE(
            list->findChildren<SheetLineEdit *>(QString(), Qt::FindChildrenRecursively).size(),
            3); // two rows and the new-item input
        QCOMPARE(list->itemInput(0)->text(), QStringLiteral("Buy paint"));
        QCOMPARE(list->itemInput(1)->text(), QStringLiteral("Ask Tom"));
        QVERIFY(applyStep(sheet, QStringLiteral("edit:1:Ask Ann")));
        // Editing row 1 changed the item that used to be third, and the first item kept its tick.
        QCOMPARE(sheet->checklistItems().at(1).text, QStringLiteral("Ask Ann"));
        QVERIFY(sheet->checklistItems().at(0).done);
    }

    void ticksLookDone()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        ChecklistEditor *list = sheet->checklistEditor();
        // A ticked item shows in two ways: it is marked struck, and its font is struck out. Its
        // tick button is checked and uses the "check_box" icon.
        QVERIFY(list->itemInput(0)->isStruck());
        QVERIFY(list->itemInput(0)->font().strikeOut());
        QCOMPARE(list->tickButton(0)->iconName(), QStringLiteral("check_box"));
        QVERIFY(list->tickButton(0)->isChecked());
        QVERIFY(!list->itemInput(1)->isStruck());
        // An unticked item uses the outline icon and is not struck.
        QCOMPARE(list->tickButton(1)->iconName(), QStringLiteral("check_box_outline_blank"));
        QVERIFY(applyStep(sheet, QStringLiteral("tick:0")));
        // Clearing the tick takes the strike away again.
        QVERIFY(!list->itemInput(0)->isStruck());
    }

    void blankTitleKeepsTheSheetOpen()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        // EditTaskSheet is spied through TaskForm's closedWith signal.
        QSignalSpy closed(sheet, &TaskForm::closedWith);
        QVERIFY(applyStep(sheet, QStringLiteral("title:   ")));
        QVERIFY(clickShown(sheet->submitButton()));
        // A short wait gives any close time to happen before the checks.
        QTest::qWait(20);
        QCOMPARE(closed.count(), 0);
        QVERIFY(openModalOf(window.get()));
        // The sheet is still open and holds no result; cleanup dismisses it.
        QVERIFY(!sheet->result());
    }

    void deleteClosesWithTheRequest()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        // Even with a blank title: delete asks nothing of the form.
        QVERIFY(applyStep(sheet, QStringLiteral("title: ")));
        QVERIFY(clickShown(sheet->deleteButton()));
        const auto result = outcome();
        QVERIFY(result);
        // The delete request carries only "_action" and none of the field values.
        QCOMPARE(result->toJsonBytes(), QByteArray(R"({"_action":"delete"})"));
    }

    void closingGivesNoResult()
    {
        EditTaskSheet *sheet = open(task());
        QVERIFY(sheet);
        // The sheet opens with no unsaved input, and changing the title gives it some.
        QVERIFY(!sheet->hasUnsavedInput());
        QVERIFY(applyStep(sheet, QStringLiteral("title:Changed")));
        QVERIFY(sheet->hasUnsavedInput());
        QVERIFY(clickShown(sheet->closeButton()));
        // A change is not thrown away without asking.
        AdaptiveModal *sheetModal =
            qobject_cast<AdaptiveModal *>(sheet->parentWidget()->parentWidget());
        QTRY_VERIFY(openModalOf(window.get()) != sheetModal);
        AppButton *discard = nullptr;
        // The Discard button is found by its English text; the sheet was opened in English.
        for (AppButton *button : openModalOf(window.get())->findChildren<AppButton *>()) {
            if (button->text() == u"Discard")
                discard = button;
        }
        QVERIFY(clickShown(discard));
        // Discarding closes the sheet with no map at all.
        QCOMPARE(outcome(), std::nullopt);
    }

    void dueDateText_data()
    {
        // Month and day are padded to two digits, but the year is written as it is, so 999 stays
        // "999".
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded month and day") << QDate(2025, 3, 4) << "2025-03-04";
        QTest::newRow("two-digit month and day") << QDate(2025, 12, 31) << "2025-12-31";
        QTest::newRow("year not padded") << QDate(999, 1, 5) << "999-01-05";
    }
    void dueDateText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(EditTaskSheet::dueDateText(date), text);
    }

    void namesAndTabOrder_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::newRow("en") << false;
        QTest::newRow("ru") << true;
    }
    void namesAndTabOrder()
    {
        QFETCH(bool, russian);
        // Recurring is on so the rule chips are visible and join the Tab chain. The window is 1800
        // tall.
        EditTaskSheet *sheet =
            open(task({{"is_recurring", true}}), categories(), 900, 1800, russian);
        QVERIFY(sheet);
        // A row added after the sheet opened takes its place before the new-item input.
        QVERIFY(applyStep(sheet, QStringLiteral("item:Later")));
        // A short wait lets the added row settle in the layout before the focus checks.
        QTest::qWait(20);
        // Every control must have an accessible name.
        QCOMPARE(unnamedControls(sheet), QStringList());
        QList<QWidget *> expected;
        // The expected chain is the sheet's focus order with hidden widgets left out.
        for (QWidget *w : sheet->focusOrder()) {
            if (w->isVisible())
                expected.append(w);
        }
        // Tab, starting from the close button, must visit exactly those widgets in that order.
        QCOMPARE(tabChain(sheet->closeButton(), sheet), expected);
        QString fault;
        // The close button, first in the chain, is left out of the reading-order check.
        QVERIFY2(inReadingOrder(expected.mid(1), &fault), qPrintable(fault));

        // Picks the Russian or English text for the language being tested.
        const auto t = [russian](const char16_t *ru, const char *en) {
            return russian ? QString::fromUtf16(ru) : QString::fromUtf8(en);
        };
        QCOMPARE(sheet->headerLabel()->text(), t(u"Задача #12", "Task #12"));
        QStringList statuses;
        for (AppChip *chip : sheet->statusChips())
            statuses.append(chip->accessibleName());
        QCOMPARE(statuses, (QStringList{t(u"К выполнению", "To do"), t(u"В работе", "In progress"),
                                        t(u"Выполнено", "Done")}));
        QCOMPARE(sheet->submitButton()->accessibleName(), t(u"Сохранить", "Save"));
        QCOMPARE(sheet->deleteButton()->accessibleName(), t(u"Удалить", "Delete"));
        QCOMPARE(sheet->checklistToggle()->accessibleName(),
                 t(u"Скрыть чеклист", "Hide checklist"));
        ChecklistEditor *list = sheet->checklistEditor();
        QCOMPARE(list->removeButton(0)->accessibleName(), t(u"Удалить пункт", "Remove item"));
        QCOMPARE(list->addButton()->accessibleName(), t(u"Добавить пункт", "Add item"));
        QCOMPARE(list->tickButton(0)->accessibleName(), t(u"Выполнено", "Done"));
        // The tick button's description is its item's text, so each tick can be told apart from
        // the others.
        QCOMPARE(list->tickButton(0)->accessibleDescription(), QStringLiteral("Buy paint"));
        QCOMPARE(sheet->categoryChips().at(0)->accessibleName(), t(u"Работа", "Work"));
        // "Work" is translated in Russian, while "Gym" keeps the stored name in both languages.
        QCOMPARE(sheet->categoryChips().at(2)->accessibleName(), QStringLiteral("Gym"));
        // The start-time button is named by its time, and its description tells what the time is
        // for.
        QCOMPARE(sheet->startTimeButton()->accessibleName(), QStringLiteral("14:00"));
        QCOMPARE(sheet->startTimeButton()->accessibleDescription(), t(u"Начало", "Start time"));
    }

    // KARVO_SCREENSHOT_DIR: the sheet in both themes and languages, as a bottom sheet in a
    // narrow window and as a dialog in a wide one, at its top and scrolled to its end.
    void screenshots()
    {
        if (qEnvironmentVariable("KARVO_SCREENSHOT_DIR").isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        // Two themes, two languages and two widths give eight pairs of shots.
        for (bool dark : {false, true}) {
            for (bool russian : {false, true}) {
                for (int width : {400, 1100}) {
                    theme.setDark(dark);
                    // As the app does: Qt's own parts (scroll bars) follow the theme.
                    QApplication::setPalette(paletteFor(theme.colors()));
                    EditTaskSheet *sheet =
                        open(task({{"is_recurring", true}, {"recurrence_rule", "monthly"}}),
                             categories(), width, width > 600 ? 900 : 860, russian);
                    QVERIFY(sheet);
                    // Gives the sheet time to lay out and settle before the first grab.
                    QTest::qWait(200);
                    // For example, dark, Russian and 400 give "edit_task_dark_ru_400".
                    const QString base = QStringLiteral("edit_task_%1_%2_%3")
                                             .arg(dark ? "dark" : "light", russian ? "ru" : "en")
                                             .arg(width);
                    QVERIFY(window->grab().save(screenshotPath(base)));
                    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
                    // Scrolls to the end of the sheet for the "_bottom" shot.
                    bar->setValue(bar->maximum());
                    QVERIFY(window->grab().save(screenshotPath(base + QStringLiteral("_bottom"))));
                    // Called by hand so each pass closes its sheet and window before the next one
                    // opens. The theme is set again at the start of each pass.
                    cleanup();
                }
            }
        }
    }
};

// Creates the application and runs every private slot as a test, calling cleanup after each one.
QTEST_MAIN(TestEditTaskSheet)
#include "test_edit_task_sheet.moc"
