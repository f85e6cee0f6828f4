#pragma once

#include "platform/method_channel.h"

#include <QHash>

namespace karvo {

// Channels inside the one process: the host's handlers run on the UI thread, and every
// argument and result goes through its CBOR encoding on the way.
class LocalMethodChannels final : public MethodChannels {
public:
    void setHandler(const QString &channel, Handler handler) override;
    QCoro::Task<QCborValue> invokeMethod(QString channel, QString method,
                                         QCborValue arguments) override;

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace karvo
