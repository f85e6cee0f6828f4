#pragma once

#include "platform/secret_store.h"

#include <QMap>

namespace karvo::test {

// An in-memory SecretStore. It can pretend that no backend answers (isAvailable() false)
// or that the backend fails every read, write and removal (SecretStoreError).
class FakeSecretStore final : public SecretStore {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void setAvailable(bool available) { _available = available; }
    void setFailing(bool failing) { _failing = failing; }

    QMap<QString, QString> values;
    int writes = 0;
    int removals = 0;

private:
    void _failIfBroken() const;

    bool _available = true;
    bool _failing = false;
};

} // namespace karvo::test
