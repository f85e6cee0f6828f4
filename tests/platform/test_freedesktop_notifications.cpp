/*
 * Drives FreedesktopNotifications over the session bus against FakeNotificationServer and
 * FakeLogin, checking what reaches the daemon and what comes back. init() starts a fresh daemon
 * for each test and builds the notifications object against it; cleanup() tears them down in
 * reverse order. The tests cover escaping markup in the body, which click actions reach
 * subscribers, replacing and closing by the app's own id, failure when no daemon exists, the
 * logind wake signal, and a NotificationService end to end from a scheduled reminder to the day
 * its click opens.
 */
#include "fake_clock.h"
#include "fake_local_notifications.h"
#include "fake_notification_server.h"
#include "platform/linux/freedesktop_notifications.h"
#include "run_task.h"
#include "services/notification_service.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

// Against a fake notification daemon and a fake logind on the private session bus that the
// tests run on (scripts/test, dbus-run-session).
class TestFreedesktopNotifications : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeNotificationServer> server;
    // Built after the server in init() and destroyed before it in cleanup(), so it never outlives
    // the daemon it talks to.
    std::unique_ptr<FreedesktopNotifications> notifications;

    // The last field is what a click hands back; clickDeliversThePayload expects exactly this date
    // string.
    static LocalNotification reminder(int id, QString body = QStringLiteral("Call Anna"))
    {
        return LocalNotification{id, QStringLiteral("Starting now"), std::move(body),
                                 QStringLiteral("2025-03-14")};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a session bus every test here would fail, so the whole case is skipped.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests under dbus-run-session)");
    }
    void init()
    {
        server = std::make_unique<FakeNotificationServer>();
        // start() returns false if the name is still held, for example by a daemon from an earlier
        // test that was not released.
        QVERIFY(server->start());
        // The session bus stands in for the system bus, where logind would be.
        notifications = std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus(),
                                                                   QDBusConnection::sessionBus());
    }
    void cleanup()
    {
        notifications.reset();
        server.reset();
    }

    // The default capabilities include body-markup, so the body must arrive escaped. 117 is the
    // app's own id, not the id the daemon assigns.
    void showSendsTheNotification()
    {
        QVERIFY(run(notifications->initialize()));
        QVERIFY(notifications->isListeningForClicks());
        run(notifications->show(reminder(117, QStringLiteral("Pay <b>rent</b> & bills"))));
        QCOMPARE(server->notifications.size(), 1);
        const auto &n = server->notifications[0];
        QCOMPARE(n.appName, QStringLiteral("Karvo"));
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.summary, QStringLiteral("Starting now"));
        // The server reads markup: the task's title is text, not markup.
        QCOMPARE(n.body, QStringLiteral("Pay &lt;b&gt;rent&lt;/b&gt; &amp; bills"));
        QVERIFY(n.actions.contains(QStringLiteral("default")));
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("karvo"));
    }

    void plainBodyWithoutMarkup()
    {
        // The old daemon is reset first so it releases the name before the replacement, which
        // lacks body-markup, claims it. initialize() runs only after that, so it meets the
        // replacement.
        server.reset();
        server = std::make_unique<FakeNotificationServer>(QStringList{QStringLiteral("actions")});
        QVERIFY(server->start());
        QVERIFY(run(notifications->initialize()));
        run(notifications->show(reminder(117, QStringLiteral("a < b"))));
        QCOMPARE(server->notifications[0].body, QStringLiteral("a < b"));
    }

    void clickDeliversThePayload_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ownNotification");
        QTest::addColumn<bool>("delivered");
        // Only the "default" action on a notification this object sent delivers the payload.
        QTest::newRow("default action") << "default" << true << true;
        QTest::newRow("another action") << "snooze" << true << false;
        QTest::newRow("another program's notification") << "default" << false << false;
    }
    void clickDeliversThePayload()
    {
        QFETCH(QString, action);
        QFETCH(bool, ownNotification);
        QFETCH(bool, delivered);
        QVERIFY(run(notifications->initialize()));
        QStringList clicks;
        auto sub = notifications->subscribeClicks([&](QString payload) { clicks << payload; });
        run(notifications->show(reminder(117)));
        const uint id = server->notifications[0].id;
        // id + 100 stands for an id the daemon never handed out to this client.
        server->invokeAction(ownNotification ? id : id + 100, action);
        if (delivered) {
            QTRY_COMPARE(clicks, QStringList{QStringLiteral("2025-03-14")});
        } else {
            // The click of the own notification afterwards arrives; the one before did not.
            server->invokeAction(id, QStringLiteral("default"));
            // The later click proves the subscription works. The 50 ms wait then shows that the
            // earlier click does not arrive late.
            QTRY_COMPARE(clicks.size(), 1);
            QTest::qWait(50);
            QCOMPARE(clicks.size(), 1);
        }
    }

    void sameIdReplacesAndCloseTakesDown()
    {
        QVERIFY(run(notifications->initialize()));
        run(notifications->show(reminder(117)));
        // Showing the same local id 117 again makes the second Notify carry the first one's daemon
        // id as replacesId.
        run(notifications->show(reminder(117)));
        QCOMPARE(server->notifications.size(), 2);
        QCOMPARE(server->notifications[1].replacesId, server->notifications[0].id);
        run(notifications->close(117));
        QCOMPARE(server->closed, QList<uint>{server->notifications[0].id});
        // Closed: nothing left to close.
        run(notifications->close(117));
        // The second close(117) sends nothing, because the id was already taken down.
        QCOMPARE(server->closed.size(), 1);
    }

    void withoutServer()
    {
        server.reset();
        // With no daemon, initialize() and requestPermission() report false, while show() throws.
        QVERIFY(!run(notifications->initialize()));
        QVERIFY(!run(notifications->requestPermission()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run(notifications->show(reminder(1))));
    }

    void wakeFromLogind()
    {
        FakeLogin login;
        QVERIFY(login.start());
        QVERIFY(run(notifications->initialize()));
        QVERIFY(notifications->isListeningForSleep());
        int wakes = 0;
        auto sub = notifications->subscribeWake([&] { ++wakes; });
        // A sleep followed by a resume gives one wake; the true/false pair is one cycle, and the
        // 50 ms wait shows no second wake follows.
        login.prepareForSleep(true);
        login.prepareForSleep(false);
        QTRY_COMPARE(wakes, 1);
        QTest::qWait(50);
        QCOMPARE(wakes, 1);
    }

    // The reminder service over D-Bus: a reminder shows at its minute, and its click opens
    // its day.
    void reminderShowsAndItsClickOpensTheDay()
    {
        const QTimeZone zone(QByteArray("Europe/Berlin"));
        // The clock starts at 09:55 Berlin time, five minutes before the task's 10:00 start.
        FakeClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 55), zone));
        FakeTimeZoneService zones("Europe/Berlin");
        NotificationService service(notifications.get(), &zones, clock);
        run(service.init());
        QVERIFY(run(service.requestPermissions()));
        Task task;
        task.taskNumber = 7;
        task.title = QStringLiteral("Call Anna");
        // The due date gives the day, and timeFrom gives the minute on that day.
        task.dueDate = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
        task.timeFrom = ClockTime{10, 0};
        NotificationSettings settings;
        settings.atExactTime = true;
        run(service.scheduleForTask(task, settings));
        // Advancing 5 minutes reaches 10:00, the exact-time reminder.
        clock.advance(5min);
        QTRY_COMPARE(server->notifications.size(), 1);
        QCOMPARE(server->notifications[0].summary, QStringLiteral("Starting now"));
        QCOMPARE(server->notifications[0].body, QStringLiteral("Call Anna"));
        QCOMPARE(server->notifications[0].actions,
                 (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        // A reminder in Russian offers its click in Russian.
        NotificationService::notificationLanguage = QStringLiteral("ru");
        task.taskNumber = 8;
        task.timeFrom = ClockTime{10, 5};
        run(service.scheduleForTask(task, settings));
        // The language is cleared right after scheduling, yet the reminder at 10:05 still comes in
        // Russian, so the language is taken when the reminder is scheduled, not when it is shown.
        NotificationService::notificationLanguage.clear();
        clock.advance(5min);
        QTRY_COMPARE(server->notifications.size(), 2);
        QCOMPARE(server->notifications[1].summary, QStringLiteral(u"Начинается сейчас"));
        QCOMPARE(server->notifications[1].actions,
                 (QStringList{QStringLiteral("default"), QStringLiteral(u"Открыть")}));

        QSignalSpy opened(&service, &NotificationService::openTaskDateChanged);
        // Clicks the first reminder, for task 7, whose day is 14 March.
        server->invokeAction(server->notifications[0].id, QStringLiteral("default"));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(service.openTaskDate()->date(), QDate(2025, 3, 14));
        // Completing the task takes its shown reminder down.
        run(service.cancelForTask(7));
        QTRY_COMPARE(server->closed.size(), 1);
    }
};

// No GUI is needed; the whole exchange runs over D-Bus on a core application.
QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "test_freedesktop_notifications.moc"
