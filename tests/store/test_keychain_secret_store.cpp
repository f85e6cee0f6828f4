#include "platform/linux/keychain_secret_store.h"
#include "store_test_util.h"

#include <QCoroTask>
#include <QtTest>

using namespace karvo;
using karvo::test::awaitTask;

// Without a session bus no Secret Service can answer: the store reports itself
// unavailable within its probe time instead of hanging start-up.
class TestKeychainSecretStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unavailableWithoutSessionBus()
    {
        KeychainSecretStore store(QStringLiteral("karvo-test"), std::chrono::seconds(2));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(awaitTask(store.isAvailable()), false);
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY_THROWS_EXCEPTION(SecretStoreError, awaitTask(store.read("jwt_token")));
        QVERIFY_THROWS_EXCEPTION(SecretStoreError, awaitTask(store.write("jwt_token", "x")));
    }
};

int main(int argc, char **argv)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/karvo-test-bus");
    QCoreApplication app(argc, argv);
    TestKeychainSecretStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keychain_secret_store.moc"
