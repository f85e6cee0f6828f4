// Tasks: lists, create, update, trash and restore.
#include "api.h"

#include "json_writer.h"
#include "passwords.h"
#include "ws_hub.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace karvo::server {

namespace {

// The bytes of a task's texts (a generated column); what the account's budget counts.
const QString kTaskBytes = QStringLiteral("text_bytes");

// The column order is what writeTask reads by position (0 is id, 16 is updated_at), so a column
// added or moved here must be matched there.
const QString kTaskColumns = QStringLiteral(
    "id,user_id,category_id,title,description,checklist,task_number,status,is_important,due_date,"
    "time_from,time_to,is_recurring,recurrence_rule,deleted_at,created_at,updated_at");

// A null QVariant that still carries the QString type; bound as a parameter it stores SQL NULL,
// which is how a field is cleared.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// Writes one task object from the current row of a query that selected kTaskColumns. Integer flags
// become true or false, and nullable texts become JSON null.
void writeTask(JsonWriter &w, const QSqlQuery &q)
{
    // Returns the writer so that it can be used after w.key(...) the same way a direct string()
    // call is.
    auto textOrNull = [&](int i) -> JsonWriter & {
        const QVariant v = q.value(i);
        return v.isNull() ? w.null() : w.string(v.toString());
    };
    w.beginObject();
    w.key("id").string(q.value(0).toString());
    w.key("user_id").string(q.value(1).toString());
    w.key("category_id");
    textOrNull(2);
    w.key("title").string(q.value(3).toString());
    w.key("description");
    textOrNull(4);
    // Written without quoting or checking, because the column holds JSON array text:
    // normaliseChecklist produces it, and the schema default is '[]'.
    w.key("checklist").raw(q.value(5).toByteArray());
    w.key("task_number").integer(q.value(6).toLongLong());
    w.key("status").string(q.value(7).toString());
    w.key("is_important").boolean(q.value(8).toInt() != 0);
    w.key("due_date");
    textOrNull(9);
    w.key("time_from");
    textOrNull(10);
    w.key("time_to");
    textOrNull(11);
    w.key("is_recurring").boolean(q.value(12).toInt() != 0);
    w.key("recurrence_rule");
    textOrNull(13);
    w.key("deleted_at");
    textOrNull(14);
    w.key("created_at").string(q.value(15).toString());
    w.key("updated_at").string(q.value(16).toString());
    w.endObject();
}

// "HH:mm" from "H:m" (seconds ignored); throws for anything else.
QString normaliseTime(const QString &text, const char *key)
{
    // Two or three parts are accepted, and any third part is not inspected. For example, "9:5"
    // gives "09:05", "23:59:59" gives "23:59", and "24:00", "9" or "a:b" throw.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        throw RequestBody::wrongType(key);
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        throw RequestBody::wrongType(key);
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

// "yyyy-MM-dd" from a plain date or the date part of an ISO date-time.
QString normaliseDate(const QString &text, const char *key)
{
    // A text shorter than ten characters stays whole and fails the date parse. For a longer text,
    // only the tenth character's separator is checked, and everything after it is dropped.
    const QString day = text.left(10);
    if (text.size() > 10 && text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
        throw RequestBody::wrongType(key);
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        throw RequestBody::wrongType(key);
    return day;
}

// The checklist as stored: a JSON array of {"text", "done"} objects.
QByteArray normaliseChecklist(const QJsonValue &value)
{
    // Builds the 422 error naming the limit; it is thrown only when the count is over the limit.
    auto tooMany = [] {
        return HttpError{422, QStringLiteral("Field checklist has too many items: at most %1")
                                  .arg(Api::kMaxChecklistItems)};
    };
    QJsonArray items;
    // Null, or a blank string, clears the checklist to an empty array. A non-blank string must
    // itself be JSON text of an array, and an array may also be sent directly.
    if (value.isNull())
        return QByteArrayLiteral("[]");
    if (value.isString()) {
        if (value.toString().trimmed().isEmpty())
            return QByteArrayLiteral("[]");
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isArray())
            throw RequestBody::wrongType("checklist");
        items = doc.array();
    } else if (value.isArray()) {
        items = value.toArray();
    } else {
        throw RequestBody::wrongType("checklist");
    }
    // The count is checked before any item is inspected. A list over the limit is refused even if
    // its items are malformed.
    if (items.size() > Api::kMaxChecklistItems)
        throw tooMany();
    JsonWriter w;
    w.beginArray();
    // Each item must be an object with a string text. An absent or null done becomes false through
    // toBool(). Other keys are not copied, so the stored form holds only text and done.
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            throw RequestBody::wrongType("checklist");
        const QJsonObject o = item.toObject();
        const QJsonValue text = o.value(QLatin1String("text"));
        const QJsonValue done = o.value(QLatin1String("done"));
        if (!text.isString() || !(done.isUndefined() || done.isNull() || done.isBool()))
            throw RequestBody::wrongType("checklist");
        RequestBody::checkLength(text.toString(), "checklist", Api::kMaxTitleChars);
        w.beginObject().key("text").string(text.toString()).key("done").boolean(done.toBool());
        w.endObject();
    }
    w.endArray();
    return w.take();
}

} // namespace

// The user_id condition makes another account's task look the same as a missing one: both give
// nullopt.
std::optional<QByteArray> Api::_taskJson(Database &db, const QString &userId, const QString &id)
{
    QSqlQuery &q = db.exec(QStringLiteral("SELECT ") + kTaskColumns +
                               QStringLiteral(" FROM tasks WHERE id = ? AND user_id = ?"),
                           {id, userId});
    if (!q.next())
        return std::nullopt;
    JsonWriter w;
    writeTask(w, q);
    q.finish();
    return w.take();
}

// where and order are pasted into the SQL, so callers pass fixed text only. args fill the ? marks
// in order across both, as in the completed list, where limit and offset follow the user id. No
// rows gives "[]".
QByteArray Api::_taskList(Database &db, const QString &where, const QVariantList &args,
                          const QString &order)
{
    QSqlQuery &q =
        db.exec(QStringLiteral("SELECT ") + kTaskColumns + QStringLiteral(" FROM tasks WHERE ") +
                    where + QStringLiteral(" ORDER BY ") + order,
                args);
    JsonWriter w;
    // Only a capacity hint for the usual list size, so that small lists avoid repeated growth.
    w.reserve(4096);
    w.beginArray();
    while (q.next())
        writeTask(w, q);
    w.endArray();
    q.finish();
    return w.take();
}

// Validates each field present in the body and appends matching column and value pairs for the
// caller to build an INSERT or UPDATE. Absent fields add nothing. Every check throws before the
// caller writes anything.
void Api::_applyTaskFields(const RequestBody &b, const QString &userId, QStringList &columns,
                           QVariantList &values)
{
    auto set = [&](const char *column, const QVariant &value) {
        columns.append(QLatin1String(column));
        values.append(value);
    };
    if (const auto v = b.string("title")) {
        RequestBody::checkLength(*v, "title", kMaxTitleChars);
        set("title", *v);
    }
    // A null description is stored as NULL. An empty category, date, time or rule is stored as
    // NULL as well.
    if (const auto v = b.string("description", true)) {
        RequestBody::checkLength(*v, "description", kMaxTextChars);
        set("description", v->isNull() ? nullText() : QVariant(*v));
    }
    // This looks up the category through m_db, scoped to the same user, before the task is
    // written.
    if (const auto v = b.string("category_id", true)) {
        if (v->isEmpty()) {
            set("category_id", nullText());
        } else {
            // Another account's category is as unknown as a missing one.
            if (m_db.scalar(QStringLiteral("SELECT 1 FROM categories WHERE id = ? AND user_id = ?"),
                            {*v, userId})
                    .isNull())
                throw HttpError{404, QStringLiteral("Category not found")};
            set("category_id", *v);
        }
    }
    // Read from the raw object, because the value may be an array or a string holding one.
    if (b.has("checklist"))
        set("checklist",
            QString::fromUtf8(normaliseChecklist(b.object().value(QLatin1String("checklist")))));
    if (const auto v = b.string("status")) {
        // Any non-empty text of up to 100 characters is accepted. The lists only give meaning to
        // 'done'.
        if (v->isEmpty() || v->size() > 100)
            throw RequestBody::wrongType("status");
        set("status", *v);
    }
    // Booleans are stored as 0 or 1, which is what writeTask and the is_important = 1 filter
    // expect.
    if (const auto v = b.boolean("is_important"))
        set("is_important", int(*v));
    if (const auto v = b.string("due_date", true))
        set("due_date", v->isEmpty() ? nullText() : QVariant(normaliseDate(*v, "due_date")));
    if (const auto v = b.string("time_from", true))
        set("time_from", v->isEmpty() ? nullText() : QVariant(normaliseTime(*v, "time_from")));
    if (const auto v = b.string("time_to", true))
        set("time_to", v->isEmpty() ? nullText() : QVariant(normaliseTime(*v, "time_to")));
    if (const auto v = b.boolean("is_recurring"))
        set("is_recurring", int(*v));
    // Only the four names are accepted, and an empty text clears the rule.
    if (const auto v = b.string("recurrence_rule", true)) {
        static const QStringList rules = {QStringLiteral("daily"), QStringLiteral("weekly"),
                                          QStringLiteral("monthly"), QStringLiteral("yearly")};
        if (!v->isEmpty() && !rules.contains(*v))
            throw RequestBody::wrongType("recurrence_rule");
        set("recurrence_rule", v->isEmpty() ? nullText() : QVariant(*v));
    }
    // "id", "user_id", "task_number", "created_at", "updated_at" and "deleted_at" are the
    // server's: a client sending them is ignored.
}

// Runs after the write and before commit, so the sums already include the new text, and a throw
// leaves the transaction uncommitted. With a task id, a size of 400 after 500 before returns at
// once, but 600 goes on to sum the account. Create passes an empty id, so it always sums.
void Api::_checkTaskBudget(const QString &userId, const QString &taskId, qint64 bytesBefore)
{
    // Only a write that makes a task larger can be refused: one over the budget (a lowered
    // limit) can still shrink.
    if (!taskId.isEmpty() && m_db.scalar(QStringLiteral("SELECT ") + kTaskBytes +
                                             QStringLiteral(" FROM tasks WHERE id = ?"),
                                         {taskId})
                                     .toLongLong() <= bytesBefore)
        return;
    // COALESCE turns an account with no tasks into 0 rather than NULL.
    const qint64 total = m_db.scalar(QStringLiteral("SELECT COALESCE(SUM(") + kTaskBytes +
                                         QStringLiteral("), 0) FROM tasks WHERE user_id = ?"),
                                     {userId})
                             .toLongLong();
    const qint64 budget = m_options.maxTaskBytesPerAccount;
    // The message shows the budget in whole MiB: 10485760 bytes reads as 10.
    if (total > budget)
        throw HttpError{422, QStringLiteral("Too much text in tasks: at most %1 MB per account")
                                 .arg(budget / (1024 * 1024))};
}

// Throws 404 for a missing task or another account's task, so callers also use it as an ownership
// check. It returns whether deleted_at is set.
bool Api::_taskIsTrashed(const QString &userId, const QString &id)
{
    QSqlQuery &q = m_db.exec(
        QStringLiteral("SELECT deleted_at FROM tasks WHERE id = ? AND user_id = ?"), {id, userId});
    if (!q.next())
        throw HttpError{404, QStringLiteral("Task not found")};
    const bool trashed = !q.value(0).isNull();
    q.finish();
    return trashed;
}

ApiResponse Api::_getTasks(Reader &rd, const Call &c)
{
    const QUrlQuery &query = c.request.query;
    // A day's list is built on every call and never cached. The date must be exactly yyyy-MM-dd.
    if (query.hasQueryItem(QStringLiteral("date"))) {
        const QString day = query.queryItemValue(QStringLiteral("date"));
        if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
            throw HttpError{400, QStringLiteral("Invalid date")};
        return {200, _taskList(rd.db,
                               QStringLiteral("user_id = ? AND deleted_at IS NULL AND "
                                              "due_date = ?"),
                               {c.me.id, day}, QStringLiteral("task_number"))};
    }
    // The full list is what every client loads at start; keep it (and its gzip form)
    // until the account's tasks change, within the cache's budget.
    if (auto cached = rd.lists.find(c.me.id))
        return {200, std::move(cached->json), std::move(cached->gzip)};
    // Taken before the read: a write committed meanwhile keeps this list out of the cache.
    const quint64 generation = rd.lists.generation(c.me.id);
    QByteArray json = _taskList(rd.db, QStringLiteral("user_id = ? AND deleted_at IS NULL"),
                                {c.me.id}, QStringLiteral("task_number"));
    if (rd.options.onListRead)
        rd.options.onListRead();
    // Only lists over 8192 bytes get a gzip form: a 5000-byte list is sent with an empty gz, while
    // a 20000-byte list is compressed once and cached with it.
    QByteArray gz = json.size() > 8192 ? gzipCompress(json) : QByteArray();
    rd.lists.offer(c.me.id, generation, {json, gz});
    return {200, std::move(json), std::move(gz)};
}

ApiResponse Api::_getTasksImportant(Reader &rd, const Call &c)
{
    // due_date IS NULL sorts dated tasks (0) before undated ones (1), then by date, then by
    // number. Tasks marked done are left out.
    return {200, _taskList(rd.db,
                           QStringLiteral("user_id = ? AND deleted_at IS NULL AND "
                                          "is_important = 1 AND status <> 'done'"),
                           {c.me.id}, QStringLiteral("due_date IS NULL, due_date, task_number"))};
}

ApiResponse Api::_getTasksTrashed(Reader &rd, const Call &c)
{
    // The most recently trashed tasks come first.
    return {200, _taskList(rd.db, QStringLiteral("user_id = ? AND deleted_at IS NOT NULL"),
                           {c.me.id}, QStringLiteral("deleted_at DESC"))};
}

ApiResponse Api::_getTasksCompleted(Reader &rd, const Call &c)
{
    const QUrlQuery &query = c.request.query;
    // _readPage is given 20 as the page size used when the query names none. limit and offset bind
    // to the two ? marks in the order text.
    const auto [limit, offset] = _readPage(query, 20);
    return {200, _taskList(rd.db,
                           QStringLiteral("user_id = ? AND deleted_at IS NULL AND status = 'done'"),
                           {c.me.id, limit, offset},
                           QStringLiteral("updated_at DESC, task_number DESC LIMIT ? OFFSET ?"))};
}

// Validation, the ownership check on the category, and the count limit all run before the
// transaction opens. The count includes trashed tasks.
ApiResponse Api::_createTask(const Call &c)
{
    const UserRow &me = c.me;
    c.body.requiredString("title");
    QStringList columns;
    QVariantList values;
    _applyTaskFields(c.body, me.id, columns, values);
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id = ?"), {me.id})
            .toLongLong() >= kMaxTasksPerAccount)
        throw HttpError{
            422, QStringLiteral("Too many tasks: at most %1 per account").arg(kMaxTasksPerAccount)};
    const QString id = newId();
    const QString ts = nowText();
    Transaction tx(m_db);
    // Incrementing and reading task_counter inside the transaction gives each new task the next
    // number for its account: a counter at 41 makes this task 42. The counter never goes down, so
    // deleted numbers are not reused.
    m_db.exec(QStringLiteral("UPDATE users SET task_counter = task_counter + 1 WHERE id = ?"),
              {me.id});
    const qint64 number =
        m_db.scalar(QStringLiteral("SELECT task_counter FROM users WHERE id = ?"), {me.id})
            .toLongLong();
    // The server's columns are appended after the client's, and the values are appended in the
    // same order below, so each ? lines up with its column.
    for (const char *col : {"id", "user_id", "task_number", "created_at", "updated_at"})
        columns.append(QLatin1String(col));
    values << id << me.id << number << ts << ts;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    // Column names come from the fixed list above, never from the request.
    m_db.exec(QStringLiteral("INSERT INTO tasks(") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
              values);
    // An empty id and 0 make the budget check always add up the account, including the row just
    // inserted.
    _checkTaskBudget(me.id, QString(), 0);
    tx.commit();
    _tasksChanged(me.id);
    // The row was committed just above in this call, so the optional holds a value. The same JSON
    // is broadcast and returned.
    const QByteArray json = *_taskJson(m_db, me.id, id);
    m_hub.sendToUser(me.id, "task_created", json);
    return {200, json};
}

ApiResponse Api::_emptyTrash(const Call &c)
{
    const UserRow &me = c.me;
    QStringList ids;
    // The ids are collected before the delete so that each removed task can be announced
    // afterwards. An empty trash still returns success.
    QSqlQuery &q = m_db.exec(
        QStringLiteral("SELECT id FROM tasks WHERE user_id = ? AND deleted_at IS NOT NULL"),
        {me.id});
    while (q.next())
        ids.append(q.value(0).toString());
    q.finish();
    m_db.exec(QStringLiteral("DELETE FROM tasks WHERE user_id = ? AND deleted_at IS NOT NULL"),
              {me.id});
    _tasksChanged(me.id);
    for (const QString &id : ids) {
        JsonWriter w;
        w.beginObject().key("id").string(id).endObject();
        m_hub.sendToUser(me.id, "task_deleted", w.data());
    }
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

ApiResponse Api::_updateTask(const Call &c)
{
    const UserRow &me = c.me;
    const QString &id = c.id();
    // A trashed task changes only by being restored: an edit would be broadcast and put it
    // back into other devices' lists.
    if (_taskIsTrashed(me.id, id))
        throw HttpError{409, QStringLiteral("Task is in the trash: restore it first")};
    QStringList columns;
    QVariantList values;
    // An empty body still updates the row, setting only updated_at.
    _applyTaskFields(c.body, me.id, columns, values);
    columns.append(QStringLiteral("updated_at"));
    values.append(nowText());
    QStringList sets;
    for (const QString &col : columns)
        sets.append(col + QStringLiteral(" = ?"));
    // The id and user id come last, to fill the WHERE marks after the SET values.
    values << id << me.id;
    // The size is read before the write, so the budget check can tell whether the task grew.
    const qint64 before = m_db.scalar(QStringLiteral("SELECT ") + kTaskBytes +
                                          QStringLiteral(" FROM tasks WHERE id = ?"),
                                      {id})
                              .toLongLong();
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE tasks SET ") + sets.join(QLatin1Char(',')) +
                  QStringLiteral(" WHERE id = ? AND user_id = ?"),
              values);
    _checkTaskBudget(me.id, id, before);
    tx.commit();
    _tasksChanged(me.id);
    const QByteArray json = *_taskJson(m_db, me.id, id);
    m_hub.sendToUser(me.id, "task_updated", json);
    return {200, json};
}

ApiResponse Api::_trashTask(const Call &c)
{
    const UserRow &me = c.me;
    const QString &id = c.id();
    // Trashing twice is accepted: the second call writes nothing and sends no event.
    if (!_taskIsTrashed(me.id, id)) {
        m_db.exec(QStringLiteral("UPDATE tasks SET deleted_at = ?, updated_at = ? WHERE id = ? "
                                 "AND user_id = ?"),
                  {nowText(), nowText(), id, me.id});
        _tasksChanged(me.id);
        JsonWriter w;
        w.beginObject().key("id").string(id).endObject();
        m_hub.sendToUser(me.id, "task_deleted", w.data());
    }
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

// Restoring a task that is not trashed returns it unchanged and sends no event. A restored task is
// announced as task_created, because trashing removed it from other devices' lists.
ApiResponse Api::_restoreTask(const Call &c)
{
    const UserRow &me = c.me;
    const QString &id = c.id();
    const bool trashed = _taskIsTrashed(me.id, id);
    if (trashed) {
        m_db.exec(QStringLiteral("UPDATE tasks SET deleted_at = NULL, updated_at = ? WHERE id "
                                 "= ? AND user_id = ?"),
                  {nowText(), id, me.id});
        _tasksChanged(me.id);
    }
    const QByteArray json = *_taskJson(m_db, me.id, id);
    if (trashed)
        m_hub.sendToUser(me.id, "task_created", json);
    return {200, json};
}

ApiResponse Api::_purgeTask(const Call &c)
{
    const UserRow &me = c.me;
    const QString &id = c.id();
    // Only the 404 matters here: the task is deleted whether or not it is in the trash.
    _taskIsTrashed(me.id, id);
    m_db.exec(QStringLiteral("DELETE FROM tasks WHERE id = ? AND user_id = ?"), {id, me.id});
    _tasksChanged(me.id);
    JsonWriter w;
    w.beginObject().key("id").string(id).endObject();
    m_hub.sendToUser(me.id, "task_deleted", w.data());
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

} // namespace karvo::server
