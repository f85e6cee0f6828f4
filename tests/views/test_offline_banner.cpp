// The line that tells the user the live-update channel is down: it shows only after 3 s
// down, tells when the next attempt starts, goes as soon as the channel is open, and reads
// the same for assistive technology (both languages, both themes; screenshots with
// KARVO_SCREENSHOT_DIR set).
#include "components/offline_banner.h"
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "run_task.h"
#include "services/store/storage_service.h"
#include "services/sync_service.h"
#include "theme/theme.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

class TestOfflineBanner : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeWebSocketServer> server;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<SyncService> sync;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        server = std::make_unique<FakeWebSocketServer>();
        QVERIFY(server->start());
        storage = std::make_unique<StorageService>(dir->path(), nullptr);
        run(storage->init());
        run(storage->saveToken(QStringLiteral("tok-1")));
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
        sync = std::make_unique<SyncService>(
            *storage,
            Settings::resolve({.server = server->hostSetting(), .caFile = testCaFile()},
                              QProcessEnvironment(), QString()),
            *clock);
    }
    void cleanup()
    {
        sync.reset();
        clock.reset();
        storage.reset();
        server.reset();
        dir.reset();
    }

    void showsAfterThreeSecondsDownAndGoesOnReconnect_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("next");
        QTest::newRow("English, light")
            << false << false << QStringLiteral(u"Offline — reconnecting…")
            << QStringLiteral("Next attempt at 09:00:07");
        QTest::newRow("Russian, dark")
            << true << true << QStringLiteral(u"Нет соединения — переподключение…")
            << QStringLiteral(u"Следующая попытка в 09:00:07");
    }
    void showsAfterThreeSecondsDownAndGoesOnReconnect()
    {
        QFETCH(bool, russian);
        QFETCH(bool, dark);
        QFETCH(QString, message);
        QFETCH(QString, next);
        Theme theme(dark);
        QWidget window;
        if (russian)
            window.setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto *banner = new OfflineBanner(*sync, theme, *clock, &window);
        layout->addWidget(banner);
        window.resize(720, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!banner->isWanted());

        // The channel is wanted but the server refuses it.
        server->stop();
        run(sync->connect());
        QTRY_COMPARE(sync->state(), SyncService::State::waiting); // next attempt at 9:00:01
        QVERIFY(!banner->isWanted());
        clock->advance(1s);
        QTRY_COMPARE(sync->state(), SyncService::State::waiting); // next at 9:00:03
        clock->advance(1'999ms);
        QVERIFY(!banner->isWanted());
        QVERIFY(!banner->isVisible());
        clock->advance(1ms); // 3 s down: the attempt at 9:00:03 starts and fails
        QVERIFY(banner->isWanted());
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->message(), message);
        // The attempt failed too: the next one waits the series' 4 s.
        QTRY_COMPARE(banner->nextAttemptText(), next);
        QCOMPARE(banner->accessibleName(), message + QStringLiteral(". ") + next);
        QCOMPARE(banner->height(), OfflineBannerStyle::fromTheme(theme).height);
        QCOMPARE(banner->geometry().bottom(), window.rect().bottom());

        const QString shots = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            window.grab().save(QStringLiteral("%1/offline_banner_%2_%3.png")
                                   .arg(shots, dark ? "dark" : "light", russian ? "ru" : "en"));
        }

        // Back: the line goes at once.
        QVERIFY(server->start());
        clock->advance(4s);
        QTRY_VERIFY(sync->isConnected());
        QVERIFY(!banner->isWanted());
        QVERIFY(!banner->isVisible());
    }

    // A drop that heals within the grace period never shows the line.
    void shortDropShowsNothing()
    {
        Theme theme;
        QWidget window;
        auto *banner = new OfflineBanner(*sync, theme, *clock, &window);
        run(sync->connect());
        QTRY_VERIFY(sync->isConnected());
        server->closeCurrent();
        QTRY_COMPARE(sync->state(), SyncService::State::waiting);
        clock->advance(1s);
        QTRY_VERIFY(sync->isConnected());
        clock->advance(10s);
        QVERIFY(!banner->isWanted());
    }

    // No session, no line: after disconnect() (sign-out) it goes, and a suppressed line
    // (the login screen) never shows.
    void noSessionNoLine()
    {
        Theme theme;
        QWidget window;
        auto *banner = new OfflineBanner(*sync, theme, *clock, &window);
        server->stop();
        run(sync->connect());
        clock->advance(5s);
        QTRY_VERIFY(banner->isWanted());
        banner->setSuppressed(true);
        QVERIFY(!banner->isWanted());
        banner->setSuppressed(false);
        QVERIFY(banner->isWanted());
        run(sync->disconnect());
        QVERIFY(!banner->isWanted());
        clock->advance(60s);
        QVERIFY(!banner->isWanted());
    }
};

QTEST_MAIN(TestOfflineBanner)
#include "test_offline_banner.moc"
