#include "providers/auth_provider.h"

#include "providers/fire_and_forget.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

#include <QPointer>

#include <exception>

namespace karvo {
namespace {

// The text of a failure as the views search it.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace

AuthProvider::AuthProvider(AuthService &auth, SyncService &sync, QObject *parent)
    : QObject(parent), m_auth(auth), m_sync(sync)
{
    connect(&m_sync, &SyncService::stateChanged, this, [this] {
        // The server is reachable again: the restore's complaint no longer holds.
        if (m_sync.state() == SyncService::State::open && m_restoreError &&
            m_error == m_restoreError) {
            m_restoreError.reset();
            m_error.reset();
            Q_EMIT changed();
        }
    });
    connect(&m_auth.api(), &ApiService::sessionRejected, this,
            [this] { fireAndForget(endRejectedSession()); });
    // The live channel learns of a dead session as soon as REST does: the server refuses the
    // token at the channel's opening.
    connect(&m_sync, &SyncService::tokenRefused, this,
            [this] { fireAndForget(endRejectedSession()); });
}

AuthProvider::~AuthProvider() = default;

bool AuthProvider::isLoggedIn() const
{
    return m_auth.isLoggedIn();
}

bool AuthProvider::isAnonymous() const
{
    return m_auth.isAnonymous();
}

bool AuthProvider::isCredentialed() const
{
    const auto &user = m_auth.user();
    return user && user->authProvider == u"credentials";
}

bool AuthProvider::isAdmin() const
{
    const auto &user = m_auth.user();
    return user && user->isAdmin;
}

const std::optional<User> &AuthProvider::currentUser() const
{
    return m_auth.user();
}

void AuthProvider::_begin()
{
    m_error.reset();
    m_sessionExpired = false;
    m_isLoading = true;
    Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::init()
{
    QPointer<AuthProvider> self(this);
    m_isLoading = true;
    Q_EMIT changed();
    try {
        // With the cached account the session goes on whatever the server says, so the
        // channel need not wait for an answer that may take long on a bad network (a token
        // the server refuses ends it again, see ApiService and SyncService).
        bool connecting = false;
        if (m_auth.isLoggedIn() && m_auth.user()) {
            co_await m_sync.connect();
            if (!self)
                co_return;
            connecting = true;
        }
        const bool restored = co_await m_auth.restoreSession();
        if (!self)
            co_return;
        if (restored && m_auth.restoreFailure()) {
            m_restoreError = m_auth.restoreFailure();
            m_error = m_restoreError;
        }
        if (restored && !connecting)
            co_await m_sync.connect();
    } catch (...) {
        // Only an unreadable cached account gets here; start without a session user.
    }
    if (!self)
        co_return;
    m_isLoading = false;
    Q_EMIT changed();
}

void AuthProvider::restoreCachedSession()
{
    try {
        if (m_auth.restoreCachedUser())
            Q_EMIT changed();
    } catch (...) {
        // An unreadable cached account: init() tells the rest.
    }
}

QCoro::Task<bool> AuthProvider::_run(Op op, QString first, QString second)
{
    QPointer<AuthProvider> self(this);
    _begin();
    const quint64 epoch = m_sessionEpoch;
    std::exception_ptr failure;
    try {
        switch (op) {
        case Op::login:
            co_await m_auth.loginWithCredentials(first, second);
            break;
        case Op::registration:
            co_await m_auth.registerWithCredentials(first, second);
            break;
        case Op::anonymous:
            co_await m_auth.signInAnonymous();
            break;
        case Op::credentials:
            co_await m_auth.setCredentials(first, second);
            break;
        case Op::email:
            co_await m_auth.setEmail(first);
            break;
        case Op::verify:
            co_await m_auth.verifyEmail(first);
            break;
        case Op::forgot:
            co_await m_auth.forgotPassword(first);
            break;
        }
        if (!self)
            co_return false;
        // A new session opens the live-update channel.
        if (op == Op::login || op == Op::registration || op == Op::anonymous)
            co_await m_sync.connect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // Nothing is undone: a token stored before the failure stays. A failure of a session
    // that has ended since is not this screen's news: the end says what happened.
    if (failure && epoch == m_sessionEpoch)
        m_error = failureText(failure);
    m_isLoading = false;
    const bool started =
        !failure && (op == Op::login || op == Op::registration || op == Op::anonymous);
    if (started)
        Q_EMIT sessionStarted();
    Q_EMIT changed();
    co_return !failure;
}

QCoro::Task<void> AuthProvider::loginWithCredentials(QString username, QString password)
{
    co_await _run(Op::login, std::move(username), std::move(password));
}

QCoro::Task<void> AuthProvider::registerWithCredentials(QString username, QString password)
{
    co_await _run(Op::registration, std::move(username), std::move(password));
}

QCoro::Task<void> AuthProvider::signInAnonymous()
{
    co_await _run(Op::anonymous, {}, {});
}

QCoro::Task<void> AuthProvider::setCredentials(QString username, QString password)
{
    co_await _run(Op::credentials, std::move(username), std::move(password));
}

QCoro::Task<bool> AuthProvider::setEmail(QString email)
{
    co_return co_await _run(Op::email, std::move(email), {});
}

QCoro::Task<bool> AuthProvider::verifyEmail(QString code)
{
    co_return co_await _run(Op::verify, std::move(code), {});
}

QCoro::Task<bool> AuthProvider::forgotPassword(QString username)
{
    co_return co_await _run(Op::forgot, std::move(username), {});
}

QCoro::Task<void> AuthProvider::refreshUser()
{
    QPointer<AuthProvider> self(this);
    try {
        co_await m_auth.refreshUser();
    } catch (...) {
        co_return;
    }
    if (self)
        Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::signOut()
{
    co_await _endSession(false);
}

QCoro::Task<void> AuthProvider::endRejectedSession()
{
    co_await _endSession(true);
}

QCoro::Task<void> AuthProvider::_endSession(bool rejected)
{
    // A second end while one runs (a refusal during a sign-out) has nothing left to do.
    if (m_ending)
        co_return;
    m_ending = true;
    ++m_sessionEpoch;
    QPointer<AuthProvider> self(this);
    std::exception_ptr failure;
    try {
        co_await m_sync.disconnect();
        // Gone while the channel closed (the composition root is being torn down): its
        // services may be going too, so touch nothing more.
        if (!self)
            co_return;
        if (rejected)
            co_await m_auth.endSession();
        else
            co_await m_auth.signOut();
    } catch (...) {
        // Clearing the store failed: the account is forgotten in memory all the same.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_ending = false;
    // The next login screen starts clean: no text left from the account that is gone.
    m_error.reset();
    m_restoreError.reset();
    m_pendingEmailVerification = false;
    m_sessionExpired = rejected;
    if (failure)
        m_error = failureText(failure);
    Q_EMIT sessionEnded();
    Q_EMIT changed();
}

void AuthProvider::setError(std::optional<QString> text)
{
    m_error = std::move(text);
    Q_EMIT changed();
}

void AuthProvider::setPendingEmailVerification(bool pending)
{
    m_pendingEmailVerification = pending;
    Q_EMIT changed();
}

} // namespace karvo
