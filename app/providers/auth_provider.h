#pragma once

#include "models/user.h"

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace karvo {

class AuthService;
class SyncService;

// The session as the views and the router see it: runs the AuthService operations,
// opens the live-update channel with a new or restored session and closes it at sign-out,
// and tells what is running and what went wrong. No operation throws: a failure's text goes
// to error() (and a false result where there is one).
class AuthProvider : public QObject {
    Q_OBJECT
public:
    AuthProvider(AuthService &auth, SyncService &sync, QObject *parent = nullptr);
    ~AuthProvider() override;

    // True from construction until init() has finished, and while an operation runs.
    bool isLoading() const { return m_isLoading; }
    // The text of the last failure (for a server error it holds the HTTP status code, or
    // "Connection"), or nullopt.
    const std::optional<QString> &error() const { return m_error; }
    // A code mailed to an e-mail address is awaited: keeps the login screen open although a
    // token exists. Set and cleared by the views.
    bool pendingEmailVerification() const { return m_pendingEmailVerification; }
    // The server ended the session (it refused the token, e.g. after the password was
    // changed on another device): the login screen says so until the next operation.
    bool sessionExpired() const { return m_sessionExpired; }

    bool isLoggedIn() const;
    bool isAnonymous() const;
    bool isCredentialed() const;
    bool isAdmin() const;
    const std::optional<User> &currentUser() const;

    // Restores the stored session and, when there is one, opens the live-update channel.
    // When the server cannot be asked (not a refused token), the session goes on with the
    // cached account and error() holds why, until the live-update channel opens.
    QCoro::Task<void> init();
    // The part of init() that needs no network: the cached account of a stored session, so
    // that the window can show it before the server has answered. Notifies when it found one.
    void restoreCachedSession();
    QCoro::Task<void> loginWithCredentials(QString username, QString password);
    QCoro::Task<void> registerWithCredentials(QString username, QString password);
    QCoro::Task<void> signInAnonymous();
    QCoro::Task<void> setCredentials(QString username, QString password);
    QCoro::Task<bool> setEmail(QString email);
    QCoro::Task<bool> verifyEmail(QString code);
    QCoro::Task<bool> forgotPassword(QString username);
    // Failures are ignored: no error text and no changed().
    QCoro::Task<void> refreshUser();
    // Closes the channel (no reconnection) and forgets the account and the stored data. Clears
    // every error text: the next login screen starts clean.
    QCoro::Task<void> signOut();
    // What a refused token leads to: the session ends as by signOut() (the device identifier
    // stays) and sessionExpired() is set. Runs by itself on the REST client's
    // sessionRejected() and when the live channel's opening is refused.
    QCoro::Task<void> endRejectedSession();

    void setError(std::optional<QString> text);
    void setPendingEmailVerification(bool pending);

Q_SIGNALS:
    void changed();
    // A session began (sign-in, registration, anonymous start), before changed(): what the
    // new account needs is loaded.
    void sessionStarted();
    // The session ended (sign-out or refused by the server), before changed(): everything
    // held for the account that was signed in (lists, settings, reminders, tray, badge) is
    // cleared, so that none of it shows to the next one.
    void sessionEnded();

private:
    enum class Op { login, registration, anonymous, credentials, email, verify, forgot };
    // Runs one AuthService operation with isLoading set and error cleared before; true on
    // success.
    QCoro::Task<bool> _run(Op op, QString first, QString second);
    void _begin();
    QCoro::Task<void> _endSession(bool rejected);

    AuthService &m_auth;
    SyncService &m_sync;
    bool m_isLoading = true;
    std::optional<QString> m_error;
    bool m_pendingEmailVerification = false;
    bool m_sessionExpired = false;
    bool m_ending = false;
    // Bumped when a session ends: an operation that began before does not report its failure,
    // which belongs to the session that is gone.
    quint64 m_sessionEpoch = 0;
    // The error init() set, cleared again once the channel shows the server is reachable.
    std::optional<QString> m_restoreError;
};

} // namespace karvo
