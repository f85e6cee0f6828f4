/*
 * Fills a TaskForm from an existing task and turns the form back into an update map, or into a
 * delete request, which the modal closes with. The constructor copies the task's fields into the
 * form once, keeping only the task number for the header and the original category id for when no
 * chip is chosen. result builds the map from the form's current values, and _submit closes only
 * when it yields one; _delete closes with the fixed delete request. show wraps a new sheet in an
 * adaptive modal, a bottom sheet on compact devices.
 */
#include "components/sheets/edit_task_sheet.h"

#include "components/ui/ui_language.h"
#include "components/sheets/checklist_editor.h"
#include "components/sheets/sheet_line_edit.h"
#include "components/sheets/description_edit.h"
#include "components/sheets/task_sheet_texts.h"
#include "theme/theme.h"
#include "theme/theme_modal.h"
#include "utils/category_utils.h"

namespace karvo {

namespace {

// The position of the first category with this id; -1 (no chip chosen) when none has it.
int categoryPosition(const QList<TaskCategory> &categories, const std::optional<QString> &id)
{
    // An empty id, or one no category has, gives -1.
    if (id) {
        for (int i = 0; i < categories.size(); ++i) {
            if (categories.at(i).id == *id)
                return i;
        }
    }
    return -1;
}

} // namespace

EditTaskSheet::EditTaskSheet(const Theme &theme, QList<TaskCategory> categories, const Task &task,
                             Clock &clock, AdaptiveModal *modal, QWidget *parent)
    : TaskForm(TaskFormKind::edit, theme, clock, modal, parent), _categories(std::move(categories)),
      _taskNumber(task.taskNumber), _originalCategoryId(task.categoryId)
{
    // One colour set per category, in list order, so chip i stands for _categories[i].
    QList<CategoryColors> colors;
    for (const TaskCategory &category : _categories)
        colors.append(category.colors());
    _setCategoryChoices(colors);

    titleInput()->setText(task.title);
    // A missing description shows as an empty input.
    descriptionInput()->setPlainText(task.description.value_or(QString()));
    // A board column's key reads as "todo" here.
    setStatus(task.status);
    setCategoryIndex(categoryPosition(_categories, task.categoryId));
    // The day as the user sees it: a value that came with an offset is shown in local time.
    // A task without a date or times keeps none unless the user picks one: Save must not
    // invent them.
    if (task.dueDate)
        setDate(task.dueDate->toLocalTime());
    else
        clearDate(clock.now());
    // 09:00 is passed to clearTimes as the starting time; the task's own times are set afterwards,
    // and only when it has them.
    clearTimes(ClockTime{9, 0});
    if (task.timeFrom)
        setTimeFrom(*task.timeFrom);
    if (task.timeTo)
        setTimeTo(*task.timeTo);
    setImportant(task.isImportant);
    setRecurring(task.isRecurring);
    const QString rule = task.recurrenceRule.value_or(QString());
    // A missing or empty rule shows as daily in the form.
    setRecurrenceRule(rule.isEmpty() ? QStringLiteral("daily") : rule);
    checklistEditor()->setItems(task.checklist);
    // The checklist section starts out shown only when the task has items.
    setChecklistShown(!task.checklist.isEmpty());
    _finishSetup();
}

QString EditTaskSheet::dueDateText(const QDate &date)
{
    // For example, 7 March 2024 gives "2024-03-07" and 5 January of the year 987 gives
    // "987-01-05".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString EditTaskSheet::_headerText(const TaskSheetTexts &texts) const
{
    return texts.taskNumber(_taskNumber);
}

QString EditTaskSheet::_categoryLabel(int index, const AppLocalizations &l10n) const
{
    // An out-of-range index, including -1, has an empty label.
    if (index < 0 || index >= _categories.size())
        return {};
    return resolveCatName(&_categories.at(index), l10n);
}

std::optional<OrderedJson> EditTaskSheet::result() const
{
    const QString title = _trimmedTitle();
    // A blank title yields nothing, so _submit leaves the sheet open.
    if (title.isEmpty())
        return std::nullopt;
    // No chip chosen: the task keeps the category it had (none, or one this list lacks).
    const int index = categoryIndex();
    // The range check also rejects -1, so an unchosen chip keeps the original id, which may itself
    // be empty and is then sent as null.
    const OrderedJson categoryId = index >= 0 && index < _categories.size()
                                       ? OrderedJson(_categories.at(index).id)
                                       : OrderedJson(_originalCategoryId);
    // Keys go out in this order; a default OrderedJson stands for null where a date or time is not
    // set.
    return OrderedJson::object({
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), _descriptionValue()},
        {QStringLiteral("checklist"), _checklistValue()},
        {QStringLiteral("category_id"), categoryId},
        {QStringLiteral("status"), taskStatusToString(status())},
        {QStringLiteral("due_date"),
         hasDate() ? OrderedJson(dueDateText(date().date())) : OrderedJson()},
        {QStringLiteral("time_from"),
         hasTimeFrom() ? OrderedJson(timeFrom().toString()) : OrderedJson()},
        {QStringLiteral("time_to"), hasTimeTo() ? OrderedJson(timeTo().toString()) : OrderedJson()},
        {QStringLiteral("is_important"), isImportant()},
        {QStringLiteral("is_recurring"), isRecurring()},
        {QStringLiteral("recurrence_rule"), _ruleValue()},
    });
}

OrderedJson EditTaskSheet::deleteRequest()
{
    return OrderedJson::object({{QStringLiteral("_action"), QStringLiteral("delete")}});
}

void EditTaskSheet::_submit()
{
    // Closes only with a valid update; with a blank title the call does nothing.
    if (std::optional<OrderedJson> r = result())
        _closeWith(std::move(*r));
}

void EditTaskSheet::_delete()
{
    _closeWith(deleteRequest());
}

QCoro::Task<std::optional<OrderedJson>> EditTaskSheet::show(QWidget *context, const Theme &theme,
                                                            QList<TaskCategory> categories,
                                                            Task task, Clock &clock)
{
    ModalOptions options;
    options.bottomSheet = getDeviceType(context) == DeviceType::compact;
    // The modal's accessible name is the task number header in the UI language of context.
    options.accessibleName = TaskSheetTexts::of(uiLanguageOf(context)).taskNumber(task.taskNumber);
    return showAdaptiveModal<OrderedJson>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new EditTaskSheet(theme, categories, task, clock, &modal, modal.panel());
        },
        options);
}

} // namespace karvo
