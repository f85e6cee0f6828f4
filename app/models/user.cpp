/*
 * Decodes the signed-in account from server JSON and encodes it back with all its keys in a fixed
 * order. Most fields are optional text. The Telegram chat id has its own reader because it may
 * arrive as a number or as a decimal string, and it is held as a 64-bit integer either way.
 */
#include "models/user.h"

#include "models/json_fields.h"

namespace karvo {
namespace {

// A JSON number, or a decimal string as some server versions send it.
std::optional<qint64> readChatId(const QJsonObject &json)
{
    const QString key = QStringLiteral("telegram_chat_id");
    const QJsonValue value = json.value(key);
    // A missing or null value means no linked chat.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isDouble()) {
        // toInteger gives its fallback for fractions and values beyond qint64: two
        // different fallbacks tell such values apart from a real id.
        const qint64 id = value.toInteger(0);
        if (id != value.toInteger(1))
            throw ParseError::forKey(key);
        return id;
    }
    if (value.isString()) {
        bool ok = false;
        // Base 10 only; text that is not a number or lies outside the range of qint64 leaves ok
        // false and throws.
        const qint64 id = value.toString().toLongLong(&ok, 10);
        if (!ok)
            throw ParseError::forKey(key);
        return id;
    }
    // Any other type, such as a boolean or an object, throws.
    throw ParseError::forKey(key);
}

} // namespace

User User::fromJson(const QJsonObject &json)
{
    User user;
    user.id = json::requireString(json, QStringLiteral("id"));
    // Unlike name and phone, email is required: a missing or null value throws.
    user.email = json::requireString(json, QStringLiteral("email"));
    user.name = json::optionalString(json, QStringLiteral("name"));
    user.phone = json::optionalString(json, QStringLiteral("phone"));
    user.avatarUrl = json::optionalString(json, QStringLiteral("avatar_url"));
    user.authProvider = json::optionalString(json, QStringLiteral("auth_provider"));
    user.authProviderId = json::optionalString(json, QStringLiteral("auth_provider_id"));
    user.username = json::optionalString(json, QStringLiteral("username"));
    user.isAdmin = json::boolOr(json, QStringLiteral("is_admin"), false);
    user.emailVerified = json::boolOr(json, QStringLiteral("email_verified"), false);
    user.pendingEmail = json::optionalString(json, QStringLiteral("pending_email"));
    user.telegramChatId = readChatId(json);
    user.telegramUsername = json::optionalString(json, QStringLiteral("telegram_username"));
    // Creation and update times are required; the two deletion times may be absent.
    user.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    user.updatedAt = json::requireDateTime(json, QStringLiteral("updated_at"));
    user.deletedAt = json::optionalDateTime(json, QStringLiteral("deleted_at"));
    user.deleteScheduledAt = json::optionalDateTime(json, QStringLiteral("delete_scheduled_at"));
    return user;
}

QJsonObject User::toJson() const
{
    return toOrderedJson().toJsonObject();
}

OrderedJson User::toOrderedJson() const
{
    return OrderedJson::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("avatar_url"), avatarUrl},
        {QStringLiteral("auth_provider"), authProvider},
        {QStringLiteral("auth_provider_id"), authProviderId},
        {QStringLiteral("username"), username},
        {QStringLiteral("is_admin"), isAdmin},
        {QStringLiteral("email_verified"), emailVerified},
        {QStringLiteral("pending_email"), pendingEmail},
        {QStringLiteral("telegram_chat_id"), telegramChatId},
        {QStringLiteral("telegram_username"), telegramUsername},
        {QStringLiteral("created_at"), json::dateTimeOrNull(createdAt)},
        {QStringLiteral("updated_at"), json::dateTimeOrNull(updatedAt)},
        {QStringLiteral("deleted_at"), json::dateTimeOrNull(deletedAt)},
        {QStringLiteral("delete_scheduled_at"), json::dateTimeOrNull(deleteScheduledAt)},
    });
}

} // namespace karvo
