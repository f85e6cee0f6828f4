#pragma once

#include "database.h"
#include "login_throttle.h"
#include "password_worker.h"
#include "read_pool.h"
#include "request_body.h"
#include "server_options.h"
#include "task_list_cache.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace karvo::server {

class Mailer;
class WsHub;

struct ApiRequest {
    QByteArray method;
    QString path; // without the query
    QUrlQuery query;
    QByteArray body;
    QByteArray authorization;
    // The client's address, for the limits kept per source.
    QHostAddress peer;
    // Whether the client takes a gzip-compressed answer.
    bool acceptsGzip = false;
};

struct ApiResponse {
    ApiResponse() = default;
    ApiResponse(int s, QByteArray b, QByteArray gz = {})
        : status(s), body(std::move(b)), gzipBody(std::move(gz))
    {
    }

    int status = 200;
    QByteArray body;
    // The same body gzip-compressed, when the server keeps one ready (large cached lists).
    QByteArray gzipBody;
    // Extra headers of the answer (such as "Allow" with a 405).
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// gzip (RFC 1952) of data; empty on failure.
QByteArray gzipCompress(const QByteArray &data);

// One account as stored (the columns the API needs).
struct UserRow {
    QString id, email, name, phone, avatarUrl, authProvider, authProviderId, username;
    bool isAdmin = false;
    bool emailVerified = false;
    QString pendingEmail;
    QVariant telegramChatId;
    QString telegramUsername, createdAt, updatedAt, deletedAt, deleteScheduledAt;
    QString passwordHash;
    bool isBanned = false;
    QString emailCodeHash, emailCodeExpires;
    int emailCodeTries = 0;
    // A mailed password not yet used (its hash) and until when it holds.
    QString resetPasswordHash, resetExpires;
};

// The REST operations under /api. Writes, and every state of the Api object, stay on the
// server's thread. The list reads (and the sign-in check before them) run on the read pool
// with its own connections, and password hashing on its own workers; a request that waits
// for either is answered once it is done.
class Api {
public:
    static constexpr int kMaxBodyBytes = 1024 * 1024;
    // An answer larger than this is sent gzip-compressed to a client that takes it.
    static constexpr qsizetype kCompressAboveBytes = 64 * 1024;
    // Generous limits on what one account may store.
    static constexpr qsizetype kMaxTitleChars = 1000;
    static constexpr qsizetype kMaxTextChars = 100000;
    static constexpr qsizetype kMaxChecklistItems = 1000;
    static constexpr qint64 kMaxTasksPerAccount = 100000;
    static constexpr qint64 kMaxNotesPerAccount = 100000;
    static constexpr qint64 kMaxCategoriesPerAccount = 1000;
    static inline const QString kPlaceholderSuffix = QStringLiteral("@users.karvo.invalid");

    Api(Database &db, Mailer &mailer, WsHub &hub, const ServerOptions &options);

    // Never throws: every failure is an answer.
    QCoro::Task<ApiResponse> handle(ApiRequest request);

    // The account of a session token, or an empty text.
    QString userIdForToken(const QString &token);
    // Deletes the accounts whose scheduled deletion date has passed; returns how many.
    int sweepDeletedAccounts();
    // Links a chat to the account that made the link token (what the bot does).
    // Returns the account id, or an empty text for an unknown or expired token.
    QString linkTelegram(const QString &linkToken, qint64 chatId, const QString &username);
    // Password hashings queued or running.
    int passwordJobs() const { return m_passwords.pending(); }
    // Bytes held by the cache of full task lists.
    qsizetype cachedListBytes() const { return m_lists.bytes(); }

    QDateTime now() const { return m_options.now(); }
    QString nowText() const;
    static QString isoText(const QDateTime &t);

private:
    // "limit" and "offset" of a paged list; a missing or wrong value answers 400.
    struct Page {
        qint64 limit;
        qint64 offset;
    };
    static Page _readPage(const QUrlQuery &query, qint64 defaultLimit);

    // What a handler gets: the request, its parsed body, the caller's account (empty for
    // the open operations) and the {id} parts of the path, in order.
    struct Call {
        const ApiRequest &request;
        const RequestBody &body;
        const UserRow &me;
        QStringList ids;
        const QString &id() const { return ids.constFirst(); }
    };
    using Handler = ApiResponse (Api::*)(const Call &);
    // What a read on the pool may use: its thread's connection and what is safe to share.
    struct Reader {
        Database &db;
        TaskListCache &lists;
        const ServerOptions &options;
    };
    // Reads that run on the pool; static, so that they cannot reach the Api's own state.
    using ReadHandler = ApiResponse (*)(Reader &, const Call &);
    // Operations that wait for password hashing.
    using AsyncHandler = QCoro::Task<ApiResponse> (Api::*)(Call);
    enum class Access { Open, User, Admin };
    struct Route {
        QByteArray method;
        QStringList pattern; // path segments after /api; "{id}" matches any one segment
        Access access;
        Handler handler = nullptr;
        AsyncHandler asyncHandler = nullptr;
        ReadHandler readHandler = nullptr;
        // A read whose answer may be large (a whole list): it never takes the pool's last
        // free thread.
        bool large = false;
    };
    static const QList<Route> &_routes();
    QCoro::Task<ApiResponse> _dispatch(ApiRequest r);
    // Signs the caller in and runs the route's read on the pool.
    QCoro::Task<ApiResponse> _read(const Route *route, ApiRequest r, RequestBody body,
                                   QStringList ids);

    // sign-in and registration (open)
    QCoro::Task<ApiResponse> _login(Call c);
    QCoro::Task<ApiResponse> _register(Call c);
    ApiResponse _anonymous(const Call &c);
    QCoro::Task<ApiResponse> _forgotPassword(Call c);
    // the account
    ApiResponse _getMe(const Call &c);
    ApiResponse _updateTimezone(const Call &c);
    QCoro::Task<ApiResponse> _setCredentials(Call c);
    ApiResponse _setEmail(const Call &c);
    ApiResponse _verifyEmail(const Call &c);
    QCoro::Task<ApiResponse> _sendPassword(Call c);
    QCoro::Task<ApiResponse> _changePassword(Call c);
    ApiResponse _deleteAccount(const Call &c);
    ApiResponse _restoreAccount(const Call &c);
    ApiResponse _createTelegramLink(const Call &c);
    ApiResponse _unlinkTelegram(const Call &c);
    // tasks
    static ApiResponse _getTasks(Reader &rd, const Call &c);
    static ApiResponse _getTasksImportant(Reader &rd, const Call &c);
    static ApiResponse _getTasksTrashed(Reader &rd, const Call &c);
    static ApiResponse _getTasksCompleted(Reader &rd, const Call &c);
    ApiResponse _createTask(const Call &c);
    ApiResponse _updateTask(const Call &c);
    ApiResponse _trashTask(const Call &c);
    ApiResponse _restoreTask(const Call &c);
    ApiResponse _purgeTask(const Call &c);
    ApiResponse _emptyTrash(const Call &c);
    // categories, notes, reminder settings
    static ApiResponse _getCategories(Reader &rd, const Call &c);
    ApiResponse _createCategory(const Call &c);
    ApiResponse _updateCategory(const Call &c);
    ApiResponse _deleteCategory(const Call &c);
    static ApiResponse _getNotes(Reader &rd, const Call &c);
    ApiResponse _createNote(const Call &c);
    ApiResponse _updateNote(const Call &c);
    ApiResponse _deleteNote(const Call &c);
    ApiResponse _getSettings(const Call &c);
    ApiResponse _updateSettings(const Call &c);
    // suggestions
    ApiResponse _createSuggestion(const Call &c);
    ApiResponse _getSuggestions(const Call &c);
    ApiResponse _getSuggestionsCount(const Call &c);
    ApiResponse _markSuggestionsRead(const Call &c);
    ApiResponse _hasUnreadReplies(const Call &c);
    ApiResponse _getMyUnread(const Call &c);
    ApiResponse _markReplyRead(const Call &c);
    ApiResponse _getReplies(const Call &c);
    ApiResponse _createReply(const Call &c);
    ApiResponse _toggleSuggestion(const Call &c);
    ApiResponse _deleteSuggestion(const Call &c);
    ApiResponse _banAuthor(const Call &c);
    ApiResponse _unbanAuthor(const Call &c);
    // administrator statistics
    ApiResponse _getStats(const Call &c);
    ApiResponse _getActivity(const Call &c);

    // accounts
    UserRow _authenticate(const ApiRequest &r);
    // The account of the request's session token; 401 without one. Reads only.
    static UserRow _findCaller(Database &db, const ApiRequest &r);
    static QString _userIdForToken(Database &db, const QString &token);
    static std::optional<UserRow> _loadUser(Database &db, const QString &id);
    std::optional<UserRow> _loadUser(const QString &id) { return _loadUser(m_db, id); }
    std::optional<UserRow> _loadUserByUsername(const QString &username);
    QByteArray _userJson(const UserRow &u) const;
    QByteArray _authResult(const QString &userId, const QString &token);
    QString _createSession(const QString &userId);
    QString _createAccount(const QString &authProvider, const QString &deviceId,
                           const QString &username, const QString &passwordHash);
    void _validateCredentials(const QString &username, const QString &password) const;
    void _recordActivity(const QString &userId);
    bool _hasRealEmail(const UserRow &u) const;
    void _mail(const QString &to, const QString &subject, const QString &body);
    // Counts one more use of a per-address budget; 429 once it is spent.
    void _spend(LoginThrottle &budget, const ApiRequest &r);
    static QString _addressKey(const QHostAddress &address);
    // The hash of the request's session token (empty without one).
    static QString _sessionHash(const ApiRequest &r);
    // Ends the account's sessions but keepSession (a token hash, or empty for all) in one
    // transaction with alsoInTransaction, then closes their WebSockets; returns their hashes.
    QStringList _endSessions(const QString &userId, const QString &keepSession,
                             const std::function<void()> &alsoInTransaction);
    // Mails password (mailText holds %1 for it) once passwordHash is stored; every session
    // but keepSession ends.
    void _resetPassword(const UserRow &user, const QString &keepSession, const QString &mailText,
                        const QString &password, const QString &passwordHash);
    // Moves a pending mailed password into place: the sign-in that first uses it ends every
    // other session of the account.
    void _usePendingReset(const UserRow &user);
    // After a write inside its transaction: 422 when the account's tasks have grown past
    // their budget of bytes. taskId is the task updated (empty for a new one), bytesBefore
    // what its texts held before.
    void _checkTaskBudget(const QString &userId, const QString &taskId, qint64 bytesBefore);

    // records
    static std::optional<QByteArray> _taskJson(Database &db, const QString &userId,
                                               const QString &id);
    static QByteArray _taskList(Database &db, const QString &where, const QVariantList &args,
                                const QString &order);
    // Proves the task is the caller's (404 otherwise); true when it is in the trash.
    bool _taskIsTrashed(const QString &userId, const QString &id);
    std::optional<QByteArray> _categoryJson(const QString &userId, const QString &id);
    void _collectCategoryFields(const RequestBody &b, const QString &userId, bool creating,
                                QStringList &columns, QVariantList &values);
    std::optional<QByteArray> _noteJson(const QString &userId, const QString &id);
    QByteArray _settingsJson(const QString &userId);
    QByteArray _suggestionJson(const QString &id);
    // page: an SQL LIMIT/OFFSET clause whose values end args, or empty for all.
    QByteArray _suggestionList(const QString &where, const QVariantList &args, bool unreadFromAdmin,
                               const QString &page = {});
    // The author of a suggestion the caller may see (its author or an administrator).
    QString _suggestionOwner(const QString &id, const UserRow &me);
    ApiResponse _setBanned(const Call &c, bool banned);
    void _applyTaskFields(const RequestBody &b, const QString &userId, QStringList &columns,
                          QVariantList &values);
    void _tasksChanged(const QString &userId) { _dropCachedList(userId); }
    void _dropCachedList(const QString &userId) { m_lists.drop(userId); }

    // suggestions
    int _adminBadgeCount();
    int _userUnreadReplies(const QString &userId);
    void _notifyAdmins(const char *event, const QByteArray &data);
    void _requireAdmin(const UserRow &me) const;

    Database &m_db;
    Mailer &m_mailer;
    WsHub &m_hub;
    const ServerOptions &m_options;
    // Failed passwords per username and client address: an attacker elsewhere cannot use
    // up the owner's own budget.
    LoginThrottle m_loginThrottle{10, 60};
    LoginThrottle m_mailThrottle{5, 15 * 60};
    LoginThrottle m_signInsByAddress;
    LoginThrottle m_accountsByAddress;
    LoginThrottle m_resetsByAddress;
    LoginThrottle m_resetsByAccount;
    LoginThrottle m_passwordChanges;
    LoginThrottle m_suggestionsByAccount;
    // Wrong passwords per username from every address, and the addresses each username
    // signed in from: those keep their way in while the account is under attack.
    BackoffThrottle m_accountBackoff;
    QHash<QString, QStringList> m_knownAddresses;
    PasswordWorker m_passwords;
    QSet<QString> m_activitySeen;
    QString m_activityHour;
    TaskListCache m_lists;
    // Last: its workers use the cache and the options, so they stop first.
    ReadPool m_reads;
};

} // namespace karvo::server
