#include "platform/linux/keychain_secret_store.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace karvo {

namespace {

// Operations other than the probe may wait for the user to unlock the keyring.
constexpr std::chrono::milliseconds kJobTimeout = std::chrono::seconds(60);
constexpr auto kProbeKey = "karvo_probe";

// Starts job and waits for it to finish. False when it did not finish in time; the job
// then deletes itself whenever it ends.
QCoro::Task<bool> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(true); // deleteLater() after finished(), so it is readable on resume
    job->setInsecureFallback(false);
    // The awaiter connects to finished() only once suspended, and a job may finish inside
    // start(): start it from the event loop instead.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    const auto result = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    co_return result.has_value();
}

[[noreturn]] void fail(const char *what, const QKeychain::Job *job)
{
    // errorString() describes the backend's failure; it never holds the secret.
    throw SecretStoreError(QStringLiteral("Keychain %1 failed: %2")
                               .arg(QLatin1String(what), job->errorString())
                               .toStdString());
}

[[noreturn]] void timedOut(const char *what)
{
    throw SecretStoreError(
        QStringLiteral("Keychain %1 failed: no answer.").arg(QLatin1String(what)).toStdString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds probeTimeout)
    : _service(std::move(service)), _probeTimeout(probeTimeout)
{
}

QCoro::Task<bool> KeychainSecretStore::isAvailable()
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(QString::fromLatin1(kProbeKey));
    if (!co_await run(job, _probeTimeout))
        co_return false;
    const QKeychain::Error error = job->error();
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    if (!co_await run(job, kJobTimeout))
        timedOut("read");
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("read", job);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    if (!co_await run(job, kJobTimeout))
        timedOut("write");
    if (job->error() != QKeychain::NoError)
        fail("write", job);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    if (!co_await run(job, kJobTimeout))
        timedOut("removal");
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("removal", job);
}

} // namespace karvo
