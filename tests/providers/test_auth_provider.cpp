/*
 * Tests AuthProvider against a fake environment: a scripted HTTP server, storage, a sync service
 * and a controllable clock, all owned by ProviderEnv. Each test calls start() to build the
 * environment, an AuthService over its API and storage, and an AuthProvider over that service and
 * the environment's sync service. It then scripts replies with env->reply, drives the provider's
 * coroutines with run, and checks the provider's flags, error text, stored token and user, and how
 * many live-channel openings were tried. Tests that need a channel which really opens swap in a
 * SyncService pointed at a FakeWebSocketServer.
 */
#include "provider_env.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// Body of a successful login or anonymous sign-in: the token "tok-1" plus the given user object;
// anonymousSignInOpensTheChannel checks that this same token reaches the channel's URL.
QByteArray authAnswer(const QJsonObject &user)
{
    return json(QJsonObject{{"token", "tok-1"}, {"user", user}});
}

} // namespace

// Each private slot is one test case; Qt Test calls cleanup() after each of them, so every test
// starts from an empty fixture.
class TestAuthProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // Referenced by auth, so it must outlive auth; cleanup() therefore resets auth first.
    std::unique_ptr<AuthService> authService;
    // A live channel of its own, for the tests that need one that opens.
    std::unique_ptr<FakeWebSocketServer> liveServer;
    // Used only by refusedLiveChannelEndsTheSession, which rebinds auth to it instead of
    // env->sync.
    std::unique_ptr<SyncService> liveSync;
    std::unique_ptr<AuthProvider> auth;

    bool start(const QString &host = {})
    {
        env = std::make_unique<ProviderEnv>();
        if (!env->start(host))
            return false;
        // The order matters: AuthService needs the started environment's api and storage, and
        // AuthProvider needs both authService and env->sync.
        authService = std::make_unique<AuthService>(*env->api, *env->storage);
        auth = std::make_unique<AuthProvider>(*authService, *env->sync);
        return true;
    }
    // Counts GET /ws requests seen by the fake HTTP server, which has no WebSocket support, so
    // each attempt to open the live channel there shows up as one plain request.
    int webSocketAttempts() const { return int(env->requestsTo("GET", "/ws").size()); }

private Q_SLOTS:
    // Destroys in reverse dependency order: the provider references the sync services and
    // authService, liveSync references liveServer's address, and everything references members of
    // env.
    void cleanup()
    {
        auth.reset();
        liveSync.reset();
        liveServer.reset();
        authService.reset();
        env.reset();
    }

    void startsBusyWithoutUser()
    {
        QVERIFY(start());
        QVERIFY(auth->isLoading());
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->isAdmin());
        QVERIFY(!auth->isCredentialed());
        QVERIFY(!auth->isAnonymous());
        QVERIFY(!auth->currentUser());

        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        // With no stored token, init must settle without asking the server anything.
        run(auth->init());
        QVERIFY(!auth->isLoading());
        QCOMPARE(changed.size(), 2);
        QVERIFY(env->server.requests().isEmpty()); // no token: nothing asked
    }

    void wrongPasswordKeepsTheErrorText()
    {
        QVERIFY(start());
        // The 401 here answers the login call itself, with no session signed in, so it is reported
        // as an error rather than ending a session.
        env->reply("POST", "/api/auth/login", R"({"error":"Invalid credentials"})", 401);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        run(auth->loginWithCredentials("anna", "wrong"));
        QVERIFY(!auth->isLoading());
        QVERIFY(auth->error());
        // The message is expected to carry the HTTP status, e.g. "401", not only the server's
        // error text.
        QVERIFY2(auth->error()->contains("401"), qPrintable(*auth->error()));
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!env->storage->token());
        QCOMPARE(changed.size(), 2);
        // A failed login must not try to open the live channel.
        QCOMPARE(webSocketAttempts(), 0);

        // The next operation starts with a clean error.
        env->reply("POST", "/api/auth/login", authAnswer(userJson("u1", "credentials")));
        // Scripting a fresh success for the same route shows that a new operation resets the error
        // left by the previous one.
        run(auth->loginWithCredentials("anna", "right"));
        QVERIFY(!auth->error());
    }

    void unreachableServerGivesAConnectionError()
    {
        // Nothing listens on the unused port, so the sign-in fails at connection level and the
        // text says "Connection".
        QVERIFY(start(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort())));
        run(auth->signInAnonymous());
        QVERIFY(auth->error());
        QVERIFY2(auth->error()->contains("Connection"), qPrintable(*auth->error()));
        QVERIFY(!auth->isLoggedIn());
    }

    void loginSucceedsAlthoughTheLiveChannelCannotConnect()
    {
        QVERIFY(start());
        // The third userJson argument makes u1 an admin, which isAdmin() reflects below.
        env->reply("POST", "/api/auth/login", authAnswer(userJson("u1", "credentials", true)));
        run(auth->loginWithCredentials("anna", "right"));
        QVERIFY(!auth->error());
        QVERIFY(!auth->isLoading());
        QVERIFY(auth->isLoggedIn());
        QVERIFY(auth->isCredentialed());
        QVERIFY(auth->isAdmin());
        QVERIFY(!auth->isAnonymous());
        QCOMPARE(auth->currentUser()->id, QString("u1"));
        // The channel was tried (the fake server has no WebSocket) and retries by itself.
        QTRY_COMPARE(webSocketAttempts(), 1);
        // A pending timer on the fake clock shows that a reconnection is scheduled after the
        // failed opening.
        QTRY_VERIFY(env->clock.pendingTimers() > 0);
    }

    void anonymousSignInOpensTheChannel()
    {
        QVERIFY(start());
        env->reply("POST", "/api/auth/anonymous", authAnswer(userJson("u2", "anonymous")));
        run(auth->signInAnonymous());
        QVERIFY(!auth->error());
        QVERIFY(auth->isAnonymous());
        QVERIFY(!auth->isCredentialed());
        QTRY_COMPARE(webSocketAttempts(), 1);
        QVERIFY(env->requestsTo("GET", "/ws")[0].urlQuery().queryItemValue("token") == "tok-1");
    }

    void verifyEmailReportsAndClears()
    {
        QVERIFY(start());
        env->reply("POST", "/api/profile/verify-email", R"({"error":"Invalid code"})", 400);
        // verifyEmail yields a bool: false on a 400, with the status in the error text.
        QVERIFY(!run(auth->verifyEmail("000000")));
        QVERIFY(auth->error() && auth->error()->contains("400"));
        QVERIFY(!auth->isLoading());

        // A success answer is a bare user object, which replaces currentUser.
        env->reply("POST", "/api/profile/verify-email", json(userJson("u1", "credentials")));
        QVERIFY(run(auth->verifyEmail("123456")));
        QVERIFY(!auth->error());
        QCOMPARE(auth->currentUser()->id, QString("u1"));
    }

    void setEmailAndForgotPasswordResults()
    {
        QVERIFY(start());
        // An empty JSON object is enough for set-email to count as success.
        env->reply("POST", "/api/profile/set-email", "{}");
        env->reply("POST", "/api/auth/forgot-password", "{}", 404);
        QVERIFY(run(auth->setEmail("a@example.com")));
        QVERIFY(!auth->error());
        // Like verifyEmail, forgotPassword reports failure both through its result and through
        // error().
        QVERIFY(!run(auth->forgotPassword("nobody")));
        QVERIFY(auth->error()->contains("404"));
    }

    void setCredentialsDoesNotTouchTheChannel()
    {
        QVERIFY(start());
        env->reply("POST", "/api/auth/set-credentials", json(userJson("u1", "credentials")));
        run(auth->setCredentials("anna", "secret1"));
        QVERIFY(!auth->error());
        QVERIFY(auth->isCredentialed());
        // The wait gives any channel attempt time to appear before the count is checked.
        QTest::qWait(50);
        QCOMPARE(webSocketAttempts(), 0);
    }

    void refreshFailureIsSilent()
    {
        QVERIFY(start());
        // A 500 on refresh must neither emit changed nor set an error, so a background refresh
        // stays invisible.
        env->reply("GET", "/api/auth/me", "{}", 500);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        run(auth->refreshUser());
        QCOMPARE(changed.size(), 0);
        QVERIFY(!auth->error());

        env->reply("GET", "/api/auth/me", json(userJson("u1", "anonymous")));
        run(auth->refreshUser());
        // Only the successful refresh emits, exactly once.
        QCOMPARE(changed.size(), 1);
        QVERIFY(auth->isAnonymous());
    }

    void signOutClearsTheSessionAndClosesTheChannel()
    {
        QVERIFY(start());
        env->reply("POST", "/api/auth/login", authAnswer(userJson("u1", "credentials")));
        run(auth->loginWithCredentials("anna", "right"));
        // Waits until the channel has been tried, so the sign-out below has a channel to close.
        QTRY_COMPARE(webSocketAttempts(), 1);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);

        run(auth->signOut());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->currentUser());
        QVERIFY(!env->storage->token());
        QVERIFY(!env->storage->cachedUser());
        QVERIFY(!env->sync->isConnected());
        // No reconnection afterwards.
        env->clock.advance(120s);
        QTest::qWait(50);
        QCOMPARE(webSocketAttempts(), 1);
    }

    // A stale error must not greet the next login screen, nor the pending e-mail step
    // survive the account; the session's end is announced before changed().
    void signOutForgetsErrorsAndAnnouncesTheEnd()
    {
        QVERIFY(start());
        env->reply("POST", "/api/auth/login", authAnswer(userJson("u1", "credentials")));
        run(auth->loginWithCredentials("anna", "right"));
        env->reply("POST", "/api/profile/verify-email", R"({"error":"Invalid code"})", 400);
        QVERIFY(!run(auth->verifyEmail("000000")));
        // Set after the failure so that sign-out has both an error and a pending verification to
        // clear.
        auth->setPendingEmailVerification(true);
        QVERIFY(auth->error());

        QStringList order;
        // The lambdas append to the local list; `this` as context object ties the connections to
        // the test object.
        connect(auth.get(), &AuthProvider::sessionEnded, this, [&] { order << "ended"; });
        connect(auth.get(), &AuthProvider::changed, this, [&] { order << "changed"; });
        run(auth->signOut());
        // sessionEnded must arrive before changed.
        QCOMPARE(order, (QStringList{"ended", "changed"}));
        QVERIFY(!auth->error());
        QVERIFY(!auth->pendingEmailVerification());
        QVERIFY(!auth->sessionExpired());
    }

    // A 401 to any call of a signed-in account ends the session as a sign-out does, says why,
    // and keeps the device identifier; the call's own failure is not shown as a wrong
    // password. A 403 ends nothing.
    void refusedTokenEndsTheSession_data()
    {
        // Both rows run the same scenario: 401 must end the session, 403 must leave it alone.
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    void refusedTokenEndsTheSession()
    {
        QFETCH(int, status);
        QVERIFY(start());
        env->reply("POST", "/api/auth/anonymous", authAnswer(userJson("u1", "anonymous")));
        run(auth->signInAnonymous());
        QTRY_COMPARE(webSocketAttempts(), 1);
        // Recorded so it can be compared after the session ends; the device identifier has to
        // survive.
        const std::optional<QString> deviceId = env->storage->deviceId();
        QVERIFY(deviceId);
        QSignalSpy ended(auth.get(), &AuthProvider::sessionEnded);

        // An operation of the session state itself, refused by the server.
        env->reply("POST", "/api/auth/set-credentials", R"({"error":"Unauthorized"})", status);
        run(auth->setCredentials("anna", "secret1"));
        // A 403 only fails the call: the user stays signed in, the status shows in the error, and
        // no sessionEnded arrives within the short wait.
        if (status == 403) {
            QVERIFY(auth->isLoggedIn());
            QVERIFY(auth->error() && auth->error()->contains("403"));
            QTest::qWait(20);
            QCOMPARE(ended.size(), 0);
            QVERIFY(!auth->sessionExpired());
            return;
        }
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->currentUser());
        QVERIFY(!env->storage->cachedUser());
        QVERIFY(auth->sessionExpired());
        // The expiry is reported through sessionExpired(), not as an error on the refused call.
        QVERIFY(!auth->error());
        QVERIFY(!auth->isLoading());
        QCOMPARE(env->storage->deviceId(), deviceId);
        QVERIFY(!env->sync->isConnected());
        // As after a sign-out, no reconnect timer may fire.
        env->clock.advance(120s);
        QTest::qWait(50);
        QCOMPARE(webSocketAttempts(), 1);

        // A call that no operation here made (a list load) ends a session the same way, and the
        // next sign-in starts clean.
        env->reply("POST", "/api/auth/anonymous", authAnswer(userJson("u1", "anonymous")));
        run(auth->signInAnonymous());
        QVERIFY(!auth->sessionExpired());
        // The retained device identifier is sent again in the next anonymous sign-in's JSON body.
        QCOMPARE(env->requestsTo("POST", "/api/auth/anonymous").last().jsonBody().value("deviceId"),
                 QJsonValue(*deviceId));
        env->reply("GET", "/api/notes", "{}", 401);
        // getNotes is called straight on the shared API, outside the provider, yet its 401 still
        // ends the session.
        QVERIFY_THROWS_EXCEPTION(ApiError, run(env->api->getNotes()));
        QTRY_COMPARE(ended.size(), 2);
        QVERIFY(auth->sessionExpired());
        QVERIFY(!auth->isLoggedIn());
    }

    // The live channel's opening refused by the server ends the session as a 401 on a REST
    // call does; a channel that cannot connect leaves it alone.
    void refusedLiveChannelEndsTheSession_data()
    {
        // true: the channel server accepts the connection and then closes it; false: nothing
        // listens at its address.
        QTest::addColumn<bool>("refused");
        QTest::newRow("token refused") << true;
        QTest::newRow("nothing listens") << false;
    }
    void refusedLiveChannelEndsTheSession()
    {
        QFETCH(bool, refused);
        QVERIFY(start());
        liveServer = std::make_unique<FakeWebSocketServer>();
        QVERIFY(liveServer->start());
        // 1008 is the standard WebSocket close code for a policy violation, sent here with the
        // reason "Unauthorized".
        if (refused)
            liveServer->setCloseWith(1008, QStringLiteral("Unauthorized"));
        else
            liveServer->stop();
        // Built over the shared storage and fake clock but pointed at the live server. Assigning
        // to auth destroys the provider bound to env->sync.
        liveSync = std::make_unique<SyncService>(
            *env->storage, settingsFor(liveServer->hostSetting()), env->clock);
        auth = std::make_unique<AuthProvider>(*authService, *liveSync);
        QSignalSpy ended(auth.get(), &AuthProvider::sessionEnded);
        env->reply("POST", "/api/auth/anonymous", authAnswer(userJson("u1", "anonymous")));
        run(auth->signInAnonymous());
        const std::optional<QString> deviceId = env->storage->deviceId();
        QVERIFY(deviceId);
        if (!refused) {
            // waiting is the state after a failed opening; the session must survive it.
            QTRY_COMPARE(liveSync->state(), SyncService::State::waiting);
            QTest::qWait(50);
            QCOMPARE(ended.size(), 0);
            QVERIFY(auth->isLoggedIn());
            QVERIFY(!auth->sessionExpired());
            return;
        }
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(auth->sessionExpired());
        QVERIFY(!env->storage->token());
        QCOMPARE(env->storage->deviceId(), deviceId);
        // Exactly one connection was made, and after the refusal the sync service is idle rather
        // than retrying.
        QCOMPARE(liveServer->connectionCount(), 1);
        QCOMPARE(liveSync->state(), SyncService::State::idle);
    }

    void offlineStartUsesTheCachedAccount()
    {
        QVERIFY(start(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort())));
        // Token and user are cached before init, while the server cannot be reached.
        run(env->storage->saveToken("tok-1"));
        run(env->storage->saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
        run(auth->init());
        QVERIFY(!auth->isLoading());
        // init falls back to the cached account, yet keeps the connection error as its
        // explanation.
        QVERIFY(auth->isLoggedIn());
        // Signed in on the cached account, and told why the server was not asked.
        QVERIFY(auth->error());
        QVERIFY2(auth->error()->contains("Connection"), qPrintable(*auth->error()));
        QCOMPARE(auth->currentUser()->id, QString("u1"));
        QVERIFY(auth->isCredentialed());
    }

    // The restore's complaint holds only while the server cannot be reached: it goes once
    // the live-update channel opens. A cached account also opens the channel without
    // waiting for the restore's answer.
    void restoreErrorGoesWhenTheChannelOpens()
    {
        QVERIFY(start());
        FakeWebSocketServer live;
        QVERIFY(live.start());
        // The provider is destroyed before env->sync is replaced, since it holds a reference to
        // the old sync service.
        auth.reset();
        env->sync = std::make_unique<SyncService>(*env->storage, settingsFor(live.hostSetting()),
                                                  env->clock);
        auth = std::make_unique<AuthProvider>(*authService, *env->sync);
        // The restore's /api/auth/me request is dropped without an answer, so init ends with a
        // connection error.
        env->server.on("GET", "/api/auth/me", FakeResponse::withAction(FakeResponse::Action::Drop));
        run(env->storage->saveToken("tok-1"));
        run(env->storage->saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
        // The cached account is loaded right away, before init runs.
        auth->restoreCachedSession();
        QCOMPARE(auth->currentUser()->id, QString("u1"));
        // Stopping the server makes the first channel opening fail, so the error must outlive it.
        live.stop();

        // QCoro tasks start eagerly, so creating the task already runs init up to its first
        // suspension; the channel is opening before the restore has any answer.
        QCoro::Task<void> init = auth->init();
        QCOMPARE(env->sync->state(), SyncService::State::connecting); // before any answer
        run(std::move(init));
        QVERIFY(auth->isLoggedIn());
        QVERIFY(auth->error() && auth->error()->contains("Connection"));
        QTRY_COMPARE(env->sync->state(), SyncService::State::waiting);

        QVERIFY(live.start());
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        // One fake second fires the retry timer, now against the restarted server.
        env->clock.advance(1s);
        QTRY_VERIFY(env->sync->isConnected());
        QVERIFY(!auth->error());
        // Clearing the error on connection emits changed exactly once.
        QCOMPARE(changed.size(), 1);
        // Destroyed here, while the local live server still exists; cleanup() would reach it only
        // after live had been destroyed.
        auth.reset();
    }

    void viewFlags()
    {
        QVERIFY(start());
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        auth->setPendingEmailVerification(true);
        auth->setError(QString("boom"));
        QVERIFY(auth->pendingEmailVerification());
        QCOMPARE(*auth->error(), QString("boom"));
        auth->setError(std::nullopt);
        QVERIFY(!auth->error());
        // Each of the three setter calls emits changed once.
        QCOMPARE(changed.size(), 3);
    }
};

// Runs the suite without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAuthProvider)
#include "test_auth_provider.moc"
