/*
 * Serves the HTTP JSON API. handle() bounds the body size and turns thrown HttpErrors and other
 * exceptions into error answers; _dispatch() picks the route whose path pattern fits best, parses
 * the JSON body, collects the "{id}" segments and either authenticates the caller and runs the
 * handler on the main database or sends a read handler to a pool of read connections. Around that
 * sit session lookup by token hash, account creation with preset categories and a settings row,
 * hourly activity marks, Telegram linking and the sweep of accounts whose deletion time has come.
 * The throttles, password workers, list cache and read pool are built in the constructor from
 * ServerOptions.
 */
#include "api.h"

#include "common/category_palette.h"

#include "json_writer.h"
#include "mailer.h"
#include "passwords.h"
#include "ws_hub.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cstdio>

#include <zlib.h>

namespace karvo::server {

namespace {

// Order matters: readUser reads by position, so adding, removing or moving a column here must be
// matched there. _findCaller also splits this text on commas to prefix each name.
const QString kUserColumns = QStringLiteral(
    "id,email,name,phone,avatar_url,auth_provider,auth_provider_id,username,is_admin,"
    "email_verified,pending_email,telegram_chat_id,telegram_username,created_at,updated_at,"
    "deleted_at,delete_scheduled_at,password_hash,is_banned,email_code_hash,email_code_expires,"
    "email_code_tries,reset_password_hash,reset_expires");

// The query must be on a row selected with kUserColumns in that order. Integer flags become true
// when non-zero; telegramChatId keeps the raw QVariant so that NULL stays apart from a chat id of
// 0.
UserRow readUser(QSqlQuery &q)
{
    UserRow u;
    u.id = q.value(0).toString();
    u.email = q.value(1).toString();
    u.name = q.value(2).toString();
    u.phone = q.value(3).toString();
    u.avatarUrl = q.value(4).toString();
    u.authProvider = q.value(5).toString();
    u.authProviderId = q.value(6).toString();
    u.username = q.value(7).toString();
    u.isAdmin = q.value(8).toInt() != 0;
    u.emailVerified = q.value(9).toInt() != 0;
    u.pendingEmail = q.value(10).toString();
    u.telegramChatId = q.value(11);
    u.telegramUsername = q.value(12).toString();
    u.createdAt = q.value(13).toString();
    u.updatedAt = q.value(14).toString();
    u.deletedAt = q.value(15).toString();
    u.deleteScheduledAt = q.value(16).toString();
    u.passwordHash = q.value(17).toString();
    u.isBanned = q.value(18).toInt() != 0;
    u.emailCodeHash = q.value(19).toString();
    u.emailCodeExpires = q.value(20).toString();
    u.emailCodeTries = q.value(21).toInt();
    u.resetPasswordHash = q.value(22).toString();
    u.resetExpires = q.value(23).toString();
    return u;
}

// Gives _userJson a null QString for an empty text, so stringOrNull can write JSON null for it.
QString nullIfEmpty(const QString &s)
{
    return s.isEmpty() ? QString() : s;
}

} // namespace

// Returns an empty array when zlib fails to start or to finish; _read then leaves gzipBody empty
// and only the plain body is sent.
QByteArray gzipCompress(const QByteArray &data)
{
    z_stream zs{};
    // windowBits 15 + 16: gzip wrapper; level 1: the list is large and sent often.
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the most the compressed data can take, so one deflate call with Z_FINISH
    // has room to finish; the array is cut to total_out afterwards.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(produced);
    return out;
}

// The counts come from ServerOptions, while the second numbers (60, 60 * 60, 15 * 60) are fixed
// here per limiter; the account backoff takes a third fixed number, 24 * 60 * 60.
Api::Api(Database &db, Mailer &mailer, WsHub &hub, const ServerOptions &options)
    : m_db(db), m_mailer(mailer), m_hub(hub), m_options(options),
      m_signInsByAddress(options.signInsPerAddress, 60),
      m_accountsByAddress(options.accountsPerAddress, 60 * 60),
      m_resetsByAddress(options.resetsPerAddress, 15 * 60),
      m_resetsByAccount(options.resetsPerAccount, 60 * 60),
      m_passwordChanges(options.passwordChangesPerAccount, 15 * 60),
      m_suggestionsByAccount(options.suggestionsPerHour, 60 * 60),
      m_accountBackoff(options.failedSignInsPerAccount, 60 * 60, 24 * 60 * 60),
      m_passwords(options.passwordThreads, options.maxPasswordJobs),
      m_lists(options.listCacheBytes), m_reads(db.path(), options.readThreads)
{
}

QString Api::_addressKey(const QHostAddress &address)
{
    return addressKey(address);
}

// Charges one attempt to the caller's address and answers 429 once the address is blocked.
// recordFailure runs before the action it guards, so every call counts against the budget, not
// only unsuccessful ones.
void Api::_spend(LoginThrottle &budget, const ApiRequest &r)
{
    const QString key = _addressKey(r.peer);
    if (budget.blocked(key, now()))
        throw HttpError{429, QStringLiteral("Too many attempts, try again later")};
    budget.recordFailure(key, now());
}

// Both values are optional: a missing limit keeps defaultLimit and a missing offset stays 0. Text
// that is not a number, a limit outside 1..200 or a negative offset is a 400; with defaultLimit
// 50, "?offset=40" gives {50, 40}, while "?limit=0" and "?limit=abc" are both refused.
Api::Page Api::_readPage(const QUrlQuery &query, qint64 defaultLimit)
{
    bool okL = true, okO = true;
    Page page{defaultLimit, 0};
    if (query.hasQueryItem(QStringLiteral("limit")))
        page.limit = query.queryItemValue(QStringLiteral("limit")).toLongLong(&okL);
    if (query.hasQueryItem(QStringLiteral("offset")))
        page.offset = query.queryItemValue(QStringLiteral("offset")).toLongLong(&okO);
    if (!okL || !okO || page.limit < 1 || page.limit > 200 || page.offset < 0)
        throw HttpError{400, QStringLiteral("Invalid limit or offset")};
    return page;
}

// Always UTC, fixed width, with milliseconds and a trailing Z, so these texts sort as their times
// do; linkTelegram and sweepDeletedAccounts compare stored times with nowText() as plain strings.
QString Api::isoText(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString Api::nowText() const
{
    return isoText(now());
}

// Built once, on the first call, and kept for the life of the process. Each Entry constructor
// fills exactly one of the three handler pointers, and only read handlers can be marked Large.
// Patterns are split on '/' to match the request's segments.
const QList<Api::Route> &Api::_routes()
{
    static const QList<Route> routes = [] {
        struct Entry {
            Entry(const char *m, const char *p, Access a, Handler h)
                : method(m), path(p), access(a), handler(h)
            {
            }
            Entry(const char *m, const char *p, Access a, AsyncHandler h)
                : method(m), path(p), access(a), asyncHandler(h)
            {
            }
            Entry(const char *m, const char *p, Access a, ReadHandler h, bool isLarge = false)
                : method(m), path(p), access(a), readHandler(h), large(isLarge)
            {
            }
            const char *method, *path;
            Access access;
            Handler handler = nullptr;
            AsyncHandler asyncHandler = nullptr;
            ReadHandler readHandler = nullptr;
            bool large = false;
        };
        const Access O = Access::Open, U = Access::User, A = Access::Admin;
        const bool Large = true;
        // clang-format off
        const Entry entries[] = {
            {"POST",   "auth/login",                 O, &Api::_login},
            {"POST",   "auth/register",              O, &Api::_register},
            {"POST",   "auth/anonymous",             O, &Api::_anonymous},
            {"POST",   "auth/forgot-password",       O, &Api::_forgotPassword},
            {"GET",    "auth/me",                    U, &Api::_getMe},
            {"PATCH",  "auth/me/timezone",           U, &Api::_updateTimezone},
            {"POST",   "auth/set-credentials",       U, &Api::_setCredentials},
            {"POST",   "profile/set-email",          U, &Api::_setEmail},
            {"POST",   "profile/verify-email",       U, &Api::_verifyEmail},
            {"POST",   "profile/send-password",      U, &Api::_sendPassword},
            {"POST",   "profile/change-password",    U, &Api::_changePassword},
            {"POST",   "profile/delete-account",     U, &Api::_deleteAccount},
            {"POST",   "profile/restore-account",    U, &Api::_restoreAccount},
            {"POST",   "profile/telegram-link",      U, &Api::_createTelegramLink},
            {"DELETE", "profile/telegram",           U, &Api::_unlinkTelegram},
            {"GET",    "tasks",                      U, &Api::_getTasks, Large},
            {"POST",   "tasks",                      U, &Api::_createTask},
            {"GET",    "tasks/important",            U, &Api::_getTasksImportant, Large},
            {"GET",    "tasks/trashed",              U, &Api::_getTasksTrashed, Large},
            {"GET",    "tasks/completed",            U, &Api::_getTasksCompleted},
            {"DELETE", "tasks/trash/empty",          U, &Api::_emptyTrash},
            {"PUT",    "tasks/{id}",                 U, &Api::_updateTask},
            {"DELETE", "tasks/{id}",                 U, &Api::_trashTask},
            {"POST",   "tasks/{id}/restore",         U, &Api::_restoreTask},
            {"DELETE", "tasks/{id}/permanent",       U, &Api::_purgeTask},
            {"GET",    "categories",                 U, &Api::_getCategories},
            {"POST",   "categories",                 U, &Api::_createCategory},
            {"PUT",    "categories/{id}",            U, &Api::_updateCategory},
            {"DELETE", "categories/{id}",            U, &Api::_deleteCategory},
            {"GET",    "notes",                      U, &Api::_getNotes, Large},
            {"POST",   "notes",                      U, &Api::_createNote},
            {"PUT",    "notes/{id}",                 U, &Api::_updateNote},
            {"DELETE", "notes/{id}",                 U, &Api::_deleteNote},
            {"GET",    "notification-settings",      U, &Api::_getSettings},
            {"PUT",    "notification-settings",      U, &Api::_updateSettings},
            {"POST",   "suggestions",                U, &Api::_createSuggestion},
            {"GET",    "suggestions",                A, &Api::_getSuggestions},
            {"GET",    "suggestions/count",          A, &Api::_getSuggestionsCount},
            {"PUT",    "suggestions/mark-read",      A, &Api::_markSuggestionsRead},
            {"GET",    "suggestions/unread",         U, &Api::_hasUnreadReplies},
            {"GET",    "suggestions/my-unread",      U, &Api::_getMyUnread},
            {"PUT",    "suggestions/replies/{id}/read", U, &Api::_markReplyRead},
            {"GET",    "suggestions/{id}/replies",   U, &Api::_getReplies},
            {"POST",   "suggestions/{id}/replies",   U, &Api::_createReply},
            // Moderation checks visibility first (404), then the role (403), in the handlers.
            {"PUT",    "suggestions/{id}",           U, &Api::_toggleSuggestion},
            {"DELETE", "suggestions/{id}",           U, &Api::_deleteSuggestion},
            {"POST",   "suggestions/{id}/ban",       U, &Api::_banAuthor},
            {"POST",   "suggestions/{id}/unban",     U, &Api::_unbanAuthor},
            {"GET",    "admin/stats",                A, &Api::_getStats},
            {"GET",    "admin/stats/activity",       A, &Api::_getActivity},
        };
        // clang-format on
        QList<Route> out;
        for (const Entry &e : entries)
            out.append({QByteArray(e.method), QString::fromLatin1(e.path).split(QLatin1Char('/')),
                        e.access, e.handler, e.asyncHandler, e.readHandler, e.large});
        return out;
    }();
    return routes;
}

namespace {

const QString kIdSegment = QStringLiteral("{id}");

// How well a pattern fits the path: -1 when it does not; otherwise a mask in which a
// literal segment outranks "{id}" at the same place, earlier places weighing more. So
// "suggestions/mark-read" wins over "suggestions/{id}" whatever the order of the table.
qint64 fit(const QStringList &pattern, const QStringList &segments)
{
    if (pattern.size() != segments.size())
        return -1;
    // Worked example for the path "suggestions/mark-read": the pattern "suggestions/{id}" gives
    // binary 10 (2), the pattern "suggestions/mark-read" gives binary 11 (3), so the literal route
    // wins. A shift happens for every segment, so ranks of equal-length patterns compare place by
    // place.
    qint64 rank = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        rank <<= 1;
        if (pattern[i] == kIdSegment)
            continue;
        if (pattern[i] != segments[i])
            return -1;
        rank |= 1;
    }
    return rank;
}

} // namespace

// Oversized bodies are refused before any parsing. An HttpError keeps its status and text; any
// other exception is logged to stderr and answered with a fixed 500 text, so its message stays out
// of the answer.
QCoro::Task<ApiResponse> Api::handle(ApiRequest r)
{
    try {
        if (r.body.size() > kMaxBodyBytes)
            co_return ApiResponse{413, errorJson(QStringLiteral("Request too large"))};
        co_return co_await _dispatch(std::move(r));
    } catch (const HttpError &e) {
        co_return ApiResponse{e.status, errorJson(e.text)};
    } catch (const std::exception &e) {
        std::fprintf(stderr, "karvo-server: internal error: %s\n", e.what());
        co_return ApiResponse{500, errorJson(QStringLiteral("Internal server error"))};
    } catch (...) {
        std::fprintf(stderr, "karvo-server: internal error\n");
        co_return ApiResponse{500, errorJson(QStringLiteral("Internal server error"))};
    }
}

QCoro::Task<ApiResponse> Api::_dispatch(ApiRequest r)
{
    // Only paths under "/api/" are routed. mid(5) cuts that prefix and empty segments are dropped,
    // so "/api//tasks/" is routed like "/api/tasks"; more than 8 segments is 404 without trying
    // the table.
    const HttpError notFound{404, QStringLiteral("Not found")};
    if (!r.path.startsWith(QLatin1String("/api/")))
        throw notFound;
    const QStringList segments = r.path.mid(5).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty() || segments.size() > 8)
        throw notFound;

    // Two passes: the first finds the best rank any pattern reaches, the second collects every
    // method registered at that rank. A known path with a method not in the table gets 405 and an
    // Allow header; PATCH /api/tasks answers "Allow: GET, POST".
    qint64 bestRank = -1;
    for (const Route &route : _routes())
        bestRank = std::max(bestRank, fit(route.pattern, segments));
    if (bestRank < 0)
        throw notFound;
    const Route *match = nullptr;
    QByteArrayList allowed;
    for (const Route &route : _routes()) {
        if (fit(route.pattern, segments) != bestRank)
            continue;
        allowed.append(route.method);
        if (route.method == r.method)
            match = &route;
    }
    if (!match) {
        ApiResponse res{405, errorJson(QStringLiteral("Method not allowed"))};
        res.headers.append({QByteArrayLiteral("Allow"), allowed.join(", ")});
        co_return res;
    }

    // An empty or whitespace-only body stays an empty RequestBody. Anything else must be a JSON
    // object, so an array or a bare value is a 400 like broken JSON.
    RequestBody body;
    if (!r.body.trimmed().isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw HttpError{400, QStringLiteral("Malformed JSON")};
        body = RequestBody(doc.object());
    }
    // The "{id}" segments in path order: "suggestions/replies/abc/read" gives ["abc"].
    QStringList ids;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (match->pattern[i] == kIdSegment)
            ids.append(segments[i]);
    }
    // Read handlers leave before authentication here: the job looks up the caller on the pool's
    // own connection instead of m_db.
    if (match->readHandler)
        co_return co_await _read(match, std::move(r), std::move(body), std::move(ids));
    // Open routes run with an empty UserRow; the rest throw 401 from _authenticate before any
    // handler runs, and Admin routes must also pass _requireAdmin.
    const UserRow me = match->access == Access::Open ? UserRow() : _authenticate(r);
    if (match->access == Access::Admin)
        _requireAdmin(me);
    Call call{r, body, me, std::move(ids)};
    // The handler's references (request, body, caller) live in this frame while it runs.
    if (match->asyncHandler)
        co_return co_await (this->*match->asyncHandler)(call);
    co_return (this->*match->handler)(call);
}

// The job runs on a pooled connection: it finds the caller, runs the read handler and may compress
// the answer there. The pool size class is Large only for routes marked so when the query has no
// "date".
QCoro::Task<ApiResponse> Api::_read(const Route *route, ApiRequest r, RequestBody body,
                                    QStringList ids)
{
    // What the pool hands back: the answer, and whose request it was.
    struct Outcome {
        QString userId;
        ApiResponse response;
    };
    // A day's tasks are few; a whole list may be large.
    const bool large = route->large && !r.query.hasQueryItem(QStringLiteral("date"));
    // Everything the job uses is its own copy or safe to share (the cache locks, the options
    // are not changed while the server runs).
    std::function<Outcome(Database &)> job =
        [handler = route->readHandler, lists = &m_lists, options = &m_options, r = std::move(r),
         body = std::move(body), ids = std::move(ids)](Database &db) {
            Outcome out;
            const UserRow me = _findCaller(db, r);
            out.userId = me.id;
            Reader reader{db, *lists, *options};
            try {
                out.response = handler(reader, Call{r, body, me, ids});
            } catch (const HttpError &e) {
                out.response = ApiResponse{e.status, errorJson(e.text)};
            }
            ApiResponse &res = out.response;
            // Compresses in the job when the client accepts gzip, the body is above
            // kCompressAboveBytes and the handler gave no gzip body of its own.
            if (r.acceptsGzip && res.gzipBody.isEmpty() && res.body.size() > kCompressAboveBytes)
                res.gzipBody = gzipCompress(res.body);
            return out;
        };
    Outcome out =
        co_await m_reads.run(large ? ReadPool::Size::Large : ReadPool::Size::Small, std::move(job));
    // Done after the job returns, with the id it found, since _recordActivity writes through m_db
    // and keeps per-Api state.
    _recordActivity(out.userId);
    co_return std::move(out.response);
}

// ---- sessions and accounts ----

QString Api::userIdForToken(const QString &token)
{
    return _userIdForToken(m_db, token);
}

// An empty or over-200-character token gives an empty id without a query; otherwise sessions are
// looked up by the token's hash, as _createSession stores them. An unknown token also gives an
// empty id.
QString Api::_userIdForToken(Database &db, const QString &token)
{
    if (token.isEmpty() || token.size() > 200)
        return {};
    return db
        .scalar(QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ?"),
                {secretHash(token)})
        .toString();
}

// Empty when the header is not a Bearer token.
QString Api::_sessionHash(const ApiRequest &r)
{
    if (!r.authorization.startsWith("Bearer "))
        return {};
    return secretHash(QString::fromLatin1(r.authorization.mid(7).trimmed()));
}

// _findCaller on the main database, plus the caller's hourly activity mark.
UserRow Api::_authenticate(const ApiRequest &r)
{
    UserRow user = _findCaller(m_db, r);
    _recordActivity(user.id);
    return user;
}

// Every failure throws the same 401 text, so a malformed header and an unknown token look alike.
// The SQL is built once, with each column prefixed "users." because sessions has columns of the
// same name, such as created_at.
UserRow Api::_findCaller(Database &db, const ApiRequest &r)
{
    const HttpError unauthorized{401, QStringLiteral("Invalid username or password")};
    if (!r.authorization.startsWith("Bearer "))
        throw unauthorized;
    const QString token = QString::fromLatin1(r.authorization.mid(7).trimmed());
    if (token.isEmpty() || token.size() > 200)
        throw unauthorized;
    // The session and its account in one statement: every request asks this first.
    static const QString sql = []() -> QString {
        QStringList columns = kUserColumns.split(QLatin1Char(','));
        for (QString &c : columns)
            c.prepend(QStringLiteral("users."));
        return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
               QStringLiteral(" FROM sessions JOIN users ON users.id = sessions.user_id "
                              "WHERE sessions.token_hash = ?");
    }();
    QSqlQuery &q = db.exec(sql, {secretHash(token)});
    if (!q.next())
        throw unauthorized;
    UserRow user = readUser(q);
    // Ends the active query before the row is handed back.
    q.finish();
    return user;
}

// Reads from the given connection, so it serves both the main database and pooled ones; nullopt
// when no row has that id.
std::optional<UserRow> Api::_loadUser(Database &db, const QString &id)
{
    QSqlQuery &q = db.exec(QStringLiteral("SELECT ") + kUserColumns +
                               QStringLiteral(" FROM users WHERE id = ?"),
                           {id});
    if (!q.next())
        return std::nullopt;
    UserRow u = readUser(q);
    q.finish();
    return u;
}

// Same as _loadUser but by username and always on m_db.
std::optional<UserRow> Api::_loadUserByUsername(const QString &username)
{
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kUserColumns +
                                 QStringLiteral(" FROM users WHERE username = ?"),
                             {username});
    if (!q.next())
        return std::nullopt;
    UserRow u = readUser(q);
    q.finish();
    return u;
}

// Writes only public fields: the password hash, ban flag and email and reset codes are left out.
// Empty texts become JSON null, and telegram_chat_id is null or an integer.
QByteArray Api::_userJson(const UserRow &u) const
{
    JsonWriter w;
    w.beginObject();
    w.key("id").string(u.id);
    w.key("email").string(u.email);
    w.key("name").stringOrNull(nullIfEmpty(u.name));
    w.key("phone").stringOrNull(nullIfEmpty(u.phone));
    w.key("avatar_url").stringOrNull(nullIfEmpty(u.avatarUrl));
    w.key("auth_provider").stringOrNull(nullIfEmpty(u.authProvider));
    w.key("auth_provider_id").stringOrNull(nullIfEmpty(u.authProviderId));
    w.key("username").stringOrNull(nullIfEmpty(u.username));
    w.key("is_admin").boolean(u.isAdmin);
    w.key("email_verified").boolean(u.emailVerified);
    w.key("pending_email").stringOrNull(nullIfEmpty(u.pendingEmail));
    w.key("telegram_chat_id");
    if (u.telegramChatId.isNull())
        w.null();
    else
        w.integer(u.telegramChatId.toLongLong());
    w.key("telegram_username").stringOrNull(nullIfEmpty(u.telegramUsername));
    w.key("created_at").string(u.createdAt);
    w.key("updated_at").string(u.updatedAt);
    w.key("deleted_at").stringOrNull(nullIfEmpty(u.deletedAt));
    w.key("delete_scheduled_at").stringOrNull(nullIfEmpty(u.deleteScheduledAt));
    w.endObject();
    return w.take();
}

// Answers {"token": ..., "user": {...}} with the account read again, so the user object shows what
// was just stored; 404 when the account is gone.
QByteArray Api::_authResult(const QString &userId, const QString &token)
{
    const auto user = _loadUser(userId);
    if (!user)
        throw HttpError{404, QStringLiteral("User not found")};
    JsonWriter w;
    w.beginObject().key("token").string(token).key("user").raw(_userJson(*user)).endObject();
    return w.take();
}

// The raw token goes back to the client; only its hash is written.
QString Api::_createSession(const QString &userId)
{
    const QString token = newSessionToken();
    m_db.exec(QStringLiteral("INSERT INTO sessions(token_hash, user_id, created_at) VALUES(?,?,?)"),
              {secretHash(token), userId, nowText()});
    return token;
}

// One transaction: the user row, the four preset categories and the settings row are all committed
// together. The email column starts as the id plus kPlaceholderSuffix, which _hasRealEmail treats
// as no address; an empty username, password hash or device id is written as a typed NULL.
QString Api::_createAccount(const QString &authProvider, const QString &deviceId,
                            const QString &username, const QString &passwordHash)
{
    const QString id = newId();
    const QString ts = nowText();
    Transaction tx(m_db);
    m_db.exec(
        QStringLiteral("INSERT INTO users(id, email, auth_provider, username, password_hash, "
                       "device_id, created_at, updated_at) VALUES(?,?,?,?,?,?,?,?)"),
        {id, QString(id + kPlaceholderSuffix), authProvider,
         username.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(username),
         passwordHash.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(passwordHash),
         deviceId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(deviceId), ts,
         ts});
    // The first four presets, named in English; the app shows untouched names in the
    // user's language.
    static const char *const names[] = {"Work", "Personal", "Home", "Study"};
    // order indexes categoryPalettes() and becomes sort_order 0 to 3, so Work, Personal, Home and
    // Study take the first four palettes in that order; the palette list must have at least four
    // entries.
    int order = 0;
    for (const char *name : names) {
        const CategoryPalette &p = categoryPalettes()[order];
        auto text = [](std::string_view v) {
            return QString::fromLatin1(v.data(), qsizetype(v.size()));
        };
        m_db.exec(QStringLiteral("INSERT INTO categories(id, user_id, name, color_bg, color_icon, "
                                 "color_title, color_sub, icon_name, sort_order, created_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?,?)"),
                  {newId(), id, QString::fromLatin1(name), text(p.bg), text(p.icon), text(p.title),
                   text(p.sub), text(p.key), order, ts});
        ++order;
    }
    m_db.exec(QStringLiteral("INSERT INTO notification_settings(id, user_id) VALUES(?,?)"),
              {newId(), id});
    tx.commit();
    return id;
}

// The username takes 3 to 30 ASCII letters, digits or underscores ("ab" fails, "a_b" passes); the
// password length, counted in QString characters, must be 6 to 1024.
void Api::_validateCredentials(const QString &username, const QString &password) const
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{3,30}$"));
    if (!re.match(username).hasMatch())
        throw HttpError{400,
                        QStringLiteral("Username must be 3-30 characters: letters, numbers and _")};
    if (password.size() < 6)
        throw HttpError{400, QStringLiteral("Password must be at least 6 characters")};
    if (password.size() > 1024)
        throw HttpError{400, QStringLiteral("Password is too long")};
}

// At most one row per user per UTC hour: the set skips repeat inserts within the hour and is
// emptied when the hour text changes, and INSERT OR IGNORE covers a row that already exists.
void Api::_recordActivity(const QString &userId)
{
    const QString hour = now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH"));
    if (hour != m_activityHour) {
        m_activityHour = hour;
        m_activitySeen.clear();
    }
    if (m_activitySeen.contains(userId))
        return;
    m_db.exec(QStringLiteral("INSERT OR IGNORE INTO activity(user_id, hour) VALUES(?,?)"),
              {userId, hour});
    m_activitySeen.insert(userId);
}

// True only for a verified address that is not the one given at account creation.
bool Api::_hasRealEmail(const UserRow &u) const
{
    return u.emailVerified && !u.email.endsWith(kPlaceholderSuffix);
}

// A failed send fails the whole request with 502.
void Api::_mail(const QString &to, const QString &subject, const QString &body)
{
    if (!m_mailer.send(Mail{now(), to, subject, body}))
        throw HttpError{502, QStringLiteral("Failed to send")};
}

// The token works once: its row is deleted in the same transaction whether it has expired or not.
// Returns the linked user id, or empty for an unknown or expired token.
QString Api::linkTelegram(const QString &linkToken, qint64 chatId, const QString &username)
{
    const QString hash = secretHash(linkToken);
    QSqlQuery &q = m_db.exec(
        QStringLiteral("SELECT user_id, expires_at FROM telegram_links WHERE token_hash = ?"),
        {hash});
    if (!q.next())
        return {};
    const QString userId = q.value(0).toString();
    const QString expires = q.value(1).toString();
    q.finish();
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DELETE FROM telegram_links WHERE token_hash = ?"), {hash});
    // The deletion is still committed, so an expired token cannot be tried again.
    if (expires < nowText()) {
        tx.commit();
        return {};
    }
    // One chat belongs to one account: a chat linked elsewhere moves here.
    m_db.exec(QStringLiteral("UPDATE users SET telegram_chat_id = NULL, telegram_username = NULL "
                             "WHERE telegram_chat_id = ?"),
              {chatId});
    m_db.exec(QStringLiteral("UPDATE users SET telegram_chat_id = ?, telegram_username = ?, "
                             "updated_at = ? WHERE id = ?"),
              {chatId,
               username.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(username),
               nowText(), userId});
    tx.commit();
    return userId;
}

// Ids are collected and the query finished before any DELETE, so the deletes do not run while the
// SELECT is still stepping. Each removed user's cached list is dropped and its hub connections
// closed; the count of swept accounts is returned.
int Api::sweepDeletedAccounts()
{
    QStringList ids;
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT id FROM users WHERE delete_scheduled_at IS NOT "
                                            "NULL AND delete_scheduled_at <= ?"),
                             {nowText()});
    while (q.next())
        ids.append(q.value(0).toString());
    q.finish();
    for (const QString &id : ids) {
        m_db.exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {id});
        _dropCachedList(id);
        m_hub.closeUser(id);
    }
    return int(ids.size());
}

} // namespace karvo::server
