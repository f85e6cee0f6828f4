/*
 * Reads typed fields from a request's JSON object and reports bad input as HttpError values. A
 * present field of the wrong type, or a missing required one, gives 400, and checkLength gives 422
 * for text that is too long. Each accessor looks its key up once. An absent key yields nullopt,
 * and for booleans and integers a JSON null also counts as absent.
 */
#include "request_body.h"

#include <cmath>

namespace karvo::server {

HttpError RequestBody::wrongType(const char *key)
{
    return HttpError{400, QStringLiteral("Invalid field: %1").arg(QLatin1String(key))};
}

void RequestBody::checkLength(const QString &text, const char *key, qsizetype maxChars)
{
    if (text.size() > maxChars)
        throw HttpError{422, QStringLiteral("Field %1 is too long: at most %2 characters")
                                 .arg(QLatin1String(key))
                                 .arg(maxChars)};
}

bool RequestBody::isNull(const char *key) const
{
    return m_object.value(QLatin1String(key)).isNull();
}

std::optional<QString> RequestBody::string(const char *key, bool allowNull) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd())
        return std::nullopt;
    // Only string() can turn a JSON null into a value, and only when the caller allows it.
    if (it->isNull()) {
        if (allowNull)
            return QString();
        throw wrongType(key);
    }
    if (!it->isString())
        throw wrongType(key);
    QString s = it->toString();
    // Turns a null QString into an empty non-null one, so callers can tell a given empty string
    // from the null QString returned for a JSON null.
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

QString RequestBody::requiredString(const char *key) const
{
    const auto v = string(key);
    if (!v)
        throw HttpError{400, QStringLiteral("Missing field: %1").arg(QLatin1String(key))};
    return *v;
}

std::optional<bool> RequestBody::boolean(const char *key) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isBool())
        throw wrongType(key);
    return it->toBool();
}

std::optional<qint64> RequestBody::integer(const char *key) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isDouble())
        throw wrongType(key);
    const double d = it->toDouble();
    // Only whole numbers below 2^53 pass, where a double holds every integer exactly: 42.0 gives
    // 42, while 2.5 or 1e16 are rejected as the wrong type.
    if (d != std::floor(d) || std::abs(d) > 9.0e15)
        throw wrongType(key);
    return qint64(d);
}

} // namespace karvo::server
