// The client services against the reference server, in-process over TLS on loopback.
#include "config/settings.h"
#include "karvo_server.h"
#include "run_task.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/store/storage_service.h"
#include "services/sync_service.h"

#include <QTemporaryDir>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

class TestServerFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anonymousUserCreatesATaskAndHearsOfIt()
    {
        QTemporaryDir serverDir, clientDir;
        server::ServerOptions options;
        options.dataDir = serverDir.path();
        // Port zero lets the server choose a free port, so start() must run before server.port()
        // is read for the client's server setting below.
        options.port = 0;
        options.logRequests = false;
        server::KarvoServer server(options);
        server.start();

        // The client trusts the server's own self-signed certificate through the CA file.
        const Settings settings =
            Settings::resolve({.server = QStringLiteral("127.0.0.1:%1").arg(server.port()),
                               .caFile = server.certificatePath()},
                              QProcessEnvironment(), QString());
        StorageService storage(clientDir.path(), nullptr);
        // The storage is initialised before the services that use it; the token that signing in
        // stores ends up here, as the check on storage.token() shows.
        run(storage.init());
        ApiService api(storage, settings);
        AuthService auth(api, storage);
        SyncService sync(storage, settings);

        // Signing in anonymously yields the user that getMe must then return over the same API, so
        // the stored token is the one the server accepted.
        const User user = run(auth.signInAnonymous());
        QVERIFY(auth.isAnonymous());
        QVERIFY(storage.token().has_value());
        QCOMPARE(run(api.getMe()).id, user.id);

        QList<QPair<QString, QJsonObject>> events;
        // The listener is connected before the channel opens, so an announcement that arrives
        // right after the handshake is still recorded.
        QObject::connect(&sync, &SyncService::eventReceived, &sync,
                         [&](const QString &name, const QJsonObject &data) {
                             events.append({name, data});
                         });
        run(sync.connect());
        QTRY_VERIFY(sync.isConnected());

        // The server may register the socket a moment after the handshake: create tasks
        // until one is announced.
        QStringList created;
        // At most 20 tasks are created, one every 100 ms, stopping as soon as any event is
        // recorded; the event checked is the last one, so it may announce any task in created.
        for (int i = 0; i < 20 && events.isEmpty(); ++i) {
            created << run(api.createTask(OrderedJson::object(
                               {{QStringLiteral("title"), QStringLiteral("Flow %1").arg(i)},
                                {QStringLiteral("due_date"), QStringLiteral("2025-03-14")}})))
                           .id;
            QTest::qWait(100);
        }
        QTRY_VERIFY(!events.isEmpty());
        QCOMPARE(events.last().first, QStringLiteral("task_created"));
        QVERIFY(created.contains(events.last().second.value("id").toString()));
        // The announced payload, read as a Task, must belong to the anonymous user that created
        // it.
        QCOMPARE(Task::fromJson(events.last().second).userId, user.id);

        run(sync.disconnect());
        QVERIFY(!sync.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestServerFlow)
#include "test_server_flow.moc"
