// The important tasks' carousel: paging by one item with faint arrows at the ends, the
// offset kept when the list changes, the items' title, date and time, opening by double click
// or Enter, both languages, and (with KARVO_SCREENSHOT_DIR set) screenshots in both themes,
// both languages, narrow and wide.
#include "components/important_carousel.h"
#include "fake_clock.h"
#include "theme/theme.h"
#include "utils/category_utils.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

// Registering these types with the meta-type system lets data columns carry optional dates and
// times, and lets spied signal arguments be turned back into a Task with value<Task>().
Q_DECLARE_METATYPE(karvo::Task)
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<karvo::ClockTime>)

using namespace karvo;

namespace {

// Builds an important task with id "t<number>", a fixed user and fixed UTC creation and update
// times, so items differ only in what each test passes. The due date is set, at midnight, only
// when one is given, and the start time is copied as it comes. For example, important(42, "Pay
// rent") is later shown with the title "Pay rent #42".
Task important(int number, const QString &title, std::optional<QDate> due = std::nullopt,
               std::optional<ClockTime> from = std::nullopt)
{
    Task task;
    task.id = QStringLiteral("t%1").arg(number);
    task.userId = QStringLiteral("u1");
    task.title = title;
    task.taskNumber = number;
    task.isImportant = true;
    if (due)
        task.dueDate = QDateTime(*due, QTime(0, 0));
    task.timeFrom = from;
    task.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    task.updatedAt = task.createdAt;
    return task;
}

// Gives ids t1 to t3 with no date or time; tests take mid(0, n) of it to make tasks leave the list
// from the end.
QList<Task> threeTasks()
{
    return {important(1, QStringLiteral("First")), important(2, QStringLiteral("Second")),
            important(3, QStringLiteral("Third"))};
}

// Collects the raw task titles, not the " #n" display text, of the items now shown, in
// left-to-right order.
QStringList shownTitles(const ImportantCarousel &carousel)
{
    QStringList titles;
    for (const CarouselItem *item : carousel.shownItems())
        titles << item->task().title;
    return titles;
}

// Empty when the variable is unset; screenshots() skips every row in that case.
QString shotDir()
{
    return qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so each
// one starts with a fresh theme, clock and carousel.
class TestImportantCarousel : public QObject {
    Q_OBJECT

    std::unique_ptr<Theme> theme;
    // The fake clock starts at 9:00 on 1 May 2025 and moves only when a test advances it, which
    // makes the click wait and the title scroll timing exact.
    std::unique_ptr<test::FakeClock> clock;
    // The carousel lives in a container, as in the day view.
    std::unique_ptr<QWidget> host;
    // Owned by host through its parent, so it is destroyed whenever host is reset; the pointer is
    // only valid between init() and cleanup().
    ImportantCarousel *carousel = nullptr;

    // Child widgets without a locale of their own take their parent's, so setting it on the host
    // is enough to switch the carousel's language.
    void setLanguage(QWidget *widget, const QString &language)
    {
        widget->setLocale(language == u"ru" ? QLocale(QLocale::Russian, QLocale::Russia)
                                            : QLocale(QLocale::English, QLocale::UnitedStates));
    }

private Q_SLOTS:
    void init()
    {
        // Tests start in the light theme; some switch to dark later through setDark.
        theme = std::make_unique<Theme>(false, 1.0);
        clock = std::make_unique<test::FakeClock>(QDateTime(QDate(2025, 5, 1), QTime(9, 0)));
        host = std::make_unique<QWidget>();
        setLanguage(host.get(), QStringLiteral("en"));
        auto *column = new QVBoxLayout(host.get());
        // The carousel holds the theme and clock by reference, so both must outlive it.
        carousel = new ImportantCarousel(*theme, *clock, host.get());
        column->addWidget(carousel);
        // The stretch keeps the carousel at the top with its own height instead of spreading it
        // over the window.
        column->addStretch(1);
        host->resize(700, 200);
        host->show();
        // Waiting for exposure makes isVisible, geometry and grabbing reflect a window that is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    // The host goes first so the carousel is destroyed before the theme and clock it refers to.
    void cleanup()
    {
        host.reset();
        theme.reset();
        clock.reset();
    }

    // With three tasks and two visible, the offset runs from 0 to 3 − 2 = 1. Offset 0 shows First
    // and Second, and offset 1 shows Second and Third. Each arrow is enabled only when it can
    // still move.
    void pagesOneItemAtATime()
    {
        carousel->setVisibleCount(2);
        carousel->setTasks(threeTasks());
        QCOMPARE(shownTitles(*carousel), (QStringList{"First", "Second"}));
        QVERIFY(!carousel->previousButton()->isEnabled());
        QVERIFY(carousel->nextButton()->isEnabled());

        QTest::mouseClick(carousel->nextButton(), Qt::LeftButton);
        QCOMPARE(carousel->offset(), 1);
        QCOMPARE(shownTitles(*carousel), (QStringList{"Second", "Third"}));
        QVERIFY(carousel->previousButton()->isEnabled());
        QVERIFY(!carousel->nextButton()->isEnabled());
        // A faint arrow does nothing.
        QTest::mouseClick(carousel->nextButton(), Qt::LeftButton);
        QCOMPARE(carousel->offset(), 1);

        QTest::mouseClick(carousel->previousButton(), Qt::LeftButton);
        QCOMPARE(carousel->offset(), 0);
        QCOMPARE(shownTitles(*carousel), (QStringList{"First", "Second"}));
    }

    // Rows check the arrows at offset 0. Previous is never enabled there, next is enabled only
    // when there are more tasks than visible places, and the number shown is the smaller of the
    // two counts, e.g. 3 tasks with 2 visible shows 2 with next on.
    void arrowsAtTheEnds_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("one task, two visible") << 1 << 2 << 1 << false << false;
        QTest::newRow("two tasks, two visible") << 2 << 2 << 2 << false << false;
        QTest::newRow("two tasks, one visible") << 2 << 1 << 1 << false << true;
        QTest::newRow("three tasks, two visible") << 3 << 2 << 2 << false << true;
    }
    void arrowsAtTheEnds()
    {
        QFETCH(int, tasks);
        QFETCH(int, visible);
        QFETCH(int, shown);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        carousel->setVisibleCount(visible);
        // A task count below three keeps only the first tasks of the list.
        carousel->setTasks(threeTasks().mid(0, tasks));
        QCOMPARE(carousel->shownItems().size(), shown);
        QCOMPARE(carousel->previousButton()->isEnabled(), previous);
        QCOMPARE(carousel->nextButton()->isEnabled(), next);
        // Faint is the theme's faint colour, not the grey of an enabled arrow.
        const ImportantCarouselStyle style = ImportantCarouselStyle::fromTheme(*theme);
        // Each arrow keeps separate enabled and disabled colours and a 16 px icon in its style,
        // all taken from the carousel style built from the same theme.
        QCOMPARE(carousel->previousButton()->style().disabledColor, style.arrowFaint);
        QCOMPARE(carousel->previousButton()->style().color, style.arrow);
        QCOMPARE(carousel->previousButton()->style().iconSize, 16);
    }

    // Shrinking the list does not pull the offset back. At offset 1 with three tasks, dropping
    // Third leaves only Second shown; dropping Second as well leaves offset 1 past the end, with
    // nothing shown.
    void shrinkingListKeepsTheOffset()
    {
        carousel->setVisibleCount(2);
        carousel->setTasks(threeTasks());
        // Moves forward as the next arrow does, without a mouse click.
        carousel->_showNext();
        const QList<CarouselItem *> before = carousel->shownItems();
        QCOMPARE(shownTitles(*carousel), (QStringList{"Second", "Third"}));

        // The third is completed and leaves the list: the second stays where it was.
        carousel->setTasks(threeTasks().mid(0, 2));
        QCOMPARE(carousel->offset(), 1);
        QCOMPARE(shownTitles(*carousel), QStringList{"Second"});
        // The same item widget is reused for the same task, not rebuilt.
        QCOMPARE(carousel->shownItems().first(), before.first()); // updated in place
        QVERIFY(carousel->previousButton()->isEnabled());
        QVERIFY(!carousel->nextButton()->isEnabled());

        // Then the second: the row is empty until the left arrow is used.
        carousel->setTasks(threeTasks().mid(0, 1));
        QCOMPARE(carousel->offset(), 1);
        QVERIFY(carousel->shownItems().isEmpty());
        // The carousel stays visible while the list is not empty, even when no item falls in the
        // window, so the left arrow can still be reached.
        QVERIFY(carousel->isVisible());
        QVERIFY(carousel->previousButton()->isEnabled());
        QTest::mouseClick(carousel->previousButton(), Qt::LeftButton);
        QCOMPARE(shownTitles(*carousel), QStringList{"First"});
        QVERIFY(!carousel->previousButton()->isEnabled());
    }

    // Setting a list that holds the same tasks updates the existing item. Its title text and
    // accessible name both follow the new title as "<title> #<number>".
    void changedTaskIsShownInPlace()
    {
        carousel->setTasks(threeTasks());
        CarouselItem *first = carousel->shownItems().first();
        QList<Task> renamed = threeTasks();
        renamed[0].title = QStringLiteral("Renamed");
        carousel->setTasks(renamed);
        QCOMPARE(carousel->shownItems().first(), first);
        QCOMPARE(first->titleWidget()->text(), QStringLiteral("Renamed #1"));
        QCOMPARE(first->accessibleName(), QStringLiteral("Renamed #1"));
    }

    void emptyListTakesNoSpace()
    {
        // The host is shown, so false here means the carousel itself is hidden until it has tasks.
        QVERIFY(!carousel->isVisible()); // nothing set yet
        carousel->setTasks(threeTasks());
        QVERIFY(carousel->isVisible());
        QVERIFY(carousel->height() > 0);
        carousel->setTasks({});
        QVERIFY(!carousel->isVisible());
    }

    // The date is the day and short month in the item's language and the time is hours without a
    // leading zero, as in "15 Mar" and "9:05"; each part is empty when its value is absent.
    void itemShowsTitleDateAndTime_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QDate>>("due");
        QTest::addColumn<std::optional<ClockTime>>("from");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        const auto none = std::optional<QDate>();
        const auto noTime = std::optional<ClockTime>();
        QTest::newRow("no date, no time: empty row") << "en" << none << noTime << ""
                                                     << "";
        QTest::newRow("1 May") << "en" << std::optional(QDate(2025, 5, 1)) << noTime << "1 May"
                               << "";
        QTest::newRow("1 май") << "ru" << std::optional(QDate(2025, 5, 1)) << noTime << "1 май"
                               << "";
        QTest::newRow("15 Mar 9:05") << "en" << std::optional(QDate(2025, 3, 15))
                                     << std::optional(ClockTime{9, 5}) << "15 Mar"
                                     << "9:05";
        QTest::newRow("3 янв 23:40") << "ru" << std::optional(QDate(2026, 1, 3))
                                     << std::optional(ClockTime{23, 40}) << "3 янв"
                                     << "23:40";
        // A start time of midnight is still shown as "0:00"; only a missing time leaves the text
        // empty.
        QTest::newRow("time only") << "en" << none << std::optional(ClockTime{0, 0}) << ""
                                   << "0:00";
    }
    void itemShowsTitleDateAndTime()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QDate>, due);
        QFETCH(std::optional<ClockTime>, from);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // The language is set before the tasks, so the item is built in it.
        setLanguage(host.get(), language);
        carousel->setTasks({important(42, QStringLiteral("Pay rent"), due, from)});
        CarouselItem *item = carousel->shownItems().value(0);
        QVERIFY(item);
        QCOMPARE(item->titleWidget()->text(), QStringLiteral("Pay rent #42"));
        QCOMPARE(item->dateText(), date);
        QCOMPARE(item->timeText(), time);
        if (due) {
            // The static formatter, given the language read from the item, must produce the same
            // text the item shows.
            QCOMPARE(CarouselItem::_formatDate(*due, uiLanguageOf(item)), date);
        }
        // With neither a date nor a time, nothing is left for the accessible description.
        if (date.isEmpty() && time.isEmpty())
            QVERIFY(item->accessibleDescription().isEmpty());
    }

    // A title typed with a line break (quick add keeps Shift+Return's) shows on the one title
    // line, drawn as the same words with a space.
    void titleTypedOnTwoLinesShowsOnOne()
    {
        // QTRY_VERIFY waits, processing events, until the item exists.
        carousel->setTasks({important(42, QStringLiteral("Pay rent"), std::nullopt, std::nullopt)});
        QTRY_VERIFY(carousel->shownItems().value(0));
        // A grab of the one-line title serves as the reference picture for the title typed with a
        // line break.
        const QImage oneLine = carousel->shownItems()[0]->titleWidget()->grab().toImage();
        carousel->setTasks(
            {important(42, QStringLiteral("Pay\nrent"), std::nullopt, std::nullopt)});
        CarouselItem *item = carousel->shownItems().value(0);
        QVERIFY(item);
        QCOMPARE(item->titleWidget()->text(), QStringLiteral("Pay rent #42"));
        // Pixel equality shows that the break is drawn exactly as a space.
        QCOMPARE(item->titleWidget()->grab().toImage(), oneLine);
        QCOMPARE(item->accessibleName(), QStringLiteral("Pay rent #42"));
    }

    // In both themes, each label of the item must use the style's muted colour, and the style
    // gives a fixed muted value for each theme.
    void informationRowIsMutedInBothThemes()
    {
        carousel->setTasks({important(1, QStringLiteral("A"), QDate(2025, 5, 1), ClockTime{9, 5})});
        CarouselItem *item = carousel->shownItems().first();
        for (const bool dark : {false, true}) {
            // The theme changes under the existing item, with no new call to setTasks, so the item
            // must follow the change.
            theme->setDark(dark);
            const QColor muted = ImportantCarouselStyle::fromTheme(*theme).muted;
            QCOMPARE(muted, dark ? QColor(0x8E, 0x9A, 0xA0) : QColor(0x7D, 0x8B, 0x92));
            const QList<QLabel *> labels = item->findChildren<QLabel *>();
            // findChildren searches all descendants, so the item must hold exactly two labels in
            // all.
            QCOMPARE(labels.size(), 2);
            for (const QLabel *label : labels)
                QCOMPARE(label->palette().color(label->foregroundRole()), muted);
        }
    }

    // An item without date or time asks for the same height as one with both, so mixing them in a
    // row leaves the row level.
    void emptyInformationRowKeepsItsHeight()
    {
        carousel->setTasks(
            {important(1, QStringLiteral("Bare")),
             important(2, QStringLiteral("Dated"), QDate(2025, 5, 1), ClockTime{9, 5})});
        const QList<CarouselItem *> items = carousel->shownItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->sizeHint().height(), items[1]->sizeHint().height());
    }

    // Switching the host's locale must update the arrows' accessible names and the item's date
    // text without setting the tasks again.
    void languageChangeRetranslates()
    {
        carousel->setTasks({important(1, QStringLiteral("A"), QDate(2025, 5, 1)),
                            important(2, QStringLiteral("B"))});
        QCOMPARE(carousel->previousButton()->accessibleName(), QStringLiteral("Previous"));
        QCOMPARE(carousel->nextButton()->accessibleName(), QStringLiteral("Next"));
        setLanguage(host.get(), QStringLiteral("ru"));
        QCOMPARE(carousel->previousButton()->accessibleName(), QStringLiteral("Предыдущая"));
        QCOMPARE(carousel->nextButton()->accessibleName(), QStringLiteral("Следующая"));
        QCOMPARE(carousel->shownItems().first()->dateText(), QStringLiteral("1 май"));
    }

    // A title of 200 'w' characters cannot fit in half of a 700 px row, so the line gets less
    // width than it asks for and shows the text cut with an ellipsis.
    void longTitleIsCutWithAnEllipsis()
    {
        carousel->setVisibleCount(2);
        const QString title(200, QLatin1Char('w'));
        carousel->setTasks({important(7, title), important(8, QStringLiteral("Short"))});
        // Processing events lets the layout run so the widths are final before they are compared.
        QApplication::processEvents();
        MarqueeLine *line = carousel->shownItems().first()->titleWidget();
        QVERIFY(line->width() < line->sizeHint().width());
        QVERIFY(line->shownText().endsWith(QStringLiteral("…")));
        // The two items share the row equally: the long one does not push the other out.
        const QList<CarouselItem *> items = carousel->shownItems();
        QVERIFY(items[1]->isVisible());
        // The first item's right edge lies at or left of the second item's left edge, both mapped
        // into carousel coordinates, so they do not overlap.
        QVERIFY(items[0]->mapTo(carousel, QPoint(items[0]->width(), 0)).x() <=
                items[1]->mapTo(carousel, QPoint(0, 0)).x());
        QCOMPARE(carousel->shownItems().last()->titleWidget()->shownText(),
                 QStringLiteral("Short #8"));
    }

    // Only a double click, Return or Space opens a task, and openRequested carries the task
    // itself, here t2.
    void doubleClickOrEnterOpens()
    {
        carousel->setTasks(threeTasks());
        QSignalSpy opened(carousel, &ImportantCarousel::openRequested);
        CarouselItem *second = carousel->shownItems().at(1);

        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(opened.count(), 0); // a single click opens nothing
        QTest::mouseDClick(second, Qt::LeftButton);
        QCOMPARE(opened.count(), 1);
        // The clicks of the double click start no title scroll.
        clock->advance(std::chrono::seconds(1));
        QVERIFY(!second->marquee()->isRunning());
        QCOMPARE(opened.last().first().value<Task>().id, QStringLiteral("t2"));

        second->setFocus(Qt::TabFocusReason);
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(opened.count(), 2);
        QTest::keyClick(second, Qt::Key_Space);
        QCOMPARE(opened.count(), 3);
        QCOMPARE(opened.last().first().value<Task>().id, QStringLiteral("t2"));
    }

    // A click starts the title scroll only after the double-click interval passes without a second
    // click. A long title then scrolls from 0 to its overflow over
    // TitleMarquee::duration(overflow), holds for kHold, and jumps back to 0.
    void clickScrollsALongTitleOnce()
    {
        using namespace std::chrono_literals;
        carousel->setVisibleCount(2);
        carousel->setTasks(
            {important(7, QString(120, QLatin1Char('w'))), important(8, QStringLiteral("Short"))});
        QApplication::processEvents();
        CarouselItem *longItem = carousel->shownItems().first();
        CarouselItem *shortItem = carousel->shownItems().last();
        // The interval comes from the platform's style hints, so the test waits exactly as long as
        // the carousel does.
        const auto interval =
            std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());

        // A title that fits ends the run as soon as it has been measured.
        QTest::mouseClick(shortItem, Qt::LeftButton);
        clock->advance(interval);
        QApplication::processEvents();
        // The zero step comes after processing events, so the title is laid out before the clock
        // ticks again.
        clock->advance(0ms);
        QVERIFY(!shortItem->marquee()->isRunning());
        QVERIFY(!shortItem->titleWidget()->isScrolling());

        QTest::mouseClick(longItem, Qt::LeftButton);
        // Right after one click nothing runs yet, since a second click could still turn it into a
        // double click.
        QVERIFY(!longItem->marquee()->isRunning()); // waits for a possible second click
        clock->advance(interval);
        QVERIFY(longItem->marquee()->isRunning());
        MarqueeLine *line = longItem->titleWidget();
        QVERIFY(line->isScrolling());
        QApplication::processEvents(); // the higher line is laid out
        // Scrolling raises the line's height: 1.5 × 13 = 19.5, which rounds to 20.
        QCOMPARE(line->height(), 20);  // 1.5 × 13 px
        clock->advance(0ms);
        const qreal overflow = line->overflow();
        QVERIFY(overflow > 0);
        const int duration = TitleMarquee::duration(overflow);
        // Halfway through the duration the scroll must lie strictly between 0 and the overflow.
        clock->advance(std::chrono::milliseconds(duration / 2));
        QVERIFY(line->scroll() > 0 && line->scroll() < overflow);
        // Advancing by the rest, not a second half, adds up to the full duration even when it is
        // odd, e.g. 1501 ms as 750 then 751.
        clock->advance(std::chrono::milliseconds(duration - duration / 2));
        QCOMPARE(line->scroll(), overflow);
        // After the hold the run ends and the title is back at its start.
        clock->advance(TitleMarquee::kHold);
        QVERIFY(!longItem->marquee()->isRunning());
        QCOMPARE(line->scroll(), 0.0);
        QVERIFY(!line->isScrolling());

        // A click while it runs jumps back at once; paging to another task stills the title.
        QTest::mouseClick(longItem, Qt::LeftButton);
        clock->advance(interval);
        clock->advance(0ms);
        // 100 ms into a run the title has moved, so the reset that follows can be seen.
        clock->advance(100ms);
        QVERIFY(line->scroll() > 0);
        // This second click comes long after the first, so it is a separate click, and it stops
        // the running scroll.
        QTest::mouseClick(longItem, Qt::LeftButton);
        clock->advance(interval);
        QVERIFY(!longItem->marquee()->isRunning());
        QCOMPARE(line->scroll(), 0.0);
        QTest::mouseClick(longItem, Qt::LeftButton);
        clock->advance(interval);
        QVERIFY(longItem->marquee()->isRunning());
        // The long task is replaced in the list, and its marquee and title scroll must stop at
        // once.
        carousel->setTasks(
            {important(9, QStringLiteral("Other")), important(8, QStringLiteral("Short"))});
        QVERIFY(!longItem->marquee()->isRunning());
        QVERIFY(!line->isScrolling());
    }

    // From the previous arrow, Tab goes through the shown items and wraps back. At offset 1 of
    // three tasks the next arrow is disabled, so it is skipped, and after Third focus returns to
    // Previous.
    void everyControlIsReachableByTab()
    {
        carousel->setTasks(threeTasks());
        carousel->_showNext();
        QStringList names;
        carousel->previousButton()->setFocus(Qt::TabFocusReason);
        names << QApplication::focusWidget()->accessibleName();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->accessibleName();
        }
        // The next arrow is faint at the end, so Tab skips it.
        QCOMPARE(names, (QStringList{"Previous", "Second #2", "Third #3", "Previous"}));
    }

    // Makes one row per theme, language and width, 2 × 2 × 2 = 8 in all, each named as the file it
    // saves.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("visible");
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru")}) {
                for (const int visible : {1, 2}) {
                    const QString name = QStringLiteral("important_carousel_%1_%2_%3")
                                             .arg(dark ? "dark" : "light", language,
                                                  visible == 1 ? "narrow" : "wide");
                    QTest::newRow(qPrintable(name)) << dark << language << visible;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(int, visible);
        // Without the variable the row is skipped, so ordinary runs write no files.
        if (shotDir().isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        theme->setDark(dark);
        // A separate window filled with the theme's window background, so the picture shows the
        // carousel on its own background.
        QWidget window;
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, theme->colors().windowBackground);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        setLanguage(&window, language);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 12, 16, 12);
        auto *shown = new ImportantCarousel(*theme, *clock, &window);
        column->addWidget(shown);

        // A category with the preset colours of its icon name is given to the first task, so one
        // item in each picture carries a category.
        TaskCategory work;
        work.id = QStringLiteral("c1");
        work.name = QStringLiteral("Work");
        work.iconName = QStringLiteral("work");
        const CategoryColors colors = categoryPresetColors(work.iconName);
        work.colorBg = colors.bg;
        work.colorIcon = colors.icon;
        work.colorTitle = colors.title;
        work.colorSub = colors.sub;
        shown->setCategories({{work.id, work}});
        QList<Task> tasks{important(12,
                                    QStringLiteral("Quarterly report for the board of directors"),
                                    QDate(2025, 5, 1), ClockTime{9, 5}),
                          important(7, QStringLiteral("Call mum")),
                          important(31, QStringLiteral("Dentist"), QDate(2025, 3, 15))};
        tasks[0].categoryId = work.id;
        shown->setVisibleCount(visible);
        shown->setTasks(tasks);
        // One visible item gets a 360 px window and two get 720 px; the height follows the
        // window's own size hint.
        window.resize(visible == 1 ? 360 : 720, window.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The directory is created first if needed, and a failed save fails the row.
        QDir().mkpath(shotDir());
        const QString name =
            QStringLiteral("important_carousel_%1_%2_%3")
                .arg(dark ? "dark" : "light", language, visible == 1 ? "narrow" : "wide");
        QVERIFY(window.grab().save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestImportantCarousel)
#include "test_important_carousel.moc"
