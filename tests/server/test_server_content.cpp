// Categories, notes and reminder settings.
#include "api.h"
#include "database.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

// Each slot builds its own ServerFixture and anonymous account, then drives the category, note and
// notification-settings endpoints through f.call, checking status codes, stored values and how the
// server rewrites input.
class TestServerContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void categories()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        // The body also sends a user_id, but the reply must carry the caller's own id from the
        // token.
        const Reply created = f.call("POST", "/api/categories", a.token,
                                     QJsonObject{{"name", "Gym"},
                                                 {"icon_name", "sport"},
                                                 {"color_bg", "#e0f2f1"},
                                                 {"color_icon", "#B2DFDB"},
                                                 {"color_title", "#004D40"},
                                                 {"color_sub", "#00695C"},
                                                 {"user_id", "someone"}});
        QCOMPARE(created.status, 200);
        const QJsonObject c = created.object();
        QCOMPARE(c.value("user_id").toString(), a.id);
        // Colors come back upper-cased, so "#e0f2f1" becomes "#E0F2F1".
        QCOMPARE(c.value("color_bg").toString(), QString("#E0F2F1"));
        // A new account already has four categories, as the count after deletion shows, so the
        // fifth gets sort_order 4.
        QCOMPARE(c.value("sort_order").toInt(), 4);
        // Key order is checked on the raw bytes because the parsed object cannot show it.
        QVERIFY(created.raw.indexOf("\"icon_name\"") < created.raw.indexOf("\"sort_order\""));
        const QString id = c.value("id").toString();

        QCOMPARE(f.call("PUT", "/api/categories/" + id, a.token, QJsonObject{{"name", "Sport"}})
                     .object()
                     .value("name")
                     .toString(),
                 QString("Sport"));
        // A color that is not a hex code is refused with 400, and so is a category without a name.
        QCOMPARE(f.call("PUT", "/api/categories/" + id, a.token, QJsonObject{{"color_bg", "red"}})
                     .status,
                 400);
        QCOMPARE(f.call("POST", "/api/categories", a.token, QJsonObject{{"icon_name", "x"}}).status,
                 400);

        // Tasks of a deleted category stay, without category, also in the full list the
        // server kept from before.
        const QString task = f.createTask(a.token, {{"title", "t"}, {"category_id", id}});
        QCOMPARE(f.call("GET", "/api/tasks", a.token)
                     .array()[0]
                     .toObject()
                     .value("category_id")
                     .toString(),
                 id);
        // After the delete, four categories remain and the task is still first in the list, now
        // with a null category_id.
        QCOMPARE(f.call("DELETE", "/api/categories/" + id, a.token).status, 200);
        QCOMPARE(f.call("GET", "/api/categories", a.token).array().size(), 4);
        const QJsonArray tasks = f.call("GET", "/api/tasks", a.token).array();
        QCOMPARE(tasks[0].toObject().value("id").toString(), task);
        QVERIFY(tasks[0].toObject().value("category_id").isNull());
    }

    void notes()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        const Reply created =
            f.call("POST", "/api/notes", a.token, QJsonObject{{"text", "hello"}, {"subject", "s"}});
        QCOMPARE(created.status, 200);
        // The raw reply must begin with the id key.
        QCOMPARE(created.raw.left(7), QByteArray("{\"id\":\""));
        QVERIFY(created.object().value("color").isNull());
        const QString id = created.object().value("id").toString();
        // A null subject is stored as an empty string, and the color is upper-cased like category
        // colors.
        const Reply updated = f.call(
            "PUT", "/api/notes/" + id, a.token,
            QJsonObject{{"text", "bye"}, {"subject", QJsonValue::Null}, {"color", "#ffd6d6"}});
        QCOMPARE(updated.object().value("text").toString(), QString("bye"));
        QCOMPARE(updated.object().value("subject").toString(), QString(""));
        QCOMPARE(updated.object().value("color").toString(), QString("#FFD6D6"));
        // A note without text is refused.
        QCOMPARE(f.call("POST", "/api/notes", a.token, QJsonObject{{"subject", "no text"}}).status,
                 400);
        QCOMPARE(f.call("GET", "/api/notes", a.token).array().size(), 1);
        QCOMPARE(f.call("DELETE", "/api/notes/" + id, a.token).status, 200);
        QCOMPARE(f.call("GET", "/api/notes", a.token).array().size(), 0);
    }

    void notificationSettings()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        // The id sent in the body is ignored in favour of the server's own id and the caller's
        // user_id; before_15min comes back true even though the body did not send it.
        const Reply r = f.call(
            "PUT", "/api/notification-settings", a.token,
            QJsonObject{{"before_1hour", true}, {"repeat_interval_minutes", 15}, {"id", "x"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("before_1hour").toBool(), true);
        QCOMPARE(r.object().value("before_15min").toBool(), true);
        QCOMPARE(r.object().value("repeat_interval_minutes").toInt(), 15);
        QCOMPARE(r.object().value("user_id").toString(), a.id);
        QVERIFY(r.object().value("id").toString() != "x");
        // A string where a boolean is expected is refused with 400, and a later GET still shows
        // the earlier save.
        QCOMPARE(
            f.call("PUT", "/api/notification-settings", a.token, QJsonObject{{"on_due_day", "yes"}})
                .status,
            400);
        QCOMPARE(f.call("GET", "/api/notification-settings", a.token)
                     .object()
                     .value("before_1hour")
                     .toBool(),
                 true);
    }
};

QTEST_GUILESS_MAIN(TestServerContent)
#include "test_server_content.moc"
