/*
 * Returns the calendar screen's fixed texts for a UI language. Each table is a function-local
 * static built on the first call, so the returned reference stays valid for the rest of the
 * program.
 */
#include "screens/calendar/calendar_texts.h"

namespace karvo {

const CalendarTexts &CalendarTexts::of(UiLanguage language)
{
    static const CalendarTexts english{QStringLiteral("No tasks on "), QStringLiteral("Add task"),
                                       QStringLiteral("Previous month"),
                                       QStringLiteral("Next month"),
                                       QStringLiteral("Tasks of the month")};
    static const CalendarTexts russian{
        QStringLiteral("Нет задач на "), QStringLiteral("Добавить задачу"),
        QStringLiteral("Предыдущий месяц"), QStringLiteral("Следующий месяц"),
        QStringLiteral("Задачи месяца")};
    // Only the Russian setting gets its own table; every other language gets English.
    return language == UiLanguage::russian ? russian : english;
}

} // namespace karvo
