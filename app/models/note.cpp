/*
 * Decodes a note record from a server JSON object and encodes it back, with toJson built on
 * toOrderedJson so both forms hold the same seven keys. The id, user, text and both timestamps are
 * required; subject and color may be missing.
 */
#include "models/note.h"

#include "models/json_fields.h"

namespace karvo {

Note Note::fromJson(const QJsonObject &json)
{
    Note note;
    note.id = json::requireString(json, QStringLiteral("id"));
    note.userId = json::requireString(json, QStringLiteral("user_id"));
    // Subject is optional on the wire but kept as plain text: a missing or null subject gives an
    // empty string, so an encoded note always carries "subject" as a string.
    note.subject = json::stringOr(json, QStringLiteral("subject"), QString());
    note.text = json::requireString(json, QStringLiteral("text"));
    note.color = json::optionalString(json, QStringLiteral("color"));
    // Both timestamps are required; a missing or unparseable one throws ParseError::forKey and no
    // note is returned.
    note.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    note.updatedAt = json::requireDateTime(json, QStringLiteral("updated_at"));
    return note;
}

QJsonObject Note::toJson() const
{
    // Goes through the ordered form, so both outputs carry the same keys and values and differ
    // only in key order.
    return toOrderedJson().toJsonObject();
}

OrderedJson Note::toOrderedJson() const
{
    return OrderedJson::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("text"), text},
        {QStringLiteral("color"), color},
        {QStringLiteral("created_at"), json::dateTimeOrNull(createdAt)},
        {QStringLiteral("updated_at"), json::dateTimeOrNull(updatedAt)},
    });
}

} // namespace karvo
