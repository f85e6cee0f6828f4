#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <QVariantMap>
#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>

namespace karvo {

class SecretStore;
class KeyValueBox;

// Keeps what must survive a restart: the session token, the cached account, the device
// identifier and the display preferences. Two stores live in the data directory: "auth"
// (every key) and "cache" (opened and cleared only).
//
// The token and the device identifier are credentials: they go to the SecretStore when
// one answers at init(), otherwise to the "auth" file. Getters read memory; writers
// complete when the value is persisted. Errors are StoreError / SecretStoreError.
class StorageService {
public:
    // dataDir: the directory of the store files (created 0700). secrets may be null.
    StorageService(QString dataDir, SecretStore *secrets);
    ~StorageService();
    StorageService(const StorageService &) = delete;
    StorageService &operator=(const StorageService &) = delete;

    // Opens "auth", then "cache", then loads the credentials. Throws StoreError (unusable
    // directory, store locked by another process, unreadable file).
    QCoro::Task<void> init();
    // The first half of init(): the files only, without a word to the SecretStore (which
    // may take long: a D-Bus service to start, a keyring to unlock). Enough for a first
    // frame: preferences, the cached account and hasStoredToken().
    QCoro::Task<void> openStores();
    // The second half: asks the SecretStore and takes the credentials from it, or keeps them
    // in the file when none answers. Every operation on the credentials waits for it.
    QCoro::Task<void> loadCredentials();
    bool credentialsLoaded() const;

    // Awaitable: resumes once loadCredentials() has finished (at once when it has).
    class CredentialsReady {
    public:
        explicit CredentialsReady(StorageService &storage) : m_storage(storage) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}

    private:
        StorageService &m_storage;
    };
    CredentialsReady credentialsReady() { return CredentialsReady(*this); }

    // Whether a token is stored, answered from the files alone: before loadCredentials()
    // from the file or from the note the store keeps there while the keychain holds the
    // token; afterwards, whether token() holds one.
    bool hasStoredToken() const;

    std::optional<QString> token() const;
    QCoro::Task<void> saveToken(QString token);
    QCoro::Task<void> deleteToken();

    std::optional<QString> deviceId() const;
    QCoro::Task<void> saveDeviceId(QString id);

    // A copy of the map under "current_user".
    std::optional<QVariantMap> cachedUser() const;
    // user: the account's JSON object (User::toOrderedJson()), stored in its key order.
    // Throws StoreError for anything but an object.
    QCoro::Task<void> saveUser(OrderedJson user);

    // Removes every key of "auth" (secrets included), then every key of "cache".
    QCoro::Task<void> clearAll();

    QCoro::Task<void> saveThemeMode(QString mode);
    QCoro::Task<void> saveLocale(QString locale);
    QCoro::Task<void> saveFontScale(QString scale);
    QCoro::Task<void> saveMenuSide(QString side);

    // Direct read of a text key of "auth" ("theme_mode", "app_locale", "font_scale",
    // "menu_side", "jwt_token"); nullopt when missing or not a text.
    std::optional<QString> readAuthText(const QString &key) const;

    // True when the credentials are kept in the SecretStore rather than the file.
    bool secretsInKeychain() const;
    QString dataDir() const;

    // Keys of the store "auth".
    static constexpr auto kToken = "jwt_token";
    static constexpr auto kCurrentUser = "current_user";
    static constexpr auto kDeviceId = "device_id";
    static constexpr auto kThemeMode = "theme_mode";
    static constexpr auto kAppLocale = "app_locale";
    static constexpr auto kFontScale = "font_scale";
    static constexpr auto kMenuSide = "menu_side";
    // Not a secret: only that the keychain holds the token, for hasStoredToken().
    static constexpr auto kTokenInKeychain = "jwt_in_keychain";

private:
    QCoro::Task<void> _putSecret(QString key, QString value);
    void _leaveKeychain();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace karvo
