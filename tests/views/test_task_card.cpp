/*
 * Tests the task card widget against a fake clock that stands at 09:00 on a fixed day, so every
 * time-based rule and animation is checked at exact instants. Before each test, init() creates the
 * clock and a light theme. Each show() call then builds a fresh Host window with one card in it,
 * and cleanup() tears everything down. Tasks and categories come from the small factories below,
 * and action callbacks only bump the three counters, so tests can assert how often a card opened,
 * toggled or deleted. Animations and timers move only when a test calls clock->advance(), except
 * in the one test that passes the system clock. Pixel checks sample grabs of the host window.
 * Screenshots are written only when KARVO_SCREENSHOT_DIR is set.
 */
#include "components/task_card.h"
#include "components/ui/accessible_text.h"
#include "components/ui/icon.h"
#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "utils/category_utils.h"
#include "utils/iso_date.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// The fake clock stands on 14 March 2025, 09:00 local time.
const QDate kToday(2025, 3, 14);

// The baseline task for every test: fixed ids "t1" and "u1", and a creation time of 08:00 on
// kToday, an hour before the fake clock's 09:00. With the default arguments the card's title text
// reads "Buy milk #12". Tests that need a different task in the same card change id, as the
// rebinding test does with "t2".
Task makeTask(const QString &title = QStringLiteral("Buy milk"), int number = 12)
{
    Task t;
    t.id = QStringLiteral("t1");
    t.userId = QStringLiteral("u1");
    t.title = title;
    t.taskNumber = number;
    t.createdAt = QDateTime(kToday, QTime(8, 0));
    t.updatedAt = t.createdAt;
    return t;
}

// Copies the preset colours for iconKey into a category, so a card with this category should paint
// exactly the preset's colours. The name is set on its own, which lets the subtitle rows give a
// preset key a name in a different language than the card's.
TaskCategory makeCategory(const QString &iconKey, const QString &name)
{
    const CategoryColors c = categoryPresetColors(iconKey);
    TaskCategory cat;
    cat.id = QStringLiteral("c1");
    cat.userId = QStringLiteral("u1");
    cat.name = name;
    cat.colorBg = c.bg;
    cat.colorIcon = c.icon;
    cat.colorTitle = c.title;
    cat.colorSub = c.sub;
    cat.iconName = iconKey;
    return cat;
}

// An empty string stands for "no time" in the data tables and becomes nullopt. Anything else is
// handed to ClockTime::fromString as it is.
std::optional<ClockTime> timeOf(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return ClockTime::fromString(text);
}

// A window that holds one card at the top, on the theme's window background.
class Host : public QWidget {
public:
    // The hidden "before" line edit comes first in the column, so the keyboard test can put focus
    // ahead of the card and Tab into it. show() adds the card and a stretch to slot. The 12 px
    // margins leave window background around the card for screenshots and blended pixels.
    explicit Host(const Theme &theme) : _theme(theme)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        before = new QLineEdit(this);
        before->setObjectName(QStringLiteral("before"));
        before->hide();
        column->addWidget(before);
        slot = column;
    }
    // A known underlay of the theme's window background: the half-transparent done card is checked
    // against exactly this colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), _theme.colors().windowBackground);
    }
    QLineEdit *before;
    QVBoxLayout *slot;

private:
    // A reference, not owned. The host must be destroyed before the theme, which is why cleanup()
    // resets host first.
    const Theme &_theme;
};

// Clicks a button the way a user would: only when it is shown and enabled.
bool clickVisible(QAbstractButton *button)
{
    // Returns false without clicking when the button is null, hidden or disabled, so
    // QVERIFY(clickVisible(...)) also proves the button is reachable. buttons() ignores the result
    // on purpose and checks the counters instead.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Compares red, green and blue only, ignoring alpha. A tolerance of 3 absorbs rounding from
// blending and antialiasing: #f7f9fa against #f5f9fc passes with differences 2, 0 and 2.
bool closeTo(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// A linear mix per channel, with an opaque result. At alpha 0.5, white over black gives 0.5 in
// each channel, which lands on 127 or 128 once stored, a difference closeTo tolerates.
QColor blend(const QColor &over, const QColor &under, qreal alpha)
{
    return QColor::fromRgbF(over.redF() * alpha + under.redF() * (1 - alpha),
                            over.greenF() * alpha + under.greenF() * (1 - alpha),
                            over.blueF() * alpha + under.blueF() * (1 - alpha));
}

} // namespace

// Each slot runs between init() and cleanup(), so no clock, theme, window or counter value carries
// over from one test to the next.
class TestTaskCard : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    // Light, at text scale 1.0, from init(). Tests change darkness or text scale before calling
    // show(), so the card is built with the wanted look.
    std::unique_ptr<Theme> theme;
    // Replaced by every show() call. Destroying the old host also destroys the card it parents.
    std::unique_ptr<Host> host;
    // A QPointer, because the card belongs to the host: once show() replaces the host, this reads
    // null instead of dangling until it is set again.
    QPointer<TaskCard> card;
    // Counts onOpen calls from cards built by withActions(). Tests expect 0 here when a click must
    // not open the task.
    int opened = 0;
    int toggled = 0;
    int deleted = 0;

    // Replaces any previous host and card, then sets the locale on the host, which the card
    // follows, as the language tests show when they switch the host's locale later. The card runs
    // on cardClock when one is given, else on the fake clock. The stretch keeps the card at its
    // own height at the top of the 360 px window. A narrow width such as 300 or 260 makes the long
    // titles overflow. Returns nullptr when the window is never exposed, so QVERIFY(show(...))
    // fails the test.
    TaskCard *show(TaskCardInputs inputs, int width = 420, bool russian = false,
                   Clock *cardClock = nullptr)
    {
        host = std::make_unique<Host>(*theme);
        host->setLocale(QLocale(russian ? QLocale::Russian : QLocale::English));
        card = new TaskCard(std::move(inputs), *theme, cardClock ? *cardClock : *clock, host.get());
        host->slot->addWidget(card);
        host->slot->addStretch(1);
        host->resize(width, 360);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return nullptr;
        return card;
    }
    // Wires all three callbacks to this test's counters. Tests that must trigger none of them
    // assert that the sum stays 0.
    TaskCardInputs withActions(Task task, std::optional<TaskCategory> category = std::nullopt)
    {
        TaskCardInputs in{.task = std::move(task), .category = std::move(category)};
        in.onOpen = [this] { ++opened; };
        in.onToggle = [this] { ++toggled; };
        in.onDelete = [this] { ++deleted; };
        return in;
    }
    // Finds a child of the card by object name. It yields null when no child has that name or the
    // child is not a T. The card must exist when this is called.
    template <typename T = QWidget> T *part(const char *name) const
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }
    // Uses isVisibleTo(card) rather than isVisible(), so the answer depends on the card's own
    // rules for the part and not on whether the window happens to be mapped.
    bool shown(const char *name) const
    {
        QWidget *w = part(name);
        return w && w->isVisibleTo(card);
    }
    // A click on the title, then the wait for a possible second click, then the frame that
    // measures the title.
    void clickTitle()
    {
        QTest::mouseClick(part("title"), Qt::LeftButton);
        // Advancing by exactly the delay fires the card's pending single-click timer on the fake
        // clock.
        clock->advance(TaskCard::singleClickDelay());
        // A zero-length advance runs anything the first step scheduled for that same instant,
        // without moving time further.
        clock->advance(0ms);
    }
    // The card laid out at its own height for the host's width.
    int cardHeight() const { return card->heightForWidth(card->width()); }
    // The grab holds device pixels, so the logical point is scaled by the grab's ratio first. At
    // ratio 2, the point (20, 300) reads the pixel at (40, 600).
    QColor pixel(const QPoint &at) const
    {
        const QImage image = host->grab().toImage();
        return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint());
    }
    // A point on the card's background, clear of text and icons: above the subtitle's
    // baseline area, near the bottom-left corner of the frame.
    QPoint backgroundPoint() const
    {
        // The x offset skips the side shadow, the corner radius and 2 more px, so the point lies
        // inside the rounded frame. With radius 18 it is shadowSide + 20. The y lies 3 px above
        // the frame's bottom, above the bottom shadow. The point is then mapped to host
        // coordinates, which pixel() expects.
        const TaskCardStyle &s = card->style();
        return card->mapTo(host.get(), QPoint(s.shadowSide() + s.radius + 2,
                                              card->height() - s.shadowBottom() - 3));
    }
    // Does nothing unless KARVO_SCREENSHOT_DIR is set. mkpath creates the directory when it is
    // missing, and files are named task_card_<name>.png.
    void saveShot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // The card with a margin of window around it.
        const QRect area(0, 0, host->width(), card->geometry().bottom() + 13);
        // bottom() is the card's last row, so a height of bottom + 13 keeps rows up to bottom +
        // 12: exactly the 12 px layout margin below the card.
        host->grab(area).save(dir + QStringLiteral("/task_card_") + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    // The clock starts at 09:00 on kToday. The overdue rows depend on that: an end time of 08:30
    // has passed, one of 09:30 has not.
    void init()
    {
        clock = std::make_unique<FakeClock>(QDateTime(kToday, QTime(9, 0)));
        theme = std::make_unique<Theme>(false, 1.0);
        opened = toggled = deleted = 0;
    }
    // Order matters: the host and card hold references to the theme and the clock, so they go
    // first.
    void cleanup()
    {
        host.reset();
        theme.reset();
        clock.reset();
    }

    // The expected texts drop the hour's leading zero ("09:05" reads 9:05) and join the range and
    // the category with " · ". A time shows only when both ends are set; one end alone is dropped.
    // A preset category shows its name in the card's language whatever name is stored ("Работа"
    // shows as Work in English), while the renamed "study" preset keeps the user's "Exams".
    void subtitle_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("categoryKey"); // empty: none
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("expected");

        QTest::newRow("range and category") << "09:05"
                                            << "10:30"
                                            << "work"
                                            << "Работа" << false << "9:05 - 10:30 · Work";
        QTest::newRow("range and category, Russian") << "09:05"
                                                     << "10:30"
                                                     << "work"
                                                     << "Work" << true << "9:05 - 10:30 · Работа";
        QTest::newRow("range only") << "00:00"
                                    << "23:59"
                                    << ""
                                    << "" << false << "0:00 - 23:59";
        QTest::newRow("only a start time") << "09:05"
                                           << ""
                                           << "home"
                                           << "Home" << false << "Home";
        QTest::newRow("only an end time") << ""
                                          << "10:30"
                                          << "home"
                                          << "Home" << false << "Home";
        QTest::newRow("renamed preset") << ""
                                        << ""
                                        << "study"
                                        << "Exams" << true << "Exams";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << false << "";
        QTest::newRow("start only, no category") << "09:05"
                                                 << ""
                                                 << ""
                                                 << "" << false << "";
    }
    // Checks the static _subtitle first and then the same text as the shown card displays it, so
    // the formatting and the widget are tested separately.
    void subtitle()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, categoryKey);
        QFETCH(QString, categoryName);
        QFETCH(bool, russian);
        QFETCH(QString, expected);

        Task task = makeTask();
        task.timeFrom = timeOf(from);
        task.timeTo = timeOf(to);
        std::optional<TaskCategory> category;
        if (!categoryKey.isEmpty())
            category = makeCategory(categoryKey, categoryName);
        const AppLocalizations &l10n =
            lookupAppLocalizations(russian ? QStringLiteral("ru") : QStringLiteral("en"));
        // A null pointer stands for "no category".
        QCOMPARE(TaskCard::_subtitle(task, category ? &*category : nullptr, l10n), expected);

        QVERIFY(show({.task = task, .category = category}, 420, russian));
        QCOMPARE(card->subtitleText(), expected);
        // The title label appends "#" and the task number to the title.
        QCOMPARE(card->titleText(), QStringLiteral("Buy milk #12"));
    }

    // Changing only the host's locale must re-translate the preset name, with no rebind of the
    // card.
    void subtitleFollowsTheLanguage()
    {
        Task task = makeTask();
        QVERIFY(show({.task = task, .category = makeCategory("personal", "Personal")}));
        QCOMPARE(card->subtitleText(), QStringLiteral("Personal"));
        host->setLocale(QLocale(QLocale::Russian));
        QCOMPARE(card->subtitleText(), QStringLiteral(u"Личное"));
    }

    // 99 is a sentinel for "leave dueDate unset". The rows encode the overdue rule at 09:00: a due
    // date before today is overdue; today is overdue only once timeTo has passed; a done task
    // never shows the mark.
    void marks_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("dueInDays"); // relative to today; 99: no due date
        QTest::addColumn<QString>("timeTo");
        QTest::addColumn<bool>("important");
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<bool>("overdueShown");

        QTest::newRow("plain") << false << 0 << "" << false << false << false;
        QTest::newRow("no due date") << false << 99 << "" << false << false << false;
        QTest::newRow("due yesterday") << false << -1 << "" << false << false << true;
        QTest::newRow("today, ended") << false << 0 << "08:30" << false << false << true;
        QTest::newRow("today, ends later") << false << 0 << "09:30" << false << false << false;
        QTest::newRow("done and overdue") << true << -1 << "" << false << false << false;
        QTest::newRow("important") << false << 0 << "" << true << false << false;
        QTest::newRow("recurring") << false << 0 << "" << false << true << false;
        QTest::newRow("all") << false << -3 << "" << true << true << true;
    }
    // No trailing label is passed and the task has no description or items, so those two parts
    // must stay hidden in every row.
    void marks()
    {
        QFETCH(bool, done);
        QFETCH(int, dueInDays);
        QFETCH(QString, timeTo);
        QFETCH(bool, important);
        QFETCH(bool, recurring);
        QFETCH(bool, overdueShown);

        Task task = makeTask();
        task.status = done ? TaskStatus::done : TaskStatus::todo;
        // The due date is the local midnight of the shifted day, the same form the rebinding test
        // builds by hand.
        if (dueInDays != 99)
            task.dueDate = localMidnight(kToday.addDays(dueInDays));
        task.timeTo = timeOf(timeTo);
        task.isImportant = important;
        task.isRecurring = recurring;
        QVERIFY(show({.task = task}));
        QCOMPARE(shown("overdueMark"), overdueShown);
        QCOMPARE(shown("importantMark"), important);
        QCOMPARE(shown("recurringMark"), recurring);
        QVERIFY(!shown("trailingLabel"));
        QVERIFY(!shown("unfoldButton"));

        const TaskCardStyle &s = card->style();
        // The overdue mark follows the style's markSize, while the recurring mark is fixed at 14
        // px.
        QCOMPARE(part<Icon>("overdueMark")->sizeHint(), QSize(s.markSize, s.markSize));
        QCOMPARE(part<Icon>("recurringMark")->sizeHint(), QSize(14, 14));
    }

    // The same overdue card is rebound as done, so one test shows both looks and what changes
    // between them.
    void doneTaskIsHalfTransparentAndStruckThrough()
    {
        Task task = makeTask();
        task.dueDate = localMidnight(kToday.addDays(-1));
        QVERIFY(show({.task = task}));
        QVERIFY(shown("overdueMark"));
        QVERIFY(!card->graphicsEffect());
        QVERIFY(!part("title")->font().strikeOut());
        // The window colour is read before the card turns translucent, as the underlay for the
        // expected blend.
        const QColor windowBg = theme->colors().windowBackground;
        QVERIFY(closeTo(pixel(backgroundPoint()), card->colors().bg));

        // Both the status and its raw string are set to done, so the task stays consistent
        // whichever field the card reads.
        task.status = TaskStatus::done;
        task.statusRaw = QStringLiteral("done");
        // With the task done, the overdue mark must go even though the due date is still
        // yesterday.
        card->setTask(task, std::nullopt);
        QVERIFY(!shown("overdueMark"));
        QVERIFY(part("title")->font().strikeOut());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(card->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.5);
        // Drawn: the card's background half over the window's.
        QVERIFY2(closeTo(pixel(backgroundPoint()), blend(card->colors().bg, windowBg, 0.5)),
                 qPrintable(pixel(backgroundPoint()).name()));
        saveShot(QStringLiteral("done"));
    }

    // A task unfolds only with a non-empty description or at least one checklist item. An empty
    // description string alone is not enough, as the second row shows.
    void unfoldable_data()
    {
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("unfoldable");

        QTest::newRow("nothing") << false << "" << 0 << false;
        QTest::newRow("empty description") << true << "" << 0 << false;
        QTest::newRow("description") << true << "Skimmed" << 0 << true;
        QTest::newRow("one checklist item") << false << "" << 1 << true;
        QTest::newRow("empty description, one item") << true << "" << 1 << true;
    }
    void unfoldable()
    {
        QFETCH(bool, hasDescription);
        QFETCH(QString, description);
        QFETCH(int, items);
        QFETCH(bool, unfoldable);

        Task task = makeTask();
        if (hasDescription)
            task.description = description;
        // Each entry is {text, done}. All items start unticked, since only their count matters
        // here.
        for (int i = 0; i < items; ++i)
            task.checklist.append({QStringLiteral("item"), false});
        QCOMPARE(TaskCard::_hasContent(task), unfoldable);
        QVERIFY(show({.task = task}));
        QCOMPARE(shown("unfoldButton"), unfoldable);
    }

    // Shows the timing of the unfold. The arrow turns 0 to 180 degrees in 200 ms and is between 60
    // and 100 degrees at 100 ms. The height keeps growing until 220 ms. Folding back takes 220 ms
    // as well.
    void unfoldAnimatesTheArrowAndTheHeight()
    {
        Task task = makeTask();
        task.description = QStringLiteral("Two litres, skimmed.\nFrom the shop on the corner.");
        task.checklist = {{QStringLiteral("Milk"), true}, {QStringLiteral("Bread"), false}};
        QVERIFY(show(withActions(task), 420));
        auto *arrow = part<IconButton>("unfoldButton");
        const int folded = cardHeight();
        QCOMPARE(arrow->iconRotation(), 0.0);
        // Folded, the arrow is in the style's grey. Unfolded, it takes the category's title
        // colour, as checked further down.
        QCOMPARE(arrow->style().color, card->style().grey);

        QVERIFY(clickVisible(arrow));
        QVERIFY(card->isExpanded());
        // Half the turn's 200 ms. The 60 to 100 degree window allows for easing around the linear
        // 90.
        clock->advance(100ms);
        QVERIFY(arrow->iconRotation() > 60 && arrow->iconRotation() < 100);
        const int halfway = cardHeight();
        QVERIFY(halfway > folded);
        clock->advance(100ms);
        QCOMPARE(arrow->iconRotation(), 180.0);
        QVERIFY(cardHeight() > halfway); // the height runs 20 ms longer than the turn
        clock->advance(20ms);
        const int unfolded = cardHeight();
        QVERIFY(unfolded > halfway);
        QCOMPARE(arrow->style().color, card->colors().title);
        QCOMPARE(arrow->accessibleName(), QStringLiteral("Collapse"));

        // The section: description, then the items with their state's boxes.
        QCoreApplication::processEvents();
        // processEvents above lets the section's pending show and layout events run before its
        // visibility is checked.
        QVERIFY(shown("expandedSection"));
        auto *description = part<QLabel>("description");
        QVERIFY(description->isVisibleTo(card));
        QVERIFY(description->text().contains(QStringLiteral("From the shop on the corner.")));
        // The description must be selectable with the mouse, so its text can be copied.
        QVERIFY(description->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QList<QWidget *> rows =
            card->findChildren<QWidget *>(QStringLiteral("checklistItem"));
        QCOMPARE(rows.size(), 2);
        // A done item shows a filled box and a line-through in its label's rich text. An open item
        // shows an empty outline box and no strike.
        QCOMPARE(rows[0]->findChild<Icon *>()->name(), QStringLiteral("check_box"));
        QCOMPARE(rows[1]->findChild<Icon *>()->name(), QStringLiteral("check_box_outline_blank"));
        QVERIFY(rows[0]->findChild<QLabel *>()->text().contains(QStringLiteral("line-through")));
        QVERIFY(!rows[1]->findChild<QLabel *>()->text().contains(QStringLiteral("line-through")));
        saveShot(QStringLiteral("expanded"));

        QVERIFY(clickVisible(arrow));
        clock->advance(110ms);
        // 110 ms is halfway through the 220 ms fold, so the height must lie strictly between the
        // two ends.
        QVERIFY(cardHeight() < unfolded && cardHeight() > folded);
        clock->advance(110ms);
        QCOMPARE(cardHeight(), folded);
        QVERIFY(!shown("expandedSection"));
        QCOMPARE(arrow->iconRotation(), 0.0);
        // Unfolding and folding must reach none of the card's callbacks.
        QCOMPARE(toggled + deleted + opened, 0);
    }

    // The rows fit 25 ms per pixel of overflow, cut to a whole number of ms and clamped to 2000 to
    // 10000. For example, 100.07 px gives 2501.75 and then 2501; 40 px gives 1000, raised to 2000;
    // 500 px gives 12500, lowered to 10000.
    void marqueeDuration_data()
    {
        QTest::addColumn<qreal>("overflow");
        QTest::addColumn<int>("ms");
        QTest::newRow("40 px: the minimum") << 40.0 << 2000;
        QTest::newRow("100 px") << 100.0 << 2500;
        QTest::newRow("500 px: the maximum") << 500.0 << 10000;
        QTest::newRow("fraction cut") << 100.07 << 2501;
        QTest::newRow("just below the maximum") << 399.99 << 9999;
    }
    void marqueeDuration()
    {
        QFETCH(qreal, overflow);
        QFETCH(int, ms);
        QCOMPARE(TaskCard::marqueeDuration(overflow), ms);
    }

    // A negative overflow means the title fits. A click must then start nothing, move nothing and
    // leave the title at its one-line height.
    void titleThatFitsDoesNotScroll()
    {
        QVERIFY(show(withActions(makeTask()), 420));
        const int height = part("title")->height();
        QVERIFY(card->titleOverflow() < 0);
        clickTitle();
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), 0.0);
        clock->advance(3000ms);
        QCOMPARE(card->titleScroll(), 0.0);
        QCoreApplication::processEvents();
        QCOMPARE(part("title")->height(), height);
        // A single click on the title never opens the task.
        QCOMPARE(opened, 0);
    }

    // Quick add keeps the line breaks typed with Shift+Return. The card shows such a title on
    // its one line, drawn exactly as the same words with spaces, not as two lines cut in half.
    void titleTypedOnTwoLinesShowsOnOne_data()
    {
        // The rows vary the width, theme and language, and cover all three break forms: \n, \r\n
        // and U+2028.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("russian");
        QTest::newRow("line break, 420, light, en")
            << QStringLiteral("Buy milk\nand bread") << 420 << false << false;
        QTest::newRow("Windows line break, 1280, dark, ru")
            << QStringLiteral(u"Купить молоко\r\nи хлеб") << 1280 << true << true;
        QTest::newRow("long, wrapped in the panel, 420, dark, en")
            << QStringLiteral("Call the plumber about the leaking kitchen tap\nbefore the weekend")
            << 420 << true << false;
        QTest::newRow("line separator, 1280, light, ru")
            << QStringLiteral(u"Позвонить маме\u2028вечером") << 1280 << false << true;
    }
    void titleTypedOnTwoLinesShowsOnOne()
    {
        QFETCH(QString, typed);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, russian);
        theme->setDark(dark);
        // \r\n is replaced before \n, so a Windows break becomes one space: "молоко\r\nи" becomes
        // "молоко и", not "молоко  и".
        QString flat = typed;
        flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QChar(0x2028), QLatin1Char(' '));
        // The flattened title is drawn first as the reference image and height. The next show()
        // then replaces the host with the typed title.
        QVERIFY(show(withActions(makeTask(flat)), width, russian));
        const QImage oneLine = part("title")->grab().toImage();
        const int height = card->height();

        QVERIFY(show(withActions(makeTask(typed)), width, russian));
        // The data tag becomes the file name: "line break, 420, light, en" turns into
        // "line_break_420_light_en".
        saveShot(QStringLiteral("two_line_title_") + QString::fromLatin1(QTest::currentDataTag())
                                                         .replace(QStringLiteral(", "), "_")
                                                         .replace(' ', '_'));
        QCOMPARE(card->height(), height);
        QCOMPARE(part("title")->grab().toImage(), oneLine);
        // The accessible name carries the flattened text too, so a screen reader hears spaces
        // rather than breaks.
        QCOMPARE(card->accessibleName(), flat);
    }

    // At 300 px the title overflows. Before any click the label is one font line tall.
    void longTitleScrollsToItsEndAndReturns()
    {
        QVERIFY(show(withActions(makeTask(QStringLiteral("Call the plumber about the leaking "
                                                         "kitchen tap before the weekend"))),
                     300));
        QCOMPARE(part("title")->height(), part("title")->fontMetrics().height());
        clickTitle();
        QVERIFY(card->isMarqueeRunning());
        QTRY_COMPARE(part("title")->height(), 21); // 1.5 × 14
        const qreal overflow = card->titleOverflow();
        QVERIFY(overflow > 0);
        // The expected duration comes from the same function the card uses, so the timings below
        // follow any change to its rule.
        const int duration = TaskCard::marqueeDuration(overflow);

        clock->advance(std::chrono::milliseconds(duration / 2));
        // One 16 ms frame's worth of scroll. Halfway through, the position may be off by up to one
        // frame plus half a pixel.
        const qreal frame = overflow * 16 / duration;
        QVERIFY2(qAbs(card->titleScroll() - overflow / 2) <= frame + 0.5,
                 qPrintable(QString::number(card->titleScroll())));
        saveShot(QStringLiteral("marquee"));
        // The remainder of the duration plus one more frame, so the final frame has surely landed
        // on the end.
        clock->advance(std::chrono::milliseconds(duration - duration / 2 + 16));
        QCOMPARE(card->titleScroll(), overflow);
        // It rests at the end for a second, then returns.
        clock->advance(980ms);
        QVERIFY(card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), overflow);
        clock->advance(30ms);
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), 0.0);
        // Nothing may stay scheduled once the marquee has returned.
        QCOMPARE(clock->pendingTimers(), 0);
        QCOMPARE(opened, 0);
    }

    // A second single click stops the scroll at once and resets it. The 12 s wait is longer than
    // the 10 s maximum duration plus the rest, so a hidden restart would show up.
    void secondClickStopsAtOnce()
    {
        QVERIFY(show(withActions(makeTask(QStringLiteral("Call the plumber about the leaking "
                                                         "kitchen tap before the weekend"))),
                     300));
        clickTitle();
        QVERIFY(card->isMarqueeRunning());
        clock->advance(700ms);
        QVERIFY(card->titleScroll() > 0);
        clickTitle();
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), 0.0);
        clock->advance(12000ms);
        QCOMPARE(card->titleScroll(), 0.0);
        QVERIFY(!card->isMarqueeRunning());
    }

    // Uses the system clock at 260 px and calls _toggleMarquee directly, skipping the click delay.
    // Two rising readings within 3 s each show that the frames advance on real timers.
    void marqueeRunsOnTheRealClock()
    {
        QVERIFY(show({.task = makeTask(QStringLiteral("Call the plumber about the leaking "
                                                      "kitchen tap before the weekend"))},
                     260, false, &Clock::system()));
        card->_toggleMarquee();
        QVERIFY(card->isMarqueeRunning());
        QTRY_VERIFY_WITH_TIMEOUT(card->titleScroll() > 0, 3000);
        const qreal seen = card->titleScroll();
        QTRY_VERIFY_WITH_TIMEOUT(card->titleScroll() > seen, 3000);
        card->_toggleMarquee();
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), 0.0);
    }

    // A double click opens the task once. It also cancels the pending single click, so no marquee
    // starts once the delay has passed, and the completion toggle stays untouched.
    void doubleClickOpensWithoutScrolling()
    {
        QVERIFY(show(withActions(makeTask(QStringLiteral("Call the plumber about the leaking "
                                                         "kitchen tap before the weekend"))),
                     300));
        QTest::mouseDClick(part("title"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        clock->advance(TaskCard::singleClickDelay() + 100ms);
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(toggled, 0);
    }

    // A card shows only the buttons whose callbacks it was given. Search results pass neither.
    void buttons_data()
    {
        QTest::addColumn<bool>("withToggle");
        QTest::addColumn<bool>("withDelete");
        QTest::newRow("none (search results)") << false << false;
        QTest::newRow("complete only") << true << false;
        QTest::newRow("both") << true << true;
    }
    // Clicks go to both buttons in every row; clickVisible skips the hidden ones, so the counters
    // must equal exactly what each row enables.
    void buttons()
    {
        QFETCH(bool, withToggle);
        QFETCH(bool, withDelete);
        TaskCardInputs in{.task = makeTask()};
        if (withToggle)
            in.onToggle = [this] { ++toggled; };
        if (withDelete)
            in.onDelete = [this] { ++deleted; };
        QVERIFY(show(in));
        QCOMPARE(shown("completeButton"), withToggle);
        QCOMPARE(shown("deleteButton"), withDelete);
        clickVisible(part<IconButton>("completeButton"));
        clickVisible(part<IconButton>("deleteButton"));
        QCOMPARE(toggled, withToggle ? 1 : 0);
        QCOMPARE(deleted, withDelete ? 1 : 0);
        // A button press is no click on the card.
        clock->advance(1000ms);
        QVERIFY(!card->isMarqueeRunning());
    }

    // The tooltip names only the action, while the accessible name also names the task. The
    // Russian names quote the title in «».
    void completeButtonShowsTheState_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("name");
        QTest::newRow("to do") << false << false << "Mark as done"
                               << "Mark Buy milk as done";
        QTest::newRow("done") << true << false << "Mark as not done"
                              << "Mark Buy milk as not done";
        QTest::newRow("to do, Russian") << false << true << "Отметить выполненной"
                                        << "Отметить «Buy milk» выполненной";
        QTest::newRow("done, Russian") << true << true << "Снять отметку о выполнении"
                                       << "Снять отметку о выполнении с «Buy milk»";
    }
    void completeButtonShowsTheState()
    {
        QFETCH(bool, done);
        QFETCH(bool, russian);
        QFETCH(QString, tip);
        QFETCH(QString, name);
        Task task = makeTask();
        task.status = done ? TaskStatus::done : TaskStatus::todo;
        QVERIFY(show(withActions(task), 420, russian));
        auto *button = part<IconButton>("completeButton");
        // The tooltip says what it does, the name also which task it does it to.
        QCOMPARE(button->toolTip(), tip);
        QCOMPARE(button->accessibleName(), name);
        QCOMPARE(button->iconName(), QStringLiteral("check_circle"));
        QCOMPARE(button->style().iconSize, 18);
        // A done task uses the theme's accent and an open one a fixed blue, while the delete
        // button uses the theme's secondary text colour.
        QCOMPARE(button->style().color,
                 done ? theme->colors().accent : QColor(QStringLiteral("#2563EB")));
        QCOMPARE(part<IconButton>("deleteButton")->accessibleName(),
                 russian ? QStringLiteral(u"Удалить") : QStringLiteral("Delete"));
        QCOMPARE(part<IconButton>("deleteButton")->style().color, theme->colors().textSecondary);
    }

    // The window must be active before focus and key events count. The "before" field gives Tab a
    // starting point ahead of the card.
    void keyboardReachesEveryControl()
    {
        Task task = makeTask();
        task.description = QStringLiteral("Skimmed");
        QVERIFY(show(withActions(task)));
        host->before->show();
        host->activateWindow();
        host->before->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));

        const QImage unfocused = card->grab().toImage();
        QTest::keyClick(host->before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(card.data()));
        // The card's own pixels must differ once it has focus, which shows a visible focus ring.
        QVERIFY(card->grab().toImage() != unfocused); // the focus ring
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(opened, 1);

        // Tab order inside the card: the card itself, then unfold, complete and delete. Space
        // unfolds, Return completes and the keypad Enter deletes.
        QTest::keyClick(card, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), part("unfoldButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(card->isExpanded());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), part("completeButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(toggled, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), part("deleteButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(deleted, 1);
        // Keys pressed on the buttons must not reach the card's open action, so the count stays at
        // the single Return on the card.
        QCOMPARE(opened, 1);
    }

    // The description lists, in order: the title, "number N", the time range, the category, the
    // state, and "important". A done task says "done" where an open one says "overdue".
    void announcesTitleNumberTimeAndState_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("description");
        QTest::newRow("overdue and important")
            << false << false << "Buy milk, number 12, 7:05 - 8:30, Work, overdue, important";
        QTest::newRow("done") << false << true
                              << "Buy milk, number 12, 7:05 - 8:30, Work, done, "
                                 "important";
        QTest::newRow("Russian") << true << false
                                 << "Buy milk, номер 12, 7:05 - 8:30, Работа, просрочена, важная";
    }
    void announcesTitleNumberTimeAndState()
    {
        QFETCH(bool, russian);
        QFETCH(bool, done);
        QFETCH(QString, description);
        Task task = makeTask();
        // Due today with an end at 08:30 means overdue at the clock's 09:00 unless the task is
        // done.
        task.dueDate = localMidnight(kToday);
        task.timeFrom = ClockTime{7, 5};
        task.timeTo = ClockTime{8, 30};
        task.isImportant = true;
        task.status = done ? TaskStatus::done : TaskStatus::todo;
        QVERIFY(show(withActions(task, makeCategory("work", "Work")), 420, russian));
        QCOMPARE(card->accessibleName(), QStringLiteral("Buy milk"));
        QCOMPARE(card->accessibleDescription(), description);
        // The same texts must also come out of the accessibility interface Qt builds for the card,
        // not only out of the widget's properties.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(card);
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Buy milk"));
        QCOMPARE(node->text(QAccessible::Description), description);
        QCOMPARE(part<Icon>("importantMark")->accessibleName(),
                 russian ? QStringLiteral(u"важная") : QStringLiteral("important"));
    }

    // The name flips from "Развернуть" to "Свернуть" when the card unfolds. A later change of the
    // host locale re-translates it in place, to "Collapse".
    void unfoldButtonIsNamedInBothLanguages()
    {
        Task task = makeTask();
        task.checklist = {{QStringLiteral("Milk"), false}};
        QVERIFY(show({.task = task}, 420, true));
        QCOMPARE(part("unfoldButton")->accessibleName(), QStringLiteral(u"Развернуть"));
        QVERIFY(clickVisible(part<IconButton>("unfoldButton")));
        QCOMPARE(part("unfoldButton")->accessibleName(), QStringLiteral(u"Свернуть"));
        host->setLocale(QLocale(QLocale::English));
        QCOMPARE(part("unfoldButton")->accessibleName(), QStringLiteral("Collapse"));
    }

    // Lists bind their cards again often. The same look again changes nothing: no layout
    // request, no accessible text set; a real change, or an overdue mark that the time has
    // brought, is applied.
    void sameInputsChangeNothing()
    {
        Task task = makeTask();
        task.description = QStringLiteral("Semi-skimmed");
        task.checklist = {{QStringLiteral("Two bottles"), false}};
        task.dueDate = QDateTime(kToday, QTime(0, 0));
        task.timeFrom = ClockTime{9, 30};
        task.timeTo = ClockTime{10, 0};
        QVERIFY(show(withActions(task, makeCategory(QStringLiteral("home"), "Home"))));
        QVERIFY(clickVisible(part<IconButton>("unfoldButton")));
        // 300 ms is past the 220 ms unfold, and the short real wait lets pending events settle, so
        // only the rebinds below are counted.
        clock->advance(300ms);
        QTest::qWait(20);
        struct Counter : QObject {
            int layoutRequests = 0;
            // Counts layout requests and never consumes them, returning false, so the card behaves
            // as it would without the filter.
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::LayoutRequest)
                    ++layoutRequests;
                return false;
            }
        } counter;
        card->installEventFilter(&counter);
        // The number of accessible text updates so far; the five identical rebinds below must
        // leave it unchanged.
        const int texts = accessibleTextSets();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!card->setInputs(withActions(task, makeCategory("home", "Home"))));
        QTest::qWait(20);
        QCOMPARE(counter.layoutRequests, 0);
        QCOMPARE(accessibleTextSets(), texts);

        // The actions are the new ones even so.
        TaskCardInputs replaced = withActions(task, makeCategory("home", "Home"));
        int newOpens = 0;
        replaced.onOpen = [&newOpens] { ++newOpens; };
        // An unchanged look still swaps in the new callbacks, so Return on the card must reach
        // newOpens.
        QVERIFY(!card->setInputs(std::move(replaced)));
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(newOpens, 1);

        // A new title is applied and announced once.
        Task renamed = task;
        renamed.title = QStringLiteral("Buy oat milk");
        // A changed title makes setInputs return true. The expansion survives because the task's
        // id is the same.
        QVERIFY(card->setInputs(withActions(renamed, makeCategory("home", "Home"))));
        QCOMPARE(card->accessibleName(), renamed.title);
        QVERIFY(accessibleTextSets() > texts);
        QVERIFY(card->isExpanded());

        // Past its end time the same task becomes overdue on the next bind.
        QVERIFY(!shown("overdueMark"));
        // At 10:30 the 10:00 end time has passed, so rebinding the same inputs changes the look
        // and returns true.
        clock->setNow(QDateTime(kToday, QTime(10, 30)));
        QVERIFY(card->setInputs(withActions(renamed, makeCategory("home", "Home"))));
        QVERIFY(shown("overdueMark"));
    }

    // A title written with an emoji draws the emoji, not the box of a missing glyph: the
    // colour emoji font the app depends on is there and the title's font falls back to it.
    void emojiInATitleIsDrawn()
    {
        Task task = makeTask(QStringLiteral("Party 🎉 prep"));
        QVERIFY(show(withActions(task)));
        saveShot(QStringLiteral("emoji"));
        auto *title = part("title");
        // Lays out the emoji alone in the title's font, to see which glyphs the font fallback
        // picks for it.
        QTextLayout layout(QStringLiteral("🎉"), title->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            // Glyph 0 is the missing glyph of whatever font drew it.
            QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(run.rawFont().familyName()));
        }
        // The card's colours here are greys; the drawn emoji brings saturated ones.
        const QImage image = title->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Saturation and value are on a 0 to 255 scale. Grey pixels have little saturation
                // and dark ones a low value, so only the emoji's colours pass.
                if (c.hsvSaturation() > 120 && c.value() > 80)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 10, qPrintable(QString::number(coloured)));
    }

    // Rebinding the same task id keeps the expansion and the running marquee. A different id
    // resets both.
    void keepsItsStateWhenRebuiltForTheSameTask()
    {
        Task task = makeTask(QStringLiteral("Call the plumber about the leaking kitchen tap "
                                            "before the weekend"));
        task.checklist = {{QStringLiteral("Find the number"), false}};
        QVERIFY(show(withActions(task), 300));
        QVERIFY(clickVisible(part<IconButton>("unfoldButton")));
        // 250 ms finishes the 220 ms unfold before the title is clicked.
        clock->advance(250ms);
        clickTitle();
        clock->advance(500ms);
        QVERIFY(card->isMarqueeRunning());
        const qreal scrolled = card->titleScroll();
        QVERIFY(scrolled > 0);

        // The provider's new version of the same task: an item ticked off.
        Task updated = task;
        updated.checklist[0].done = true;
        card->setTask(updated, std::nullopt);
        QVERIFY(card->isExpanded());
        QVERIFY(shown("expandedSection"));
        QVERIFY(card->isMarqueeRunning());
        // The rebind keeps the scroll exactly where it was, and the scroll then goes on growing.
        QCOMPARE(card->titleScroll(), scrolled);
        clock->advance(300ms);
        QVERIFY(card->titleScroll() > scrolled);
        const QList<QWidget *> rows =
            card->findChildren<QWidget *>(QStringLiteral("checklistItem"));
        QCOMPARE(rows.first()->findChild<Icon *>()->name(), QStringLiteral("check_box"));

        // Another task in the same place starts folded and still.
        Task other = makeTask(QStringLiteral("Water the plants"), 13);
        other.id = QStringLiteral("t2");
        // The other task is given the same checklist, so it still has an unfold button whose
        // rotation can be read.
        other.checklist = task.checklist;
        card->setTask(other, std::nullopt);
        QVERIFY(!card->isExpanded());
        QVERIFY(!card->isMarqueeRunning());
        QCOMPARE(card->titleScroll(), 0.0);
        QVERIFY(!shown("expandedSection"));
        QCOMPARE(part<IconButton>("unfoldButton")->iconRotation(), 0.0);
    }

    // Without a category the card uses the theme's neutrals, which differ between light and dark.
    // The "food" preset keeps the same four colours in both themes.
    void colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("categoryKey");
        QTest::addColumn<QStringList>("expected"); // bg, icon circle, title, subtitle
        QTest::newRow("light, none")
            << false << "" << QStringList{"#f7f9fa", "#f0f3f4", "#1c2a2e", "#9aa6ac"};
        QTest::newRow("dark, none")
            << true << "" << QStringList{"#1a1a28", "#252535", "#e8e8ed", "#6b7580"};
        QTest::newRow("light, food")
            << false << "food" << QStringList{"#fff3e0", "#ffe0b2", "#e65100", "#ef6c00"};
        QTest::newRow("dark, food")
            << true << "food" << QStringList{"#fff3e0", "#ffe0b2", "#e65100", "#ef6c00"};
    }
    void colours()
    {
        QFETCH(bool, dark);
        QFETCH(QString, categoryKey);
        QFETCH(QStringList, expected);
        theme->setDark(dark);
        std::optional<TaskCategory> category;
        if (!categoryKey.isEmpty())
            category = makeCategory(categoryKey, QStringLiteral("Food"));
        QVERIFY(show({.task = makeTask(), .category = category}));
        const CategoryColors c = card->colors();
        QCOMPARE((QStringList{c.bg.name(), c.icon.name(), c.title.name(), c.sub.name()}), expected);
        // The circle is sampled 3 px in from its left edge at mid height. The wider tolerance of 6
        // allows for antialiasing near that edge.
        QVERIFY(closeTo(pixel(backgroundPoint()), QColor(expected[0])));
        const QWidget *circle = part("categoryIcon");
        const QPoint inCircle = circle->mapTo(host.get(), QPoint(3, circle->height() / 2));
        QVERIFY(closeTo(pixel(inCircle), QColor(expected[1]), 6));
        // Switching the theme repaints in the other neutrals.
        theme->setDark(!dark);
        if (categoryKey.isEmpty())
            QVERIFY(card->colors().bg.name() != expected[0]);
    }

    void compactAndRegularSizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("circle");
        QTest::addColumn<int>("titlePx");
        QTest::addColumn<int>("subtitlePx");
        // Text size "large" (1.2): the title keeps its size, the subtitle grows.
        QTest::newRow("regular") << false << 36 << 14 << 14;
        QTest::newRow("compact") << true << 30 << 13 << 13;
    }
    // The regular and compact cards differ in circle size (36 or 30), title and subtitle size (14
    // or 13 px), corner radius (18 or 14) and the gap from circle to title (14 or 8).
    void compactAndRegularSizes()
    {
        QFETCH(bool, compact);
        QFETCH(int, circle);
        QFETCH(int, titlePx);
        QFETCH(int, subtitlePx);
        theme->setTextScale(1.2);
        QVERIFY(show({.task = makeTask(), .compact = compact}));
        QCOMPARE(part("categoryIcon")->size(), QSize(circle, circle));
        QCOMPARE(part("title")->font().pixelSize(), titlePx);
        QCOMPARE(part("title")->font().weight(), QFont::DemiBold);
        QCOMPARE(part("subtitle")->font().pixelSize(), subtitlePx);
        QCOMPARE(card->style().radius, compact ? 14 : 18);
        // The circle's gap to the title.
        const int gap = part("title")->x() - (part("categoryIcon")->x() + circle);
        QCOMPARE(gap, compact ? 8 : 14);
    }

    // Builds every mix of theme, language and density, eight in all, and saves four shots for
    // each: overdue, expanded, plain and done. Compact cards are 360 px wide and regular ones 460
    // px.
    void screenshots()
    {
        if (qEnvironmentVariable("KARVO_SCREENSHOT_DIR").isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        for (bool dark : {false, true}) {
            for (bool russian : {false, true}) {
                for (bool compact : {false, true}) {
                    theme->setDark(dark);
                    Task task = makeTask(russian ? QStringLiteral(u"Купить молоко")
                                                 : QStringLiteral("Buy milk"));
                    task.timeFrom = ClockTime{9, 5};
                    task.timeTo = ClockTime{10, 30};
                    task.dueDate = localMidnight(kToday.addDays(-1));
                    task.isImportant = true;
                    task.isRecurring = true;
                    task.description = russian ? QStringLiteral(u"Два литра, обезжиренное.")
                                               : QStringLiteral("Two litres, skimmed.");
                    task.checklist = {
                        {russian ? QStringLiteral(u"Молоко") : QStringLiteral("Milk"), true},
                        {russian ? QStringLiteral(u"Хлеб") : QStringLiteral("Bread"), false}};
                    TaskCardInputs in = withActions(task, makeCategory("work", "Work"));
                    in.compact = compact;
                    in.trailingLabel = QStringLiteral("14.03");
                    QVERIFY(show(in, compact ? 360 : 460, russian));
                    const QString tag = QString(dark ? "dark" : "light") +
                                        (russian ? "_ru" : "_en") +
                                        (compact ? "_compact" : "_regular");
                    saveShot(QStringLiteral("overdue_") + tag);
                    QVERIFY(clickVisible(part<IconButton>("unfoldButton")));
                    // 300 ms lets the 220 ms unfold finish before the expanded shot is taken.
                    clock->advance(300ms);
                    QCoreApplication::processEvents();
                    saveShot(QStringLiteral("expanded_") + tag);

                    Task plain = makeTask(russian ? QStringLiteral(u"Позвонить маме")
                                                  : QStringLiteral("Call mom"),
                                          3);
                    plain.id = QStringLiteral("t3");
                    QVERIFY(
                        show({.task = plain, .compact = compact}, compact ? 360 : 460, russian));
                    saveShot(QStringLiteral("plain_") + tag);

                    Task done = task;
                    done.status = TaskStatus::done;
                    QVERIFY(show(withActions(done, makeCategory("food", "Food")),
                                 compact ? 360 : 460, russian));
                    saveShot(QStringLiteral("done_") + tag);
                }
            }
        }
    }
};

QTEST_MAIN(TestTaskCard)
#include "test_task_card.moc"
