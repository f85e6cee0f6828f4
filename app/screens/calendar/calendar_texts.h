#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the calendar screen in one language.
struct CalendarTexts {
    QString noTasksOn; // followed by the month's name
    QString addTask;
    QString previousMonth;
    QString nextMonth;
    QString tasksOfMonth;

    static const CalendarTexts &of(UiLanguage language);
};

} // namespace karvo
