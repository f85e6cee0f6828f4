#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace karvo {

class StorageService;

// The language of the interface and of reminders: a chosen language code, or none to
// follow the system. Kept in the local store and read back at construction.
class LocaleProvider : public QObject {
    Q_OBJECT
public:
    explicit LocaleProvider(StorageService &storage, QObject *parent = nullptr);
    ~LocaleProvider() override;

    // The chosen language code ("en", "ru"), or nullopt to follow the system.
    const std::optional<QString> &locale() const { return m_locale; }

    // nullopt (or an empty code) follows the system language.
    void setLocale(std::optional<QString> languageCode);

    // Sets NotificationService::notificationLanguage from the chosen or the system language.
    void _syncNotificationLanguage();

Q_SIGNALS:
    void changed();

private:
    StorageService &m_storage;
    std::optional<QString> m_locale;
};

} // namespace karvo
