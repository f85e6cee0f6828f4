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

// The language of a view: the root view sets the chosen language as the window's locale,
// which every child inherits (a change arrives as QEvent::LocaleChange). Russian when that
// locale is Russian, English otherwise.
inline UiLanguage uiLanguageOf(const QWidget *view)
{
    return view && view->locale().language() == QLocale::Russian ? UiLanguage::russian
                                                                 : UiLanguage::english;
}

// The locale whose names (months, weekdays) the views show in a language.
inline QLocale localeOf(UiLanguage language)
{
    return language == UiLanguage::russian ? QLocale(QLocale::Russian, QLocale::Russia)
                                           : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace karvo
