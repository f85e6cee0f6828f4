/*
 * Builds a day-to-tasks index for a five-month window and answers per-day queries from it. build
 * sorts each dated task not in the trash either into the window's per-day lists, for every day
 * forEachTaskDay reports between the window's ends, or, for a one-off task due outside the window,
 * into a hash keyed by its due day. Entries hold only an index into the owned task list, so taskOf
 * and tasksOn turn them back into tasks, with an occurrence marked done here becoming a done copy.
 */
#include "screens/calendar/calendar_events.h"

#include "utils/iso_date.h"
#include "utils/recurrence_walk.h"

namespace karvo {

namespace {
const QList<CalendarEntry> kNoEntries;
} // namespace

CalendarEventMap CalendarEventMap::build(QList<Task> tasks, const QDate &focusedDay,
                                         const DoneOccurrences &doneOccurrences)
{
    CalendarEventMap map;
    map._tasks = std::move(tasks);
    const QDate monthStart(focusedDay.year(), focusedDay.month(), 1);
    // The window runs from the first of the month two before the focused one to the last day of
    // the month two after it. For example, a focused day of 2024-05-17 gives 2024-03-01 through
    // 2024-07-31.
    map._windowStart = monthStart.addMonths(-2);
    map._windowEnd = monthStart.addMonths(3).addDays(-1);
    // One list per day, both ends included: March 1 to July 31, 2024 is 153 days.
    map._window.resize(map._windowStart.daysTo(map._windowEnd) + 1);

    const QDate start = map._windowStart;
    const QDate end = map._windowEnd;
    for (qsizetype i = 0; i < map._tasks.size(); ++i) {
        const Task &task = map._tasks.at(i);
        if (task.deletedAt || !task.dueDate)
            continue;
        const QDate due = task.dueDay();
        if (!due.isValid())
            continue;
        // Repeating tasks always go to forEachTaskDay, and so do one-off tasks inside the window.
        // Only one-off tasks beyond the window land in the hash, so their day still answers when
        // it is far from the focused month.
        if (!task.repeats() && (due < start || due > end)) {
            map._outside[due].append({i, false});
            continue;
        }
        forEachTaskDay(task, doneOccurrences.value(task.id), start, end,
                       [&](const QDate &day, bool doneHere) {
                           // A day's slot is its offset from the window start.
                           map._window[start.daysTo(day)].append({i, doneHere});
                       });
    }
    return map;
}

const QList<CalendarEntry> &CalendarEventMap::entriesOn(const QDate &day) const
{
    // An invalid day gets the shared static empty list, so the returned reference stays valid.
    if (!day.isValid())
        return kNoEntries;
    if (day >= _windowStart && day <= _windowEnd)
        return _window.at(_windowStart.daysTo(day));
    const auto it = _outside.constFind(day);
    return it == _outside.constEnd() ? kNoEntries : *it;
}

Task CalendarEventMap::taskOf(const CalendarEntry &entry) const
{
    const Task &task = _tasks.at(entry.index);
    if (!entry.doneHere)
        return task;
    return task.copyWith({.status = TaskStatus::done, .statusRaw = QStringLiteral("done")});
}

QList<Task> CalendarEventMap::tasksOn(const QDate &day) const
{
    QList<Task> result;
    for (const CalendarEntry &entry : entriesOn(day))
        result.append(taskOf(entry));
    return result;
}

bool CalendarEventMap::hasRecurringOn(const QDate &day) const
{
    for (const CalendarEntry &entry : entriesOn(day)) {
        if (_tasks.at(entry.index).isRecurring)
            return true;
    }
    return false;
}

QList<QDate> CalendarEventMap::monthDays(const QDate &focusedDay) const
{
    QList<QDate> days;
    const QDate first(focusedDay.year(), focusedDay.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (!entriesOn(day).isEmpty())
            days.append(day);
    }
    return days;
}

} // namespace karvo
