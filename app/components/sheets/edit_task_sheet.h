#pragma once

#include "components/sheets/task_form.h"
#include "models/category.h"
#include "models/task.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace karvo {

// The form that changes or deletes an existing task: the add sheet's fields plus the status,
// the account's own categories, checklist items edited in place, and Delete. It talks to no
// server: it closes with one of two maps and the caller applies it.
//
// The delete request: {"_action": "delete"} (Delete asks no confirmation).
// The update, ready to send as the task's changes, keys in order:
//   "title"            trimmed (never empty)
//   "description"      trimmed, or null when that is empty
//   "checklist"        [{"text", "done"}, …] in order, or null without items
//   "category_id"      the id of the chosen category, or null when the list has none there
//   "status"           "todo", "in_progress" or "done"
//   "due_date"         year "-" month "-" day, month and day two digits
//   "time_from"        "HH:mm"
//   "time_to"          "HH:mm"
//   "is_important"     boolean
//   "is_recurring"     boolean (always sent, so that recurrence can be switched off)
//   "recurrence_rule"  the rule while recurring, else null
class EditTaskSheet : public TaskForm {
    Q_OBJECT
public:
    // The values come from the task once, now; later changes of the task do not reach the
    // open sheet. A task without times opens with 09:00–10:00, one without a due date on
    // the clock's current date, one whose category is not in the list (or has none) with
    // the first category, one whose status is a board column's key with "To do".
    EditTaskSheet(const Theme &theme, QList<TaskCategory> categories, const Task &task,
                  Clock &clock = Clock::system(), AdaptiveModal *modal = nullptr,
                  QWidget *parent = nullptr);

    // Shows the sheet over the window of `context` (a bottom sheet in a compact window) and
    // completes with the update or the delete request, or with nothing when it is closed
    // otherwise (its close button, Escape, a click outside).
    static QCoro::Task<std::optional<OrderedJson>> show(QWidget *context, const Theme &theme,
                                                        QList<TaskCategory> categories, Task task,
                                                        Clock &clock = Clock::system());

    // The update for the values now in the form; nothing while the title is blank.
    std::optional<OrderedJson> result() const;
    static OrderedJson deleteRequest();

    // "yyyy-M-d" with month and day padded to two digits and the year as it is.
    static QString dueDateText(const QDate &date);

protected:
    QString _headerText(const TaskSheetTexts &texts) const override;
    QString _categoryLabel(int index, const AppLocalizations &l10n) const override;
    void _submit() override;
    void _delete() override;

private:
    const QList<TaskCategory> _categories;
    const int _taskNumber;
    const std::optional<QString> _originalCategoryId;
};

} // namespace karvo
