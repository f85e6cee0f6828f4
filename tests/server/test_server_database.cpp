// The SQLite wrapper: prepared statements and the queries it hands out.
#include "database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace karvo::server;

class TestServerDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queryOutlivesNewStatements()
    {
        QTemporaryDir dir;
        Database db(dir.path() + QStringLiteral("/t.db"));
        db.exec(QStringLiteral("CREATE TABLE numbers(n INTEGER)"));
        for (int i = 0; i < 5; ++i)
            db.exec(QStringLiteral("INSERT INTO numbers(n) VALUES(?)"), {i});

        QSqlQuery &rows = db.exec(QStringLiteral("SELECT n FROM numbers ORDER BY n"));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 0);
        // Statements prepared while the first query is still being read grow the cache.
        for (int i = 0; i < 500; ++i)
            QCOMPARE(
                db.scalar(QStringLiteral("SELECT %1 + n FROM numbers WHERE n = 4").arg(i)).toInt(),
                i + 4);
        QList<int> rest;
        while (rows.next())
            rest.append(rows.value(0).toInt());
        QCOMPARE(rest, QList<int>({1, 2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "test_server_database.moc"
