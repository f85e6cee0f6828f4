#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Texts of the notes section in one language.
struct NotesTexts {
    QString noNotes;
    QString gridMode; // the tooltips of the two mode icons
    QString listMode;
    QString deleteNote; // the bin icon's name and tooltip: "Delete note %1" (the note's label)
    QString deleteTitle;
    QString cancel;
    QString confirmDelete;

    static const NotesTexts &of(UiLanguage language);
};

} // namespace karvo
