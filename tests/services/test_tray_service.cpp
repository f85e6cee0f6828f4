/*
 * Qt Test suite for TrayService, driven entirely through a fake clock, window manager and tray
 * icon. Each test gets fresh fakes from init(), calls the service (init, updateMenu,
 * setQuickAddKey, activateQuickAdd, deactivateQuickAdd) or clicks a menu key through the fake
 * tray, then checks what the fakes recorded: the menu, the tooltip and the ordered log of window
 * calls. Timed behaviour is stepped by advancing the fake clock, so delays are tested at exact
 * millisecond edges. Menus are compared as flat string lists built by labels(), with kTail as the
 * footer every menu ends in.
 */
#include "fake_clock.h"
#include "fake_tray_icon.h"
#include "fake_window_manager.h"
#include "run_task.h"
#include "services/tray_service.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(QList<karvo::Task>)

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// Builds a task that is always marked important; a non-null deletedAt is what makes the service
// treat it as trashed and leave it out.
Task task(const QString &id, const QString &title, std::optional<ClockTime> from = std::nullopt,
          TaskStatus status = TaskStatus::todo, bool trashed = false)
{
    Task t;
    t.id = id;
    t.title = title;
    t.timeFrom = from;
    t.status = status;
    t.isImportant = true;
    if (trashed)
        t.deletedAt = QDateTime(QDate(2025, 3, 1), QTime(8, 0));
    return t;
}

// Flattens a menu so one QStringList comparison checks order, keys, labels and disabled state
// together: separators become "---", other items "key|label", with "|off" appended when disabled.
QStringList labels(const QList<TrayMenuItem> &menu)
{
    QStringList out;
    for (const TrayMenuItem &item : menu) {
        if (item.kind == TrayMenuItem::Kind::separator)
            out << QStringLiteral("---");
        else
            out << QStringLiteral("%1|%2%3").arg(
                item.key, item.label, item.disabled ? QStringLiteral("|off") : QString());
    }
    return out;
}

// Fixed footer shared by every expected menu: a separator, the add-task and open-app entries,
// another separator and quit.
const QStringList kTail{QStringLiteral("---"), QStringLiteral(u"add_task|＋  Добавить задачу"),
                        QStringLiteral(u"open_app|↗  Открыть приложение"), QStringLiteral("---"),
                        QStringLiteral(u"quit|Выйти")};

} // namespace

class TestTrayService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeWindowManager> window;
    std::unique_ptr<FakeTrayIcon> tray;
    std::unique_ptr<TrayService> service;

private Q_SLOTS:
    void init()
    {
        clock = std::make_unique<FakeClock>();
        window = std::make_unique<FakeWindowManager>();
        tray = std::make_unique<FakeTrayIcon>();
        // The service gets raw pointers to the window and tray and a reference to the clock, so
        // all three fakes must outlive it.
        service = std::make_unique<TrayService>(window.get(), tray.get(), *clock);
    }
    void cleanup()
    {
        // Destroying the service first keeps it from outliving the fakes it points into.
        service.reset();
        tray.reset();
        window.reset();
        clock.reset();
    }

    void initPutsUpTheIcon()
    {
        service->init();
        QVERIFY(service->isTrayReady());
        QCOMPARE(tray->iconPath, QStringLiteral(":/assets/tray_icon.png"));
        QVERIFY(tray->iconIsTemplate);
        QCOMPARE(tray->toolTip, QStringLiteral(u"Карво"));
        QVERIFY(tray->shown);
        // With no tasks at all, a disabled placeholder row stands in for the day block and no
        // important block appears.
        QCOMPARE(labels(tray->menu),
                 QStringList{QStringLiteral(u"__empty|Нет задач на сегодня|off")} + kTail);
    }

    // The icon's tooltip names the quick-add key that works, as this desktop writes it, from
    // whenever one is known.
    void toolTipNamesTheWorkingQuickAddKey()
    {
        const QKeyCombination fallback(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space);
        // Set before init() and still shown by it; later changes rewrite the tooltip at once, and
        // nullopt drops the second line.
        service->setQuickAddKey(fallback);
        service->init();
        QCOMPARE(tray->toolTip, QStringLiteral(u"Карво\nБыстрая задача: Ctrl+Alt+Space"));
        service->setQuickAddKey(QKeyCombination(Qt::AltModifier, Qt::Key_Space));
        QCOMPARE(tray->toolTip, QStringLiteral(u"Карво\nБыстрая задача: Alt+Space"));
        service->setQuickAddKey(std::nullopt);
        QCOMPARE(tray->toolTip, QStringLiteral(u"Карво"));
    }

    void initFailureIsReportedAndAbsorbed_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("brokenIcon");
        QTest::addColumn<QString>("error");
        QTest::newRow("no tray") << false << false << "the desktop shows no system tray";
        QTest::newRow("icon fails") << true << true << "cannot load the icon";
    }
    void initFailureIsReportedAndAbsorbed()
    {
        QFETCH(bool, available);
        QFETCH(bool, brokenIcon);
        QFETCH(QString, error);
        tray->available = available;
        tray->brokenIcon = brokenIcon;
        // Starting from ready proves that a failing init() clears the flag rather than just
        // leaving it unset.
        service->setTrayReady(true);
        // ignoreMessage also makes the test fail if this exact debug line is never logged.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("TrayService.init failed: " + error));
        service->init();
        QVERIFY(!service->isTrayReady());
        // The menu's clicks are not followed either.
        QSignalSpy quit(service.get(), &TrayService::quitRequested);
        tray->click(QStringLiteral("quit"));
        QCOMPARE(quit.size(), 0);
    }

    void initWithoutTrayService()
    {
        // Built without a window manager, tray or clock; init() must log and stay not ready
        // instead of crashing.
        TrayService bare;
        QTest::ignoreMessage(QtDebugMsg, "TrayService.init failed: no tray icon service");
        bare.init();
        QVERIFY(!bare.isTrayReady());
    }

    void menu_data()
    {
        QTest::addColumn<QList<Task>>("day");
        QTest::addColumn<QList<Task>>("important");
        QTest::addColumn<QStringList>("expected");

        // t32 sits exactly at the 32-character limit; t33 is one over and keeps its first 30
        // characters ("a" to "3") plus an ellipsis.
        const QString t32 = QString(32, QLatin1Char('a'));
        const QString t33 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456");
        QTest::newRow("32 characters stay whole, 33 are cut to 30 and an ellipsis")
            << QList<Task>{task("a", t32, ClockTime{9, 5}), task("b", t33, ClockTime{14, 30})}
            << QList<Task>{}
            << QStringList{QStringLiteral(u"__today_header|Сегодня|off"), "open_a|  09:05  " + t32,
                           QStringLiteral(u"open_b|  14:30  abcdefghijklmnopqrstuvwxyz0123…")} +
                   kTail;

        QList<Task> important;
        for (int i = 1; i <= 7; ++i)
            important << task(QStringLiteral("i%1").arg(i), QStringLiteral("Imp %1").arg(i));
        // Done and trashed tasks sit among the first five, yet i1 to i5 are still listed, so
        // filtering happens before the limit of five.
        important.insert(1, task("done", "Done one", std::nullopt, TaskStatus::done));
        important.insert(2, task("trash", "Trashed one", std::nullopt, TaskStatus::todo, true));
        // Important rows are indented with five spaces, and a separator closes the block before
        // the day section.
        QStringList impLines{QStringLiteral(u"__imp_header|★  Важные|off")};
        for (int i = 1; i <= 5; ++i)
            impLines << QStringLiteral("open_i%1|     Imp %1").arg(i);
        impLines << QStringLiteral("---");
        QTest::newRow("7 important open tasks list 5; done and trashed never")
            << QList<Task>{} << important
            << impLines + QStringList{QStringLiteral(u"__empty|Нет задач на сегодня|off")} + kTail;

        // A done task appears in the day block with a check mark but is dropped from the important
        // list, leaving no important block at all. Untimed rows are padded with four figure spaces
        // and a punctuation space, matching the width of an "HH:MM" time.
        QTest::newRow("done mark, untimed indent, trashed day task left out")
            << QList<Task>{task("d", "Report", ClockTime{8, 0}, TaskStatus::done),
                           task("u", "Buy milk"),
                           task("x", "Gone", std::nullopt, TaskStatus::todo, true)}
            << QList<Task>{task("d", "Report", ClockTime{8, 0}, TaskStatus::done)}
            << QStringList{QStringLiteral(u"__today_header|Сегодня|off"),
                           QStringLiteral(u"open_d|  08:00  ✓  Report"),
                           QStringLiteral(u"open_u|  \u2007\u2007\u2008\u2007\u2007  Buy milk")} +
                   kTail;

        // The day view's order, whatever order the list came in; the server's titles on one
        // plain line.
        QTest::newRow("day block by start time, untimed last")
            << QList<Task>{task("u", "Later"), task("b", "Lunch", ClockTime{13, 0}),
                           task("a", "Standup", ClockTime{9, 30}),
                           task("c", "Coffee", ClockTime{9, 30})}
            << QList<Task>{}
            << QStringList{QStringLiteral(u"__today_header|Сегодня|off"),
                           QStringLiteral("open_a|  09:30  Standup"),
                           QStringLiteral("open_c|  09:30  Coffee"),
                           QStringLiteral("open_b|  13:00  Lunch"),
                           QStringLiteral(u"open_u|  \u2007\u2007\u2008\u2007\u2007  Later")} +
                   kTail;
        QTest::newRow("titles without breaks, controls or overrides")
            << QList<Task>{task("a", QStringLiteral(u"Pay\nrent\u202E now\x07"), ClockTime{8, 0})}
            << QList<Task>{task("i", QStringLiteral(u"\u2066Imp\u2069\r\none"))}
            << QStringList{QStringLiteral(u"__imp_header|★  Важные|off"),
                           QStringLiteral("open_i|     Imp one"), QStringLiteral("---"),
                           QStringLiteral(u"__today_header|Сегодня|off"),
                           QStringLiteral("open_a|  08:00  Pay rent now")} +
                   kTail;
    }
    void menu()
    {
        QFETCH(QList<Task>, day);
        QFETCH(QList<Task>, important);
        QFETCH(QStringList, expected);
        service->init();
        service->updateMenu(day, important);
        QCOMPARE(labels(tray->menu), expected);
        // The service's own menu() must be the same list it handed to the tray.
        QCOMPARE(service->menu(), tray->menu);
    }

    void shortenKeepsSurrogatePairsWhole()
    {
        // 29 letters, then a character outside the basic plane across the cut.
        const QString title = QString(29, QLatin1Char('x')) + QStringLiteral(u"😀") + "tail";
        // The emoji takes UTF-16 units 29 and 30 of a 35-unit title, so a 30-unit cut would split
        // it; the cut falls back to 29 units before the ellipsis.
        QCOMPARE(TrayService::_shorten(title),
                 QString(QString(29, QLatin1Char('x')) + QStringLiteral(u"…")));
    }

    // Only quit skips the window; it emits quitRequested instead. add_task both focuses and bumps
    // the openAddTask counter, and clicking a disabled header does nothing.
    void menuClicks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("toFront");
        QTest::addColumn<int>("openAddTask");
        QTest::addColumn<int>("quit");
        QTest::newRow("add task") << "add_task" << true << 1 << 0;
        QTest::newRow("open app") << "open_app" << true << 0 << 0;
        QTest::newRow("a task") << "open_t1" << true << 0 << 0;
        QTest::newRow("quit") << "quit" << false << 0 << 1;
        QTest::newRow("header") << "__today_header" << false << 0 << 0;
    }
    void menuClicks()
    {
        QFETCH(QString, key);
        QFETCH(bool, toFront);
        QFETCH(int, openAddTask);
        QFETCH(int, quit);
        service->init();
        QSignalSpy quitSpy(service.get(), &TrayService::quitRequested);
        tray->click(key);
        QCOMPARE(service->openAddTask(), openAddTask);
        QCOMPARE(quitSpy.size(), quit);
        QCOMPARE(window->calls.contains(QStringLiteral("focus")), toFront);
    }

    void bringToFrontKeepsOnTopBriefly()
    {
        window->minimized = true;
        service->bringToFront();
        // Always-on-top is raised before restore, show and focus and is dropped again by a timer.
        QCOMPARE(window->calls, (QStringList{"setAlwaysOnTop 1", "restore", "show", "focus"}));
        // At 149 ms the window is still on top; the flag clears exactly at 150 ms of fake time.
        clock->advance(149ms);
        QVERIFY(window->alwaysOnTop);
        clock->advance(1ms);
        QVERIFY(!window->alwaysOnTop);
        QVERIFY(!window->minimized);
    }

    void quickAddWindowAtTheTopRight()
    {
        QSignalSpy focus(service.get(), &TrayService::focusReadyChanged);
        service->activateQuickAdd();
        QVERIFY(service->quickAddMode());
        // The previous frame, taken from the fake window's starting bounds, is saved before the
        // window shrinks.
        QCOMPARE(service->savedSize().value_or(QSize()), QSize(1200, 800));
        QCOMPARE(service->savedPosition().value_or(QPoint()), QPoint(100, 80));
        // 1920 − 380 − 16 from the left, 40 below the top of the area (a 27 high panel).
        QCOMPARE(window->calls,
                 (QStringList{"setResizable 0", "setSize 380x248", "setPosition 1524,67"}));
        // Restore and show wait for a 50 ms settle delay; focusReady is bumped and
        // focusReadyChanged emitted only then.
        QCOMPARE(focus.size(), 0);
        clock->advance(50ms);
        QCOMPARE(window->calls.mid(3), (QStringList{"restore", "show"}));
        QCOMPARE(focus.size(), 1);
        QCOMPARE(service->focusReady(), 1);
    }

    void secondActivationKeepsTheFirstGeometry()
    {
        service->activateQuickAdd();
        clock->advance(50ms);
        window->calls.clear();
        // A second activation while quick-add is active is ignored: no window calls, the saved
        // frame is not overwritten by the small one, and focusReady stays 1.
        service->activateQuickAdd();
        clock->advance(50ms);
        QVERIFY(window->calls.isEmpty());
        QCOMPARE(service->savedSize().value_or(QSize()), QSize(1200, 800));
        QCOMPARE(service->savedPosition().value_or(QPoint()), QPoint(100, 80));
        QCOMPARE(service->focusReady(), 1);
    }

    void deactivateHidesAndRestores()
    {
        service->activateQuickAdd();
        clock->advance(50ms);
        window->calls.clear();
        // run() drives the coroutine to completion; the window is hidden first, then made
        // resizable again and put back to its saved size and position.
        run(service->deactivateQuickAdd());
        QVERIFY(!service->quickAddMode());
        QCOMPARE(window->calls,
                 (QStringList{"hide", "setResizable 1", "setSize 1200x800", "setPosition 100,80"}));
        // Shown again later: the old frame.
        QCOMPARE(window->bounds(), QRect(100, 80, 1200, 800));
        // The saved values stay.
        QCOMPARE(service->savedSize().value_or(QSize()), QSize(1200, 800));
    }

    // Escape within the settle time: the window is not shown afterwards.
    void deactivateBeforeTheWindowIsShown()
    {
        service->activateQuickAdd();
        // Deactivating within the 50 ms settle time cancels the pending restore and show.
        run(service->deactivateQuickAdd());
        window->calls.clear();
        clock->advance(50ms);
        QVERIFY(window->calls.isEmpty());
        QVERIFY(!window->visible);
    }

    void closeLeavesQuickAddWithoutHiding_data()
    {
        QTest::addColumn<bool>("quickAdd");
        QTest::newRow("in quick-add mode") << true;
        QTest::newRow("normal") << false;
    }
    void closeLeavesQuickAddWithoutHiding()
    {
        QFETCH(bool, quickAdd);
        if (quickAdd) {
            service->activateQuickAdd();
            clock->advance(50ms);
        }
        window->calls.clear();
        // Restores the frame without a hide call; outside quick-add it makes no window calls at
        // all.
        run(service->cancelQuickAddOnClose());
        QVERIFY(!service->quickAddMode());
        const QStringList restored{"setResizable 1", "setSize 1200x800", "setPosition 100,80"};
        QCOMPARE(window->calls, quickAdd ? restored : QStringList());
    }

    void openAppInQuickAddShowsTheFullApp()
    {
        service->init();
        service->activateQuickAdd();
        clock->advance(50ms);
        window->calls.clear();
        // open_app in quick-add mode leaves it first, restoring the saved frame as the first three
        // calls, and the window ends up visible and resizable.
        tray->click(QStringLiteral("open_app"));
        QVERIFY(!service->quickAddMode());
        QCOMPARE(window->calls.mid(0, 3),
                 (QStringList{"setResizable 1", "setSize 1200x800", "setPosition 100,80"}));
        QVERIFY(window->visible);
        QVERIFY(window->resizable);
    }
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestTrayService)
#include "test_tray_service.moc"
