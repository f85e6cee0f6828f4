#pragma once

#include <QString>

#include <stdexcept>

namespace karvo {

// A record, date-time, time of day or colour text that cannot be decoded.
// Thrown by every fromJson; the message names the offending JSON key when there is one
// (e.g. `missing or invalid "title"`) and never carries the offending value.
class ParseError : public std::runtime_error {
public:
    explicit ParseError(const QString &message, QString key = {})
        : std::runtime_error(message.toStdString()), m_key(std::move(key))
    {
    }

    // The error for a required key that is missing, null or of the wrong type, or whose
    // value does not decode.
    static ParseError forKey(const QString &key)
    {
        return ParseError(QStringLiteral("missing or invalid \"%1\"").arg(key), key);
    }

    QString message() const { return QString::fromStdString(what()); }
    // The JSON key at fault, or empty when the error is not about a key.
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

} // namespace karvo
