// Categories, notes and reminder settings.
#include "api.h"

#include "common/category_palette.h"

#include "json_writer.h"
#include "passwords.h"
#include "ws_hub.h"

#include <QRegularExpression>

namespace karvo::server {

namespace {

// The order of these column lists fixes the positional indices read by writeCategory, writeNote
// and _settingsJson. Reordering a list means updating those indices as well.
const QString kCategoryColumns = QStringLiteral(
    "id,user_id,name,color_bg,color_icon,color_title,color_sub,icon_name,sort_order,created_at");
const QString kNoteColumns = QStringLiteral("id,user_id,subject,text,color,created_at,updated_at");
const QString kSettingsColumns =
    QStringLiteral("id,user_id,before_15min,before_30min,before_1hour,on_due_day,at_exact_time,"
                   "repeat_interval_minutes,telegram_enabled");

// A null QVariant typed as QString, so the bound parameter is stored as SQL NULL while keeping a
// string type.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// Serialises the current row of a query selected with kCategoryColumns. A NULL icon_name becomes
// JSON null, and every other text column is written as a string.
void writeCategory(JsonWriter &w, const QSqlQuery &q)
{
    w.beginObject();
    w.key("id").string(q.value(0).toString());
    w.key("user_id").string(q.value(1).toString());
    w.key("name").string(q.value(2).toString());
    w.key("color_bg").string(q.value(3).toString());
    w.key("color_icon").string(q.value(4).toString());
    w.key("color_title").string(q.value(5).toString());
    w.key("color_sub").string(q.value(6).toString());
    w.key("icon_name");
    q.value(7).isNull() ? w.null() : w.string(q.value(7).toString());
    w.key("sort_order").integer(q.value(8).toLongLong());
    w.key("created_at").string(q.value(9).toString());
    w.endObject();
}

// Serialises the current row of a query selected with kNoteColumns. A NULL color becomes JSON
// null.
void writeNote(JsonWriter &w, const QSqlQuery &q)
{
    w.beginObject();
    w.key("id").string(q.value(0).toString());
    w.key("user_id").string(q.value(1).toString());
    w.key("subject").string(q.value(2).toString());
    w.key("text").string(q.value(3).toString());
    w.key("color");
    q.value(4).isNull() ? w.null() : w.string(q.value(4).toString());
    w.key("created_at").string(q.value(5).toString());
    w.key("updated_at").string(q.value(6).toString());
    w.endObject();
}

// Colour text: "#" and six (or eight, with alpha) hex digits, stored upper-case.
QString colour(const QString &text, const char *key)
{
    // A match is either seven or nine characters in total. For example, "#a1b2c3" is stored as
    // "#A1B2C3", and "#abc" is rejected as a wrong type for the given key.
    static const QRegularExpression re(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!re.match(text).hasMatch())
        throw RequestBody::wrongType(key);
    return text.toUpper();
}

// The colours of a preset icon key (the work colours for any other key).
QStringList presetColours(const QString &icon)
{
    // The four colours come out in the order bg, icon, title, sub. _collectCategoryFields indexes
    // them in that same order.
    const CategoryPalette &p = categoryPalette(icon.toStdString());
    QStringList out;
    for (std::string_view hex : {p.bg, p.icon, p.title, p.sub})
        out.append(QString::fromLatin1(hex.data(), qsizetype(hex.size())));
    return out;
}

// A note's colour: "#RRGGBB" stored upper-case; empty means none.
QVariant noteColour(const QString &v)
{
    // Unlike colour(), only six hex digits are accepted, so an alpha channel is rejected. A null
    // or empty string clears the colour.
    static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (v.isEmpty())
        return nullText();
    if (!re.match(v).hasMatch())
        throw RequestBody::wrongType("color");
    return v.toUpper();
}

// Builds {"id":...}, with "deleted":true added on request. Categories need the flag because
// deletions go out on the same "category_updated" event as edits, whereas notes use a separate
// "note_deleted" event.
QByteArray deletedJson(const QString &id, bool withDeletedFlag)
{
    JsonWriter w;
    w.beginObject().key("id").string(id);
    if (withDeletedFlag)
        w.key("deleted").boolean(true);
    w.endObject();
    return w.take();
}

} // namespace

// The lookup is scoped to the user, so another user's category returns nullopt just as a missing
// one does. Callers use this both as an existence check and to build response bodies.
std::optional<QByteArray> Api::_categoryJson(const QString &userId, const QString &id)
{
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kCategoryColumns +
                                 QStringLiteral(" FROM categories WHERE id = ? AND user_id = ?"),
                             {id, userId});
    if (!q.next())
        return std::nullopt;
    JsonWriter w;
    writeCategory(w, q);
    q.finish();
    return w.take();
}

// Scoped to the user like _categoryJson. It returns nullopt when the note is absent or owned by
// someone else.
std::optional<QByteArray> Api::_noteJson(const QString &userId, const QString &id)
{
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kNoteColumns +
                                 QStringLiteral(" FROM notes WHERE id = ? AND user_id = ?"),
                             {id, userId});
    if (!q.next())
        return std::nullopt;
    JsonWriter w;
    writeNote(w, q);
    q.finish();
    return w.take();
}

// On first access, the INSERT OR IGNORE creates a settings row holding only id and user_id, so
// every other column takes its table default. The 404 below is reached only if no row exists for
// the user after that insert.
QByteArray Api::_settingsJson(const QString &userId)
{
    m_db.exec(
        QStringLiteral("INSERT OR IGNORE INTO notification_settings(id, user_id) VALUES(?,?)"),
        {newId(), userId});
    QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kSettingsColumns +
                                 QStringLiteral(" FROM notification_settings WHERE user_id = ?"),
                             {userId});
    if (!q.next())
        throw HttpError{404, QStringLiteral("Not found")};
    JsonWriter w;
    w.beginObject();
    w.key("id").string(q.value(0).toString());
    w.key("user_id").string(q.value(1).toString());
    w.key("before_15min").boolean(q.value(2).toInt() != 0);
    w.key("before_30min").boolean(q.value(3).toInt() != 0);
    w.key("before_1hour").boolean(q.value(4).toInt() != 0);
    w.key("on_due_day").boolean(q.value(5).toInt() != 0);
    w.key("at_exact_time").boolean(q.value(6).toInt() != 0);
    w.key("repeat_interval_minutes").integer(q.value(7).toLongLong());
    w.key("telegram_enabled").boolean(q.value(8).toInt() != 0);
    w.endObject();
    q.finish();
    return w.take();
}

// Reads through the Reader's database handle rather than m_db. Categories are ordered by
// sort_order, and ties go to the oldest.
ApiResponse Api::_getCategories(Reader &rd, const Call &c)
{
    QSqlQuery &q = rd.db.exec(QStringLiteral("SELECT ") + kCategoryColumns +
                                  QStringLiteral(" FROM categories WHERE user_id = ? ORDER BY "
                                                 "sort_order, created_at"),
                              {c.me.id});
    JsonWriter w;
    w.beginArray();
    while (q.next())
        writeCategory(w, q);
    w.endArray();
    q.finish();
    return {200, w.take()};
}

// Fields a client may set; everything else in the body is ignored.
void Api::_collectCategoryFields(const RequestBody &b, const QString &userId, bool creating,
                                 QStringList &columns, QVariantList &values)
{
    // Appends to both lists together, so each column keeps the same index as its value.
    auto set = [&](const char *col, const QVariant &v) {
        columns.append(QLatin1String(col));
        values.append(v);
    };
    // On create the name is required, and on update it is checked only when present.
    // requiredString throws when the field is missing.
    if (creating || b.has("name")) {
        const QString name = b.requiredString("name");
        RequestBody::checkLength(name, "name", kMaxTitleChars);
        set("name", name);
    }
    // An explicit JSON null arrives as a null QString and is stored as SQL NULL. A missing key
    // leaves the optional empty, and icon_name is then not touched.
    const auto icon = b.string("icon_name", true);
    if (icon) {
        RequestBody::checkLength(*icon, "icon_name", 100);
        set("icon_name", icon->isNull() ? nullText() : QVariant(*icon));
    }
    // Presets follow the icon_name given in this body, or an empty key when there is none. They
    // are only used on create, to fill colours the client left out.
    const QStringList preset = presetColours(icon ? *icon : QString());
    const char *keys[] = {"color_bg", "color_icon", "color_title", "color_sub"};
    for (int i = 0; i < 4; ++i) {
        // A colour the client sends overrides the preset and is validated and upper-cased. On
        // update, a missing colour is left unchanged.
        if (const auto v = b.string(keys[i]))
            set(keys[i], colour(*v, keys[i]));
        else if (creating)
            set(keys[i], preset[i]);
    }
    // The default on create appends after the user's last category. With no categories, COALESCE
    // turns the NULL from MAX into 0. With categories ordered 0, 1 and 4, the new one gets 5.
    if (const auto v = b.integer("sort_order"))
        set("sort_order", *v);
    else if (creating)
        set("sort_order", m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order) + 1, 0) FROM "
                                                     "categories WHERE user_id = ?"),
                                      {userId}));
}

ApiResponse Api::_createCategory(const Call &c)
{
    QStringList columns;
    QVariantList values;
    // Body validation runs before the limit check, so a malformed request reports its field error
    // even when the account is full.
    _collectCategoryFields(c.body, c.me.id, true, columns, values);
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM categories WHERE user_id = ?"), {c.me.id})
            .toLongLong() >= kMaxCategoriesPerAccount)
        throw HttpError{422, QStringLiteral("Too many categories: at most %1 per account")
                                 .arg(kMaxCategoriesPerAccount)};
    const QString id = newId();
    // id, user_id and created_at are appended last. They therefore come after the client fields in
    // both the column list and the placeholder list.
    columns << QStringLiteral("id") << QStringLiteral("user_id") << QStringLiteral("created_at");
    values << id << c.me.id << nowText();
    QStringList marks;
    // One "?" per column keeps the VALUES list the same length as columns and values.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    m_db.exec(QStringLiteral("INSERT INTO categories(") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
              values);
    // The dereference relies on the row just inserted being found again. The response and the
    // broadcast both carry the stored form, including defaults and upper-cased colours.
    const QByteArray json = *_categoryJson(c.me.id, id);
    m_hub.sendToUser(c.me.id, "category_updated", json);
    return {200, json};
}

ApiResponse Api::_updateCategory(const Call &c)
{
    const QString &id = c.id();
    // The existence check comes before body validation, so an unknown or foreign id yields 404
    // even when the body is also invalid.
    if (!_categoryJson(c.me.id, id))
        throw HttpError{404, QStringLiteral("Category not found")};
    QStringList columns;
    QVariantList values;
    _collectCategoryFields(c.body, c.me.id, false, columns, values);
    // A body with no recognised fields changes nothing, but the current row is still returned and
    // broadcast.
    if (!columns.isEmpty()) {
        QStringList sets;
        for (const QString &col : columns)
            sets.append(col + QStringLiteral(" = ?"));
        // id and user_id go after the SET values, in the order of the WHERE placeholders.
        values << id << c.me.id;
        m_db.exec(QStringLiteral("UPDATE categories SET ") + sets.join(QLatin1Char(',')) +
                      QStringLiteral(" WHERE id = ? AND user_id = ?"),
                  values);
    }
    const QByteArray json = *_categoryJson(c.me.id, id);
    m_hub.sendToUser(c.me.id, "category_updated", json);
    return {200, json};
}

ApiResponse Api::_deleteCategory(const Call &c)
{
    const QString &id = c.id();
    if (!_categoryJson(c.me.id, id))
        throw HttpError{404, QStringLiteral("Category not found")};
    // Tasks of the category stay, without a category (foreign key ON DELETE SET NULL).
    m_db.exec(QStringLiteral("DELETE FROM categories WHERE id = ? AND user_id = ?"), {id, c.me.id});
    // Tasks of the deleted category have changed as well, so their change handling runs before the
    // category event is sent.
    _tasksChanged(c.me.id);
    m_hub.sendToUser(c.me.id, "category_updated", deletedJson(id, true));
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

// Notes are returned newest first.
ApiResponse Api::_getNotes(Reader &rd, const Call &c)
{
    QSqlQuery &q = rd.db.exec(QStringLiteral("SELECT ") + kNoteColumns +
                                  QStringLiteral(" FROM notes WHERE user_id = ? ORDER BY "
                                                 "created_at DESC"),
                              {c.me.id});
    JsonWriter w;
    w.beginArray();
    while (q.next())
        writeNote(w, q);
    w.endArray();
    q.finish();
    return {200, w.take()};
}

ApiResponse Api::_createNote(const Call &c)
{
    const QString text = c.body.requiredString("text");
    const auto subject = c.body.string("subject", true);
    const auto color = c.body.string("color", true);
    RequestBody::checkLength(text, "text", kMaxTextChars);
    // A missing subject is length-checked as an empty string, so this check never throws in that
    // case.
    RequestBody::checkLength(subject.value_or(QString()), "subject", kMaxTitleChars);
    // The per-account limit is checked after every field is validated. An account already holding
    // kMaxNotesPerAccount notes gets 422.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes WHERE user_id = ?"), {c.me.id})
            .toLongLong() >= kMaxNotesPerAccount)
        throw HttpError{
            422, QStringLiteral("Too many notes: at most %1 per account").arg(kMaxNotesPerAccount)};
    const QString id = newId();
    const QString ts = nowText();
    m_db.exec(QStringLiteral("INSERT INTO notes(id, user_id, subject, text, color, created_at, "
                             "updated_at) VALUES(?,?,?,?,?,?,?)"),
              {id, c.me.id, subject && !subject->isNull() ? *subject : QString(QLatin1String("")),
               text, color ? noteColour(*color) : nullText(), ts, ts});
    const QByteArray json = *_noteJson(c.me.id, id);
    m_hub.sendToUser(c.me.id, "note_created", json);
    return {200, json};
}

ApiResponse Api::_updateNote(const Call &c)
{
    const QString &id = c.id();
    if (!_noteJson(c.me.id, id))
        throw HttpError{404, QStringLiteral("Note not found")};
    QStringList sets;
    QVariantList values;
    if (const auto v = c.body.string("text")) {
        RequestBody::checkLength(*v, "text", kMaxTextChars);
        // The comma operator makes both appends one statement under the if, keeping sets and
        // values in step.
        sets << QStringLiteral("text = ?"), values << *v;
    }
    if (const auto v = c.body.string("subject", true)) {
        RequestBody::checkLength(*v, "subject", kMaxTitleChars);
        sets << QStringLiteral("subject = ?"),
            values << (v->isNull() ? QString(QLatin1String("")) : *v);
    }
    // A null or empty color clears the stored colour, and any other value must be "#RRGGBB".
    if (const auto v = c.body.string("color", true))
        sets << QStringLiteral("color = ?"), values << noteColour(*v);
    // updated_at is always set, even when no other field is given. The SET list is therefore never
    // empty and the UPDATE always runs.
    sets << QStringLiteral("updated_at = ?");
    values << nowText() << id << c.me.id;
    m_db.exec(QStringLiteral("UPDATE notes SET ") + sets.join(QLatin1Char(',')) +
                  QStringLiteral(" WHERE id = ? AND user_id = ?"),
              values);
    const QByteArray json = *_noteJson(c.me.id, id);
    m_hub.sendToUser(c.me.id, "note_updated", json);
    return {200, json};
}

ApiResponse Api::_deleteNote(const Call &c)
{
    const QString &id = c.id();
    if (!_noteJson(c.me.id, id))
        throw HttpError{404, QStringLiteral("Note not found")};
    m_db.exec(QStringLiteral("DELETE FROM notes WHERE id = ? AND user_id = ?"), {id, c.me.id});
    m_hub.sendToUser(c.me.id, "note_deleted", deletedJson(id, false));
    return {200, QByteArrayLiteral("{\"success\":true}")};
}

ApiResponse Api::_getSettings(const Call &c)
{
    return {200, _settingsJson(c.me.id)};
}

ApiResponse Api::_updateSettings(const Call &c)
{
    QStringList sets;
    QVariantList values;
    // Only the flags present in the body are updated. Each one is stored as the integer 0 or 1.
    for (const char *key : {"before_15min", "before_30min", "before_1hour", "on_due_day",
                            "at_exact_time", "telegram_enabled"}) {
        if (const auto v = c.body.boolean(key)) {
            sets << QLatin1String(key) + QStringLiteral(" = ?");
            values << int(*v);
        }
    }
    if (const auto v = c.body.integer("repeat_interval_minutes")) {
        // The accepted range is 0 to 1440 minutes inclusive, and anything outside it is reported
        // as a wrong type for the field.
        if (*v < 0 || *v > 24 * 60)
            throw RequestBody::wrongType("repeat_interval_minutes");
        sets << QStringLiteral("repeat_interval_minutes = ?");
        values << *v;
    }
    _settingsJson(c.me.id); // makes sure the row exists
    // With no recognised fields, nothing is updated and the current settings are simply returned.
    if (!sets.isEmpty()) {
        values << c.me.id;
        m_db.exec(QStringLiteral("UPDATE notification_settings SET ") +
                      sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE user_id = ?"),
                  values);
    }
    return {200, _settingsJson(c.me.id)};
}

} // namespace karvo::server
