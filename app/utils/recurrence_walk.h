#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace karvo {

// The repeat of a recurring task, read from its "recurrence_rule" text.
enum class RecurrenceRule { daily, weekly, monthly, yearly, none };

// "daily", "weekly", "monthly", "yearly" (exact, case-sensitive); none for any other text.
RecurrenceRule recurrenceRuleFromString(const QString &text);

// The occurrence that follows `day`: the next day, 7 days later, the same day number of the
// next month, or the same month and day of the next year; nullopt for RecurrenceRule::none.
// A day number past the end of its month rolls over into the following month, and the walk
// goes on from the rolled-over date: 31 January is followed by 3 March in a common year and
// then by 3 April; 29 February is followed by 1 March of the next year.
std::optional<QDate> nextOccurrence(const QDate &day, RecurrenceRule rule);

// Calls fn(date) for each occurrence of a series that starts on `first` (the due date) and
// falls within [from, to], in order, walking the series one occurrence after another. With
// RecurrenceRule::none the due date counts once. Daily and weekly series skip straight to
// `from` (the same dates as the step-by-step walk, without the steps).
template <typename Fn>
void forEachOccurrence(const QDate &first, RecurrenceRule rule, const QDate &from, const QDate &to,
                       Fn &&fn)
{
    if (!first.isValid() || !from.isValid() || !to.isValid())
        return;
    QDate day = first;
    const qint64 behind = day.daysTo(from);
    if (behind > 0 && rule == RecurrenceRule::daily)
        day = from;
    else if (behind > 0 && rule == RecurrenceRule::weekly)
        day = day.addDays(behind / 7 * 7);
    while (day <= to) {
        if (day >= from)
            fn(day);
        const std::optional<QDate> next = nextOccurrence(day, rule);
        if (!next)
            return;
        day = *next;
    }
}

} // namespace karvo
