#include "screens/kanban/kanban_texts.h"

namespace karvo {

const KanbanTexts &KanbanTexts::of(UiLanguage language)
{
    static const KanbanTexts english{
        QStringLiteral("To do"),       QStringLiteral("In progress"),
        QStringLiteral("Completed"),   QStringLiteral("Create section"),
        QStringLiteral("No tasks"),    QStringLiteral("Task"),
        QStringLiteral("Move to"),     QStringLiteral("%1, %2 tasks"),
        QStringLiteral("New section"), QStringLiteral("Column settings"),
        QStringLiteral("Name"),        QStringLiteral("E.g.: In review"),
        QStringLiteral("Column name"), QStringLiteral("Color"),
        QStringLiteral("Create"),      QStringLiteral("Save"),
        QStringLiteral("Delete"),      QStringLiteral("Close"),
        QStringLiteral("Color %1"),
    };
    static const KanbanTexts russian{
        QStringLiteral("К выполнению"),     QStringLiteral("В процессе"),
        QStringLiteral("Завершенные"),      QStringLiteral("Создать раздел"),
        QStringLiteral("Нет задач"),        QStringLiteral("Задача"),
        QStringLiteral("Переместить в"),    QStringLiteral("%1, задач: %2"),
        QStringLiteral("Новый раздел"),     QStringLiteral("Настройка колонки"),
        QStringLiteral("Название"),         QStringLiteral("Например: На проверке"),
        QStringLiteral("Название колонки"), QStringLiteral("Цвет"),
        QStringLiteral("Создать"),          QStringLiteral("Сохранить"),
        QStringLiteral("Удалить"),          QStringLiteral("Закрыть"),
        QStringLiteral("Цвет %1"),
    };
    return language == UiLanguage::russian ? russian : english;
}

} // namespace karvo
