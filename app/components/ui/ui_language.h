#pragma once

#include "l10n/app_localizations.h"

namespace karvo {

// Language of the kit's own texts (picker names, default button labels).
enum class UiLanguage { english, russian };

inline UiLanguage uiLanguageOf(const AppLocalizations &l10n)
{
    return l10n.isRussian() ? UiLanguage::russian : UiLanguage::english;
}

} // namespace karvo
