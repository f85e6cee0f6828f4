#include "providers/recurrence.h"

namespace karvo {

QDate localDate(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime)
        return value.date();
    return value.toLocalTime().date();
}

bool recurringFallsOn(const QDateTime &dueDate, const QString &rule, const QDateTime &dayStart)
{
    if (!dueDate.isValid() || dayStart < dueDate)
        return false;
    if (rule == u"daily")
        return true;
    const QDate due = localDate(dueDate);
    const QDate day = localDate(dayStart);
    if (rule == u"weekly")
        return due.daysTo(day) % 7 == 0;
    if (rule == u"monthly")
        return day.day() == due.day();
    if (rule == u"yearly")
        return day.month() == due.month() && day.day() == due.day();
    return false;
}

} // namespace karvo
