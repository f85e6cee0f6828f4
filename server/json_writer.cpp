#include "json_writer.h"

namespace karvo::server {

void JsonWriter::_separator()
{
    if (m_needComma)
        m_out.append(',');
}

JsonWriter &JsonWriter::beginObject()
{
    _separator();
    m_out.append('{');
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    m_out.append('}');
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    _separator();
    m_out.append('[');
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    m_out.append(']');
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::key(const char *name)
{
    _separator();
    m_out.append('"');
    m_out.append(name);
    m_out.append("\":");
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::string(const QString &value)
{
    _separator();
    appendEscaped(m_out, value);
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::stringOrNull(const QString &value)
{
    return value.isNull() ? null() : string(value);
}

JsonWriter &JsonWriter::integer(qint64 value)
{
    _separator();
    m_out.append(QByteArray::number(value));
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::boolean(bool value)
{
    _separator();
    m_out.append(value ? "true" : "false");
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::null()
{
    _separator();
    m_out.append("null");
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::raw(const QByteArray &json)
{
    _separator();
    m_out.append(json);
    m_needComma = true;
    return *this;
}

void JsonWriter::appendEscaped(QByteArray &out, const QString &value)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    out.append('"');
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (u < 0x20) {
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

QByteArray errorJson(const QString &text)
{
    JsonWriter w;
    w.beginObject().key("error").string(text).endObject();
    return w.take();
}

} // namespace karvo::server
