// Limits kept per account and per client address: the list cache's budget, the password
// budget of a username from each address.
#include "api.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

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
            status = api.handle(login("owner", "wrong", "203.0.113.7")).status;
        QCOMPARE(status, 429);
        QCOMPARE(api.handle(login("owner", "secret1", "203.0.113.7")).status, 429);
        QCOMPARE(api.handle(login("owner", "secret1", "198.51.100.2")).status, 200);
        QCOMPARE(api.handle(login("owner", "secret1", "2001:db8::1")).status, 200);
        QCOMPARE(api.handle(login("neighbour", "secret1", "203.0.113.7")).status, 200);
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
            return api.handle(r).status;
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(registration(i, i % 2 ? "2001:db8:1:2::1" : "2001:db8:1:2::ffff"), 200);
        QCOMPARE(registration(3, "2001:db8:1:2:abcd::9"), 429);
        QCOMPARE(registration(4, "2001:db8:1:3::1"), 200);
    }
};

QTEST_GUILESS_MAIN(TestServerLimits)
#include "test_server_limits.moc"
