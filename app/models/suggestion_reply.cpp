#include "models/suggestion_reply.h"

#include "models/json_fields.h"

namespace karvo {

SuggestionReply SuggestionReply::fromJson(const QJsonObject &json)
{
    SuggestionReply reply;
    reply.id = json::requireString(json, QStringLiteral("id"));
    // Checked for a well-formed reply, not kept: a thread already knows both.
    json::requireString(json, QStringLiteral("suggestion_id"));
    json::requireString(json, QStringLiteral("user_id"));
    reply.text = json::requireString(json, QStringLiteral("text"));
    reply.isAdmin = json::boolOr(json, QStringLiteral("is_admin"), false);
    reply.isRead = json::boolOr(json, QStringLiteral("is_read"), false);
    reply.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    return reply;
}

} // namespace karvo
