#pragma once

#include "models/parse_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace karvo {

// A feedback thread opened by a user. Read-only: the program never sends one back.
struct Suggestion {
    QString id;
    QString userId;
    QString title;
    QString body;
    bool isDone = false;
    bool isBanned = false; // the author may no longer write
    bool isReadByAdmin = true;
    int unreadRepliesCount = 0;
    QDateTime createdAt;
    std::optional<QString> username; // shown to administrators
    std::optional<QString> email;    // shown to administrators

    // Throws ParseError naming the key at fault.
    static Suggestion fromJson(const QJsonObject &json);
    Suggestion copyWith(bool isBanned) const;

    bool operator==(const Suggestion &) const = default;
};

} // namespace karvo
