/*
 * Runs the notes screen against a fake server in a fresh SectionEnv for each test. Most tests
 * queue a canned GET /api/notes reply, show NotesScreen at a chosen width, language and theme, and
 * wait until all five sample notes have loaded. The checks then cover text cutting, the switch
 * between single-column cards and a two-column grid, colours and list stripes, localized
 * accessible names, Tab order after scrolling, the delete confirmation and the PUT body sent from
 * the edit sheet. Many tests also call s->screenshot with a descriptive tag.
 */
#include "screen_checks.h"
#include "section_test_env.h"

#include "components/lazy_list_page.h"
#include "components/sheets/add_note_sheet.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "components/ui/scroll_area.h"
#include "screens/notes/note_card.h"
#include "screens/notes/note_list_row.h"
#include "screens/notes/notes_screen.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cmath>

using namespace karvo;
using namespace karvo::test;

namespace {

// The 100 characters are longer than both cut limits, so this text always comes back shortened: 60
// characters plus "..." as a list label, and 80 plus "..." in the delete dialog.
const QString kHundred = QString(100, QLatin1Char('x'));

// Takes the object from noteJson(id, text) and adds subject and color through withFields. Passing
// QJsonValue() stores a null colour.
QJsonObject coloured(const QString &id, const QString &text, const QString &subject,
                     const QJsonValue &color)
{
    return withFields(noteJson(id, text), {{"subject", subject}, {"color", color}});
}

// The tests depend on this order, n1 to n5. n2 has no subject, a null colour and the 100-character
// text. n3 has no subject and a colour the colours test expects to be shown as no colour. n1, n4
// and n5 carry both a subject and a colour, and the stripe test uses those three.
QList<QJsonObject> sampleNotes()
{
    return {coloured("n1", "Milk, bread, eggs and a big bag of apples for the pie", "Shopping",
                     "#E8F5E9"),
            coloured("n2", kHundred, "", QJsonValue()),
            coloured("n3", "Call Anna about the trip to the lake next weekend", "", "#123456"),
            coloured("n4", "Ideas: a reading lamp, a new kettle, seeds for the garden", "Gifts",
                     "#F3E5F5"),
            coloured("n5", "Pay the rent before the fifth", "Bills", "#FFF3E0")};
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel is linearized, then the results are weighted 0.2126, 0.7152
    // and 0.0722 for red, green and blue.
    auto luminance = [](const QColor &c) {
        auto channel = [](qreal v) {
            // Dark channel values scale linearly, and anything above 0.03928 goes through the 2.4
            // power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Using max over min makes the argument order irrelevant. The result runs from 1 for equal
    // colours up to 21 for black against white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestNotesScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SectionEnv> s;

    // The reply must be queued before show, because showing the screen starts the fetch. The wait
    // gives up after 5 s and still returns the screen, so a load that never finishes shows up as
    // failures in later checks. A null screen skips the wait.
    NotesScreen *open(int width = 420, bool russian = false, bool dark = false)
    {
        s->reply("GET", "/api/notes", jsonArray(sampleNotes()));
        auto *screen = s->show<NotesScreen>(width, 700, russian, dark);
        if (screen)
            QTest::qWaitFor([screen] { return screen->notes().size() == 5; }, 5000);
        return screen;
    }

    // Gives the ids in notes() order, so a test can confirm that switching layouts never reorders
    // the notes.
    QStringList order(NotesScreen *screen)
    {
        QStringList ids;
        for (const Note &n : screen->notes())
            ids << n.id;
        return ids;
    }

private Q_SLOTS:
    // A fresh env per test keeps queued replies and request counts from leaking between tests. If
    // start fails, QVERIFY stops the test.
    void init()
    {
        s = std::make_unique<SectionEnv>();
        QVERIFY(s->start());
    }

    // Destroying the env after each test clears everything init set up.
    void cleanup() { s.reset(); }

    // Traced limits: a 100-character text becomes 60 + "..." as a label and 80 + "..." in the
    // dialog, while exactly 60 or 80 characters stay whole. So cutting only happens past the
    // limit. Once a subject is set, it replaces the text in both places.
    void cutTexts()
    {
        Note plain;
        plain.text = kHundred;
        QCOMPARE(NoteListRow::_label(plain), kHundred.left(60) + "...");
        QCOMPARE(NotesScreen::_dialogContent(plain), kHundred.left(80) + "...");
        plain.text = QString(60, QLatin1Char('y'));
        QCOMPARE(NoteListRow::_label(plain), plain.text);
        plain.text = QString(80, QLatin1Char('y'));
        QCOMPARE(NotesScreen::_dialogContent(plain), plain.text);
        plain.subject = "Subject";
        QCOMPARE(NoteListRow::_label(plain), QStringLiteral("Subject"));
        QCOMPARE(NotesScreen::_dialogContent(plain), QStringLiteral("Subject"));
    }

    void emptyAndLoading()
    {
        // Holding the GET keeps the screen waiting, which makes the spinner observable.
        s->shell->env.server.on("GET", "/api/notes",
                                FakeResponse::withAction(FakeResponse::Action::Hold, "[]"));
        auto *screen = s->show<NotesScreen>(420, 600, true);
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::spinner);
        // A held count of 1 shows the request really arrived before it is released. The release
        // then delivers "[]".
        QTRY_COMPARE(s->shell->env.server.heldCount(), 1);
        s->shell->env.server.releaseHeld();
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(), QStringLiteral("Записей пока нет"));
        QCOMPARE(screen->page()->emptyIcon()->name(), QStringLiteral("edit_note"));
        // With no notes, the grid toggle is hidden.
        QVERIFY(!screen->gridButton()->isVisible());
        s->screenshot("notes_empty_ru");
    }

    // At 420 wide the screen shows collapsed cards. n1, which has a subject, allows 3 text lines,
    // and n2, which has none, allows 4.
    void cardsOnCompactGridOtherwise()
    {
        auto *screen = open(420);
        QCOMPARE(screen->layoutMode(), NotesScreen::Layout::cards);
        QTRY_VERIFY(screen->cardFor("n1"));
        QVERIFY(!screen->cardFor("n1")->isExpanded());
        QCOMPARE(screen->cardFor("n1")->textView()->maxLines(), 3);
        QTRY_VERIFY(screen->cardFor("n2"));
        QCOMPARE(screen->cardFor("n2")->textView()->maxLines(), 4);
        s->screenshot("notes_cards_en_light_420");

        s->window->resize(1000, 700);
        // At 1000 wide the layout turns into a grid, and its cards come expanded.
        QTRY_COMPARE(screen->layoutMode(), NotesScreen::Layout::grid);
        QTRY_VERIFY(screen->cardFor("n5"));
        NoteCard *card = screen->cardFor("n1");
        QVERIFY(card->isExpanded());
        QTRY_VERIFY(card->width() > 0);
        // 2.2 times as wide as high, two to a row, 10 apart.
        QVERIFY(qAbs(card->width() / double(card->height()) - 2.2) < 0.05);
        // QRect::right() is left + width - 1, hence the extra - 1. For example, a left card ending
        // at x 404 and the next starting at 415 gives 415 - 404 - 1 = 10.
        QCOMPARE(screen->cardFor("n2")->geometry().left() - card->geometry().right() - 1, 10);
        // Equal window-space y values put both cards in the same row.
        QCOMPARE(screen->cardFor("n2")->mapTo(s->window.get(), QPoint()).y(),
                 card->mapTo(s->window.get(), QPoint()).y());
        // The odd last note keeps its half.
        QVERIFY(qAbs(screen->cardFor("n5")->width() - card->width()) <= 1);
        QCOMPARE(order(screen), QStringList({"n1", "n2", "n3", "n4", "n5"}));
        s->screenshot("notes_grid_en_light_1000");
    }

    void colours()
    {
        auto *screen = open(420);
        QTRY_VERIFY(screen->cardFor("n3"));
        // A note's palette colour is used as the card background as given.
        QCOMPARE(screen->cardFor("n1")->background(), QColor("#E8F5E9"));
        // Not one of the five: no colour.
        QCOMPARE(screen->cardFor("n3")->background(), QColor("#F7F9FA"));
        // A note with a null colour falls back to the same default as n3.
        QCOMPARE(screen->cardFor("n2")->background(), QColor("#F7F9FA"));
        // Dark text on a palette colour.
        QCOMPARE(screen->cardFor("n1")->subjectLabel()->palette().color(QPalette::WindowText),
                 QColor("#1C2A2E"));
        // In the dark theme the default background changes, but text on a palette-coloured card
        // keeps the same dark colour.
        s->theme.setDark(true);
        QTRY_COMPARE(screen->cardFor("n3")->background(), QColor("#1A1A28"));
        QCOMPARE(screen->cardFor("n1")->subjectLabel()->palette().color(QPalette::WindowText),
                 QColor("#1C2A2E"));
    }

    void listModeAndBack()
    {
        auto *screen = open(420);
        QVERIFY(!screen->isListMode());
        // The active mode's button uses the accent colour and the other uses textSecondary, so the
        // colours show which mode is on.
        QCOMPARE(screen->gridButton()->style().color, s->theme.colors().accent);
        QCOMPARE(screen->listButton()->style().color, s->theme.colors().textSecondary);
        QVERIFY(clickVisible(screen->listButton()));
        QVERIFY(screen->isListMode());
        QCOMPARE(screen->listButton()->style().color, s->theme.colors().accent);
        QTRY_VERIFY(screen->listRowFor("n5"));
        QCOMPARE(screen->listRowFor("n1")->text(), QStringLiteral("Shopping"));
        // The untitled note's row shows the same 60-character cut checked in cutTexts.
        QCOMPARE(screen->listRowFor("n2")->text(), kHundred.left(60) + "...");
        // Only n1 gets a stripe: n2's colour is null, and n3's is one the screen does not use.
        QVERIFY(screen->listRowFor("n1")->hasStripe());
        QVERIFY(!screen->listRowFor("n2")->hasStripe());
        QVERIFY(!screen->listRowFor("n3")->hasStripe());
        // Labels line up whether or not a row has a stripe.
        QCOMPARE(screen->listRowFor("n1")->labelRect().left(),
                 screen->listRowFor("n2")->labelRect().left());
        // Together with the equality above, this shows the label starts past both the side padding
        // and the stripe width. Every row reserves stripe space whether or not it draws a stripe.
        QVERIFY(screen->listRowFor("n1")->labelRect().left() >
                screen->listRowFor("n1")->rowStyle().sidePadding +
                    screen->listRowFor("n1")->rowStyle().stripeWidth);
        QCOMPARE(order(screen), QStringList({"n1", "n2", "n3", "n4", "n5"}));
        s->screenshot("notes_list_en_light_420");
        QVERIFY(clickVisible(screen->gridButton()));
        QVERIFY(!screen->isListMode());
        QTRY_VERIFY(screen->cardFor("n1"));
        QCOMPARE(order(screen), QStringList({"n1", "n2", "n3", "n4", "n5"}));
    }

    // A stripe stands out from the background as a control does (3:1), in both themes.
    void stripesShowInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Runs once per theme. Each stripe must reach at least 3:1 contrast against the window
    // background, with the failing colours named in the message.
    void stripesShowInBothThemes()
    {
        QFETCH(bool, dark);
        auto *screen = open(420, false, dark);
        QVERIFY(clickVisible(screen->listButton()));
        QTRY_VERIFY(screen->listRowFor("n5"));
        const QColor background = s->theme.colors().windowBackground;
        // These three are the sample notes whose colours draw a stripe.
        for (const QString &id : QStringList{"n1", "n4", "n5"}) {
            const QColor stripe = screen->listRowFor(id)->stripeColor();
            QVERIFY2(contrast(stripe, background) >= 3.0,
                     qPrintable(
                         QStringLiteral("%1: %2 on %3").arg(id, stripe.name(), background.name())));
        }
        // Each keeps its note's hue.
        QCOMPARE(screen->listRowFor("n1")->stripeColor().hslHue(), QColor("#E8F5E9").hslHue());
        s->screenshot(dark ? "notes_list_stripes_dark" : "notes_list_stripes_light");
    }

    // Every bin says which note it deletes, in cards and in list rows.
    void deleteButtonsNameTheirNote_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("shopping");
        QTest::addColumn<QString>("untitled");
        QTest::addColumn<QString>("gifts");
        QTest::newRow("en") << false << "Delete note Shopping"
                            << "Delete note " + kHundred.left(60) + "..."
                            << "Delete note Gifts";
        QTest::newRow("ru") << true << "Удалить запись «Shopping»"
                            << "Удалить запись «" + kHundred.left(60) + "...»"
                            << "Удалить запись «Gifts»";
    }
    // Card and list-row bins use the same label as the row. The untitled note gets the
    // 60-character cut inside the sentence, and Russian wraps the name in «».
    void deleteButtonsNameTheirNote()
    {
        QFETCH(bool, russian);
        QFETCH(QString, shopping);
        QFETCH(QString, untitled);
        QFETCH(QString, gifts);
        auto *screen = open(420, russian);
        QTRY_VERIFY(screen->cardFor("n2"));
        QCOMPARE(screen->cardFor("n1")->deleteButton()->accessibleName(), shopping);
        QCOMPARE(screen->cardFor("n2")->deleteButton()->accessibleName(), untitled);
        QVERIFY(clickVisible(screen->listButton()));
        QTRY_VERIFY(screen->listRowFor("n4"));
        QCOMPARE(screen->listRowFor("n4")->deleteButton()->accessibleName(), gifts);
        QCOMPARE(screen->listRowFor("n1")->deleteButton()->accessibleName(), shopping);
    }

    // Two cards a row: Tab goes through the rows in order after the grid was scrolled.
    void tabFollowsTheGridRowsAfterScrolling()
    {
        // 80 notes, two cards per row at 800 wide, give 40 rows. That is enough to scroll well
        // past the first screen.
        QList<QJsonObject> many;
        for (int i = 0; i < 80; ++i)
            many << coloured(QStringLiteral("m%1").arg(i), QStringLiteral("Note number %1").arg(i),
                             QStringLiteral("Subject %1").arg(i), "#E3F2FD");
        s->reply("GET", "/api/notes", jsonArray(many));
        auto *screen = s->show<NotesScreen>(800, 700);
        QVERIFY(QTest::qWaitForWindowActive(s->window.get()));
        QTRY_COMPARE(screen->notes().size(), 80);
        LazyList *list = screen->page()->list();
        QScrollBar *bar = screen->page()->scrollArea()->verticalScrollBar();
        // Waiting for a scroll range above 3000 makes the loop below land on real positions: 0,
        // 300, up to 2700.
        QTRY_VERIFY(bar->maximum() > 3000);
        for (int y = 0; y < 3000; y += 300) {
            bar->setValue(y);
            // Pausing between steps lets the lazy list react to each scroll position.
            QTest::qWait(1);
        }
        // Forcing layout makes the hit test below see where the widgets are now.
        list->layoutNow();
        QWidget *viewport = screen->page()->scrollArea()->viewport();
        // Takes the grid row under a point 40 px in and a third of the way down the viewport.
        const int first = rowHolding(
            list, list->childAt(list->mapFrom(viewport, QPoint(40, viewport->height() / 3))));
        // Being past row 5 proves the scrolling actually moved the list.
        QVERIFY(first > 5);
        // With two cards per row, row r starts at note 2r. For row 7 that is note 14, the left
        // card.
        NoteCard *left = screen->cardFor(screen->notes().at(first * 2).id);
        QVERIFY(left);
        left->setFocus(Qt::TabFocusReason);
        // Left card, its bin, right card, its bin, then the next row.
        const QList<int> rows = rowsVisited(list, Qt::Key_Tab, 16);
        // Tabbing must reach at least four rows, and they must match consecutive(first, n)
        // starting from the focused row.
        QVERIFY(rows.size() >= 4);
        QCOMPARE(rows, consecutive(first, rows.size()));
        QList<int> order = accessibleRowOrder(list);
        // The accessible order is checked the same way, starting from whatever row comes first in
        // it.
        QCOMPARE(order, consecutive(order.first(), order.size()));
    }

    void deleteAsksWithTheCutText_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("delete") << true;
    }
    void deleteAsksWithTheCutText()
    {
        QFETCH(bool, confirm);
        // The DELETE reply is queued for both rows, so only the button pressed decides whether a
        // request is sent.
        s->reply("DELETE", "/api/notes/n2", "{}");
        auto *screen = open(420);
        QTRY_VERIFY(screen->cardFor("n2"));
        QVERIFY(clickVisible(screen->cardFor("n2")->deleteButton()));
        QTRY_VERIFY(s->dialogButton("Delete"));
        QVERIFY(s->dialogTexts().contains("Delete note?"));
        // The dialog shows the 80-character cut, not the 60-character label.
        QVERIFY(s->dialogTexts().contains(kHundred.left(80) + "..."));
        s->screenshot(confirm ? "notes_delete_dialog" : "notes_delete_dialog_cancel");
        QVERIFY(clickVisible(s->dialogButton(confirm ? "Delete" : "Cancel")));
        if (confirm) {
            QTRY_COMPARE(s->requestCount("DELETE", "/api/notes/n2"), 1);
            QTRY_COMPARE(screen->notes().size(), 4);
        } else {
            // Cancelling has no event to wait for, so a short pause gives a stray request time to
            // show up before the count is checked.
            QTest::qWait(100);
            QCOMPARE(s->requestCount("DELETE", "/api/notes/n2"), 0);
            QCOMPARE(screen->notes().size(), 5);
        }
    }

    void editingAndClearingTheColourSendsNoColour()
    {
        s->reply("PUT", "/api/notes/n1",
                 json(withFields(noteJson("n1", "Milk"), {{"subject", "Shopping"}})));
        auto *screen = open(420);
        QTRY_VERIFY(screen->cardFor("n1"));
        QTest::mouseDClick(screen->cardFor("n1"), Qt::LeftButton);
        AddNoteSheet *sheet = nullptr;
        // Assigns inside the condition, so the retry succeeds only once a modal is open and its
        // content is an AddNoteSheet.
        QTRY_VERIFY((sheet = s->openModal()
                                 ? qobject_cast<AddNoteSheet *>(s->openModal()->content())
                                 : nullptr));
        QCOMPARE(sheet->subjectController()->text(), QStringLiteral("Shopping"));
        // The sheet opens with the note's stored subject and colour.
        QCOMPARE(sheet->chosenColor().value_or(QString()), QStringLiteral("#E8F5E9"));
        sheet->chooseColor(std::nullopt);
        sheet->textController()->setPlainText("Milk");
        // Submits the form directly instead of clicking its button.
        sheet->_submit();
        QTRY_COMPARE(s->requestCount("PUT", "/api/notes/n1"), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(s->shell->env.requestsTo("PUT", "/api/notes/n1").first().body)
                .object();
        QCOMPARE(body.value("text").toString(), QStringLiteral("Milk"));
        QCOMPARE(body.value("subject").toString(), QStringLiteral("Shopping"));
        // Cleared colour: the body may either leave out "color" or send it as null. On failure,
        // the body is printed.
        QVERIFY2(!body.contains("color") || body.value("color").isNull(),
                 QJsonDocument(body).toJson().constData());
    }

    void listRowOpensTheSheetByKeyboard()
    {
        auto *screen = open(420);
        QVERIFY(clickVisible(screen->listButton()));
        QTRY_VERIFY(screen->listRowFor("n4"));
        NoteListRow *row = screen->listRowFor("n4");
        // The row's accessible name is the subject, the same text it shows.
        QCOMPARE(row->accessibleName(), QStringLiteral("Gifts"));
        row->setFocus(Qt::TabFocusReason);
        // Space on the focused row opens the edit sheet, just as a double-click on a card does.
        QTest::keyClick(row, Qt::Key_Space);
        QTRY_VERIFY(s->openModal());
        auto *sheet = qobject_cast<AddNoteSheet *>(s->openModal()->content());
        QVERIFY(sheet);
        QCOMPARE(sheet->subjectController()->text(), QStringLiteral("Gifts"));
    }

    // Three fixed rows, plus sweep rows from addSweepRows. The sweep rows use list mode only at
    // width 800.
    void screenshots_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("list");
        QTest::newRow("ru dark narrow cards") << true << true << 420 << false;
        QTest::newRow("ru dark wide grid") << true << true << 1000 << false;
        QTest::newRow("en dark list") << false << true << 700 << true;
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << russian << dark << width << (width == 800);
        });
    }
    void screenshots()
    {
        QFETCH(bool, russian);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(bool, list);
        auto *screen = open(width, russian, dark);
        // Sets the mode directly, so the screenshot does not depend on clicking the toggle.
        screen->setListMode(list);
        // Waits for n1's widget in whichever mode is active, then pauses 100 ms before capturing.
        QTRY_VERIFY(list ? static_cast<QWidget *>(screen->listRowFor("n1"))
                         : static_cast<QWidget *>(screen->cardFor("n1")));
        QTest::qWait(100);
        s->screenshot(
            QStringLiteral("notes_%1_%2_%3_%4")
                .arg(list ? "list" : "cards", russian ? "ru" : "en", dark ? "dark" : "light")
                .arg(width));
        // The grid toggle's accessible name follows the language.
        QCOMPARE(screen->gridButton()->accessibleName(),
                 russian ? QStringLiteral("Карточки") : QStringLiteral("Cards"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestNotesScreen)
#include "test_notes_screen.moc"
