/*
 * Maps a language code to one shared marker object and tells the two markers apart by dynamic
 * type, so the base class stores no language flag.
 */
#include "l10n/app_localizations.h"

#include <stdexcept>

namespace karvo {

bool AppLocalizations::isRussian() const
{
    return dynamic_cast<const AppLocalizationsRu *>(this) != nullptr;
}

QStringList AppLocalizations::supportedLocales()
{
    return {QStringLiteral("en"), QStringLiteral("ru")};
}

bool AppLocalizations::isSupported(const QString &languageCode)
{
    return supportedLocales().contains(languageCode);
}

const AppLocalizations &lookupAppLocalizations(const QString &languageCode)
{
    // Built once on first call; the references returned stay valid until the program exits.
    static const AppLocalizationsEn en;
    static const AppLocalizationsRu ru;
    if (languageCode == QLatin1String("en"))
        return en;
    if (languageCode == QLatin1String("ru"))
        return ru;
    throw std::invalid_argument("unsupported language code: " + languageCode.toStdString());
}

} // namespace karvo
