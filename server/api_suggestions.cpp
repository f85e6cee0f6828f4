// Suggestions (feedback threads), their replies and moderation.
#include "api.h"

#include "json_writer.h"
#include "passwords.h"
#include "ws_hub.h"

namespace karvo::server {

namespace {

const HttpError kNotFound{404, QStringLiteral("Not found")};

QByteArray countJson(int count, const QString *title = nullptr)
{
    JsonWriter w;
    w.beginObject().key("count").integer(count);
    if (title)
        w.key("title").string(*title);
    w.endObject();
    return w.take();
}

} // namespace

void Api::_requireAdmin(const UserRow &me) const
{
    if (!me.isAdmin)
        throw HttpError{403, QStringLiteral("Forbidden")};
}

int Api::_adminBadgeCount()
{
    return m_db
        .scalar(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM suggestions WHERE is_read_by_admin = 0 AND is_done = 0)"
            " + (SELECT COUNT(*) FROM suggestion_replies WHERE is_admin = 0 AND is_read = 0)"))
        .toInt();
}

int Api::_userUnreadReplies(const QString &userId)
{
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM suggestion_replies r JOIN suggestions s ON "
                               "s.id = r.suggestion_id WHERE s.user_id = ? AND r.is_admin = 1 AND "
                               "r.is_read = 0"),
                {userId})
        .toInt();
}

void Api::_notifyAdmins(const char *event, const QByteArray &data)
{
    QStringList admins;
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT id FROM users WHERE is_admin = 1"));
    while (q.next())
        admins.append(q.value(0).toString());
    q.finish();
    for (const QString &id : admins)
        m_hub.sendToUser(id, event, data);
}

QByteArray Api::_suggestionList(const QString &where, const QVariantList &args,
                                bool unreadFromAdmin)
{
    QVariantList all{unreadFromAdmin ? 1 : 0, kPlaceholderSuffix, kPlaceholderSuffix};
    all.append(args);
    QSqlQuery &q = m_db.exec(
        QStringLiteral(
            "SELECT s.id, s.user_id, s.title, s.body, s.is_done, u.is_banned, s.is_read_by_admin,"
            " (SELECT COUNT(*) FROM suggestion_replies r WHERE r.suggestion_id = s.id AND "
            "r.is_read = 0 AND r.is_admin = ?), s.created_at, u.username,"
            " CASE WHEN substr(u.email, -length(?)) = ? THEN NULL ELSE u.email END"
            " FROM suggestions s JOIN users u ON u.id = s.user_id WHERE ") +
            where + QStringLiteral(" ORDER BY s.created_at DESC"),
        all);
    JsonWriter w;
    w.beginArray();
    while (q.next()) {
        w.beginObject();
        w.key("id").string(q.value(0).toString());
        w.key("user_id").string(q.value(1).toString());
        w.key("title").string(q.value(2).toString());
        w.key("body").string(q.value(3).toString());
        w.key("is_done").boolean(q.value(4).toInt() != 0);
        w.key("is_banned").boolean(q.value(5).toInt() != 0);
        w.key("is_read_by_admin").boolean(q.value(6).toInt() != 0);
        w.key("unread_replies_count").integer(q.value(7).toLongLong());
        w.key("created_at").string(q.value(8).toString());
        w.key("username");
        q.value(9).isNull() ? w.null() : w.string(q.value(9).toString());
        w.key("email");
        q.value(10).isNull() ? w.null() : w.string(q.value(10).toString());
        w.endObject();
    }
    w.endArray();
    q.finish();
    return w.take();
}

QByteArray Api::_suggestionJson(const QString &id)
{
    const QByteArray list = _suggestionList(QStringLiteral("s.id = ?"), {id}, false);
    if (list.size() <= 2)
        throw kNotFound;
    return list.mid(1, list.size() - 2);
}

ApiResponse Api::_routeSuggestions(const ApiRequest &r, const Segments &s, const RequestBody &b,
                                   const UserRow &me)
{
    const QByteArray &m = r.method;
    const qsizetype n = s.size();
    const QString second = n > 1 ? s[1] : QString();

    if (n == 1 && m == "POST") {
        if (me.isBanned)
            throw HttpError{403, QStringLiteral("You are banned from sending suggestions")};
        const QString title = b.requiredString("title").trimmed();
        const auto body = b.string("body", true);
        if (title.isEmpty())
            throw HttpError{400, QStringLiteral("Missing field: title")};
        const QString id = newId();
        m_db.exec(
            QStringLiteral("INSERT INTO suggestions(id, user_id, title, body, created_at) "
                           "VALUES(?,?,?,?,?)"),
            {id, me.id, title, body ? QString(*body) : QString(QLatin1String("")), nowText()});
        _notifyAdmins("new_suggestion", countJson(_adminBadgeCount(), &title));
        JsonWriter w;
        w.beginObject().key("success").boolean(true).key("id").string(id).endObject();
        return {200, w.take()};
    }
    if (n == 1 && m == "GET") {
        _requireAdmin(me);
        return {200, _suggestionList(QStringLiteral("1 = 1"), {}, false)};
    }
    if (n == 2 && m == "GET" && second == QLatin1String("count")) {
        _requireAdmin(me);
        return {200, countJson(_adminBadgeCount())};
    }
    if (n == 2 && m == "PUT" && second == QLatin1String("mark-read")) {
        _requireAdmin(me);
        m_db.exec(QStringLiteral("UPDATE suggestions SET is_read_by_admin = 1"));
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }
    if (n == 2 && m == "GET" && second == QLatin1String("unread")) {
        JsonWriter w;
        w.beginObject().key("has_unread").boolean(_userUnreadReplies(me.id) > 0).endObject();
        return {200, w.take()};
    }
    if (n == 2 && m == "GET" && second == QLatin1String("my-unread")) {
        return {200, _suggestionList(
                         QStringLiteral("s.user_id = ? AND EXISTS (SELECT 1 FROM "
                                        "suggestion_replies r WHERE r.suggestion_id = s.id AND "
                                        "r.is_admin = 1 AND r.is_read = 0)"),
                         {me.id}, true)};
    }
    if (n == 4 && m == "PUT" && second == QLatin1String("replies") &&
        s[3] == QLatin1String("read")) {
        QSqlQuery &q = m_db.exec(QStringLiteral("SELECT s.user_id, r.is_admin FROM "
                                                "suggestion_replies r JOIN suggestions s ON s.id = "
                                                "r.suggestion_id WHERE r.id = ?"),
                                 {s[2]});
        if (!q.next())
            throw HttpError{404, QStringLiteral("Reply not found")};
        const QString owner = q.value(0).toString();
        const bool fromAdmin = q.value(1).toInt() != 0;
        q.finish();
        const bool ownerSide = owner == me.id;
        if (!ownerSide && !me.isAdmin)
            throw HttpError{404, QStringLiteral("Reply not found")};
        // Only the reader's side marks the other side's replies as read.
        if (ownerSide ? fromAdmin : !fromAdmin)
            m_db.exec(QStringLiteral("UPDATE suggestion_replies SET is_read = 1 WHERE id = ?"),
                      {s[2]});
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }

    if (n < 2)
        throw kNotFound;
    const QString id = second;
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT user_id FROM suggestions WHERE id = ?"), {id});
    const bool exists = q.next();
    const QString owner = exists ? q.value(0).toString() : QString();
    q.finish();
    // A thread is visible to its author and to administrators; to anyone else it does not exist.
    if (!exists || (owner != me.id && !me.isAdmin))
        throw HttpError{404, QStringLiteral("Suggestion not found")};

    if (n == 3 && s[2] == QLatin1String("replies") && m == "GET") {
        QSqlQuery &rq = m_db.exec(QStringLiteral("SELECT id, suggestion_id, user_id, text, "
                                                 "is_admin, is_read, created_at FROM "
                                                 "suggestion_replies WHERE suggestion_id = ? "
                                                 "ORDER BY created_at, rowid"),
                                  {id});
        JsonWriter w;
        w.beginArray();
        while (rq.next()) {
            w.beginObject();
            w.key("id").string(rq.value(0).toString());
            w.key("suggestion_id").string(rq.value(1).toString());
            w.key("user_id").string(rq.value(2).toString());
            w.key("text").string(rq.value(3).toString());
            w.key("is_admin").boolean(rq.value(4).toInt() != 0);
            w.key("is_read").boolean(rq.value(5).toInt() != 0);
            w.key("created_at").string(rq.value(6).toString());
            w.endObject();
        }
        w.endArray();
        rq.finish();
        return {200, w.take()};
    }
    if (n == 3 && s[2] == QLatin1String("replies") && m == "POST") {
        const bool asAdmin = me.isAdmin && owner != me.id;
        if (!asAdmin && me.isBanned)
            throw HttpError{403, QStringLiteral("You are banned from sending suggestions")};
        const QString text = b.requiredString("text").trimmed();
        if (text.isEmpty())
            throw HttpError{400, QStringLiteral("Missing field: text")};
        m_db.exec(QStringLiteral("INSERT INTO suggestion_replies(id, suggestion_id, user_id, text, "
                                 "is_admin, created_at) VALUES(?,?,?,?,?,?)"),
                  {newId(), id, me.id, text, asAdmin ? 1 : 0, nowText()});
        if (asAdmin)
            m_hub.sendToUser(owner, "suggestion_reply", countJson(_userUnreadReplies(owner)));
        else
            _notifyAdmins("suggestion_reply", countJson(_adminBadgeCount()));
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }

    // Moderation.
    _requireAdmin(me);
    if (n == 2 && m == "PUT") {
        m_db.exec(QStringLiteral("UPDATE suggestions SET is_done = 1 - is_done WHERE id = ?"),
                  {id});
        return {200, _suggestionJson(id)};
    }
    if (n == 2 && m == "DELETE") {
        m_db.exec(QStringLiteral("DELETE FROM suggestions WHERE id = ?"), {id});
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }
    if (n == 3 && m == "POST" && (s[2] == QLatin1String("ban") || s[2] == QLatin1String("unban"))) {
        m_db.exec(QStringLiteral("UPDATE users SET is_banned = ? WHERE id = ?"),
                  {s[2] == QLatin1String("ban") ? 1 : 0, owner});
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }
    throw kNotFound;
}

} // namespace karvo::server
