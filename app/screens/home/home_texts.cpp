/*
 * Holds the home screen's strings in English and Russian. HomeTexts::of builds each language's
 * table once, in a function-local static on first use, and returns a reference to it, so callers
 * may keep that reference. Any language other than Russian gets English. Strings with %1 take one
 * argument from their users, and doneNextMessage fills its date for them.
 */
#include "screens/home/home_texts.h"

namespace karvo {

namespace {

HomeTexts english()
{
    HomeTexts t;
    // Same order as HomeNavigation::BottomItem: settings, search, tasks, notes, profile.
    t.bottomLabels = {QStringLiteral("Settings"), QStringLiteral("Search"), QStringLiteral("Tasks"),
                      QStringLiteral("Notes"), QStringLiteral("Profile")};
    t.menu = QStringLiteral("Menu");
    t.overdueBadge = QStringLiteral("%1 overdue");
    t.unreadReplies = QStringLiteral("Replies to your suggestions");
    t.feedback = QStringLiteral("Suggestion / Idea / Question");
    t.fabAddTask = QStringLiteral("Add task (Ctrl+N)");
    t.fabAddNote = QStringLiteral("Add note (Ctrl+N)");
    // %1 is the global quick-add key's text, put in by HomeScreen::_nameFab.
    t.fabQuickAdd = QStringLiteral("Quick add from any window: %1");
    t.noTasks = QStringLiteral("No tasks for this day");
    t.tapPlus = QStringLiteral("Click + to create");
    t.dayScroll = QStringLiteral("The day's tasks");
    t.dayNotLoaded = QStringLiteral(u"Offline — this day is not loaded");
    t.dayNotLoadedHint = QStringLiteral("It shows once the server can be reached");
    t.defaultUserName = QStringLiteral("User");
    t.withoutRegistration = QStringLiteral("Without registration");
    t.newSuggestionTitle = QStringLiteral("New suggestion");
    t.newSuggestionBody = QStringLiteral("A user submitted a new idea");
    t.feedbackTitle = QStringLiteral("Suggestion / Idea / Question");
    t.subject = QStringLiteral("Subject");
    t.subjectHint = QStringLiteral("Brief summary");
    t.content = QStringLiteral("Content");
    t.contentHint = QStringLiteral("Describe your idea, bug, or request...");
    t.cancel = QStringLiteral("Cancel");
    t.send = QStringLiteral("Send");
    t.thanks = QStringLiteral("Thank you for your suggestion!");
    // %1 is the next occurrence's date, put in by doneNextMessage.
    t.doneNext = QStringLiteral("Done · next: %1");
    return t;
}

HomeTexts russian()
{
    HomeTexts t;
    // Same fields in the same order as english(); a field set in only one of them stays empty in
    // the other language.
    t.bottomLabels = {QStringLiteral("Настройки"), QStringLiteral("Поиск"),
                      QStringLiteral("Задачник"), QStringLiteral("Записи"),
                      QStringLiteral("Профиль")};
    t.menu = QStringLiteral("Меню");
    t.overdueBadge = QStringLiteral("Просрочено: %1");
    t.unreadReplies = QStringLiteral("Ответы на ваши предложения");
    t.feedback = QStringLiteral("Предложение / Идея / Вопрос");
    t.fabAddTask = QStringLiteral("Добавить задачу (Ctrl+N)");
    t.fabAddNote = QStringLiteral("Добавить запись (Ctrl+N)");
    t.fabQuickAdd = QStringLiteral(u"Быстрая задача из любого окна: %1");
    t.noTasks = QStringLiteral("Нет задач на этот день");
    t.tapPlus = QStringLiteral("Нажмите + чтобы создать");
    t.dayScroll = QStringLiteral("Задачи дня");
    t.dayNotLoaded = QStringLiteral(u"Нет связи — день не загружен");
    t.dayNotLoadedHint = QStringLiteral(u"Он появится, когда сервер станет доступен");
    t.defaultUserName = QStringLiteral("Пользователь");
    t.withoutRegistration = QStringLiteral("Без регистрации");
    t.newSuggestionTitle = QStringLiteral("Новое предложение");
    t.newSuggestionBody = QStringLiteral("Пользователь отправил новую идею");
    t.feedbackTitle = QStringLiteral("Предложение / Идея / Вопрос");
    t.subject = QStringLiteral("Тема");
    t.subjectHint = QStringLiteral("Кратко о чём");
    t.content = QStringLiteral("Содержание");
    t.contentHint = QStringLiteral("Опишите идею, ошибку или пожелание...");
    t.cancel = QStringLiteral("Отмена");
    t.send = QStringLiteral("Отправить");
    t.thanks = QStringLiteral("Спасибо за предложение!");
    t.doneNext = QStringLiteral("Готово · далее: %1");
    return t;
}

} // namespace

const HomeTexts &HomeTexts::of(UiLanguage language)
{
    static const HomeTexts en = english();
    static const HomeTexts ru = russian();
    // UiLanguage::russian picks the Russian table; every other value falls back to English.
    return language == UiLanguage::russian ? ru : en;
}

QString HomeTexts::doneNextMessage(const QDate &next, UiLanguage language)
{
    // The date is formatted with the chosen language's locale as a short weekday name, the day
    // number without a leading zero and the short month name.
    return of(language).doneNext.arg(
        localeOf(language).toString(next, QStringLiteral("ddd d MMM")));
}

} // namespace karvo
