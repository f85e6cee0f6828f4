#pragma once

#include "models/parse_error.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace karvo {

// The signed-in account.
struct User {
    QString id;
    QString email; // a placeholder address from the server when the account has none
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> avatarUrl;
    std::optional<QString> authProvider; // "anonymous", "credentials", …
    std::optional<QString> authProviderId;
    std::optional<QString> username;
    bool isAdmin = false;
    bool emailVerified = false;
    std::optional<QString> pendingEmail; // waiting for its verification code
    std::optional<qint64> telegramChatId;
    std::optional<QString> telegramUsername;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QDateTime> deleteScheduledAt; // when a requested deletion takes effect

    bool isAnonymous() const { return authProvider == QStringLiteral("anonymous"); }
    bool isCredentials() const { return authProvider == QStringLiteral("credentials"); }

    // Throws ParseError naming the key at fault. "telegram_chat_id" may be a JSON number
    // or a decimal string.
    static User fromJson(const QJsonObject &json);
    // All seventeen keys; nulls as JSON null, "telegram_chat_id" as a JSON number.
    // fromJson(toJson()) gives an equal record.
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;
    QByteArray toJsonBytes() const { return toOrderedJson().toJsonBytes(); }
    // The JSON form as a map (QVariantMap sorts its keys; walk toOrderedJson().entries()
    // where the order matters).
    QVariantMap toVariantMap() const { return toJson().toVariantMap(); }

    bool operator==(const User &) const = default;
};

} // namespace karvo
