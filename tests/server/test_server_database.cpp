// The SQLite wrapper: prepared statements and the queries it hands out.
#include "database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace karvo::server;

// Opens throwaway SQLite files through Database and checks how long a returned query stays usable,
// the text_bytes count kept by triggers and migration, and reader mode.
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

        // rows is a reference held by the wrapper; it must keep its position on the first row
        // while 500 other statements are prepared and run, and then still deliver 1 to 4.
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

    void taskTextBytesAreCountedForOldAndNewTasks()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/t.db");
        // Reads the stored text_bytes for one task id.
        const auto bytes = [](Database &db, const char *id) {
            return db
                .scalar(QStringLiteral("SELECT text_bytes FROM tasks WHERE id = ?"),
                        {QString::fromLatin1(id)})
                .toLongLong();
        };
        {
            // A new Database already has the users and tasks tables, so rows go in directly; the
            // block closes this handle before the file is reopened.
            Database db(path);
            db.exec(QStringLiteral("INSERT INTO users(id, email, auth_provider, created_at, "
                                   "updated_at) VALUES('u', 'e', 'anonymous', 't', 't')"));
            db.exec(QStringLiteral("INSERT INTO tasks(id, user_id, title, description, "
                                   "task_number, created_at, updated_at) "
                                   "VALUES('old', 'u', 'ab', 'çd', 1, 't', 't')"));
            // Back to the schema before the count, as an older server left it.
            for (const char *sql :
                 {"DROP TRIGGER tasks_bytes_insert", "DROP TRIGGER tasks_bytes_update",
                  "DROP INDEX tasks_user_bytes", "ALTER TABLE tasks DROP COLUMN text_bytes",
                  "PRAGMA user_version = 2"})
                db.exec(QString::fromLatin1(sql));
        }
        // Reopening a file at user_version 2 must add text_bytes back and fill it in for existing
        // rows.
        Database db(path);
        // "ab" + "çd" (3 bytes in UTF-8) + "[]".
        QCOMPARE(bytes(db, "old"), 7);
        // New rows are counted by trigger: "abc" is 3 and "[1]" is 3, giving 6.
        db.exec(QStringLiteral("INSERT INTO tasks(id, user_id, title, checklist, task_number, "
                               "created_at, updated_at) VALUES('new', 'u', 'abc', '[1]', 2, 't', "
                               "'t')"));
        QCOMPARE(bytes(db, "new"), 6);
        // Updates are recounted: "ab" 2 + "xxxx" 4 + "[]" 2 gives 8; a NULL description and a
        // status change leave "new" at 6, and the user's sum is 8 + 6 = 14.
        db.exec(QStringLiteral("UPDATE tasks SET description = 'xxxx' WHERE id = 'old'"));
        QCOMPARE(bytes(db, "old"), 8);
        db.exec(QStringLiteral("UPDATE tasks SET description = NULL, status = 'done' WHERE id = "
                               "'new'"));
        QCOMPARE(bytes(db, "new"), 6);
        QCOMPARE(db.scalar(QStringLiteral("SELECT SUM(text_bytes) FROM tasks WHERE user_id = 'u'"))
                     .toLongLong(),
                 14);
    }

    void aReaderCannotWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/t.db");
        // The owner creates the table; a reader on the same file throws DatabaseError when it
        // inserts, yet it sees the owner's later row.
        Database owner(path);
        owner.exec(QStringLiteral("CREATE TABLE numbers(n INTEGER)"));
        Database reader(path, Database::Mode::Reader);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 reader.exec(QStringLiteral("INSERT INTO numbers(n) VALUES(1)")));
        owner.exec(QStringLiteral("INSERT INTO numbers(n) VALUES(2)"));
        QCOMPARE(reader.scalar(QStringLiteral("SELECT n FROM numbers")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "test_server_database.moc"
