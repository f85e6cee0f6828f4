#include "fake_deep_link_service.h"
#include "fake_hot_key_service.h"
#include "app_root.h"
#include "provider_env.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "services/notification_service.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

using namespace karvo;
using namespace karvo::test;

class TestAppRoot : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeHotKeyService> hotKeysPtr;
    std::unique_ptr<FakeDeepLinkService> deepLinksPtr;

    // A previous run that signed in and cached its account.
    void storeSession()
    {
        StorageService storage(dir->path(), nullptr);
        run(storage.init());
        run(storage.saveToken("tok-1"));
        run(storage.saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
    }
    std::unique_ptr<AppRoot> makeRoot(const QString &host, bool withPlatform = true)
    {
        PlatformServices platform;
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
        for (const RecordedRequest &r : server->requests())
            lines << QString::fromLatin1(r.method) + ' ' + r.path;
        return lines;
    }

private Q_SLOTS:
    void init()
    {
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
        const auto at = [](int offsetSeconds) {
            return QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone(offsetSeconds));
        };
        QTest::newRow("UTC+3") << at(3 * 3600) << "180";
        QTest::newRow("UTC") << at(0) << "0";
        QTest::newRow("UTC-5") << at(-5 * 3600) << "-300";
        QTest::newRow("UTC+5:30") << at(5 * 3600 + 1800) << "330";
        QTest::newRow("UTC-3:30") << at(-(3 * 3600 + 1800)) << "-210";
        QTest::newRow("west, truncated toward zero") << at(-3659) << "-60";
        QTest::newRow("east, truncated toward zero") << at(3659) << "60";
        QTest::newRow("named zone, Kolkata")
            << QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone("Asia/Kolkata")) << "330";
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

    void deepLinkDate_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QDate>("date"); // null: ignored
        QTest::newRow("plain date") << "karvo://open?date=2025-03-14" << QDate(2025, 3, 14);
        QTest::newRow("date-time") << "karvo://open?date=2025-03-14T10:30:00" << QDate(2025, 3, 14);
        QTest::newRow("any scheme and host")
            << "https://example.com/x?a=1&date=2025-12-31" << QDate(2025, 12, 31);
        QTest::newRow("percent-encoded")
            << "karvo:open?date=2025-03-14T10%3A30%3A00" << QDate(2025, 3, 14);
        QTest::newRow("word") << "karvo://open?date=tomorrow" << QDate();
        QTest::newRow("no date") << "karvo://open?day=2025-03-14" << QDate();
        QTest::newRow("empty date") << "karvo://open?date=" << QDate();
        QTest::newRow("no query") << "karvo://open" << QDate();
        QTest::newRow("impossible day") << "karvo://open?date=2025-02-30" << QDate();
    }
    void deepLinkDate()
    {
        QFETCH(QString, link);
        QFETCH(QDate, date);
        const auto parsed = karvo::deepLinkDate(QUrl(link));
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(parsed->date(), date);
    }

    void startWithoutTokenLoadsNothing()
    {
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->isBuilt());
        QVERIFY(!root->context().auth.isLoggedIn());
        QVERIFY(!root->context().auth.isLoading());
        QTest::qWait(100);
        QCOMPARE(requestLines(), QStringList());
    }

    void hotKeyIsRegisteredAfterClearingOldOnes()
    {
        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QCOMPARE(hotKeysPtr->calls, (QStringList{"unregisterAll", "register"}));
        QCOMPARE(hotKeysPtr->registered.size(), 1);
        const HotKey &key = hotKeysPtr->registered[0].hotKey;
        QCOMPARE(key.key, Qt::Key_Space);
        QCOMPARE(key.modifiers, Qt::KeyboardModifiers(Qt::AltModifier));
        QCOMPARE(QUuid(key.identifier).version(), QUuid::Random);

        QSignalSpy quickAdd(root.get(), &AppRoot::quickAddRequested);
        hotKeysPtr->press();
        QCOMPARE(quickAdd.size(), 1);
    }

    void refusedHotKeyDoesNotStopStartUp()
    {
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
        server->on("GET", "/api/notification-settings",
                   FakeResponse::json(200, R"({"id":"s1","user_id":"u1"})"));
        server->on("PATCH", "/api/auth/me/timezone", FakeResponse::json(200, "{}"));

        auto root = makeRoot(server->hostSetting());
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->context().auth.isLoggedIn());
        QTRY_COMPARE(root->context().tasks.dayTasks().size(), 1);

        QStringList lines = requestLines();
        QTRY_VERIFY((lines = requestLines()).contains("PATCH /api/auth/me/timezone"));
        for (const char *expected :
             {"GET /api/auth/me", "GET /ws", "GET /api/categories", "GET /api/tasks",
              "GET /api/notes", "GET /api/notification-settings"})
            QVERIFY2(lines.contains(expected), expected);
        // The session is restored before the loads start.
        QCOMPARE(lines.indexOf("GET /api/auth/me"), 0);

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
        auto root = makeRoot(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort()));
        QCOMPARE(run(root->main()), QString());
        const AppContext app = root->context();
        QVERIFY(app.auth.isLoggedIn());
        QVERIFY(!app.auth.error());
        QCOMPARE(app.auth.currentUser()->id, QString("u1"));
        // The loads fail quietly.
        QTRY_VERIFY(!app.tasks.isLoading());
        QVERIFY(app.tasks.dayTasks().isEmpty());
    }

    void unusableDataDirEndsStartUp()
    {
        QFile file(dir->filePath("not-a-dir"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PlatformServices platform;
        StartupOptions options;
        options.dataDir = file.fileName();
        options.settings = settingsFor(server->hostSetting());
        options.clock = clock.get();
        AppRoot root(platform, options);
        QVERIFY(!run(root.main()).isEmpty());
        QVERIFY(!root.isBuilt());
    }

    void deepLinksOpenTheirDay()
    {
        auto root = makeRoot(server->hostSetting());
        QSignalSpy opened(&root->notifications(), &NotificationService::openTaskDateChanged);
        QCOMPARE(run(root->main()), QString());
        QCOMPARE(deepLinksPtr->initialLinkCalls(), 1);
        QCOMPARE(deepLinksPtr->subscriberCount(), 1);
        QCOMPARE(opened.size(), 0);

        // The launch link is handled once, when the service answers.
        deepLinksPtr->answerInitialLink(QUrl("karvo://open?date=2025-03-14"));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 3, 14));

        deepLinksPtr->deliver(QUrl("karvo://open?date=tomorrow"));
        deepLinksPtr->deliver(QUrl("karvo://open"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 3, 14));

        deepLinksPtr->deliver(QUrl("karvo://open?date=2025-04-01"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(root->notifications().openTaskDate()->date(), QDate(2025, 4, 1));
    }

    void launchWithoutLinkChangesNothing()
    {
        deepLinksPtr->setInitialLink(std::nullopt);
        auto root = makeRoot(server->hostSetting());
        QSignalSpy opened(&root->notifications(), &NotificationService::openTaskDateChanged);
        QCOMPARE(run(root->main()), QString());
        QTest::qWait(20);
        QCOMPARE(opened.size(), 0);
        QVERIFY(!root->notifications().openTaskDate());
    }

    void runsWithoutPlatformServices()
    {
        auto root = makeRoot(server->hostSetting(), false);
        QCOMPARE(run(root->main()), QString());
        QVERIFY(root->isBuilt());
    }
};

QTEST_GUILESS_MAIN(TestAppRoot)
#include "test_app_root.moc"
