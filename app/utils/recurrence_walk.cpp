#include "utils/recurrence_walk.h"

namespace karvo {

namespace {

// Whole years and whole months from `first` to `day` by the calendar, the day of the month
// left out. QDate has no year 0, and neither do these counts.
qint64 yearsBetween(const QDate &first, const QDate &day)
{
    qint64 years = qint64(day.year()) - first.year();
    if (first.year() < 0 && day.year() > 0)
        --years;
    else if (first.year() > 0 && day.year() < 0)
        ++years;
    return years;
}

qint64 monthsBetween(const QDate &first, const QDate &day)
{
    return yearsBetween(first, day) * 12 + (day.month() - first.month());
}

// Occurrence n of the series. QDate::addMonths and addYears keep the day number and move a
// day the target month lacks to that month's last day: the month-end rule.
QDate occurrence(const QDate &first, RecurrenceRule rule, qint64 n)
{
    switch (rule) {
    case RecurrenceRule::daily:
        return first.addDays(n);
    case RecurrenceRule::weekly:
        return first.addDays(n * 7);
    case RecurrenceRule::monthly:
        return first.addMonths(int(n));
    case RecurrenceRule::yearly:
        return first.addYears(int(n));
    case RecurrenceRule::none:
        break;
    }
    return n == 0 ? first : QDate();
}

// The number of the last occurrence on or before `day` (day not before first).
qint64 lastIndexUpTo(const QDate &first, RecurrenceRule rule, const QDate &day)
{
    qint64 n = 0;
    switch (rule) {
    case RecurrenceRule::daily:
        return first.daysTo(day);
    case RecurrenceRule::weekly:
        return first.daysTo(day) / 7;
    case RecurrenceRule::monthly:
        n = monthsBetween(first, day);
        break;
    case RecurrenceRule::yearly:
        n = yearsBetween(first, day);
        break;
    case RecurrenceRule::none:
        return 0;
    }
    // Same month (or year) but an earlier day number: the occurrence before it.
    return occurrence(first, rule, n) > day ? n - 1 : n;
}

} // namespace

RecurrenceRule recurrenceRuleFromString(const QString &text)
{
    if (text == u"daily")
        return RecurrenceRule::daily;
    if (text == u"weekly")
        return RecurrenceRule::weekly;
    if (text == u"monthly")
        return RecurrenceRule::monthly;
    if (text == u"yearly")
        return RecurrenceRule::yearly;
    return RecurrenceRule::none;
}

bool occursOn(const QDate &first, RecurrenceRule rule, const QDate &day)
{
    const std::optional<QDate> last = occurrenceOnOrBefore(first, rule, day);
    return last && *last == day;
}

std::optional<QDate> occurrenceOnOrBefore(const QDate &first, RecurrenceRule rule, const QDate &day)
{
    if (!first.isValid() || !day.isValid() || day < first)
        return std::nullopt;
    const QDate last = occurrence(first, rule, lastIndexUpTo(first, rule, day));
    if (!last.isValid())
        return std::nullopt;
    return last;
}

std::optional<QDate> occurrenceAfter(const QDate &first, RecurrenceRule rule, const QDate &day)
{
    if (!first.isValid() || !day.isValid())
        return std::nullopt;
    if (day < first)
        return first;
    if (rule == RecurrenceRule::none)
        return std::nullopt;
    const QDate next = occurrence(first, rule, lastIndexUpTo(first, rule, day) + 1);
    // Past the calendar's range the series ends.
    if (!next.isValid() || next <= day)
        return std::nullopt;
    return next;
}

} // namespace karvo
