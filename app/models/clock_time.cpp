/*
 * Converts a time of day to and from its "HH:mm" text form.
 */
#include "models/clock_time.h"

#include "models/parse_error.h"

#include <QStringList>

namespace karvo {

QString ClockTime::toString() const
{
    // %02d pads each part, so 7 and 5 are written "07:05".
    return QString::asprintf("%02d:%02d", hour, minute);
}

ClockTime ClockTime::fromString(const QString &text)
{
    const QStringList pieces = text.split(u':');
    if (pieces.size() < 2)
        throw ParseError(QStringLiteral("time of day without \":\""));
    bool hourOk = false, minuteOk = false;
    // Only the first two pieces are read, so "08:30:15" gives 08:30; an empty piece, as in "8:",
    // fails to convert.
    const int hour = pieces.at(0).toInt(&hourOk);
    const int minute = pieces.at(1).toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw ParseError(QStringLiteral("invalid time of day"));
    return {hour, minute};
}

} // namespace karvo
