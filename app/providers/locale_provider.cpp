#include "providers/locale_provider.h"

#include "providers/fire_and_forget.h"
#include "services/api_service.h"
#include "services/notification_service.h"
#include "services/store/storage_service.h"

#include <QLocale>

namespace karvo {

LocaleProvider::LocaleProvider(StorageService &storage, QObject *parent)
    : QObject(parent), m_storage(storage)
{
    const QString stored =
        storage.readAuthText(QString::fromLatin1(StorageService::kAppLocale)).value_or(QString());
    if (!stored.isEmpty())
        m_locale = stored;
    _syncNotificationLanguage();
}

LocaleProvider::~LocaleProvider() = default;

QString LocaleProvider::canonicalLanguageCode(const QString &code)
{
    // QLocale knows the deprecated codes ("iw", "in", "ji") as their languages.
    const QLocale::Language language = QLocale(code).language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    return QLocale::languageToCode(language);
}

void LocaleProvider::_syncNotificationLanguage()
{
    NotificationService::notificationLanguage =
        m_locale ? canonicalLanguageCode(*m_locale) : ApiService::_lang();
}

void LocaleProvider::setLocale(std::optional<QString> languageCode)
{
    if (languageCode && languageCode->isEmpty())
        languageCode.reset();
    m_locale = std::move(languageCode);
    _syncNotificationLanguage();
    Q_EMIT changed();
    fireAndForget(m_storage.saveLocale(m_locale.value_or(QString())));
}

} // namespace karvo
