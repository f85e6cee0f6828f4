#pragma once

#include "components/sheets/task_form.h"

#include <QCoroTask>
#include <QDateTime>

#include <optional>

namespace karvo {

// The form for a new task. It talks to no server: it closes with the values as a map and
// the caller creates the task. The result's keys, in order:
//   "title"            the title, trimmed (never empty)
//   "description"      the description, trimmed, or null when that is empty
//   "checklist"        [{"text", "done"}, …] in order, or null without items
//   "category_index"   the chosen position among the four fixed categories (0–3); the
//                      caller maps it to the account's category at that position
//   "date"             the chosen day as ISO 8601 local date-time text (the time of day it
//                      was set with; local midnight once picked), "yyyy-MM-ddTHH:mm:ss.zzz"
//   "time_from"        "HH:mm"
//   "time_to"          "HH:mm" (not checked against the start)
//   "is_important"     boolean
//   "is_recurring"     boolean
//   "recurrence_rule"  "daily", "weekly", "monthly" or "yearly" while recurring, else null
class AddTaskSheet : public TaskForm {
    Q_OBJECT
public:
    // Without initialDate the sheet opens on the clock's current date and time; the times
    // start at the current hour and the hour after it (23 wraps to 0).
    AddTaskSheet(const Theme &theme, std::optional<QDateTime> initialDate = std::nullopt,
                 Clock &clock = Clock::system(), AdaptiveModal *modal = nullptr,
                 QWidget *parent = nullptr);

    // Shows the sheet over the window of `context` (a bottom sheet in a compact window) and
    // completes with the result, or with nothing when it is closed otherwise (its close
    // button, Escape, a click outside).
    static QCoro::Task<std::optional<OrderedJson>>
    show(QWidget *context, const Theme &theme, std::optional<QDateTime> initialDate = std::nullopt,
         Clock &clock = Clock::system());

    // The result for the values now in the form; nothing while the title is blank.
    std::optional<OrderedJson> result() const;

    // The four fixed category choices: preset keys, in order.
    static const QStringList &categoryKeys();

protected:
    QString _headerText(const TaskSheetTexts &texts) const override;
    QString _categoryLabel(int index, const AppLocalizations &l10n) const override;
    void _submit() override;
};

} // namespace karvo
