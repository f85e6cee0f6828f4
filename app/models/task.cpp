/*
 * Decodes tasks and their checklists from server JSON, encodes them back in the record's key
 * order, and answers date questions for day views. fromJson relies on parseChecklist and readTime
 * for fields with looser wire forms. Status is kept both as the received string and as the enum
 * derived from it. Repeating tasks are resolved through the rule and occurrence helpers of the
 * recurrence walk, and onDay stamps occurrenceDay so that isOverdue later judges that single
 * occurrence.
 */
#include "models/task.h"

#include "models/json_fields.h"
#include "utils/iso_date.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace karvo {
namespace {

// Wire strings of the three known statuses, shared by the decoder and taskStatusToString.
const QString kTodo = QStringLiteral("todo");
const QString kInProgress = QStringLiteral("in_progress");
const QString kDone = QStringLiteral("done");

// The checklist may come as an array or as JSON text holding one (older servers encode
// it). Text that does not decode gives an empty list rather than losing the task.
QList<ChecklistItem> parseChecklist(const QJsonValue &value)
{
    QList<ChecklistItem> items;
    if (value.isString()) {
        const QString text = value.toString();
        // Empty text means no checklist.
        if (text.isEmpty())
            return {};
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Malformed text, or text whose top level is not an array, gives an empty checklist rather
        // than an error.
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            return {};
        try {
            for (const QJsonValue &element : doc.array()) {
                // A single non-object element discards the whole list, so a partly valid string
                // never yields a partial checklist.
                if (!element.isObject())
                    return {};
                items.append(ChecklistItem::fromJson(element.toObject()));
            }
        } catch (const ParseError &) {
            return {};
        }
        return items;
    }
    // A real array is strict: any bad element makes the whole task fail.
    if (value.isArray()) {
        try {
            for (const QJsonValue &element : value.toArray()) {
                if (!element.isObject())
                    throw ParseError::forKey(QStringLiteral("checklist"));
                items.append(ChecklistItem::fromJson(element.toObject()));
            }
        } catch (const ParseError &) {
            // Rethrown so the reported key is "checklist" even when ChecklistItem::fromJson failed
            // on its own "text" key.
            throw ParseError::forKey(QStringLiteral("checklist"));
        }
        return items;
    }
    // A missing or null value, or one of any other type such as a number or object, gives an empty
    // checklist without error.
    return {};
}

std::optional<ClockTime> readTime(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A missing or null value means no time.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ParseError::forKey(key);
    // The rethrow replaces whatever ParseError _parseTime raised with one naming this key, e.g.
    // "time_from".
    try {
        return Task::_parseTime(value.toString());
    } catch (const ParseError &) {
        throw ParseError::forKey(key);
    }
}

} // namespace

TaskStatus taskStatusFromString(const QString &text)
{
    if (text == kInProgress)
        return TaskStatus::inProgress;
    if (text == kDone)
        return TaskStatus::done;
    return TaskStatus::todo;
}

QString taskStatusToString(TaskStatus status)
{
    switch (status) {
    case TaskStatus::inProgress:
        return kInProgress;
    case TaskStatus::done:
        return kDone;
    case TaskStatus::todo:
        break;
    }
    return kTodo;
}

ChecklistItem ChecklistItem::fromJson(const QJsonObject &json)
{
    return {json::requireString(json, QStringLiteral("text")),
            json::boolOr(json, QStringLiteral("done"), false)};
}

QJsonObject ChecklistItem::toJson() const
{
    return toOrderedJson().toJsonObject();
}

OrderedJson ChecklistItem::toOrderedJson() const
{
    return OrderedJson::object({{QStringLiteral("text"), text}, {QStringLiteral("done"), done}});
}

Task Task::fromJson(const QJsonObject &json)
{
    Task task;
    task.id = json::requireString(json, QStringLiteral("id"));
    task.userId = json::requireString(json, QStringLiteral("user_id"));
    task.categoryId = json::optionalString(json, QStringLiteral("category_id"));
    task.title = json::requireString(json, QStringLiteral("title"));
    task.description = json::optionalString(json, QStringLiteral("description"));
    task.checklist = parseChecklist(json.value(QStringLiteral("checklist")));
    task.taskNumber = json::requireInt(json, QStringLiteral("task_number"));
    // A task without a status string is a plain to-do.
    task.statusRaw = json::stringOr(json, QStringLiteral("status"), kTodo);
    task.status = taskStatusFromString(task.statusRaw);
    task.isImportant = json::boolOr(json, QStringLiteral("is_important"), false);
    task.dueDate = json::optionalDateTime(json, QStringLiteral("due_date"));
    task.timeFrom = readTime(json, QStringLiteral("time_from"));
    task.timeTo = readTime(json, QStringLiteral("time_to"));
    task.isRecurring = json::boolOr(json, QStringLiteral("is_recurring"), false);
    task.recurrenceRule = json::optionalString(json, QStringLiteral("recurrence_rule"));
    task.deletedAt = json::optionalDateTime(json, QStringLiteral("deleted_at"));
    task.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    task.updatedAt = json::requireDateTime(json, QStringLiteral("updated_at"));
    return task;
}

void Task::shareTextsWith(const Task &other)
{
    const auto share = [](QString &mine, const QString &theirs) {
        // Only equal but separately stored strings are replaced; the assignment shares other's
        // data under Qt's implicit sharing, so contents never change, only storage.
        if (mine == theirs && !mine.isSharedWith(theirs))
            mine = theirs;
    };
    share(userId, other.userId);
    share(statusRaw, other.statusRaw);
    // Optional texts are shared only when both hold a value.
    if (categoryId && other.categoryId)
        share(*categoryId, *other.categoryId);
    if (recurrenceRule && other.recurrenceRule)
        share(*recurrenceRule, *other.recurrenceRule);
}

QJsonObject Task::toJson() const
{
    return toOrderedJson().toJsonObject();
}

OrderedJson Task::toOrderedJson() const
{
    OrderedJson items = OrderedJson::array();
    for (const ChecklistItem &item : checklist)
        items.append(item.toOrderedJson());
    QJsonValue due = QJsonValue::Null;
    // An invalid dueDate is encoded as null, like an absent one.
    if (dueDate && dueDate->isValid())
        due = formatIsoDate(*dueDate);
    return OrderedJson::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("category_id"), categoryId},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("checklist"), items},
        {QStringLiteral("task_number"), taskNumber},
        {QStringLiteral("status"), statusRaw},
        {QStringLiteral("is_important"), isImportant},
        {QStringLiteral("due_date"), due},
        {QStringLiteral("time_from"), _formatTime(timeFrom)},
        {QStringLiteral("time_to"), _formatTime(timeTo)},
        {QStringLiteral("is_recurring"), isRecurring},
        {QStringLiteral("recurrence_rule"), recurrenceRule},
        {QStringLiteral("deleted_at"), json::dateTimeOrNull(deletedAt)},
        {QStringLiteral("created_at"), json::dateTimeOrNull(createdAt)},
        {QStringLiteral("updated_at"), json::dateTimeOrNull(updatedAt)},
    });
}

Task Task::copyWith(const Changes &changes) const
{
    Task copy = *this;
    // Each change applies only when set, and status and statusRaw are independent: a caller
    // changing one passes the other too, or the two disagree.
    if (changes.status)
        copy.status = *changes.status;
    if (changes.statusRaw)
        copy.statusRaw = *changes.statusRaw;
    // An empty change means keep, so copyWith can set deletedAt but cannot clear it.
    if (changes.deletedAt)
        copy.deletedAt = *changes.deletedAt;
    return copy;
}

bool Task::isOverdue(const Clock &clock) const
{
    if (!dueDate || status == TaskStatus::done)
        return false;
    const QDateTime now = clock.now().toLocalTime();
    // Minutes since local midnight, e.g. 14:05 gives 845, compared against
    // ClockTime::minutesOfDay.
    const int nowMinutes = now.time().hour() * 60 + now.time().minute();
    // Only the time of day decides within the task's own day: a start still ahead wins,
    // otherwise an end already past makes it late.
    const auto endedToday = [&] {
        // With timeTo 13:30 (810) at 14:05 (845), 845 > 810 makes it late; without timeTo it is
        // never late within the day.
        if (timeFrom && timeFrom->minutesOfDay() > nowMinutes)
            return false;
        return timeTo && nowMinutes > timeTo->minutesOfDay();
    };
    if (repeats()) {
        // A series is late only for today's occurrence, never for a day it has left
        // behind (it would stay late for ever) nor for one still to come.
        const QDate today = now.date();
        // A copy that onDay stamped for another day is never late; an unstamped series is judged
        // by today's occurrence.
        if (occurrenceDay && *occurrenceDay != today)
            return false;
        return occursOn(today) && endedToday();
    }
    // A single task is late when its due moment lies before today's local midnight; the same-day
    // time check applies only when dueDate equals that midnight exactly.
    const QDateTime today = localMidnight(now.date());
    if (*dueDate < today)
        return true;
    if (*dueDate != today)
        return false;
    return endedToday();
}

RecurrenceRule Task::repeatRule() const
{
    // recurrence_rule is ignored unless isRecurring is set; a missing rule text is passed as an
    // empty string.
    return isRecurring ? recurrenceRuleFromString(recurrenceRule.value_or(QString()))
                       : RecurrenceRule::none;
}

bool Task::repeats() const
{
    // A due date is required as the anchor of the series.
    return dueDate && repeatRule() != RecurrenceRule::none;
}

QDate Task::dueDay() const
{
    return dueDate ? localDate(*dueDate) : QDate();
}

bool Task::occursOn(const QDate &day) const
{
    if (!dueDate)
        return false;
    // The karvo:: qualifier selects the free function rather than this member.
    return karvo::occursOn(dueDay(), repeatRule(), day);
}

QDate Task::currentOccurrence(const QDate &today) const
{
    const QDate due = dueDay();
    if (!repeats())
        return due;
    // Falls back to the due day when no occurrence lies on or before today, e.g. a series starting
    // next Monday seen on the Friday before.
    return occurrenceOnOrBefore(due, repeatRule(), today).value_or(due);
}

Task Task::onDay(const QDate &day, bool doneThere) const
{
    // A single task is returned unchanged, without occurrenceDay, so the overdue rule judges it by
    // its due date.
    if (!repeats())
        return *this;
    Task copy = *this;
    copy.occurrenceDay = day;
    if (doneThere) {
        copy.status = TaskStatus::done;
        // statusRaw is updated with the enum so the encoded form agrees.
        copy.statusRaw = taskStatusToString(TaskStatus::done);
    }
    return copy;
}

std::optional<ClockTime> Task::_parseTime(const std::optional<QString> &text)
{
    // Null passes through as no time.
    if (!text)
        return std::nullopt;
    return ClockTime::fromString(*text);
}

std::optional<QString> Task::_formatTime(const std::optional<ClockTime> &value)
{
    if (!value)
        return std::nullopt;
    return value->toString();
}

} // namespace karvo
