#include "services/store/storage_service.h"

#include "platform/secret_store.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"

#include <QtDebug>

#include <exception>
#include <utility>
#include <vector>

namespace karvo {

namespace {

constexpr auto kAuthStore = "auth";
constexpr auto kCacheStore = "cache";

bool isSecret(const QString &key)
{
    return key == QLatin1String(StorageService::kToken) ||
           key == QLatin1String(StorageService::kDeviceId);
}

std::optional<QString> textOf(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

} // namespace

struct StorageService::Private {
    QString dataDir;
    SecretStore *secrets = nullptr;
    bool useKeychain = false;
    // The keychain refused a write during this run and the credentials moved to the file.
    bool leftKeychain = false;
    std::unique_ptr<KeyValueBox> authBox;
    std::unique_ptr<KeyValueBox> cacheBox;
    // In keychain mode the credentials are read once at init and kept here, so that the
    // getters stay synchronous.
    std::optional<QString> token;
    std::optional<QString> deviceId;
    // loadCredentials() has finished; until then the operations on credentials wait here.
    bool credentialsLoaded = false;
    bool credentialsLoading = false;
    std::vector<std::coroutine_handle<>> waiting;

    void releaseWaiting()
    {
        credentialsLoaded = true;
        credentialsLoading = false;
        const auto handles = std::exchange(waiting, {});
        for (const auto handle : handles)
            handle.resume();
    }
    // Keeps the note of where the token is in step with the keychain.
    void noteTokenInKeychain(bool there)
    {
        const QString key = QString::fromLatin1(kTokenInKeychain);
        if (auth().get(key).has_value() == there)
            return; // no write for nothing
        if (there)
            auth().put(key, true);
        else
            auth().remove(key);
    }

    std::optional<QString> &memory(const QString &key)
    {
        return key == QLatin1String(kToken) ? token : deviceId;
    }

    KeyValueBox &auth() const
    {
        if (!authBox)
            throw StoreError(QStringLiteral("The store \"auth\" is not open."));
        return *authBox;
    }
};

StorageService::StorageService(QString dataDir, SecretStore *secrets) : d(new Private)
{
    d->dataDir = std::move(dataDir);
    d->secrets = secrets;
}

StorageService::~StorageService() = default;

QString StorageService::dataDir() const
{
    return d->dataDir;
}

bool StorageService::secretsInKeychain() const
{
    return d->useKeychain;
}

QCoro::Task<void> StorageService::init()
{
    co_await openStores();
    co_await loadCredentials();
}

QCoro::Task<void> StorageService::openStores()
{
    if (d->authBox)
        co_return;
    auto auth = KeyValueBox::open(d->dataDir, QString::fromLatin1(kAuthStore));
    auto cache = KeyValueBox::open(d->dataDir, QString::fromLatin1(kCacheStore));
    d->authBox = std::move(auth);
    d->cacheBox = std::move(cache);
}

bool StorageService::credentialsLoaded() const
{
    return d->credentialsLoaded;
}

bool StorageService::CredentialsReady::await_ready() const noexcept
{
    return m_storage.d->credentialsLoaded;
}

void StorageService::CredentialsReady::await_suspend(std::coroutine_handle<> handle)
{
    m_storage.d->waiting.push_back(handle);
}

QCoro::Task<void> StorageService::loadCredentials()
{
    if (d->credentialsLoaded)
        co_return;
    if (d->credentialsLoading) {
        co_await credentialsReady();
        co_return;
    }
    d->credentialsLoading = true;
    // Whatever happens below, the operations waiting for the credentials go on.
    struct Release {
        Private *d;
        ~Release() { d->releaseWaiting(); }
    } release{d.get()};

    bool keychain = false;
    if (d->secrets) {
        try {
            keychain = co_await d->secrets->isAvailable();
        } catch (const std::exception &) {
            keychain = false;
        }
    }

    KeyValueBox &auth = d->auth();
    const QString secretKeys[] = {QString::fromLatin1(kToken), QString::fromLatin1(kDeviceId)};
    std::optional<QString> secretValues[2];
    if (keychain) {
        try {
            for (int i = 0; i < 2; ++i) {
                secretValues[i] = co_await d->secrets->read(secretKeys[i]);
                // A value left in the file by a run without a keychain is the newer one.
                if (const auto inFile = textOf(auth.get(secretKeys[i]))) {
                    co_await d->secrets->write(secretKeys[i], *inFile);
                    secretValues[i] = *inFile;
                }
            }
        } catch (const SecretStoreError &) {
            // The keychain answered the probe but fails now: keep the credentials in the
            // file for this run rather than lose them.
            keychain = false;
        }
    }
    if (keychain) {
        // Only now that both are in the keychain may the file forget them.
        for (const QString &key : secretKeys)
            auth.remove(key);
    }

    d->useKeychain = keychain;
    d->token = keychain ? secretValues[0] : std::nullopt;
    d->deviceId = keychain ? secretValues[1] : std::nullopt;
    d->noteTokenInKeychain(keychain && d->token && !d->token->isEmpty());
}

bool StorageService::hasStoredToken() const
{
    if (!d->credentialsLoaded && d->authBox &&
        d->authBox->get(QString::fromLatin1(kTokenInKeychain)).has_value())
        return true;
    const std::optional<QString> t = token();
    return t && !t->isEmpty();
}

std::optional<QString> StorageService::readAuthText(const QString &key) const
{
    if (d->useKeychain && isSecret(key))
        return d->memory(key);
    if (!d->authBox)
        return std::nullopt;
    return textOf(d->authBox->get(key));
}

std::optional<QString> StorageService::token() const
{
    return readAuthText(QString::fromLatin1(kToken));
}

std::optional<QString> StorageService::deviceId() const
{
    return readAuthText(QString::fromLatin1(kDeviceId));
}

std::optional<QVariantMap> StorageService::cachedUser() const
{
    if (!d->authBox)
        return std::nullopt;
    const auto value = d->authBox->get(QString::fromLatin1(kCurrentUser));
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

QCoro::Task<void> StorageService::saveToken(QString token)
{
    co_await _putSecret(QString::fromLatin1(kToken), std::move(token));
}

QCoro::Task<void> StorageService::_putSecret(QString key, QString value)
{
    co_await credentialsReady();
    if (d->useKeychain) {
        try {
            co_await d->secrets->write(key, value);
            d->memory(key) = value;
            if (key == QLatin1String(kToken))
                d->noteTokenInKeychain(!value.isEmpty());
            co_return;
        } catch (const SecretStoreError &) {
            // The keychain answered at start but refuses now (no default keyring, its
            // password prompt dismissed): keep the credentials in the private store file
            // for the rest of the run rather than lose the sign-in.
            _leaveKeychain();
        }
    }
    d->auth().put(key, value);
}

void StorageService::_leaveKeychain()
{
    for (const char *name : {kToken, kDeviceId}) {
        const QString key = QString::fromLatin1(name);
        if (const auto value = d->memory(key))
            d->auth().put(key, *value);
        d->memory(key).reset();
    }
    d->useKeychain = false;
    d->leftKeychain = true;
    d->noteTokenInKeychain(false);
}

QCoro::Task<void> StorageService::deleteToken()
{
    co_await credentialsReady();
    const QString key = QString::fromLatin1(kToken);
    if (d->useKeychain) {
        d->token.reset();
        d->noteTokenInKeychain(false);
        co_await d->secrets->remove(key);
        co_return;
    }
    d->auth().remove(key);
}

QCoro::Task<void> StorageService::saveDeviceId(QString id)
{
    co_await _putSecret(QString::fromLatin1(kDeviceId), std::move(id));
}

QCoro::Task<void> StorageService::saveUser(OrderedJson user)
{
    if (!user.isObject())
        throw StoreError(QStringLiteral("The account to store is not a JSON object."));
    // Written in the record's own key order; a QVariantMap would sort the keys.
    d->auth().put(QString::fromLatin1(kCurrentUser), QVariant::fromValue(user));
    co_return;
}

QCoro::Task<void> StorageService::clearAll()
{
    // Not before the keychain has been read: it would bring the session back afterwards.
    co_await credentialsReady();
    d->auth().clear();
    std::exception_ptr failure;
    if (d->useKeychain || d->leftKeychain) {
        // Forget them here first: a sign-out must not keep the session alive in memory
        // even when the keychain fails to delete its copy.
        d->token.reset();
        d->deviceId.reset();
        for (const char *key : {kToken, kDeviceId}) {
            try {
                co_await d->secrets->remove(QString::fromLatin1(key));
            } catch (...) {
                // After leaving the keychain its removals are only a courtesy.
                if (!failure && d->useKeychain)
                    failure = std::current_exception();
            }
        }
    }
    if (!d->cacheBox)
        throw StoreError(QStringLiteral("The store \"cache\" is not open."));
    d->cacheBox->clear();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> StorageService::saveThemeMode(QString mode)
{
    d->auth().put(QString::fromLatin1(kThemeMode), mode);
    co_return;
}

QCoro::Task<void> StorageService::saveLocale(QString locale)
{
    d->auth().put(QString::fromLatin1(kAppLocale), locale);
    co_return;
}

QCoro::Task<void> StorageService::saveFontScale(QString scale)
{
    d->auth().put(QString::fromLatin1(kFontScale), scale);
    co_return;
}

QCoro::Task<void> StorageService::saveMenuSide(QString side)
{
    d->auth().put(QString::fromLatin1(kMenuSide), side);
    co_return;
}

} // namespace karvo
