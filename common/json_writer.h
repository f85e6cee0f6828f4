#pragma once

#include <QByteArray>
#include <QString>

namespace karvo {

// Writes compact JSON text with members in the order given, which QJsonObject (sorted keys)
// cannot keep. The app's OrderedJson and the server's answers both write through it, so
// texts and numbers come out the same on both sides, and the same as QJsonDocument writes
// them.
class JsonWriter {
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    // A name known to need no escaping (an ASCII literal).
    JsonWriter &key(const char *name);
    JsonWriter &key(const QString &name);
    JsonWriter &string(const QString &value);
    // A null QString is written as JSON null.
    JsonWriter &stringOrNull(const QString &value);
    JsonWriter &integer(qint64 value);
    // The shortest form that reads back the same; null for infinities and NaN.
    JsonWriter &number(double value);
    JsonWriter &boolean(bool value);
    JsonWriter &null();
    // Already encoded JSON (e.g. a stored checklist array or another record).
    JsonWriter &raw(const QByteArray &json);

    const QByteArray &data() const { return _out; }
    QByteArray take() { return std::move(_out); }
    void reserve(qsizetype n) { _out.reserve(n); }

    // value as a JSON string: quotes, backslashes and control characters escaped, the rest
    // in UTF-8 (a lone surrogate as its \u escape).
    static void appendEscaped(QByteArray &out, const QString &value);

private:
    void _separator();

    QByteArray _out;
    bool _needComma = false;
};

} // namespace karvo
