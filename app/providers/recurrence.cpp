/*
 * Tells whether a recurring task has an occurrence on a given day, comparing local calendar dates,
 * not times.
 */
#include "providers/recurrence.h"

#include "utils/recurrence_walk.h"

namespace karvo {

bool recurringFallsOn(const QDateTime &dueDate, const QString &rule, const QDateTime &dayStart)
{
    const RecurrenceRule repeat = recurrenceRuleFromString(rule);
    if (!dueDate.isValid() || repeat == RecurrenceRule::none)
        return false;
    return occursOn(localDate(dueDate), repeat, localDate(dayStart));
}

} // namespace karvo
