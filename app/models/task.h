#pragma once

#include "models/clock_time.h"
#include "models/parse_error.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"
#include "utils/recurrence_walk.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace karvo {

enum class TaskStatus { todo, inProgress, done };

// The value whose wire string ("todo", "in_progress", "done") equals text exactly;
// todo for any other text (custom board columns among them).
TaskStatus taskStatusFromString(const QString &text);
QString taskStatusToString(TaskStatus status);

// Completed tasks travel in pages of this many: the "limit" the completed list is asked
// with, and the size of a page after which more may follow.
inline constexpr int kCompletedPageSize = 20;

// One line of a task's checklist: {"text": …, "done": …}.
struct ChecklistItem {
    QString text;
    bool done = false;

    // "text" is required; "done" defaults to false. Throws ParseError.
    static ChecklistItem fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;

    bool operator==(const ChecklistItem &) const = default;
};

// A task as the server sends it. A value type: change a task by making a new one
// (copyWith), never through a shared instance. Tasks are matched by id, not compared whole.
struct Task {
    QString id;
    QString userId;
    std::optional<QString> categoryId;
    QString title;
    std::optional<QString> description;
    QList<ChecklistItem> checklist;
    int taskNumber = 0;
    TaskStatus status = TaskStatus::todo;
    QString statusRaw = QStringLiteral("todo"); // the status string as received
    bool isImportant = false;
    std::optional<QDateTime> dueDate;
    std::optional<ClockTime> timeFrom;
    std::optional<ClockTime> timeTo;
    bool isRecurring = false;
    std::optional<QString> recurrenceRule;
    std::optional<QDateTime> deletedAt;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Not part of the record: set on the copy a day view shows for one occurrence of a
    // repeating task (onDay), so that the overdue rule judges that occurrence.
    std::optional<QDate> occurrenceDay;

    // Throws ParseError naming the key at fault.
    static Task fromJson(const QJsonObject &json);
    // Takes other's copy of each text the two hold equal (the account, the status, the
    // category, the rule), so that a long list holds one copy of each instead of thousands.
    void shareTextsWith(const Task &other);
    // The JSON form; QJsonObject sorts its keys, toOrderedJson()/toJsonBytes() keep the
    // record's key order.
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;
    QByteArray toJsonBytes() const { return toOrderedJson().toJsonBytes(); }

    // The members copyWith may change; an empty optional keeps the current value.
    struct Changes {
        std::optional<TaskStatus> status = std::nullopt;
        std::optional<QString> statusRaw = std::nullopt;
        std::optional<QDateTime> deletedAt = std::nullopt;
    };
    // e.g. task.copyWith({.deletedAt = now})
    Task copyWith(const Changes &changes) const;

    // A single task: past its day, or due today and past its end time. A repeating task:
    // only while today's occurrence has ended (past its end time) and is not done; so never
    // on another day, and never for a series without an end time. Never when done.
    bool isOverdue(const Clock &clock = Clock::system()) const;

    // The rule of "recurrence_rule" (none for a task that is not recurring).
    RecurrenceRule repeatRule() const;
    // Recurring with one of the four rules and a due date: a series of occurrences. (A
    // recurring task with another rule is a single task on its due date.)
    bool repeats() const;
    // The local date of dueDate; invalid without one.
    QDate dueDay() const;
    // Whether the task shows on day: a single task on its due day, a series on each
    // occurrence from its due day on (month-end rule: utils/recurrence_walk.h).
    bool occursOn(const QDate &day) const;
    // The series' latest occurrence on or before today, or its first one when it starts
    // later: the occurrence a list without days stands for. The due day for a single task.
    QDate currentOccurrence(const QDate &today) const;
    // How the task shows on day: a series as that occurrence (occurrenceDay set), done when
    // doneThere (completed on this device, the series having moved on).
    Task onDay(const QDate &day, bool doneThere = false) const;

    // "HH:mm" conversions; both pass null through. _parseTime throws ParseError.
    static std::optional<ClockTime> _parseTime(const std::optional<QString> &text);
    static std::optional<QString> _formatTime(const std::optional<ClockTime> &value);
};

// Occurrences of series completed on this device today, by task id: each shows as done on
// its day although the series has moved on to its next occurrence.
using DoneOccurrences = QHash<QString, QList<QDate>>;

// Calls fn(day, done) for each day within [from, to] on which the task shows: a single task
// on its due day, a series on each occurrence, and on each of doneDays (done). Tasks without
// a due date or in the trash show on no day.
template <typename Fn>
void forEachTaskDay(const Task &task, const QList<QDate> &doneDays, const QDate &from,
                    const QDate &to, Fn &&fn)
{
    if (!task.dueDate || task.deletedAt)
        return;
    const QDate due = task.dueDay();
    if (!task.repeats()) {
        if (due >= from && due <= to)
            fn(due, false);
        return;
    }
    for (const QDate &day : doneDays) {
        if (day >= from && day <= to && !task.occursOn(day))
            fn(day, true);
    }
    forEachOccurrence(due, task.repeatRule(), from, to,
                      [&](const QDate &day) { fn(day, doneDays.contains(day)); });
}

} // namespace karvo
