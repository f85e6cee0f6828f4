/*
 * Reads and writes ISO 8601 date-times by hand, one character at a time. tryParseIsoDateTime moves
 * a single cursor through skip, readDigits and digitRun, checking date, time and offset in turn,
 * and refuses any trailing text; parseIsoDateTime wraps it and throws ParseError. Text with an
 * offset becomes UTC, and other text goes through localDateTime, which repairs wall times that
 * fall in a DST gap. The year check at the end of parsing refuses values formatIsoDateTime could
 * not write back.
 */
#include "utils/iso_date.h"

namespace karvo {
namespace {

// Reads exactly `count` decimal digits at pos.
bool readDigits(const QString &s, qsizetype &pos, int count, int &out)
{
    // Too few characters left fails without moving pos.
    if (pos + count > s.size())
        return false;
    int value = 0;
    for (int k = 0; k < count; ++k) {
        const QChar c = s.at(pos + k);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    // pos moves only on success, so a caller can try another form at the same place.
    pos += count;
    out = value;
    return true;
}

// Length of the digit run at pos, without consuming it; it tells the basic date form from the
// extended one and measures a fraction.
qsizetype digitRun(const QString &s, qsizetype pos)
{
    qsizetype end = pos;
    while (end < s.size() && s.at(end) >= u'0' && s.at(end) <= u'9')
        ++end;
    return end - pos;
}

// The widest year the written form holds: a sign and six digits.
constexpr int kMaxYear = 999999;

bool skip(const QString &s, qsizetype &pos, QChar c)
{
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

std::optional<QDateTime> tryParseIsoDateTime(const QString &text)
{
    const QString &s = text;
    qsizetype pos = 0;

    // Date: [+-]YYYY[YY]-MM-DD, or the basic form YYYYMMDD.
    int sign = 1;
    if (skip(s, pos, u'-'))
        sign = -1;
    else
        skip(s, pos, u'+');
    const qsizetype run = digitRun(s, pos);
    int year = 0, month = 0, day = 0;
    // Eight digits in a row can only be the basic form: 20250314 is year 2025, month 03, day 14.
    // Otherwise the whole run of 4 to 6 digits is the year, so "+012345-01-01" gives year 12345.
    if (run == 8) {
        if (!readDigits(s, pos, 4, year) || !readDigits(s, pos, 2, month) ||
            !readDigits(s, pos, 2, day))
            return std::nullopt;
    } else {
        if (run < 4 || run > 6 || !readDigits(s, pos, int(run), year) || !skip(s, pos, u'-') ||
            !readDigits(s, pos, 2, month) || !skip(s, pos, u'-') || !readDigits(s, pos, 2, day))
            return std::nullopt;
    }
    // QDate checks the calendar, so 2025-02-30 or month 13 fails here, and so does year 0, which
    // QDate lacks.
    const QDate date(sign * year, month, day);
    if (!date.isValid())
        return std::nullopt;

    // Time: HH[:mm[:ss[.fraction]]], colons optional, then an optional offset.
    int hour = 0, minute = 0, second = 0, msec = 0;
    bool hasOffset = false;
    int offsetSeconds = 0;
    // Nothing after the date means local midnight, since hour, minute and second stay 0.
    if (pos < s.size()) {
        if (!skip(s, pos, u'T') && !skip(s, pos, u' '))
            return std::nullopt;
        if (!readDigits(s, pos, 2, hour))
            return std::nullopt;
        // save marks the place before an optional colon; if two digits do not follow, the colon is
        // given back, so "10:" ends with a leftover colon and is refused below.
        qsizetype save = pos;
        skip(s, pos, u':');
        if (readDigits(s, pos, 2, minute)) {
            save = pos;
            skip(s, pos, u':');
            if (readDigits(s, pos, 2, second)) {
                if (skip(s, pos, u'.') || skip(s, pos, u',')) {
                    // A fraction needs at least one digit. Its first three give the milliseconds,
                    // padded with zeros, so ".5" gives 500 and ".123456" gives 123; later digits
                    // are skipped without rounding.
                    const qsizetype digits = digitRun(s, pos);
                    if (digits == 0)
                        return std::nullopt;
                    // Keep milliseconds; finer digits are beyond QDateTime.
                    for (qsizetype k = 0; k < 3; ++k)
                        msec = msec * 10 + (k < digits ? s.at(pos + k).unicode() - u'0' : 0);
                    pos += digits;
                }
            } else {
                pos = save;
            }
        } else {
            pos = save;
        }

        // One space is allowed before the zone, as in "2025-03-14 10:00 +02:00".
        skip(s, pos, u' ');
        if (skip(s, pos, u'Z') || skip(s, pos, u'z')) {
            hasOffset = true;
        } else if (pos < s.size() && (s.at(pos) == u'+' || s.at(pos) == u'-')) {
            const int offsetSign = s.at(pos) == u'-' ? -1 : 1;
            ++pos;
            int offsetHours = 0, offsetMinutes = 0;
            if (!readDigits(s, pos, 2, offsetHours))
                return std::nullopt;
            // Offset minutes are optional: "+03" backs up to before any colon and gives 10800
            // seconds, and "+03:00" gives the same.
            const qsizetype beforeMinutes = pos;
            skip(s, pos, u':');
            if (!readDigits(s, pos, 2, offsetMinutes))
                pos = beforeMinutes;
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            hasOffset = true;
            offsetSeconds = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
        }
        // Any character left over rejects the whole text.
        if (pos != s.size())
            return std::nullopt;
    }
    // QTime refuses hour 24, minute 60 and second 60.
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;

    // The writer has six digits for the year; an offset can carry the instant past them,
    // and a value it could not write back is refused here.
    const auto writable = [](const QDate &d) {
        return d.year() >= -kMaxYear && d.year() <= kMaxYear;
    };
    if (hasOffset) {
        // Subtracting the offset turns the written wall time into UTC: 10:00+03:00 becomes 07:00Z.
        const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
        if (!writable(utc.date()))
            return std::nullopt;
        return utc;
    }
    const QDateTime local = localDateTime(date, time);
    if (!local.isValid() || !writable(local.date()))
        return std::nullopt;
    return local;
}

QDateTime localDateTime(const QDate &date, const QTime &time)
{
    QDateTime local(date, time, Qt::LocalTime);
    // A valid result, or invalid input, is returned as it is; only a real date and time that the
    // local zone skips reach the gap handling.
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    // In a gap: read the wall time with the offset in force before the jump.
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    // Reading the wall time with the earlier offset lands it the jump's length later: with a
    // one-hour jump at 02:00, 02:30 becomes 03:30.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

QDateTime parseIsoDateTime(const QString &text)
{
    std::optional<QDateTime> parsed = tryParseIsoDateTime(text);
    if (!parsed)
        throw ParseError(QStringLiteral("not an ISO 8601 date-time"));
    return *parsed;
}

QString formatIsoDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Every spec other than local time is written as its UTC instant with a "Z".
    const bool utc = value.timeSpec() != Qt::LocalTime;
    const QDateTime v = utc ? value.toUTC() : value;
    const QDate d = v.date();
    const QTime t = v.time();
    const int y = d.year();
    // Years 0 to 9999 take four digits and others take a sign and six, so -44 gives "-000044" and
    // 12345 gives "+012345".
    const QString year = (y >= 0 && y <= 9999)
                             ? QString::asprintf("%04d", y)
                             : QString::asprintf("%c%06d", y < 0 ? '-' : '+', y < 0 ? -y : y);
    return year + QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03d%s", d.month(), d.day(),
                                    t.hour(), t.minute(), t.second(), t.msec(), utc ? "Z" : "");
}

QString formatIsoDate(const QDateTime &value)
{
    // Cut from the full text, so a UTC value gives its UTC date, not its local one.
    return formatIsoDateTime(value).section(u'T', 0, 0);
}

} // namespace karvo
