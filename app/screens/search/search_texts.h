#pragma once

#include "components/ui/ui_language.h"

#include <QString>

namespace karvo {

// Texts of the search section in one language.
struct SearchTexts {
    QString hint;
    QString prompt;
    QString nothingFound;
    QString note;
    QString clear; // the close icon's tooltip

    static const SearchTexts &of(UiLanguage language);
};

} // namespace karvo
