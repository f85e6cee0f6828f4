#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace karvo {

// The local calendar date of a date-time (a UTC value is converted first). Tasks and days
// are compared by this date, the "yyyy-MM-dd" day key.
QDate localDate(const QDateTime &value);

// Whether a recurring task first due at dueDate has an occurrence on the day that starts at
// dayStart (local midnight). rule is "daily", "weekly", "monthly" or "yearly"; any other
// rule has no occurrences. Nothing falls before the first occurrence. Months without the
// due day of the month, and years without 29 February, are skipped rather than moved to a
// nearby day.
bool recurringFallsOn(const QDateTime &dueDate, const QString &rule, const QDateTime &dayStart);

} // namespace karvo
