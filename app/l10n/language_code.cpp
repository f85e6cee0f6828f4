/*
 * Reduces language codes to their bare current ISO 639 form through QLocale: a code is cut at its
 * first separator and renamed by the language Qt maps it to, and the system's code comes from the
 * default locale's language.
 */
#include "l10n/language_code.h"

#include <QLocale>
#include <QRegularExpression>

namespace karvo {

namespace {

QString currentCode(QLocale::Language language)
{
    // Qt names languages by their current codes; the two-letter one where it exists.
    QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    // A language without a two-letter code falls back to whichever other code Qt has for it.
    if (code.isEmpty())
        code = QLocale::languageToCode(language);
    return code;
}

} // namespace

QString canonicalLanguageCode(const QString &code)
{
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    // For "pt-BR" the cut is at 2, leaving "pt"; with no separator the whole code is kept.
    const qsizetype cut = code.indexOf(separator);
    const QString part = (cut < 0 ? code : code.left(cut)).toLower();
    // QLocale knows the deprecated codes as their languages.
    const QLocale::Language language = QLocale::codeToLanguage(part);
    // A code Qt does not know comes back as the cut, lower-cased text.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return part;
    const QString current = currentCode(language);
    return current.isEmpty() ? part : current;
}

QString systemLanguageCode()
{
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString code = currentCode(language);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QString effectiveLanguageCode(const std::optional<QString> &chosen)
{
    if (chosen && !chosen->isEmpty())
        return canonicalLanguageCode(*chosen);
    return systemLanguageCode();
}

} // namespace karvo
