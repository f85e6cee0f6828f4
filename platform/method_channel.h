#pragma once

#include <QCborValue>
#include <QString>
#include <QCoroTask>

#include <functional>
#include <stdexcept>

namespace karvo {

// The answer to a method call on a channel.
struct MethodResponse {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    QCborValue result;
    QString errorCode;
    QString errorMessage;

    static MethodResponse success(QCborValue result = {})
    {
        return {Kind::success, std::move(result), {}, {}};
    }
    static MethodResponse error(QString code, QString message = {})
    {
        return {Kind::error, {}, std::move(code), std::move(message)};
    }
    static MethodResponse notImplemented() { return {Kind::notImplemented, {}, {}, {}}; }
};

// An error answer ("BAD_ARGS", …) of the other side.
class MethodCallError : public std::runtime_error {
public:
    MethodCallError(QString code, QString message)
        : std::runtime_error(QString(code + QStringLiteral(": ") + message).toStdString()),
          code(std::move(code)), message(std::move(message))
    {
    }
    QString code;
    QString message;
};

// No handler on the channel, or the handler does not know the method.
class MissingMethodError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Named channels between the application library and the host. Arguments and results cross
// as copies (encoded as CBOR), so neither side holds the other's data.
class MethodChannels {
public:
    using Handler = std::function<MethodResponse(const QString &method, const QCborValue &args)>;

    virtual ~MethodChannels() = default;

    // Answers calls on channel; an empty handler removes it.
    virtual void setHandler(const QString &channel, Handler handler) = 0;
    // Calls method on channel. Throws MethodCallError for an error answer and
    // MissingMethodError when nothing answers the method.
    virtual QCoro::Task<QCborValue> invokeMethod(QString channel, QString method,
                                                 QCborValue arguments) = 0;
};

} // namespace karvo
