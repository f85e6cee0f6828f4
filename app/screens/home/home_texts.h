#pragma once

#include "components/ui/ui_language.h"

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

    // Floating add button: "%1" is the quick-add key that works; without one, fabNoKey.
    QString fabToolTip;
    QString fabNoKey;

    // Day view.
    QString noTasks;
    QString tapPlus;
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

    static const HomeTexts &of(UiLanguage language);
};

} // namespace karvo
