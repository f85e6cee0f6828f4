/*
 * Specialises `TaskForm` for creating a task. The constructor gives the form the four preset
 * categories and sets the date and default times, and only then calls `_finishSetup`. The
 * overrides give the header, the category labels and submission. `result()` packs the form's
 * values into ordered JSON, and the static `show` opens the sheet in a modal and completes with
 * that JSON.
 */
#include "components/sheets/add_task_sheet.h"

#include "components/ui/ui_language.h"
#include "components/sheets/task_sheet_texts.h"
#include "theme/theme.h"
#include "theme/theme_modal.h"
#include "utils/category_utils.h"
#include "utils/iso_date.h"

namespace karvo {

AddTaskSheet::AddTaskSheet(const Theme &theme, std::optional<QDateTime> initialDate, Clock &clock,
                           AdaptiveModal *modal, QWidget *parent)
    : TaskForm(TaskFormKind::add, theme, clock, modal, parent)
{
    // Colours are appended in `categoryKeys()` order, so category index i always means key i.
    QList<CategoryColors> colors;
    for (const QString &key : categoryKeys())
        colors.append(categoryPresetColors(key));
    _setCategoryChoices(colors);

    // The clock is read once, for both the default date and the default hours. A given
    // `initialDate` changes only the date. The times still come from now: at 23:40 they become
    // 23:00 and 00:00.
    const QDateTime now = clock.now();
    setDate(initialDate.value_or(now));
    const int hour = now.time().hour();
    setTimeFrom(ClockTime{hour, 0});
    setTimeTo(ClockTime{(hour + 1) % 24, 0});
    // Called last, once the categories, date and times are in place.
    _finishSetup();
}

const QStringList &AddTaskSheet::categoryKeys()
{
    static const QStringList keys{QStringLiteral("work"), QStringLiteral("personal"),
                                  QStringLiteral("home"), QStringLiteral("study")};
    return keys;
}

QString AddTaskSheet::_headerText(const TaskSheetTexts &texts) const
{
    return texts.newTask;
}

QString AddTaskSheet::_categoryLabel(int index, const AppLocalizations &l10n) const
{
    // An index outside 0–3 gives an empty key through `value()`. When no preset is found, the
    // label is empty.
    const CategoryPreset *preset = findCategoryPreset(categoryKeys().value(index));
    if (!preset)
        return {};
    return l10n.isRussian() ? preset->nameRu : preset->nameEn;
}

std::optional<OrderedJson> AddTaskSheet::result() const
{
    const QString title = _trimmedTitle();
    // A blank title means no result. All the other fields may be empty.
    if (title.isEmpty())
        return std::nullopt;
    return OrderedJson::object({
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), _descriptionValue()},
        {QStringLiteral("checklist"), _checklistValue()},
        {QStringLiteral("category_index"), categoryIndex()},
        {QStringLiteral("date"), formatIsoDateTime(date())},
        {QStringLiteral("time_from"), timeFrom().toString()},
        {QStringLiteral("time_to"), timeTo().toString()},
        {QStringLiteral("is_important"), isImportant()},
        {QStringLiteral("is_recurring"), isRecurring()},
        {QStringLiteral("recurrence_rule"), _ruleValue()},
    });
}

void AddTaskSheet::_submit()
{
    // While the title is blank nothing happens and the form stays open.
    if (std::optional<OrderedJson> r = result())
        _closeWith(std::move(*r));
}

QCoro::Task<std::optional<OrderedJson>> AddTaskSheet::show(QWidget *context, const Theme &theme,
                                                           std::optional<QDateTime> initialDate,
                                                           Clock &clock)
{
    ModalOptions options;
    // Only compact windows get a bottom sheet. The modal's name is the localized "new task" text
    // for the language of `context`.
    options.bottomSheet = getDeviceType(context) == DeviceType::compact;
    options.accessibleName = TaskSheetTexts::of(uiLanguageOf(context)).newTask;
    return showAdaptiveModal<OrderedJson>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new AddTaskSheet(theme, initialDate, clock, &modal, modal.panel());
        },
        options);
}

} // namespace karvo
