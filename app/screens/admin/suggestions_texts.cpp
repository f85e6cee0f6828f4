/*
 * Holds the English and Russian strings for the suggestions inbox and its cards. Each set is built
 * only once, on the first call to of, into a function-local static, so the reference it returns
 * stays valid for the rest of the program. Any language other than Russian gets the English set.
 */
#include "screens/admin/suggestions_texts.h"

namespace karvo {

namespace {

SuggestionsTexts english()
{
    SuggestionsTexts t;
    t.title = QStringLiteral("Suggestions");
    t.empty = QStringLiteral("No suggestions");
    t.anonymous = QStringLiteral("Anonymous");
    t.banned = QStringLiteral("Banned");
    t.reply = QStringLiteral("Reply");
    // %1 is filled by QString::arg with the unread count, or with "99+" once the count reaches
    // 100.
    t.unreadReplies = QStringLiteral("Unread replies: %1");
    t.ban = QStringLiteral("Ban user");
    t.unban = QStringLiteral("Unban user");
    t.refresh = QStringLiteral("Refresh");
    t.remove = QStringLiteral("Delete");
    t.done = QStringLiteral("Done");
    t.isNew = QStringLiteral("New");
    return t;
}

SuggestionsTexts russian()
{
    SuggestionsTexts t;
    t.title = QStringLiteral("Предложения");
    t.empty = QStringLiteral("Предложений нет");
    t.anonymous = QStringLiteral("Аноним");
    t.banned = QStringLiteral("Забанен");
    t.reply = QStringLiteral("Ответить");
    t.unreadReplies = QStringLiteral("Непрочитанных ответов: %1");
    t.ban = QStringLiteral("Забанить");
    t.unban = QStringLiteral("Разбанить");
    t.refresh = QStringLiteral("Обновить");
    t.remove = QStringLiteral("Удалить");
    t.done = QStringLiteral("Выполнено");
    t.isNew = QStringLiteral("Новое");
    return t;
}

} // namespace

const SuggestionsTexts &SuggestionsTexts::of(UiLanguage language)
{
    static const SuggestionsTexts en = english();
    static const SuggestionsTexts ru = russian();
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
