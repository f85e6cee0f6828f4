/*
 * Holds the chosen interface language, read back from the local store at construction and saved
 * again on each change, and copies the effective language into
 * NotificationService::notificationLanguage so that reminders use it too.
 */
#include "providers/locale_provider.h"

#include "l10n/language_code.h"
#include "providers/fire_and_forget.h"
#include "services/notification_service.h"
#include "services/store/storage_service.h"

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

void LocaleProvider::_syncNotificationLanguage()
{
    NotificationService::notificationLanguage = effectiveLanguageCode(m_locale);
}

void LocaleProvider::setLocale(std::optional<QString> languageCode)
{
    // An empty code becomes nullopt, so locale() never holds an empty string.
    if (languageCode && languageCode->isEmpty())
        languageCode.reset();
    m_locale = std::move(languageCode);
    _syncNotificationLanguage();
    Q_EMIT changed();
    // nullopt is stored as an empty string, which the constructor reads back as none; a failed
    // save is dropped.
    fireAndForget(m_storage.saveLocale(m_locale.value_or(QString())));
}

} // namespace karvo
