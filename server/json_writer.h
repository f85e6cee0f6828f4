#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace karvo::server {

// Writes JSON with keys in the order given: the records' documented key order is
// kept, which QJsonObject (sorted keys) cannot do.
class JsonWriter {
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(const char *name);
    JsonWriter &string(const QString &value);
    // A null QString is written as JSON null.
    JsonWriter &stringOrNull(const QString &value);
    JsonWriter &integer(qint64 value);
    JsonWriter &boolean(bool value);
    JsonWriter &null();
    // Already encoded JSON (e.g. a stored checklist array or another record).
    JsonWriter &raw(const QByteArray &json);

    const QByteArray &data() const { return m_out; }
    QByteArray take() { return std::move(m_out); }
    void reserve(qsizetype n) { m_out.reserve(n); }

    static void appendEscaped(QByteArray &out, const QString &value);

private:
    void _separator();

    QByteArray m_out;
    bool m_needComma = false;
};

// {"error": text}
QByteArray errorJson(const QString &text);

} // namespace karvo::server
