#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Every text of the administrators' suggestions inbox in one language.
struct SuggestionsTexts {
    QString title;     // the title bar
    QString empty;     // no suggestions at all
    QString anonymous; // author without a login or an address
    QString banned;    // label of a banned author
    QString reply;     // tooltip of the reply button
    QString ban;       // tooltip of the ban button
    QString unban;     // the same while the author is banned
    // Accessible names of the controls that show neither text nor tooltip of their own.
    QString refresh;
    QString remove;
    QString done;
    QString isNew;
    // The reply button's description while the thread holds unread replies: the badge is
    // only drawn. "%1" is the count as the badge shows it.
    QString unreadReplies;

    static const SuggestionsTexts &of(UiLanguage language);
};

} // namespace karvo
