// Events the server sends while the live-update channel is down are never replayed: after a
// reconnection the state objects fetch what the user sees once, and the lists show what
// changed meanwhile.
#include "provider_env.h"
#include "providers/category_provider.h"
#include "providers/note_provider.h"
#include "providers/task_provider.h"

#include <QTest>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

class TestResync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesMadeDuringAGapShowAfterTheReconnect()
    {
        ProviderEnv env;
        QVERIFY(env.start());
        FakeWebSocketServer live;
        QVERIFY(live.start());
        // The channel goes to its own loopback server; the REST calls to the scripted one.
        env.sync =
            std::make_unique<SyncService>(*env.storage, settingsFor(live.hostSetting()), env.clock);
        run(env.storage->saveToken(QStringLiteral("tok-1")));
        TaskProvider tasks(*env.api, *env.sync, env.clock);
        CategoryProvider categories(*env.api, *env.sync);
        NoteProvider notes(*env.api, *env.sync);

        const QString day = QStringLiteral("2025-03-12");
        env.reply("GET", "/api/tasks", json({taskJson("t1", day)}));
        env.reply("GET", "/api/tasks/important", "[]");
        env.reply("GET", "/api/categories", json({categoryJson("c1", "Work")}));
        env.reply("GET", "/api/notes", json({noteJson("n1", "one")}));
        run(tasks.loadTasks());
        run(tasks.loadImportant());
        run(categories.loadCategories());
        run(notes.loadNotes());
        run(env.sync->connect());
        QTRY_VERIFY(env.sync->isConnected());

        // The channel drops, and meanwhile another device changes every list.
        live.stop();
        live.closeCurrent();
        QTRY_COMPARE(env.sync->state(), SyncService::State::waiting);
        env.reply("GET", "/api/tasks",
                  json({taskJson("t1", day), taskJson("t2", day, {{"is_important", true}})}));
        env.reply("GET", "/api/tasks/important",
                  json({taskJson("t2", day, {{"is_important", true}})}));
        env.reply("GET", "/api/categories",
                  json({categoryJson("c1", "Work"), categoryJson("c2", "Home")}));
        env.reply("GET", "/api/notes", json({noteJson("n2", "two"), noteJson("n1", "one")}));
        env.server.clearRequests();
        QCOMPARE(tasks.dayTasks().size(), 1);

        QVERIFY(live.start());
        env.clock.advance(1s);
        QTRY_COMPARE(tasks.dayTasks().size(), 2);
        QTRY_COMPARE(tasks.importantTasks().size(), 1);
        QTRY_COMPARE(categories.categories().size(), 2);
        QTRY_COMPARE(notes.notes().size(), 2);
        QCOMPARE(notes.notes().first().id, QStringLiteral("n2"));
        QVERIFY(!tasks.isLoading());

        // Exactly one reload of each list, also once everything has settled: the day's and
        // the full task list, important, categories and notes.
        QTest::qWait(100);
        for (const char *path : {"/api/tasks/important", "/api/categories", "/api/notes"})
            QVERIFY2(env.requestsTo("GET", QString::fromLatin1(path)).size() == 1, path);
        QStringList taskDates;
        for (const auto &request : env.requestsTo("GET", "/api/tasks"))
            taskDates << request.urlQuery().queryItemValue("date");
        taskDates.sort();
        QCOMPARE(taskDates, QStringList({QString(), day}));
        QCOMPARE(tasks.allTasks().size(), 2);
        QCOMPARE(env.server.requests().size(), 5);
    }

    // The reload keeps the day on screen (no loading state) and loses to a newer day load.
    void reloadIsQuietAndLosesToANewerDay()
    {
        ProviderEnv env;
        QVERIFY(env.start());
        TaskProvider tasks(*env.api, *env.sync, env.clock);
        env.reply("GET", "/api/tasks", json({taskJson("t1", "2025-03-12")}));
        env.reply("GET", "/api/tasks/important", "[]");
        run(tasks.loadTasks());
        QCOMPARE(tasks.dayTasks().size(), 1);

        FakeResponse held = FakeResponse::json(200, json({taskJson("old", "2025-03-12")}));
        held.action = FakeResponse::Action::Hold;
        // Only the day's reload is held; the full list answers at once.
        env.server.on("GET", "/api/tasks?date=2025-03-12", held);
        QCoro::Task<void> refresh = tasks.refresh();
        QVERIFY(!tasks.isLoading());
        QTRY_COMPARE(env.server.heldCount(), 1);

        // The user picks another day meanwhile: its answer wins over the reload's.
        env.reply("GET", "/api/tasks", json({taskJson("t5", "2025-03-13")}));
        tasks.selectDate(QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
        QTRY_VERIFY(!tasks.isLoading());
        QCOMPARE(tasks.dayTasks().first().id, QStringLiteral("t5"));
        env.server.releaseHeld();
        run(std::move(refresh));
        QCOMPARE(tasks.dayTasks().size(), 1);
        QCOMPARE(tasks.dayTasks().first().id, QStringLiteral("t5"));
    }
};

QTEST_GUILESS_MAIN(TestResync)
#include "test_resync.moc"
