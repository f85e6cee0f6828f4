#pragma once

#include "models/clock_time.h"
#include "models/parse_error.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QDateTime>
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

    // Throws ParseError naming the key at fault.
    static Task fromJson(const QJsonObject &json);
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

    // Past its day, or due today and past its end time; never when done.
    bool isOverdue(const Clock &clock = Clock::system()) const;

    // "HH:mm" conversions; both pass null through. _parseTime throws ParseError.
    static std::optional<ClockTime> _parseTime(const std::optional<QString> &text);
    static std::optional<QString> _formatTime(const std::optional<ClockTime> &value);
};

} // namespace karvo
