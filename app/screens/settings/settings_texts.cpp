/*
 * Builds the settings screen's texts in English and in Russian, each set once on first use, and
 * hands out the set that matches a UI language by reference. Repeat-chip labels map a minute count
 * to one of five fixed texts. Preset names come from a table that carries both languages, and the
 * set's isRussian flag picks the column. The sets live in function-local statics, so the
 * references stay valid for the whole run of the program.
 */
#include "screens/settings/settings_texts.h"

namespace karvo {

namespace {

// Every text field is filled here; isRussian keeps its false default, and that default is what
// makes presetName return the English names for this set.
SettingsTexts english()
{
    SettingsTexts t;
    t.appearance = QStringLiteral("Appearance");
    t.light = QStringLiteral("Light");
    t.dark = QStringLiteral("Dark");
    t.system = QStringLiteral("System");
    t.language = QStringLiteral("Language");
    t.autoLanguage = QStringLiteral("Auto");
    t.rus = QStringLiteral("Rus");
    t.eng = QStringLiteral("Eng");
    t.textSize = QStringLiteral("Text size");
    t.small = QStringLiteral("Small");
    t.medium = QStringLiteral("Medium");
    t.large = QStringLiteral("Large");
    t.menuSide = QStringLiteral("Menu side");
    t.left = QStringLiteral("Left");
    t.right = QStringLiteral("Right");
    t.categories = QStringLiteral("Categories");
    t.editCategory = QStringLiteral("Edit category");
    t.addCategory = QStringLiteral("Add category");
    t.newCategory = QStringLiteral("New category");
    t.name = QStringLiteral("Name");
    t.icon = QStringLiteral("Icon");
    t.color = QStringLiteral("Color");
    t.create = QStringLiteral("Create");
    t.save = QStringLiteral("Save");
    t.deleteLabel = QStringLiteral("Delete");
    t.close = QStringLiteral("Close");
    t.notifications = QStringLiteral("Notifications");
    t.before15 = QStringLiteral("15 minutes before");
    t.before30 = QStringLiteral("30 minutes before");
    t.before60 = QStringLiteral("1 hour before");
    t.onDueDay = QStringLiteral("On task day");
    t.atExactTime = QStringLiteral("At exact start time");
    t.reminderRepeat = QStringLiteral("Reminder repeat");
    t.telegram = QStringLiteral("Telegram");
    t.noRepeat = QStringLiteral("No repeat");
    t.every5 = QStringLiteral("Every 5 min");
    t.every15 = QStringLiteral("Every 15 min");
    t.every30 = QStringLiteral("Every 30 min");
    t.everyHour = QStringLiteral("Every hour");
    return t;
}

SettingsTexts russian()
{
    SettingsTexts t;
    // presetName reads only this flag to choose a language, so the Russian set must set it or its
    // preset names would come out in English.
    t.isRussian = true;
    t.appearance = QStringLiteral("Оформление");
    t.light = QStringLiteral("Светлая");
    t.dark = QStringLiteral("Тёмная");
    t.system = QStringLiteral("Системная");
    t.language = QStringLiteral("Язык");
    t.autoLanguage = QStringLiteral("Авто");
    t.rus = QStringLiteral("Рус");
    // The English abbreviation stays in Latin letters in both sets, like the Telegram label below.
    t.eng = QStringLiteral("Eng");
    t.textSize = QStringLiteral("Размер текста");
    t.small = QStringLiteral("Мелкий");
    t.medium = QStringLiteral("Средний");
    t.large = QStringLiteral("Крупный");
    t.menuSide = QStringLiteral("Сторона меню");
    t.left = QStringLiteral("Слева");
    t.right = QStringLiteral("Справа");
    t.categories = QStringLiteral("Категории");
    t.editCategory = QStringLiteral("Изменить категорию");
    t.addCategory = QStringLiteral("Добавить категорию");
    t.newCategory = QStringLiteral("Новая категория");
    t.name = QStringLiteral("Название");
    t.icon = QStringLiteral("Иконка");
    t.color = QStringLiteral("Цвет");
    t.create = QStringLiteral("Создать");
    t.save = QStringLiteral("Сохранить");
    t.deleteLabel = QStringLiteral("Удалить");
    t.close = QStringLiteral("Закрыть");
    t.notifications = QStringLiteral("Уведомления");
    t.before15 = QStringLiteral("За 15 минут");
    t.before30 = QStringLiteral("За 30 минут");
    t.before60 = QStringLiteral("За 1 час");
    t.onDueDay = QStringLiteral("В день задачи");
    t.atExactTime = QStringLiteral("Ровно в начало задачи");
    t.reminderRepeat = QStringLiteral("Повтор напоминания");
    t.telegram = QStringLiteral("Telegram");
    t.noRepeat = QStringLiteral("Без повтора");
    t.every5 = QStringLiteral("Каждые 5 мин");
    t.every15 = QStringLiteral("Каждые 15 мин");
    t.every30 = QStringLiteral("Каждые 30 мин");
    t.everyHour = QStringLiteral("Каждый час");
    return t;
}

} // namespace

// Any minute count other than 5, 15, 30 or 60 falls to the no-repeat text, so 0 reads "No repeat"
// and so does an unexpected value such as 10.
QString SettingsTexts::repeatLabel(int minutes) const
{
    switch (minutes) {
    case 5:
        return every5;
    case 15:
        return every15;
    case 30:
        return every30;
    case 60:
        return everyHour;
    default:
        return noRepeat;
    }
}

QString SettingsTexts::presetName(const QString &key) const
{
    struct Name {
        const char *key;
        const char16_t *english;
        const char16_t *russian;
    };
    // Each entry pairs a preset key with its English and Russian names; the keys are ASCII, which
    // is what lets the lookup compare them as Latin-1.
    static constexpr Name names[] = {{"work", u"Work", u"Работа"},
                                     {"personal", u"Personal", u"Личное"},
                                     {"home", u"Home", u"Дом"},
                                     {"study", u"Study", u"Учёба"},
                                     {"health", u"Health", u"Здоровье"},
                                     {"finance", u"Finance", u"Финансы"},
                                     {"travel", u"Travel", u"Путешествия"},
                                     {"food", u"Food", u"Еда"},
                                     {"sport", u"Sport", u"Спорт"},
                                     {"music", u"Music", u"Музыка"},
                                     {"shopping", u"Shopping", u"Покупки"},
                                     {"code", u"Code", u"Код"}};
    // A linear scan: the keys are exact, case-sensitive matches, so "Work" finds nothing.
    for (const Name &name : names) {
        if (key == QLatin1String(name.key))
            return QString::fromUtf16(isRussian ? name.russian : name.english);
    }
    // An unknown key comes back unchanged in either language, so a category key "garden" is shown
    // as "garden".
    return key;
}

const SettingsTexts &SettingsTexts::of(UiLanguage language)
{
    // Function-local statics are built once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const SettingsTexts en = english();
    static const SettingsTexts ru = russian();
    // Any UiLanguage value other than russian gets the English set.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
