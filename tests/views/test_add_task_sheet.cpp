// The add task sheet: its initial values, the result map for what the user did (keys, order,
// trimming, nulls), the pickers, closing without a result, the keyboard, the names of its
// controls, and (with KARVO_SCREENSHOT_DIR set) screenshots.
#include "sheet_test_env.h"

#include "components/sheets/add_task_sheet.h"
#include "components/ui/date_picker.h"
#include "components/ui/time_picker.h"
#include "fake_clock.h"
#include "theme/theme.h"
#include "utils/iso_date.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

// Qt Test drives each private slot as one test, calling init before it and cleanup after it. The
// tests share the fake clock, the theme, the window and the pending show() task. open builds a
// window and starts the sheet, the test then works the controls, and outcome waits for the sheet
// to close and returns what it produced.
class TestAddTaskSheet : public QObject {
    Q_OBJECT

    // 14 March 2025, 09:00 unless a test moves it.
    FakeClock clock;
    // Starts in the light theme. cleanup sets it back to light because the screenshots test
    // switches it to dark.
    Theme theme{false, 1.0};
    // Owns the top-level window that makeWindow builds. Each open replaces it, and cleanup drops
    // it, so no test sees another test's widgets.
    std::unique_ptr<QWidget> window;

    // Builds a fresh window of the given size and language, starts AddTaskSheet::show on it and
    // returns the sheet content found in the window's open modal. Returns null when no window
    // could be made, which the callers turn into a failed QVERIFY.
    AddTaskSheet *open(std::optional<QDateTime> initialDate = std::nullopt, int width = 900,
                       int height = 900, bool russian = false)
    {
        window = makeWindow(width, height, russian);
        if (!window)
            return nullptr;
        // The show() task is stored rather than awaited, so the sheet stays open while the test
        // clicks and types. outcome later runs it to its end.
        pending.emplace(AddTaskSheet::show(window.get(), theme, initialDate, clock));
        return openContent<AddTaskSheet>(window.get());
    }
    // Holds the unfinished show() task. It is empty before open and after outcome, and cleanup
    // reads it to decide whether a sheet still has to be closed.
    std::optional<QCoro::Task<std::optional<OrderedJson>>> pending;

    // Takes the task out of pending and runs it until the sheet closes. It returns the result map,
    // or nullopt when the sheet closed without one. It must follow open. Resetting pending first
    // keeps cleanup from running the same task a second time.
    std::optional<OrderedJson> outcome()
    {
        auto task = std::move(*pending);
        pending.reset();
        return run(std::move(task));
    }

private Q_SLOTS:
    // Every test starts at 14 March 2025, 09:00. Tests such as initialValues move the clock, and
    // this puts it back.
    void init() { clock.setNow(QDateTime(QDate(2025, 3, 14), QTime(9, 0))); }
    // A test may end with the sheet, or a discard question over it, still open. This dismisses
    // what is left and lets the task finish before the window goes away. It then resets the shared
    // state for the next test.
    void cleanup()
    {
        if (pending && window) {
            // openModalOf is asked again after each dismiss, so every stacked modal is closed
            // before outcome waits on the task.
            while (AdaptiveModal *m = openModalOf(window.get()))
                m->dismiss();
            outcome();
        }
        pending.reset();
        window.reset();
        theme.setDark(false);
    }

    // The start time is the clock's hour with the minutes dropped, and the end is one hour later.
    // For example, 12:59 gives 12:00 and 13:00. For 23:40 the start is 23:00, and adding an hour
    // to a QTime wraps, so the end is 00:00.
    void initialValues_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("morning") << QTime(9, 0) << "09:00"
                                 << "10:00";
        QTest::newRow("23:40 wraps to midnight") << QTime(23, 40) << "23:00"
                                                 << "00:00";
        QTest::newRow("just after midnight") << QTime(0, 5) << "00:00"
                                             << "01:00";
        QTest::newRow("noon, minutes dropped") << QTime(12, 59) << "12:00"
                                               << "13:00";
    }
    // Builds the sheet directly, with no window or modal, because only its starting state is read.
    // The date is the clock's full date and time, not midnight.
    void initialValues()
    {
        QFETCH(QTime, now);
        QFETCH(QString, from);
        QFETCH(QString, to);
        clock.setNow(QDateTime(QDate(2025, 3, 14), now));
        AddTaskSheet sheet(theme, std::nullopt, clock);
        QCOMPARE(sheet.timeFrom().toString(), from);
        QCOMPARE(sheet.timeTo().toString(), to);
        QCOMPARE(sheet.startTimeButton()->text(), from);
        QCOMPARE(sheet.endTimeButton()->text(), to);
        QCOMPARE(sheet.date(), clock.now());
        QCOMPARE(sheet.categoryIndex(), 0);
        QVERIFY(!sheet.isImportant());
        QVERIFY(!sheet.isRecurring());
        // The rule already reads "daily" while repeating is off. The result map still writes null
        // for the rule until repeating is turned on, as the result rows show.
        QCOMPARE(sheet.recurrenceRule(), QStringLiteral("daily"));
        QVERIFY(!sheet.isChecklistShown());
        QVERIFY(sheet.categoryChips().at(0)->isSelected());
        QVERIFY(!sheet.categoryChips().at(1)->isSelected());
    }

    // The date the calendar hands over is preselected and written "d MMMM yyyy" in the
    // language in effect.
    void initialDateIsShown_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en") << false << "4 July 2025";
        QTest::newRow("ru") << true << QStringLiteral(u"4 июля 2025");
    }
    // The date handed in is kept as that day's local midnight and is written in the result with
    // milliseconds and no zone.
    void initialDateIsShown()
    {
        QFETCH(bool, russian);
        QFETCH(QString, shown);
        const QDateTime day = localMidnight(QDate(2025, 7, 4));
        AddTaskSheet *sheet = open(day, 900, 900, russian);
        QVERIFY(sheet);
        QCOMPARE(sheet->dateButton()->text(), shown);
        QCOMPARE(sheet->dateButton()->accessibleName(), shown);
        // A title is typed because a blank title keeps the sheet open and gives no result, as
        // blankTitleKeepsTheSheetOpen shows.
        QTest::keyClicks(sheet->titleInput(), QStringLiteral("Trip"));
        QVERIFY(clickShown(sheet->submitButton()));
        const auto result = outcome();
        QVERIFY(result);
        QCOMPARE(result->value(QStringLiteral("date")).scalar().toString(),
                 QStringLiteral("2025-07-04T00:00:00.000"));
    }

    // Each row lists steps of the form "name:argument" that applyStep performs in order, plus the
    // exact JSON bytes expected. Comparing bytes also fixes the key order: title, description,
    // checklist, category_index, date, time_from, time_to, is_important, is_recurring,
    // recurrence_rule.
    void result_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("expected");
        // The part no step changes: the clock's 09:00 on 14 March as the date, and the default
        // hour from 09:00 to 10:00.
        const QByteArray tail =
            R"("date":"2025-03-14T09:00:00.000","time_from":"09:00","time_to":"10:00",)";
        QTest::newRow("title only, trimmed")
            << QStringList{"title:  Buy milk  "}
            << R"({"title":"Buy milk","description":null,"checklist":null,"category_index":0,)" +
                   tail + R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        QTest::newRow("description of spaces is null")
            << QStringList{"title:Call", "desc:   \n  "}
            << R"({"title":"Call","description":null,"checklist":null,"category_index":0,)" + tail +
                   R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Every value is trimmed. The description "  Tickets and hotel \n" becomes "Tickets and
        // hotel" and the item "  Tickets " becomes "Tickets". "tick:1" marks the second item done,
        // and "rule:1" is the second chip, which gives "weekly".
        QTest::newRow("every field")
            << QStringList{"title:Plan trip", "desc:  Tickets and hotel \n",
                           "checklist",       "item:  Tickets ",
                           "itemArrow:Hotel", "tick:1",
                           "category:2",      "important",
                           "repeat",          "rule:1"}
            << R"({"title":"Plan trip","description":"Tickets and hotel","checklist":[{"text":"Tickets","done":false},{"text":"Hotel","done":true}],"category_index":2,)" +
                   tail + R"("is_important":true,"is_recurring":true,"recurrence_rule":"weekly"})";
        // Hiding the checklist again keeps its items, so they are still written.
        QTest::newRow("items kept when the checklist is hidden")
            << QStringList{"title:Shop", "checklist", "item:Bread", "checklist"}
            << R"({"title":"Shop","description":null,"checklist":[{"text":"Bread","done":false}],"category_index":0,)" +
                   tail + R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Removing index 1 and then index 0 leaves no items. An empty checklist is written as
        // null, not as an empty list.
        QTest::newRow("all items removed is null")
            << QStringList{"title:Shop", "checklist", "item:Bread",
                           "item:Milk",  "remove:1",  "remove:0"}
            << R"({"title":"Shop","description":null,"checklist":null,"category_index":0,)" + tail +
                   R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Items made only of spaces, or empty, are never added, so the checklist stays null.
        QTest::newRow("blank items are not added")
            << QStringList{"title:Shop", "checklist", "item:   ", "itemArrow:"}
            << R"({"title":"Shop","description":null,"checklist":null,"category_index":0,)" + tail +
                   R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Text still waiting in the new-item input when the task is created counts as one more
        // item, trimmed from "  Milk " to "Milk".
        QTest::newRow("a line typed but not confirmed is an item")
            << QStringList{"title:Shop", "checklist", "item:Bread", "typed:  Milk "}
            << R"({"title":"Shop","description":null,"checklist":[{"text":"Bread","done":false},{"text":"Milk","done":false}],"category_index":0,)" +
                   tail + R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Turning repeating off writes false and a null rule, even though weekly had been chosen.
        QTest::newRow("repeat off after weekly")
            << QStringList{"title:Gym", "repeat", "rule:1", "repeat"}
            << R"({"title":"Gym","description":null,"checklist":null,"category_index":0,)" + tail +
                   R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // Pressing important twice leaves it false. Repeating with no rule picked gives the
        // preselected "daily".
        QTest::newRow("repeat on keeps daily")
            << QStringList{"title:Gym", "repeat", "category:3", "important", "important"}
            << R"({"title":"Gym","description":null,"checklist":null,"category_index":3,)" + tail +
                   R"("is_important":false,"is_recurring":true,"recurrence_rule":"daily"})";
    }
    // Each step's text is the failure message, so a step that applyStep can't perform names itself
    // in the output.
    void result()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, expected);
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        for (const QString &step : steps)
            QVERIFY2(applyStep(sheet, step), qPrintable(step));
        QVERIFY(clickShown(sheet->submitButton()));
        const auto result = outcome();
        QVERIFY(result);
        QCOMPARE(result->toJsonBytes(), expected);
        // A valid submit closes the sheet's modal, so none is left open.
        QVERIFY(!openModalOf(window.get()));
    }

    void blankTitleKeepsTheSheetOpen_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("    ");
    }
    // A title that is empty or only spaces makes the submit button do nothing visible. The sheet
    // stays up and holds no result.
    void blankTitleKeepsTheSheetOpen()
    {
        QFETCH(QString, title);
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->titleInput(), title);
        QVERIFY(clickShown(sheet->submitButton()));
        // Waits briefly so that any close the click might start has time to happen before the
        // checks.
        QTest::qWait(20);
        // The sheet's content sits two widget levels under its AdaptiveModal, so that grandparent
        // must still be the open modal.
        QCOMPARE(openModalOf(window.get()), sheet->parentWidget()->parentWidget());
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->result());
    }

    // Enter in the title neither creates the task nor closes the sheet: only the button does.
    void enterInTheTitleDoesNotSubmit()
    {
        // closedWith is the signal through which the form ends, so a count of zero proves neither
        // Return nor Enter ended it.
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        QSignalSpy closed(sheet, &TaskForm::closedWith);
        QTest::keyClicks(sheet->titleInput(), QStringLiteral("Read"));
        QTest::keyClick(sheet->titleInput(), Qt::Key_Return);
        QTest::keyClick(sheet->titleInput(), Qt::Key_Enter);
        QTest::qWait(20);
        QCOMPARE(closed.count(), 0);
        QVERIFY(sheet->isVisible());
    }

    // Closing a sheet with nothing typed closes it; with something typed it first asks
    // whether to discard it, and "Keep editing" keeps the sheet and every typed character.
    void closingAsksBeforeDiscarding_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("answer");
        for (const char *how : {"close", "escape", "outside"}) {
            QTest::addRow("%s, nothing typed", how) << how << QStringList() << "";
            QTest::addRow("%s, title, discard", how)
                << how << QStringList{"title:Not wanted"} << "discard";
            QTest::addRow("%s, title, keep editing", how)
                << how << QStringList{"title:Not wanted"} << "keep";
        }
        QTest::newRow("escape, a pending checklist line, keep editing")
            << "escape" << QStringList{"checklist", "typed:Milk"} << "keep";
        QTest::newRow("escape, important only, discard")
            << "escape" << QStringList{"important"} << "discard";
    }
    // "outside" is a left click at point (3, 3) of the modal widget itself.
    void closingAsksBeforeDiscarding()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, steps);
        QFETCH(QString, answer);
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        for (const QString &step : steps)
            QVERIFY2(applyStep(sheet, step), qPrintable(step));
        AdaptiveModal *modal = openModalOf(window.get());
        const auto close = [&] {
            if (how == u"close")
                QVERIFY(clickShown(sheet->closeButton()));
            else if (how == u"escape")
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(3, 3));
        };
        close();
        // With nothing typed, the sheet closes at once and yields no result.
        if (answer.isEmpty()) {
            QCOMPARE(outcome(), std::nullopt);
            return;
        }
        // The question opens over the sheet.
        QTRY_VERIFY(openModalOf(window.get()) && openModalOf(window.get()) != modal);
        AdaptiveModal *question = openModalOf(window.get());
        QVERIFY(modal->isAskingToDiscard());
        // The answer button is found by its visible text. If more than one button matched, the
        // last one found would be used.
        QList<AppButton *> buttons = question->findChildren<AppButton *>();
        const QString label =
            answer == u"keep" ? QStringLiteral("Keep editing") : QStringLiteral("Discard");
        AppButton *pick = nullptr;
        for (AppButton *button : buttons) {
            if (button->text() == label)
                pick = button;
        }
        QVERIFY(pick);
        QVERIFY(clickShown(pick));
        if (answer == u"discard") {
            QCOMPARE(outcome(), std::nullopt);
            return;
        }
        // After "Keep editing" the sheet's own modal is on top again, is no longer asking, and has
        // not finished.
        QTRY_COMPARE(openModalOf(window.get()), modal);
        QTRY_VERIFY(!modal->isAskingToDiscard());
        QVERIFY(!modal->isFinished());
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->hasUnsavedInput());
        // The first step tells which kind of row this is. Title rows check the title text, and the
        // checklist row checks the pending line.
        if (steps.constFirst().startsWith(u"title"))
            QCOMPARE(sheet->titleInput()->text(), QStringLiteral("Not wanted"));
        else
            QCOMPARE(sheet->checklistEditor()->newItemInput()->text(), QStringLiteral("Milk"));
        // Escape on the question keeps editing too.
        close();
        QTRY_VERIFY(openModalOf(window.get()) != modal);
        QTest::keyClick(openModalOf(window.get()), Qt::Key_Escape);
        QTRY_COMPARE(openModalOf(window.get()), modal);
        QVERIFY(!modal->isFinished());
    }

    // The cut-off is 600 px of width. At 599 px the sheet rises from the bottom, and at 600 px it
    // does not.
    void bottomSheetInACompactWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("bottomSheet");
        QTest::newRow("compact") << 599 << true;
        QTest::newRow("medium") << 600 << false;
    }
    void bottomSheetInACompactWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, bottomSheet);
        QVERIFY(open(std::nullopt, width, 800));
        AdaptiveModal *modal = openModalOf(window.get());
        QCOMPARE(modal->options().bottomSheet, bottomSheet);
        const QRect panel = modal->panel()->geometry();
        // In both forms the panel is at most 85 % of the 800 px height, which is 680 px, and at
        // most 520 px wide.
        QVERIFY(panel.height() <= int(800 * 0.85));
        QVERIFY(panel.width() <= 520);
        // QRect::bottom() is height − 1, so a bottom sheet ends exactly at the window's last row.
        if (bottomSheet)
            QCOMPARE(panel.bottom(), window->height() - 1);
    }

    // The date picker starts on the chosen date and offers a year back and two years ahead of
    // the clock's date; a picked day replaces the date, a cancelled picker changes nothing.
    void datePicker()
    {
        // The clock is at 14 March 2025, so the first day offered is 14 March 2024 and the last is
        // 14 March 2027. The checks look one day outside each end. Day cells are found by an
        // accessible name in the form "d MMMM yyyy".
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        QVERIFY(clickShown(sheet->dateButton()));
        auto *picker = openContent<DatePickerPanel>(window.get());
        QVERIFY(picker);
        QCOMPARE(picker->selectedDate(), QDate(2025, 3, 14));
        const auto dayCell = [&](const QString &name) -> QAbstractButton * {
            // Only a visible cell with the name counts.
            for (QAbstractButton *b : picker->findChildren<QAbstractButton *>()) {
                if (b->accessibleName() == name && b->isVisible())
                    return b;
            }
            return nullptr;
        };
        picker->showMonth(QDate(2024, 3, 1));
        QVERIFY(!dayCell(QStringLiteral("13 March 2024"))->isEnabled());
        QVERIFY(dayCell(QStringLiteral("14 March 2024"))->isEnabled());
        picker->showMonth(QDate(2027, 3, 1));
        QVERIFY(dayCell(QStringLiteral("14 March 2027"))->isEnabled());
        QVERIFY(!dayCell(QStringLiteral("15 March 2027"))->isEnabled());

        picker->showMonth(QDate(2025, 4, 1));
        QVERIFY(clickShown(dayCell(QStringLiteral("2 April 2025"))));
        // The OK button is found by its text. After OK the date becomes the picked day's local
        // midnight, not 09:00.
        AppButton *ok = nullptr;
        for (AppButton *b : picker->findChildren<AppButton *>())
            ok = b->text() == u"OK" ? b : ok;
        QVERIFY(clickShown(ok));
        QTRY_COMPARE(sheet->date(), localMidnight(QDate(2025, 4, 2)));
        QCOMPARE(sheet->dateButton()->text(), QStringLiteral("2 April 2025"));

        // Cancelled.
        QVERIFY(clickShown(sheet->dateButton()));
        QTRY_VERIFY(openContent<DatePickerPanel>(window.get()));
        // Dismissing the picker's modal is a cancel, so the date from the earlier pick stays.
        openModalOf(window.get())->dismiss();
        QTest::qWait(20);
        QCOMPARE(sheet->date(), localMidnight(QDate(2025, 4, 2)));
        QVERIFY(sheet->isVisible());
    }

    // The date picker from the keyboard: the grid opens on the chosen day and is one Tab
    // stop, Left/Right move a day, Up/Down a week, Page Up/Down a month, and Return picks
    // and confirms.
    void datePickerKeyboard_data()
    {
        // Starting from 14 March 2025: Right gives the 15th. Left twice gives the 12th. Down adds
        // 7 days, giving the 21st. Up three times takes away 21 days, giving 21 February. Page
        // Down moves one month, giving 14 April.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("picked");
        using K = QList<int>;
        QTest::newRow("return") << K{} << QDate(2025, 3, 14);
        QTest::newRow("right") << K{Qt::Key_Right} << QDate(2025, 3, 15);
        QTest::newRow("left, left") << K{Qt::Key_Left, Qt::Key_Left} << QDate(2025, 3, 12);
        QTest::newRow("down") << K{Qt::Key_Down} << QDate(2025, 3, 21);
        QTest::newRow("up, up, up") << K{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up} << QDate(2025, 2, 21);
        QTest::newRow("page down") << K{Qt::Key_PageDown} << QDate(2025, 4, 14);
    }
    void datePickerKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QDate, picked);
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        // Key events reach the focus widget only once the window is active, so the test waits for
        // that first.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        sheet->dateButton()->setFocus(Qt::TabFocusReason);
        // Space on the focused date button opens the picker, just as a click would.
        QTest::keyClick(sheet->dateButton(), Qt::Key_Space);
        QTRY_VERIFY(openContent<DatePickerPanel>(window.get()));
        auto *picker = openContent<DatePickerPanel>(window.get());
        // Focus moves into the picker on its own and lands on the cell of the chosen date.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    picker->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("14 March 2025"));
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // One Tab from the grid to the buttons, whatever day has the focus.
        QWidget *day = QApplication::focusWidget();
        // Tab leaves the grid for an AppButton, and Backtab returns to the same cell. This shows
        // that the grid is a single Tab stop, wherever the focus is inside it.
        QTest::keyClick(day, Qt::Key_Tab);
        QTRY_VERIFY(qobject_cast<AppButton *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), day);
        // Return picks the focused day and closes the picker without pressing OK.
        QTest::keyClick(day, Qt::Key_Return);
        QTRY_VERIFY(!openContent<DatePickerPanel>(window.get()));
        QTRY_COMPARE(sheet->date().date(), picked);
    }

    // Return after typing the hour confirms the time picker.
    void timePickerReturnConfirms()
    {
        // The start is 09:00, so typing "14" into the hour wheel changes only the hour, giving
        // 14:00.
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(clickShown(sheet->startTimeButton()));
        auto *picker = openContent<TimePickerPanel>(window.get());
        QVERIFY(picker);
        picker->hourWheel()->setFocus(Qt::TabFocusReason);
        // keyClicks sends "1" and then "4" to the wheel, which must end on hour 14.
        QTest::keyClicks(picker->hourWheel(), QStringLiteral("14"));
        QTest::keyClick(picker->hourWheel(), Qt::Key_Return);
        QTRY_VERIFY(!openContent<TimePickerPanel>(window.get()));
        QTRY_COMPARE(sheet->startTimeButton()->text(), QStringLiteral("14:00"));
    }

    // The time pickers work in 24-hour form and set the start or the end only; the order of
    // the two is not checked.
    void timePickers()
    {
        // pick opens a picker from the given button, sets the time directly, presses OK and waits
        // for the picker to close.
        AddTaskSheet *sheet = open();
        QVERIFY(sheet);
        const auto pick = [&](PickerButton *button, QTime time) {
            QVERIFY(clickShown(button));
            auto *picker = openContent<TimePickerPanel>(window.get());
            QVERIFY(picker);
            picker->setTime(time);
            AppButton *ok = nullptr;
            for (AppButton *b : picker->findChildren<AppButton *>())
                ok = b->text() == u"OK" ? b : ok;
            QVERIFY(clickShown(ok));
            QTRY_VERIFY(!openContent<TimePickerPanel>(window.get()));
        };
        pick(sheet->startTimeButton(), QTime(19, 5));
        QTRY_COMPARE(sheet->startTimeButton()->text(), QStringLiteral("19:05"));
        QCOMPARE(sheet->endTimeButton()->text(), QStringLiteral("10:00"));
        // An end of 07:30 before a start of 19:05 is accepted and written as it is.
        pick(sheet->endTimeButton(), QTime(7, 30));
        QTRY_COMPARE(sheet->endTimeButton()->text(), QStringLiteral("07:30"));
        QTest::keyClicks(sheet->titleInput(), QStringLiteral("Late"));
        QVERIFY(clickShown(sheet->submitButton()));
        const auto result = outcome();
        QVERIFY(result);
        QCOMPARE(result->value(QStringLiteral("time_from")).scalar().toString(),
                 QStringLiteral("19:05"));
        QCOMPARE(result->value(QStringLiteral("time_to")).scalar().toString(),
                 QStringLiteral("07:30"));
    }

    // The whole form from the keyboard: Tab visits the controls in reading order, Space
    // works the toggles and chips, Enter adds an item and presses the button.
    void keyboard()
    {
        // A tall window is used. The title has the focus as soon as the sheet opens.
        AddTaskSheet *sheet = open(std::nullopt, 900, 1400);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->titleInput()->hasFocus());
        QTest::keyClicks(sheet->titleInput(), QStringLiteral("Keys"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->descriptionInput());
        QTest::keyClicks(sheet->descriptionInput(), QStringLiteral("Typed"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->checklistToggle());
        // Space opens the checklist and moves the focus to its new-item input. Return then adds
        // the line and keeps the focus in that input.
        QTest::keyClick(sheet->checklistToggle(), Qt::Key_Space);
        QVERIFY(sheet->isChecklistShown());
        QTRY_COMPARE(QApplication::focusWidget(), sheet->checklistEditor()->newItemInput());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("First"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sheet->checklistItems().size(), 1);
        // The new row comes before the new-item input in the Tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), sheet->checklistEditor()->removeButton(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), sheet->checklistEditor()->tickButton(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(sheet->checklistItems().at(0).done);

        // The focus is set straight to the important toggle, skipping the category, date and time
        // controls in between.
        sheet->importantToggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->importantToggle(), Qt::Key_Space);
        QVERIFY(sheet->isImportant());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->repeatToggle());
        // Return works the repeat toggle just as Space does.
        QTest::keyClick(sheet->repeatToggle(), Qt::Key_Return);
        QVERIFY(sheet->isRecurring());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->ruleChips().at(0));
        // Tab moves from the first rule chip, "daily", to the second, and Space picks it, giving
        // "weekly".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(sheet->recurrenceRule(), QStringLiteral("weekly"));
        sheet->submitButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->submitButton(), Qt::Key_Return);
        const auto result = outcome();
        QVERIFY(result);
        QCOMPARE(
            result->toJsonBytes(),
            QByteArray(
                R"({"title":"Keys","description":"Typed","checklist":[{"text":"First","done":true}],"category_index":0,"date":"2025-03-14T09:00:00.000","time_from":"09:00","time_to":"10:00","is_important":true,"is_recurring":true,"recurrence_rule":"weekly"})"));
    }

    // The same check runs in both languages.
    void tabOrderFollowsTheLayout_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::newRow("en") << false;
        QTest::newRow("ru") << true;
    }
    void tabOrderFollowsTheLayout()
    {
        QFETCH(bool, russian);
        AddTaskSheet *sheet = open(std::nullopt, 900, 1600, russian);
        QVERIFY(sheet);
        // Opens the checklist with two items and turns repeating on, so the rows and rule chips
        // are part of the Tab chain.
        QVERIFY(applyStep(sheet, QStringLiteral("checklist")));
        QVERIFY(applyStep(sheet, QStringLiteral("item:one")));
        QVERIFY(applyStep(sheet, QStringLiteral("item:two")));
        QVERIFY(applyStep(sheet, QStringLiteral("repeat")));
        QTest::qWait(20);
        QList<QWidget *> expected;
        // focusOrder lists the sheet's controls, and only the visible ones should be in the Tab
        // chain.
        for (QWidget *w : sheet->focusOrder()) {
            if (w->isVisible())
                expected.append(w);
        }
        // The chain starts at the close button and must visit exactly these controls in this
        // order.
        QCOMPARE(tabChain(sheet->closeButton(), sheet), expected);
        QString fault;
        // Leaving out the first control, the close button, the rest must run top to bottom and
        // left to right. fault describes the first pair out of order.
        QVERIFY2(inReadingOrder(expected.mid(1), &fault), qPrintable(fault));
        // Every control must have an accessible name.
        QCOMPARE(unnamedControls(sheet), QStringList());
    }

    void texts_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("en") << false
                            << QStringList{"New task", "Title",         "Content",
                                           "Category", "Date",          "Time",
                                           "Work",     "Personal",      "Home",
                                           "Study",    "Add checklist", "Mark as important",
                                           "Repeat",   "Create task",   "Close"};
        QTest::newRow("ru") << true
                            << QStringList{QStringLiteral(u"Новая задача"),
                                           QStringLiteral(u"Название"),
                                           QStringLiteral(u"Содержание"),
                                           QStringLiteral(u"Категория"),
                                           QStringLiteral(u"Дата"),
                                           QStringLiteral(u"Время"),
                                           QStringLiteral(u"Работа"),
                                           QStringLiteral(u"Личное"),
                                           QStringLiteral(u"Дом"),
                                           QStringLiteral(u"Учёба"),
                                           QStringLiteral(u"Добавить чеклист"),
                                           QStringLiteral(u"Пометить важное"),
                                           QStringLiteral(u"Повторять"),
                                           QStringLiteral(u"Создать задачу"),
                                           QStringLiteral(u"Закрыть")};
    }
    // Collects label texts and button accessible names, and each expected text must be among them.
    // Extra texts are allowed.
    void texts()
    {
        QFETCH(bool, russian);
        QFETCH(QStringList, texts);
        AddTaskSheet *sheet = open(std::nullopt, 900, 900, russian);
        QVERIFY(sheet);
        QStringList shown;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            shown.append(l->text());
        for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
            shown.append(b->accessibleName());
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(sheet->titleInput()->placeholderText(),
                 russian ? QStringLiteral(u"Что нужно сделать?")
                         : QStringLiteral(u"What needs to be done?"));
        QCOMPARE(sheet->descriptionInput()->placeholderText(),
                 russian ? QStringLiteral(u"Описание задачи...")
                         : QStringLiteral(u"Task description..."));
        QCOMPARE(sheet->checklistEditor()->newItemInput()->placeholderText(),
                 russian ? QStringLiteral(u"Новый пункт...") : QStringLiteral(u"New item..."));
        // Once the checklist is shown, its toggle's accessible name changes to the "hide" wording.
        QVERIFY(applyStep(sheet, QStringLiteral("checklist")));
        QCOMPARE(sheet->checklistToggle()->accessibleName(),
                 russian ? QStringLiteral(u"Скрыть чеклист") : QStringLiteral(u"Hide checklist"));
        QVERIFY(applyStep(sheet, QStringLiteral("repeat")));
        QStringList rules;
        // Rule chips are listed in the order Daily, Weekly, Monthly, Yearly. The "rule:N" steps
        // pick by this index.
        for (AppChip *chip : sheet->ruleChips())
            rules.append(chip->text());
        const QStringList expectedRules =
            russian ? QStringList{QStringLiteral(u"Ежедневно"), QStringLiteral(u"Еженедельно"),
                                  QStringLiteral(u"Ежемесячно"), QStringLiteral(u"Ежегодно")}
                    : QStringList{"Daily", "Weekly", "Monthly", "Yearly"};
        QCOMPARE(rules, expectedRules);
        // The language follows the window.
        window->setLocale(QLocale(russian ? QLocale::English : QLocale::Russian));
        QCOMPARE(sheet->headerLabel()->text(),
                 russian ? QStringLiteral(u"New task") : QStringLiteral(u"Новая задача"));
    }

    // KARVO_SCREENSHOT_DIR: the sheet filled in, in both themes and languages, as a bottom
    // sheet in a narrow window and as a dialog in a wide one.
    void screenshots()
    {
        // Without the variable the test is skipped, not failed.
        if (qEnvironmentVariable("KARVO_SCREENSHOT_DIR").isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        // There are eight passes, from two themes, two languages and two widths. At 400 px the
        // window is 860 px tall and the sheet is a bottom sheet. At 1100 px the window is 900 px
        // tall and the sheet is a dialog.
        for (bool dark : {false, true}) {
            for (bool russian : {false, true}) {
                for (int width : {400, 1100}) {
                    theme.setDark(dark);
                    // As the app does: Qt's own parts (scroll bars) follow the theme.
                    QApplication::setPalette(paletteFor(theme.colors()));
                    AddTaskSheet *sheet =
                        open(std::nullopt, width, width > 600 ? 900 : 860, russian);
                    QVERIFY(sheet);
                    // The first two args fill %1 and %2 and the width fills %3. For example, dark,
                    // Russian, 400 gives "add_task_dark_ru_400", and the shots add "_empty",
                    // "_filled" or "_bottom".
                    const QString base = QStringLiteral("add_task_%1_%2_%3")
                                             .arg(dark ? "dark" : "light", russian ? "ru" : "en")
                                             .arg(width);
                    // The waits let pending events run before each grab.
                    QTest::qWait(100);
                    QVERIFY(window->grab().save(screenshotPath(base + QStringLiteral(u"_empty"))));
                    for (const char *step :
                         {"title:Prepare the quarterly report", "desc:Numbers from finance",
                          "checklist", "item:Collect data", "item:Draft slides", "tick:0",
                          "category:1", "important", "repeat", "rule:2"})
                        QVERIFY(applyStep(sheet, QString::fromUtf8(step)));
                    QTest::qWait(200);
                    QVERIFY(window->grab().save(screenshotPath(base + QStringLiteral(u"_filled"))));
                    // Scrolling to the maximum shows the end of the form for the last shot.
                    sheet->scrollArea()->verticalScrollBar()->setValue(
                        sheet->scrollArea()->verticalScrollBar()->maximum());
                    QVERIFY(window->grab().save(screenshotPath(base + QStringLiteral(u"_bottom"))));
                    // cleanup closes this sheet and window before the next pass. It also sets the
                    // theme back to light, which is why setDark runs at the start of each pass.
                    cleanup();
                }
            }
        }
    }
};

// QTEST_MAIN makes the application object and runs every test slot. The class is declared in this
// .cpp with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(TestAddTaskSheet)
#include "test_add_task_sheet.moc"
