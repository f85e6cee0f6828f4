#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Texts of the important, overdue and completed lists in one language.
struct ListTexts {
    QString noImportant;
    QString noOverdue;
    QString noCompleted;
    QString today;
    QString yesterday;
    QString daysAgo; // after the number

    static const ListTexts &of(UiLanguage language);
};

} // namespace karvo
