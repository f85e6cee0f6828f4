#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace karvo {

// A failed REST call.
//
// The text is what callers show or search: "HTTP 404: Task not found" for an answer with an
// error status (the server's own "error" or "message" text appended, at most 200
// characters), "Connection failed: refused" when no connection to the server was made
// (refused, unreachable, unknown host, TLS handshake or certificate failure, connect
// timeout), "Bad answer (HTTP 200): …" when a successful answer does not have the expected
// shape, "Invalid request: …" when the call cannot be sent as asked (nothing is sent),
// "Cancelled: the session ended" for an answer that came after its session was over (it is
// not applied). It never holds a token, a request URL or anything else of the answer body.
class ApiError : public std::runtime_error {
public:
    enum class Kind { Connection, Status, BadAnswer, InvalidRequest, Cancelled };

    // reason: a short fixed phrase, e.g. "refused" or "timed out".
    static ApiError connection(const QString &reason);
    // serverMessage: the raw "error"/"message" text of the answer, may be empty.
    static ApiError status(int httpStatus, const QString &serverMessage);
    static ApiError badAnswer(int httpStatus, const QString &detail);
    // detail: a short fixed phrase naming what cannot be sent.
    static ApiError invalidRequest(const QString &detail);
    // The answer belongs to a session that has ended since the request was sent.
    static ApiError sessionEnded();

    Kind kind() const { return m_kind; }
    // The HTTP status when there was an answer.
    std::optional<int> httpStatus() const { return m_status; }
    // The server's message as it appears in the text (trimmed, shortened), or empty.
    const QString &serverMessage() const { return m_serverMessage; }
    QString text() const { return QString::fromUtf8(what()); }

    // Longest server message carried in a text.
    static constexpr int kMaxServerMessage = 200;

    // The "error" (else "message") text of a JSON object body, cleaned for showing: control
    // characters become spaces, at most kMaxServerMessage characters. Empty when the body
    // is not such an object.
    static QString serverMessageOf(const QByteArray &body);

private:
    ApiError(Kind kind, std::optional<int> status, const QString &text, QString serverMessage);

    Kind m_kind;
    std::optional<int> m_status;
    QString m_serverMessage;
};

} // namespace karvo
