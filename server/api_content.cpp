// Categories, notes and reminder settings.
#include "api.h"

#include "json_writer.h"
#include "passwords.h"
#include "ws_hub.h"

#include <QRegularExpression>

namespace karvo::server {

namespace {

const QString kCategoryColumns = QStringLiteral(
    "id,user_id,name,color_bg,color_icon,color_title,color_sub,icon_name,sort_order,created_at");
const QString kNoteColumns = QStringLiteral("id,user_id,subject,text,color,created_at,updated_at");
const QString kSettingsColumns =
    QStringLiteral("id,user_id,before_15min,before_30min,before_1hour,on_due_day,at_exact_time,"
                   "repeat_interval_minutes,telegram_enabled");

const HttpError kNotFound{404, QStringLiteral("Not found")};

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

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
    static const QRegularExpression re(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!re.match(text).hasMatch())
        throw RequestBody::wrongType(key);
    return text.toUpper();
}

// The colours of a preset icon key (the work colours for any other key).
QStringList presetColours(const QString &icon)
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("work"), {"#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"}},
        {QStringLiteral("personal"), {"#E3EFFC", "#D6E6F8", "#1E4F8A", "#5C7EA6"}},
        {QStringLiteral("home"), {"#FBE9D9", "#F6DCC4", "#9A5B1B", "#B07A45"}},
        {QStringLiteral("study"), {"#F0E5F6", "#E4D4EE", "#6B2D8B", "#8E5DA8"}},
        {QStringLiteral("health"), {"#FCE4EC", "#F8BBD0", "#880E4F", "#AD1457"}},
        {QStringLiteral("finance"), {"#E8F5E9", "#C8E6C9", "#1B5E20", "#388E3C"}},
        {QStringLiteral("travel"), {"#E1F5FE", "#B3E5FC", "#01579B", "#0277BD"}},
        {QStringLiteral("food"), {"#FFF3E0", "#FFE0B2", "#E65100", "#EF6C00"}},
        {QStringLiteral("sport"), {"#E0F2F1", "#B2DFDB", "#004D40", "#00695C"}},
        {QStringLiteral("music"), {"#E8EAF6", "#C5CAE9", "#1A237E", "#283593"}},
        {QStringLiteral("shopping"), {"#FBE9E7", "#FFCCBC", "#BF360C", "#D84315"}},
        {QStringLiteral("code"), {"#ECEFF1", "#CFD8DC", "#263238", "#455A64"}},
    };
    return table.value(icon, table.value(QStringLiteral("work")));
}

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

ApiResponse Api::_routeCategories(const ApiRequest &r, const Segments &s, const RequestBody &b,
                                  const UserRow &me)
{
    const QByteArray &m = r.method;
    if (m == "GET" && s.size() == 1) {
        QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kCategoryColumns +
                                     QStringLiteral(" FROM categories WHERE user_id = ? ORDER BY "
                                                    "sort_order, created_at"),
                                 {me.id});
        JsonWriter w;
        w.beginArray();
        while (q.next())
            writeCategory(w, q);
        w.endArray();
        q.finish();
        return {200, w.take()};
    }

    // Fields a client may set; everything else in the body is ignored.
    auto collect = [&](QStringList &columns, QVariantList &values, bool creating) {
        auto set = [&](const char *c, const QVariant &v) {
            columns.append(QLatin1String(c));
            values.append(v);
        };
        if (creating || b.has("name"))
            set("name", b.requiredString("name"));
        const auto icon = b.string("icon_name", true);
        if (icon)
            set("icon_name", icon->isNull() ? nullText() : QVariant(*icon));
        const QStringList preset = presetColours(icon ? *icon : QString());
        const char *keys[] = {"color_bg", "color_icon", "color_title", "color_sub"};
        for (int i = 0; i < 4; ++i) {
            if (const auto v = b.string(keys[i]))
                set(keys[i], colour(*v, keys[i]));
            else if (creating)
                set(keys[i], preset[i]);
        }
        if (const auto v = b.integer("sort_order"))
            set("sort_order", *v);
        else if (creating)
            set("sort_order",
                m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order) + 1, 0) FROM "
                                           "categories WHERE user_id = ?"),
                            {me.id}));
    };

    if (m == "POST" && s.size() == 1) {
        QStringList columns;
        QVariantList values;
        collect(columns, values, true);
        const QString id = newId();
        columns << QStringLiteral("id") << QStringLiteral("user_id")
                << QStringLiteral("created_at");
        values << id << me.id << nowText();
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        m_db.exec(QStringLiteral("INSERT INTO categories(") + columns.join(QLatin1Char(',')) +
                      QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) +
                      QStringLiteral(")"),
                  values);
        const QByteArray json = *_categoryJson(me.id, id);
        m_hub.sendToUser(me.id, "category_updated", json);
        return {200, json};
    }

    if (s.size() != 2)
        throw kNotFound;
    const QString id = s[1];
    if (!_categoryJson(me.id, id))
        throw HttpError{404, QStringLiteral("Category not found")};

    if (m == "PUT") {
        QStringList columns;
        QVariantList values;
        collect(columns, values, false);
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString &c : columns)
                sets.append(c + QStringLiteral(" = ?"));
            values << id << me.id;
            m_db.exec(QStringLiteral("UPDATE categories SET ") + sets.join(QLatin1Char(',')) +
                          QStringLiteral(" WHERE id = ? AND user_id = ?"),
                      values);
        }
        const QByteArray json = *_categoryJson(me.id, id);
        m_hub.sendToUser(me.id, "category_updated", json);
        return {200, json};
    }
    if (m == "DELETE") {
        // Tasks of the category stay, without a category (foreign key ON DELETE SET NULL).
        m_db.exec(QStringLiteral("DELETE FROM categories WHERE id = ? AND user_id = ?"),
                  {id, me.id});
        _tasksChanged(me.id);
        m_hub.sendToUser(me.id, "category_updated", deletedJson(id, true));
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }
    throw kNotFound;
}

ApiResponse Api::_routeNotes(const ApiRequest &r, const Segments &s, const RequestBody &b,
                             const UserRow &me)
{
    const QByteArray &m = r.method;
    static const QRegularExpression colourRe(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    auto colourValue = [&](const QString &v) -> QVariant {
        if (v.isEmpty())
            return nullText();
        if (!colourRe.match(v).hasMatch())
            throw RequestBody::wrongType("color");
        return v.toUpper();
    };

    if (m == "GET" && s.size() == 1) {
        QSqlQuery &q = m_db.exec(QStringLiteral("SELECT ") + kNoteColumns +
                                     QStringLiteral(" FROM notes WHERE user_id = ? ORDER BY "
                                                    "created_at DESC"),
                                 {me.id});
        JsonWriter w;
        w.beginArray();
        while (q.next())
            writeNote(w, q);
        w.endArray();
        q.finish();
        return {200, w.take()};
    }

    if (m == "POST" && s.size() == 1) {
        const QString text = b.requiredString("text");
        const auto subject = b.string("subject", true);
        const auto color = b.string("color", true);
        const QString id = newId();
        const QString ts = nowText();
        m_db.exec(QStringLiteral("INSERT INTO notes(id, user_id, subject, text, color, created_at, "
                                 "updated_at) VALUES(?,?,?,?,?,?,?)"),
                  {id, me.id, subject ? QString(*subject) : QString(QLatin1String("")), text,
                   color ? colourValue(*color) : nullText(), ts, ts});
        const QByteArray json = *_noteJson(me.id, id);
        m_hub.sendToUser(me.id, "note_created", json);
        return {200, json};
    }

    if (s.size() != 2)
        throw kNotFound;
    const QString id = s[1];
    if (!_noteJson(me.id, id))
        throw HttpError{404, QStringLiteral("Note not found")};

    if (m == "PUT") {
        QStringList sets;
        QVariantList values;
        if (const auto v = b.string("text"))
            sets << QStringLiteral("text = ?"), values << *v;
        if (const auto v = b.string("subject", true))
            sets << QStringLiteral("subject = ?"),
                values << (v->isNull() ? QString(QLatin1String("")) : *v);
        if (const auto v = b.string("color", true))
            sets << QStringLiteral("color = ?"), values << colourValue(*v);
        sets << QStringLiteral("updated_at = ?");
        values << nowText() << id << me.id;
        m_db.exec(QStringLiteral("UPDATE notes SET ") + sets.join(QLatin1Char(',')) +
                      QStringLiteral(" WHERE id = ? AND user_id = ?"),
                  values);
        const QByteArray json = *_noteJson(me.id, id);
        m_hub.sendToUser(me.id, "note_updated", json);
        return {200, json};
    }
    if (m == "DELETE") {
        m_db.exec(QStringLiteral("DELETE FROM notes WHERE id = ? AND user_id = ?"), {id, me.id});
        m_hub.sendToUser(me.id, "note_deleted", deletedJson(id, false));
        return {200, QByteArrayLiteral("{\"success\":true}")};
    }
    throw kNotFound;
}

ApiResponse Api::_routeSettings(const ApiRequest &r, const RequestBody &b, const UserRow &me)
{
    if (r.method == "GET")
        return {200, _settingsJson(me.id)};
    if (r.method != "PUT")
        throw kNotFound;
    QStringList sets;
    QVariantList values;
    for (const char *key : {"before_15min", "before_30min", "before_1hour", "on_due_day",
                            "at_exact_time", "telegram_enabled"}) {
        if (const auto v = b.boolean(key)) {
            sets << QLatin1String(key) + QStringLiteral(" = ?");
            values << int(*v);
        }
    }
    if (const auto v = b.integer("repeat_interval_minutes")) {
        if (*v < 0 || *v > 24 * 60)
            throw RequestBody::wrongType("repeat_interval_minutes");
        sets << QStringLiteral("repeat_interval_minutes = ?");
        values << *v;
    }
    _settingsJson(me.id); // makes sure the row exists
    if (!sets.isEmpty()) {
        values << me.id;
        m_db.exec(QStringLiteral("UPDATE notification_settings SET ") +
                      sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE user_id = ?"),
                  values);
    }
    return {200, _settingsJson(me.id)};
}

} // namespace karvo::server
