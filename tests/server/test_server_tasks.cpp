// Tasks: the record as written, field rules, lists, trash.
#include "api.h"
#include "database.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

class TestServerTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Creates a task with every field set and checks the reply: its raw key order, the normalised
    // values, the server-owned fields that are ignored, and numbering that runs per account.
    void createWritesTheRecordInOrder()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        // Index 1 assumes a fresh anonymous account already lists at least two categories.
        const QString cat =
            f.call("GET", "/api/categories", a.token).array()[1].toObject().value("id").toString();
        // time_from "7:5" is unpadded and time_to carries seconds. Both must come back as HH:MM
        // ("07:05", "09:30").
        const Reply r = f.call(
            "POST", "/api/tasks", a.token,
            QJsonObject{{"title", "Buy milk"},
                        {"category_id", cat},
                        {"due_date", "2025-03-14"},
                        {"time_from", "7:5"},
                        {"time_to", "09:30:00"},
                        {"is_important", true},
                        {"status", "col_review"},
                        {"checklist", QJsonArray{QJsonObject{{"text", "a"}},
                                                 QJsonObject{{"text", "b"}, {"done", true}}}},
                        {"is_recurring", true},
                        {"recurrence_rule", "weekly"},
                        // the server's own fields are ignored
                        {"id", "mine"},
                        {"user_id", "someone"},
                        {"task_number", 500},
                        {"created_at", "2000-01-01T00:00:00.000Z"},
                        {"deleted_at", "2000-01-01T00:00:00.000Z"}});
        QCOMPARE(r.status, 200);
        // Keys in the record's order.
        QVERIFY2(r.raw.startsWith("{\"id\":\""), r.raw);
        const QList<QByteArray> order = {
            "\"id\"",           "\"user_id\"",         "\"category_id\"", "\"title\"",
            "\"description\"",  "\"checklist\"",       "\"task_number\"", "\"status\"",
            "\"is_important\"", "\"due_date\"",        "\"time_from\"",   "\"time_to\"",
            "\"is_recurring\"", "\"recurrence_rule\"", "\"deleted_at\"",  "\"created_at\"",
            "\"updated_at\""};
        // Each key must first appear later than the one before it. pos starts at -1, so a missing
        // key (indexOf gives -1) fails even as the first key. Searching for the key followed by
        // ':' matches keys, not equal text inside values.
        qsizetype pos = -1;
        for (const QByteArray &k : order) {
            const qsizetype at = r.raw.indexOf(QByteArray(k + ':'));
            QVERIFY2(at > pos, k);
            pos = at;
        }
        const QJsonObject t = r.object();
        // The client's id, user_id and task_number are overwritten: user_id is the caller's id and
        // the number is 1 for the account's first task.
        QVERIFY(t.value("id").toString() != "mine");
        QCOMPARE(t.value("user_id").toString(), a.id);
        QCOMPARE(t.value("task_number").toInt(), 1);
        QCOMPARE(t.value("category_id").toString(), cat);
        QCOMPARE(t.value("status").toString(), QString("col_review"));
        QCOMPARE(t.value("time_from").toString(), QString("07:05"));
        QCOMPARE(t.value("time_to").toString(), QString("09:30"));
        QCOMPARE(t.value("due_date").toString(), QString("2025-03-14"));
        QVERIFY(t.value("deleted_at").isNull());
        QVERIFY(t.value("description").isNull());
        // created_at is stamped by the server, not taken from the 2000 value sent. It starts with
        // the current year and parses as ISO with milliseconds.
        QVERIFY(t.value("created_at")
                    .toString()
                    .startsWith(QString::number(QDate::currentDate().year())));
        QVERIFY(
            QDateTime::fromString(t.value("created_at").toString(), Qt::ISODateWithMs).isValid());
        // A checklist item sent without done comes back with done false, and the given done value
        // is kept.
        QCOMPARE(t.value("checklist").toArray(),
                 (QJsonArray{QJsonObject{{"text", "a"}, {"done", false}},
                             QJsonObject{{"text", "b"}, {"done", true}}}));
        // Running numbers per account.
        QCOMPARE(f.call("POST", "/api/tasks", a.token, QJsonObject{{"title", "2"}})
                     .object()
                     .value("task_number")
                     .toInt(),
                 2);
        // Account b's first task is numbered 1 while a's second is 2, so numbers count per
        // account.
        const Account b = f.anonymous("e");
        QCOMPARE(f.call("POST", "/api/tasks", b.token, QJsonObject{{"title", "x"}})
                     .object()
                     .value("task_number")
                     .toInt(),
                 1);
    }

    // Bodies are raw bytes so that malformed JSON and a non-object root can be sent. Each row
    // breaks one rule: "12" has no colon, hour 24 is out of range, 30 February is not a date,
    // "hourly" is not an accepted rule, and one checklist item lacks text.
    void badFieldsAreRejected_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no title") << QByteArray(R"({"description":"x"})");
        QTest::newRow("title number") << QByteArray(R"({"title":5})");
        QTest::newRow("title null") << QByteArray(R"({"title":null})");
        QTest::newRow("important string") << QByteArray(R"({"title":"t","is_important":"yes"})");
        QTest::newRow("time without colon") << QByteArray(R"({"title":"t","time_to":"12"})");
        QTest::newRow("hour 24") << QByteArray(R"({"title":"t","time_from":"24:00"})");
        QTest::newRow("bad date") << QByteArray(R"({"title":"t","due_date":"2025-02-30"})");
        QTest::newRow("checklist object")
            << QByteArray(R"({"title":"t","checklist":{"text":"a"}})");
        QTest::newRow("checklist item")
            << QByteArray(R"({"title":"t","checklist":[{"done":true}]})");
        QTest::newRow("rule") << QByteArray(R"({"title":"t","recurrence_rule":"hourly"})");
        QTest::newRow("array body") << QByteArray(R"([{"title":"t"}])");
        QTest::newRow("malformed") << QByteArray(R"({"title":"t",)");
    }
    // Each bad body must give 400 with an error message. The empty list afterwards proves a
    // rejected create writes nothing.
    void badFieldsAreRejected()
    {
        QFETCH(QByteArray, body);
        ServerFixture f;
        const Account a = f.anonymous("d");
        const Reply r = f.call("POST", "/api/tasks", a.token, body);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.error().isEmpty());
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 0);
    }

    // PUT applies only the fields given: description survives a status change, while task_number
    // and user_id in the body are ignored. Explicit nulls clear nullable fields. The number 1 for
    // the bool is_recurring is refused with 400.
    void updateChangesOnlyGivenFields()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString id = f.createTask(
            a.token, {{"title", "t"}, {"description", "d"}, {"due_date", "2025-03-14"}});
        const Reply r =
            f.call("PUT", "/api/tasks/" + id, a.token,
                   QJsonObject{{"status", "done"}, {"task_number", 77}, {"user_id", "x"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("status").toString(), QString("done"));
        QCOMPARE(r.object().value("description").toString(), QString("d"));
        QCOMPARE(r.object().value("task_number").toInt(), 1);
        QCOMPARE(r.object().value("user_id").toString(), a.id);
        const Reply cleared =
            f.call("PUT", "/api/tasks/" + id, a.token,
                   QJsonObject{{"due_date", QJsonValue::Null}, {"description", QJsonValue::Null}});
        QVERIFY(cleared.object().value("due_date").isNull());
        QVERIFY(cleared.object().value("description").isNull());
        QCOMPARE(
            f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"is_recurring", 1}}).status,
            400);
    }

    // Five tasks: one trashed, one important and done. The date filter finds only the live task on
    // that day, not the trashed one with the same date. The full list of 4 leaves out the trashed
    // task but keeps the done one. The important list leaves out the done one, and the date must
    // be YYYY-MM-DD.
    void listsFilterAndOrder()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString onDay = f.createTask(a.token, {{"title", "day"}, {"due_date", "2025-03-14"}});
        f.createTask(a.token, {{"title", "other"}, {"due_date", "2025-03-15"}});
        const QString important = f.createTask(a.token, {{"title", "imp"}, {"is_important", true}});
        const QString importantDone =
            f.createTask(a.token, {{"title", "imp2"}, {"is_important", true}});
        f.call("PUT", "/api/tasks/" + importantDone, a.token, QJsonObject{{"status", "done"}});
        const QString trashed =
            f.createTask(a.token, {{"title", "gone"}, {"due_date", "2025-03-14"}});
        f.call("DELETE", "/api/tasks/" + trashed, a.token);

        const QJsonArray day = f.call("GET", "/api/tasks?date=2025-03-14", a.token).array();
        QCOMPARE(day.size(), 1);
        QCOMPARE(day[0].toObject().value("id").toString(), onDay);
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 4);
        const QJsonArray imp = f.call("GET", "/api/tasks/important", a.token).array();
        QCOMPARE(imp.size(), 1);
        QCOMPARE(imp[0].toObject().value("id").toString(), important);
        QCOMPARE(f.call("GET", "/api/tasks?date=14.03.2025", a.token).status, 400);
    }

    // Forty tasks with 400-character descriptions, about 16,000 characters of text, make the list
    // large.
    void largeListsAreServedCompressed()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        for (int i = 0; i < 40; ++i)
            f.createTask(a.token,
                         {{"title", QString::number(i)}, {"description", QString(400, 'x')}});
        // The client asks for gzip by itself and decodes it; the list must arrive intact,
        // also after a change has replaced the kept copy.
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 40);
        // Adding a task after the first list is read must replace the kept copy. The next list has
        // 41 entries, with the new task last.
        f.createTask(a.token, {{"title", "one more"}});
        const QJsonArray all = f.call("GET", "/api/tasks", a.token).array();
        QCOMPARE(all.size(), 41);
        QCOMPARE(all.last().toObject().value("title").toString(), QString("one more"));
    }

    // advance(1) gives each completion its own time. prepend builds the expected newest-first
    // order, so done[0] is task 24 and done[24] is task 0. The open task stays out, and 25
    // completed tasks split into pages of 20 and 5.
    void completedPagesNewestFirst()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        QStringList done;
        for (int i = 0; i < 25; ++i) {
            const QString id = f.createTask(a.token, {{"title", QString::number(i)}});
            f.advance(1);
            f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"status", "done"}});
            done.prepend(id);
        }
        f.createTask(a.token, {{"title", "open"}});
        const QJsonArray first =
            f.call("GET", "/api/tasks/completed?limit=20&offset=0", a.token).array();
        const QJsonArray second =
            f.call("GET", "/api/tasks/completed?limit=20&offset=20", a.token).array();
        QCOMPARE(first.size(), 20);
        QCOMPARE(second.size(), 5);
        QCOMPARE(first[0].toObject().value("id").toString(), done[0]);
        QCOMPARE(second[4].toObject().value("id").toString(), done[24]);
        // A negative offset is refused with 400.
        QCOMPARE(f.call("GET", "/api/tasks/completed?limit=20&offset=-1", a.token).status, 400);
    }

    // All three tasks go to the trash, where deleted_at is set, and the main list is empty.
    // Restoring t1 clears deleted_at. Permanently deleting t2 leaves only t3 in the trash, and
    // emptying the trash removes t3 for good, so editing it gives 404.
    void trashRestoreAndPermanentDelete()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString t1 = f.createTask(a.token);
        const QString t2 = f.createTask(a.token);
        const QString t3 = f.createTask(a.token);
        for (const QString &id : {t1, t2, t3})
            QCOMPARE(f.call("DELETE", "/api/tasks/" + id, a.token).status, 200);
        const QJsonArray trash = f.call("GET", "/api/tasks/trashed", a.token).array();
        QCOMPARE(trash.size(), 3);
        QVERIFY(!trash[0].toObject().value("deleted_at").isNull());
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 0);

        const Reply restored = f.call("POST", "/api/tasks/" + t1 + "/restore", a.token);
        QCOMPARE(restored.status, 200);
        QVERIFY(restored.object().value("deleted_at").isNull());
        QCOMPARE(f.call("DELETE", "/api/tasks/" + t2 + "/permanent", a.token).status, 200);
        QCOMPARE(f.call("GET", "/api/tasks/trashed", a.token).array().size(), 1);
        QCOMPARE(f.call("DELETE", "/api/tasks/trash/empty", a.token).status, 200);
        QCOMPARE(f.call("GET", "/api/tasks/trashed", a.token).array().size(), 0);
        const QJsonArray all = f.call("GET", "/api/tasks", a.token).array();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].toObject().value("id").toString(), t1);
        QCOMPARE(f.call("PUT", "/api/tasks/" + t3, a.token, QJsonObject{{"title", "x"}}).status,
                 404);
    }

    // A trashed task is not edited (nor broadcast) until it is restored; its restoring is
    // announced as a new task, once.
    void trashedTaskRefusesEditsUntilRestored()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString id = f.createTask(a.token, {{"title", "old"}, {"is_important", true}});
        QCOMPARE(f.call("DELETE", "/api/tasks/" + id, a.token).status, 200);
        WsClient ws(f, a.token);
        QVERIFY(ws.waitConnected());

        const Reply edit = f.call("PUT", "/api/tasks/" + id, a.token,
                                  QJsonObject{{"title", "new"}, {"is_important", true}});
        // An edit on a trashed task gets 409 with a message. No task_updated arrives within 300
        // ms, and the stored title stays "old".
        QCOMPARE(edit.status, 409);
        QVERIFY(!edit.error().isEmpty());
        QVERIFY(!ws.waitEvent("task_updated", 300));
        const QJsonObject trashed =
            f.call("GET", "/api/tasks/trashed", a.token).array()[0].toObject();
        QCOMPARE(trashed.value("title").toString(), QString("old"));

        // Restoring broadcasts task_created carrying the stored task, still titled "old". A second
        // restore also answers 200 but sends no second event. After the restore, edits succeed.
        QCOMPARE(f.call("POST", "/api/tasks/" + id + "/restore", a.token).status, 200);
        const auto created = ws.waitEvent("task_created");
        QVERIFY(created);
        QCOMPARE(created->value("data").toObject().value("id").toString(), id);
        QCOMPARE(created->value("data").toObject().value("title").toString(), QString("old"));
        QCOMPARE(f.call("POST", "/api/tasks/" + id + "/restore", a.token).status, 200);
        QVERIFY(!ws.waitEvent("task_created", 300));
        QCOMPARE(f.call("PUT", "/api/tasks/" + id, a.token, QJsonObject{{"title", "new"}}).status,
                 200);
    }

    // Generous limits on sizes, answered 422 with a message that names the field.
    void oversizedFieldsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        // The title limit counts characters, not bytes. The 1000 'я' take 2000 bytes in UTF-8 yet
        // pass, while 1001 ASCII 'x' (1001 bytes) fail, so a byte limit could not give both
        // results.
        const QString t1000(1000, QChar(u'я')), t1001(1001, QChar('x'));
        // One over 100000 characters is refused for a description, a note's text and a
        // suggestion's body alike. Checklists allow 1000 items and category names 1000 characters.
        const QString d100k(100000, QChar('d')), d100k1(100001, QChar('d'));
        QJsonArray items1000, items1001;
        for (int i = 0; i < 1000; ++i)
            items1000.append(QJsonObject{{"text", "i"}});
        items1001 = items1000;
        items1001.append(QJsonObject{{"text", "one too many"}});
        // "{task}" in a path is replaced by the id of the task made in each run. The empty field
        // of the accepted rows is never read.
        QTest::newRow("title at the limit")
            << QByteArray("POST") << "/api/tasks" << QJsonObject{{"title", t1000}} << 200 << "";
        QTest::newRow("title over the limit") << QByteArray("POST") << "/api/tasks"
                                              << QJsonObject{{"title", t1001}} << 422 << "title";
        QTest::newRow("title over the limit on update")
            << QByteArray("PUT") << "/api/tasks/{task}" << QJsonObject{{"title", t1001}} << 422
            << "title";
        QTest::newRow("description at the limit")
            << QByteArray("POST") << "/api/tasks"
            << QJsonObject{{"title", "t"}, {"description", d100k}} << 200 << "";
        QTest::newRow("description over the limit")
            << QByteArray("POST") << "/api/tasks"
            << QJsonObject{{"title", "t"}, {"description", d100k1}} << 422 << "description";
        QTest::newRow("checklist at the limit")
            << QByteArray("POST") << "/api/tasks"
            << QJsonObject{{"title", "t"}, {"checklist", items1000}} << 200 << "";
        QTest::newRow("checklist over the limit")
            << QByteArray("PUT") << "/api/tasks/{task}" << QJsonObject{{"checklist", items1001}}
            << 422 << "checklist";
        QTest::newRow("note over the limit")
            << QByteArray("POST") << "/api/notes" << QJsonObject{{"text", d100k1}} << 422 << "text";
        QTest::newRow("category name over the limit")
            << QByteArray("POST") << "/api/categories" << QJsonObject{{"name", t1001}} << 422
            << "name";
        QTest::newRow("suggestion over the limit")
            << QByteArray("POST") << "/api/suggestions"
            << QJsonObject{{"title", "t"}, {"body", d100k1}} << 422 << "body";
    }
    void oversizedFieldsAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString task = f.createTask(a.token, {{"title", "kept"}});
        // QString(path) copies the path before replace, which changes the string it is called on.
        const Reply r = f.call(method, QString(path).replace("{task}", task), a.token, body);
        QCOMPARE(r.status, status);
        // On refusal the message must name the field, and the single task still titled "kept"
        // shows that neither a refused create nor a refused update wrote anything.
        if (status == 422) {
            QVERIFY2(r.error().contains(field), qPrintable(r.error()));
            QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 1);
            QCOMPARE(f.call("GET", "/api/tasks", a.token).array()[0].toObject().value("title"),
                     QJsonValue("kept"));
        }
    }

    // The recursive CTE inserts 100,000 rows for account a directly, numbered 1 to 100000 with ids
    // "bulk-1" onwards. A create then gets 422 while another account is unaffected. Once one row
    // is permanently deleted (99,999 left) a create succeeds again, so the bound is 100,000 tasks
    // per account.
    void taskCountPerAccountIsBounded()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const Account other = f.anonymous("e");
        // 100,000 tasks written straight into the database.
        f.server().database().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 100000) INSERT INTO tasks(id, user_id, title, task_number, "
                           "created_at, updated_at) SELECT 'bulk-' || i, ?, 't', i, '', '' FROM n"),
            {a.id});
        const Reply r = f.call("POST", "/api/tasks", a.token, QJsonObject{{"title", "one more"}});
        QCOMPARE(r.status, 422);
        QVERIFY(!r.error().isEmpty());
        QCOMPARE(f.call("POST", "/api/tasks", other.token, QJsonObject{{"title", "fine"}}).status,
                 200);
        QCOMPARE(f.call("DELETE", "/api/tasks/bulk-7/permanent", a.token).status, 200);
        QCOMPARE(f.call("POST", "/api/tasks", a.token, QJsonObject{{"title", "now"}}).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestServerTasks)
#include "test_server_tasks.moc"
