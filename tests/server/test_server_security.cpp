// Object-level authorization, administrator checks, request limits.
#include "api.h"
#include "database.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

class TestServerSecurity : public QObject {
    Q_OBJECT

    struct Owned {
        Account owner;
        QString task, trashedTask, category, note, suggestion, reply;
    };

    Owned makeOwned(ServerFixture &f)
    {
        Owned o;
        o.owner = f.anonymous("owner-device");
        o.category = f.call("GET", "/api/categories", o.owner.token)
                         .array()[0]
                         .toObject()
                         .value("id")
                         .toString();
        o.task = f.createTask(o.owner.token, {{"title", "mine"}, {"category_id", o.category}});
        o.trashedTask = f.createTask(o.owner.token, {{"title", "binned"}});
        f.call("DELETE", "/api/tasks/" + o.trashedTask, o.owner.token);
        o.note = f.call("POST", "/api/notes", o.owner.token, QJsonObject{{"text", "n"}})
                     .object()
                     .value("id")
                     .toString();
        o.suggestion = f.call("POST", "/api/suggestions", o.owner.token,
                              QJsonObject{{"title", "idea"}, {"body", "b"}})
                           .object()
                           .value("id")
                           .toString();
        f.call("POST", "/api/suggestions/" + o.suggestion + "/replies", o.owner.token,
               QJsonObject{{"text", "more"}});
        o.reply = f.call("GET", "/api/suggestions/" + o.suggestion + "/replies", o.owner.token)
                      .array()[0]
                      .toObject()
                      .value("id")
                      .toString();
        return o;
    }

    // Everything the owner can see, to prove that nothing changed.
    QByteArray snapshot(ServerFixture &f, const Owned &o)
    {
        QByteArray s;
        for (const char *p : {"/api/tasks", "/api/tasks/trashed", "/api/categories", "/api/notes"})
            s += f.call("GET", p, o.owner.token).raw;
        s += f.call("GET", "/api/suggestions/" + o.suggestion + "/replies", o.owner.token).raw;
        s += f.server()
                 .database()
                 .scalar("SELECT is_done || is_read_by_admin FROM suggestions")
                 .toByteArray();
        return s;
    }

private Q_SLOTS:
    void otherAccountsIdsAnswer404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("update task")
            << QByteArray("PUT") << "/api/tasks/{task}" << QByteArray("{\"title\":\"x\"}");
        QTest::newRow("trash task") << QByteArray("DELETE") << "/api/tasks/{task}" << QByteArray();
        QTest::newRow("restore task")
            << QByteArray("POST") << "/api/tasks/{trashed}/restore" << QByteArray();
        QTest::newRow("purge task")
            << QByteArray("DELETE") << "/api/tasks/{trashed}/permanent" << QByteArray();
        QTest::newRow("task into foreign category")
            << QByteArray("POST") << "/api/tasks"
            << QByteArray("{\"title\":\"x\",\"category_id\":\"{category}\"}");
        QTest::newRow("update category")
            << QByteArray("PUT") << "/api/categories/{category}" << QByteArray("{\"name\":\"x\"}");
        QTest::newRow("delete category")
            << QByteArray("DELETE") << "/api/categories/{category}" << QByteArray();
        QTest::newRow("update note")
            << QByteArray("PUT") << "/api/notes/{note}" << QByteArray("{\"text\":\"x\"}");
        QTest::newRow("delete note") << QByteArray("DELETE") << "/api/notes/{note}" << QByteArray();
        QTest::newRow("read replies")
            << QByteArray("GET") << "/api/suggestions/{suggestion}/replies" << QByteArray();
        QTest::newRow("write reply")
            << QByteArray("POST") << "/api/suggestions/{suggestion}/replies"
            << QByteArray("{\"text\":\"x\"}");
        QTest::newRow("mark reply read")
            << QByteArray("PUT") << "/api/suggestions/replies/{reply}/read" << QByteArray();
        QTest::newRow("toggle suggestion")
            << QByteArray("PUT") << "/api/suggestions/{suggestion}" << QByteArray();
        QTest::newRow("delete suggestion")
            << QByteArray("DELETE") << "/api/suggestions/{suggestion}" << QByteArray();
        QTest::newRow("ban") << QByteArray("POST") << "/api/suggestions/{suggestion}/ban"
                             << QByteArray();
        QTest::newRow("unban") << QByteArray("POST") << "/api/suggestions/{suggestion}/unban"
                               << QByteArray();
    }
    void otherAccountsIdsAnswer404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        ServerFixture f;
        const Owned o = makeOwned(f);
        const Account intruder = f.registerUser("intruder");
        auto fill = [&](QString s) {
            s.replace("{task}", o.task)
                .replace("{trashed}", o.trashedTask)
                .replace("{category}", o.category);
            s.replace("{note}", o.note)
                .replace("{suggestion}", o.suggestion)
                .replace("{reply}", o.reply);
            return s;
        };
        const QByteArray before = snapshot(f, o);
        const Reply r =
            f.call(method, fill(path), intruder.token, fill(QString::fromUtf8(body)).toUtf8());
        QCOMPARE(r.status, 404);
        QCOMPARE(snapshot(f, o), before);
        QCOMPARE(f.call("GET", "/api/tasks", intruder.token).array().size(), 0);
        QCOMPARE(f.server()
                     .database()
                     .scalar("SELECT is_banned FROM users WHERE id = ?", {o.owner.id})
                     .toInt(),
                 0);
    }

    void administratorOperationsAnswer403_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("list") << QByteArray("GET") << "/api/suggestions";
        QTest::newRow("count") << QByteArray("GET") << "/api/suggestions/count";
        QTest::newRow("mark read") << QByteArray("PUT") << "/api/suggestions/mark-read";
        QTest::newRow("toggle own") << QByteArray("PUT") << "/api/suggestions/{own}";
        QTest::newRow("delete own") << QByteArray("DELETE") << "/api/suggestions/{own}";
        QTest::newRow("ban own") << QByteArray("POST") << "/api/suggestions/{own}/ban";
        QTest::newRow("stats") << QByteArray("GET") << "/api/admin/stats";
        QTest::newRow("activity") << QByteArray("GET") << "/api/admin/stats/activity?period=week";
    }
    void administratorOperationsAnswer403()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        ServerFixture f;
        const Account user = f.registerUser("user1");
        const QString own =
            f.call("POST", "/api/suggestions", user.token, QJsonObject{{"title", "t"}})
                .object()
                .value("id")
                .toString();
        const QByteArray before = f.server()
                                      .database()
                                      .scalar("SELECT is_done || is_read_by_admin FROM suggestions")
                                      .toByteArray();
        QCOMPARE(f.call(method, QString(path).replace("{own}", own), user.token).status, 403);
        QCOMPARE(f.server()
                     .database()
                     .scalar("SELECT is_done || is_read_by_admin FROM suggestions")
                     .toByteArray(),
                 before);
        QCOMPARE(f.server().database().scalar("SELECT COUNT(*) FROM suggestions").toInt(), 1);
    }

    void requestLimitsAndMalformedInput()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        QByteArray huge = "{\"title\":\"" + QByteArray(Api::kMaxBodyBytes, 'x') + "\"}";
        const Reply big = f.call("POST", "/api/tasks", a.token, huge);
        QCOMPARE(big.status, 413);
        QVERIFY(!big.error().isEmpty());
        QCOMPARE(f.call("POST", "/api/notes", a.token, QByteArray("{\"text\":")).status, 400);
        QCOMPARE(f.call("POST", "/api/notes", a.token, QByteArray("\"text\"")).status, 400);
        QCOMPARE(f.call("POST", "/api/auth/login", {}, QByteArray("not json")).status, 400);
        QCOMPARE(
            f.call("POST", "/api/auth/login", {}, QByteArray("{\"username\":1,\"password\":\"x\"}"))
                .status,
            400);
        QCOMPARE(f.call("GET", "/api/nothing-here", a.token).status, 404);
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 0);
        // An id that looks like SQL is just an unknown id.
        QCOMPARE(f.call("PUT", "/api/tasks/x'%20OR%20'1'='1", a.token, QJsonObject{{"title", "x"}})
                     .status,
                 404);
    }
};

QTEST_GUILESS_MAIN(TestServerSecurity)
#include "test_server_security.moc"
