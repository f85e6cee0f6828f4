// Accounts: anonymous, registration, login, credentials, e-mail, passwords, deletion, Telegram.
#include "api.h"
#include "database.h"
#include "mailer.h"
#include "server_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

// Qt Test runs each private slot as a test case, and each slot whose name ends in _data feeds
// table rows to the slot of the same name without it. Every test builds its own ServerFixture, so
// no database, mail or clock state carries over between tests or between rows of one test.
class TestServerAccounts : public QObject {
    Q_OBJECT

    QString lastCode(ServerFixture &f)
    {
        // Bound by reference because sent() is read from the outbox file on every call, so this
        // picks up mail sent by the request just before.
        const auto &sent = f.server().mailer().sent();
        if (sent.isEmpty())
            return {};
        return QRegularExpression(QStringLiteral("\\b(\\d{6})\\b"))
            .match(sent.last().body)
            .captured(1);
    }

    // A registered account with a verified address.
    Account verified(ServerFixture &f, const QString &username, const QString &email)
    {
        // The later logins as "judy" and "mona" with "secret1" show this is the password
        // registerUser sets when none is given.
        const Account a = f.registerUser(username);
        f.call("POST", "/api/profile/set-email", a.token,
               QJsonObject{{"email", email}, {"lang", "en"}});
        // lastCode must run after set-email, so it reads the code that call just mailed; the
        // "lang" field in set-email selects the mail's language.
        f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", lastCode(f)}});
        return a;
    }

private Q_SLOTS:
    void anonymousAccountIsKeyedByDevice()
    {
        // A fresh fixture per test, so the device ids below start unclaimed.
        ServerFixture f;
        const Reply first =
            f.call("POST", "/api/auth/anonymous", {}, QJsonObject{{"deviceId", "d-1"}});
        QCOMPARE(first.status, 200);
        const QJsonObject user = first.object().value("user").toObject();
        QCOMPARE(user.value("auth_provider").toString(), QString("anonymous"));
        QVERIFY(user.value("email").toString().endsWith("@users.karvo.invalid"));
        // 32 random bytes in unpadded base64url need ceil(32 × 4 / 3) = 43 characters.
        QCOMPARE(first.object().value("token").toString().size(), 43); // 256 bits, base64url

        // Signing in again from the same device returns the same account but issues a new session
        // token.
        const Account again = f.anonymous("d-1");
        QCOMPARE(again.id, user.value("id").toString());
        QVERIFY(again.token != first.object().value("token").toString());
        // A different device id must create a separate account.
        QVERIFY(f.anonymous("d-2").id != again.id);

        // New accounts start with the four preset categories and default reminder settings.
        const QJsonArray cats = f.call("GET", "/api/categories", again.token).array();
        QStringList icons;
        for (const auto &c : cats)
            icons << c.toObject().value("icon_name").toString();
        // QStringList comparison checks order too, so the presets must come back in this sequence.
        QCOMPARE(icons, (QStringList{"work", "personal", "home", "study"}));
        QCOMPARE(cats[0].toObject().value("color_bg").toString(), QString("#DFF3F0"));
        const QJsonObject s = f.call("GET", "/api/notification-settings", again.token).object();
        QCOMPARE(s.value("before_15min").toBool(), true);
        QCOMPARE(s.value("before_1hour").toBool(), false);
        QCOMPARE(s.value("telegram_enabled").toBool(), true);
        // The -1 default makes a missing key fail the check instead of quietly reading as 0.
        QCOMPARE(s.value("repeat_interval_minutes").toInt(-1), 0);
    }

    void registerValidates_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // All three name rules (length and allowed characters) share one error text, so the rows
        // below can't tell which rule was broken.
        const QString badName = "Username must be 3-30 characters: letters, numbers and _";
        QTest::newRow("ok") << "alice_1"
                            << "secret" << 200 << "";
        QTest::newRow("short name") << "al"
                                    << "secret" << 400 << badName;
        // 31 characters is one past the 30-character limit.
        QTest::newRow("long name") << QString(31, 'a') << "secret" << 400 << badName;
        QTest::newRow("bad char") << "al ice"
                                  << "secret" << 400 << badName;
        QTest::newRow("short password")
            << "alice_2"
            << "12345" << 400 << "Password must be at least 6 characters";
        QTest::newRow("taken") << "taken"
                               << "secret" << 409 << "Username already taken";
        // Registering "TAKEN" clashes with the stored "taken", so name uniqueness ignores case.
        QTest::newRow("taken other case") << "TAKEN"
                                          << "secret" << 409 << "Username already taken";
    }
    void registerValidates()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, error);
        ServerFixture f;
        // Registered in every row, so the "taken" rows have something to collide with; the "ok"
        // row uses a different name.
        f.registerUser("taken");
        const Reply r = f.call("POST", "/api/auth/register", {},
                               QJsonObject{{"username", username}, {"password", password}});
        QCOMPARE(r.status, status);
        // On success error() must be empty, which is why the "ok" row expects "".
        QCOMPARE(r.error(), error);
        // Only a successful registration returns a user to inspect.
        if (status == 200)
            QCOMPARE(r.object().value("user").toObject().value("auth_provider").toString(),
                     QString("credentials"));
    }

    void loginAndSessionsAreStoredSafely()
    {
        ServerFixture f;
        const Account a = f.registerUser("bob", "correct horse");
        const Reply ok = f.call("POST", "/api/auth/login", {},
                                QJsonObject{{"username", "bob"}, {"password", "correct horse"}});
        QCOMPARE(ok.status, 200);
        const QString token = ok.object().value("token").toString();
        // The token from login opens the same account that registration created.
        QCOMPARE(f.call("GET", "/api/auth/me", token).object().value("id").toString(), a.id);

        const Reply wrong = f.call("POST", "/api/auth/login", {},
                                   QJsonObject{{"username", "bob"}, {"password", "nope!!"}});
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.error(), QString("Invalid username or password"));
        // An unknown user gets the same 401 as a wrong password.
        QCOMPARE(f.call("POST", "/api/auth/login", {},
                        QJsonObject{{"username", "nobody"}, {"password", "whatever"}})
                     .status,
                 401);
        // A request with no token at all is refused.
        QCOMPARE(f.call("GET", "/api/auth/me").status, 401);
        // A malformed token is answered with the same message as a failed login.
        QCOMPARE(f.call("GET", "/api/auth/me", "not-a-token").error(),
                 QString("Invalid username or password"));

        // Password: argon2id, 2 passes, 19 MiB; tokens: only their hashes are stored.
        Database &db = f.server().database();
        const QString hash =
            db.scalar("SELECT password_hash FROM users WHERE id = ?", {a.id}).toString();
        QVERIFY2(hash.startsWith("$argon2id$v=19$m=19456,t=2,"), qPrintable(hash));
        // Looking up the raw token must find nothing, so the stored value is not the token itself.
        QVERIFY(db.scalar("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {token}).toInt() ==
                0);
        // Two sessions: one from registerUser and one from the successful login; the failed logins
        // add none.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM sessions WHERE user_id = ?", {a.id}).toInt(), 2);
    }

    void eleventhFailedLoginIsThrottled()
    {
        ServerFixture f;
        f.registerUser("carol", "rightpass");
        // Ten failures are still plain 401s; the throttle starts with the eleventh attempt.
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(f.call("POST", "/api/auth/login", {},
                            QJsonObject{{"username", "carol"}, {"password", "wrong"}})
                         .status,
                     401);
        }
        const QJsonObject good{{"username", "carol"}, {"password", "rightpass"}};
        // Once throttled, even the right password is refused with 429 before it is checked.
        QCOMPARE(f.call("POST", "/api/auth/login", {}, good).status, 429);
        // Another username is not affected; a minute later the account can sign in again.
        QCOMPARE(f.call("POST", "/api/auth/login", {},
                        QJsonObject{{"username", "dave"}, {"password", "x"}})
                     .status,
                 401);
        // 61 seconds moves the fixture clock just past the one-minute lockout.
        f.advance(61);
        QCOMPARE(f.call("POST", "/api/auth/login", {}, good).status, 200);
    }

    void setCredentialsKeepsTokenAndAccount()
    {
        ServerFixture f;
        // An anonymous account with a task, so the test can check that its data survives the
        // upgrade.
        const Account a = f.anonymous("dev-x");
        const QString task = f.createTask(a.token);
        const Reply r = f.call("POST", "/api/auth/set-credentials", a.token,
                               QJsonObject{{"username", "erin"}, {"password", "secret"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("auth_provider").toString(), QString("credentials"));
        QCOMPARE(r.object().value("username").toString(), QString("erin"));
        // The session token issued before the upgrade still opens the same account.
        QCOMPARE(f.call("GET", "/api/auth/me", a.token).object().value("id").toString(), a.id);
        // Signs in with the new credentials to get a second, independent session.
        const Account login = [&] {
            const Reply l = f.call("POST", "/api/auth/login", {},
                                   QJsonObject{{"username", "erin"}, {"password", "secret"}});
            // Only the token is used, so the id is left empty.
            return Account{l.object().value("token").toString(), {}};
        }();
        // The new session sees the task created while the account was anonymous.
        QCOMPARE(f.call("GET", "/api/tasks", login.token)
                     .array()
                     .first()
                     .toObject()
                     .value("id")
                     .toString(),
                 task);
        // The device id no longer opens the now password-protected account.
        QVERIFY(f.anonymous("dev-x").id != a.id);
        // An account that already has credentials cannot set them again.
        QCOMPARE(f.call("POST", "/api/auth/set-credentials", a.token,
                        QJsonObject{{"username", "erin2"}, {"password", "secret"}})
                     .status,
                 400);
    }

    void emailVerification()
    {
        ServerFixture f;
        const Account a = f.registerUser("frank");
        // Verifying before any address was set is refused.
        QCOMPARE(
            f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", "123456"}})
                .error(),
            QString("No pending email"));
        // A malformed address is rejected before any mail is sent.
        QCOMPARE(
            f.call("POST", "/api/profile/set-email", a.token, QJsonObject{{"email", "not-mail"}})
                .error(),
            QString("Invalid email"));
        QCOMPARE(f.call("POST", "/api/profile/set-email", a.token,
                        QJsonObject{{"email", "frank@example.org"}, {"lang", "en"}})
                     .status,
                 200);
        // The mail goes to the pending address, which is not yet the account's address.
        QCOMPARE(f.server().mailer().sent().last().to, QString("frank@example.org"));
        const QString code = lastCode(f);
        QCOMPARE(code.size(), 6);
        const QJsonObject me = f.call("GET", "/api/auth/me", a.token).object();
        QCOMPARE(me.value("pending_email").toString(), QString("frank@example.org"));
        QCOMPARE(me.value("email_verified").toBool(), false);
        // The outbox file holds the message too.
        QVERIFY(Mailer::readOutbox(f.server().mailer().outboxPath()).contains(code));

        // Chooses a value that is certain to differ from the real code.
        const QString wrong = code == "000000" ? "111111" : "000000";
        QCOMPARE(f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", wrong}})
                     .error(),
                 QString("Invalid code"));
        const Reply ok =
            f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", code}});
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.object().value("email").toString(), QString("frank@example.org"));
        QCOMPARE(ok.object().value("email_verified").toBool(), true);
        // On success the pending address moves into "email" and the pending field is cleared.
        QVERIFY(ok.object().value("pending_email").isNull());

        // The address now belongs to frank.
        const Account g = f.registerUser("grace");
        // The upper-case spelling still conflicts with frank's verified address, so the check
        // ignores case.
        QCOMPARE(f.call("POST", "/api/profile/set-email", g.token,
                        QJsonObject{{"email", "FRANK@example.org"}})
                     .status,
                 409);
    }

    void codeExpiresAfterFifteenMinutesOrFiveTries()
    {
        ServerFixture f;
        const Account a = f.registerUser("henry");
        f.call("POST", "/api/profile/set-email", a.token, QJsonObject{{"email", "h@example.org"}});
        const QString code = lastCode(f);
        // 16 minutes is one minute past the code's lifetime.
        f.advance(16 * 60);
        QCOMPARE(f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", code}})
                     .error(),
                 QString("Code expired"));

        // Requesting the same address again issues a fresh code.
        f.call("POST", "/api/profile/set-email", a.token, QJsonObject{{"email", "h@example.org"}});
        const QString fresh = lastCode(f);
        const QString wrong = fresh == "000000" ? "111111" : "000000";
        // Five wrong guesses each get "Invalid code".
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", wrong}})
                    .error(),
                QString("Invalid code"));
        // After the five failed tries the right code is refused as expired, so the limit discards
        // the code.
        QCOMPARE(f.call("POST", "/api/profile/verify-email", a.token, QJsonObject{{"code", fresh}})
                     .error(),
                 QString("Code expired"));
    }

    void passwordRecoveryAndChange()
    {
        ServerFixture f;
        // An unknown user gets an explicit error rather than a silent success.
        QCOMPARE(f.call("POST", "/api/auth/forgot-password", {},
                        QJsonObject{{"username", "ghost"}, {"lang", "en"}})
                     .error(),
                 QString("User not found"));
        const Account plain = f.registerUser("ivan");
        // A user with no verified address has nowhere to send the password; the signed-in path
        // below gives the same answer.
        QCOMPARE(f.call("POST", "/api/auth/forgot-password", {}, QJsonObject{{"username", "ivan"}})
                     .error(),
                 QString("No verified email"));
        QCOMPARE(f.call("POST", "/api/profile/send-password", plain.token).error(),
                 QString("No verified email"));

        const Account j = verified(f, "judy", "judy@example.org");
        QCOMPARE(f.call("POST", "/api/auth/forgot-password", {}, QJsonObject{{"username", "judy"}})
                     .status,
                 200);
        // The new password is the last run of non-space characters after ": " at the end of the
        // mail.
        const QString mailed = QRegularExpression(": (\\S+)$")
                                   .match(f.server().mailer().sent().last().body)
                                   .captured(1);
        // Fails here if the mail layout changed and the regex captured nothing.
        QVERIFY(!mailed.isEmpty());
        // Whoever asked may not be the owner: until the mailed password is used, the old one
        // and every session stay.
        const Reply oldStill = f.call("POST", "/api/auth/login", {},
                                      QJsonObject{{"username", "judy"}, {"password", "secret1"}});
        QCOMPARE(oldStill.status, 200);
        QCOMPARE(f.call("GET", "/api/auth/me", j.token).status, 200);
        const Reply relogin = f.call("POST", "/api/auth/login", {},
                                     QJsonObject{{"username", "judy"}, {"password", mailed}});
        QCOMPARE(relogin.status, 200);
        // Keeps judy's id with the session that used the mailed password.
        const Account j2{relogin.object().value("token").toString(), j.id};
        // Its first use ends every other session and retires the old password.
        QCOMPARE(f.call("GET", "/api/auth/me", j.token).status, 401);
        QCOMPARE(f.call("GET", "/api/auth/me", oldStill.object().value("token").toString()).status,
                 401);
        // Only the session created with the mailed password remains valid.
        QCOMPARE(f.call("GET", "/api/auth/me", j2.token).status, 200);
        QCOMPARE(f.call("POST", "/api/auth/login", {},
                        QJsonObject{{"username", "judy"}, {"password", "secret1"}})
                     .status,
                 401);

        QCOMPARE(f.call("POST", "/api/profile/change-password", j2.token,
                        QJsonObject{{"oldPassword", "bad-old"}, {"newPassword", "newpass1"}})
                     .error(),
                 QString("Wrong old password"));
        // The mailed password is now the current one, so it serves as oldPassword; the length rule
        // is checked after the old password is accepted.
        QCOMPARE(f.call("POST", "/api/profile/change-password", j2.token,
                        QJsonObject{{"oldPassword", mailed}, {"newPassword", "short"}})
                     .error(),
                 QString("Password must be at least 6 characters"));
        QCOMPARE(f.call("POST", "/api/profile/change-password", j2.token,
                        QJsonObject{{"oldPassword", mailed}, {"newPassword", "newpass1"}})
                     .status,
                 200);
        QCOMPARE(f.call("POST", "/api/auth/login", {},
                        QJsonObject{{"username", "judy"}, {"password", "newpass1"}})
                     .status,
                 200);
        // The session that changed the password survives.
        QCOMPARE(f.call("GET", "/api/auth/me", j2.token).status, 200);

        const Account anon = f.anonymous("dev-pw");
        // An anonymous account has no password, so there is nothing to change.
        QCOMPARE(f.call("POST", "/api/profile/change-password", anon.token,
                        QJsonObject{{"oldPassword", "x"}, {"newPassword", "newpass1"}})
                     .error(),
                 QString("No password set"));
    }

    // A new password is mailed only once it is stored: when storing fails, no mail goes out.
    void resetMailFollowsTheCommit_data()
    {
        // Runs the same failure through the signed-out and the signed-in reset paths.
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("forgotten password") << false;
        QTest::newRow("password sent to the owner") << true;
    }
    void resetMailFollowsTheCommit()
    {
        QFETCH(bool, signedIn);
        ServerFixture f;
        const Account a = verified(f, "mona", "mona@example.org");
        // Counted after verified(), so the verification mail is excluded and only a reset mail
        // would change the count.
        const qsizetype mailsBefore = f.server().mailer().sent().size();
        // A SQLite trigger that aborts any UPDATE touching password_hash or reset_password_hash,
        // which makes storing a new password fail.
        f.server().database().exec(
            QStringLiteral("CREATE TRIGGER refuse_password BEFORE UPDATE OF password_hash, "
                           "reset_password_hash ON users "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const Reply r = signedIn ? f.call("POST", "/api/profile/send-password", a.token)
                                 : f.call("POST", "/api/auth/forgot-password", {},
                                          QJsonObject{{"username", "mona"}, {"lang", "en"}});
        // The failed update surfaces as a 500 to the caller.
        QCOMPARE(r.status, 500);
        QCOMPARE(f.server().mailer().sent().size(), mailsBefore);
        // With the trigger gone, the checks below confirm that the failed attempt changed nothing.
        f.server().database().exec(QStringLiteral("DROP TRIGGER refuse_password"));
        // The old password still works and the existing session is intact.
        QCOMPARE(f.call("POST", "/api/auth/login", {},
                        QJsonObject{{"username", "mona"}, {"password", "secret1"}})
                     .status,
                 200);
        QCOMPARE(f.call("GET", "/api/auth/me", a.token).status, 200);
    }

    // The outbox file is the only copy of the mail: nothing is kept in memory.
    void mailIsReadBackFromTheOutbox()
    {
        ServerFixture f;
        verified(f, "nora", "nora@example.org");
        // Exactly one mail: the verification code sent by verified().
        QCOMPARE(f.server().mailer().sent().size(), 1);
        QCOMPARE(f.server().mailer().sent().constFirst().to, QString("nora@example.org"));
        // QVERIFY makes the test fail if the outbox file did not exist.
        QVERIFY(QFile::remove(f.server().mailer().outboxPath()));
        // With the file gone sent() is empty, so sent() reads the file on every call.
        QCOMPARE(f.server().mailer().sent().size(), 0);
    }

    void deletionIsScheduledRestoredAndSwept()
    {
        ServerFixture f;
        const Account a = f.registerUser("kate");
        QCOMPARE(f.call("POST", "/api/profile/delete-account", a.token).status, 200);
        QJsonObject me = f.call("GET", "/api/auth/me", a.token).object();
        // Both timestamps are parsed as ISO 8601 with milliseconds; a parse failure yields an
        // invalid QDateTime and daysTo then fails the comparison.
        const QDateTime deleted =
            QDateTime::fromString(me.value("deleted_at").toString(), Qt::ISODateWithMs);
        const QDateTime due =
            QDateTime::fromString(me.value("delete_scheduled_at").toString(), Qt::ISODateWithMs);
        // Deletion is due 90 days after the request.
        QCOMPARE(deleted.daysTo(due), 90);
        // Restoring an account that is scheduled for deletion works while its session is still
        // valid.
        QCOMPARE(f.call("POST", "/api/profile/restore-account", a.token).status, 200);
        me = f.call("GET", "/api/auth/me", a.token).object();
        QVERIFY(me.value("deleted_at").isNull());
        QVERIFY(me.value("delete_scheduled_at").isNull());

        // Schedules deletion again, now to be swept; leo is an account that must survive the
        // sweep.
        f.call("POST", "/api/profile/delete-account", a.token);
        const Account other = f.registerUser("leo");
        // At day 89 nothing is due yet, so the sweep removes 0 accounts.
        f.advance(89 * 24 * 3600);
        QCOMPARE(f.server().api().sweepDeletedAccounts(), 0);
        // Two more days bring the total to 91, past the 90-day mark, and exactly one account
        // (kate) is swept.
        f.advance(2 * 24 * 3600);
        QCOMPARE(f.server().api().sweepDeletedAccounts(), 1);
        // The swept account's session no longer authenticates.
        QCOMPARE(f.call("GET", "/api/auth/me", a.token).status, 401);
        QCOMPARE(f.call("GET", "/api/auth/me", other.token).status, 200);
    }

    void telegramLinkAndTimezone()
    {
        ServerFixture f;
        const Account a = f.registerUser("mike");
        const Reply link = f.call("POST", "/api/profile/telegram-link", a.token);
        const QString token = link.object().value("token").toString();
        // The link token must be at least 32 characters long.
        QVERIFY(token.size() >= 32);
        // An unknown link token yields an empty id and links nothing.
        QVERIFY(f.server().api().linkTelegram("wrong", 5, {}).isEmpty());
        // A valid token links the chat id and username and returns the owning account's id.
        QCOMPARE(f.server().api().linkTelegram(token, 123456789, "mike_tg"), a.id);
        QVERIFY(f.server().api().linkTelegram(token, 1, {}).isEmpty()); // one use only
        QJsonObject me = f.call("GET", "/api/auth/me", a.token).object();
        // toInteger reads the chat id as a 64-bit value.
        QCOMPARE(me.value("telegram_chat_id").toInteger(), 123456789);
        QCOMPARE(me.value("telegram_username").toString(), QString("mike_tg"));
        // Unlinking clears the chat id shown on the profile.
        QCOMPARE(f.call("DELETE", "/api/profile/telegram", a.token).status, 200);
        QVERIFY(f.call("GET", "/api/auth/me", a.token).object().value("telegram_chat_id").isNull());

        // The offset is sent as a string and stored as an integer.
        QCOMPARE(f.call("PATCH", "/api/auth/me/timezone", a.token, QJsonObject{{"timezone", "180"}})
                     .status,
                 200);
        QCOMPARE(f.server()
                     .database()
                     .scalar("SELECT timezone_offset FROM users WHERE id = ?", {a.id})
                     .toInt(),
                 180);
        // A non-numeric offset is rejected with 400.
        QCOMPARE(
            f.call("PATCH", "/api/auth/me/timezone", a.token, QJsonObject{{"timezone", "east"}})
                .status,
            400);
    }
};

// Runs the suite with a QCoreApplication, with no GUI, since only the server is exercised.
QTEST_GUILESS_MAIN(TestServerAccounts)
#include "test_server_accounts.moc"
