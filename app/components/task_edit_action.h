#pragma once

#include "models/task.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

namespace karvo {

class CategoryProvider;
class TaskProvider;
class Theme;

// The edit action the task lists share: opens the edit sheet over `context` with the
// categories and the task, then applies the answer through the task state (a delete request
// moves the task to the trash, anything else updates it). Nothing happens when the sheet is
// closed without an answer. The state objects and the theme outlive every view.
QCoro::Task<void> editTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                    TaskProvider *tasks, const CategoryProvider *categories,
                                    Task task);

} // namespace karvo
