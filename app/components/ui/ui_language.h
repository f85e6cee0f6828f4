#pragma once

#include "l10n/app_localizations.h"

#include <QLocale>
#include <QWidget>

namespace karvo {

// Language of the kit's own texts (picker names, default button labels).
enum class UiLanguage { english, russian };

inline UiLanguage uiLanguageOf(const AppLocalizations &l10n)
{
    return l10n.isRussian() ? UiLanguage::russian : UiLanguage::english;
}

// The language in effect for a view: the root view sets it as the window's locale, which
// every child and modal inherits (a view retranslates on QEvent::LocaleChange).
inline UiLanguage uiLanguageOf(const QWidget *view)
{
    return view && view->locale().language() == QLocale::Russian ? UiLanguage::russian
                                                                 : UiLanguage::english;
}

} // namespace karvo
