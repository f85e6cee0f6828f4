#pragma once

#include "models/notification_settings.h"

#include <QObject>
#include <QCoroTask>

#include <optional>

namespace karvo {

class ApiService;

// The reminder switches of updateNotificationSettings; a switch left empty is not changed.
struct NotificationSettingsUpdate {
    std::optional<bool> atExactTime;
    std::optional<bool> before15min;
    std::optional<bool> before1hour;
    std::optional<bool> before30min;
    std::optional<bool> onDueDay;
    std::optional<int> repeatIntervalMinutes;
    std::optional<bool> telegramEnabled;
};

// The account's reminder settings, which live on the server. Server failures are
// discarded.
class SettingsProvider : public QObject {
    Q_OBJECT
public:
    explicit SettingsProvider(ApiService &api, QObject *parent = nullptr);
    ~SettingsProvider() override;

    // nullopt until loaded.
    const std::optional<NotificationSettings> &settings() const { return m_settings; }

    QCoro::Task<void> loadSettings();
    // Sends only the given switches, e.g. updateNotificationSettings({.telegramEnabled = false}).
    QCoro::Task<void> updateNotificationSettings(NotificationSettingsUpdate update);
    // Forgets the settings of the account that was signed in (back to not loaded); emits
    // changed().
    void clear();

Q_SIGNALS:
    void changed();

private:
    ApiService &m_api;
    std::optional<NotificationSettings> m_settings;
};

} // namespace karvo
