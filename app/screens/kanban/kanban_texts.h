#pragma once

#include "components/ui/ui_language.h"

#include <QString>
#include <QStringList>

namespace karvo {

// Every text of the board and its column dialogs in one language.
struct KanbanTexts {
    QString todo;
    QString inProgress;
    QString done;
    QString createSection;
    QString noTasks;
    QString task;
    QString moveTo;
    QString cardCount; // accessible name of a column's header: "%1, %2" (title, task count)
    QString addTaskTo; // accessible name of a column's "Task" link, "Add task to %1"
    QString cardKeys;  // accessible description of the cards: the keys that move them
    // Dialogs.
    QString newSection;
    QString columnSettings;
    QString name;
    QString newSectionHint;
    QString columnNameHint;
    QString color;
    QString create;
    QString save;
    QString remove;
    QString close;
    QStringList colorNames; // accessible names of the eight colour circles, in their order

    static const KanbanTexts &of(UiLanguage language);
    // "1 task", "5 tasks"; "1 задача", "3 задачи", "5 задач".
    static QString taskCount(int count, UiLanguage language);
};

} // namespace karvo
