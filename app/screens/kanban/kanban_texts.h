#pragma once

#include "components/ui/ui_language.h"

#include <QString>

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
    QString cardCount; // accessible name of a column's header, "%1, %2 tasks"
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
    QString colorName; // accessible name of a colour circle, "Color %1"

    static const KanbanTexts &of(UiLanguage language);
};

} // namespace karvo
