/*
 * Holds the texts of the important, overdue and completed lists in English and Russian. Each table
 * is built once as a static and returned by reference.
 */
#include "screens/lists/list_texts.h"

namespace karvo {

const ListTexts &ListTexts::of(UiLanguage language)
{
    static const ListTexts en{
        QStringLiteral("No important tasks"), QStringLiteral("No overdue tasks"),
        QStringLiteral("No completed tasks"), QStringLiteral("Today"),
        QStringLiteral("Yesterday"),          QStringLiteral(" days ago"),
    };
    static const ListTexts ru{
        QStringLiteral("Нет важных задач"),
        QStringLiteral("Нет просроченных задач"),
        QStringLiteral("Нет завершённых задач"),
        QStringLiteral("Сегодня"),
        QStringLiteral("Вчера"),
        QStringLiteral(" дн назад"),
    };
    // Any language other than Russian falls back to English.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
