#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace karvo::server {

// The full task lists last served, by account, within a budget of bytes; the least recently
// used go first. Lists are built on the read threads and dropped by the writer, so every
// use is under a lock.
//
// A list read from the database may be stale by the time it is offered: the account's
// generation, taken before the read, tells. A writer drops the list after each commit, which
// moves the generation on, so a list read before a write is never kept after it.
class TaskListCache {
public:
    struct Lists {
        QByteArray json, gzip;
    };

    explicit TaskListCache(qsizetype budget) : m_budget(budget) {}

    std::optional<Lists> find(const QString &userId);
    // Taken before reading the list that is then offered.
    quint64 generation(const QString &userId) const;
    // Keeps the lists unless the account's tasks changed since generation, or they are
    // larger than a quarter of the budget.
    void offer(const QString &userId, quint64 generation, const Lists &lists);
    // The account's tasks changed.
    void drop(const QString &userId);

    qsizetype bytes() const;

private:
    struct Entry {
        Lists lists;
        quint64 lastUse = 0;
        qsizetype bytes() const { return lists.json.size() + lists.gzip.size(); }
    };

    mutable std::mutex m_mutex;
    const qsizetype m_budget;
    QHash<QString, Entry> m_entries;
    // How many times each account's tasks changed (accounts that never did are absent).
    QHash<QString, quint64> m_generations;
    qsizetype m_bytes = 0;
    quint64 m_clock = 0;
};

} // namespace karvo::server
