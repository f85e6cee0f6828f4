#pragma once

#include "components/ui/ui_language.h"

#include <QString>
#include <QStringList>

namespace karvo {

// Every text of the note sheet in one language; `of` gives the English or the Russian set.
struct AddNoteSheetTexts {
    QString newNote;  // title when no initial text was given
    QString editNote; // title otherwise
    QString subjectHint;
    QString textHint;
    QString save;
    QString noColor;        // accessible name of the no-colour circle
    QStringList colorNames; // accessible names of the palette circles, in palette order

    static const AddNoteSheetTexts &of(UiLanguage language);
};

} // namespace karvo
