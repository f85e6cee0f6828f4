/*
 * Builds the English and Russian text sets of the task sheets and hands out one of them by
 * language. Each set is filled field by field by its own function in the anonymous namespace, and
 * `of` keeps both as function-local statics, so they are built once, on its first call, and the
 * returned reference stays valid for the rest of the program.
 */
#include "components/sheets/task_sheet_texts.h"

namespace karvo {

namespace {

// Every field declared in TaskSheetTexts gets a value here, in the order of the header.
TaskSheetTexts english()
{
    TaskSheetTexts t;
    t.newTask = QStringLiteral("New task");
    // The prefix carries no number: taskNumber appends it, so 12 gives "Task #12".
    t.taskNumberPrefix = QStringLiteral("Task #");
    t.close = QStringLiteral("Close");

    t.status = QStringLiteral("Status");
    t.title = QStringLiteral("Title");
    t.content = QStringLiteral("Content");
    t.category = QStringLiteral("Category");
    t.date = QStringLiteral("Date");
    t.time = QStringLiteral("Time");

    t.titleHint = QStringLiteral("What needs to be done?");
    t.descriptionHint = QStringLiteral("Task description...");
    t.newItemHint = QStringLiteral("New item...");

    t.todo = QStringLiteral("To do");
    t.inProgress = QStringLiteral("In progress");
    t.done = QStringLiteral("Done");

    t.addChecklist = QStringLiteral("Add checklist");
    t.hideChecklist = QStringLiteral("Hide checklist");
    // The same word as the status chip "Done", but it names another control: the tick box of one
    // checklist item.
    t.itemDone = QStringLiteral("Done");
    t.removeItem = QStringLiteral("Remove item");
    t.addItem = QStringLiteral("Add item");
    t.item = QStringLiteral("Checklist item");

    t.startTime = QStringLiteral("Start time");
    t.endTime = QStringLiteral("End time");
    t.noDate = QStringLiteral("No date");

    t.markImportant = QStringLiteral("Mark as important");
    t.repeat = QStringLiteral("Repeat");
    t.daily = QStringLiteral("Daily");
    t.weekly = QStringLiteral("Weekly");
    t.monthly = QStringLiteral("Monthly");
    t.yearly = QStringLiteral("Yearly");

    t.createTask = QStringLiteral("Create task");
    t.save = QStringLiteral("Save");
    t.deleteTask = QStringLiteral("Delete");
    return t;
}

// The same fields in the same order as the English set; the u-prefixed literals hold the Cyrillic
// text as UTF-16.
TaskSheetTexts russian()
{
    TaskSheetTexts t;
    t.newTask = QStringLiteral(u"Новая задача");
    t.taskNumberPrefix = QStringLiteral(u"Задача #");
    t.close = QStringLiteral(u"Закрыть");

    t.status = QStringLiteral(u"Статус");
    t.title = QStringLiteral(u"Название");
    t.content = QStringLiteral(u"Содержание");
    t.category = QStringLiteral(u"Категория");
    t.date = QStringLiteral(u"Дата");
    t.time = QStringLiteral(u"Время");

    t.titleHint = QStringLiteral(u"Что нужно сделать?");
    t.descriptionHint = QStringLiteral(u"Описание задачи...");
    t.newItemHint = QStringLiteral(u"Новый пункт...");

    t.todo = QStringLiteral(u"К выполнению");
    t.inProgress = QStringLiteral(u"В работе");
    t.done = QStringLiteral(u"Выполнено");

    t.addChecklist = QStringLiteral(u"Добавить чеклист");
    t.hideChecklist = QStringLiteral(u"Скрыть чеклист");
    t.itemDone = QStringLiteral(u"Выполнено");
    t.removeItem = QStringLiteral(u"Удалить пункт");
    t.addItem = QStringLiteral(u"Добавить пункт");
    t.item = QStringLiteral(u"Пункт чеклиста");

    t.startTime = QStringLiteral(u"Начало");
    t.endTime = QStringLiteral(u"Окончание");
    t.noDate = QStringLiteral(u"Без даты");

    t.markImportant = QStringLiteral(u"Пометить важное");
    t.repeat = QStringLiteral(u"Повторять");
    t.daily = QStringLiteral(u"Ежедневно");
    t.weekly = QStringLiteral(u"Еженедельно");
    t.monthly = QStringLiteral(u"Ежемесячно");
    t.yearly = QStringLiteral(u"Ежегодно");

    t.createTask = QStringLiteral(u"Создать задачу");
    t.save = QStringLiteral(u"Сохранить");
    t.deleteTask = QStringLiteral(u"Удалить");
    return t;
}

} // namespace

const TaskSheetTexts &TaskSheetTexts::of(UiLanguage language)
{
    // Both sets are built on the first call, whichever language that call asks for; C++ makes the
    // initialisation of these statics happen once, even with concurrent callers.
    static const TaskSheetTexts en = english();
    static const TaskSheetTexts ru = russian();
    // Only UiLanguage::russian selects the Russian set; every other value falls back to English.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
