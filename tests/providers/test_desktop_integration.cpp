#include "desktop_integration.h"
#include "fake_local_notifications.h"
#include "fake_tray_icon.h"
#include "platform/method_channel.h"
#include "provider_env.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "scoped_time_zone.h"
#include "services/auth_service.h"
#include "services/dock_badge_service.h"
#include "services/notification_service.h"
#include "services/tray_service.h"

#include <QTest>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// The host's side of the badge channel: records every count.
class RecordingChannels final : public MethodChannels {
public:
    void setHandler(const QString &, Handler) override {}
    QCoro::Task<QCborValue> invokeMethod(QString, QString method, QCborValue arguments) override
    {
        if (method == u"setBadge")
            counts.append(int(arguments.toMap()[QStringLiteral("count")].toInteger()));
        co_return QCborValue();
    }
    QList<int> counts;
};

QByteArray authAnswer(const QString &userId)
{
    return json(QJsonObject{{"token", QString(QStringLiteral("tok-") + userId)},
                            {"user", userJson(userId, "credentials")}});
}

// Only the "Starting now" reminder, so that each task has one slot to look at.
const QByteArray kAtStart =
    R"({"id":"s1","user_id":"u1","before_15min":false,"before_30min":false,)"
    R"("before_1hour":false,"on_due_day":false,"at_exact_time":true,)"
    R"("repeat_interval_minutes":0})";

} // namespace

class TestDesktopIntegration : public QObject {
    Q_OBJECT

    // The clock stands at 12 March 2025, 09:00 in Berlin.
    std::unique_ptr<ScopedTimeZone> zone;
    std::unique_ptr<ProviderEnv> env;
    std::unique_ptr<AuthService> authService;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<TaskProvider> tasks;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<LocaleProvider> locale;
    std::unique_ptr<FakeLocalNotifications> platform;
    std::unique_ptr<FakeTimeZoneService> zones;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<FakeTrayIcon> trayIcon;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<RecordingChannels> channels;
    std::unique_ptr<DockBadgeService> badge;
    std::unique_ptr<DesktopIntegration> desk;

    // signedIn: a stored session (its account cached), as after a previous run.
    bool start(bool signedIn)
    {
        env = std::make_unique<ProviderEnv>();
        if (!env->start())
            return false;
        if (signedIn) {
            run(env->storage->saveToken("tok-u1"));
            run(env->storage->saveUser(
                User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
        }
        env->reply("GET", "/api/notification-settings", kAtStart);
        authService = std::make_unique<AuthService>(*env->api, *env->storage);
        auth = std::make_unique<AuthProvider>(*authService, *env->sync);
        tasks = std::make_unique<TaskProvider>(*env->api, *env->sync, env->clock);
        settings = std::make_unique<SettingsProvider>(*env->api);
        locale = std::make_unique<LocaleProvider>(*env->storage);
        locale->setLocale(QStringLiteral("en"));
        platform = std::make_unique<FakeLocalNotifications>(&env->clock);
        zones = std::make_unique<FakeTimeZoneService>("Europe/Berlin");
        notifications =
            std::make_unique<NotificationService>(platform.get(), zones.get(), env->clock);
        run(notifications->init());
        trayIcon = std::make_unique<FakeTrayIcon>();
        tray = std::make_unique<TrayService>(nullptr, trayIcon.get(), env->clock);
        tray->init();
        channels = std::make_unique<RecordingChannels>();
        badge = std::make_unique<DockBadgeService>(channels.get());
        if (signedIn)
            auth->restoreCachedSession();
        desk = std::make_unique<DesktopIntegration>(*auth, *tasks, *settings, *locale,
                                                    *notifications, *tray, badge.get(), env->clock);
        // Its first look at the (still empty) lists.
        QTest::qWait(5);
        return true;
    }
    void loadAll(std::initializer_list<QJsonObject> list)
    {
        env->reply("GET", "/api/tasks", json(list));
        run(tasks->loadAllTasks());
    }
    // "HH:mm task-number" of each pending reminder, in time order.
    QStringList pending() const
    {
        QStringList lines;
        for (const auto &p : notifications->pending())
            lines << QStringLiteral("%1 %2")
                         .arg(p.at.toLocalTime().toString(QStringLiteral("HH:mm")))
                         .arg(p.notification.id / NotificationService::kBlockSize);
        return lines;
    }
    static QJsonObject timed(const QString &id, int number, const QString &day, const QString &from,
                             const QString &to = {})
    {
        QJsonObject task = taskJson(id, day, {{"task_number", number}, {"time_from", from}});
        if (!to.isEmpty())
            task.insert("time_to", to);
        return task;
    }

private Q_SLOTS:
    void init() { zone = std::make_unique<ScopedTimeZone>("Europe/Berlin"); }
    void cleanup()
    {
        desk.reset();
        badge.reset();
        channels.reset();
        tray.reset();
        trayIcon.reset();
        notifications.reset();
        zones.reset();
        platform.reset();
        locale.reset();
        settings.reset();
        tasks.reset();
        auth.reset();
        authService.reset();
        env.reset();
        zone.reset();
    }

    // A start with a stored session loads the full list and the settings side by side; the
    // reminders are scheduled whichever arrives last, and fire.
    void storedSessionSchedulesWhenListAndSettingsHaveArrived_data()
    {
        QTest::addColumn<bool>("settingsFirst");
        QTest::newRow("list first") << false;
        QTest::newRow("settings first") << true;
    }
    void storedSessionSchedulesWhenListAndSettingsHaveArrived()
    {
        QFETCH(bool, settingsFirst);
        QVERIFY(start(true));
        if (settingsFirst)
            run(settings->loadSettings());
        loadAll({timed("a", 3, "2025-03-12", "09:02"), timed("b", 4, "2025-03-12", "09:03")});
        if (!settingsFirst)
            run(settings->loadSettings());
        QTRY_COMPARE(pending(), (QStringList{"09:02 3", "09:03 4"}));
        env->clock.advance(3min);
        QCOMPARE(platform->shown.size(), 2);
        QCOMPARE(platform->shown[0].notification.body, QStringLiteral("Task a"));
        QCOMPARE(platform->shown[1].at.toLocalTime().time(), QTime(9, 3));
    }

    // Every way in loads the account's reminder settings, so its reminders work for the run.
    void signingInLoadsTheReminderSettings_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("login") << "/api/auth/login";
        QTest::newRow("registration") << "/api/auth/register";
        QTest::newRow("anonymous") << "/api/auth/anonymous";
    }
    void signingInLoadsTheReminderSettings()
    {
        QFETCH(QString, path);
        QVERIFY(start(false));
        run(auth->init());
        env->reply("POST", path, authAnswer("u1"));
        if (path.endsWith("login"))
            run(auth->loginWithCredentials("anna", "secret1"));
        else if (path.endsWith("register"))
            run(auth->registerWithCredentials("anna", "secret1"));
        else
            run(auth->signInAnonymous());
        QVERIFY(auth->isLoggedIn());
        QTRY_COMPARE(env->requestsTo("GET", "/api/notification-settings").size(), 1);
        QTRY_VERIFY(settings->settings());
        loadAll({timed("a", 3, "2025-03-12", "09:30")});
        QTRY_COMPARE(pending(), QStringList{"09:30 3"});
        // Learning the account's details again is no new sign-in.
        env->reply("GET", "/api/auth/me", json(userJson("u1", "credentials")));
        run(auth->refreshUser());
        QTest::qWait(20);
        QCOMPARE(env->requestsTo("GET", "/api/notification-settings").size(), 1);
    }

    // Changes made on another device reach the reminders and the badge: a deleted task rings
    // no more, a new one rings, a moved one rings at its new time, a completed one takes its
    // shown reminder down; a reminder on screen stays through changes of other tasks.
    void remoteChangesReachRemindersAndBadge()
    {
        QVERIFY(start(true));
        run(settings->loadSettings());
        loadAll({timed("a", 3, "2025-03-12", "09:10"), timed("b", 4, "2025-03-12", "09:20"),
                 taskJson("late", "2025-03-11", {{"task_number", 5}})});
        QTRY_COMPARE(pending(), (QStringList{"09:10 3", "09:20 4"}));
        QTRY_COMPARE(channels->counts, (QList<int>{0, 1}));

        tasks->_onWsEvent("task_deleted", {{"id", "b"}});
        tasks->_onWsEvent("task_created", timed("c", 6, "2025-03-12", "09:40"));
        tasks->_onWsEvent("task_updated", timed("a", 3, "2025-03-12", "09:05"));
        tasks->_onWsEvent("task_deleted", {{"id", "late"}});
        QTRY_COMPARE(pending(), (QStringList{"09:05 3", "09:40 6"}));
        QTRY_COMPARE(channels->counts, (QList<int>{0, 1, 0}));
        tasks->_onWsEvent("task_created", taskJson("older", "2025-03-10", {{"task_number", 7}}));
        QTRY_COMPARE(channels->counts, (QList<int>{0, 1, 0, 1}));

        env->clock.advance(5min);
        QCOMPARE(platform->shown.size(), 1);
        tasks->_onWsEvent("task_updated", timed("c", 6, "2025-03-12", "09:45"));
        QTRY_COMPARE(pending(), QStringList{"09:45 6"});
        QVERIFY(platform->closed.isEmpty());
        tasks->_onWsEvent("task_updated",
                          withFields(timed("a", 3, "2025-03-12", "09:05"), {{"status", "done"}}));
        QTRY_COMPARE(platform->closed, QList<int>{3 * 16 + 5});
        env->clock.advance(40min);
        QCOMPARE(platform->shown.size(), 2);
        QCOMPARE(platform->shown[1].notification.id, 6 * 16 + 5);
    }

    // The badge counts a task that becomes overdue while nothing else changes: at the minute
    // after its end, and the untimed ones of the day at midnight.
    void badgeNoticesATaskBecomingOverdue()
    {
        QVERIFY(start(true));
        loadAll({timed("a", 3, "2025-03-12", "09:00", "09:30"),
                 timed("b", 4, "2025-03-12", "08:00", "11:00"), taskJson("c", "2025-03-12"),
                 taskJson("d", "2025-03-13")});
        QTRY_COMPARE(desk->nextOverdueCheck(), QDateTime(QDate(2025, 3, 12), QTime(9, 31)));
        QCOMPARE(channels->counts, QList<int>{0});
        env->clock.advance(30min);
        QCOMPARE(channels->counts, QList<int>{0});
        env->clock.advance(1min);
        QCOMPARE(channels->counts, (QList<int>{0, 1}));
        QCOMPARE(desk->nextOverdueCheck(), QDateTime(QDate(2025, 3, 12), QTime(11, 1)));
        env->clock.advance(90min);
        QCOMPARE(channels->counts, (QList<int>{0, 1, 2}));
        QCOMPARE(desk->nextOverdueCheck(), QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
        env->clock.setNow(QDateTime(QDate(2025, 3, 12), QTime(23, 59)));
        env->clock.advance(1min);
        QCOMPARE(channels->counts, (QList<int>{0, 1, 2, 3}));
    }

    // A series begun on an earlier day rings for today's occurrence and counts in the badge
    // once that occurrence has ended undone; completing it moves the reminder to the next one.
    void seriesFollowsTodaysOccurrence()
    {
        QVERIFY(start(true));
        run(settings->loadSettings());
        loadAll({withFields(timed("a", 3, "2025-03-03", "09:10", "09:20"),
                            {{"is_recurring", true}, {"recurrence_rule", "daily"}})});
        QTRY_COMPARE(pending(), QStringList{"09:10 3"});
        QCOMPARE(notifications->pending()[0].notification.payload, QStringLiteral("2025-03-12"));
        QCOMPARE(desk->nextOverdueCheck(), QDateTime(QDate(2025, 3, 12), QTime(9, 21)));
        env->clock.advance(10min);
        QCOMPARE(platform->shown.size(), 1);
        QCOMPARE(pending(), QStringList{"09:10 3"}); // tomorrow's
        QCOMPARE(notifications->pending()[0].notification.payload, QStringLiteral("2025-03-13"));
        env->clock.advance(11min);
        QCOMPARE(channels->counts, (QList<int>{0, 1}));

        env->reply("PUT", "/api/tasks/a",
                   json(withFields(timed("a", 3, "2025-03-13", "09:10", "09:20"),
                                   {{"is_recurring", true}, {"recurrence_rule", "daily"}})));
        run(tasks->toggleComplete("a", QDate(2025, 3, 12)));
        QTRY_COMPARE(platform->closed, QList<int>{3 * 16 + 5});
        QTRY_COMPARE(channels->counts, (QList<int>{0, 1, 0}));
        QCOMPARE(notifications->pending()[0].notification.payload, QStringLiteral("2025-03-13"));
    }

    // Pending reminders speak the language chosen after they were scheduled.
    void languageSwitchRewordsPendingReminders()
    {
        QVERIFY(start(true));
        run(settings->loadSettings());
        loadAll({timed("a", 3, "2025-03-12", "09:30")});
        QTRY_COMPARE(pending(), QStringList{"09:30 3"});
        QCOMPARE(notifications->pending()[0].notification.title, QStringLiteral("Starting now"));
        locale->setLocale(QStringLiteral("ru"));
        QTRY_COMPARE(notifications->pending()[0].notification.title,
                     QStringLiteral(u"Начинается сейчас"));
        QCOMPARE(notifications->pending()[0].notification.actionLabel, QStringLiteral(u"Открыть"));
    }

    // Leaving an account takes its tasks off the desktop: no reminder of it rings or stays on
    // screen, the badge goes, and the tray lists none of its tasks.
    void leavingTheAccountClearsTheDesktop_data()
    {
        QTest::addColumn<bool>("anotherAccount");
        QTest::newRow("sign-out") << false;
        QTest::newRow("straight into another account") << true;
    }
    void leavingTheAccountClearsTheDesktop()
    {
        QFETCH(bool, anotherAccount);
        QVERIFY(start(true));
        run(settings->loadSettings());
        loadAll({timed("a", 3, "2025-03-12", "09:05"), timed("b", 4, "2025-03-12", "10:00"),
                 taskJson("late", "2025-03-11", {{"task_number", 5}})});
        tray->updateMenu(tasks->allTasks(), tasks->allTasks());
        QTRY_COMPARE(pending().size(), 2);
        env->clock.advance(5min);
        QCOMPARE(platform->shown.size(), 1);
        QTRY_COMPARE(channels->counts, (QList<int>{0, 1}));

        if (anotherAccount) {
            env->reply("POST", "/api/auth/login", authAnswer("u2"));
            run(auth->loginWithCredentials("boris", "secret2"));
            QCOMPARE(auth->currentUser()->id, QString("u2"));
            // Until its own list arrives the task state still holds the previous account's
            // tasks: none of them may ring or count for this one.
            QTest::qWait(20);
        } else {
            run(auth->signOut());
        }
        QVERIFY(notifications->pending().isEmpty());
        QCOMPARE(platform->closed, QList<int>{3 * 16 + 5});
        QCOMPARE(channels->counts.mid(0, 3), (QList<int>{0, 1, 0}));
        QCOMPARE(channels->counts.last(), 0);
        QCOMPARE(trayIcon->menu.first().key, QStringLiteral("__empty"));
        for (const TrayMenuItem &item : std::as_const(trayIcon->menu))
            QVERIFY2(!item.key.startsWith("open_") || item.key == "open_app", qPrintable(item.key));
        // Another account loads its own settings.
        QTRY_COMPARE(env->requestsTo("GET", "/api/notification-settings").size(),
                     anotherAccount ? 2 : 1);
        env->clock.advance(1h);
        QCOMPARE(platform->shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "test_desktop_integration.moc"
