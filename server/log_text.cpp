/*
 * Turns the text into UCS-4 code points and rebuilds it one point at a time. Each risky point is
 * replaced with a visible escape, and the result is encoded as UTF-8.
 */
#include "log_text.h"

#include <QList>
#include <QString>

namespace karvo::server {

namespace {

bool needsEscape(uint c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

QByteArray printable(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c < 0x80 && needsEscape(c)) {
            // ASCII controls and DEL get exactly two hex digits, so ESC (27) becomes \x1b.
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (needsEscape(c)) {
            out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        }
    }
    return out.toUtf8();
}

QByteArray printable(const char *utf8)
{
    return printable(QString::fromUtf8(utf8));
}

} // namespace karvo::server
