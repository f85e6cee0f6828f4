#include "components/task_edit_action.h"

#include "components/sheets/edit_task_sheet.h"
#include "providers/category_provider.h"
#include "providers/task_provider.h"

namespace karvo {

QCoro::Task<void> editTaskWithSheet(QPointer<QWidget> context, const Theme *theme,
                                    TaskProvider *tasks, const CategoryProvider *categories,
                                    Task task)
{
    if (!context)
        co_return;
    const std::optional<OrderedJson> result = co_await EditTaskSheet::show(
        context, *theme, categories->categories(), task, tasks->clock());
    if (!result)
        co_return;
    if (result->value(QStringLiteral("_action")).scalar().toString() == u"delete")
        co_await tasks->deleteTask(task.id);
    else
        co_await tasks->updateTask(task.id, *result);
}

} // namespace karvo
