// The WebSocket at /ws: token check, ping/pong, fan-out per account, bad frames.
#include "api.h"
#include "database.h"
#include "mailer.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

// Each test builds its own ServerFixture and opens WsClient sockets with session tokens, then
// makes changes through HTTP calls on the same fixture and checks which sockets receive which
// events and which get closed.
class TestServerWebSocket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each way a session ends closes its live connections at once; the asking session,
    // where it survives, keeps receiving events.
    void endedSessionsLoseTheirSockets_data()
    {
        // The action picks one of the four branches of the test body; it is matched as a plain
        // string.
        QTest::addColumn<QString>("action");
        // True where the session that made the request ends too, so its socket is expected to
        // close instead of going on receiving events.
        QTest::addColumn<bool>("actingSessionEnds");
        QTest::newRow("password change") << "change-password" << false;
        QTest::newRow("password mailed to the owner") << "send-password" << false;
        // Here both sessions end, so the acting one is also checked for a 401 and a closed socket.
        QTest::newRow("mailed password first used") << "forgot-password" << true;
        QTest::newRow("account deletion") << "sweep" << true;
    }
    void endedSessionsLoseTheirSockets()
    {
        QFETCH(QString, action);
        QFETCH(bool, actingSessionEnds);
        ServerFixture f;
        // The login below and the old password of the password change both depend on this
        // account's password being "secret1".
        const Account acting = f.registerUser("owner");
        // Writes a verified address straight into the database so the mailing actions have
        // somewhere to send to.
        f.server().database().exec(
            QStringLiteral("UPDATE users SET email = 'owner@example.org', email_verified = 1 "
                           "WHERE id = ?"),
            {acting.id});
        // A second login to the same account gives a second session token; this is the session
        // every action must end.
        const QString other = f.call("POST", "/api/auth/login", {},
                                     QJsonObject{{"username", "owner"}, {"password", "secret1"}})
                                  .object()
                                  .value("token")
                                  .toString();
        QVERIFY(!other.isEmpty());
        // One socket per session; both are connected before acting, so a later close can only come
        // from the action.
        WsClient actingWs(f, acting.token), otherWs(f, other);
        QVERIFY(actingWs.waitConnected());
        QVERIFY(otherWs.waitConnected());

        if (action == "change-password") {
            QCOMPARE(f.call("POST", "/api/profile/change-password", acting.token,
                            QJsonObject{{"oldPassword", "secret1"}, {"newPassword", "secret2"}})
                         .status,
                     200);
        } else if (action == "send-password") {
            QCOMPARE(f.call("POST", "/api/profile/send-password", acting.token).status, 200);
        } else if (action == "forgot-password") {
            QCOMPARE(f.call("POST", "/api/auth/forgot-password", {},
                            QJsonObject{{"username", "owner"}, {"lang", "en"}})
                         .status,
                     200);
            // Asking alone ends nothing; the mailed password's first use does.
            QCOMPARE(f.call("GET", "/api/auth/me", other).status, 200);
            // The newest mail is the one the forgot-password request just produced.
            const QString body = f.server().mailer().sent().last().body;
            // The mailed password is taken as everything after the last space of the body,
            // trimmed, so the body must end with it.
            const QString mailed = body.mid(body.lastIndexOf(QLatin1Char(' ')) + 1).trimmed();
            QCOMPARE(f.call("POST", "/api/auth/login", {},
                            QJsonObject{{"username", "owner"}, {"password", mailed}})
                         .status,
                     200);
        } else {
            QCOMPARE(f.call("POST", "/api/profile/delete-account", acting.token).status, 200);
            // Moves the fixture's clock 91 days ahead (91 × 86400 = 7,862,400 seconds) before
            // sweeping; the sweep must report exactly one account removed.
            f.advance(91 * 24 * 3600);
            QCOMPARE(f.server().api().sweepDeletedAccounts(), 1);
        }

        // The HTTP side first: the other session's token is refused, then its socket must close
        // within 3 seconds.
        QCOMPARE(f.call("GET", "/api/auth/me", other).status, 401);
        QTRY_VERIFY_WITH_TIMEOUT(otherWs.closed, 3000);
        if (actingSessionEnds) {
            QCOMPARE(f.call("GET", "/api/auth/me", acting.token).status, 401);
            QTRY_VERIFY_WITH_TIMEOUT(actingWs.closed, 3000);
        } else {
            // A change made by the surviving session still reaches its own socket, which shows
            // that socket stayed open.
            f.createTask(acting.token, {{"title", "after"}});
            QVERIFY(actingWs.waitEvent("task_created"));
            QVERIFY(!actingWs.closed);
        }
    }

    void unknownTokenIsRefused()
    {
        ServerFixture f;
        // No account holds this token, so the server closes the socket.
        WsClient ws(f, "bogus");
        QTRY_VERIFY_WITH_TIMEOUT(ws.closed, 5000);
        // A refused socket must also never have received the "connected" event.
        QVERIFY(!ws.waitEvent("connected", 200));
    }

    void pingPongAndBadFrames()
    {
        ServerFixture f;
        const Account a = f.anonymous("d");
        WsClient ws(f, a.token);
        QVERIFY(ws.waitConnected());
        // Four malformed frames in turn: text that is not JSON, a JSON array instead of an object,
        // an event name that is a number, and a binary frame.
        ws.socket.sendTextMessage("not json");
        ws.socket.sendTextMessage("[1,2]");
        ws.socket.sendTextMessage(R"({"event":42})");
        ws.socket.sendBinaryMessage(QByteArray("\x00\x01", 2));
        // Sent last, the ping is answered only if the server kept the connection through all four
        // bad frames, and the socket must still be open after the pong.
        ws.socket.sendTextMessage(R"({"event":"ping"})");
        QVERIFY(ws.waitEvent("pong"));
        QVERIFY(!ws.closed);
    }

    void changesReachEveryConnectionOfTheAccountOnly()
    {
        ServerFixture f;
        const Account a = f.anonymous("a");
        const Account b = f.anonymous("b");
        // Two sockets for the first account and one for the second, which is there to catch any
        // event leaking across accounts.
        WsClient a1(f, a.token), a2(f, a.token), b1(f, b.token);
        QVERIFY(a1.waitConnected());
        QVERIFY(a2.waitConnected());
        QVERIFY(b1.waitConnected());

        const QString task = f.createTask(a.token, {{"title", "live"}});
        // Both sockets of the first account receive the creation, with the new task's id and title
        // inside the event's data object.
        for (WsClient *c : {&a1, &a2}) {
            const auto e = c->waitEvent("task_created");
            QVERIFY(e);
            QCOMPARE(e->value("data").toObject().value("id").toString(), task);
            QCOMPARE(e->value("data").toObject().value("title").toString(), QString("live"));
        }
        // Updates and deletions are checked on alternating sockets; a deletion's data holds only
        // the id.
        f.call("PUT", "/api/tasks/" + task, a.token, QJsonObject{{"status", "done"}});
        QCOMPARE(a2.waitEvent("task_updated")->value("data").toObject().value("status").toString(),
                 QString("done"));
        f.call("DELETE", "/api/tasks/" + task, a.token);
        QCOMPARE(a1.waitEvent("task_deleted")->value("data").toObject(),
                 (QJsonObject{{"id", task}}));

        const QString note = f.call("POST", "/api/notes", a.token, QJsonObject{{"text", "n"}})
                                 .object()
                                 .value("id")
                                 .toString();
        QVERIFY(a1.waitEvent("note_created"));
        f.call("PUT", "/api/notes/" + note, a.token, QJsonObject{{"text", "m"}});
        QVERIFY(a1.waitEvent("note_updated"));
        f.call("DELETE", "/api/notes/" + note, a.token);
        QCOMPARE(a2.waitEvent("note_deleted")->value("data").toObject(),
                 (QJsonObject{{"id", note}}));

        // Creating and deleting a category both arrive as category_updated; only the deletion's
        // data reduces to the id with deleted set to true.
        const QString cat = f.call("POST", "/api/categories", a.token,
                                   QJsonObject{{"name", "c"}, {"icon_name", "code"}})
                                .object()
                                .value("id")
                                .toString();
        QCOMPARE(a1.waitEvent("category_updated")->value("data").toObject().value("id").toString(),
                 cat);
        f.call("DELETE", "/api/categories/" + cat, a.token);
        QCOMPARE(a2.waitEvent("category_updated")->value("data").toObject().value("id").toString(),
                 cat);
        QCOMPARE(a1.waitEvent("category_updated")->value("data").toObject(),
                 (QJsonObject{{"id", cat}, {"deleted", true}}));

        // b saw nothing but its own "connected".
        QTest::qWait(100);
        QVERIFY(b1.frames.isEmpty());
    }

    void suggestionEvents()
    {
        ServerFixture f;
        // The admin account is the one told of new suggestions; the anonymous user posts.
        const Account admin = f.admin("boss");
        const Account user = f.anonymous("u");
        WsClient adminWs(f, admin.token), userWs(f, user.token);
        QVERIFY(adminWs.waitConnected());
        QVERIFY(userWs.waitConnected());

        const QString id = f.call("POST", "/api/suggestions", user.token,
                                  QJsonObject{{"title", "Dark mode"}, {"body", ""}})
                               .object()
                               .value("id")
                               .toString();
        // The admin's event carries the count of new suggestions and the title: count 1 after this
        // first suggestion.
        const auto created = adminWs.waitEvent("new_suggestion");
        QVERIFY(created);
        QCOMPARE(created->value("data").toObject(),
                 (QJsonObject{{"count", 1}, {"title", "Dark mode"}}));

        // An admin's reply notifies the suggestion's author, with a count of 1.
        f.call("POST", "/api/suggestions/" + id + "/replies", admin.token,
               QJsonObject{{"text", "Soon"}});
        QCOMPARE(userWs.waitEvent("suggestion_reply")->value("data").toObject(),
                 (QJsonObject{{"count", 1}}));
        f.call("POST", "/api/suggestions/" + id + "/replies", user.token,
               QJsonObject{{"text", "Thanks"}});
        // The badge counts new suggestions; the reply shows on its thread.
        QCOMPARE(adminWs.waitEvent("suggestion_reply")->value("data").toObject(),
                 (QJsonObject{{"count", 1}}));
        // After a short wait the author's socket holds nothing more: the author's own reply is not
        // sent back to them.
        QTest::qWait(50);
        QVERIFY(userWs.frames.isEmpty());
    }
};

// Creates a QCoreApplication and runs each test slot of the class.
QTEST_GUILESS_MAIN(TestServerWebSocket)
#include "test_server_websocket.moc"
