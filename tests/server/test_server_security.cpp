// Object-level authorization, administrator checks, request limits.
#include "api.h"
#include "database.h"
#include "mailer.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

// Each test builds its own server. Owned and snapshot let a test show that requests from one
// account leave another account's data byte-for-byte unchanged.
class TestServerSecurity : public QObject {
    Q_OBJECT

    struct Owned {
        // The account whose records the other accounts aim at.
        Account owner;
        // Ids, as the API returns them, of one record of each kind the owner holds; trashedTask is
        // already in the trash.
        QString task, trashedTask, category, note, suggestion, reply;
    };

    // Index 0 is read before anything is created, so this relies on a new account already having a
    // category. The task is filed under it, and a second task is trashed so that restore and purge
    // have a target.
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
        // The reply's id is read back from the list because the POST's answer is not used.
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
        // Raw bytes are compared, so any change in content or order shows up as a difference.
        QByteArray s;
        for (const char *p : {"/api/tasks", "/api/tasks/trashed", "/api/categories", "/api/notes"})
            s += f.call("GET", p, o.owner.token).raw;
        s += f.call("GET", "/api/suggestions/" + o.suggestion + "/replies", o.owner.token).raw;
        // Reads the suggestion flags straight from the database, since the admin operations change
        // them without showing them in the owner's lists. || joins the two flags into one value.
        s += f.server()
                 .database()
                 .scalar("SELECT is_done || is_read_by_admin FROM suggestions")
                 .toByteArray();
        return s;
    }

private Q_SLOTS:
    // The placeholders are filled with the owner's ids at run time, because those ids exist only
    // after makeOwned. A body may carry a placeholder too, as the foreign-category row does.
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
        // Creating a task in another account's category must also be a 404, and no task may
        // appear.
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
        // On a foreign suggestion, these operations answer 404 rather than the 403 that
        // administratorOperationsAnswer403 expects on the caller's own suggestion.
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
        // The intruder is a registered account, not an anonymous one.
        const Account intruder = f.registerUser("intruder");
        // Replaces every placeholder; a string without one passes through unchanged.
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
        // The same bytes as before: the refused call changed nothing the owner can see.
        QCOMPARE(snapshot(f, o), before);
        // The intruder gained no task, for example from the foreign-category create.
        QCOMPARE(f.call("GET", "/api/tasks", intruder.token).array().size(), 0);
        // The ban row must not have banned the owner.
        QCOMPARE(f.server()
                     .database()
                     .scalar("SELECT is_banned FROM users WHERE id = ?", {o.owner.id})
                     .toInt(),
                 0);
    }

    // {own} is the caller's own suggestion, so the 403 comes from the caller's role and not from
    // ownership.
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
        // The flags are recorded before the call and compared after it, showing that the refused
        // call changed nothing.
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
        // Still one suggestion, so the delete row removed nothing.
        QCOMPARE(f.server().database().scalar("SELECT COUNT(*) FROM suggestions").toInt(), 1);
    }

    void requestLimitsAndMalformedInput()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        // The JSON around the x's adds 12 bytes, so the body is 12 bytes over kMaxBodyBytes.
        QByteArray huge = "{\"title\":\"" + QByteArray(Api::kMaxBodyBytes, 'x') + "\"}";
        const Reply big = f.call("POST", "/api/tasks", a.token, huge);
        QCOMPARE(big.status, 413);
        // The 413 carries an error text too.
        QVERIFY(!big.error().isEmpty());
        // Truncated JSON, a bare string, a body that is not JSON and a wrong field type all answer
        // 400, including on login, which sends no token.
        QCOMPARE(f.call("POST", "/api/notes", a.token, QByteArray("{\"text\":")).status, 400);
        QCOMPARE(f.call("POST", "/api/notes", a.token, QByteArray("\"text\"")).status, 400);
        QCOMPARE(f.call("POST", "/api/auth/login", {}, QByteArray("not json")).status, 400);
        QCOMPARE(
            f.call("POST", "/api/auth/login", {}, QByteArray("{\"username\":1,\"password\":\"x\"}"))
                .status,
            400);
        // An unknown path answers 404 even with a valid token.
        QCOMPARE(f.call("GET", "/api/nothing-here", a.token).status, 404);
        // None of the refused posts created a task.
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 0);
        // An id that looks like SQL is just an unknown id.
        QCOMPARE(f.call("PUT", "/api/tasks/x'%20OR%20'1'='1", a.token, QJsonObject{{"title", "x"}})
                     .status,
                 404);
    }

    // A path that exists answers a wrong method with 405 and the methods it takes; a
    // literal path never falls through to an id.
    void wrongMethodAnswers405WithAllow_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("allow");
        QTest::newRow("open operation")
            << QByteArray("GET") << "/api/auth/login" << QByteArray("POST");
        // Allow must list exactly these methods in this order.
        QTest::newRow("list") << QByteArray("PATCH") << "/api/tasks" << QByteArray("GET, POST");
        QTest::newRow("record") << QByteArray("GET") << "/api/tasks/{task}"
                                << QByteArray("PUT, DELETE");
        // mark-read matches as a literal path rather than as an id, so only its own PUT is
        // allowed.
        QTest::newRow("literal beside an id")
            << QByteArray("DELETE") << "/api/suggestions/mark-read" << QByteArray("PUT");
        QTest::newRow("settings") << QByteArray("POST") << "/api/notification-settings"
                                  << QByteArray("GET, PUT");
        QTest::newRow("profile") << QByteArray("GET") << "/api/profile/change-password"
                                 << QByteArray("POST");
    }
    void wrongMethodAnswers405WithAllow()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, allow);
        ServerFixture f;
        const Account a = f.anonymous("d");
        const QString task = f.createTask(a.token);
        // Only the record row has a placeholder; the other paths pass through unchanged.
        const Reply r = f.call(method, QString(path).replace("{task}", task), a.token);
        QCOMPARE(r.status, 405);
        // The Allow header must equal the expected list byte for byte.
        QCOMPARE(r.header("Allow"), allow);
        QVERIFY(!r.error().isEmpty());
    }

    // Each row puts a different kind of control character inside the address, as its name says.
    void emailWithControlCharactersIsRefused_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("terminal escape") << QString("a\x1b[2J\x1b[31m@example.org");
        QTest::newRow("bell") << QString("a\x07@example.org");
        QTest::newRow("delete") << QString("a\x7f@example.org");
        QTest::newRow("C1 control") << QString("a") + QChar(0x9b) + QString("31m@example.org");
        QTest::newRow("direction override")
            << QString("a") + QChar(0x202e) + QString("@example.org");
    }
    void emailWithControlCharactersIsRefused()
    {
        QFETCH(QString, email);
        ServerFixture f;
        const Account a = f.registerUser("olga");
        const Reply r = f.call("POST", "/api/profile/set-email", a.token,
                               QJsonObject{{"email", email}, {"lang", "en"}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.error(), QString("Invalid email"));
        // A refused address sends no mail and leaves no pending email on the account.
        QVERIFY(f.server().mailer().sent().isEmpty());
        QVERIFY(f.call("GET", "/api/auth/me", a.token).object().value("pending_email").isNull());
    }

    // One client address cannot sign in, register or ask for resets without bound.
    void attemptsPerAddressAreThrottled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bodyPattern"); // %1: the attempt's number
        // %1 makes each attempt's body differ, except in the anonymous sign-in row, where one
        // device repeats.
        QTest::newRow("registrations") << "/api/auth/register"
                                       << R"({"username":"user_%1","password":"secret1"})";
        QTest::newRow("new anonymous accounts") << "/api/auth/anonymous"
                                                << R"({"deviceId":"device-%1"})";
        QTest::newRow("anonymous sign-ins") << "/api/auth/anonymous"
                                            << R"({"deviceId":"same"})";
        QTest::newRow("logins across usernames")
            << "/api/auth/login"
            << R"({"username":"nobody_%1","password":"wrong"})";
        QTest::newRow("password resets") << "/api/auth/forgot-password"
                                         << R"({"username":"nobody_%1","lang":"en"})";
    }
    void attemptsPerAddressAreThrottled()
    {
        QFETCH(QString, path);
        QFETCH(QString, bodyPattern);
        // The budgets slide with time: on a slow, busy machine a minute's attempts would leave
        // the window before the last ones came. The server's clock stands still here.
        ServerFixture f([](ServerOptions &o) {
            // The instant is captured once, so every call to now returns the same time.
            o.now = [at = QDateTime::currentDateTimeUtc()] { return at; };
        });
        // -1 means no refusal seen yet. The loop stops at the first 429 or after 100 attempts.
        int refusedAt = -1;
        for (int i = 0; i < 100 && refusedAt < 0; ++i) {
            const Reply r = f.call("POST", path, {}, bodyPattern.arg(i).toUtf8());
            // Only these statuses are allowed; any other status fails and is printed.
            QVERIFY2(r.status == 200 || r.status == 401 || r.status == 404 || r.status == 429,
                     qPrintable(QString::number(r.status)));
            if (r.status == 429)
                refusedAt = i;
        }
        // Greater than 0: the first attempt must be allowed and a later one refused.
        QVERIFY2(refusedAt > 0, "never throttled");
        // A body never used before is still refused, because the clock has not moved.
        QCOMPARE(f.call("POST", path, {}, bodyPattern.arg(1000).toUtf8()).status, 429);
    }

    // Every writing operation × a shared list of hostile bodies: never a 5xx, the server
    // stays up and a bystander's data stays as it was.
    void hostileBodiesNeverCauseServerErrors()
    {
        // The bystander belongs to another account, and its snapshot is compared at the end.
        ServerFixture f;
        const Owned bystander = makeOwned(f);
        const QByteArray before = snapshot(f, bystander);
        // The admin is used only at the end, to check that an admin read still answers.
        const Account admin = f.admin("root");
        const Account me = f.registerUser("prober", "secret1");
        // The prober owns one record of each kind, so every path with an id has a real target of
        // its own.
        const QString task = f.createTask(me.token);
        const QString category =
            f.call("GET", "/api/categories", me.token).array()[0].toObject().value("id").toString();
        const QString note = f.call("POST", "/api/notes", me.token, QJsonObject{{"text", "n"}})
                                 .object()
                                 .value("id")
                                 .toString();
        const QString suggestion =
            f.call("POST", "/api/suggestions", me.token, QJsonObject{{"title", "s"}})
                .object()
                .value("id")
                .toString();

        struct Endpoint {
            QByteArray method;
            QString path;
        };
        // The ids in these paths belong to the prober, so the bodies are judged by field checks
        // and not refused by ownership checks.
        const QList<Endpoint> endpoints = {
            {"POST", "/api/auth/login"},
            {"POST", "/api/auth/register"},
            {"POST", "/api/auth/anonymous"},
            {"POST", "/api/auth/forgot-password"},
            {"PATCH", "/api/auth/me/timezone"},
            {"POST", "/api/auth/set-credentials"},
            {"POST", "/api/profile/set-email"},
            {"POST", "/api/profile/verify-email"},
            {"POST", "/api/profile/change-password"},
            {"POST", "/api/tasks"},
            {"PUT", "/api/tasks/" + task},
            {"POST", "/api/tasks/" + task + "/restore"},
            {"POST", "/api/categories"},
            {"PUT", "/api/categories/" + category},
            {"POST", "/api/notes"},
            {"PUT", "/api/notes/" + note},
            {"PUT", "/api/notification-settings"},
            {"POST", "/api/suggestions"},
            {"POST", "/api/suggestions/" + suggestion + "/replies"},
        };
        // The field names the operations read. Putting all of them in one body sends the value to
        // whichever fields an endpoint reads.
        const QStringList keys = {"title",
                                  "body",
                                  "text",
                                  "subject",
                                  "color",
                                  "description",
                                  "checklist",
                                  "status",
                                  "is_important",
                                  "due_date",
                                  "time_from",
                                  "time_to",
                                  "is_recurring",
                                  "recurrence_rule",
                                  "category_id",
                                  "name",
                                  "icon_name",
                                  "color_bg",
                                  "color_icon",
                                  "color_title",
                                  "color_sub",
                                  "sort_order",
                                  "before_15min",
                                  "before_30min",
                                  "before_1hour",
                                  "on_due_day",
                                  "at_exact_time",
                                  "repeat_interval_minutes",
                                  "telegram_enabled",
                                  "username",
                                  "password",
                                  "deviceId",
                                  "lang",
                                  "email",
                                  "code",
                                  "oldPassword",
                                  "newPassword",
                                  "timezone"};
        // Every key set to one value; with validText, the texts most operations require
        // are valid, so the value reaches the other fields' checks.
        auto allKeys = [&](const QJsonValue &v, bool validText = false) {
            QJsonObject o;
            for (const QString &k : keys)
                o.insert(k, v);
            if (validText) {
                for (const char *k : {"title", "text", "name"})
                    o.insert(QLatin1String(k), "valid");
            }
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        // Each body has a name that appears in the failure message.
        QList<std::pair<const char *, QByteArray>> bodies = {
            {"broken JSON", "{\"title\":"},
            {"not an object", "[1,2,3]"},
            {"a bare string", "\"title\""},
            {"null document", "null"},
            {"trailing garbage", "{\"title\":\"x\"} {"},
            {"invalid UTF-8", "{\"title\":\"\xff\xfe\xc3\x28\",\"text\":\"\xed\xa0\x80\"}"},
            {"all null", allKeys(QJsonValue::Null)},
            {"all true", allKeys(true)},
            {"all zero", allKeys(0)},
            {"all huge numbers", allKeys(1e300)},
            {"all negative", allKeys(-1)},
            {"all fractions", allKeys(0.5)},
            {"all empty", allKeys("")},
            {"all arrays", allKeys(QJsonArray{1, "x", QJsonValue::Null})},
            {"all objects", allKeys(QJsonObject{{"a", 1}})},
            {"impossible date", allKeys("2025-02-30")},
            {"impossible time", allKeys("25:61")},
            {"date-like text", allKeys("2025-13-01T99:99:99Z")},
            {"path tricks", allKeys("../../../etc/passwd")},
            {"NUL inside", allKeys(QString(QString("a") + QChar(0) + QString("b")))},
            {"SQL", allKeys("' OR 1=1; DROP TABLE users; --")},
            {"200 KB title", QJsonDocument(QJsonObject{{"title", QString(200 * 1024, 'x')},
                                                       {"text", QString(200 * 1024, 'y')}})
                                 .toJson(QJsonDocument::Compact)},
        };
        // Each value is sent again with valid title, text and name, so it gets past the common
        // text checks to the other fields.
        const QList<std::pair<const char *, QJsonValue>> values = {
            {"null", QJsonValue::Null},
            {"true", true},
            {"zero", 0},
            {"huge numbers", 1e300},
            {"negative", -1},
            {"fractions", 0.5},
            {"empty", ""},
            {"arrays", QJsonArray{1, "x", QJsonValue::Null}},
            {"impossible date", "2025-02-30"},
            {"impossible time", "24:00"},
        };
        for (const auto &[name, value] : values)
            bodies.append({name, allKeys(value, true)});
        // 5,000 levels of object inside array, never closed.
        QByteArray deep;
        for (int i = 0; i < 5000; ++i)
            deep += "{\"a\":[";
        bodies.append({"5,000-deep nesting", "{\"title\":" + deep});
        // 5,000 nested arrays that are properly closed, so the JSON is valid and its depth is the
        // only thing odd about it.
        deep = "{\"title\":\"x\",\"checklist\":";
        for (int i = 0; i < 5000; ++i)
            deep += "[";
        for (int i = 0; i < 5000; ++i)
            deep += "]";
        bodies.append({"5,000-deep checklist", deep + "}"});

        for (const Endpoint &e : endpoints) {
            for (const auto &[name, body] : bodies) {
                const Reply r = f.call(e.method, e.path, me.token, body);
                // Any status of 500 or above fails. The message gives the method, path, body name,
                // status and the first 200 bytes of the answer.
                QVERIFY2(
                    r.status >= 200 && r.status < 500,
                    qPrintable(QStringLiteral("%1 %2 with %3: %4 %5")
                                   .arg(QString::fromLatin1(e.method), e.path, QLatin1String(name))
                                   .arg(r.status)
                                   .arg(QString::fromUtf8(r.raw.left(200)))));
            }
        }
        // Ids that try to leave their place.
        const QStringList ids = {"..",        "..%2F..%2Fusers", "%00", "x'%20OR%20'1'='1",
                                 "%E2%80%AE", QString(5000, 'i')};
        // Each odd id goes into three record paths with an empty object, and each request must
        // answer with a 4xx.
        for (const QString &id : ids) {
            for (const QString &pattern :
                 {QStringLiteral("/api/tasks/%1"), QStringLiteral("/api/notes/%1"),
                  QStringLiteral("/api/categories/%1")}) {
                const Reply r = f.call("PUT", pattern.arg(id), me.token, QByteArray("{}"));
                QVERIFY2(r.status >= 400 && r.status < 500,
                         qPrintable(pattern.arg(id.left(40)) + QString::number(r.status)));
            }
        }

        // The bystander's token still works, and its data is byte-for-byte as before.
        QCOMPARE(f.call("GET", "/api/auth/me", bystander.owner.token).status, 200);
        QCOMPARE(snapshot(f, bystander), before);
        QCOMPARE(f.call("GET", "/api/suggestions/count", admin.token).status, 200);
        // What the prober stored still reads back as valid records.
        for (const char *list :
             {"/api/tasks", "/api/tasks/trashed", "/api/categories", "/api/notes"}) {
            const Reply r = f.call("GET", list, me.token);
            if (r.status == 401) // the barrage may have changed the prober's password
                break;
            QCOMPARE(r.status, 200);
            // Each list must still parse as a JSON array.
            QVERIFY(r.json.isArray());
        }
    }
};

QTEST_GUILESS_MAIN(TestServerSecurity)
#include "test_server_security.moc"
