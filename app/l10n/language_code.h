#pragma once

#include <QString>

#include <optional>

namespace karvo {

// Language codes as the app uses them: the language part only, lower case, in its current
// ISO 639 form (deprecated codes such as "iw", "in", "ji" become "he", "id", "yi").

// The current form of a language code. A region or script is dropped ("ru_RU", "pt-BR"
// → "ru", "pt"); a code Qt does not know is kept, lower-cased.
QString canonicalLanguageCode(const QString &code);

// The operating system's language: the language of the default locale, which is the
// system's (tests set another with QLocale::setDefault). The POSIX "C" locale of a bare
// environment counts as English.
QString systemLanguageCode();

// The language in effect: the chosen code when one is chosen (not empty), otherwise the
// system's.
QString effectiveLanguageCode(const std::optional<QString> &chosen);

} // namespace karvo
