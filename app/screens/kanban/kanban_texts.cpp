/*
 * Supplies the board's texts in English and Russian, and spells out a task count in either
 * language. `of` builds each language's table once, as a function-local static, and returns a
 * reference to it. `taskCount` picks the form of the noun from the count.
 */
#include "screens/kanban/kanban_texts.h"

#include <cstdlib>

namespace karvo {

const KanbanTexts &KanbanTexts::of(UiLanguage language)
{
    // The fields are filled by position, so this order must follow the declaration order of
    // KanbanTexts. The colour names follow the order of the eight colour circles. A static local
    // is built on the first call and lives until the program ends, so the references handed out
    // stay valid.
    static const KanbanTexts english{
        QStringLiteral("To do"),
        QStringLiteral("In progress"),
        QStringLiteral("Completed"),
        QStringLiteral("Create section"),
        QStringLiteral("No tasks"),
        QStringLiteral("Task"),
        QStringLiteral("Move to"),
        QStringLiteral("%1, %2"),
        QStringLiteral("Add task to %1"),
        QStringLiteral("Ctrl+Left and Ctrl+Right move the card to the neighbouring column; "
                       "Shift+F10 or the Menu key opens its menu"),
        QStringLiteral("New section"),
        QStringLiteral("Column settings"),
        QStringLiteral("Name"),
        QStringLiteral("E.g.: In review"),
        QStringLiteral("Column name"),
        QStringLiteral("Color"),
        QStringLiteral("Create"),
        QStringLiteral("Save"),
        QStringLiteral("Delete"),
        QStringLiteral("Close"),
        {QStringLiteral("Teal"), QStringLiteral("Blue"), QStringLiteral("Amber"),
         QStringLiteral("Green"), QStringLiteral("Red"), QStringLiteral("Purple"),
         QStringLiteral("Brown"), QStringLiteral("Pink")},
    };
    static const KanbanTexts russian{
        QStringLiteral("К выполнению"),
        QStringLiteral("В процессе"),
        QStringLiteral("Завершенные"),
        QStringLiteral("Создать раздел"),
        QStringLiteral("Нет задач"),
        QStringLiteral("Задача"),
        QStringLiteral("Переместить в"),
        QStringLiteral("%1, %2"),
        QStringLiteral("Добавить задачу в колонку «%1»"),
        QStringLiteral("Ctrl+Влево и Ctrl+Вправо перемещают карточку в соседнюю колонку; "
                       "Shift+F10 или клавиша меню открывает её меню"),
        QStringLiteral("Новый раздел"),
        QStringLiteral("Настройка колонки"),
        QStringLiteral("Название"),
        QStringLiteral("Например: На проверке"),
        QStringLiteral("Название колонки"),
        QStringLiteral("Цвет"),
        QStringLiteral("Создать"),
        QStringLiteral("Сохранить"),
        QStringLiteral("Удалить"),
        QStringLiteral("Закрыть"),
        {QStringLiteral("Бирюзовый"), QStringLiteral("Синий"), QStringLiteral("Янтарный"),
         QStringLiteral("Зелёный"), QStringLiteral("Красный"), QStringLiteral("Фиолетовый"),
         QStringLiteral("Коричневый"), QStringLiteral("Розовый")},
    };
    // Any language other than Russian gets the English table.
    return language == UiLanguage::russian ? russian : english;
}

QString KanbanTexts::taskCount(int count, UiLanguage language)
{
    const QString n = QString::number(count);
    // English has only two forms: exactly 1 takes "task", and every other count, including 0 and
    // -1, takes "tasks".
    if (language != UiLanguage::russian)
        return n + (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
    // Russian chooses one of three forms from the last two digits, and abs puts negative counts
    // under the same rule. Example: 21 gives lastTwo 21 and last 1, so the result is "21 задача".
    // 11 is kept out of this case by its tens digit.
    const int lastTwo = std::abs(count) % 100;
    const int last = lastTwo % 10;
    if (last == 1 && lastTwo != 11)
        return n + QStringLiteral(" задача");
    // A last digit of 2 to 4 takes "задачи", except for 12 to 14. So 23 gives "задачи", while 13,
    // 0 and 25 fall through to "задач".
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return n + QStringLiteral(" задачи");
    return n + QStringLiteral(" задач");
}

} // namespace karvo
