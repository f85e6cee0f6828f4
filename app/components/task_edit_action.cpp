/*
 * Turns the add and edit sheets' answers into task-state calls. The add path awaits the add sheet,
 * rewrites its answer into a task map and creates the task; the edit path awaits the edit sheet
 * and then either deletes or updates the task. Both coroutines check the widget pointer again
 * after the await, because the widget may be destroyed while the sheet is open.
 */
#include "components/task_edit_action.h"

#include "components/sheets/add_task_sheet.h"
#include "components/sheets/edit_task_sheet.h"
#include "providers/category_provider.h"
#include "providers/task_provider.h"

namespace karvo {

OrderedJson taskMapFromAddSheet(const OrderedJson &result, const QList<TaskCategory> &categories)
{
    // -1 is the fallback for a missing index, and it fails the range check below, as does an index
    // past the list's end (index 2 with two categories), so categoryId stays empty and goes into
    // the map as null.
    const int index = result.value(QStringLiteral("category_index")).scalar().toInt(-1);
    std::optional<QString> categoryId;
    if (index >= 0 && index < categories.size())
        categoryId = categories.at(index).id;
    // The sheet's date is parsed as ISO text with milliseconds, and only its calendar day reaches
    // "due_date"; the time of day is dropped.
    const QDateTime date = QDateTime::fromString(
        result.value(QStringLiteral("date")).scalar().toString(), Qt::ISODateWithMs);
    OrderedJson map = OrderedJson::object();
    map.insert(QStringLiteral("title"), result.value(QStringLiteral("title")));
    map.insert(QStringLiteral("category_id"), categoryId);
    map.insert(QStringLiteral("due_date"), EditTaskSheet::dueDateText(date.date()));
    map.insert(QStringLiteral("time_from"), result.value(QStringLiteral("time_from")));
    map.insert(QStringLiteral("time_to"), result.value(QStringLiteral("time_to")));
    map.insert(QStringLiteral("is_important"), result.value(QStringLiteral("is_important")));
    // Copied only when present, so an absent description or checklist is left out of the map
    // rather than sent as null.
    for (const QString key : {QStringLiteral("description"), QStringLiteral("checklist")}) {
        const OrderedJson value = result.value(key);
        if (!value.isNull())
            map.insert(key, value);
    }
    // A non-recurring answer carries neither recurrence key.
    if (result.value(QStringLiteral("is_recurring")).scalar().toBool()) {
        map.insert(QStringLiteral("is_recurring"), true);
        map.insert(QStringLiteral("recurrence_rule"),
                   result.value(QStringLiteral("recurrence_rule")));
    }
    return map;
}

QCoro::Task<bool> addTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                   TaskProvider *tasks, const CategoryProvider *categories,
                                   std::optional<QDateTime> date, Repeat repeat)
{
    if (!context)
        co_return false;
    std::optional<OrderedJson> result =
        co_await AddTaskSheet::show(context, *theme, date, tasks->clock());
    // Either the widget died while the sheet was awaited, or the sheet was closed without an
    // answer (an empty optional).
    if (!context || !result)
        co_return false;
    // Overwriting the flag makes taskMapFromAddSheet skip both recurrence keys, whatever rule the
    // sheet returned.
    if (repeat == Repeat::never)
        result->insert(QStringLiteral("is_recurring"), false);
    co_await tasks->createTask(taskMapFromAddSheet(*result, categories->categories()));
    co_return true;
}

QCoro::Task<bool> editTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                    TaskProvider *tasks, const CategoryProvider *categories,
                                    Task task)
{
    if (!context)
        co_return false;
    const std::optional<OrderedJson> result = co_await EditTaskSheet::show(
        context, *theme, categories->categories(), task, tasks->clock());
    if (!context || !result)
        co_return false;
    // The sheet marks a delete with an "_action" of "delete"; any other answer is passed whole to
    // updateTask.
    if (result->value(QStringLiteral("_action")).scalar().toString() == u"delete")
        co_await tasks->deleteTask(task.id);
    else
        co_await tasks->updateTask(task.id, *result);
    co_return true;
}

} // namespace karvo
