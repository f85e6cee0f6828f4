/*
 * Tests AppRoot's start-up path with fakes for every platform service, a FakeServer and a
 * FakeClock that init() recreates for each test. makeRoot() builds a root over the current data
 * directory, and storeSession() seeds that directory with a token and a cached user, as a
 * signed-in earlier run would. The tests follow main() from the store opening, through restoring
 * the session and the first loads, to registering the hot key, the tray, reminders and deep links,
 * and they check which requests reach the server and in what order. The two pure helpers,
 * timeZoneValue and deepLinkDate, are checked with data rows. A custom main() lets the same binary
 * run as a child process that fails on start-up.
 */
#include "fake_deep_link_service.h"
#include "fake_hot_key_service.h"
#include "fake_local_notifications.h"
#include "fake_tray_icon.h"
#include "fake_window_manager.h"
#include "app_root.h"
#include "provider_env.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "services/api_service.h"
#include "services/notification_service.h"
#include "services/tray_service.h"

#include <QKeySequence>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>

using namespace karvo;
using namespace karvo::test;

class TestAppRoot : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Each test gets a new server, and requestLines() reads what it recorded.
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeClock> clock;
    // Owned here so makeRoot() can hand out plain pointers and tests can script and inspect the
    // fakes.
    std::unique_ptr<FakeHotKeyService> hotKeysPtr;
    std::unique_ptr<FakeDeepLinkService> deepLinksPtr;

    // A previous run that signed in and cached its account.
    void storeSession()
    {
        // Opened and closed in this scope, so AppRoot later opens the same directory and finds the
        // token and user.
        StorageService storage(dir->path(), nullptr);
        run(storage.init());
        run(storage.saveToken("tok-1"));
        run(storage.saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
    }
    std::unique_ptr<AppRoot> makeRoot(const QString &host, bool withPlatform = true)
    {
        PlatformServices platform;
        // Without platform services the PlatformServices fields keep their defaults, which
        // runsWithoutPlatformServices uses.
        if (withPlatform) {
            platform.hotKeys = hotKeysPtr.get();
            platform.deepLinks = deepLinksPtr.get();
        }
        StartupOptions options;
        options.dataDir = dir->path();
        options.settings = settingsFor(host);
        options.clock = clock.get();
        return std::make_unique<AppRoot>(platform, options);
    }
    QStringList requestLines() const
    {
        QStringList lines;
        // Each request becomes "METHOD path", for example "GET /api/tasks", with any query left
        // out.
        for (const RecordedRequest &r : server->requests())
            lines << QString::fromLatin1(r.method) + ' ' + r.path;
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        // A new directory for each test keeps stored sessions from leaking between tests.
        dir = std::make_unique<QTemporaryDir>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // 14 March 2025, noon, at UTC+5:30.
        clock = std::make_unique<FakeClock>(
            QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone(19800)));
        hotKeysPtr = std::make_unique<FakeHotKeyService>();
        deepLinksPtr = std::make_unique<FakeDeepLinkService>();
    }
    void cleanup()
    {
        // Reverse of the creation order in init().
        deepLinksPtr.reset();
        hotKeysPtr.reset();
        server.reset();
        clock.reset();
        dir.reset();
    }

    void timeZoneValue_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("value");
        // Each row sets noon on 14 March 2025 at a fixed offset given in seconds.
        const auto at = [](int offsetSeconds) {
            return QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone(offsetSeconds));
        };
        QTest::newRow("UTC+3") << at(3 * 3600) << "180";
        QTest::newRow("UTC") << at(0) << "0";
        QTest::newRow("UTC-5") << at(-5 * 3600) << "-300";
        QTest::newRow("UTC+5:30") << at(5 * 3600 + 1800) << "330";
        QTest::newRow("UTC-3:30") << at(-(3 * 3600 + 1800)) << "-210";
        // -3659 s is -60.98 minutes, which truncates toward zero to "-60" rather than rounding to
        // -61.
        QTest::newRow("west, truncated toward zero") << at(-3659) << "-60";
        QTest::newRow("east, truncated toward zero") << at(3659) << "60";
        QTest::newRow("named zone, Kolkata")
            << QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone("Asia/Kolkata")) << "330";
        // The value follows the zone's offset on that date; St John's in January is UTC-3:30,
        // giving -210.
        QTest::newRow("named zone in winter, St John's")
            << QDateTime(QDate(2025, 1, 14), QTime(12, 0), QTimeZone("America/St_Johns")) << "-210";
    }
    void timeZoneValue()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, value);
        QVERIFY(now.isValid());
        QCOMPARE(karvo::timeZoneValue(now), value);
    }

    // Only the "date" query item counts, whatever the scheme, host or other items. A null date in
    // a row means the link is ignored.
    void deepLinkDate_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QDate>("date"); // null: ignored
        QTest::newRow("plain date") << "karvo://open?date=2025-03-14" << QDate(2025, 3, 14);
        QTest::newRow("date-time") << "karvo://open?date=2025-03-14T10:30:00" << QDate(2025, 3, 14);
        QTest::newRow("any scheme and host")
            << "https://example.com/x?a=1&date=2025-12-31" << QDate(2025, 12, 31);
        // The encoded colons decode to a date-time, and only its day is kept.
        QTest::newRow("percent-encoded")
            << "karvo:open?date=2025-03-14T10%3A30%3A00" << QDate(2025, 3, 14);
        QTest::newRow("word") << "karvo://open?date=tomorrow" << QDate();
        QTest::newRow("no date") << "karvo://open?day=2025-03-14" << QDate();
        QTest::newRow("empty date") << "karvo://open?date=" << QDate();
        QTest::newRow("no query") << "karvo://open" << QDate();
        // February has no 30th, so the link is ignored.
        QTest::newRow("impossible day") << "karvo://open?date=2025-02-30" << QDate();
    }
    void deepLinkDate()
    {
        QFETCH(QString, link);
        QFETCH(QDate, date);
        // has_value() must match whether the row expects a date.
        const auto parsed = karvo::deepLinkDate(QUrl(link));
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(parsed->date(), date);
    }

    // Without a stored token the root finishes building with no one signed in.
    void startWithoutTokenLoadsNothing()
    {
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->isBuilt());
        QVERIFY(!root->context().auth.isLoggedIn());
        QVERIFY(!root->context().auth.isLoading());
        QTest::qWait(100);
        // Not a single request, including the live channel, goes out within 100 ms.
        QCOMPARE(requestLines(), QStringList());
    }

    void hotKeyIsRegisteredAfterClearingOldOnes()
    {
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QTRY_VERIFY(root->isStartUpFinished());
        // Old registrations are cleared before the one new key is registered.
        QCOMPARE(hotKeysPtr->calls, (QStringList{"unregisterAll", "register"}));
        QCOMPARE(hotKeysPtr->registered.size(), 1);
        const HotKey &key = hotKeysPtr->registered[0].hotKey;
        QCOMPARE(key.key, Qt::Key_Space);
        QCOMPARE(key.modifiers, Qt::KeyboardModifiers(Qt::AltModifier));
        // Each start registers under a freshly generated random (version 4) UUID.
        QCOMPARE(QUuid(key.identifier).version(), QUuid::Random);

        QSignalSpy quickAdd(root.get(), &AppRoot::quickAddRequested);
        hotKeysPtr->press();
        // A press is turned into quickAddRequested at once, without going through the event loop.
        QCOMPARE(quickAdd.size(), 1);
    }

    // Start-up sets up the tray, the reminders (with their permission), and turns the hot
    // key into quick-add mode; a completed task's reminders are cancelled.
    void desktopIntegrationAtStartUp()
    {
        FakeTrayIcon trayIcon;
        FakeWindowManager window;
        FakeLocalNotifications notifications(clock.get());
        FakeTimeZoneService zones("Asia/Kolkata");
        PlatformServices platform;
        platform.hotKeys = hotKeysPtr.get();
        platform.trayIcon = &trayIcon;
        platform.windowManager = &window;
        platform.notifications = &notifications;
        platform.timeZones = &zones;
        StartupOptions options;
        options.dataDir = dir->path();
        options.settings = settingsFor(server->hostSetting());
        options.clock = clock.get();
        AppRoot root(platform, options);
        QCOMPARE(run(root.main()), QString());
        QTRY_VERIFY(root.isStartUpFinished());
        // The tray is ready once start-up has finished.
        QVERIFY(root.tray().isTrayReady());
        // The tooltip names the quick-add key that was registered.
        QCOMPARE(trayIcon.toolTip, QStringLiteral(u"Карво\nБыстрая задача: Alt+Space"));
        QCOMPARE(notifications.initializeCalls, 1);
        QCOMPARE(notifications.permissionRequests, 1);
        // The reminders use the zone the platform's time-zone service reports.
        QCOMPARE(root.notifications().localZone().id(), QByteArray("Asia/Kolkata"));

        hotKeysPtr->press();
        QVERIFY(root.tray().quickAddMode());
        // A hot-key press puts the tray into quick-add mode and resizes the window to the
        // quick-add size.
        QCOMPARE(window.size, TrayService::kQuickAddSize);

        NotificationSettings settings;
        // Only the exact-time reminder is on: for 18:00 on 14 March, with the clock at 12:00, that
        // leaves one pending reminder.
        settings.before15min = settings.before30min = false;
        settings.atExactTime = true;
        Task task;
        task.taskNumber = 4;
        task.title = QStringLiteral("Call");
        task.dueDate = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
        task.timeFrom = ClockTime{18, 0};
        run(root.notifications().scheduleForTask(task, settings));
        QCOMPARE(root.notifications().pending().size(), 1);
        Q_EMIT root.context().tasks.reminderCancelRequested(4);
        // The task provider's cancel request reaches the reminders at once.
        QVERIFY(root.notifications().pending().isEmpty());

        QSignalSpy quit(&root, &AppRoot::quitRequested);
        // The tray item keyed "quit" is turned into quitRequested.
        trayIcon.click(QStringLiteral("quit"));
        QCOMPARE(quit.size(), 1);
    }

    // A key the desktop holds (Alt+Space is the window menu on many) gives way to a second
    // one; the tray tells the views which key works.
    void takenQuickAddKeyFallsBack_data()
    {
        QTest::addColumn<QString>("setting");
        // "taken" lists keys the fake hot-key service refuses, and "tried" the keys start-up
        // attempts, in order.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("working"); // empty: none
        QTest::newRow("Alt+Space free")
            << QString() << QStringList{} << QStringList{"Alt+Space"} << "Alt+Space";
        QTest::newRow("Alt+Space taken")
            << QString() << QStringList{"Alt+Space"} << QStringList{"Alt+Space", "Ctrl+Alt+Space"}
            << "Ctrl+Alt+Space";
        QTest::newRow("both taken") << QString() << QStringList{"Alt+Space", "Ctrl+Alt+Space"}
                                    << QStringList{"Alt+Space", "Ctrl+Alt+Space"} << QString();
        // A key set in the settings replaces Alt+Space as the first choice, and Ctrl+Alt+Space is
        // still the fallback.
        QTest::newRow("own key taken")
            << "Meta+K" << QStringList{"Meta+K"} << QStringList{"Meta+K", "Ctrl+Alt+Space"}
            << "Ctrl+Alt+Space";
    }
    void takenQuickAddKeyFallsBack()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, tried);
        QFETCH(QString, working);
        for (const QString &key : taken)
            hotKeysPtr->taken.append(QKeySequence::fromString(key)[0]);
        PlatformServices platform;
        platform.hotKeys = hotKeysPtr.get();
        StartupOptions options;
        options.dataDir = dir->path();
        Settings::CommandLine commandLine{.server = server->hostSetting(), .caFile = testCaFile()};
        if (!setting.isEmpty())
            commandLine.quickAddKey = setting;
        options.settings = Settings::resolve(commandLine, QProcessEnvironment(), QString());
        options.clock = clock.get();
        AppRoot root(platform, options);
        QSignalSpy keyChanged(&root.tray(), &TrayService::quickAddKeyChanged);
        QCOMPARE(run(root.main()), QString());
        QTRY_VERIFY(root.isStartUpFinished());
        // One unregisterAll, then one register call for each key tried.
        QCOMPARE(hotKeysPtr->calls.size(), tried.size() + 1);
        QCOMPARE(hotKeysPtr->tried, tried);
        QCOMPARE(root.tray().quickAddKeyText(), working);
        // quickAddKeyChanged fires once when a key is registered, and not at all when every key is
        // taken.
        QCOMPARE(keyChanged.size(), working.isEmpty() ? 0 : 1);
        QCOMPARE(hotKeysPtr->registered.size(), working.isEmpty() ? 0 : 1);
        if (!working.isEmpty()) {
            const HotKey &key = hotKeysPtr->registered[0].hotKey;
            // Written as portable text, the registered key must equal the working key's text.
            QCOMPARE(QKeySequence(QKeyCombination(key.modifiers, key.key))
                         .toString(QKeySequence::PortableText),
                     working);
            QSignalSpy quickAdd(&root, &AppRoot::quickAddRequested);
            hotKeysPtr->press();
            QCOMPARE(quickAdd.size(), 1);
        }
    }

    void refusedHotKeyDoesNotStopStartUp()
    {
        // The hot-key service refuses every registration, yet the root is still built.
        hotKeysPtr->refuse = true;
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->isBuilt());
    }

    void startWithTokenLoadsTheDayAndSendsTheTimeZone()
    {
        storeSession();
        server->on("GET", "/api/auth/me",
                   FakeResponse::json(200, json(userJson("u1", "credentials"))));
        server->on("GET", "/api/tasks",
                   FakeResponse::json(200, json({taskJson("t1", "2025-03-14")})));
        server->on("GET", "/api/categories", FakeResponse::json(200, "[]"));
        server->on("GET", "/api/notes", FakeResponse::json(200, "[]"));
        // Notification settings come back with just an id and user, enough to load.
        server->on("GET", "/api/notification-settings",
                   FakeResponse::json(200, R"({"id":"s1","user_id":"u1"})"));
        server->on("PATCH", "/api/auth/me/timezone", FakeResponse::json(200, "{}"));

        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->context().auth.isLoggedIn());
        QTRY_COMPARE(root->context().tasks.dayTasks().size(), 1);

        QStringList lines = requestLines();
        // Each retry reads the requests again, so lines holds the latest list once the PATCH shows
        // up.
        QTRY_VERIFY((lines = requestLines()).contains("PATCH /api/auth/me/timezone"));
        const QStringList loads{"GET /api/categories", "GET /api/tasks", "GET /api/notes",
                                "GET /api/notification-settings"};
        // Besides the four loads, the session restore and the live channel (GET /ws) must go out.
        for (const QString &expected : loads + QStringList{"GET /api/auth/me", "GET /ws"})
            QVERIFY2(lines.contains(expected), qPrintable(expected));
        // The session is restored before the loads start.
        for (const QString &load : loads)
            QVERIFY2(lines.indexOf("GET /api/auth/me") < lines.indexOf(load), qPrintable(load));

        for (const RecordedRequest &r : server->requests()) {
            if (r.path == "/api/auth/me/timezone")
                QCOMPARE(r.body, QByteArray(R"({"timezone":"330"})"));
            if (r.path == "/api/tasks")
                QCOMPARE(r.urlQuery().queryItemValue("date"),
                         clock->now().toLocalTime().date().toString(Qt::ISODate));
        }
    }

    void startWithTokenWhileTheServerIsUnreachable()
    {
        storeSession();
        // Nothing listens on an unused port, so every request fails to connect.
        auto root = makeRoot(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort()));
        QCOMPARE(run(root->main()), QString());
        const AppContext app = root->context();
        QVERIFY(app.auth.isLoggedIn());
        // The cached user is available as soon as main() returns, before any answer.
        QCOMPARE(app.auth.currentUser()->id, QString("u1"));
        QTRY_VERIFY(root->isStartUpFinished());
        // Still signed in on the cached account, and told why the server was not asked.
        QVERIFY(app.auth.isLoggedIn());
        QCOMPARE(app.auth.currentUser()->id, QString("u1"));
        QVERIFY(app.auth.error());
        QVERIFY2(app.auth.error()->contains("Connection"), qPrintable(*app.auth.error()));
        // The loads fail quietly.
        QTRY_VERIFY(!app.tasks.isLoading());
        // The failed loads leave the day empty and stop loading.
        QVERIFY(app.tasks.dayTasks().isEmpty());
    }

    // Nothing before the root view waits on the network: with a server that takes every
    // request and never answers, main() is done on the cached account at once. The restore
    // then fails after the answer timeout and the user stays signed in, with the reason.
    void startUpDoesNotWaitForAHungServer()
    {
        storeSession();
        // Every request the server receives is held open with no answer.
        server->setFallback(FakeResponse::withAction(FakeResponse::Action::Hang));
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        const AppContext app = root->context();
        QVERIFY(app.auth.isLoggedIn());
        QCOMPARE(app.auth.currentUser()->id, QString("u1"));
        // main() returned without waiting for the network.
        QVERIFY(!root->isStartUpFinished());

        // After the (absent) first frame: the restore and the channel go out side by side.
        QTRY_VERIFY(requestLines().contains("GET /api/auth/me"));
        QTRY_VERIFY(requestLines().contains("GET /ws"));
        // Waits until the answer timeout is armed on the fake clock, so that advancing the clock
        // below fires it.
        QTRY_VERIFY(clock->singleShotDelays().contains(ApiService::kAnswerTimeout.count()));
        QTest::qWait(50);
        // Real time passing does nothing, because the timeout runs on the fake clock.
        QVERIFY(!root->isStartUpFinished());
        QVERIFY(app.auth.isLoading());

        // Moving the fake clock by exactly the timeout ends the hung restore.
        clock->advance(ApiService::kAnswerTimeout);
        QTRY_VERIFY(root->isStartUpFinished());
        QVERIFY(!app.auth.isLoading());
        QVERIFY(app.auth.isLoggedIn());
        QCOMPARE(app.auth.currentUser()->id, QString("u1"));
        QVERIFY(app.auth.error());
        QVERIFY2(app.auth.error()->contains("Connection"), qPrintable(*app.auth.error()));
        QVERIFY2(app.auth.error()->contains("timed out"), qPrintable(*app.auth.error()));
        // The first loads went out after the restore.
        QTRY_VERIFY(requestLines().contains("GET /api/tasks"));
    }

    // A refused token at the restore ends the session as before: the token is gone.
    void refusedTokenAtTheRestoreEndsTheSession()
    {
        storeSession();
        // The server refuses the stored token with 401.
        server->on("GET", "/api/auth/me", FakeResponse::json(401, R"({"error":"Unauthorized"})"));
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        // Right after main() the cached session still counts as signed in.
        QVERIFY(root->context().auth.isLoggedIn());
        QTRY_VERIFY(root->isStartUpFinished());
        QTRY_VERIFY(!root->context().auth.isLoggedIn());
        // Signing out after a refused token is no error, and no load is sent for the ended
        // session.
        QVERIFY(!root->context().auth.error());
        QVERIFY(!requestLines().contains("GET /api/tasks"));
    }

    void unusableDataDirEndsStartUp()
    {
        // A plain file where the data directory should be makes the store unable to open.
        QFile file(dir->filePath("not-a-dir"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PlatformServices platform;
        StartupOptions options;
        options.dataDir = file.fileName();
        options.settings = settingsFor(server->hostSetting());
        options.clock = clock.get();
        AppRoot root(platform, options);
        // main() returns a message that is not empty, and the root is never built.
        QVERIFY(!run(root.main()).isEmpty());
        QVERIFY(!root.isBuilt());
    }

    void deepLinksOpenTheirDay()
    {
        auto root = makeRoot(server->hostSetting());
        QSignalSpy opened(&root->notifications(), &NotificationService::openTaskDateChanged);
        QCOMPARE(run(root->main()), QString());
        // main() asks once for the launch link and subscribes once for later links.
        QCOMPARE(deepLinksPtr->initialLinkCalls(), 1);
        QCOMPARE(deepLinksPtr->subscriberCount(), 1);
        // The launch link has not been answered yet, so no date has opened.
        QCOMPARE(opened.size(), 0);

        // The launch link is handled once, when the service answers.
        deepLinksPtr->answerInitialLink(QUrl("karvo://open?date=2025-03-14"));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 3, 14));

        deepLinksPtr->deliver(QUrl("karvo://open?date=tomorrow"));
        // A word date and a link with no date are ignored, and the open date stays.
        deepLinksPtr->deliver(QUrl("karvo://open"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 3, 14));

        deepLinksPtr->deliver(QUrl("karvo://open?date=2025-04-01"));
        // A later valid link opens its day at once on delivery, without waiting on the event loop.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 4, 1));
    }

    void launchWithoutLinkChangesNothing()
    {
        // A launch with no link leaves openTaskDate empty and emits nothing.
        deepLinksPtr->setInitialLink(std::nullopt);
        auto root = makeRoot(server->hostSetting());
        QSignalSpy opened(&root->notifications(), &NotificationService::openTaskDateChanged);
        QCOMPARE(run(root->main()), QString());
        QTest::qWait(20);
        QCOMPARE(opened.size(), 0);
        QVERIFY(!root->notifications().openTaskDate());
    }

    // A failure after the store has opened ends start-up with its message instead of
    // escaping main(), where the caller's glue would lose it.
    void failureAfterTheStoreOpensEndsStartUp()
    {
        // Refusing the subscription fails start-up after the store has opened.
        deepLinksPtr->refuseSubscription = true;
        auto root = makeRoot(server->hostSetting());
        const QString message = run(root->main());
        QVERIFY(root->isBuilt()); // the store had opened
        QCOMPARE(message, QString("Karvo could not start: the link socket cannot be opened"));
    }

    // What the host's main() gets from such a failure: the message on stderr and exit code 1
    // (the same start-up in a process of its own, see main() below).
    void failedLaunchExitsWithCode1()
    {
        QProcess probe;
        // Runs this same test binary as a child, which main() below sends to failingStart().
        probe.start(QCoreApplication::applicationFilePath(), {"--failing-start", dir->path()});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        const QByteArray err = probe.readAllStandardError();
        // Exit code 1 means the failure reached launch(); 3 would mean the 20 s guard ended the
        // child.
        QCOMPARE(probe.exitCode(), 1);
        QVERIFY2(err.contains("karvo: Karvo could not start: the link socket cannot be opened\n"),
                 err.constData());
        // The child printed nothing, so the success callback never ran.
        QCOMPARE(probe.readAllStandardOutput(), QByteArray());
    }

    void runsWithoutPlatformServices()
    {
        auto root = makeRoot(server->hostSetting(), false);
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->isBuilt());
    }
};

// `test_app_root --failing-start DATA_DIR`: the host's start-up glue (AppRoot::launch) with a
// start-up that fails after the store has opened.
static int failingStart(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeDeepLinkService deepLinks;
    deepLinks.refuseSubscription = true;
    PlatformServices platform;
    platform.deepLinks = &deepLinks;
    StartupOptions options;
    options.dataDir = QString::fromLocal8Bit(argv[2]);
    // Options keep their defaults apart from the data directory, and no token is stored there.
    AppRoot root(platform, options); // no session: nothing goes to the network
    // The callback runs only on success, printing "running" and exiting with 0. The parent test
    // expects neither.
    root.launch([] {
        std::puts("running");
        QCoreApplication::exit(0);
    });
    // A lost failure would leave the process running without a window.
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    // The child lives until launch() ends it or the guard timer fires.
    return app.exec();
}

// A custom main() instead of QTest's macro, so one binary serves as both the test and its failing
// child process.
int main(int argc, char **argv)
{
    // Only the exact form "--failing-start DATA_DIR", three arguments in all, takes the child
    // path.
    if (argc == 3 && qstrcmp(argv[1], "--failing-start") == 0)
        return failingStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppRoot test;
    // Records the source directory for QTest before running the test object.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_app_root.moc"
