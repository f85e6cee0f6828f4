/*
 * Keeps secrets in the public values map. read, write and remove first throw SecretStoreError when
 * the store is set failing or unavailable, before they touch values or the writes and removals
 * counters. A missing key reads as nullopt.
 */
#include "fake_secret_store.h"

namespace karvo::test {

void FakeSecretStore::_failIfBroken() const
{
    if (_failing || !_available)
        throw SecretStoreError("The fake keychain is not answering.");
}

QCoro::Task<bool> FakeSecretStore::isAvailable()
{
    co_return _available;
}

QCoro::Task<std::optional<QString>> FakeSecretStore::read(QString key)
{
    _failIfBroken();
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<void> FakeSecretStore::write(QString key, QString value)
{
    _failIfBroken();
    ++writes;
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> FakeSecretStore::remove(QString key)
{
    _failIfBroken();
    ++removals;
    values.remove(key);
    co_return;
}

} // namespace karvo::test
