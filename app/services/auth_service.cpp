/*
 * Runs the session over the REST client and the store. Each sign-in path (anonymous, credentials
 * login, registration) passes the server's {"token","user"} answer to _handleAuthResult. That
 * stores the token first, then parses the account and hands it to _setUser, which keeps it in
 * m_user and caches it in the store. refreshUser, setCredentials and verifyEmail call _setUser
 * directly with the server's account. At start, restoreSession waits for the keychain, asks the
 * server and falls back to the cached record; restoreCachedUser works from the cache alone.
 * signOut and endSession drop the account and the API's pending answers before clearing the store.
 */
#include "services/auth_service.h"

#include "services/api_service.h"
#include "services/store/storage_service.h"

#include <QJsonDocument>
#include <QUuid>

namespace karvo {

AuthService::AuthService(ApiService &api, StorageService &storage) : m_api(api), m_storage(storage)
{
}

bool AuthService::isLoggedIn() const
{
    // Before the keychain has been read, the files tell whether it holds a token.
    return m_storage.hasStoredToken();
}

bool AuthService::isAnonymous() const
{
    // False while no account is in memory, even when a token is stored.
    return m_user && m_user->isAnonymous();
}

QCoro::Task<void> AuthService::_setUser(User user)
{
    // Memory is set before the store write, so if saveUser throws, user() already shows the new
    // account and the exception reaches the caller.
    m_user = user;
    co_await m_storage.saveUser(user.toOrderedJson());
}

QCoro::Task<User> AuthService::_handleAuthResult(QJsonObject result)
{
    // A non-string or empty token is reported as a bad answer carrying status 200, because the
    // request itself was answered.
    const QJsonValue token = result.value(QLatin1String("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw ApiError::badAnswer(200, QStringLiteral("missing or invalid \"token\""));
    // The token is saved before "user" is checked: when the account part is missing or unreadable,
    // the call throws with the token already stored.
    co_await m_storage.saveToken(token.toString());

    const QJsonValue userJson = result.value(QLatin1String("user"));
    if (!userJson.isObject())
        throw ApiError::badAnswer(200, QStringLiteral("missing or invalid \"user\""));
    User user;
    // A ParseError from the account record is rethrown as ApiError, so callers of the sign-in
    // paths only ever catch ApiError from this step.
    try {
        user = User::fromJson(userJson.toObject());
    } catch (const ParseError &e) {
        throw ApiError::badAnswer(200, e.message());
    }
    co_await _setUser(user);
    co_return user;
}

QCoro::Task<User> AuthService::signInAnonymous()
{
    // The identifier may be in the keychain, which is read after the first frame.
    co_await m_storage.credentialsReady();
    std::optional<QString> deviceId = m_storage.deviceId();
    // A missing or empty identifier is replaced by a fresh random UUID without braces. It is saved
    // before the request, so a failed sign-in retried later sends the same identifier.
    if (!deviceId || deviceId->isEmpty()) {
        deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await m_storage.saveDeviceId(*deviceId);
    }
    const QJsonObject result = co_await m_api.authAnonymous(*deviceId);
    co_return co_await _handleAuthResult(result);
}

QCoro::Task<User> AuthService::loginWithCredentials(QString username, QString password)
{
    const QJsonObject result = co_await m_api.loginWithCredentials(username, password);
    co_return co_await _handleAuthResult(result);
}

QCoro::Task<User> AuthService::registerWithCredentials(QString username, QString password)
{
    const QJsonObject result = co_await m_api.registerWithCredentials(username, password);
    co_return co_await _handleAuthResult(result);
}

QCoro::Task<bool> AuthService::restoreSession()
{
    // Cleared first, so a reason from an earlier call never survives a success or a 401.
    m_restoreFailure.reset();
    // Without a token as far as the files know, nothing to wait for.
    if (!isLoggedIn())
        co_return false;
    co_await m_storage.credentialsReady();
    // The check repeats once the keychain is read, because only then is the answer about the token
    // final.
    if (!isLoggedIn())
        co_return false;
    std::optional<User> fromServer;
    try {
        fromServer = co_await m_api.getMe();
    } catch (const ApiError &e) {
        // A refused token has ended the session (the token is gone); offline or a server
        // error: fall back to the cached account and tell why.
        if (e.httpStatus() == 401)
            co_return false;
        // Any other ApiError keeps its text and falls through with fromServer empty, to the cached
        // record below; exceptions of other types escape.
        m_restoreFailure = e.text();
    }
    if (fromServer) {
        // The account is known; a failure to cache it must not end the session.
        m_user = *fromServer;
        try {
            co_await m_storage.saveUser(fromServer->toOrderedJson());
        } catch (...) {
        }
        co_return true;
    }
    const std::optional<QVariantMap> cached = m_storage.cachedUser();
    // A stored token without a cached record cannot show an account, so the session counts as not
    // restored.
    if (!cached)
        co_return false;
    // User::fromJson can throw ParseError for a damaged record; it leaves the coroutine to the
    // caller.
    m_user = User::fromJson(QJsonObject::fromVariantMap(*cached));
    co_return true;
}

bool AuthService::restoreCachedUser()
{
    // An account already in memory wins; the token is not looked at again.
    if (m_user)
        return true;
    if (!isLoggedIn())
        return false;
    const std::optional<QVariantMap> cached = m_storage.cachedUser();
    if (!cached)
        return false;
    m_user = User::fromJson(QJsonObject::fromVariantMap(*cached));
    return true;
}

QCoro::Task<void> AuthService::refreshUser()
{
    const User user = co_await m_api.getMe();
    co_await _setUser(user);
}

QCoro::Task<User> AuthService::setCredentials(QString username, QString password)
{
    const User user = co_await m_api.setCredentials(username, password);
    co_await _setUser(user);
    co_return user;
}

QCoro::Task<void> AuthService::setEmail(QString email)
{
    co_await m_api.setEmail(email);
}

QCoro::Task<User> AuthService::verifyEmail(QString code)
{
    const User user = co_await m_api.verifyEmail(code);
    co_await _setUser(user);
    co_return user;
}

QCoro::Task<void> AuthService::forgotPassword(QString username)
{
    co_await m_api.forgotPassword(username);
}

QCoro::Task<void> AuthService::signOut()
{
    m_user.reset();
    // The account and the answers still due are dropped before the store is cleared, so none of
    // them is left while clearAll runs.
    m_api.forgetSession();
    co_await m_storage.clearAll();
}

QCoro::Task<void> AuthService::endSession()
{
    m_user.reset();
    m_api.forgetSession();
    // The identifier may live in the keychain, so it is read only once that is ready, kept across
    // clearAll and written back; an empty one is not restored.
    co_await m_storage.credentialsReady();
    const std::optional<QString> deviceId = m_storage.deviceId();
    co_await m_storage.clearAll();
    if (deviceId && !deviceId->isEmpty())
        co_await m_storage.saveDeviceId(*deviceId);
}

} // namespace karvo
