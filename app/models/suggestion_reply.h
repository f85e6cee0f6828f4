#pragma once

#include "models/parse_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace karvo {

// One message in a suggestion thread.
struct SuggestionReply {
    QString id;
    QString text;
    bool isAdmin = false; // written by an administrator
    bool isRead = false;
    QDateTime createdAt;

    // "suggestion_id" and "user_id" are required but not kept. Throws ParseError.
    static SuggestionReply fromJson(const QJsonObject &json);

    bool operator==(const SuggestionReply &) const = default;
};

} // namespace karvo
