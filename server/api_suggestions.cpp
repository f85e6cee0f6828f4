// Suggestions (feedback threads), their replies and moderation.
#include "api.h"

#include "json_writer.h"
#include "passwords.h"
#include "ws_hub.h"

namespace karvo::server {

namespace {

// A shared 404 value that callers throw as a copy.
const HttpError kNotFound{404, QStringLiteral("Not found")};

// Builds {"count":n}, and adds "title" only when a title pointer is passed.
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
    // Answers 403 for non-administrators. Callers below run it after _suggestionOwner, so
    // strangers get 404 before they could get 403.
    if (!me.isAdmin)
        throw HttpError{403, QStringLiteral("Forbidden")};
}

// The suggestions new to the administrators: exactly what mark-read clears, so the badge
// can reach 0. Unread replies are counted per thread and cleared by reading the thread.
int Api::_adminBadgeCount()
{
    return m_db
        .scalar(QStringLiteral(
            "SELECT COUNT(*) FROM suggestions WHERE is_read_by_admin = 0 AND is_done = 0"))
        .toInt();
}

// Counts administrator replies the user has not read, across all of the user's threads. The result
// feeds both the has_unread flag and the count pushed to the author.
int Api::_userUnreadReplies(const QString &userId)
{
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM suggestion_replies r JOIN suggestions s ON "
                               "s.id = r.suggestion_id WHERE s.user_id = ? AND r.is_admin = 1 AND "
                               "r.is_read = 0"),
                {userId})
        .toInt();
}

// Collects every administrator id and finishes the query before any message is sent through the
// hub.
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

// The first three bound values belong to the select list, in placeholder order: the is_admin value
// for the unread-reply subquery, then kPlaceholderSuffix twice for the email CASE. The where
// arguments and the page arguments follow, so a where clause's placeholders always bind after
// these three. With unreadFromAdmin true, unread administrator replies are counted, which is the
// author's view; with false, unread author replies are counted, which is the administrators' view.
QByteArray Api::_suggestionList(const QString &where, const QVariantList &args,
                                bool unreadFromAdmin, const QString &page)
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
            where + QStringLiteral(" ORDER BY s.created_at DESC, s.id") + page,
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
    // An empty result is the two-byte array "[]", which becomes 404. Otherwise the outer brackets
    // are cut off, leaving the single object for this id.
    const QByteArray list = _suggestionList(QStringLiteral("s.id = ?"), {id}, false);
    if (list.size() <= 2)
        throw kNotFound;
    return list.mid(1, list.size() - 2);
}

ApiResponse Api::_createSuggestion(const Call &c)
{
    // Bans are checked first, then the fields, then the rate limit and the open-suggestion limit.
    // The insert happens only after all of these pass.
    if (c.me.isBanned)
        throw HttpError{403, QStringLiteral("You are banned from sending suggestions")};
    const QString title = c.body.requiredString("title").trimmed();
    // A null body is an empty one.
    QString body = c.body.string("body", true).value_or(QString());
    // A missing key and a JSON null both end up as an empty string, so the NOT NULL text is never
    // a null QString.
    if (body.isNull())
        body = QLatin1String("");
    // The title is trimmed first, so a title of only whitespace counts as missing.
    if (title.isEmpty())
        throw HttpError{400, QStringLiteral("Missing field: title")};
    RequestBody::checkLength(title, "title", kMaxTitleChars);
    RequestBody::checkLength(body, "body", kMaxTextChars);
    // Every suggestion lands in each administrator's inbox: an account sends a few an hour
    // and keeps a bounded number open.
    if (m_suggestionsByAccount.blocked(c.me.id, now()))
        throw HttpError{429, QStringLiteral("Too many suggestions, try again later")};
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM suggestions WHERE user_id = ? AND "
                                   "is_done = 0"),
                    {c.me.id})
            .toLongLong() >= m_options.maxOpenSuggestions)
        throw HttpError{429, QStringLiteral("Too many open suggestions: wait for an answer")};
    // Every accepted suggestion is recorded on the per-account limiter. This happens only after
    // both limits passed, so rejected requests are not counted.
    m_suggestionsByAccount.recordFailure(c.me.id, now());
    const QString id = newId();
    m_db.exec(QStringLiteral("INSERT INTO suggestions(id, user_id, title, body, created_at) "
                             "VALUES(?,?,?,?,?)"),
              {id, c.me.id, title, body, nowText()});
    // The badge count is read after the insert, so it already includes this suggestion. The title
    // travels along with the count.
    _notifyAdmins("new_suggestion", countJson(_adminBadgeCount(), &title));
    JsonWriter w;
    w.beginObject().key("success").boolean(true).key("id").string(id).endObject();
    return {200, w.take()};
}

ApiResponse Api::_getSuggestions(const Call &c)
{
    // Without limit and offset, the whole list (what the moderation screen loads); with them,
    // one page of it, newest first.
    const QUrlQuery &query = c.request.query;
    const bool paged =
        query.hasQueryItem(QStringLiteral("limit")) || query.hasQueryItem(QStringLiteral("offset"));
    // Asking for either limit or offset turns on paging. Absent values are then filled in by
    // _readPage.
    if (!paged)
        return {200, _suggestionList(QStringLiteral("1 = 1"), {}, false)};
    const auto [limit, offset] = _readPage(query, 50);
    // The limit and offset are bound after the where arguments (there are none here), matching "
    // LIMIT ? OFFSET ?".
    return {200, _suggestionList(QStringLiteral("1 = 1"), {limit, offset}, false,
                                 QStringLiteral(" LIMIT ? OFFSET ?"))};
}

ApiResponse Api::_getSuggestionsCount(const Call &)
{
    return {200, countJson(_adminBadgeCount())};
}

ApiResponse Api::_markSuggestionsRead(const Call &)
{
    // Marks every suggestion read, including finished ones. The badge ignores finished suggestions
    // anyway, so after this call it reads 0.
    m_db.exec(QStringLiteral("UPDATE suggestions SET is_read_by_admin = 1"));
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

ApiResponse Api::_hasUnreadReplies(const Call &c)
{
    JsonWriter w;
    // Reduces the unread count to a boolean for the caller.
    w.beginObject().key("has_unread").boolean(_userUnreadReplies(c.me.id) > 0).endObject();
    return {200, w.take()};
}

ApiResponse Api::_getMyUnread(const Call &c)
{
    // Lists only the caller's threads that hold at least one unread administrator reply. Passing
    // true makes unread_replies_count count those replies too.
    return {200, _suggestionList(QStringLiteral("s.user_id = ? AND EXISTS (SELECT 1 FROM "
                                                "suggestion_replies r WHERE r.suggestion_id = s.id "
                                                "AND r.is_admin = 1 AND r.is_read = 0)"),
                                 {c.me.id}, true)};
}

ApiResponse Api::_markReplyRead(const Call &c)
{
    const QString &id = c.id();
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT s.user_id, r.is_admin FROM "
                                            "suggestion_replies r JOIN suggestions s ON s.id = "
                                            "r.suggestion_id WHERE r.id = ?"),
                             {id});
    if (!q.next())
        throw HttpError{404, QStringLiteral("Reply not found")};
    const QString owner = q.value(0).toString();
    const bool fromAdmin = q.value(1).toInt() != 0;
    q.finish();
    const bool ownerSide = owner == c.me.id;
    // A reply on someone else's thread answers 404 rather than 403, so its existence is hidden
    // from non-administrators.
    if (!ownerSide && !c.me.isAdmin)
        throw HttpError{404, QStringLiteral("Reply not found")};
    // Only the reader's side marks the other side's replies as read.
    if (ownerSide ? fromAdmin : !fromAdmin)
        m_db.exec(QStringLiteral("UPDATE suggestion_replies SET is_read = 1 WHERE id = ?"), {id});
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

// Returns the author's id for a thread the caller may see. The id is taken from the row before the
// visibility check, so missing and foreign threads give the same 404.
QString Api::_suggestionOwner(const QString &id, const UserRow &me)
{
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT user_id FROM suggestions WHERE id = ?"), {id});
    const bool exists = q.next();
    const QString owner = exists ? q.value(0).toString() : QString();
    q.finish();
    // A thread is visible to its author and to administrators; to anyone else it does not exist.
    if (!exists || (owner != me.id && !me.isAdmin))
        throw HttpError{404, QStringLiteral("Suggestion not found")};
    return owner;
}

ApiResponse Api::_getReplies(const Call &c)
{
    const QString &id = c.id();
    _suggestionOwner(id, c.me);
    // Replies come in creation order, and rowid breaks ties between equal timestamps.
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

ApiResponse Api::_createReply(const Call &c)
{
    const QString &id = c.id();
    const QString owner = _suggestionOwner(id, c.me);
    // An administrator replying in their own thread counts as the author. Such a reply is checked
    // against the ban and notifies the administrators instead of the owner.
    const bool asAdmin = c.me.isAdmin && owner != c.me.id;
    if (!asAdmin && c.me.isBanned)
        throw HttpError{403, QStringLiteral("You are banned from sending suggestions")};
    const QString text = c.body.requiredString("text").trimmed();
    if (text.isEmpty())
        throw HttpError{400, QStringLiteral("Missing field: text")};
    RequestBody::checkLength(text, "text", kMaxTextChars);
    m_db.exec(QStringLiteral("INSERT INTO suggestion_replies(id, suggestion_id, user_id, text, "
                             "is_admin, created_at) VALUES(?,?,?,?,?,?)"),
              {newId(), id, c.me.id, text, asAdmin ? 1 : 0, nowText()});
    // The author receives their new total of unread administrator replies. A reply from the author
    // instead sends the administrators the suggestion badge count.
    if (asAdmin)
        m_hub.sendToUser(owner, "suggestion_reply", countJson(_userUnreadReplies(owner)));
    else
        _notifyAdmins("suggestion_reply", countJson(_adminBadgeCount()));
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

ApiResponse Api::_toggleSuggestion(const Call &c)
{
    const QString &id = c.id();
    // The visibility check comes first. A stranger gets 404, while the non-administrator author
    // gets 403.
    _suggestionOwner(id, c.me);
    _requireAdmin(c.me);
    // 1 - is_done flips 0 to 1 and 1 to 0, so each call reverses the done state.
    m_db.exec(QStringLiteral("UPDATE suggestions SET is_done = 1 - is_done WHERE id = ?"), {id});
    // The suggestion is re-read after the flip, so the response shows the new is_done value.
    return {200, _suggestionJson(id)};
}

ApiResponse Api::_deleteSuggestion(const Call &c)
{
    const QString &id = c.id();
    _suggestionOwner(id, c.me);
    _requireAdmin(c.me);
    m_db.exec(QStringLiteral("DELETE FROM suggestions WHERE id = ?"), {id});
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

// The id in the call is a suggestion id. The ban is applied to that suggestion's author, not to a
// user id taken from the request.
ApiResponse Api::_setBanned(const Call &c, bool banned)
{
    const QString owner = _suggestionOwner(c.id(), c.me);
    _requireAdmin(c.me);
    m_db.exec(QStringLiteral("UPDATE users SET is_banned = ? WHERE id = ?"),
              {banned ? 1 : 0, owner});
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

ApiResponse Api::_banAuthor(const Call &c)
{
    return _setBanned(c, true);
}

ApiResponse Api::_unbanAuthor(const Call &c)
{
    return _setBanned(c, false);
}

} // namespace karvo::server
