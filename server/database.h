#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace karvo::server {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's one SQLite file: WAL, foreign keys on, schema migrated at open.
// Every statement goes through exec() with bound parameters. A connection belongs to the
// thread that opened it.
class Database {
public:
    enum class Mode {
        // The one connection that writes; it migrates the schema.
        Owner,
        // A read-only connection beside the owner's (WAL lets it read while the owner writes).
        Reader,
    };
    explicit Database(const QString &path, Mode mode = Mode::Owner);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Prepares (once per SQL text) and runs a statement with positional parameters.
    // The returned query is positioned before the first row and stays valid for the
    // database's lifetime (until the same SQL text runs again). Throws DatabaseError.
    QSqlQuery &exec(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &args = {});

    // Ends every statement still open, so that the next read starts from the latest
    // commit: a statement left open keeps its snapshot of the file.
    void finishAll();

    void begin();
    void commit();
    void rollback();

    int schemaVersion();
    QString path() const { return m_db.databaseName(); }

private:
    void _migrate();
    // Forgets the connection: also from Qt's list of connections.
    void _close();

    QString m_connection;
    QSqlDatabase m_db;
    // Each statement lives in its own allocation, so a reference handed out by exec()
    // survives the table growing.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace karvo::server
