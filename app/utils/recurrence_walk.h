#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace karvo {

// The repeat of a recurring task, read from its "recurrence_rule" text.
enum class RecurrenceRule { daily, weekly, monthly, yearly, none };

// "daily", "weekly", "monthly", "yearly" (exact, case-sensitive); none for any other text.
RecurrenceRule recurrenceRuleFromString(const QString &text);

// The dates of a series that starts on `first` (its due date). Every occurrence is counted
// from `first`, never from the occurrence before it: a monthly series keeps its day number,
// and a month that lacks it has the occurrence on its last day (31 January, 28 or 29
// February, 31 March, 30 April, …); a yearly series from 29 February falls on 28 February in
// common years. With RecurrenceRule::none, `first` is the only occurrence. Nothing falls
// before `first`.

// Whether the series has an occurrence on `day`.
bool occursOn(const QDate &first, RecurrenceRule rule, const QDate &day);

// The first occurrence after `day` (`first` itself when day is before it); nullopt when there
// is none (no rule, or past the calendar's range).
std::optional<QDate> occurrenceAfter(const QDate &first, RecurrenceRule rule, const QDate &day);

// The last occurrence on or before `day`; nullopt when the series starts after it.
std::optional<QDate> occurrenceOnOrBefore(const QDate &first, RecurrenceRule rule,
                                          const QDate &day);

// Calls fn(date) for each occurrence within [from, to], in order. The walk starts at `from`
// however long ago the series began.
template <typename Fn>
void forEachOccurrence(const QDate &first, RecurrenceRule rule, const QDate &from, const QDate &to,
                       Fn &&fn)
{
    if (!first.isValid() || !from.isValid() || !to.isValid())
        return;
    std::optional<QDate> day = from <= first ? std::optional<QDate>(first)
                                             : occurrenceAfter(first, rule, from.addDays(-1));
    while (day && *day <= to) {
        fn(*day);
        day = occurrenceAfter(first, rule, *day);
    }
}

} // namespace karvo
