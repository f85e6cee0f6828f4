#pragma once

#include "platform/secret_store.h"

#include <chrono>

namespace karvo {

// SecretStore over QtKeychain (the Secret Service on Linux desktops). Every entry lives
// under the service name "karvo".
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("karvo"),
                                 std::chrono::milliseconds probeTimeout = std::chrono::seconds(3));

    // A read of a key that need not exist: available when it answers "found" or "not
    // found" within the probe timeout.
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString _service;
    std::chrono::milliseconds _probeTimeout;
};

} // namespace karvo
