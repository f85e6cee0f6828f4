#pragma once

#include <QString>
#include <QStringList>

namespace karvo {

// The language in effect for the view tree. It carries no texts: a view shows its Russian
// text when the marker is AppLocalizationsRu and its English text otherwise.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // The canonical language name: "en" or "ru".
    const QString &localeName() const { return m_localeName; }
    bool isRussian() const;

    // The supported language codes, in order: "en", "ru".
    static QStringList supportedLocales();
    static bool isSupported(const QString &languageCode);

protected:
    explicit AppLocalizations(QString localeName) : m_localeName(std::move(localeName)) {}

private:
    QString m_localeName;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
};

class AppLocalizationsRu final : public AppLocalizations {
public:
    AppLocalizationsRu() : AppLocalizations(QStringLiteral("ru")) {}
};

// The shared marker for "en" or "ru" (lives for the whole run). Any other code is a
// programming error: throws std::invalid_argument.
const AppLocalizations &lookupAppLocalizations(const QString &languageCode);

inline bool isRussian(const AppLocalizations &l10n)
{
    return l10n.isRussian();
}

} // namespace karvo
