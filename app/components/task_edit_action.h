#pragma once

#include "models/category.h"
#include "models/task.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

namespace karvo {

class CategoryProvider;
class TaskProvider;
class Theme;

// The task map sent to the task state for an add sheet's result: "title", "category_id"
// (the category at the result's "category_index", or null past the list's end),
// "due_date" ("yyyy-MM-dd"), "time_from", "time_to", "is_important", then "description"
// and "checklist" when the result has them, and "is_recurring" with "recurrence_rule"
// only for a recurring task.
OrderedJson taskMapFromAddSheet(const OrderedJson &result, const QList<TaskCategory> &categories);

// Whether a sheet's answer lets a task repeat.
enum class Repeat { allowed, never };

// The add action the screens share: opens the add sheet over `context` for `date` (the
// sheet's default day when none), then creates the task through the task state; with
// Repeat::never it is created as a single task whatever the sheet says. True when a task was
// created; false when the sheet was closed without an answer or `context` went away.
QCoro::Task<bool> addTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                   TaskProvider *tasks, const CategoryProvider *categories,
                                   std::optional<QDateTime> date, Repeat repeat = Repeat::allowed);

// The edit action the screens share: opens the edit sheet over `context` with the categories
// and the task, then applies the answer through the task state (a delete request moves the
// task to the trash, anything else updates it). True when the answer was applied; nothing
// happens when the sheet is closed without an answer or `context` went away. The state
// objects and the theme outlive every view.
QCoro::Task<bool> editTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                    TaskProvider *tasks, const CategoryProvider *categories,
                                    Task task);

} // namespace karvo
