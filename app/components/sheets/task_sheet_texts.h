#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the add and edit task sheets in one language; `of` gives the English or the
// Russian set.
struct TaskSheetTexts {
    // Headers.
    QString newTask;          // "New task"
    QString taskNumberPrefix; // "Task #", followed by the task's number
    QString close;            // the close button's name

    // Field labels.
    QString status;
    QString title;
    QString content;
    QString category;
    QString date;
    QString time;

    // Hints.
    QString titleHint;       // "What needs to be done?"
    QString descriptionHint; // "Task description..."
    QString newItemHint;     // "New item..."

    // Status chips.
    QString todo;
    QString inProgress;
    QString done;

    // Checklist.
    QString addChecklist;
    QString hideChecklist;
    QString itemDone;   // name of an item's tick box
    QString removeItem; // name of an item's remove button
    QString addItem;    // name of the arrow that adds the new item
    QString item;       // name of an item's text input

    // Times (names of the two time buttons, which show only the time).
    QString startTime;
    QString endTime;
    QString noDate; // the date button of a task without a date

    // Toggles and rules.
    QString markImportant;
    QString repeat;
    QString daily;
    QString weekly;
    QString monthly;
    QString yearly;

    // Actions.
    QString createTask;
    QString save;
    QString deleteTask;

    QString taskNumber(int number) const { return taskNumberPrefix + QString::number(number); }

    static const TaskSheetTexts &of(UiLanguage language);
};

} // namespace karvo
