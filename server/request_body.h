#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace karvo::server {

// An answer other than success: status and the text sent as {"error": text}.
struct HttpError {
    int status;
    QString text;
};

// Typed access to a request's JSON object. A key that is absent reads as "not given";
// a present key of the wrong JSON type is a 400.
class RequestBody {
public:
    RequestBody() = default;
    explicit RequestBody(QJsonObject object) : m_object(std::move(object)) {}

    bool has(const char *key) const { return m_object.contains(QLatin1String(key)); }
    bool isNull(const char *key) const;
    // Absent → nullopt; null → a null QString when allowNull, else 400.
    std::optional<QString> string(const char *key, bool allowNull = false) const;
    // Required non-null string (400 "Missing field: key" when absent).
    QString requiredString(const char *key) const;
    std::optional<bool> boolean(const char *key) const;
    std::optional<qint64> integer(const char *key) const;
    const QJsonObject &object() const { return m_object; }

    static HttpError wrongType(const char *key);
    // 422 naming the field when text is longer than maxChars characters.
    static void checkLength(const QString &text, const char *key, qsizetype maxChars);

private:
    QJsonObject m_object;
};

} // namespace karvo::server
