#include "fake_secret_store.h"
#include "services/store/storage_service.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"
#include "store_test_util.h"

#include <QCoroTask>
#include <QtTest>

using namespace karvo;
using namespace karvo::test;

namespace {

enum class Keychain { None, Available, Unavailable };

const QVariantMap kUser{{"id", "u-1"},
                        {"username", "alice"},
                        {"email", QVariant::fromValue(nullptr)},
                        {"is_admin", true},
                        {"telegram_chat_id", qint64(9007199254740993)}, // 2^53 + 1
                        {"small", qint64(42)},
                        {"auth_provider", "credentials"}};

} // namespace

Q_DECLARE_METATYPE(Keychain)

class TestStorageService : public QObject {
    Q_OBJECT

    QTemporaryDir *_tmp = nullptr;
    FakeSecretStore _secrets;

    QString dir() const { return _tmp->path() + "/karvo"; }
    QString authFile() const { return dir() + "/auth.kvs"; }

    std::unique_ptr<StorageService> start(Keychain keychain)
    {
        _secrets.setAvailable(keychain == Keychain::Available);
        auto s = std::make_unique<StorageService>(dir(),
                                                  keychain == Keychain::None ? nullptr : &_secrets);
        awaitTask(s->init());
        return s;
    }

    static void addKeychainRows()
    {
        QTest::addColumn<Keychain>("keychain");
        QTest::newRow("no keychain") << Keychain::None;
        QTest::newRow("keychain") << Keychain::Available;
        QTest::newRow("keychain unavailable") << Keychain::Unavailable;
    }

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
    void init()
    {
        _tmp = new QTemporaryDir;
        QVERIFY(_tmp->isValid());
        _secrets = FakeSecretStore();
    }
    void cleanup()
    {
        delete _tmp;
        _tmp = nullptr;
    }

    void firstStartIsEmpty_data() { addKeychainRows(); }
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

        const auto user = s->cachedUser();
        QVERIFY(user);
        QVariantMap expected = kUser;
        expected["telegram_chat_id"] = qint64(9007199254740992); // beyond 2^53: rounded
        QCOMPARE(*user, expected);
        QCOMPARE(user->value("small").typeId(), int(QMetaType::LongLong));
        QCOMPARE(user->value("is_admin").typeId(), int(QMetaType::Bool));
        QVERIFY(user->contains("email"));

        awaitTask(s->deleteToken());
        QVERIFY(!s->token());
        s.reset();
        QVERIFY(!start(keychain)->token());
    }

    void cachedUserIsACopy()
    {
        auto s = start(Keychain::None);
        awaitTask(s->saveUser(kUser));
        auto copy = *s->cachedUser();
        copy["username"] = "mallory";
        copy.remove("id");
        QCOMPARE(*s->cachedUser(), kUser);
    }

    void clearAllForgetsEverything_data() { addKeychainRows(); }
    void clearAllForgetsEverything()
    {
        QFETCH(Keychain, keychain);
        KeyValueBox::open(dir(), "cache")->put("left", "over"); // the app never writes it
        auto s = start(keychain);
        fill(*s);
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
            auto s = start(Keychain::Unavailable);
            QVERIFY(!s->secretsInKeychain());
            fill(*s);
            QVERIFY(readFile(authFile()).contains("tok-123"));
        }
        _secrets.values.insert("jwt_token", "older-token");
        auto s = start(Keychain::Available);
        QVERIFY(s->secretsInKeychain());
        QCOMPARE(s->token(), QStringLiteral("tok-123")); // the file's is the newer one
        QCOMPARE(s->deviceId(), QStringLiteral("6f1c1a2e-0000-4000-8000-000000000001"));
        QCOMPARE(_secrets.values.value("jwt_token"), QStringLiteral("tok-123"));
        s.reset();
        auto reopened = KeyValueBox::open(dir(), "auth");
        QVERIFY(!reopened->contains("jwt_token"));
        QVERIFY(!reopened->contains("device_id"));
        QCOMPARE(reopened->get("theme_mode"), QVariant("dark"));
    }

    // A keychain that passes the probe but then fails keeps the credentials in the file.
    void failingKeychainFallsBackToFile()
    {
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

    void secondInstanceIsLockedOut()
    {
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

    void unusableDirectoryFailsInit()
    {
        QVERIFY(writeFile(_tmp->path() + "/file", "x"));
        StorageService s(_tmp->path() + "/file", nullptr);
        QVERIFY_THROWS_EXCEPTION(StoreError, awaitTask(s.init()));
        StorageService empty(QString(), nullptr);
        QVERIFY_THROWS_EXCEPTION(StoreError, awaitTask(empty.init()));
    }
};

QTEST_GUILESS_MAIN(TestStorageService)
#include "test_storage_service.moc"
