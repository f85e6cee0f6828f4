/*
 * Builds the API error values and cleans server messages for them. Each factory fixes the kind and
 * the text given to std::runtime_error, which text() later reads back as UTF-8; only status() also
 * keeps the server message on its own. serverMessageOf turns an answer body into the short
 * one-line message that status() appends.
 */
#include "services/api_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace karvo {

ApiError::ApiError(Kind kind, std::optional<int> status, const QString &text, QString serverMessage)
    : std::runtime_error(text.toStdString()), m_kind(kind), m_status(status),
      m_serverMessage(std::move(serverMessage))
{
}

ApiError ApiError::connection(const QString &reason)
{
    return ApiError(Kind::Connection, std::nullopt, QStringLiteral("Connection failed: ") + reason,
                    {});
}

ApiError ApiError::status(int httpStatus, const QString &serverMessage)
{
    QString text = QStringLiteral("HTTP ") + QString::number(httpStatus);
    // An empty message leaves just "HTTP 500", with no trailing colon.
    if (!serverMessage.isEmpty())
        text += QStringLiteral(": ") + serverMessage;
    return ApiError(Kind::Status, httpStatus, text, serverMessage);
}

ApiError ApiError::badAnswer(int httpStatus, const QString &detail)
{
    return ApiError(Kind::BadAnswer, httpStatus,
                    QStringLiteral("Bad answer (HTTP %1): %2").arg(httpStatus).arg(detail), {});
}

ApiError ApiError::invalidRequest(const QString &detail)
{
    return ApiError(Kind::InvalidRequest, std::nullopt,
                    QStringLiteral("Invalid request: ") + detail, {});
}

ApiError ApiError::sessionEnded()
{
    return ApiError(Kind::Cancelled, std::nullopt, QStringLiteral("Cancelled: the session ended"),
                    {});
}

QString ApiError::serverMessageOf(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return {};
    const QJsonObject obj = doc.object();
    // "error" comes first; if it is not a string, for example an object, "message" is used.
    QJsonValue v = obj.value(QLatin1String("error"));
    if (!v.isString())
        v = obj.value(QLatin1String("message"));
    if (!v.isString())
        return {};
    QString msg = v.toString();
    // Control characters and line and paragraph separators become spaces. simplified() then trims
    // and collapses runs of spaces, so "a\n\n b" becomes "a b".
    for (QChar &c : msg) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    msg = msg.simplified();
    if (msg.size() > kMaxServerMessage) {
        // Cut at a character boundary, never inside a surrogate pair.
        qsizetype n = kMaxServerMessage;
        // If the 200th unit is a high surrogate, its pair straddles the cut; dropping it leaves
        // 199 units.
        if (msg.at(n - 1).isHighSurrogate())
            --n;
        msg.truncate(n);
    }
    return msg;
}

} // namespace karvo
