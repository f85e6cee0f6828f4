#include "utils/color_text.h"

namespace karvo {

QColor colorFromHexText(QStringView text)
{
    const QStringView digits = text.startsWith(u'#') ? text.mid(1) : text;
    if (digits.size() != 6 && digits.size() != 8)
        return {};
    // QColor also reads names and other lengths; only plain ASCII digits are a colour text.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return {};
    }
    QString hex = QStringLiteral("#");
    hex += digits;
    return QColor::fromString(hex);
}

} // namespace karvo
