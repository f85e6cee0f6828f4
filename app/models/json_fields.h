#pragma once

// Readers for the members of a decoded JSON object, shared by the record decoders.
// "Required" means a missing key, null or a value of another JSON type throws
// ParseError::forKey(key); the *Or readers give the default for a missing key or null and
// still throw for a value of another type.

#include "models/parse_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace karvo::json {

QString requireString(const QJsonObject &json, const QString &key);
std::optional<QString> optionalString(const QJsonObject &json, const QString &key);
QString stringOr(const QJsonObject &json, const QString &key, const QString &fallback);

bool boolOr(const QJsonObject &json, const QString &key, bool fallback);

// A JSON number with an integral value in the range of int.
int requireInt(const QJsonObject &json, const QString &key);
int intOr(const QJsonObject &json, const QString &key, int fallback);

// ISO 8601 text (see utils/iso_date.h).
QDateTime requireDateTime(const QJsonObject &json, const QString &key);
std::optional<QDateTime> optionalDateTime(const QJsonObject &json, const QString &key);

// The ISO 8601 text of a value, or JSON null for an empty or invalid one.
QJsonValue dateTimeOrNull(const std::optional<QDateTime> &value);
// A QString optional as a JSON string or null.
QJsonValue stringOrNull(const std::optional<QString> &value);

} // namespace karvo::json
