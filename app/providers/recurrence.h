#pragma once

#include "utils/iso_date.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace karvo {

// Whether a recurring task first due at dueDate has an occurrence on the day that starts at
// dayStart (local midnight). rule is "daily", "weekly", "monthly" or "yearly"; any other
// rule has no occurrences. Nothing falls before the first occurrence; a month without the
// due day of the month has the occurrence on its last day (see utils/recurrence_walk.h).
bool recurringFallsOn(const QDateTime &dueDate, const QString &rule, const QDateTime &dayStart);

} // namespace karvo
