#pragma once

#include "models/user.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace karvo {

class ApiService;
class StorageService;

// Owns the session: creates it by login, registration or anonymous sign-in, keeps the
// account record in memory and in the store ("current_user"), restores it at start (from
// the cache when the server cannot be reached) and ends it. Server failures reach the
// caller unchanged as ApiError, except in restoreSession().
class AuthService {
public:
    AuthService(ApiService &api, StorageService &storage);
    AuthService(const AuthService &) = delete;
    AuthService &operator=(const AuthService &) = delete;

    // A token is stored.
    bool isLoggedIn() const;
    // The account is a device account.
    bool isAnonymous() const;
    const std::optional<User> &user() const { return m_user; }
    // The REST client the session's calls go through (its refusals end the session).
    ApiService &api() const { return m_api; }

    // True when a session is available: the server's account, or the cached one when the
    // server cannot be reached. A refused token (401) ends the session: false. Never fails
    // because of the network.
    QCoro::Task<bool> restoreSession();
    // Without a word to the server: takes the cached account when a token is stored and no
    // account is known yet, so that the window can open on it. True when an account is
    // known afterwards. Throws ParseError for an unreadable cached record.
    bool restoreCachedUser();
    // Why the last restoreSession() could not ask the server (its error text), when it was
    // not a refused token; nullopt after a success or a 401.
    const std::optional<QString> &restoreFailure() const { return m_restoreFailure; }
    QCoro::Task<void> refreshUser();
    QCoro::Task<User> loginWithCredentials(QString username, QString password);
    QCoro::Task<User> registerWithCredentials(QString username, QString password);
    // Sends the installation's device identifier, made (UUID v4) and stored on first use.
    QCoro::Task<User> signInAnonymous();
    QCoro::Task<User> setCredentials(QString username, QString password);
    QCoro::Task<void> setEmail(QString email);
    QCoro::Task<User> verifyEmail(QString code);
    QCoro::Task<void> forgotPassword(QString username);
    // Forgets the account and clears the store (token, cached account, device identifier,
    // preferences). Answers still due for the account are dropped (ApiService::forgetSession).
    // The server is not told.
    QCoro::Task<void> signOut();
    // The same for a session the server has ended, except that the device identifier stays:
    // the next anonymous start finds the device's account again.
    QCoro::Task<void> endSession();

private:
    // {"token", "user"} → stores the token, then the account.
    QCoro::Task<User> _handleAuthResult(QJsonObject result);
    QCoro::Task<void> _setUser(User user);

    ApiService &m_api;
    StorageService &m_storage;
    std::optional<User> m_user;
    std::optional<QString> m_restoreFailure;
};

} // namespace karvo
