#include "utils/plain_line.h"

namespace karvo {
namespace {

bool breaksLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

bool isDropped(char16_t c)
{
    // C0 and C1 controls, the embeddings and overrides (LRE … RLO) and the isolates.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString plainLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (breaksLine(c))
            line.append(QLatin1Char(' '));
        else if (!isDropped(c))
            line.append(ch);
    }
    return line.simplified();
}

} // namespace karvo
