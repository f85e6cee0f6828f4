/*
 * Decodes a feedback thread from server JSON; it is only read, never encoded. readCount gives the
 * unread-reply count a looser numeric reading than the shared json readers. copyWith returns a
 * copy that differs only in the ban flag.
 */
#include "models/suggestion.h"

#include "models/json_fields.h"

#include <cmath>
#include <limits>

namespace karvo {
namespace {

// Any JSON number, truncated (servers send 2 or 2.0 alike).
int readCount(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A missing or null count means no unread replies.
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw ParseError::forKey(key);
    // Truncation comes before the range check, so 2.9 gives 2 and -0.5 gives 0.
    const double d = std::trunc(value.toDouble());
    // Checks the truncated double before the cast: for example, 3e9 exceeds the int maximum and
    // throws instead of overflowing.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        throw ParseError::forKey(key);
    return int(d);
}

} // namespace

Suggestion Suggestion::fromJson(const QJsonObject &json)
{
    Suggestion s;
    s.id = json::requireString(json, QStringLiteral("id"));
    s.userId = json::requireString(json, QStringLiteral("user_id"));
    s.title = json::requireString(json, QStringLiteral("title"));
    s.body = json::stringOr(json, QStringLiteral("body"), QString());
    s.isDone = json::boolOr(json, QStringLiteral("is_done"), false);
    s.isBanned = json::boolOr(json, QStringLiteral("is_banned"), false);
    // Defaults to true, unlike the other two flags, which default to false.
    s.isReadByAdmin = json::boolOr(json, QStringLiteral("is_read_by_admin"), true);
    // Uses readCount rather than json::intOr, so a fractional count such as 2.5 is truncated to 2
    // instead of rejected.
    s.unreadRepliesCount = readCount(json, QStringLiteral("unread_replies_count"));
    s.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    s.username = json::optionalString(json, QStringLiteral("username"));
    s.email = json::optionalString(json, QStringLiteral("email"));
    return s;
}

Suggestion Suggestion::copyWith(bool newIsBanned) const
{
    // Every other field keeps its value.
    Suggestion copy = *this;
    copy.isBanned = newIsBanned;
    return copy;
}

} // namespace karvo
