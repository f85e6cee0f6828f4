/*
 * Exercises StorageService against a temporary data directory in three set-ups: with no keychain,
 * with a FakeSecretStore that answers, and with one that reports itself unavailable. Each test
 * function gets a fresh QTemporaryDir and a default fake from init(). start() builds and
 * initializes a service over that directory, so creating a second service there plays a restart.
 * Besides the public accessors, tests read the raw auth.kvs bytes to check which values reach
 * disk, in what key order and with what file modes. They also open KeyValueBox directly to plant
 * or inspect entries.
 */
#include "fake_secret_store.h"
#include "models/user.h"
#include "services/store/data_dir.h"
#include "services/store/key_value_box.h"
#include "services/store/storage_service.h"
#include "services/store/store_error.h"
#include "store_test_util.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Which secret store a run gets: None passes a null store to StorageService, while Available and
// Unavailable both pass the fake, with setAvailable set to match (see start()).
enum class Keychain { None, Available, Unavailable };

// Not a real account: the store keeps whatever object it is given, in its order.
const OrderedJson kUser =
    OrderedJson::object({{"id", "u-1"},
                         {"username", "alice"},
                         {"email", nullptr},
                         {"is_admin", true},
                         {"telegram_chat_id", qint64(9007199254740993)}, // 2^53 + 1
                         {"small", qint64(42)},
                         {"auth_provider", "credentials"}});

// kUser as the store gives it back: integers travel as doubles, so beyond 2^53 they round.
QVariantMap storedUser()
{
    // telegram_chat_id is 2^53 here because 2^53 + 1 lies exactly halfway between two doubles and
    // rounds to the even one, 2^53. email stays a present key holding a null QVariant rather than
    // being dropped.
    return {{"id", "u-1"},
            {"username", "alice"},
            {"email", QVariant::fromValue(nullptr)},
            {"is_admin", true},
            {"telegram_chat_id", qint64(9007199254740992)},
            {"small", qint64(42)},
            {"auth_provider", "credentials"}};
}

// A complete account record for User::fromJson, written in the same order as recordOrder;
// QJsonObject keeps its keys sorted, so the order found on disk has to come from
// User::toOrderedJson, not from this object.
QJsonObject fullUserJson()
{
    return QJsonObject{{"id", "u-7"},
                       {"email", "anna@example.com"},
                       {"name", "Anna"},
                       {"phone", QJsonValue::Null},
                       {"avatar_url", "https://example.com/a.png"},
                       {"auth_provider", "credentials"},
                       {"auth_provider_id", QJsonValue::Null},
                       {"username", "anna"},
                       {"is_admin", true},
                       {"email_verified", true},
                       {"pending_email", "new@example.com"},
                       {"telegram_chat_id", 123456789},
                       {"telegram_username", "anna_t"},
                       {"created_at", "2025-03-01T09:00:00.000Z"},
                       {"updated_at", "2025-03-02T10:30:00.000Z"},
                       {"deleted_at", QJsonValue::Null},
                       {"delete_scheduled_at", "2025-04-01T00:00:00.000Z"}};
}

// Skips one typed value of a store file at pos.
bool skipValue(const QByteArray &bytes, qsizetype &pos)
{
    // Returns false when pos is already at or past the end, or when a payload would run beyond the
    // buffer; on success pos points just past the value.
    if (pos >= bytes.size())
        return false;
    // The tag byte is consumed first, and the cases below step over its payload: nothing for tag
    // 0, eight bytes for tags 1 and 2, and one byte for tag 3.
    switch (quint8(bytes[pos++])) {
    case 0:
        return true;
    case 1:
    case 2:
        pos += 8;
        return pos <= bytes.size();
    case 3:
        pos += 1;
        return pos <= bytes.size();
    // Tag 4 carries a little-endian 32-bit length followed by that many bytes; for example, with
    // pos at 10 and a length of 5, pos ends at 10 + 4 + 5 = 19.
    case 4:
        if (pos + 4 > bytes.size())
            return false;
        pos += 4 + qFromLittleEndian<quint32>(bytes.constData() + pos);
        return pos <= bytes.size();
    // Any other tag is unknown here, so the caller's scan gives up.
    default:
        return false;
    }
}

// The keys of the map stored under key, in the order the file holds them (the last frame
// of that key wins); empty when there is none.
QStringList mapKeysInFile(const QByteArray &file, const QByteArray &key)
{
    // Each frame starts with a little-endian 32-bit length counted from the frame's own start, so
    // frame += length reaches the next frame; a length under 8, or one that runs past the file,
    // ends the scan.
    QStringList keys;
    qsizetype frame = 0;
    while (frame + 4 <= file.size()) {
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + frame);
        if (length < 8 || frame + length > file.size())
            break;
        qsizetype pos = frame + 4;
        // After the length comes a kind byte; for kind 1 it is followed by a one-byte key length,
        // the key bytes and a value tag, and only a value tag of 11 is read as a map.
        const quint8 kind = quint8(file[pos]);
        const quint8 keyLength = kind == 1 ? quint8(file[pos + 1]) : 0;
        if (kind == 1 && file.mid(pos + 2, keyLength) == key &&
            quint8(file[pos + 2 + keyLength]) == 11) {
            // Past the key and the tag-11 byte sits a 32-bit entry count; for the 12-byte key
            // current_user, the count starts at frame + 4 + 2 + 12 + 1 = frame + 19.
            pos += 2 + keyLength + 1;
            const quint32 count = qFromLittleEndian<quint32>(file.constData() + pos);
            pos += 4;
            // Clearing here lets a later frame for the same key replace the keys an earlier frame
            // gave.
            keys.clear();
            for (quint32 i = 0; i < count; ++i) {
                // Each map key must be a tag-4 string; any other tag, or a value that skipValue
                // cannot pass over, makes the whole result empty.
                if (quint8(file[pos]) != 4)
                    return {};
                const quint32 n = qFromLittleEndian<quint32>(file.constData() + pos + 1);
                keys.append(QString::fromUtf8(file.mid(pos + 5, n)));
                pos += 5 + n;
                if (!skipValue(file, pos))
                    return {};
            }
        }
        // Frames of other kinds or other keys are stepped over whole.
        frame += length;
    }
    return keys;
}

} // namespace

// Registers Keychain with the meta-type system so it can serve as a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Keychain)

class TestStorageService : public QObject {
    Q_OBJECT

    QTemporaryDir *_tmp = nullptr;
    // The fake outlives each service start() builds, so secrets written to it are seen by the next
    // service in the same test; init() replaces it with a fresh one.
    FakeSecretStore _secrets;

    // The data directory sits one level inside the fresh temporary directory, so it does not exist
    // until a service creates it, and firstStartIsEmpty can then check the mode it was given.
    QString dir() const { return _tmp->path() + "/karvo"; }
    QString authFile() const { return dir() + "/auth.kvs"; }

    // Sets the fake's availability before construction so that init() sees it. Unavailable still
    // hands the fake over, unlike None, which passes no store at all. The service comes back
    // already initialized.
    std::unique_ptr<StorageService> start(Keychain keychain)
    {
        _secrets.setAvailable(keychain == Keychain::Available);
        auto s = std::make_unique<StorageService>(dir(),
                                                  keychain == Keychain::None ? nullptr : &_secrets);
        awaitTask(s->init());
        return s;
    }

    // Adds one row per Keychain value, for tests that must behave the same with and without a
    // working keychain.
    static void addKeychainRows()
    {
        QTest::addColumn<Keychain>("keychain");
        QTest::newRow("no keychain") << Keychain::None;
        QTest::newRow("keychain") << Keychain::Available;
        QTest::newRow("keychain unavailable") << Keychain::Unavailable;
    }

    // Checks the typed accessors and also every raw auth key through readAuthText, so a value left
    // behind under any key is caught.
    static void verifyAllNull(const StorageService &s)
    {
        QVERIFY(!s.token());
        QVERIFY(!s.deviceId());
        QVERIFY(!s.cachedUser());
        for (const char *key :
             {StorageService::kToken, StorageService::kDeviceId, StorageService::kCurrentUser,
              StorageService::kThemeMode, StorageService::kAppLocale, StorageService::kFontScale,
              StorageService::kMenuSide})
            QVERIFY2(!s.readAuthText(QString::fromLatin1(key)), key);
    }

    // Writes every stored value once. The locale is saved as an empty string, so
    // valuesSurviveRestart can tell an empty value from an absent one, which is what verifyAllNull
    // expects.
    static void fill(StorageService &s)
    {
        awaitTask(s.saveToken("tok-123"));
        awaitTask(s.saveDeviceId("6f1c1a2e-0000-4000-8000-000000000001"));
        awaitTask(s.saveUser(kUser));
        awaitTask(s.saveThemeMode("dark"));
        awaitTask(s.saveLocale(""));
        awaitTask(s.saveFontScale("large"));
        awaitTask(s.saveMenuSide("right"));
    }

private Q_SLOTS:
    // Runs before each test function, giving it a fresh temporary directory and a
    // default-constructed fake.
    void init()
    {
        _tmp = new QTemporaryDir;
        QVERIFY(_tmp->isValid());
        _secrets = FakeSecretStore();
    }
    // Deleting the QTemporaryDir removes the directory together with everything the services wrote
    // into it.
    void cleanup()
    {
        delete _tmp;
        _tmp = nullptr;
    }

    void firstStartIsEmpty_data() { addKeychainRows(); }
    // On a fresh directory the service reports the keychain only when the fake answers and holds
    // nothing. It creates the directory as 0700 and both store files as 0600.
    void firstStartIsEmpty()
    {
        QFETCH(Keychain, keychain);
        auto s = start(keychain);
        QCOMPARE(s->secretsInKeychain(), keychain == Keychain::Available);
        verifyAllNull(*s);
        QCOMPARE(fileMode(dir()), 0700);
        QCOMPARE(fileMode(authFile()), 0600);
        QCOMPARE(fileMode(dir() + "/cache.kvs"), 0600);
    }

    void valuesSurviveRestart_data() { addKeychainRows(); }
    // The service built for fill() is destroyed at the end of that statement, so the second
    // start() has to read everything back from disk or from the fake keychain.
    void valuesSurviveRestart()
    {
        QFETCH(Keychain, keychain);
        fill(*start(keychain));
        auto s = start(keychain);
        QCOMPARE(s->token(), QStringLiteral("tok-123"));
        QCOMPARE(s->readAuthText(StorageService::kToken), QStringLiteral("tok-123"));
        QCOMPARE(s->deviceId(), QStringLiteral("6f1c1a2e-0000-4000-8000-000000000001"));
        QCOMPARE(s->readAuthText(StorageService::kThemeMode), QStringLiteral("dark"));
        QCOMPARE(s->readAuthText(StorageService::kAppLocale), QString(""));
        QCOMPARE(s->readAuthText(StorageService::kFontScale), QStringLiteral("large"));
        QCOMPARE(s->readAuthText(StorageService::kMenuSide), QStringLiteral("right"));

        // Read back through the store, small integers come out as qint64 and booleans as bool, and
        // the null email is kept as a present key.
        const auto user = s->cachedUser();
        QVERIFY(user);
        QCOMPARE(*user, storedUser());
        QCOMPARE(user->value("small").typeId(), int(QMetaType::LongLong));
        QCOMPARE(user->value("is_admin").typeId(), int(QMetaType::Bool));
        QVERIFY(user->contains("email"));

        // Deleting the token must reach storage too: after the service is reset, a fresh start
        // finds no token.
        awaitTask(s->deleteToken());
        QVERIFY(!s->token());
        s.reset();
        QVERIFY(!start(keychain)->token());
    }

    void cachedUserIsACopy()
    {
        // Changing the map that cachedUser() returns must leave the held account untouched, so the
        // second call still gives storedUser().
        auto s = start(Keychain::None);
        awaitTask(s->saveUser(kUser));
        auto copy = *s->cachedUser();
        copy["username"] = "mallory";
        copy.remove("id");
        QCOMPARE(*s->cachedUser(), storedUser());
    }

    // The account is written in its record's key order, not sorted; it reads back as the
    // same account in this run and the next. An account written sorted (by an older run)
    // still reads.
    void accountKeepsItsKeyOrder()
    {
        // The first part plants the account through KeyValueBox as a plain QVariantMap, whose keys
        // come out sorted, to check that such an entry still reads back as the same User.
        const User user = User::fromJson(fullUserJson());
        const QStringList recordOrder{"id",
                                      "email",
                                      "name",
                                      "phone",
                                      "avatar_url",
                                      "auth_provider",
                                      "auth_provider_id",
                                      "username",
                                      "is_admin",
                                      "email_verified",
                                      "pending_email",
                                      "telegram_chat_id",
                                      "telegram_username",
                                      "created_at",
                                      "updated_at",
                                      "deleted_at",
                                      "delete_scheduled_at"};
        KeyValueBox::open(dir(), "auth")->put("current_user", user.toVariantMap());
        QCOMPARE(User::fromJson(QJsonObject::fromVariantMap(*start(Keychain::None)->cachedUser())),
                 user);

        // Saving through the service writes the ordered JSON; mapKeysInFile then reads the map
        // keys from the last current_user frame in the file.
        auto s = start(Keychain::None);
        awaitTask(s->saveUser(user.toOrderedJson()));
        QCOMPARE(mapKeysInFile(readFile(authFile()), "current_user"), recordOrder);
        const QVariantMap held = *s->cachedUser();
        // The held copy keeps is_admin as bool and telegram_chat_id as qint64, and it still
        // rebuilds into the same User.
        QCOMPARE(held.value("is_admin").typeId(), int(QMetaType::Bool));
        QCOMPARE(held.value("telegram_chat_id").typeId(), int(QMetaType::LongLong));
        QCOMPARE(User::fromJson(QJsonObject::fromVariantMap(held)), user);
        s.reset();
        QCOMPARE(User::fromJson(QJsonObject::fromVariantMap(*start(Keychain::None)->cachedUser())),
                 user);
        // A JSON array is not an account, so saveUser rejects it with StoreError.
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            awaitTask(start(Keychain::None)->saveUser(OrderedJson::array({OrderedJson("x")}))));
    }

    void clearAllForgetsEverything_data() { addKeychainRows(); }
    void clearAllForgetsEverything()
    {
        QFETCH(Keychain, keychain);
        KeyValueBox::open(dir(), "cache")->put("left", "over"); // the app never writes it
        auto s = start(keychain);
        fill(*s);
        // clearAll must leave both store files at zero bytes and the fake keychain empty, and the
        // next start must still find nothing.
        awaitTask(s->clearAll());
        verifyAllNull(*s);
        QCOMPARE(QFileInfo(authFile()).size(), 0);
        QCOMPARE(QFileInfo(dir() + "/cache.kvs").size(), 0);
        QVERIFY(_secrets.values.isEmpty());
        s.reset();
        verifyAllNull(*start(keychain));
    }

    void secretsStayOutOfTheFileWithKeychain()
    {
        // With an answering keychain, the preferences go to auth.kvs, while the token, the device
        // id and even the key name jwt_token appear only in the fake's values.
        auto s = start(Keychain::Available);
        fill(*s);
        const QByteArray file = readFile(authFile());
        QVERIFY(file.contains("dark"));     // the preferences are in the file…
        QVERIFY(!file.contains("tok-123")); // …the credentials are not
        QVERIFY(!file.contains("6f1c1a2e"));
        QVERIFY(!file.contains("jwt_token"));
        QCOMPARE(_secrets.values.value("jwt_token"), QStringLiteral("tok-123"));
        QCOMPARE(_secrets.values.value("device_id"),
                 QStringLiteral("6f1c1a2e-0000-4000-8000-000000000001"));
    }

    // Credentials written while no keychain answered move into it once one does.
    void fallbackCredentialsMoveToKeychain()
    {
        {
            // The end of this block destroys the service and releases the directory before the
            // next service opens it; secondInstanceIsLockedOut shows that two live services cannot
            // share one directory.
            auto s = start(Keychain::Unavailable);
            QVERIFY(!s->secretsInKeychain());
            fill(*s);
            QVERIFY(readFile(authFile()).contains("tok-123"));
        }
        // A stale token already in the keychain must lose to the one in the file.
        _secrets.values.insert("jwt_token", "older-token");
        auto s = start(Keychain::Available);
        QVERIFY(s->secretsInKeychain());
        QCOMPARE(s->token(), QStringLiteral("tok-123")); // the file's is the newer one
        QCOMPARE(s->deviceId(), QStringLiteral("6f1c1a2e-0000-4000-8000-000000000001"));
        QCOMPARE(_secrets.values.value("jwt_token"), QStringLiteral("tok-123"));
        s.reset();
        // After the move, the file no longer holds jwt_token or device_id, but it keeps
        // preferences such as theme_mode.
        auto reopened = KeyValueBox::open(dir(), "auth");
        QVERIFY(!reopened->contains("jwt_token"));
        QVERIFY(!reopened->contains("device_id"));
        QCOMPARE(reopened->get("theme_mode"), QVariant("dark"));
    }

    // A keychain that passes the probe but then fails keeps the credentials in the file.
    void failingKeychainFallsBackToFile()
    {
        // A run with no keychain first writes the credentials to the file; the failing fake must
        // then leave them there.
        fill(*start(Keychain::None));
        _secrets.setFailing(true);
        auto s = std::make_unique<StorageService>(dir(), &_secrets);
        awaitTask(s->init());
        QVERIFY(!s->secretsInKeychain());
        QCOMPARE(s->token(), QStringLiteral("tok-123"));
        QVERIFY(readFile(authFile()).contains("tok-123"));
    }

    void keychainRemovalErrorReachesCaller()
    {
        // The token goes to the keychain first, so clearAll has a keychain entry to remove once
        // the fake starts failing.
        auto s = start(Keychain::Available);
        awaitTask(s->saveToken("first"));
        _secrets.setFailing(true);
        // clearAll still empties the files and memory, then reports the failure.
        QVERIFY_THROWS_EXCEPTION(SecretStoreError, awaitTask(s->clearAll()));
        verifyAllNull(*s);
    }

    void refusedKeychainWriteMovesCredentialsToFile()
    {
        auto s = start(Keychain::Available);
        awaitTask(s->saveDeviceId("dev-1"));
        _secrets.setFailing(true);
        // A refused write must not lose the sign-in.
        awaitTask(s->saveToken("second"));
        // The device id was written to the keychain before the failure, yet the refused token
        // write moves both credentials into the file, not just the new token.
        QVERIFY(!s->secretsInKeychain());
        QCOMPARE(s->token(), QStringLiteral("second"));
        QCOMPARE(s->deviceId(), QStringLiteral("dev-1"));
        const QByteArray file = readFile(authFile());
        QVERIFY(file.contains("second"));
        QVERIFY(file.contains("dev-1"));
        // Sign-out clears the file, and tries the keychain without failing on it.
        awaitTask(s->clearAll());
        verifyAllNull(*s);
    }

    // The files alone tell whether a session is stored, so that the window can open before
    // the keychain is asked; whatever touches the credentials waits until it has been.
    void credentialsAfterTheFilesOpen_data()
    {
        // The rows cover a stored token with and without a keychain, plus no stored token with a
        // keychain.
        QTest::addColumn<Keychain>("keychain");
        QTest::addColumn<bool>("withToken");
        QTest::newRow("keychain, token") << Keychain::Available << true;
        QTest::newRow("keychain, none") << Keychain::Available << false;
        QTest::newRow("file, token") << Keychain::None << true;
    }
    void credentialsAfterTheFilesOpen()
    {
        QFETCH(Keychain, keychain);
        QFETCH(bool, withToken);
        // The earlier run is destroyed at the end of this block, so its lock is released before s
        // opens the same directory.
        if (withToken) {
            auto previous = start(keychain); // a run that signed in
            awaitTask(previous->saveToken(QStringLiteral("tok-1")));
        }
        StorageService s(dir(), keychain == Keychain::None ? nullptr : &_secrets);
        // openStores() opens only the files, so the credentials stay unloaded until
        // loadCredentials() runs.
        awaitTask(s.openStores());
        QVERIFY(!s.credentialsLoaded());
        QCOMPARE(s.hasStoredToken(), withToken);

        // Both writes start before loadCredentials and must stay pending. Awaiting them only after
        // loading checks that they are applied on top of what was loaded rather than overwritten
        // by it: the token ends up removed and the new device id is kept.
        QCoro::Task<void> removal = s.deleteToken();
        QCoro::Task<void> saving = s.saveDeviceId(QStringLiteral("dev-1"));
        QVERIFY(!removal.isReady());
        QVERIFY(!saving.isReady());
        awaitTask(s.loadCredentials());
        QVERIFY(s.credentialsLoaded());
        awaitTask(std::move(removal));
        awaitTask(std::move(saving));
        QVERIFY(!s.token());
        QVERIFY(!s.hasStoredToken());
        QCOMPARE(s.deviceId(), std::optional<QString>(QStringLiteral("dev-1")));
        // Only with a keychain do the results also show in the fake: no jwt_token, and the new
        // device_id.
        if (keychain == Keychain::Available) {
            QVERIFY(!_secrets.values.contains(QStringLiteral("jwt_token")));
            QCOMPARE(_secrets.values.value(QStringLiteral("device_id")), QStringLiteral("dev-1"));
        }
    }

    void secondInstanceIsLockedOut()
    {
        // first holds the directory, so init() of a second service over it must throw a StoreError
        // whose message names another process.
        auto first = start(Keychain::None);
        StorageService second(dir(), nullptr);
        try {
            awaitTask(second.init());
            QFAIL("second init succeeded");
        } catch (const StoreError &e) {
            QVERIFY2(e.message().contains("in use by another Karvo process"),
                     qPrintable(e.message()));
        }
    }

    // KARVO_DATA_DIR may name a directory that exists already, even the home directory: its
    // mode is the user's and stays; a warning tells when others may read or write it. The
    // files Karvo creates in it are private all the same.
    void existingDataDirectoryKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("warns");
        // Mode 0711 lets others only traverse, which draws no warning; any read or write bit for
        // the group or for others does.
        QTest::newRow("readable by all") << 0755 << true;
        QTest::newRow("writable by the group") << 0770 << true;
        QTest::newRow("writable by others") << 0703 << true;
        QTest::newRow("others may only pass") << 0711 << false;
        QTest::newRow("owner only") << 0700 << false;
    }
    void existingDataDirectoryKeepsItsMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, warns);
        const QString existing = _tmp->path() + "/home";
        QVERIFY(QDir().mkdir(existing));
        QCOMPARE(::chmod(QFile::encodeName(existing).constData(), mode_t(mode)), 0);
        // KARVO_DATA_DIR is set only for the defaultDataDir() call and restored straight after, or
        // unset again if it was unset, so later tests keep the environment they started with.
        const QByteArray oldDataDir = qgetenv("KARVO_DATA_DIR");
        qputenv("KARVO_DATA_DIR", QFile::encodeName(existing));
        const QString dataDir = defaultDataDir();
        if (oldDataDir.isNull())
            qunsetenv("KARVO_DATA_DIR");
        else
            qputenv("KARVO_DATA_DIR", oldDataDir);
        QCOMPARE(dataDir, existing);

        const QRegularExpression warning("data directory .*/home can be read or written by "
                                         "other users");
        // ignoreMessage absorbs exactly one matching warning, so for open modes one warning passes
        // and failOnWarning fails on any further one; for private modes even the first one fails.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, warning);
        QTest::failOnWarning(warning); // a second one (once per store) fails
        StorageService s(dataDir, nullptr);
        awaitTask(s.init());
        awaitTask(s.saveThemeMode("dark"));

        // The existing directory keeps the mode chmod gave it, while the store and lock files the
        // service creates are 0600.
        QCOMPARE(fileMode(existing), mode);
        QCOMPARE(fileMode(existing + "/auth.kvs"), 0600);
        QCOMPARE(fileMode(existing + "/auth.lock"), 0600);
        QCOMPARE(fileMode(existing + "/cache.kvs"), 0600);
        QCOMPARE(fileMode(existing + "/cache.lock"), 0600);
    }

    void unusableDirectoryFailsInit()
    {
        // A regular file where the directory should be and an empty path must each make init()
        // throw StoreError.
        QVERIFY(writeFile(_tmp->path() + "/file", "x"));
        StorageService s(_tmp->path() + "/file", nullptr);
        QVERIFY_THROWS_EXCEPTION(StoreError, awaitTask(s.init()));
        StorageService empty(QString(), nullptr);
        QVERIFY_THROWS_EXCEPTION(StoreError, awaitTask(empty.init()));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStorageService)
#include "test_storage_service.moc"
