// Limits kept per account and per client address: the list cache's budget, the password
// budget of a username from each address.
#include "api.h"
#include "server_fixture.h"

#include <QCoroTask>
#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

namespace {

// The answer to a request handed to the API directly (with any client address).
int statusOf(Api &api, const ApiRequest &r)
{
    return QCoro::waitFor(api.handle(r)).status;
}

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT

    static ApiRequest login(const QString &username, const QString &password, const char *peer)
    {
        ApiRequest r;
        r.method = "POST";
        r.path = QStringLiteral("/api/auth/login");
        r.body = QJsonDocument(QJsonObject{{"username", username}, {"password", password}})
                     .toJson(QJsonDocument::Compact);
        r.peer = QHostAddress(QString::fromLatin1(peer));
        return r;
    }

private Q_SLOTS:
    void listCacheStaysWithinItsBudget()
    {
        const qsizetype budget = 256 * 1024;
        ServerFixture f([&](ServerOptions &o) { o.listCacheBytes = budget; });
        QList<Account> accounts;
        for (int i = 0; i < 12; ++i) {
            accounts.append(f.anonymous(QStringLiteral("device-%1").arg(i)));
            for (int t = 0; t < 40; ++t)
                f.createTask(accounts.last().token, {{"title", QString(400, QChar('a' + i))}});
        }
        qsizetype peak = 0;
        for (int round = 0; round < 2; ++round) {
            for (const Account &a : accounts) {
                const Reply r = f.call("GET", "/api/tasks", a.token);
                QCOMPARE(r.status, 200);
                QCOMPARE(r.array().size(), 40);
                peak = std::max(peak, f.server().api().cachedListBytes());
            }
        }
        QVERIFY(peak > 0);
        QVERIFY2(peak <= budget, qPrintable(QString::number(peak)));
        // A change still shows at once.
        f.createTask(accounts[0].token, {{"title", "fresh"}});
        QCOMPARE(f.call("GET", "/api/tasks", accounts[0].token).array().size(), 41);
    }

    // Wrong passwords from one address use up that address's budget for the username;
    // the owner elsewhere still signs in, and other usernames from the same address are
    // not refused for it.
    void ownerKeepsHisOwnBudget()
    {
        ServerFixture f;
        f.registerUser("owner", "secret1");
        f.registerUser("neighbour", "secret1");
        Api &api = f.server().api();
        int status = 0;
        for (int i = 0; i < 11; ++i)
            status = statusOf(api, login("owner", "wrong", "203.0.113.7"));
        QCOMPARE(status, 429);
        QCOMPARE(statusOf(api, login("owner", "secret1", "203.0.113.7")), 429);
        QCOMPARE(statusOf(api, login("owner", "secret1", "198.51.100.2")), 200);
        QCOMPARE(statusOf(api, login("owner", "secret1", "2001:db8::1")), 200);
        QCOMPARE(statusOf(api, login("neighbour", "secret1", "203.0.113.7")), 200);
    }

    // A username's budgets do not depend on how its letters are cased: from one address, and
    // across addresses.
    void usernameCaseSharesOneBudget_data()
    {
        QTest::addColumn<bool>("oneAddress");
        QTest::newRow("from one address") << true;
        QTest::newRow("from many addresses") << false;
    }
    void usernameCaseSharesOneBudget()
    {
        QFETCH(bool, oneAddress);
        // From one address its own budget of ten ends first; across addresses the account's
        // budget of five.
        ServerFixture f([&](ServerOptions &o) { o.failedSignInsPerAccount = oneAddress ? 10 : 5; });
        f.registerUser("carol", "secret1");
        Api &api = f.server().api();
        const QStringList spellings{"carol", "Carol", "CAROL", " cArOl "};
        QList<int> statuses;
        for (int i = 0; i < 11; ++i) {
            const QByteArray peer =
                oneAddress ? QByteArray("203.0.113.7") : "203.0.113." + QByteArray::number(i + 1);
            statuses.append(
                statusOf(api, login(spellings[i % spellings.size()], "wrong", peer.constData())));
        }
        QCOMPARE(statuses.last(), 429);
        const char *peer = oneAddress ? "203.0.113.7" : "192.0.2.9";
        QCOMPARE(statusOf(api, login("carol", "secret1", peer)), 429);
        QCOMPARE(statusOf(api, login("carol", "secret1", "198.51.100.2")), oneAddress ? 200 : 429);
    }

    // The key an address is counted under: an IPv4 address written as IPv6 is that IPv4
    // address, each one its own; an IPv6 /64 is one.
    void addressKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("mapped and plain IPv4") << "::ffff:198.51.100.7"
                                               << "198.51.100.7" << true;
        QTest::newRow("two mapped IPv4") << "::ffff:198.51.100.7"
                                         << "::ffff:198.51.100.8" << false;
        QTest::newRow("mapped and another plain IPv4") << "::ffff:198.51.100.7"
                                                       << "203.0.113.7" << false;
        QTest::newRow("one IPv6 /64") << "2001:db8:1:2::1"
                                      << "2001:db8:1:2:abcd::9" << true;
        QTest::newRow("two IPv6 /64") << "2001:db8:1:2::1"
                                      << "2001:db8:1:3::1" << false;
        QTest::newRow("IPv6 and mapped IPv4") << "::1"
                                              << "::ffff:0.0.0.1" << false;
    }
    void addressKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(addressKey(QHostAddress(a)) == addressKey(QHostAddress(b)), same);
    }

    // Sign-ins from an IPv4 address written as IPv6 count against that address only.
    void mappedAddressesKeepTheirOwnBudget()
    {
        ServerFixture f([](ServerOptions &o) { o.signInsPerAddress = 3; });
        Api &api = f.server().api();
        auto anonymous = [&](int i, const char *peer) {
            ApiRequest r;
            r.method = "POST";
            r.path = QStringLiteral("/api/auth/anonymous");
            r.body = QStringLiteral(R"({"deviceId":"d%1"})").arg(i).toUtf8();
            r.peer = QHostAddress(QString::fromLatin1(peer));
            return statusOf(api, r);
        };
        QCOMPARE(anonymous(0, "::ffff:198.51.100.7"), 200);
        QCOMPARE(anonymous(1, "198.51.100.7"), 200);
        QCOMPARE(anonymous(2, "::ffff:198.51.100.7"), 200);
        QCOMPARE(anonymous(3, "198.51.100.7"), 429);
        QCOMPARE(anonymous(4, "::ffff:198.51.100.8"), 200);
        QCOMPARE(anonymous(5, "::ffff:203.0.113.9"), 200);
    }

    // Registrations are counted per address (a whole IPv6 /64 as one).
    void registrationsPerAddress()
    {
        ServerFixture f([](ServerOptions &o) { o.accountsPerAddress = 3; });
        Api &api = f.server().api();
        auto registration = [&](int i, const char *peer) {
            ApiRequest r;
            r.method = "POST";
            r.path = QStringLiteral("/api/auth/register");
            r.body =
                QStringLiteral(R"({"username":"user%1","password":"secret1"})").arg(i).toUtf8();
            r.peer = QHostAddress(QString::fromLatin1(peer));
            return statusOf(api, r);
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(registration(i, i % 2 ? "2001:db8:1:2::1" : "2001:db8:1:2::ffff"), 200);
        QCOMPARE(registration(3, "2001:db8:1:2:abcd::9"), 429);
        QCOMPARE(registration(4, "2001:db8:1:3::1"), 200);
    }

    // Guesses from many addresses wear down the account's own budget with a growing wait;
    // the owner, from an address that signed in before, still gets in with the password.
    void accountBudgetAcrossAddresses()
    {
        ServerFixture f([](ServerOptions &o) { o.failedSignInsPerAccount = 5; });
        f.registerUser("victim", "secret1");
        Api &api = f.server().api();
        QCOMPARE(statusOf(api, login("victim", "secret1", "198.51.100.2")), 200);
        int refused = 0;
        for (int i = 0; i < 30; ++i) {
            const QByteArray peer = "203.0.113." + QByteArray::number(i + 1);
            const int status = statusOf(api, login("victim", "wrong", peer.constData()));
            QVERIFY(status == 401 || status == 429);
            refused += status == 429 ? 1 : 0;
        }
        // Five free failures, a sixth that starts a wait; the rest are turned away unchecked.
        QCOMPARE(refused, 24);
        QCOMPARE(statusOf(api, login("victim", "secret1", "192.0.2.9")), 429);
        QCOMPARE(statusOf(api, login("victim", "secret1", "198.51.100.2")), 200);
        // Once the wait is over an attempt gets through; a wrong one doubles the wait.
        f.advance(2);
        QCOMPARE(statusOf(api, login("victim", "wrong", "192.0.2.10")), 401);
        f.advance(1);
        QCOMPARE(statusOf(api, login("victim", "secret1", "192.0.2.9")), 429);
        f.advance(2);
        QCOMPARE(statusOf(api, login("victim", "secret1", "192.0.2.9")), 200);
    }

    // A taken name is counted against the registration budget: names cannot be probed freely.
    void takenNamesCountAgainstRegistrations()
    {
        ServerFixture f([](ServerOptions &o) { o.accountsPerAddress = 3; });
        f.server().database().exec(
            QStringLiteral("INSERT INTO users(id, email, auth_provider, username, created_at, "
                           "updated_at) VALUES('x', 'x@users.karvo.invalid', 'credentials', "
                           "'taken', '2026-01-01', '2026-01-01')"));
        Api &api = f.server().api();
        auto registration = [&](const QString &name) {
            ApiRequest r;
            r.method = "POST";
            r.path = QStringLiteral("/api/auth/register");
            r.body = QStringLiteral(R"({"username":"%1","password":"secret1"})").arg(name).toUtf8();
            r.peer = QHostAddress(QStringLiteral("203.0.113.5"));
            return statusOf(api, r);
        };
        QCOMPARE(registration("taken"), 409);
        QCOMPARE(registration("taken"), 409);
        QCOMPARE(registration("fresh1"), 200);
        QCOMPARE(registration("taken"), 429);
        QCOMPARE(registration("fresh2"), 429);
    }

    // Password changes cost hashing time, so each account has a budget of them, the right
    // old password or not.
    void passwordChangesPerAccount()
    {
        ServerFixture f([](ServerOptions &o) { o.passwordChangesPerAccount = 3; });
        const Account a = f.registerUser("changer", "secret1");
        const Account other = f.registerUser("bystander", "secret1");
        QString current = "secret1";
        for (int i = 0; i < 3; ++i) {
            const QString next = QStringLiteral("secret%1").arg(i + 2);
            QCOMPARE(f.call("POST", "/api/profile/change-password", a.token,
                            QJsonObject{{"oldPassword", current}, {"newPassword", next}})
                         .status,
                     200);
            current = next;
        }
        QCOMPARE(f.call("POST", "/api/profile/change-password", a.token,
                        QJsonObject{{"oldPassword", current}, {"newPassword", "secret9"}})
                     .status,
                 429);
        QCOMPARE(f.call("POST", "/api/profile/change-password", other.token,
                        QJsonObject{{"oldPassword", "secret1"}, {"newPassword", "secret9"}})
                     .status,
                 200);
        f.advance(15 * 60);
        QCOMPARE(f.call("POST", "/api/profile/change-password", a.token,
                        QJsonObject{{"oldPassword", current}, {"newPassword", "secret9"}})
                     .status,
                 200);
    }

    // An account's tasks hold a bounded amount of text, so its full list stays bounded; a
    // task may still shrink, and other accounts are not affected.
    void taskTextHasABudget()
    {
        ServerFixture f([](ServerOptions &o) { o.maxTaskBytesPerAccount = 10000; });
        const Account a = f.anonymous("budget");
        const Account b = f.anonymous("other");
        const QString first = f.createTask(a.token, {{"description", QString(4000, u'x')}});
        QVERIFY(!first.isEmpty());
        QCOMPARE(f.call("POST", "/api/tasks", a.token,
                        QJsonObject{{"title", "t"}, {"description", QString(4000, u'y')}})
                     .status,
                 200);
        const Reply over =
            f.call("POST", "/api/tasks", a.token,
                   QJsonObject{{"title", "t"}, {"description", QString(4000, u'z')}});
        QCOMPARE(over.status, 422);
        QVERIFY(!over.error().isEmpty());
        // Multi-byte text counts by its bytes.
        QCOMPARE(f.call("PUT", "/api/tasks/" + first, a.token,
                        QJsonObject{{"description", QString(3000, QChar(0x0416))}})
                     .status,
                 422);
        QCOMPARE(f.call("PUT", "/api/tasks/" + first, a.token,
                        QJsonObject{{"description", QString(100, u'x')}})
                     .status,
                 200);
        QCOMPARE(f.call("GET", "/api/tasks", a.token).array().size(), 2);
        QCOMPARE(f.call("POST", "/api/tasks", b.token,
                        QJsonObject{{"title", "t"}, {"description", QString(8000, u'z')}})
                     .status,
                 200);
    }

    // Password resets are limited per account too, whichever addresses ask.
    void resetsPerAccount()
    {
        ServerFixture f([](ServerOptions &o) { o.resetsPerAccount = 2; });
        const Account a = f.registerUser("forgetful");
        f.server().database().exec(
            QStringLiteral("UPDATE users SET email = 'f@example.org', email_verified = 1 "
                           "WHERE id = ?"),
            {a.id});
        Api &api = f.server().api();
        auto reset = [&](const char *peer) {
            ApiRequest r;
            r.method = "POST";
            r.path = QStringLiteral("/api/auth/forgot-password");
            r.body = R"({"username":"forgetful"})";
            r.peer = QHostAddress(QString::fromLatin1(peer));
            return statusOf(api, r);
        };
        QCOMPARE(reset("203.0.113.1"), 200);
        QCOMPARE(reset("203.0.113.2"), 200);
        QCOMPARE(reset("203.0.113.3"), 429);
        f.advance(60 * 60);
        QCOMPARE(reset("203.0.113.4"), 200);
    }
};

QTEST_GUILESS_MAIN(TestServerLimits)
#include "test_server_limits.moc"
