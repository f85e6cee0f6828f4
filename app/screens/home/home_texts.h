#pragma once

#include "components/ui/ui_language.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace karvo {

// Every text of the home screen's frame in one language; `of` gives the English or the
// Russian set.
struct HomeTexts {
    // Bottom bar, items 0 to 4.
    QStringList bottomLabels;

    // Header.
    QString menu;
    QString overdueBadge; // accessible name, "%1 overdue"
    QString unreadReplies;
    QString feedback;

    // The floating add button's name: what it adds, and the key that does the same.
    QString fabAddTask;
    QString fabAddNote;
    // The add button's second line: "%1" is the global quick-add key.
    QString fabQuickAdd;

    // Day view.
    QString noTasks;
    QString tapPlus;
    QString dayScroll; // accessible name of the day's scrolling area
    // An empty day whose load failed.
    QString dayNotLoaded;
    QString dayNotLoadedHint;

    // Side menu footer.
    QString defaultUserName;
    QString withoutRegistration;

    // Live updates.
    QString newSuggestionTitle;
    QString newSuggestionBody;

    // Feedback dialog.
    QString feedbackTitle;
    QString subject;
    QString subjectHint;
    QString content;
    QString contentHint;
    QString cancel;
    QString send;
    QString thanks;

    // After an occurrence of a series is completed: "Done · next: %1".
    QString doneNext;

    static const HomeTexts &of(UiLanguage language);
    // "Done · next: Fri 19 Dec" / "Готово · далее: пт 19 дек.".
    static QString doneNextMessage(const QDate &next, UiLanguage language);
};

} // namespace karvo
