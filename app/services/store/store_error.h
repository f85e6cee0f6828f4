#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace karvo {

// A failure of the local key-value store: unusable directory, locked store, unreadable
// or malformed file, failed write.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit StoreError(const char *message) : std::runtime_error(message) {}

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace karvo
