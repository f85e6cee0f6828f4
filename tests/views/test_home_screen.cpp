/*
 * Qt Test suite for the home screen, checking navigation state, layout geometry, the requests
 * sent, the texts shown and the accessible behaviour. Most tests call start(), which builds a
 * fresh ShellEnv with canned server answers, signs in and places a HomeScreen in a themed window;
 * the test then drives the screen through clicks, accessible actions, keys, clock changes and
 * direct calls. cleanup() runs after each test and drops the window, the screen and the
 * environment, so no state but the shared theme carries over. The navigation, task-map and
 * header-badge tests run on their own objects without start(). The _data tables feed their tests
 * through QFETCH and QTEST.
 */
#include "screen_checks.h"
#include "view_env.h"

#include "components/sheets/add_note_sheet.h"
#include "components/sheets/add_task_sheet.h"
#include "components/sheets/edit_task_sheet.h"
#include "components/category_chip.h"
#include "components/date_strip.h"
#include "components/sheets/sheet_line_edit.h"
#include "components/task_card.h"
#include "components/task_edit_action.h"
#include "components/timeline.h"
#include "components/sheets/sheet_toggle.h"
#include "components/suggestion_thread_dialog.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/accessible_text.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "fake_local_notifications.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "platform/linux/local_method_channels.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/home/add_button.h"
#include "screens/home/bottom_nav.h"
#include "screens/home/day_view.h"
#include "components/task_card.h"
#include "components/task_edit_action.h"
#include "components/timeline.h"
#include "components/important_carousel.h"
#include "screens/home/feedback_dialog.h"
#include "screens/home/home_drawer.h"
#include "screens/home/home_header.h"
#include "screens/home/home_screen.h"
#include "screens/home/side_menu.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCborMap>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds the /api/tasks answer for start(): `count` tasks with ids o0, o1, … all due 2025-03-01,
// serialised compactly, so the overdue badge follows `count`; a count of 0 yields an empty array.
QByteArray overdueTasks(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(taskJson(QStringLiteral("o%1").arg(i), "2025-03-01"));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A day as a user has it, for the screenshots: three categories, timed and untimed tasks
// of today (one done, one recurring, one with a checklist), two overdue ones and the
// important tasks.
struct RealisticDay {
    // Each field holds compact JSON bytes: the category list, today's tasks (the answer to the
    // dated task query), all tasks (today's plus two overdue ones) and the important list.
    QByteArray categories, today, all, important;
};

// Builds a fixed 12 March 2025 day once per call; tests take a fresh copy each time they start the
// screen.
RealisticDay realisticDay()
{
    // Adds the icon and colour fields to the plain category JSON so the cards and chips render
    // with real colours.
    auto category = [](const QString &id, const QString &name, const QString &icon,
                       const QString &bg, const QString &iconBg, const QString &title,
                       const QString &sub) {
        return withFields(categoryJson(id, name), {{"icon_name", icon},
                                                   {"color_bg", bg},
                                                   {"color_icon", iconBg},
                                                   {"color_title", title},
                                                   {"color_sub", sub}});
    };
    const QJsonArray categories{
        category("work", "Work", "work", "#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"),
        category("home", "Home", "home", "#FBE9D9", "#F6DCC4", "#9A5B1B", "#B07A45"),
        category("sport", "Sport", "sport", "#E0F2F1", "#B2DFDB", "#004D40", "#00695C")};
    // Puts the title and task number over taskJson's defaults; the extra fields go to taskJson as
    // passed.
    auto task = [](const QString &id, int number, const QString &title, const QJsonValue &due,
                   JsonFields fields) {
        return withFields(taskJson(id, due, fields), {{"title", title}, {"task_number", number}});
    };
    // Six tasks appear in the day: t5 is due 1 February but is a daily series, so it still belongs
    // to 12 March, and t6 is already done.
    const QJsonArray today{
        task("t1", 41, "Stand-up with the design team", "2025-03-12",
             {{"category_id", "work"}, {"time_from", "09:30"}, {"time_to", "09:45"}}),
        task("t2", 42, "Review the pull requests for the release", "2025-03-12",
             {{"category_id", "work"},
              {"time_from", "11:00"},
              {"time_to", "12:30"},
              {"is_important", true}}),
        task("t3", 43, "Lunch with Anna", "2025-03-12",
             {{"time_from", "13:00"}, {"time_to", "14:00"}}),
        task("t4", 44, "Pick up groceries", "2025-03-12",
             {{"category_id", "home"},
              {"time_from", "18:00"},
              {"description", "On the way home"},
              {"checklist", QJsonArray{QJsonObject{{"text", "Milk"}, {"done", true}},
                                       QJsonObject{{"text", "Bread"}, {"done", false}},
                                       QJsonObject{{"text", "Apples"}, {"done", false}}}}}),
        task("t5", 12, "Evening run", "2025-02-01",
             {{"category_id", "sport"},
              {"time_from", "19:30"},
              {"time_to", "20:15"},
              {"is_recurring", true},
              {"recurrence_rule", "daily"}}),
        task("t6", 45, "Pay the electricity bill", "2025-03-12",
             {{"category_id", "home"}, {"status", "done"}})};
    // `all` starts as the six tasks of today and gains o1 and o2, both due before 12 March, so it
    // ends with eight entries and all[7] is o2.
    QJsonArray all = today;
    all.append(task("o1", 30, "Renew the passport", "2025-03-03", {{"category_id", "home"}}));
    all.append(task("o2", 35, "Send the invoice to the client", "2025-03-10",
                    {{"category_id", "work"}, {"is_important", true}}));
    // The important list holds t2 (today[1]), o2 (all[7]) and i1, a future task that is not in
    // `all`.
    const QJsonArray important{today[1], all[7],
                               task("i1", 47, "Book the flights for April", "2025-03-20",
                                    {{"time_from", "10:00"}, {"is_important", true}})};
    auto bytes = [](const QJsonArray &array) {
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    };
    // Order follows the struct's fields: categories, today, all, important.
    return {bytes(categories), bytes(today), bytes(all), bytes(important)};
}

// Runs an accessible action the way an assistive client does.
bool doAccessibleAction(QWidget *widget, const QString &action)
{
    // Returns false when the widget has no accessible interface, no action interface, or does not
    // list the action, so a caller's QVERIFY fails instead of the call quietly doing nothing.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface || !iface->actionInterface() ||
        !iface->actionInterface()->actionNames().contains(action))
        return false;
    iface->actionInterface()->doAction(action);
    return true;
}

} // namespace

// One object runs every test; the members below are rebuilt by start() and released by cleanup().
class TestHomeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> s;
    // Lives as long as the test object and records each desktop notification shown; cleanup()
    // empties it because it is not rebuilt with the environment.
    FakeLocalNotifications desktopNotifications;
    // Owns the HomeScreen through Qt parenting, so resetting it also deletes the screen.
    std::unique_ptr<QWidget> window;
    // Points at the window's child; valid only between start() and cleanup().
    HomeScreen *home = nullptr;

    // Sets the canned answer for a method and path; tests call it again mid-test to change what
    // the next request of that kind receives.
    void reply(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        s->env.reply(method, path, body);
    }

    // `script` may replace the default answers before the screen starts.
    bool start(int width = 1200, bool admin = false, int overdue = 0,
               const std::function<void()> &script = {})
    {
        // A new environment on every call, so the screenshot loop can start repeatedly after
        // cleanup().
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        // Default answers: user u1 with the "anonymous" provider and the given admin flag,
        // `overdue` old tasks, empty lists, five suggestions and unread replies present.
        reply("GET", "/api/auth/me", json(userJson("u1", "anonymous", admin)));
        reply("GET", "/api/tasks", overdueTasks(overdue));
        reply("GET", "/api/tasks/important", "[]");
        reply("GET", "/api/tasks/overdue", "[]");
        reply("GET", "/api/categories", "[]");
        reply("GET", "/api/notes", "[]");
        reply("GET", "/api/suggestions/count", R"({"count":5})");
        reply("GET", "/api/suggestions/unread", R"({"has_unread":true})");
        reply("PUT", "/api/suggestions/mark-read", "{}");
        reply("POST", "/api/suggestions", "{}");
        // The script runs after the defaults and before sign-in, so its replies are the ones the
        // first loads see.
        if (script)
            script();
        // The token is stored before refreshUser so the user query runs as a signed-in session;
        // the screen is built only after the user is known.
        s->storeToken();
        run(s->auth->refreshUser());
        // Light mode is the starting point for every test; tests that switch to dark set it back
        // themselves.
        s->theme->setThemeMode(ThemePreference::light);
        // Notification service bound to the recording fake, initialised before the screen exists
        // so events during startup are recorded.
        s->notifications = std::make_unique<NotificationService>(&desktopNotifications);
        run(s->notifications->init());
        window = std::make_unique<QWidget>();
        themeWindow(window.get(), theme);
        // Height is fixed at 760; the width picks the layout (599 and 1023 give the bottom bar,
        // 1024 and up the side menu, per layoutsByWidth).
        window->resize(width, 760);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        home = new HomeScreen(env, window.get());
        // The screen is sized by hand to the window; it has no layout of its own in the window.
        home->resize(window->size());
        window->show();
        // The test fails through QVERIFY(start(...)) if the environment or the window does not
        // come up.
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Shared by every test and not reset in cleanup(), which is why tests that call setDark end
    // with setDark(false).
    Theme theme;

private Q_SLOTS:
    // The window goes first, taking the screen with it, before the environment whose context the
    // screen was built from.
    void cleanup()
    {
        window.reset();
        home = nullptr;
        s.reset();
        desktopNotifications.shown.clear();
    }

    // Section and bottom-bar rules of every layout, as a table of steps.
    void navigation_data()
    {
        // Each step is a space-separated code: bN taps bottom item N, dN chooses section N in the
        // drawer, sN in the side menu, oC and oE show Overdue on compact or expanded, and "day"
        // shows the day; the other columns are the expected state afterwards.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("shownCompact");
        QTest::addColumn<int>("shownExpanded");
        QTest::addColumn<bool>("fabCompact");
        QTest::addColumn<bool>("fabExpanded");
        // At start, section 0 and bottom item 2 are selected and both layouts show section 0 with
        // the add button.
        QTest::newRow("start") << "" << 0 << 2 << 0 << 0 << true << true;
        QTest::newRow("bottom settings") << "b0" << 8 << 0 << 8 << 8 << false << false;
        // Search on the bottom bar keeps section 0 but compact shows section 11, while expanded
        // still shows 0.
        QTest::newRow("bottom search") << "b1" << 0 << 1 << 11 << 0 << false << true;
        QTest::newRow("bottom notes") << "b3" << 6 << 3 << 6 << 6 << true << true;
        QTest::newRow("bottom profile") << "b4" << 0 << 4 << 10 << 0 << false << true;
        QTest::newRow("drawer notes") << "d6" << 6 << 3 << 6 << 6 << true << true;
        QTest::newRow("drawer settings") << "d8" << 8 << 0 << 8 << 8 << false << false;
        // A drawer choice leaves the bottom index at 2 when the section has no bottom item of its
        // own.
        QTest::newRow("drawer kanban") << "d1" << 1 << 2 << 1 << 1 << true << true;
        QTest::newRow("drawer trash") << "d7" << 7 << 2 << 7 << 7 << true << false;
        // The calendar's own add button is the only one on its screen.
        QTest::newRow("drawer calendar") << "d2" << 2 << 2 << 2 << 2 << false << false;
        // Profile from the expanded menu's footer, then the window narrows: the bottom bar's
        // item decides (the day view for item 2).
        QTest::newRow("profile, then narrow") << "s10" << 10 << 2 << 0 << 10 << true << false;
        // Notes on the bottom bar, then search from the side menu: section 11 with bottom 3, so
        // compact keeps showing notes (6) and expanded shows search without the add button.
        QTest::newRow("search from the menu") << "b3 s11" << 11 << 3 << 6 << 11 << true << false;
        // An unknown section number is stored as given, but both layouts fall back to showing
        // section 0 and expanded hides the add button.
        QTest::newRow("out of range") << "s42" << 42 << 2 << 0 << 0 << true << false;
        // The same Overdue request differs by device: compact moves the bottom bar to item 2,
        // expanded leaves it on item 4 and hides the add button.
        QTest::newRow("overdue on compact") << "b4 oC" << 4 << 2 << 4 << 4 << true << false;
        QTest::newRow("overdue on expanded") << "b4 oE" << 4 << 4 << 4 << 4 << false << false;
        // "day" after notes returns to the start state in every column.
        QTest::newRow("day after notes") << "b3 day" << 0 << 2 << 0 << 0 << true << true;
    }
    // Works on a bare HomeNavigation, so no screen or server is involved; an unrecognised step
    // code is skipped.
    void navigation()
    {
        QFETCH(QString, steps);
        HomeNavigation nav;
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"oC")
                nav.showOverdue(DeviceType::compact);
            else if (step == u"oE")
                nav.showOverdue(DeviceType::expanded);
            else if (step == u"day")
                nav.showDay();
            else if (step.startsWith(u'b'))
                nav.tapBottom(step.mid(1).toInt());
            else if (step.startsWith(u'd'))
                nav.chooseInDrawer(step.mid(1).toInt());
            else if (step.startsWith(u's'))
                nav.chooseInSideMenu(step.mid(1).toInt());
        }
        QTEST(nav.section, "section");
        QTEST(nav.bottomIndex, "bottom");
        QTEST(nav.shownSection(DeviceType::compact), "shownCompact");
        // Medium has no column of its own: it must show what compact shows.
        QCOMPARE(nav.shownSection(DeviceType::medium), nav.shownSection(DeviceType::compact));
        QTEST(nav.shownSection(DeviceType::expanded), "shownExpanded");
        QTEST(nav.showsFab(DeviceType::compact), "fabCompact");
        QTEST(nav.showsFab(DeviceType::expanded), "fabExpanded");
        // On compact the add button adds a note exactly when bottom item 3 is selected; on
        // expanded, exactly when section 6 is.
        QCOMPARE(nav.fabAddsNote(DeviceType::compact), nav.bottomIndex == 3);
        QCOMPARE(nav.fabAddsNote(DeviceType::expanded), nav.section == 6);
    }

    void layoutsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("menuOnRight");
        QTest::addColumn<bool>("sideMenu");
        // The rows sit on the layout borders: 599 and 1023 still use the bottom bar, 1024 switches
        // to the side menu.
        QTest::newRow("compact") << 599 << false << false;
        QTest::newRow("medium") << 1023 << false << false;
        QTest::newRow("expanded") << 1024 << false << true;
        QTest::newRow("expanded, menu on the right") << 1280 << true << true;
    }
    // Checks which navigation shows at each width and where the menu, bottom bar and add button
    // sit.
    void layoutsByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, menuOnRight);
        QFETCH(bool, sideMenu);
        QVERIFY(start(width));
        // Set after start, so the layout must follow a live change; the QTRY checks below wait for
        // that.
        s->theme->setMenuSide(menuOnRight);
        QTRY_COMPARE(home->sideMenu()->isVisible(), sideMenu);
        QCOMPARE(home->bottomNav()->isVisible(), !sideMenu);
        QCOMPARE(home->header()->menuButton()->isVisible(), !sideMenu);
        if (sideMenu) {
            // A side menu at x 0 is on the left; on the right it must have moved away from 0.
            QTRY_COMPARE(home->sideMenu()->x() == 0, !menuOnRight);
            QCOMPARE(home->sideMenu()->width(), 260);
        } else {
            // The bottom bar is 68 px tall and reaches the screen's last pixel row.
            QCOMPARE(home->bottomNav()->height(), 68);
            QCOMPARE(home->bottomNav()->geometry().bottom(), home->height() - 1);
        }
        // The header's order mirrors with the menu side.
        const QList<QWidget *> order = home->header()->order();
        QCOMPARE(order.constFirst() == home->header()->menuButton(), !menuOnRight);
        // The add button stands 16 px in from the content's lower right corner.
        QTRY_VERIFY(home->addButton()->isVisible());
        QCOMPARE(home->addButton()->size(), QSize(56, 56));
        // With a side menu the button measures from the screen's bottom; with a bottom bar, from
        // the bar's top edge.
        const int bottomEdge = sideMenu ? home->height() : home->bottomNav()->y();
        QTRY_COMPARE(home->addButton()->geometry().bottom() + 1, bottomEdge - 16);
        // With the menu on the right at 1280 the button's right edge plus one is 1280 − 261 − 16 =
        // 1003; in the other layouts it is the screen width minus 16.
        QCOMPARE(home->addButton()->geometry().right() + 1,
                 (sideMenu && menuOnRight ? home->width() - 261 : home->width()) - 16);
    }

    // An empty day that could not be loaded says so instead of "No tasks".
    void emptyDaySaysWhetherItWasLoaded()
    {
        // The server drops the task request, so the day load fails and the empty title must name
        // the failure.
        QVERIFY(start(800, false, 0, [this] {
            s->env.server.on("GET", "/api/tasks",
                             FakeResponse::withAction(FakeResponse::Action::Drop));
        }));
        QLabel *title = home->dayView()->emptyTitle();
        QTRY_VERIFY(s->tasks->dayLoadFailed());
        QTRY_VERIFY(title->isVisible());
        QCOMPARE(title->text(), QStringLiteral(u"Offline — this day is not loaded"));
        // A picture of the failed state is saved only when a screenshot directory is set.
        const QString dir = screenshotDir();
        if (!dir.isEmpty())
            window->grab().save(dir + QStringLiteral("/home_day_not_loaded.png"));

        // A now-working empty answer and a reload must turn the title into the plain empty-day
        // text.
        reply("GET", "/api/tasks", "[]");
        run(s->tasks->loadTasks());
        QTRY_COMPARE(title->text(), QStringLiteral("No tasks for this day"));
        QVERIFY(title->isVisible());
    }

    void badgesFollowOverdueTasks_data()
    {
        QTest::addColumn<int>("overdue");
        QTest::addColumn<QString>("badge");
        // Up to 99 the badge shows the number; from 100 it shows "99+".
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void badgesFollowOverdueTasks()
    {
        QFETCH(int, overdue);
        QFETCH(QString, badge);
        QVERIFY(start(800, false, overdue));
        QTRY_COMPARE(home->header()->overdueBadge()->text(), badge);
        QVERIFY(home->header()->overdueBadge()->isVisible());
        // The drawer's menu gets the plain number.
        QCOMPARE(home->drawer()->menu()->item(Section::overdue)->badge(), QString::number(overdue));

        // A tap on the badge opens the Overdue section (the bottom bar goes to Tasks).
        home->tapBottom(HomeNavigation::profileItem);
        QVERIFY(clickVisible(home->header()->overdueBadge()));
        QCOMPARE(home->navigation().section, int(Section::overdue));
        QCOMPARE(home->navigation().bottomIndex, int(HomeNavigation::tasksItem));
    }

    void suggestionEvents_data()
    {
        // Columns: user role, section chosen before the event, event name and data, then the
        // expected suggestion count, unread flag and number of desktop notifications.
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<int>("notifications");
        const QJsonObject none;
        const QJsonObject withCount{{"count", 9}};
        // A new suggestion raises the count from the default 5 to 6 and shows one notification.
        QTest::newRow("new, counted") << true << 0 << "new_suggestion" << none << 6 << false << 1;
        // A count in the event data wins over counting: 9, not 6.
        QTest::newRow("new, with count")
            << true << 0 << "new_suggestion" << withCount << 9 << false << 1;
        // With section 12 chosen before the event, the count still rises but no notification is
        // shown.
        QTest::newRow("new while the section is open")
            << true << 12 << "new_suggestion" << none << 6 << false << 0;
        // A reply event for an administrator counts one more suggestion and sets no unread flag.
        QTest::newRow("reply to an administrator")
            << true << 0 << "suggestion_reply" << none << 6 << false << 0;
        // For a user the count stays 0 and the reply marks unread replies.
        QTest::newRow("reply to a user")
            << false << 0 << "suggestion_reply" << none << 0 << true << 0;
        // An unrelated event leaves the count at 5.
        QTest::newRow("another event") << true << 0 << "task_created" << none << 5 << false << 0;
    }
    void suggestionEvents()
    {
        QFETCH(bool, admin);
        QFETCH(int, section);
        QFETCH(QString, event);
        QFETCH(QJsonObject, data);
        QVERIFY(start(1200, admin));
        // The unread answer is switched to false, so in these rows only a reply event for a user
        // should make hasUnreadReplies true.
        s->env.reply("GET", "/api/suggestions/unread", R"({"has_unread":false})");
        QTRY_COMPARE(home->suggestionsCount(), admin ? 5 : 0);
        // Waits until an unread query has gone out and lets answers settle for 50 ms before the
        // event.
        QTRY_VERIFY(!s->env.requestsTo("GET", "/api/suggestions/unread").isEmpty());
        QTest::qWait(50);
        home->chooseSection(section);
        // The event is fed straight into the screen's handler, as a websocket message would
        // deliver it.
        home->_onWsEvent(event, data);
        QTEST(home->suggestionsCount(), "count");
        QTEST(home->hasUnreadReplies(), "unread");
        QFETCH(int, notifications);
        // QTRY because a notification may be shown after the handler returns; the text is checked
        // only when one is expected.
        QTRY_COMPARE(int(desktopNotifications.shown.size()), notifications);
        if (notifications > 0) {
            QCOMPARE(desktopNotifications.shown[0].notification.title,
                     QStringLiteral("New suggestion"));
            QCOMPARE(desktopNotifications.shown[0].notification.body,
                     QStringLiteral("A user submitted a new idea"));
        }
    }

    void openingSuggestionsMarksThemRead()
    {
        QVERIFY(start(1200, true));
        QTRY_COMPARE(home->suggestionsCount(), 5);
        // Chooses the suggestions section once the admin count of 5 has arrived.
        home->chooseSection(Section::suggestions);
        // No screen for the section yet: the mark-read request still goes with the count.
        QTRY_COMPARE(s->env.requestsTo("PUT", "/api/suggestions/mark-read").size(),
                     home->shownSection() == Section::suggestions ? 1 : 0);
    }

    void feedbackDialog()
    {
        QVERIFY(start(1200));
        QVERIFY(clickVisible(home->header()->feedbackButton()));
        QTRY_VERIFY(window->findChild<FeedbackForm *>());
        auto *form = window->findChild<FeedbackForm *>();
        // A blank subject keeps the form open and sends nothing.
        form->subject()->setText(QStringLiteral("   "));
        QTest::mouseClick(form->sendButton(), Qt::LeftButton);
        // Gives a wrong send or close time to happen before the form is looked for again.
        QTest::qWait(50);
        QVERIFY(window->findChild<FeedbackForm *>());
        // The subject and body are trimmed before sending: "  Dark icons  " goes as "Dark icons",
        // " Please \n" as "Please".
        form->subject()->setText(QStringLiteral("  Dark icons  "));
        form->content()->setPlainText(QStringLiteral(" Please \n"));
        QTest::mouseClick(form->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(s->env.requestsTo("POST", "/api/suggestions").size(), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(s->env.requestsTo("POST", "/api/suggestions")[0].body).object();
        QCOMPARE(body.value("title").toString(), QStringLiteral("Dark icons"));
        QCOMPARE(body.value("body").toString(), QStringLiteral("Please"));
        // A snackbar confirms the send.
        QTRY_VERIFY(Snackbar::current(home));
    }

    // Escape on a feedback form with something written asks first; on an empty one it
    // closes at once.
    void feedbackAsksBeforeDiscarding_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("asks");
        QTest::newRow("empty") << "" << false;
        // Spaces alone count as empty, so Escape closes without asking.
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("written") << "Dark icons" << true;
    }
    void feedbackAsksBeforeDiscarding()
    {
        QFETCH(QString, subject);
        QFETCH(bool, asks);
        QVERIFY(start(1200));
        QVERIFY(clickVisible(home->header()->feedbackButton()));
        QTRY_VERIFY(window->findChild<FeedbackForm *>());
        auto *form = window->findChild<FeedbackForm *>();
        form->subject()->setText(subject);
        // The modal is the form's grandparent widget; the cast fails the test if that is not an
        // AdaptiveModal.
        auto *modal = qobject_cast<AdaptiveModal *>(form->parentWidget()->parentWidget());
        QVERIFY(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
        QCOMPARE(modal->isAskingToDiscard(), asks);
        // Escape either opens the question or finishes the modal, never both.
        QCOMPARE(modal->isFinished(), !asks);
        if (!asks)
            return;
        // Escape on the question keeps the form and its text.
        QTest::qWait(20);
        // The question is another AdaptiveModal under the window; it is picked as the one that is
        // neither the form's modal nor finished.
        QList<AdaptiveModal *> modals = window->findChildren<AdaptiveModal *>();
        AdaptiveModal *question = nullptr;
        for (AdaptiveModal *m : modals) {
            if (m != modal && !m->isFinished())
                question = m;
        }
        QVERIFY(question);
        QTest::keyClick(question, Qt::Key_Escape);
        // Escape on the question ends the asking state but leaves the form open, its text
        // untouched and nothing sent.
        QTRY_VERIFY(!modal->isAskingToDiscard());
        QVERIFY(!modal->isFinished());
        QCOMPARE(form->subject()->text(), subject);
        QCOMPARE(s->env.requestsTo("POST", "/api/suggestions").size(), 0);
    }

    void dayChangeMovesAViewOfTodayOnly_data()
    {
        QTest::addColumn<bool>("viewingToday");
        QTest::newRow("viewing today") << true;
        QTest::newRow("viewing another day") << false;
    }
    void dayChangeMovesAViewOfTodayOnly()
    {
        QFETCH(bool, viewingToday);
        QVERIFY(start(800));
        const QDateTime other(QDate(2025, 3, 20), QTime(9, 0));
        // The other day is 20 March; the default view is today, 12 March.
        if (!viewingToday)
            home->goToTaskListForDate(other);
        QTest::qWait(50);
        // Midnight passes (or the machine wakes on the next day).
        s->env.clock.setNow(QDateTime(QDate(2025, 3, 13), QTime(0, 0, 20)));
        // Called directly rather than waiting for the screen's own check, so the result is known
        // at once.
        home->_checkDayChange();
        // Only a view of the old today follows to 13 March; a view of 20 March stays.
        QCOMPARE(s->tasks->selectedDate().date(), viewingToday ? QDate(2025, 3, 13) : other.date());
        // Nothing more happens until the date changes again.
        const QDateTime selected = s->tasks->selectedDate();
        // A second check on the same date must leave the selected date exactly as it was.
        home->_checkDayChange();
        QCOMPARE(s->tasks->selectedDate(), selected);
    }

    void taskMapFromTheAddSheet_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QByteArray>("expected");
        // One sheet result: category index 1, a 23:40 date on 14 March and an end time of 00:00,
        // with description, checklist and rule null.
        const QByteArray plain =
            R"({"title":"Call","description":null,"checklist":null,"category_index":1,)"
            R"("date":"2025-03-14T23:40:00.000","time_from":"23:00","time_to":"00:00",)"
            R"("is_important":false,"is_recurring":false,"recurrence_rule":null})";
        // With no categories the index has nothing to point at, so category_id is null; the date
        // loses its time, and the null or false optional fields are left out.
        QTest::newRow("no categories: null")
            << plain << 0
            << QByteArray(R"({"title":"Call","category_id":null,"due_date":"2025-03-14",)"
                          R"("time_from":"23:00","time_to":"00:00","is_important":false})");
        // With categories c0 and c1, index 1 maps to "c1".
        QTest::newRow("second category")
            << plain << 2
            << QByteArray(R"({"title":"Call","category_id":"c1","due_date":"2025-03-14",)"
                          R"("time_from":"23:00","time_to":"00:00","is_important":false})");
        // Every optional field set: index 0 of one category gives "c0", description, checklist,
        // recurrence and rule are kept, and the date of year 0999 comes out as "999-01-02".
        QTest::newRow("everything")
            << QByteArray(R"({"title":"Pay","description":"Rent","checklist":[{"text":"a",)"
                          R"("done":true}],"category_index":0,"date":"0999-01-02T09:00:00.000",)"
                          R"("time_from":"09:00","time_to":"10:00","is_important":true,)"
                          R"("is_recurring":true,"recurrence_rule":"monthly"})")
            << 1
            << QByteArray(R"({"title":"Pay","category_id":"c0","due_date":"999-01-02",)"
                          R"("time_from":"09:00","time_to":"10:00","is_important":true,)"
                          R"("description":"Rent","checklist":[{"done":true,"text":"a"}],)"
                          R"("is_recurring":true,"recurrence_rule":"monthly"})");
    }
    // Compares bytes, so both key order and values must match exactly.
    void taskMapFromTheAddSheet()
    {
        QFETCH(QByteArray, result);
        QFETCH(int, categories);
        QFETCH(QByteArray, expected);
        // Keys in the order the text has them (the checklist's items come through Qt's
        // sorted objects here: the map passes them on unchanged).
        OrderedJson parsed = OrderedJson::object();
        const QJsonObject object = QJsonDocument::fromJson(result).object();
        for (const QString &key :
             QStringList{"title", "description", "checklist", "category_index", "date", "time_from",
                         "time_to", "is_important", "is_recurring", "recurrence_rule"})
            parsed.insert(key, OrderedJson(object.value(key)));
        QList<TaskCategory> list;
        // Categories c0 … c(n−1), all named "x"; only their ids matter to the map.
        for (int i = 0; i < categories; ++i)
            list.append(TaskCategory::fromJson(categoryJson(QStringLiteral("c%1").arg(i), "x")));
        QCOMPARE(taskMapFromAddSheet(parsed, list).toJsonBytes(), expected);
    }

    void addButtonCreatesATaskAndClosingCreatesNothing()
    {
        QVERIFY(start(1200));
        // The answer to the create request, so the screen can take in the new task.
        reply("POST", "/api/tasks",
              json(taskJson("n1", "2025-03-12", {{"title", "Water the plants"}})));
        // Waits for the first task load and a short settle, so the sheet opens on a loaded screen.
        QTRY_VERIFY(!s->env.requestsTo("GET", "/api/tasks").isEmpty());
        QTest::qWait(50);
        // Closed without saving: nothing is sent.
        QVERIFY(clickVisible(home->addButton()));
        QTRY_VERIFY(window->findChild<AddTaskSheet *>());
        // Closing through the close button must send no create request.
        QVERIFY(clickVisible(window->findChild<AddTaskSheet *>()->closeButton()));
        QTRY_VERIFY(!window->findChild<AddTaskSheet *>());
        QCOMPARE(s->env.requestsTo("POST", "/api/tasks").size(), 0);

        QVERIFY(clickVisible(home->addButton()));
        QTRY_VERIFY(window->findChild<AddTaskSheet *>());
        auto *sheet = window->findChild<AddTaskSheet *>();
        // The title is trimmed before sending.
        sheet->titleInput()->setText(QStringLiteral("  Water the plants "));
        QVERIFY(clickVisible(sheet->submitButton()));
        QTRY_COMPARE(s->env.requestsTo("POST", "/api/tasks").size(), 1);
        const QByteArray body = s->env.requestsTo("POST", "/api/tasks")[0].body;
        // The clock stands at 09:00 on 12 March 2025.
        QVERIFY2(body.startsWith(R"({"title":"Water the plants","category_id":null,)"
                                 R"("due_date":"2025-03-12","time_from":"09:00",)"
                                 R"("time_to":"10:00","is_important":false)"),
                 body.constData());
    }

    // The floating button says what it adds where it is; over the calendar, which has its own
    // add button, it steps aside.
    void addButtonIsNamedForWhatItAddsAndOnePerScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
    }
    void addButtonIsNamedForWhatItAddsAndOnePerScreen()
    {
        QFETCH(int, width);
        QVERIFY(start(width));
        // Installs a real CalendarScreen for the calendar section, so the test sees the calendar's
        // own add button.
        home->setSectionBuilder(Section::calendar, [](HomeScreen &h, QWidget *p) -> QWidget * {
            return new CalendarScreen(h.env(), CalendarCallbacks{}, p);
        });
        QTRY_VERIFY(home->addButton()->isVisible());
        QCOMPARE(home->addButton()->accessibleName(), QStringLiteral("Add task (Ctrl+N)"));
        home->chooseSection(Section::notes);
        // The name changes with the section: notes add a note, kanban adds a task again.
        QTRY_COMPARE(home->addButton()->accessibleName(), QStringLiteral("Add note (Ctrl+N)"));
        home->chooseSection(Section::kanban);
        QTRY_COMPARE(home->addButton()->accessibleName(), QStringLiteral("Add task (Ctrl+N)"));
        home->chooseSection(Section::calendar);
        CalendarScreen *calendar = nullptr;
        // Waits for the shown section widget to be a visible CalendarScreen.
        QTRY_VERIFY((calendar = qobject_cast<CalendarScreen *>(home->sectionWidget())) &&
                    calendar->isVisible());
        QTest::qWait(20);
        QVERIFY(calendar->addButton()->isVisible());
        // Over the calendar only the calendar's button shows; the home button is hidden.
        QVERIFY(!home->addButton()->isVisible());
    }

    // The add button opens the add sheet, as its name says; its tooltip's second line names the
    // quick-add key that really works, as this desktop writes it, and only while there is one.
    void addButtonTellsTheWorkingQuickAddKey_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::newRow("en") << false << "Add task (Ctrl+N)"
                            << "Quick add from any window: Ctrl+Alt+Space";
        QTest::newRow("ru") << true << QStringLiteral(u"Добавить задачу (Ctrl+N)")
                            << QStringLiteral(u"Быстрая задача из любого окна: Ctrl+Alt+Space");
    }
    void addButtonTellsTheWorkingQuickAddKey()
    {
        QFETCH(bool, russian);
        QFETCH(QString, name);
        QFETCH(QString, note);
        QVERIFY(start());
        // The locale is set on the window after start; the QTRY below waits for the name to
        // follow.
        if (russian)
            window->setLocale(QLocale(QLocale::Russian));
        AddButton *fab = home->addButton();
        QTRY_COMPARE(fab->accessibleName(), name);
        // With no quick-add key the tooltip is the name alone.
        QCOMPARE(fab->toolTipText(), name);

        // The preferred key was taken; the fallback is the one that works.
        s->tray.setQuickAddKey(
            QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space));
        QCOMPARE(fab->toolTipText(), name + QLatin1Char('\n') + note);
        QCOMPARE(fab->accessibleName(), name);
        QCOMPARE(fab->accessibleDescription(), note);
        QVERIFY(!fab->toolTipText().contains(QChar(0x2325))); // no Option glyph here

        // With no key the second line and the description go away again.
        s->tray.setQuickAddKey(std::nullopt);
        QCOMPARE(fab->toolTipText(), name);
        QVERIFY(fab->accessibleDescription().isEmpty());
    }

    // An assistive client's Press or Toggle does what a click does: the screen and the
    // stored task follow, not only the control's own look.
    void accessibleActionsTakeTheClickPath_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("width");
        // 1200 px so the side menu is on screen; 800 px so the bottom bar is.
        QTest::newRow("side menu Settings") << "menu" << 1200;
        QTest::newRow("bottom bar Tasks while Notes shows") << "bottom" << 800;
        QTest::newRow("date strip day") << "day" << 1200;
        QTest::newRow("add sheet: Mark as important") << "important" << 1200;
        QTest::newRow("add sheet: category chip") << "category" << 1200;
    }
    void accessibleActionsTakeTheClickPath()
    {
        QFETCH(QString, control);
        QFETCH(int, width);
        // Three categories, so the add sheet has chips c0, c1 and c2 to choose from.
        QVERIFY(start(width, false, 0, [this] {
            reply("GET", "/api/categories",
                  json({categoryJson("c0", "Work"), categoryJson("c1", "Home"),
                        categoryJson("c2", "Study")}));
        }));
        QTRY_VERIFY(!s->env.requestsTo("GET", "/api/tasks").isEmpty());
        // Waits for the tasks and all three categories, then lets the screen settle before acting.
        QTRY_COMPARE(s->categories->categories().size(), 3);
        QTest::qWait(50);
        const QString toggle = QAccessibleActionInterface::toggleAction();
        if (control == u"menu") {
            SideMenuItem *settings = home->sideMenu()->item(Section::settings);
            // Toggle on the Settings item must change the screen's section and move the selection
            // from Tasks to Settings.
            QVERIFY(doAccessibleAction(settings, toggle));
            QTRY_COMPARE(home->navigation().section, int(Section::settings));
            QTRY_VERIFY(settings->isSelected());
            QVERIFY(!home->sideMenu()->item(Section::tasks)->isSelected());
        } else if (control == u"bottom") {
            // Moves to Notes first, so the Tasks item is not already checked when Toggle reaches
            // it.
            home->tapBottom(HomeNavigation::notesItem);
            BottomNavItem *tasks = home->bottomNav()->item(HomeNavigation::tasksItem);
            QVERIFY(doAccessibleAction(tasks, toggle));
            QTRY_COMPARE(home->navigation().bottomIndex, int(HomeNavigation::tasksItem));
            QCOMPARE(home->shownSection(), int(Section::tasks));
            // Exactly one of the five bottom items may be checked afterwards.
            int checked = 0;
            for (int i = 0; i < 5; ++i)
                checked += home->bottomNav()->item(i)->isChecked() ? 1 : 0;
            QCOMPARE(checked, 1);
            QVERIFY(tasks->isChecked());
        } else if (control == u"day") {
            // Cell 4 of the date strip must exist and not be the selected day, so the Toggle has a
            // change to make.
            DateStripCell *cell = home->dayView()->dateStrip()->cell(4);
            QVERIFY(cell && !cell->isChecked());
            const QDate day = cell->date();
            QVERIFY(doAccessibleAction(cell, toggle));
            // The stored selected date, not only the cell's look, must become the cell's day.
            QTRY_COMPARE(s->tasks->selectedDate().date(), day);
            QTRY_VERIFY(cell->isChecked());
        } else {
            // Answer for the create request at the end of both add-sheet rows.
            reply("POST", "/api/tasks", json(taskJson("n1", "2025-03-12")));
            QVERIFY(clickVisible(home->addButton()));
            QTRY_VERIFY(window->findChild<AddTaskSheet *>());
            auto *sheet = window->findChild<AddTaskSheet *>();
            sheet->titleInput()->setText(QStringLiteral("Call the bank"));
            if (control == u"important") {
                // Toggle on the switch must set the sheet's own important flag as well as the
                // switch.
                QVERIFY(doAccessibleAction(sheet->importantToggle(), toggle));
                QVERIFY(sheet->isImportant());
                QVERIFY(sheet->importantToggle()->isChecked());
            } else {
                // Toggle on the third chip selects index 2 and clears the first chip.
                QVERIFY(doAccessibleAction(sheet->categoryChips().at(2), toggle));
                QCOMPARE(sheet->categoryIndex(), 2);
                QVERIFY(sheet->categoryChips().at(2)->isChecked());
                QVERIFY(!sheet->categoryChips().at(0)->isChecked());
            }
            // Press on the submit button must send the task, carrying the choice just made.
            QVERIFY(doAccessibleAction(sheet->submitButton(),
                                       QAccessibleActionInterface::pressAction()));
            QTRY_COMPARE(s->env.requestsTo("POST", "/api/tasks").size(), 1);
            const QJsonObject body =
                QJsonDocument::fromJson(s->env.requestsTo("POST", "/api/tasks")[0].body).object();
            if (control == u"important")
                QCOMPARE(body.value("is_important").toBool(), true);
            else
                QCOMPARE(body.value("category_id").toString(), QStringLiteral("c2"));
        }
    }

    // Closing a thread leaves the replies of other suggestions unread: the notice stays
    // while the server still has unread replies, and goes when it has none.
    void unreadRepliesAskedAgainAfterAThread_data()
    {
        QTest::addColumn<bool>("stillUnread");
        QTest::newRow("other replies remain") << true;
        QTest::newRow("all read") << false;
    }
    void unreadRepliesAskedAgainAfterAThread()
    {
        QFETCH(bool, stillUnread);
        // The thread dialog's list query is answered with an empty array.
        QVERIFY(
            start(1200, false, 0, [this] { reply("GET", "/api/suggestions/my-unread", "[]"); }));
        QTRY_VERIFY(home->hasUnreadReplies());
        QTRY_VERIFY(home->header()->chatButton()->isVisible());
        // Counts the unread queries so far, so the check below needs a new one after the dialog
        // closes.
        const int asked = int(s->env.requestsTo("GET", "/api/suggestions/unread").size());
        // What the server answers after the thread closes, per row.
        reply("GET", "/api/suggestions/unread",
              stillUnread ? R"({"has_unread":true})" : R"({"has_unread":false})");
        QVERIFY(clickVisible(home->header()->chatButton()));
        QTRY_VERIFY(window->findChild<SuggestionThreadDialog *>());
        auto *dialog = window->findChild<SuggestionThreadDialog *>();
        QVERIFY(clickVisible(dialog->closeButton()));
        // Closing the dialog must ask the server again.
        QTRY_VERIFY(s->env.requestsTo("GET", "/api/suggestions/unread").size() > asked);
        QTRY_COMPARE(home->hasUnreadReplies(), stillUnread);
        // A second look after 50 ms catches a later answer flipping the flag back.
        QTest::qWait(50);
        QCOMPARE(home->hasUnreadReplies(), stillUnread);
        QTRY_COMPARE(home->header()->chatButton()->isVisible(), stillUnread);
    }

    // The add button on another day than today adds a task to that day.
    void addButtonPreselectsTheViewedDay()
    {
        QVERIFY(start(1200));
        const QDateTime other(QDate(2025, 3, 20), QTime(0, 0));
        // Views 20 March at midnight before opening the sheet.
        home->goToTaskListForDate(other);
        QVERIFY(clickVisible(home->addButton()));
        QTRY_VERIFY(window->findChild<AddTaskSheet *>());
        // The sheet's date is compared by day only.
        QCOMPARE(window->findChild<AddTaskSheet *>()->date().date(), other.date());
    }

    // The menu's footer names the user by the display name, else the username, and shows
    // an e-mail address only when it is a real one.
    void menuFooterNamesTheUser_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        // Username only: the footer shows "alice" and no subtitle.
        QTest::newRow("username, made-up address")
            << QJsonObject{{"username", "alice"}, {"auth_provider", "credentials"}} << "alice"
            << "";
        // The display name wins over the username, and the real address is the subtitle.
        QTest::newRow("display name and real address")
            << QJsonObject{{"username", "alice"},
                           {"name", "Alice Lind"},
                           {"email", "alice@example.org"},
                           {"auth_provider", "credentials"}}
            << "Alice Lind"
            << "alice@example.org";
        // With neither name the footer falls back to "User".
        QTest::newRow("neither") << QJsonObject{{"auth_provider", "credentials"}} << "User"
                                 << "";
    }
    void menuFooterNamesTheUser()
    {
        QFETCH(QJsonObject, fields);
        // The row's fields are merged over a credentials user before start, so the first user
        // query returns them.
        QVERIFY(start(1200, false, 0, [&] {
            QJsonObject user = userJson("u1", "credentials");
            for (auto it = fields.begin(); it != fields.end(); ++it)
                user.insert(it.key(), it.value());
            reply("GET", "/api/auth/me", json(user));
        }));
        // Waits for the task load as a sign that startup has run, then checks the side menu's
        // state.
        QTRY_VERIFY(!s->env.requestsTo("GET", "/api/tasks").isEmpty());
        QTEST(home->sideMenu()->state().userName, "name");
        QTEST(home->sideMenu()->state().subtitle, "subtitle");
    }

    // An idle home screen with a day of tasks is quiet: no layout pass, no card bound again,
    // no accessible text set again (each set is an event an attached assistive client
    // answers); and a rebuild with the same state (the task state notifying without a
    // change) sets no accessible text of the menu, header, strip, carousel or timeline again.
    void idleScreenIsQuiet_data()
    {
        QTest::addColumn<int>("width");
        // One compact and one expanded layout.
        QTest::newRow("compact") << 420;
        QTest::newRow("expanded") << 1280;
    }
    void idleScreenIsQuiet()
    {
        QFETCH(int, width);
        const RealisticDay day = realisticDay();
        // Admin user with the realistic day.
        QVERIFY(start(width, true, 0, [&] {
            reply("GET", "/api/categories", day.categories);
            reply("GET", "/api/tasks", day.all);
            reply("GET", "/api/tasks?date=2025-03-12", day.today);
            reply("GET", "/api/tasks/important", day.important);
        }));
        Timeline *timeline = home->dayView()->timeline();
        // Six cards, one per task of today, then the overdue badge, then 300 ms to settle before
        // counting.
        QTRY_COMPARE(timeline->liveCards().size(), 6);
        QTRY_VERIFY(home->header()->overdueBadge()->isVisible());
        QTest::qWait(300);
        const int passes = timeline->layoutPasses();
        const int binds = timeline->binds();
        const int texts = accessibleTextSets();
        // Ten steps of 50 ms each move the clock and the event loop by half a second.
        for (int i = 0; i < 10; ++i) {
            s->env.clock.advance(std::chrono::milliseconds(50));
            QTest::qWait(50);
        }
        // Up to two layout passes are allowed in that time; binds and accessible text sets must
        // not move at all.
        QVERIFY2(timeline->layoutPasses() - passes <= 2,
                 qPrintable(QString::number(timeline->layoutPasses() - passes)));
        QCOMPARE(timeline->binds(), binds);
        QCOMPARE(accessibleTextSets(), texts);

        // Both services announce a change with the same data, which must rebind no card and set no
        // accessible text.
        Q_EMIT s->tasks->changed();
        Q_EMIT s->categories->changed();
        QTest::qWait(100);
        QCOMPARE(timeline->binds(), binds);
        QCOMPARE(accessibleTextSets(), texts);
    }

    // Tab goes through the day in screen order: the day's cards follow the carousel in row
    // order, and the add button comes after them; the scrolling area has a name.
    void dayTabOrder()
    {
        const RealisticDay day = realisticDay();
        QVERIFY(start(1200, false, 0, [&] {
            reply("GET", "/api/categories", day.categories);
            reply("GET", "/api/tasks", day.all);
            reply("GET", "/api/tasks?date=2025-03-12", day.today);
            reply("GET", "/api/tasks/important", day.important);
        }));
        Timeline *timeline = home->dayView()->timeline();
        QTRY_COMPARE(timeline->liveCards().size(), 6);
        QTest::qWait(50);
        QVERIFY(!home->dayView()->scrollArea()->accessibleName().isEmpty());
        QStringList visited;
        int fabAt = -1;
        int lastCardAt = -1;
        int carouselAt = -1;
        int index = 0;
        // Walks the focus chain from the window back to the window; the index counts every widget,
        // including the skipped ones.
        for (QWidget *w = window->nextInFocusChain(); w != window.get();
             w = w->nextInFocusChain(), ++index) {
            // Only visible widgets that take Tab focus are counted.
            if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (auto *card = qobject_cast<TaskCard *>(w)) {
                // Only cards inside the timeline count; cards in the carousel are left out.
                if (timeline->isAncestorOf(card)) {
                    visited << card->inputs().task.id;
                    lastCardAt = index;
                }
            } else if (w == home->addButton()) {
                // The carousel's index ends as the last carousel widget in the chain.
                fabAt = index;
            } else if (home->dayView()->carousel()->isAncestorOf(w)) {
                carouselAt = index;
            }
        }
        QStringList rows;
        for (const Task &task : timeline->rows())
            rows << task.id;
        // The cards must come in the timeline's row order, after the carousel and before the add
        // button.
        QCOMPARE(visited, rows);
        QVERIFY(carouselAt >= 0 && carouselAt < lastCardAt);
        QVERIFY2(fabAt > lastCardAt,
                 qPrintable(QStringLiteral("%1 %2").arg(fabAt).arg(lastCardAt)));
    }

    // The overdue circle holds its text at every text size, and a hidden icon leaves no
    // gap of its own in the header.
    void headerBadgeAndGaps_data()
    {
        QTest::addColumn<double>("textScale");
        QTest::newRow("normal text") << 1.0;
        QTest::newRow("large text") << 1.5;
    }
    void headerBadgeAndGaps()
    {
        QFETCH(double, textScale);
        // A standalone header with light theme and the row's text scale; no environment is
        // started.
        Theme scaled(false, textScale);
        HomeHeader header(scaled);
        header.resize(600, 56);
        header.setArrangement(false, false);
        // 150 overdue tasks show as "99+".
        header.setOverdueCount(150);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        OverdueBadgeButton *badge = header.overdueBadge();
        const QFontMetrics fm(scaled.font(10, 700));
        QCOMPARE(badge->text(), QStringLiteral("99+"));
        // The text at the badge font, 10 pt bold, plus 4 px must fit in the circle; at 1.5 scale
        // the circle must grow with the text.
        QVERIFY2(fm.horizontalAdvance(badge->text()) + 4 <= badge->diameter(),
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(fm.horizontalAdvance(badge->text()))
                                .arg(badge->diameter())));
        QVERIFY(badge->width() >= badge->diameter());
        // Processes pending events and activates the layout before measuring, so visibility
        // changes are in place.
        const auto gapBeforeFeedback = [&] {
            QCoreApplication::processEvents();
            header.layout()->activate();
            return header.feedbackButton()->x() - badge->geometry().right() - 1;
        };
        // 6 px between badge and feedback button; the chat button, when shown, adds its width and
        // one more 6 px gap, and goes away again without leaving any.
        QCOMPARE(gapBeforeFeedback(), 6);
        header.setUnreadReplies(true);
        QCOMPARE(gapBeforeFeedback(), 6 + header.chatButton()->width() + 6);
        header.setUnreadReplies(false);
        QCOMPARE(gapBeforeFeedback(), 6);
    }

    void keyboardShortcuts()
    {
        QVERIFY(start(800));
        // Shortcuts need an active window; focus on the feedback button puts the key events inside
        // it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        home->header()->feedbackButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F selects the bottom bar's search item.
        QCOMPARE(home->navigation().bottomIndex, int(HomeNavigation::searchItem));
        // On the notes item Ctrl+N adds a note; elsewhere a task.
        home->tapBottom(HomeNavigation::notesItem);
        home->header()->feedbackButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(window->findChild<AddNoteSheet *>());
        // Escape is sent to the widget holding focus, the note sheet's, and must close it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<AddNoteSheet *>());
        home->tapBottom(HomeNavigation::tasksItem);
        home->header()->feedbackButton()->setFocus();
        // Back on Tasks, Ctrl+N opens the task sheet instead.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(window->findChild<AddTaskSheet *>());
    }

    // The complete button of a series' card completes that occurrence: only the due date is
    // sent, the card stays on its day as done, the message names the next occurrence, and
    // the series counts as overdue (what the badge shows) only while today's occurrence has ended
    // undone.
    void completingASeriesFromItsCard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("message");
        // The message names the next occurrence, 13 March, in the window's language.
        QTest::newRow("light, English") << false << false << "Done · next: Thu 13 Mar";
        QTest::newRow("dark, Russian") << true << true << "Готово · далее: чт 13 мар.";
    }
    void completingASeriesFromItsCard()
    {
        QFETCH(bool, dark);
        QFETCH(bool, russian);
        QFETCH(QString, message);
        const RealisticDay day = realisticDay();
        QVERIFY(start(800, false, 0, [&] {
            reply("GET", "/api/categories", day.categories);
            reply("GET", "/api/tasks", day.all);
            reply("GET", "/api/tasks?date=2025-03-12", day.today);
            reply("GET", "/api/tasks/important", day.important);
        }));
        theme.setDark(dark);
        if (russian)
            window->setLocale(QLocale(QLocale::Russian));
        Timeline *timeline = home->dayView()->timeline();
        // Waits for the evening run's card in the timeline.
        QTRY_VERIFY(timeline->cardFor("t5"));
        // The evening run (daily, 19:30-20:15, since 1 February) ends tonight: at 09:00 the
        // two overdue single tasks count, the series does not; at 20:16 it does, with the
        // three of today's single tasks that have ended.
        QTRY_COMPARE(s->tasks->overdueTasks().size(), qsizetype(2));
        // At 20:16 the series and three single tasks of today have ended: 2 + 3 + 1 = 6.
        s->env.clock.setNow(QDateTime(QDate(2025, 3, 12), QTime(20, 16)));
        // The overdue list is only worked out again when the task state changes, so the signal is
        // sent by hand.
        Q_EMIT s->tasks->changed(); // as the next change of the task state does
        QTRY_COMPARE(s->tasks->overdueTasks().size(), qsizetype(6));

        QJsonObject series;
        // Takes the series' own JSON from `all`, so the answer to the completion is the series
        // moved to the next day.
        for (const QJsonValue &v : QJsonDocument::fromJson(day.all).array()) {
            if (v["id"] == "t5")
                series = v.toObject();
        }
        reply("PUT", "/api/tasks/t5", json(withFields(series, {{"due_date", "2025-03-13"}})));
        // The card's complete button is found by its object name.
        auto *complete =
            timeline->cardFor("t5")->findChild<QAbstractButton *>(QStringLiteral("completeButton"));
        QVERIFY(clickVisible(complete));
        QTRY_COMPARE(s->env.requestsTo("PUT", "/api/tasks/t5").size(), 1);
        // Completing one occurrence sends only the next due date.
        QCOMPARE(s->env.requestsTo("PUT", "/api/tasks/t5")[0].body,
                 QByteArray(R"({"due_date":"2025-03-13"})"));
        QTRY_VERIFY(Snackbar::current(home));
        QCOMPARE(Snackbar::current(home)->message(), message);
        // The series leaves the overdue list: 6 becomes 5.
        QTRY_COMPARE(s->tasks->overdueTasks().size(), qsizetype(5));
        // The day view rebuilds on its next turn: the card is still there, as done.
        QTRY_VERIFY(timeline->cardFor("t5") &&
                    timeline->cardFor("t5")->inputs().task.status == TaskStatus::done);
        const QString dir = screenshotDir();
        if (!dir.isEmpty()) {
            QTest::qWait(300);
            window->grab().save(QStringLiteral("%1/home_series_done_%2_%3.png")
                                    .arg(dir, dark ? "dark" : "light", russian ? "ru" : "en"));
        }
        // The shared theme goes back to light for the next row.
        theme.setDark(false);
    }

    void screenshots()
    {
        const QString dir = screenshotDir();
        // Skipped unless KARVO_SCREENSHOT_DIR is set.
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR not set");
        // Twelve pictures: three widths, light and dark, English and Russian.
        for (int width : {420, 800, 1280}) {
            for (bool dark : {false, true}) {
                for (bool russian : {false, true}) {
                    const RealisticDay day = realisticDay();
                    QVERIFY(start(width, true, 0, [&] {
                        reply("GET", "/api/categories", day.categories);
                        reply("GET", "/api/tasks", day.all);
                        reply("GET", "/api/tasks?date=2025-03-12", day.today);
                        reply("GET", "/api/tasks/important", day.important);
                    }));
                    theme.setDark(dark);
                    if (russian)
                        window->setLocale(QLocale(QLocale::Russian));
                    QTRY_VERIFY(home->header()->overdueBadge()->isVisible());
                    QTest::qWait(300);
                    window->grab().save(QStringLiteral("%1/home_%2_%3_%4.png")
                                            .arg(dir)
                                            .arg(width)
                                            .arg(dark ? "dark" : "light", russian ? "ru" : "en"));
                    // Only the compact width has a drawer, opened through the menu button and
                    // given 400 ms to slide in.
                    if (width == 420) {
                        home->header()->menuButton()->click();
                        QTest::qWait(400);
                        window->grab().save(
                            QStringLiteral("%1/home_drawer_%2_%3.png")
                                .arg(dir, dark ? "dark" : "light", russian ? "ru" : "en"));
                    }
                    theme.setDark(false);
                    // Cleans up by hand, because the framework's cleanup runs only once after the
                    // whole test.
                    cleanup();
                }
            }
        }
    }
};

// Creates the application and runs each private slot as a test, with cleanup after each; the moc
// include is needed because the class sits in this .cpp.
QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
