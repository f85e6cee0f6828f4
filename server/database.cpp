#include "database.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QStringList>

namespace karvo::server {

namespace {

// Gives every connection a distinct name, since Qt registers database connections by name across
// the process.
QAtomicInt connectionCounter;

// The bytes of a task's texts, of the row named by prefix ("" or "NEW.").
#define TASK_TEXT_BYTES(prefix)                                                                    \
    "length(CAST(" prefix "title AS BLOB)) + COALESCE(length(CAST(" prefix "description AS "       \
    "BLOB)), 0) + length(CAST(" prefix "checklist AS BLOB))"

// Each entry moves the schema one version up; applied in order inside a transaction.
const QList<QStringList> &migrations()
{
    // Step index v runs when user_version equals v, and sets it to v + 1. A database at version 1
    // runs the second and third steps and ends at 3. A step that has already run is never run
    // again, so schema changes go in a new step.
    static const QList<QStringList> steps = {
        {
            R"(CREATE TABLE users (
                id TEXT PRIMARY KEY,
                email TEXT NOT NULL,
                name TEXT,
                phone TEXT,
                avatar_url TEXT,
                auth_provider TEXT NOT NULL,
                auth_provider_id TEXT,
                username TEXT UNIQUE COLLATE NOCASE,
                password_hash TEXT,
                device_id TEXT UNIQUE,
                is_admin INTEGER NOT NULL DEFAULT 0,
                is_banned INTEGER NOT NULL DEFAULT 0,
                email_verified INTEGER NOT NULL DEFAULT 0,
                pending_email TEXT,
                email_code_hash TEXT,
                email_code_expires TEXT,
                email_code_tries INTEGER NOT NULL DEFAULT 0,
                telegram_chat_id INTEGER UNIQUE,
                telegram_username TEXT,
                timezone_offset INTEGER,
                task_counter INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                deleted_at TEXT,
                delete_scheduled_at TEXT))",
            "CREATE INDEX users_created ON users(created_at)",
            R"(CREATE TABLE sessions (
                token_hash TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                created_at TEXT NOT NULL))",
            "CREATE INDEX sessions_user ON sessions(user_id)",
            R"(CREATE TABLE categories (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                color_bg TEXT NOT NULL,
                color_icon TEXT NOT NULL,
                color_title TEXT NOT NULL,
                color_sub TEXT NOT NULL,
                icon_name TEXT,
                sort_order INTEGER NOT NULL,
                created_at TEXT NOT NULL))",
            "CREATE INDEX categories_user ON categories(user_id, sort_order)",
            R"(CREATE TABLE tasks (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                category_id TEXT REFERENCES categories(id) ON DELETE SET NULL,
                title TEXT NOT NULL,
                description TEXT,
                checklist TEXT NOT NULL DEFAULT '[]',
                task_number INTEGER NOT NULL,
                status TEXT NOT NULL DEFAULT 'todo',
                is_important INTEGER NOT NULL DEFAULT 0,
                due_date TEXT,
                time_from TEXT,
                time_to TEXT,
                is_recurring INTEGER NOT NULL DEFAULT 0,
                recurrence_rule TEXT,
                deleted_at TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))",
            "CREATE INDEX tasks_user ON tasks(user_id, created_at)",
            "CREATE INDEX tasks_user_due ON tasks(user_id, due_date)",
            "CREATE INDEX tasks_category ON tasks(category_id)",
            "CREATE INDEX tasks_created ON tasks(created_at)",
            R"(CREATE TABLE notes (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                subject TEXT NOT NULL DEFAULT '',
                text TEXT NOT NULL,
                color TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))",
            "CREATE INDEX notes_user ON notes(user_id, created_at)",
            "CREATE INDEX notes_created ON notes(created_at)",
            R"(CREATE TABLE notification_settings (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
                before_15min INTEGER NOT NULL DEFAULT 1,
                before_30min INTEGER NOT NULL DEFAULT 1,
                before_1hour INTEGER NOT NULL DEFAULT 0,
                on_due_day INTEGER NOT NULL DEFAULT 0,
                at_exact_time INTEGER NOT NULL DEFAULT 0,
                repeat_interval_minutes INTEGER NOT NULL DEFAULT 0,
                telegram_enabled INTEGER NOT NULL DEFAULT 1))",
            R"(CREATE TABLE suggestions (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                title TEXT NOT NULL,
                body TEXT NOT NULL DEFAULT '',
                is_done INTEGER NOT NULL DEFAULT 0,
                is_read_by_admin INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))",
            "CREATE INDEX suggestions_user ON suggestions(user_id)",
            R"(CREATE TABLE suggestion_replies (
                id TEXT PRIMARY KEY,
                suggestion_id TEXT NOT NULL REFERENCES suggestions(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                text TEXT NOT NULL,
                is_admin INTEGER NOT NULL DEFAULT 0,
                is_read INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))",
            "CREATE INDEX replies_suggestion ON suggestion_replies(suggestion_id, created_at)",
            R"(CREATE TABLE telegram_links (
                token_hash TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                expires_at TEXT NOT NULL))",
            // One row per account and hour in which it used the API (activity statistics).
            R"(CREATE TABLE activity (
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                hour TEXT NOT NULL,
                PRIMARY KEY (user_id, hour)))",
            "CREATE INDEX activity_hour ON activity(hour)",
        },
        {
            // A password mailed on request holds beside the old one until it is first used.
            "ALTER TABLE users ADD COLUMN reset_password_hash TEXT",
            "ALTER TABLE users ADD COLUMN reset_expires TEXT",
        },
        {
            // The bytes of a task's texts, which an account's budget counts: kept beside the
            // account in an index, so that adding them up reads no task. Triggers keep it.
            "ALTER TABLE tasks ADD COLUMN text_bytes INTEGER NOT NULL DEFAULT 0",
            "UPDATE tasks SET text_bytes = " TASK_TEXT_BYTES(""),
            "CREATE INDEX tasks_user_bytes ON tasks(user_id, text_bytes)",
            "CREATE TRIGGER tasks_bytes_insert AFTER INSERT ON tasks BEGIN "
            "UPDATE tasks SET text_bytes = " TASK_TEXT_BYTES(
                "NEW.") " WHERE rowid = NEW.rowid; END",
            "CREATE TRIGGER tasks_bytes_update AFTER UPDATE OF title, description, checklist ON "
            "tasks BEGIN UPDATE tasks SET text_bytes = " TASK_TEXT_BYTES(
                "NEW.") " WHERE rowid = NEW.rowid; END",
        },
    };
    return steps;
}

} // namespace

Database::Database(const QString &path, Mode mode)
    : m_connection(QStringLiteral("karvo-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(mode == Mode::Reader
                               ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                               : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        // The error text is taken before _close resets m_db.
        const std::string error = m_db.lastError().text().toStdString();
        _close();
        throw DatabaseError("cannot open database: " + error);
    }
    try {
        QSqlQuery pragma(m_db);
        // WAL lets readers keep reading while the owner writes. foreign_keys is a per-connection
        // setting that the ON DELETE rules need.
        const auto pragmas =
            mode == Mode::Reader
                ? QList<const char *>{}
                : QList<const char *>{"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON",
                                      "PRAGMA synchronous=NORMAL",
                                      // Nobody else writes, so the owner's pages stay valid:
                                      // 16 MiB of them spare most reads of the file.
                                      "PRAGMA cache_size=-16384"};
        for (const char *p : pragmas) {
            if (!pragma.exec(QString::fromLatin1(p)))
                throw DatabaseError(std::string("pragma failed: ") + p);
        }
        if (mode == Mode::Owner)
            _migrate();
    } catch (...) {
        // On any failure the named connection is removed before the exception goes on, so no
        // half-open connection stays registered.
        _close();
        throw;
    }
}

Database::~Database()
{
    _close();
}

// Statements are dropped before the connection closes, and m_db is reset so that no handle remains
// when the name is removed.
void Database::_close()
{
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void Database::finishAll()
{
    // Ends any cached statement still holding a result. The prepared statements stay cached.
    for (auto &[sql, query] : m_statements) {
        if (query->isActive())
            query->finish();
    }
}

int Database::schemaVersion()
{
    QSqlQuery q(m_db);
    // A new database file reports 0, which makes the first migration step run.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw DatabaseError("cannot read schema version");
    return q.value(0).toInt();
}

void Database::_migrate()
{
    const int current = schemaVersion();
    const auto &steps = migrations();
    // A version above the number of steps belongs to a newer schema, so the server refuses it
    // instead of guessing.
    if (current > steps.size())
        throw DatabaseError("database schema is newer than this server");
    for (int v = current; v < steps.size(); ++v) {
        // Each step has its own transaction: a failure rolls back that step alone, and earlier
        // steps stay applied.
        if (!m_db.transaction())
            throw DatabaseError("cannot begin migration");
        QSqlQuery q(m_db);
        for (const QString &sql : steps[v]) {
            if (!q.exec(sql)) {
                m_db.rollback();
                throw DatabaseError("migration failed: " + q.lastError().text().toStdString());
            }
        }
        // PRAGMA takes no bound parameter; the value is our own integer.
        if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(v + 1)) || !m_db.commit()) {
            m_db.rollback();
            throw DatabaseError("cannot record schema version");
        }
    }
}

QSqlQuery &Database::exec(const QString &sql, const QVariantList &args)
{
    // Statements are keyed by their exact SQL text, so the same text prepares only once.
    // Forward-only queries keep no buffer of past rows.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw DatabaseError("prepare failed: " + q->lastError().text().toStdString());
        it = m_statements.emplace(sql, std::move(q)).first;
    }
    QSqlQuery &q = *it->second;
    // finish drops the previous result of this statement before rebinding, so any earlier
    // reference to it no longer has rows to read.
    q.finish();
    // Arguments bind by position to the ? marks.
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args[i]);
    if (!q.exec())
        throw DatabaseError("query failed: " + q.lastError().text().toStdString());
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = exec(sql, args);
    // Gives an invalid QVariant when there is no row, which is how callers test existence with
    // isNull().
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void Database::begin()
{
    if (!m_db.transaction())
        throw DatabaseError("cannot begin transaction");
}

void Database::commit()
{
    if (!m_db.commit())
        throw DatabaseError("cannot commit: " + m_db.lastError().text().toStdString());
}

// A failed rollback is ignored and does not throw.
void Database::rollback()
{
    m_db.rollback();
}

} // namespace karvo::server
