/*
 * Runs method calls against handlers registered by channel name in this process, calling the
 * handler directly inside invokeMethod. Arguments and results are round-tripped through their CBOR
 * encoding, so both sides see only what a channel could carry. An error response becomes
 * MethodCallError; a missing channel or a notImplemented response becomes MissingMethodError.
 */
#include "local_method_channels.h"

namespace karvo {
namespace {

// A copy made the way a channel carries it.
QCborValue copied(const QCborValue &value)
{
    return QCborValue::fromCbor(value.toCbor());
}

} // namespace

void LocalMethodChannels::setHandler(const QString &channel, Handler handler)
{
    // An empty handler unregisters the channel.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

QCoro::Task<QCborValue> LocalMethodChannels::invokeMethod(QString channel, QString method,
                                                          QCborValue arguments)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend())
        throw MissingMethodError("no handler on channel " + channel.toStdString());
    // A copy of the handler: it may replace itself while it runs.
    const Handler handler = *it;
    const MethodResponse response = handler(method, copied(arguments));
    switch (response.kind) {
    case MethodResponse::Kind::success:
        co_return copied(response.result);
    case MethodResponse::Kind::error:
        throw MethodCallError(response.errorCode, response.errorMessage);
    case MethodResponse::Kind::notImplemented:
        break;
    }
    throw MissingMethodError("no implementation of " + method.toStdString() + " on channel " +
                             channel.toStdString());
}

} // namespace karvo
