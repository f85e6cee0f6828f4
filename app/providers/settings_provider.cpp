/*
 * Holds the account's notification settings as last loaded from or saved to the server: nullopt
 * before the first load and after clear(). An update sends only the fields that are set and takes
 * the server's answer as the whole new state.
 */
#include "providers/settings_provider.h"

#include "services/api_service.h"

#include <QPointer>

namespace karvo {

SettingsProvider::SettingsProvider(ApiService &api, QObject *parent) : QObject(parent), m_api(api)
{
}

SettingsProvider::~SettingsProvider() = default;

void SettingsProvider::clear()
{
    m_settings.reset();
    Q_EMIT changed();
}

QCoro::Task<void> SettingsProvider::loadSettings()
{
    QPointer<SettingsProvider> self(this);
    // Notifies before the request and again after it, also when a failed load keeps the old
    // settings.
    Q_EMIT changed();
    try {
        NotificationSettings loaded = co_await m_api.getNotificationSettings();
        if (!self)
            co_return;
        m_settings = std::move(loaded);
    } catch (...) {
        // A failure after the provider was destroyed must not emit.
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> SettingsProvider::updateNotificationSettings(NotificationSettingsUpdate update)
{
    QPointer<SettingsProvider> self(this);
    // The server's key order.
    OrderedJson changes = OrderedJson::object();
    if (update.before15min)
        changes.insert(QStringLiteral("before_15min"), *update.before15min);
    if (update.before30min)
        changes.insert(QStringLiteral("before_30min"), *update.before30min);
    if (update.before1hour)
        changes.insert(QStringLiteral("before_1hour"), *update.before1hour);
    if (update.onDueDay)
        changes.insert(QStringLiteral("on_due_day"), *update.onDueDay);
    if (update.atExactTime)
        changes.insert(QStringLiteral("at_exact_time"), *update.atExactTime);
    if (update.repeatIntervalMinutes)
        changes.insert(QStringLiteral("repeat_interval_minutes"), *update.repeatIntervalMinutes);
    if (update.telegramEnabled)
        changes.insert(QStringLiteral("telegram_enabled"), *update.telegramEnabled);

    try {
        NotificationSettings saved = co_await m_api.updateNotificationSettings(std::move(changes));
        if (!self)
            co_return;
        m_settings = std::move(saved);
    } catch (...) {
        // A failed save keeps the previous settings and emits nothing.
        co_return;
    }
    Q_EMIT changed();
}

} // namespace karvo
