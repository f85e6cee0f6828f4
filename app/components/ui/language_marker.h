#pragma once

#include "components/ui/ui_language.h"
#include "l10n/app_localizations.h"

#include <QWidget>

namespace karvo {

// The language marker of a view, for the parts that take one (category names, error texts):
// the marker of uiLanguageOf(view).
inline const AppLocalizations &localizationsOf(const QWidget *view)
{
    return lookupAppLocalizations(uiLanguageOf(view) == UiLanguage::russian ? QStringLiteral("ru")
                                                                            : QStringLiteral("en"));
}

} // namespace karvo
