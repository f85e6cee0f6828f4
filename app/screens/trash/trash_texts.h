#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Texts of the trash in one language.
struct TrashTexts {
    QString empty;
    QString emptyTrash;
    QString deleted; // before the time
    QString restore;
    QString restoreTask;       // the restore button's name: "Restore %1" (the task's title)
    QString deletePermanently; // the close icon's name and tooltip: "Delete permanently %1"
    QString minAgo;
    QString hAgo;
    QString daysAgo;
    QString deleteTitle;
    QString deleteMessage;
    QString emptyTitle;
    QString emptyMessage;
    QString cancel;
    QString confirmDelete;

    static const TrashTexts &of(UiLanguage language);
};

} // namespace karvo
