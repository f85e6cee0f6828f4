/*
 * Tests AuthService against a FakeServer, using a real StorageService and ApiService built on a
 * temporary directory and a FakeClock. Each test slot registers canned JSON answers by method and
 * path. It then drives an AuthService call through run or runFailing and checks the returned user,
 * the AuthService state and what storage kept: the token, the device identifier and the cached
 * user. start() rebuilds the three services over the same directory to model a program restart, so
 * tests can check what survives one. The fake server's request log lets tests inspect the bodies
 * AuthService sent.
 */
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "run_task.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/store/storage_service.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

QByteArray userJson(const QString &id, const QString &provider)
{
    return QStringLiteral(
               R"({"id":"%1","email":"%1@users.karvo.invalid","auth_provider":"%2",)"
               R"("created_at":"2025-03-14T09:00:00.000Z","updated_at":"2025-03-14T09:00:00.000Z"})")
        .arg(id, provider)
        .toUtf8();
}

// Wraps a token and a userJson user into an auth endpoint's answer by plain concatenation, so the
// token must not contain characters that need JSON escaping.
QByteArray authAnswer(const QString &token, const QString &userId, const QString &provider)
{
    return "{\"token\":\"" + token.toUtf8() + "\",\"user\":" + userJson(userId, provider) + "}";
}

// Matches the lowercase version-4 UUID text form: the third group starts with 4 and the fourth
// with 8, 9, a or b.
const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class TestAuthService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<ApiService> m_api;
    // AuthService is built over references to ApiService and StorageService, and ApiService over
    // StorageService and the clock, so every teardown resets them newest first.
    std::unique_ptr<AuthService> m_auth;

    // Builds the services over the same data directory, as a new start of the program does.
    void start(const QString &host = {})
    {
        // Old services go in reverse order of construction because each was built over references
        // to the ones made before it; the old storage is closed before the new one opens the same
        // directory.
        m_auth.reset();
        m_api.reset();
        m_storage.reset();
        m_storage = std::make_unique<StorageService>(m_dir->path(), nullptr);
        // Storage must finish initializing before ApiService and AuthService are built over it.
        run(m_storage->init());
        // An empty host means the fake server's own address; restoreSession passes an unused port
        // to model a server that is down. The environment and the last argument stay empty, so
        // only these two values feed the settings.
        const Settings settings = Settings::resolve(
            {.server = host.isEmpty() ? m_server->hostSetting() : host, .caFile = testCaFile()},
            QProcessEnvironment(), QString());
        m_api = std::make_unique<ApiService>(*m_storage, settings, *m_clock);
        m_auth = std::make_unique<AuthService>(*m_api, *m_storage);
    }
    // Reads deviceId from the JSON body of the i-th request the fake server received; an absent
    // field gives an empty string, which kUuidV4 rejects.
    QString sentDeviceId(qsizetype i) const
    {
        return m_server->requests().at(i).jsonBody().value("deviceId").toString();
    }

private Q_SLOTS:
    void init()
    {
        // Each test slot gets a fresh directory, server and clock, so no token or device
        // identifier carries over between slots.
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->start());
        m_clock = std::make_unique<FakeClock>();
        start();
    }
    void cleanup()
    {
        // Reverse of init's order: the services go before the clock, server and directory they
        // were built over.
        m_auth.reset();
        m_api.reset();
        m_storage.reset();
        m_clock.reset();
        m_server.reset();
        m_dir.reset();
    }

    void anonymousDeviceIdentifier()
    {
        m_server->on("POST", "/api/auth/anonymous",
                     FakeResponse::json(200, authAnswer("tok-a", "u1", "anonymous")));
        // A fresh directory holds no token, so there is no session yet.
        QVERIFY(!m_auth->isLoggedIn());

        const User user = run(m_auth->signInAnonymous());
        QCOMPARE(user.id, QStringLiteral("u1"));
        QVERIFY(m_auth->isLoggedIn());
        QVERIFY(m_auth->isAnonymous());
        // AuthService generates the identifier itself, so the test checks only its form and then
        // compares it with what storage kept.
        const QString first = sentDeviceId(0);
        QVERIFY2(kUuidV4.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(m_storage->deviceId(), std::optional<QString>(first));
        QCOMPARE(m_storage->token(), std::optional<QString>(QStringLiteral("tok-a")));
        // The cached user is stored as a variant map; decoding it back must give the user the call
        // returned.
        QCOMPARE(User::fromJson(QJsonObject::fromVariantMap(*m_storage->cachedUser())), user);

        start(); // a restart sends the same identifier
        run(m_auth->signInAnonymous());
        // The second request in the log is the sign-in after the restart.
        QCOMPARE(sentDeviceId(1), first);

        // Signing out must forget the device identifier and the cached user as well as the
        // session, so the next anonymous sign-in sends a new identifier.
        run(m_auth->signOut());
        QVERIFY(!m_auth->user());
        QVERIFY(!m_auth->isLoggedIn());
        QVERIFY(!m_storage->deviceId());
        QVERIFY(!m_storage->cachedUser());
        run(m_auth->signInAnonymous());
        QVERIFY(kUuidV4.match(sentDeviceId(2)).hasMatch());
        QVERIFY(sentDeviceId(2) != first);
    }

    void loginAndRegistration_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("registration");
        QTest::newRow("login") << "/api/auth/login" << false;
        QTest::newRow("registration") << "/api/auth/register" << true;
    }
    void loginAndRegistration()
    {
        QFETCH(QString, path);
        QFETCH(bool, registration);
        // Login and registration get the same credentials and answer; only the path differs.
        m_server->on("POST", path,
                     FakeResponse::json(200, authAnswer("tok-c", "u2", "credentials")));
        const User user = run(registration ? m_auth->registerWithCredentials("ann", "secret1")
                                           : m_auth->loginWithCredentials("ann", "secret1"));
        QCOMPARE(user.id, QStringLiteral("u2"));
        QVERIFY(!m_auth->isAnonymous());
        QCOMPARE(m_storage->token(), std::optional<QString>(QStringLiteral("tok-c")));
        // The body is compared byte for byte, so the compact form and the key order (username,
        // then password) are part of the check.
        QCOMPARE(m_server->requests().first().body,
                 QByteArray(R"({"username":"ann","password":"secret1"})"));
    }

    void badAuthAnswers_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("tokenAfter"); // empty: none stored
        QTest::addColumn<QString>("textHas");
        QTest::newRow("wrong password")
            << QByteArray("401") << QByteArray(R"({"error":"Invalid username or password"})")
            << QString() << "401";
        QTest::newRow("no token") << QByteArray("200")
                                  << QByteArray("{\"user\":" + userJson("u1", "credentials") + "}")
                                  << QString() << "token";
        // In these two rows a 200 answer carries a token. The token stays stored even though the
        // user is missing or cannot be decoded, while no user is set or cached.
        QTest::newRow("token but no user")
            << QByteArray("200") << QByteArray(R"({"token":"tok-x"})") << "tok-x"
            << "user";
        // This user lacks email and the other fields, and the error text must name email.
        QTest::newRow("user not decodable")
            << QByteArray("200") << QByteArray(R"({"token":"tok-y","user":{"id":"u"}})") << "tok-y"
            << "email";
    }
    void badAuthAnswers()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, tokenAfter);
        QFETCH(QString, textHas);
        m_server->on("POST", "/api/auth/login", FakeResponse::json(status.toInt(), answer));
        // runFailing expects the task to fail with an ApiError and returns that error.
        const ApiError e = runFailing<ApiError>(m_auth->loginWithCredentials("ann", "wrong"));
        QVERIFY2(e.text().contains(textHas), qPrintable(e.text()));
        // value_or maps a missing token to an empty string, matching the empty tokenAfter of the
        // first two rows.
        QCOMPARE(m_storage->token().value_or(QString()), tokenAfter);
        QVERIFY(!m_auth->user());
        QVERIFY(!m_storage->cachedUser());
    }

    void restoreSession_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("server"); // "ok", "down" or a status
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("userId"); // the user afterwards, empty for none
        QTest::addColumn<bool>("tokenAfter");
        // token and cached say what storage holds before the call; server "down" points ApiService
        // at an unused port, "ok" answers /api/auth/me with user fresh, and a number answers with
        // that status.
        QTest::newRow("no token: no call") << false << true << "ok" << false << "" << false;
        QTest::newRow("server answers") << true << true << "ok" << true << "fresh" << true;
        QTest::newRow("offline with cache") << true << true << "down" << true << "cached" << true;
        QTest::newRow("offline without cache") << true << false << "down" << false << "" << true;
        // A refused token ends the session: the cached account does not bring it back.
        QTest::newRow("401 with cache") << true << true << "401" << false << "" << false;
        QTest::newRow("server error with cache")
            << true << true << "500" << true << "cached" << true;
        // A 403 refuses one request, not the session: the token and the account stay.
        QTest::newRow("403 with cache") << true << true << "403" << true << "cached" << true;
    }
    void restoreSession()
    {
        QFETCH(bool, token);
        QFETCH(bool, cached);
        QFETCH(QString, server);
        QFETCH(bool, restored);
        QFETCH(QString, userId);
        QFETCH(bool, tokenAfter);

        if (token)
            run(m_storage->saveToken("tok-r"));
        if (cached)
            run(m_storage->saveUser(
                User::fromJson(QJsonDocument::fromJson(userJson("cached", "anonymous")).object())
                    .toOrderedJson()));
        if (server == QLatin1String("down"))
            start(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort()));
        else if (server == QLatin1String("ok"))
            m_server->on("GET", "/api/auth/me",
                         FakeResponse::json(200, userJson("fresh", "credentials")));
        else
            m_server->on("GET", "/api/auth/me",
                         FakeResponse::json(server.toInt(), R"({"error":"nope"})"));

        QCOMPARE(run(m_auth->restoreSession()), restored);
        QCOMPARE(m_auth->user() ? m_auth->user()->id : QString(), userId);
        // QTRY_COMPARE retries for a while, so a token removal that completes after
        // restoreSession's result still counts.
        QTRY_COMPARE(m_storage->token().has_value(), tokenAfter);
        // Without a token, restoreSession must not contact the server.
        if (!token)
            QCOMPARE(m_server->requests().size(), 0);
        // A fresh answer replaces the stored cached user, not only the in-memory one.
        if (token && server == QLatin1String("ok"))
            QCOMPARE(m_storage->cachedUser()->value("id").toString(), QStringLiteral("fresh"));
    }

    void accountUpdatesReplaceTheUser()
    {
        // The token is saved directly, so the account calls run as a logged-in session without a
        // sign-in request.
        run(m_storage->saveToken("tok"));
        // Each endpoint answers with a different user id, so each check shows which answer became
        // the current user.
        m_server->on("POST", "/api/auth/set-credentials",
                     FakeResponse::json(200, userJson("u-cred", "credentials")));
        m_server->on("POST", "/api/profile/verify-email",
                     FakeResponse::json(200, userJson("u-mail", "credentials")));
        m_server->on("GET", "/api/auth/me",
                     FakeResponse::json(200, userJson("u-me", "credentials")));
        m_server->on("POST", "/api/profile/set-email", FakeResponse::json(200, "{}"));
        m_server->on("POST", "/api/auth/forgot-password",
                     FakeResponse::json(400, R"({"error":"No verified email"})"));

        QCOMPARE(run(m_auth->setCredentials("ann", "secret1")).id, QStringLiteral("u-cred"));
        QCOMPARE(m_storage->cachedUser()->value("id").toString(), QStringLiteral("u-cred"));
        QCOMPARE(m_storage->token(), std::optional<QString>(QStringLiteral("tok"))); // same session
        QCOMPARE(run(m_auth->verifyEmail("123456")).id, QStringLiteral("u-mail"));
        QCOMPARE(m_auth->user()->id, QStringLiteral("u-mail"));
        run(m_auth->refreshUser());
        QCOMPARE(m_storage->cachedUser()->value("id").toString(), QStringLiteral("u-me"));
        run(m_auth->setEmail("a@b.example"));
        QCOMPARE(m_auth->user()->id, QStringLiteral("u-me")); // the answer is not used

        // ApiError's text puts the status first, then the answer's error field.
        const ApiError e = runFailing<ApiError>(m_auth->forgotPassword("ann"));
        QCOMPARE(e.text(), QStringLiteral("HTTP 400: No verified email"));
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
