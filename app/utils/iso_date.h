#pragma once

#include "models/parse_error.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace karvo {

// ISO 8601 date-times as the server and this program exchange them.
//
// Reading accepts a plain date (2025-03-14, taken as local midnight), a date-time
// without offset (local time) and one with "Z" or a numeric offset (+03:00, +0300, +03),
// which becomes a UTC QDateTime. "T" or a space separates date and time; minutes and
// seconds may be left out; the compact forms without "-" and ":" are read too.
// Fractional seconds of any length are read, and kept to the millisecond (QDateTime's
// resolution): digits past the third are dropped.
//
// Writing gives yyyy-MM-ddTHH:mm:ss.zzz, plus "Z" for a UTC value. Microseconds are written
// only when non-zero, and a QDateTime never carries any, so they are never written.
// A value with an offset or a time zone is written as its UTC instant.

// Years beyond four digits take a sign and six digits (+012345-01-01); a value whose
// year, after its offset, falls outside -999999..999999 cannot be written and is refused.
//
// Throws ParseError for text that is not such a date-time or names no real date or time.
QDateTime parseIsoDateTime(const QString &text);
// The same rules, without throwing: nullopt for text that does not parse.
std::optional<QDateTime> tryParseIsoDateTime(const QString &text);

// A local date and time. A wall-clock time that does not exist because the clocks jump
// forward (midnight on a DST day in some zones) moves forward by the jump instead of
// giving an invalid QDateTime.
QDateTime localDateTime(const QDate &date, const QTime &time);
// Local midnight at the start of date (see localDateTime).
inline QDateTime localMidnight(const QDate &date)
{
    return localDateTime(date, QTime(0, 0));
}

// The local calendar date of a date-time (a UTC value is converted first). Tasks and days
// are compared by this date, the "yyyy-MM-dd" day key.
inline QDate localDate(const QDateTime &value)
{
    return value.timeSpec() == Qt::LocalTime ? value.date() : value.toLocalTime().date();
}

// The ISO 8601 text of a value; an invalid QDateTime gives a null QString.
QString formatIsoDateTime(const QDateTime &value);
// The date part of formatIsoDateTime (the text cut before "T"): "yyyy-MM-dd".
QString formatIsoDate(const QDateTime &value);

} // namespace karvo
