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
// Every statement goes through exec() with bound parameters.
class Database {
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Prepares (once per SQL text) and runs a statement with positional parameters.
    // The returned query is positioned before the first row and stays valid for the
    // database's lifetime (until the same SQL text runs again). Throws DatabaseError.
    QSqlQuery &exec(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &args = {});

    void begin();
    void commit();
    void rollback();

    int schemaVersion();

private:
    void _migrate();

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
