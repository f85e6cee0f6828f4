/*
 * Converts task categories to and from their JSON form: reading requires every field except
 * icon_name, turns each colour text into a QColor and reports a bad one under its key; writing
 * emits the fields in a fixed order with colours as "#RRGGBB".
 */
#include "models/category.h"

#include "models/json_fields.h"
#include "utils/color_text.h"

namespace karvo {
namespace {

QColor readColor(const QJsonObject &json, const QString &key)
{
    const QString text = json::requireString(json, key);
    try {
        return TaskCategory::_hexToColor(text);
    } catch (const ParseError &) {
        throw ParseError::forKey(key);
    }
}

} // namespace

QColor TaskCategory::_hexToColor(const QString &text)
{
    // Six digits are opaque; eight carry the alpha first.
    const QColor color = colorFromHexText(text);
    if (!color.isValid())
        throw ParseError(QStringLiteral("invalid colour text"));
    return color;
}

QString TaskCategory::_colorToHex(const QColor &color)
{
    // Alpha is dropped, so a colour read from "#80FF0000" is written back as "#FF0000" and comes
    // back opaque.
    return QString::asprintf("#%02X%02X%02X", color.red(), color.green(), color.blue());
}

TaskCategory TaskCategory::fromJson(const QJsonObject &json)
{
    TaskCategory category;
    category.id = json::requireString(json, QStringLiteral("id"));
    category.userId = json::requireString(json, QStringLiteral("user_id"));
    category.name = json::requireString(json, QStringLiteral("name"));
    category.colorBg = readColor(json, QStringLiteral("color_bg"));
    category.colorIcon = readColor(json, QStringLiteral("color_icon"));
    category.colorTitle = readColor(json, QStringLiteral("color_title"));
    category.colorSub = readColor(json, QStringLiteral("color_sub"));
    category.iconName = json::optionalString(json, QStringLiteral("icon_name"));
    // sort_order must be a whole number within int range, and created_at must be an ISO date-time
    // text.
    category.sortOrder = json::requireInt(json, QStringLiteral("sort_order"));
    category.createdAt = json::requireDateTime(json, QStringLiteral("created_at"));
    return category;
}

QJsonObject TaskCategory::toJson() const
{
    // Built through the ordered form, so both outputs carry the same fields and values.
    return toOrderedJson().toJsonObject();
}

OrderedJson TaskCategory::toOrderedJson() const
{
    return OrderedJson::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("name"), name},
        {QStringLiteral("color_bg"), _colorToHex(colorBg)},
        {QStringLiteral("color_icon"), _colorToHex(colorIcon)},
        {QStringLiteral("color_title"), _colorToHex(colorTitle)},
        {QStringLiteral("color_sub"), _colorToHex(colorSub)},
        {QStringLiteral("icon_name"), iconName},
        {QStringLiteral("sort_order"), sortOrder},
        {QStringLiteral("created_at"), json::dateTimeOrNull(createdAt)},
    });
}

} // namespace karvo
