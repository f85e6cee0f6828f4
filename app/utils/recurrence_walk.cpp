#include "utils/recurrence_walk.h"

namespace karvo {

namespace {

// The date `day - 1` days after the first of (year, month), with month 13 meaning January of
// the next year: a day number past the month's end spills into the following month.
QDate rolledDate(int year, int month, int day)
{
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    return QDate(year, month, 1).addDays(day - 1);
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

std::optional<QDate> nextOccurrence(const QDate &day, RecurrenceRule rule)
{
    if (!day.isValid())
        return std::nullopt;
    QDate next;
    switch (rule) {
    case RecurrenceRule::daily:
        next = day.addDays(1);
        break;
    case RecurrenceRule::weekly:
        next = day.addDays(7);
        break;
    case RecurrenceRule::monthly:
        next = rolledDate(day.year(), day.month() + 1, day.day());
        break;
    case RecurrenceRule::yearly:
        next = rolledDate(day.year() + 1, day.month(), day.day());
        break;
    case RecurrenceRule::none:
        break;
    }
    // Past the calendar's range (or into its missing year 0) the series ends.
    if (!next.isValid() || next <= day)
        return std::nullopt;
    return next;
}

} // namespace karvo
