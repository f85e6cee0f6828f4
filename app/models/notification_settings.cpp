/*
 * Decodes the reminder settings record and encodes it back in a fixed key order. Only id and
 * user_id are required. Each flag and the repeat interval falls back to the same value as its
 * member initialiser in the header, so a missing key gives what a default-constructed object
 * holds.
 */
#include "models/notification_settings.h"

#include "models/json_fields.h"

namespace karvo {

NotificationSettings NotificationSettings::fromJson(const QJsonObject &json)
{
    NotificationSettings s;
    s.id = json::requireString(json, QStringLiteral("id"));
    s.userId = json::requireString(json, QStringLiteral("user_id"));
    // Both short reminders and Telegram default to on, the other reminders to off; a present value
    // of another JSON type still throws.
    s.before15min = json::boolOr(json, QStringLiteral("before_15min"), true);
    s.before30min = json::boolOr(json, QStringLiteral("before_30min"), true);
    s.before1hour = json::boolOr(json, QStringLiteral("before_1hour"), false);
    s.onDueDay = json::boolOr(json, QStringLiteral("on_due_day"), false);
    s.atExactTime = json::boolOr(json, QStringLiteral("at_exact_time"), false);
    // Zero means no repetition; like requireInt, the value must be an integral number in the range
    // of int, so 2.5 throws ParseError naming this key.
    s.repeatIntervalMinutes = json::intOr(json, QStringLiteral("repeat_interval_minutes"), 0);
    s.telegramEnabled = json::boolOr(json, QStringLiteral("telegram_enabled"), true);
    return s;
}

QJsonObject NotificationSettings::toJson() const
{
    return toOrderedJson().toJsonObject();
}

OrderedJson NotificationSettings::toOrderedJson() const
{
    return OrderedJson::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("before_15min"), before15min},
        {QStringLiteral("before_30min"), before30min},
        {QStringLiteral("before_1hour"), before1hour},
        {QStringLiteral("on_due_day"), onDueDay},
        {QStringLiteral("at_exact_time"), atExactTime},
        {QStringLiteral("repeat_interval_minutes"), repeatIntervalMinutes},
        {QStringLiteral("telegram_enabled"), telegramEnabled},
    });
}

} // namespace karvo
