#pragma once

#include "models/task.h"

#include <QDate>
#include <QHash>
#include <QList>

namespace karvo {

// A task on a day of the calendar: its place in the task list, and whether it is an
// occurrence of a series completed here today (shown as done; the series has moved on).
struct CalendarEntry {
    qsizetype index = 0;
    bool doneHere = false;
};

// Which tasks fall on which calendar day, for the five months around a focused month:
// single tasks on their due day (wherever it is), recurring ones on every occurrence inside
// the window (and on the days of their occurrences completed today). The lists of a day keep
// the order of the task list. Tasks in the trash and tasks without a due date are on no day.
class CalendarEventMap {
public:
    // The map for the window around `focusedDay`'s month (two months either side).
    static CalendarEventMap build(QList<Task> tasks, const QDate &focusedDay,
                                  const DoneOccurrences &doneOccurrences = {});

    QDate windowStart() const { return _windowStart; }
    QDate windowEnd() const { return _windowEnd; }

    const QList<CalendarEntry> &entriesOn(const QDate &day) const;
    // The tasks of a day; an occurrence completed here is a copy whose status is "done".
    QList<Task> tasksOn(const QDate &day) const;
    Task taskOf(const CalendarEntry &entry) const;
    int countOn(const QDate &day) const { return int(entriesOn(day).size()); }
    bool hasRecurringOn(const QDate &day) const;

    // The days of `focusedDay`'s month that hold tasks, in ascending order.
    QList<QDate> monthDays(const QDate &focusedDay) const;

private:
    QList<Task> _tasks;
    QDate _windowStart;
    QDate _windowEnd;
    QList<QList<CalendarEntry>> _window; // by day, from the window's start
    QHash<QDate, QList<CalendarEntry>> _outside;
};

} // namespace karvo
