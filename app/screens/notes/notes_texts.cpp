/*
 * Returns one of two text sets, each a function-local static built on first use: the Russian set
 * for UiLanguage::russian and the English set for any other language.
 */
#include "screens/notes/notes_texts.h"

namespace karvo {

const NotesTexts &NotesTexts::of(UiLanguage language)
{
    // The initializers follow the field order of NotesTexts.
    static const NotesTexts en{
        QStringLiteral("No notes yet"),   QStringLiteral("Cards"),        QStringLiteral("List"),
        QStringLiteral("Delete note %1"), QStringLiteral("Delete note?"), QStringLiteral("Cancel"),
        QStringLiteral("Delete"),
    };
    static const NotesTexts ru{
        QStringLiteral("Записей пока нет"), QStringLiteral("Карточки"),
        QStringLiteral("Список"),           QStringLiteral("Удалить запись «%1»"),
        QStringLiteral("Удалить запись?"),  QStringLiteral("Отмена"),
        QStringLiteral("Удалить"),
    };
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
