/*
 * Holds the trash screen's texts in English and Russian as two function-local statics built on the
 * first call; of() returns a reference that stays valid for the program's life. Fields are filled
 * by position, in the order of the struct.
 */
#include "screens/trash/trash_texts.h"

namespace karvo {

const TrashTexts &TrashTexts::of(UiLanguage language)
{
    // Times are joined as number plus suffix, hence the leading space in " min ago" and the
    // trailing one in "Deleted ".
    static const TrashTexts en{
        QStringLiteral("Trash is empty"),
        QStringLiteral("Empty trash"),
        QStringLiteral("Deleted "),
        QStringLiteral("Restore"),
        QStringLiteral("Restore %1"),
        QStringLiteral("Delete permanently %1"),
        QStringLiteral(" min ago"),
        QStringLiteral(" h ago"),
        QStringLiteral(" days ago"),
        QStringLiteral("Delete permanently?"),
        QStringLiteral("The task will be deleted permanently."),
        QStringLiteral("Empty trash"),
        QStringLiteral("All tasks in trash will be permanently deleted. Continue?"),
        QStringLiteral("Cancel"),
        QStringLiteral("Delete"),
    };
    static const TrashTexts ru{
        QStringLiteral("Корзина пуста"),
        QStringLiteral("Очистить корзину"),
        QStringLiteral("Удалена "),
        QStringLiteral("Вернуть"),
        QStringLiteral("Вернуть «%1»"),
        QStringLiteral("Удалить навсегда «%1»"),
        QStringLiteral(" мин назад"),
        QStringLiteral(" ч назад"),
        QStringLiteral(" дн назад"),
        QStringLiteral("Удалить навсегда?"),
        QStringLiteral("Задача будет удалена безвозвратно."),
        QStringLiteral("Очистить корзину"),
        QStringLiteral("Все задачи из корзины будут удалены безвозвратно. Продолжить?"),
        QStringLiteral("Отмена"),
        QStringLiteral("Удалить"),
    };
    // Any language other than Russian gets English.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
