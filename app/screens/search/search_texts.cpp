/*
 * Holds the English and Russian texts of the search section as function-local statics that are
 * built on the first call. of returns the Russian set for UiLanguage::russian and the English set
 * for every other language.
 */
#include "screens/search/search_texts.h"

namespace karvo {

const SearchTexts &SearchTexts::of(UiLanguage language)
{
    static const SearchTexts en{
        QStringLiteral("Search tasks and notes..."),
        QStringLiteral("Enter task title or note text"),
        QStringLiteral("Nothing found"),
        QStringLiteral("Note"),
        QStringLiteral("Clear"),
    };
    static const SearchTexts ru{
        QStringLiteral("Поиск задач и записей..."),
        QStringLiteral("Введите название задачи или текст записи"),
        QStringLiteral("Ничего не найдено"),
        QStringLiteral("Запись"),
        QStringLiteral("Очистить"),
    };
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
