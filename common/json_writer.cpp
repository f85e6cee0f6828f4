/*
 * Builds compact JSON by appending to one byte buffer as each call arrives. One flag, _needComma,
 * records whether the last item was a finished value: every key and value first calls _separator,
 * which adds a comma only then, and opening brackets and keys clear the flag so the next item
 * follows without one. Nesting is not tracked, so the caller must pair begin and end calls and
 * give a key before each object member. Strings go through appendEscaped, which converts UTF-16 to
 * UTF-8 itself.
 */
#include "json_writer.h"

#include <QLocale>

#include <cmath>

namespace karvo {

void JsonWriter::_separator()
{
    if (_needComma)
        _out.append(',');
}

JsonWriter &JsonWriter::beginObject()
{
    _separator();
    _out.append('{');
    _needComma = false;
    return *this;
}

// No separator before a closing bracket, since the flag matters only between siblings; closing
// then marks the whole container as a finished value.
JsonWriter &JsonWriter::endObject()
{
    _out.append('}');
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    _separator();
    _out.append('[');
    _needComma = false;
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    _out.append(']');
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::key(const char *name)
{
    _separator();
    _out.append('"');
    _out.append(name);
    _out.append("\":");
    _needComma = false;
    return *this;
}

JsonWriter &JsonWriter::key(const QString &name)
{
    _separator();
    appendEscaped(_out, name);
    _out.append(':');
    _needComma = false;
    return *this;
}

JsonWriter &JsonWriter::string(const QString &value)
{
    _separator();
    appendEscaped(_out, value);
    _needComma = true;
    return *this;
}

// Only a null QString becomes null; an empty but non-null one is written as a string.
JsonWriter &JsonWriter::stringOrNull(const QString &value)
{
    return value.isNull() ? null() : string(value);
}

JsonWriter &JsonWriter::integer(qint64 value)
{
    _separator();
    _out.append(QByteArray::number(value));
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::number(double value)
{
    _separator();
    // FloatingPointShortest gives the fewest digits that read back the same, e.g. 0.1 is written
    // as 0.1.
    if (std::isfinite(value))
        _out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    else
        _out.append("null");
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::boolean(bool value)
{
    _separator();
    _out.append(value ? "true" : "false");
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::null()
{
    _separator();
    _out.append("null");
    _needComma = true;
    return *this;
}

JsonWriter &JsonWriter::raw(const QByteArray &json)
{
    _separator();
    _out.append(json);
    _needComma = true;
    return *this;
}

void JsonWriter::appendEscaped(QByteArray &out, const QString &value)
{
    static const char hex[] = "0123456789abcdef";
    auto escape = [&out](char16_t u) {
        out.append("\\u");
        out.append(hex[(u >> 12) & 0xF]);
        out.append(hex[(u >> 8) & 0xF]);
        out.append(hex[(u >> 4) & 0xF]);
        out.append(hex[u & 0xF]);
    };
    // One byte per UTF-16 unit plus the two quotes; non-ASCII text grows beyond this.
    out.reserve(out.size() + value.size() + 2);
    out.append('"');
    const auto *p = reinterpret_cast<const char16_t *>(value.utf16());
    const char16_t *const end = p + value.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'"':
                out.append("\\\"");
                break;
            case u'\\':
                out.append("\\\\");
                break;
            case u'\b':
                out.append("\\b");
                break;
            case u'\f':
                out.append("\\f");
                break;
            case u'\n':
                out.append("\\n");
                break;
            case u'\r':
                out.append("\\r");
                break;
            case u'\t':
                out.append("\\t");
                break;
            default:
                if (u < 0x20)
                    escape(u);
                else
                    out.append(char(u));
            }
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // A high surrogate followed by a low one is combined into one code point of four UTF-8
            // bytes, e.g. U+1F600 gives F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (QChar::isSurrogate(u)) {
            escape(u);
        } else if (u < 0x800) {
            // Two bytes for U+0080 to U+07FF, e.g. U+00E9 gives C3 A9.
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else {
            // Three bytes for the rest of the basic plane, e.g. U+20AC gives E2 82 AC.
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    out.append('"');
}

} // namespace karvo
