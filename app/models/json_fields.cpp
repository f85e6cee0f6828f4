/*
 * Reads typed fields out of a JSON object for the model parsers, each failure raising ParseError
 * for its key, and writes absent values back as JSON null. Required readers accept only the exact
 * JSON type; the optional and fallback readers treat a missing key and an explicit null alike but
 * still reject a present value of the wrong type.
 */
#include "models/json_fields.h"

#include "utils/iso_date.h"

#include <cmath>
#include <limits>

namespace karvo::json {
namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

int toIntOrThrow(const QJsonValue &value, const QString &key)
{
    // JSON numbers are doubles, so the integer is checked after reading: 3.0 passes, while 3.5,
    // NaN and 3e10 throw.
    if (!value.isDouble())
        throw ParseError::forKey(key);
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        throw ParseError::forKey(key);
    return int(d);
}

QDateTime toDateTimeOrThrow(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        throw ParseError::forKey(key);
    // A string that is not an ISO date-time fails under the same key as a wrong type.
    const std::optional<QDateTime> parsed = tryParseIsoDateTime(value.toString());
    if (!parsed)
        throw ParseError::forKey(key);
    return *parsed;
}

} // namespace

QString requireString(const QJsonObject &json, const QString &key)
{
    // value() gives Undefined for a missing key, which isString rejects, so a missing key and a
    // wrong type throw alike.
    const QJsonValue value = json.value(key);
    if (!value.isString())
        throw ParseError::forKey(key);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        throw ParseError::forKey(key);
    return value.toString();
}

QString stringOr(const QJsonObject &json, const QString &key, const QString &fallback)
{
    // A present non-string still throws rather than falling back.
    return optionalString(json, key).value_or(fallback);
}

bool boolOr(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        throw ParseError::forKey(key);
    return value.toBool();
}

int requireInt(const QJsonObject &json, const QString &key)
{
    return toIntOrThrow(json.value(key), key);
}

int intOr(const QJsonObject &json, const QString &key, int fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return fallback;
    return toIntOrThrow(value, key);
}

QDateTime requireDateTime(const QJsonObject &json, const QString &key)
{
    return toDateTimeOrThrow(json.value(key), key);
}

std::optional<QDateTime> optionalDateTime(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return toDateTimeOrThrow(value, key);
}

QJsonValue dateTimeOrNull(const std::optional<QDateTime> &value)
{
    // An invalid date-time is written as null, the same as none.
    if (!value || !value->isValid())
        return QJsonValue::Null;
    return formatIsoDateTime(*value);
}

QJsonValue stringOrNull(const std::optional<QString> &value)
{
    if (!value)
        return QJsonValue::Null;
    return *value;
}

} // namespace karvo::json
