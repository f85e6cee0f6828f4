#include "api.h"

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

const QString kUserColumns = QStringLiteral(
    "id,email,name,phone,avatar_url,auth_provider,auth_provider_id,username,is_admin,"
    "email_verified,pending_email,telegram_chat_id,telegram_username,created_at,updated_at,"
    "deleted_at,delete_scheduled_at,password_hash,is_banned,email_code_hash,email_code_expires,"
    "email_code_tries");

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
    return u;
}

QString nullIfEmpty(const QString &s)
{
    return s.isEmpty() ? QString() : s;
}

} // namespace

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream zs{};
    // windowBits 15 + 16: gzip wrapper; level 1: the list is large and sent often.
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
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

Api::Api(Database &db, Mailer &mailer, WsHub &hub, const ServerOptions &options)
    : m_db(db), m_mailer(mailer), m_hub(hub), m_options(options)
{
}

QString Api::isoText(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString Api::nowText() const
{
    return isoText(now());
}

ApiResponse Api::handle(const ApiRequest &r)
{
    try {
        if (r.body.size() > kMaxBodyBytes)
            return {413, errorJson(QStringLiteral("Request too large"))};
        if (!r.path.startsWith(QLatin1String("/api/")))
            return {404, errorJson(QStringLiteral("Not found"))};
        const Segments s = r.path.mid(5).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (s.isEmpty())
            return {404, errorJson(QStringLiteral("Not found"))};

        RequestBody body;
        if (!r.body.trimmed().isEmpty()) {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                return {400, errorJson(QStringLiteral("Malformed JSON"))};
            body = RequestBody(doc.object());
        }

        static const QStringList open = {QStringLiteral("login"), QStringLiteral("register"),
                                         QStringLiteral("anonymous"),
                                         QStringLiteral("forgot-password")};
        if (s[0] == QLatin1String("auth") && s.size() == 2 && open.contains(s[1]))
            return _routeAuth(r, s, body);

        const UserRow me = _authenticate(r);
        const QString &area = s[0];
        if (area == QLatin1String("auth") || area == QLatin1String("profile"))
            return _routeProfile(r, s, body, me);
        if (area == QLatin1String("tasks"))
            return _routeTasks(r, s, body, me);
        if (area == QLatin1String("categories"))
            return _routeCategories(r, s, body, me);
        if (area == QLatin1String("notes"))
            return _routeNotes(r, s, body, me);
        if (area == QLatin1String("notification-settings") && s.size() == 1)
            return _routeSettings(r, body, me);
        if (area == QLatin1String("suggestions"))
            return _routeSuggestions(r, s, body, me);
        if (area == QLatin1String("admin"))
            return _routeAdmin(r, s, me);
        return {404, errorJson(QStringLiteral("Not found"))};
    } catch (const HttpError &e) {
        return {e.status, errorJson(e.text)};
    } catch (const std::exception &e) {
        std::fprintf(stderr, "karvo-server: internal error: %s\n", e.what());
        return {500, errorJson(QStringLiteral("Internal server error"))};
    }
}

// ---- sessions and accounts ----

QString Api::userIdForToken(const QString &token)
{
    if (token.isEmpty() || token.size() > 200)
        return {};
    return m_db
        .scalar(QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ?"),
                {secretHash(token)})
        .toString();
}

UserRow Api::_authenticate(const ApiRequest &r)
{
    const HttpError unauthorized{401, QStringLiteral("Invalid username or password")};
    if (!r.authorization.startsWith("Bearer "))
        throw unauthorized;
    const QString token = QString::fromLatin1(r.authorization.mid(7).trimmed());
    const QString userId = userIdForToken(token);
    if (userId.isEmpty())
        throw unauthorized;
    auto user = _loadUser(userId);
    if (!user)
        throw unauthorized;
    _recordActivity(userId);
    return *user;
}

std::optional<UserRow> Api::_loadUser(const QString &id)
{
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kUserColumns +
                                 QStringLiteral(" FROM users WHERE id = ?"),
                             {id});
    if (!q.next())
        return std::nullopt;
    UserRow u = readUser(q);
    q.finish();
    return u;
}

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

QByteArray Api::_authResult(const QString &userId, const QString &token)
{
    const auto user = _loadUser(userId);
    if (!user)
        throw HttpError{404, QStringLiteral("User not found")};
    JsonWriter w;
    w.beginObject().key("token").string(token).key("user").raw(_userJson(*user)).endObject();
    return w.take();
}

QString Api::_createSession(const QString &userId)
{
    const QString token = newSessionToken();
    m_db.exec(QStringLiteral("INSERT INTO sessions(token_hash, user_id, created_at) VALUES(?,?,?)"),
              {secretHash(token), userId, nowText()});
    return token;
}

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
    struct Preset {
        const char *key, *name, *bg, *icon, *title, *sub;
    };
    static const Preset presets[] = {
        {"work", "Work", "#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"},
        {"personal", "Personal", "#E3EFFC", "#D6E6F8", "#1E4F8A", "#5C7EA6"},
        {"home", "Home", "#FBE9D9", "#F6DCC4", "#9A5B1B", "#B07A45"},
        {"study", "Study", "#F0E5F6", "#E4D4EE", "#6B2D8B", "#8E5DA8"},
    };
    int order = 0;
    for (const Preset &p : presets) {
        m_db.exec(QStringLiteral("INSERT INTO categories(id, user_id, name, color_bg, color_icon, "
                                 "color_title, color_sub, icon_name, sort_order, created_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?,?)"),
                  {newId(), id, QString::fromLatin1(p.name), QString::fromLatin1(p.bg),
                   QString::fromLatin1(p.icon), QString::fromLatin1(p.title),
                   QString::fromLatin1(p.sub), QString::fromLatin1(p.key), order++, ts});
    }
    m_db.exec(QStringLiteral("INSERT INTO notification_settings(id, user_id) VALUES(?,?)"),
              {newId(), id});
    tx.commit();
    return id;
}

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

bool Api::_hasRealEmail(const UserRow &u) const
{
    return u.emailVerified && !u.email.endsWith(kPlaceholderSuffix);
}

void Api::_mail(const QString &to, const QString &subject, const QString &body)
{
    if (!m_mailer.send(Mail{now(), to, subject, body}))
        throw HttpError{502, QStringLiteral("Failed to send")};
}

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
        m_allTasksCache.remove(id);
        m_hub.closeUser(id);
    }
    return int(ids.size());
}

} // namespace karvo::server
