// The note sheet: what it returns (trimmed texts, the chosen colour, nothing for two blank
// fields), its title, dialog or bottom sheet by the window's width, keyboard use and names
// for assistive technology, the text-size rule, and (with KARVO_SCREENSHOT_DIR set)
// screenshots in light and dark, English and Russian, narrow and wide.
#include "view_env.h"

#include "components/sheets/add_note_sheet.h"
#include "components/sheets/note_color_circle.h"
#include "components/ui/app_button.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

#include <QCoroTask>

using namespace karvo;
using namespace karvo::test;

using OptionalText = std::optional<QString>;
using OptionalResult = std::optional<NoteSheetResult>;

// These declarations let the optional types be used as QTest data columns and read back with
// QFETCH.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalResult)

namespace {

// The window the sheet opens over, in a language.
class Host : public QWidget {
public:
    // The window background comes from the theme so that grabs and screenshots show the sheet over
    // the right colour in light and dark.
    Host(QSize size, bool russian, const Theme &theme)
    {
        resize(size);
        setLocale(russian ? QLocale(QLocale::Russian, QLocale::Russia)
                          : QLocale(QLocale::English, QLocale::UnitedStates));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, theme.colors().windowBackground);
        setPalette(p);
    }
};

// The host must be the active window so that key clicks reach the focused control and the sheet
// can take the focus. Returns false if the window does not become active in time.
bool activate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// A sheet sits two levels below its modal. Dismissed modals can still be children of the host, so
// only a sheet whose modal is not finished counts as open.
AddNoteSheet *openSheet(QWidget &host)
{
    for (auto *sheet : host.findChildren<AddNoteSheet *>()) {
        auto *modal = qobject_cast<AdaptiveModal *>(sheet->parentWidget()->parentWidget());
        if (modal && !modal->isFinished())
            return sheet;
    }
    return nullptr;
}

AdaptiveModal *modalOf(AddNoteSheet *sheet)
{
    return qobject_cast<AdaptiveModal *>(sheet->parentWidget()->parentWidget());
}

// Types ASCII text, line breaks as Return.
void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    // Each line break becomes a Return between the pieces. For example "\n milk, bread \n" gives
    // Return, " milk, bread ", Return.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, lines[i]);
    }
}

// How often, going round the circle of `radius` about the image's centre, the pixels of `a`
// switch between matching `b` and not (a solid ring that differs everywhere gives 0); and how
// many of the points differ.
struct RingProbe {
    // Number of changes between matching and differing, counted round the full circle.
    int switches = 0;
    // Number of the 96 points where the two images differ.
    int differing = 0;
};

RingProbe probeRing(const QImage &a, const QImage &b, qreal radius)
{
    // A full, unbroken difference gives differing == 96 and switches == 0. That is the check made
    // on the chosen ring.
    constexpr int kPoints = 96;
    const QPointF centre(a.width() / 2.0, a.height() / 2.0);
    RingProbe probe;
    bool first = true;
    bool previous = false;
    bool firstValue = false;
    for (int i = 0; i < kPoints; ++i) {
        const qreal angle = 2 * M_PI * i / kPoints;
        const QPoint at = (centre + radius * QPointF(std::cos(angle), std::sin(angle))).toPoint();
        const QColor ca = a.pixelColor(at);
        const QColor cb = b.pixelColor(at);
        // Two pixels differ only when their red, green and blue gaps add up to more than 60, so
        // small antialiasing changes do not count.
        const bool differs = std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                                 std::abs(ca.blue() - cb.blue()) >
                             60;
        probe.differing += differs ? 1 : 0;
        if (first)
            firstValue = differs;
        else if (differs != previous)
            ++probe.switches;
        previous = differs;
        first = false;
    }
    // This closes the circle by comparing the last point with the first. A dashed ring of k dashes
    // therefore gives 2k switches, whichever point the walk starts on.
    if (previous != firstValue)
        ++probe.switches;
    return probe;
}

QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    // The object name is used when it is set, otherwise the accessible name. The Tab test expects
    // the colour circles to appear under their accessible names.
    return w ? (w->objectName().isEmpty() ? w->accessibleName() : w->objectName())
             : QStringLiteral("<none>");
}

} // namespace

class TestAddNoteSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void results_data();
    void results();
    void initialColorIsChosen();
    void title_data();
    void title();
    void presentationByWidth_data();
    void presentationByWidth();
    void keyboardAndNames_data();
    void keyboardAndNames();
    void focusRingIsNotTheChosenRing_data();
    void focusRingIsNotTheChosenRing();
    void textSizeFollowsTheScale();
    void screenshots_data();
    void screenshots();
};

void TestAddNoteSheet::results_data()
{
    QTest::addColumn<OptionalText>("subject");
    QTest::addColumn<OptionalText>("text");
    QTest::addColumn<OptionalText>("color");
    QTest::addColumn<QString>("typedSubject");
    QTest::addColumn<QString>("typedText");
    // The first three columns are the sheet's initial subject, text and colour. The typed columns
    // are added to what the fields already hold.
    QTest::addColumn<int>("circle"); // clicked colour circle, -1 for none
    QTest::addColumn<OptionalResult>("expected");

    const OptionalText none;
    // Subject and text are always in the result; the colour key is added only when one is given.
    const auto result = [](QString subject, QString text, OptionalText color = {}) {
        NoteSheetResult r{{QStringLiteral("subject"), subject}, {QStringLiteral("text"), text}};
        if (color)
            r.insert(QStringLiteral("color"), *color);
        return OptionalResult(r);
    };
    // The typed subject and text come back trimmed ("Groceries", "milk, bread"), and circle 2
    // gives the colour in the row.
    QTest::newRow("new note, trimmed, blue") << none << none << none << "  Groceries  "
                                             << "\n milk, bread \n"
                                             << 2 << result("Groceries", "milk, bread", "#E3F2FD");
    QTest::newRow("subject with blank text gives an empty text")
        << none << none << none << "Idea"
        << "   " << -1 << result("Idea", "");
    QTest::newRow("text without subject gives an empty subject")
        << none << none << none << ""
        << "call mum" << 5 << result("", "call mum", "#FFFDE7");
    // When both fields are blank after trimming, the result is no value at all, and the test takes
    // its Escape branch.
    QTest::newRow("only spaces in both does nothing") << none << none << none << "   "
                                                      << " \n  " << 1 << OptionalResult();
    QTest::newRow("edit keeps the colour")
        << OptionalText("Trip") << OptionalText("Pack bags") << OptionalText("#FFF3E0") << ""
        << "" << -1 << result("Trip", "Pack bags", "#FFF3E0");
    QTest::newRow("edit, the no-colour circle drops the colour")
        << OptionalText("Trip") << OptionalText("Pack bags") << OptionalText("#FFF3E0") << ""
        << "" << 0 << result("Trip", "Pack bags");
    // The cursor is moved to the end of "Trip" before typing, so " 2" gives "Trip 2". Circle 4
    // then replaces the initial colour.
    QTest::newRow("edit, another colour")
        << OptionalText("Trip") << OptionalText("Pack bags") << OptionalText("#FFF3E0") << " 2"
        << "" << 4 << result("Trip 2", "Pack bags", "#F3E5F5");
    // An initial colour that is not in the palette chooses no circle, so the result carries no
    // colour key.
    QTest::newRow("a colour outside the palette is no colour")
        << OptionalText("Old") << OptionalText("note") << OptionalText("#123456") << ""
        << "" << -1 << result("Old", "note");
}

void TestAddNoteSheet::results()
{
    QFETCH(OptionalText, subject);
    QFETCH(OptionalText, text);
    QFETCH(OptionalText, color);
    QFETCH(QString, typedSubject);
    QFETCH(QString, typedText);
    QFETCH(int, circle);
    QFETCH(OptionalResult, expected);

    Theme theme;
    Host host(QSize(1280, 860), false, theme);
    QVERIFY(activate(host));
    // show returns the pending result at once while the sheet stays open. The test drives the
    // sheet and only waits for the result at the end.
    auto task = AddNoteSheet::show(&host, theme, {subject, text, color});
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);
    if (!typedSubject.isEmpty()) {
        // end(false) moves the cursor to the end without selecting, so the typed text is appended
        // instead of replacing the initial subject.
        sheet->subjectController()->end(false);
        typeInto(sheet->subjectController(), typedSubject);
    }
    if (!typedText.isEmpty())
        typeInto(sheet->textController(), typedText);
    if (circle >= 0)
        QTest::mouseClick(sheet->colorCircles().at(circle), Qt::LeftButton);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

    if (!expected) {
        // Nothing to save: the sheet stays open until it is closed otherwise.
        QVERIFY(!modalOf(sheet)->isFinished());
        QVERIFY(sheet->isVisible());
        // Escape sent to the focused control inside the sheet closes it. Only then does the
        // pending result finish, with no value.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(modalOf(sheet)->isFinished());
    }
    // waitFor runs the event loop until the sheet's result is ready.
    QCOMPARE(QCoro::waitFor(std::move(task)), expected);
}

void TestAddNoteSheet::initialColorIsChosen()
{
    Theme theme;
    AddNoteSheet sheet(theme, {QStringLiteral("Trip"), QStringLiteral("Pack"), "#FFF3E0"},
                       UiLanguage::english, true);
    sheet.resize(720, 560);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QList<bool> chosen;
    for (NoteColorCircle *c : sheet.colorCircles())
        chosen.append(c->isChosen());
    // "#FFF3E0" chooses circle 3 and no other.
    QCOMPARE(chosen, (QList<bool>{false, false, false, true, false, false}));
    QCOMPARE(sheet.colorCircles().at(3)->accessibleName(), QStringLiteral("Orange"));
    QCOMPARE(sheet.subjectController()->text(), QStringLiteral("Trip"));
    QCOMPARE(sheet.textController()->toPlainText(), QStringLiteral("Pack"));

    // A click only asks: the sheet moves the choice, one circle at a time.
    QTest::mouseClick(sheet.colorCircles().at(1), Qt::LeftButton);
    chosen.clear();
    for (NoteColorCircle *c : sheet.colorCircles())
        chosen.append(c->isChosen());
    QCOMPARE(chosen, (QList<bool>{false, true, false, false, false, false}));
    // chosenColor follows the circle now chosen, here circle 1.
    QCOMPARE(sheet.chosenColor(), OptionalText("#E8F5E9"));
    QTest::mouseClick(sheet.colorCircles().at(1), Qt::LeftButton); // again: stays chosen
    QVERIFY(sheet.colorCircles().at(1)->isChosen());
}

void TestAddNoteSheet::title_data()
{
    QTest::addColumn<OptionalText>("text");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("title");
    // The title depends only on whether a text is given: an empty text given still counts as an
    // edit.
    QTest::newRow("no text: new") << OptionalText() << false << "New note";
    QTest::newRow("empty text given: edit") << OptionalText("") << false << "Edit note";
    QTest::newRow("text given: edit") << OptionalText("Milk") << false << "Edit note";
    QTest::newRow("ru new") << OptionalText() << true << QStringLiteral("Новая запись");
    QTest::newRow("ru edit") << OptionalText("") << true << QStringLiteral("Редактировать запись");
}

void TestAddNoteSheet::title()
{
    QFETCH(OptionalText, text);
    QFETCH(bool, russian);
    QFETCH(QString, title);
    Theme theme;
    Host host(QSize(800, 700), russian, theme);
    QVERIFY(activate(host));
    // A subject alone does not make it an edit.
    auto task = AddNoteSheet::show(&host, theme, {QStringLiteral("Subject"), text, {}});
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);
    QCOMPARE(sheet->titleText(), title);
    // The modal's panel is shown to assistive technology as a dialog named by the sheet's title.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(modalOf(sheet)->panel());
    QVERIFY(dialog);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), title);
    modalOf(sheet)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(task)), OptionalResult());
}

void TestAddNoteSheet::presentationByWidth_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QRect>("panel");
    // Expanded: a dialog 720 wide, 400 to 680 high (and 85 % of the window at most).
    QTest::newRow("1024 wide: dialog") << QSize(1024, 900) << true << QRect(152, 110, 720, 680);
    // 0.85×700 = 595 is below 680. x = (1400−720)/2 = 340, and y = (700−595)/2 = 52.5, which lands
    // on 52.
    QTest::newRow("wide and low: 85 %") << QSize(1400, 700) << true << QRect(340, 52, 720, 595);
    // 0.85×440 = 374 is raised to the minimum of 400, centred at y = 20.
    QTest::newRow("very low: at least 400") << QSize(1400, 440) << true << QRect(340, 20, 720, 400);
    // Otherwise a bottom sheet: 85 % of the height, at least 200.
    QTest::newRow("1023 wide: sheet") << QSize(1023, 800) << false << QRect(251, 120, 520, 680);
    // On a 420-wide window the sheet takes the full width. 0.85×760 = 646 gives y = 114.
    QTest::newRow("compact sheet") << QSize(420, 760) << false << QRect(0, 114, 420, 646);
    // 0.85×220 = 187 is raised to 200, which puts the top at 220−200 = 20.
    QTest::newRow("tiny window: at least 200")
        << QSize(420, 220) << false << QRect(0, 20, 420, 200);
}

void TestAddNoteSheet::presentationByWidth()
{
    QFETCH(QSize, window);
    QFETCH(bool, dialog);
    QFETCH(QRect, panel);
    Theme theme;
    Host host(window, false, theme);
    QVERIFY(activate(host));
    auto task = AddNoteSheet::show(&host, theme);
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);
    QCOMPARE(sheet->isDialog(), dialog);
    QCOMPARE(modalOf(sheet)->options().bottomSheet, !dialog);
    // Only a bottom sheet has a visible grab bar.
    QCOMPARE(sheet->grabBar() != nullptr && sheet->grabBar()->isVisible(), !dialog);
    if (!dialog) {
        // At the top centre of the sheet.
        const QRect bar = sheet->grabBar()->geometry();
        // The bar must sit within the top 20 pixels and be centred to within one pixel.
        QVERIFY(bar.top() < 20);
        QVERIFY(std::abs(bar.center().x() - sheet->width() / 2) <= 1);
    }
    QCOMPARE(modalOf(sheet)->panel()->geometry(), panel);
    // The Save button spans the sheet's width inside its padding, 48 high.
    QCOMPARE(sheet->saveButton()->height(), 48);
    QCOMPARE(sheet->saveButton()->width(), panel.width() - 2 * kAddNoteSheetStyle.padding);
    // The text takes the height that is left (a window barely 200 high leaves none).
    if (panel.height() >= 400)
        QVERIFY(sheet->textController()->height() > 3 * sheet->subjectController()->height());
    modalOf(sheet)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(task)), OptionalResult());
}

void TestAddNoteSheet::keyboardAndNames_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QStringList>("circleNames");
    QTest::addColumn<QString>("save");
    QTest::newRow("en") << false
                        << QStringList{"No color", "Green", "Blue", "Orange", "Purple", "Yellow"}
                        << "Save";
    QTest::newRow("ru") << true
                        << QStringList{QStringLiteral("Без цвета"),  QStringLiteral("Зелёный"),
                                       QStringLiteral("Голубой"),    QStringLiteral("Оранжевый"),
                                       QStringLiteral("Фиолетовый"), QStringLiteral("Жёлтый")}
                        << QStringLiteral("Сохранить");
}

void TestAddNoteSheet::keyboardAndNames()
{
    QFETCH(bool, russian);
    QFETCH(QStringList, circleNames);
    QFETCH(QString, save);
    Theme theme;
    Host host(QSize(1280, 860), russian, theme);
    // This field in the host window holds the focus before the sheet opens. It lets the test check
    // that Tab never leaves the sheet and that Escape hands the focus back to it.
    auto *under = new QLineEdit(&host);
    under->setObjectName(QStringLiteral("under"));
    QVERIFY(activate(host));
    under->setFocus();
    auto task = AddNoteSheet::show(&host, theme);
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);

    // Every control has a name in the language; the circles are named by their colours.
    QStringList names;
    for (NoteColorCircle *c : sheet->colorCircles())
        names.append(c->accessibleName());
    QCOMPARE(names, circleNames);
    QCOMPARE(sheet->saveButton()->accessibleName(), save);
    QCOMPARE(sheet->subjectController()->accessibleName(),
             russian ? QStringLiteral("Тема") : QStringLiteral("Subject"));
    QCOMPARE(sheet->subjectController()->placeholderText(),
             sheet->subjectController()->accessibleName());
    QCOMPARE(sheet->textController()->accessibleName(),
             russian ? QStringLiteral("Напишите что-нибудь...")
                     : QStringLiteral("Write something..."));
    QCOMPARE(sheet->textController()->placeholderText(), sheet->textController()->accessibleName());

    // The sheet opens in the subject; Tab goes through the controls in visual order (the
    // circles row, subject, text, Save) and round, never to the window underneath.
    QCOMPARE(QApplication::focusWidget(), sheet->subjectController());
    QStringList order;
    // From the subject, nine Tabs pass the text, Save and the six circles and land on the subject
    // again, which shows that the chain wraps inside the sheet.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(focusName());
    }
    QStringList expected{"noteTextField", "noteSaveButton"};
    expected += circleNames;
    expected.append(QStringLiteral("noteSubjectField"));
    QCOMPARE(order, expected);

    // A circle is chosen from the keyboard, and shows its focus ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    NoteColorCircle *yellow = sheet->colorCircles().last();
    QCOMPARE(QApplication::focusWidget(), yellow);
    // The image is taken while the circle has keyboard focus, to compare later with one taken
    // without it.
    const QImage ringed = yellow->grab().toImage();
    QTest::keyClick(yellow, Qt::Key_Space);
    QVERIFY(yellow->isChosen());
    QCOMPARE(sheet->chosenColor(), OptionalText("#FFFDE7"));
    // Shift+Tab moves to circle 4, and Return chooses it just as Space did.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(sheet->chosenColor(), OptionalText("#F3E5F5"));
    // Focus given with the mouse reason removes the keyboard ring from the yellow circle. The two
    // images must then differ, which shows the ring was drawn.
    sheet->subjectController()->setFocus(Qt::MouseFocusReason);
    const QImage plain = yellow->grab().toImage();
    QVERIFY(ringed != plain);

    // Escape closes without a result and gives the focus back.
    typeInto(sheet->textController(), QStringLiteral("unsaved"));
    // Escape throws the typed text away: the result has no value even though the text field is not
    // empty.
    QTest::keyClick(sheet->textController(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(task)), OptionalResult());
    QCOMPARE(QApplication::focusWidget(), under);
}

void TestAddNoteSheet::focusRingIsNotTheChosenRing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The keyboard's focus ring on a circle is dashed and outside it; the chosen circle's ring is
// solid and inside: a focused circle never reads as the chosen one.
void TestAddNoteSheet::focusRingIsNotTheChosenRing()
{
    QFETCH(bool, dark);
    Theme theme;
    theme.setDark(dark);
    Host host(QSize(1280, 860), false, theme);
    QVERIFY(activate(host));
    // The initial colour chooses circle 1, so circle 2 starts unchosen.
    auto task = AddNoteSheet::show(&host, theme, NoteSheetInitial{QString(), QString(), "#E8F5E9"});
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);
    NoteColorCircle *chosen = sheet->colorCircles().at(1);
    NoteColorCircle *other = sheet->colorCircles().at(2);
    QVERIFY(chosen->isChosen());
    QVERIFY(!other->isChosen());
    const NoteColorCircleStyle &style = other->circleStyle();
    const qreal outer = other->width() / 2.0;

    // The focus is moved away with the mouse reason, so the plain image shows no focus ring. The
    // focused image is taken with the Tab reason, which draws it.
    sheet->subjectController()->setFocus(Qt::MouseFocusReason);
    const QImage plain = other->grab().toImage();
    other->setFocus(Qt::TabFocusReason);
    const QImage focused = other->grab().toImage();
    // The chosen ring, on the plain blue circle's image: chosen green differs everywhere on
    // its ring, in one piece.
    sheet->subjectController()->setFocus(Qt::MouseFocusReason);
    const QImage chosenImage = chosen->grab().toImage();
    const QImage chosenPlain = sheet->colorCircles().at(3)->grab().toImage(); // orange, unchosen
    // This radius is the middle of the chosen ring's stroke, just inside the focus margin. All 96
    // points differ from the unchosen circle, in one piece.
    const RingProbe chosenRing =
        probeRing(chosenImage, chosenPlain, outer - style.focusMargin - style.chosenRingWidth / 2);
    QCOMPARE(chosenRing.switches, 0);
    QCOMPARE(chosenRing.differing, 96);

    // The focus ring: drawn in the margin around the circle, in dashes.
    const RingProbe focusRing = probeRing(focused, plain, outer - style.focusMargin / 2.0);
    QVERIFY2(focusRing.switches >= 16, qPrintable(QString::number(focusRing.switches)));
    QVERIFY(focusRing.differing > 20);
    // Inside the circle's edge the focused circle keeps its thin neutral ring.
    const RingProbe inside =
        probeRing(focused, plain, outer - style.focusMargin - style.chosenRingWidth / 2);
    QCOMPARE(inside.differing, 0);

    QTest::keyClick(sheet->textController(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(task)), OptionalResult());
}

void TestAddNoteSheet::textSizeFollowsTheScale()
{
    Theme theme(false, 1.2);
    AddNoteSheet sheet(theme, {}, UiLanguage::english, true);
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("noteSheetTitle"));
    QVERIFY(title);
    QCOMPARE(title->font().pixelSize(), 24);                     // round(1.2 × 20)
    QCOMPARE(sheet.subjectController()->font().pixelSize(), 20); // round(1.2 × 17)
    QCOMPARE(sheet.textController()->font().pixelSize(), 18);    // round(1.2 × 15)
    // The scale applies to widgets that already exist: 0.85×20 = 17, and 0.85×15 = 12.75 rounds to
    // 13.
    theme.setTextScale(0.85);
    QCOMPARE(title->font().pixelSize(), 17);
    QCOMPARE(sheet.textController()->font().pixelSize(), 13);
}

void TestAddNoteSheet::screenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QSize>("window");
    // Two themes, two languages and two widths give eight rows. Their tags name the screenshot
    // files.
    for (bool dark : {false, true})
        for (bool russian : {false, true})
            for (bool wide : {false, true}) {
                const QString tag = QStringLiteral("%1-%2-%3")
                                        .arg(dark ? "dark" : "light", russian ? "ru" : "en",
                                             wide ? "wide" : "narrow");
                QTest::newRow(qPrintable(tag))
                    << dark << russian << (wide ? QSize(1280, 860) : QSize(420, 760));
            }
}

void TestAddNoteSheet::screenshots()
{
    QFETCH(bool, dark);
    QFETCH(bool, russian);
    QFETCH(QSize, window);
    const QString dir = screenshotDir();
    // Without the directory nothing is written and the row is skipped, not failed.
    if (dir.isEmpty())
        QSKIP("KARVO_SCREENSHOT_DIR is not set");
    Theme theme(dark, 1.0);
    Host host(window, russian, theme);
    QVERIFY(activate(host));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());

    auto fresh = AddNoteSheet::show(&host, theme);
    QVERIFY(openSheet(host));
    QVERIFY(host.grab().save(dir + QStringLiteral("/note-sheet-new-") + tag + ".png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(fresh)), OptionalResult());

    // The second screenshot shows an edit with a long text and a chosen colour.
    auto edit = AddNoteSheet::show(
        &host, theme,
        {russian ? QStringLiteral("Поездка") : QStringLiteral("Trip"),
         russian ? QStringLiteral("Собрать вещи, купить билеты и зарядить фотоаппарат.")
                 : QStringLiteral("Pack the bags, buy the tickets and charge the camera."),
         QStringLiteral("#FFF3E0")});
    AddNoteSheet *sheet = openSheet(host);
    QVERIFY(sheet);
    // The keyboard on the second circle, to show its ring.
    sheet->colorCircles().at(1)->setFocus(Qt::TabFocusReason);
    QVERIFY(host.grab().save(dir + QStringLiteral("/note-sheet-edit-") + tag + ".png"));
    // Dismissing leaves the result without a value, as with Escape.
    modalOf(sheet)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(edit)), OptionalResult());
}

QTEST_MAIN(TestAddNoteSheet)
#include "test_add_note_sheet.moc"
