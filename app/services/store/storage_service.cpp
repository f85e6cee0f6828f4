#include "services/store/storage_service.h"

#include "platform/secret_store.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"

#include <QtDebug>

#include <exception>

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
    if (d->authBox)
        co_return;

    bool keychain = false;
    if (d->secrets) {
        try {
            keychain = co_await d->secrets->isAvailable();
        } catch (const std::exception &) {
            keychain = false;
        }
    }

    auto auth = KeyValueBox::open(d->dataDir, QString::fromLatin1(kAuthStore));
    auto cache = KeyValueBox::open(d->dataDir, QString::fromLatin1(kCacheStore));

    const QString secretKeys[] = {QString::fromLatin1(kToken), QString::fromLatin1(kDeviceId)};
    std::optional<QString> secretValues[2];
    if (keychain) {
        try {
            for (int i = 0; i < 2; ++i) {
                secretValues[i] = co_await d->secrets->read(secretKeys[i]);
                // A value left in the file by a run without a keychain is the newer one.
                if (const auto inFile = textOf(auth->get(secretKeys[i]))) {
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
            auth->remove(key);
    }

    d->authBox = std::move(auth);
    d->cacheBox = std::move(cache);
    d->useKeychain = keychain;
    d->token = keychain ? secretValues[0] : std::nullopt;
    d->deviceId = keychain ? secretValues[1] : std::nullopt;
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
    if (d->useKeychain) {
        try {
            co_await d->secrets->write(key, value);
            d->memory(key) = value;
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
}

QCoro::Task<void> StorageService::deleteToken()
{
    const QString key = QString::fromLatin1(kToken);
    if (d->useKeychain) {
        d->token.reset();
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
