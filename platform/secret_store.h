#pragma once

#include <QString>
#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace karvo {

// Raised by a SecretStore when its backend answered with an error.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop's credential store (Secret Service on Linux). Keys are short names such
// as "jwt_token"; values are texts.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // False when no backend answers (no Secret Service on the session bus, locked out).
    virtual QCoro::Task<bool> isAvailable() = 0;
    // The value under key, or nullopt when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a missing key is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace karvo
