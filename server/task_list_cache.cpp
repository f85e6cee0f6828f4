/*
 * Keeps encoded task lists per account under one mutex. Each find and insertion stamps an entry
 * from a shared clock, which decides what is least recently used, and a running byte total tracks
 * the budget. drop bumps a per-account generation, so offer can refuse a list that was read before
 * a later drop.
 */
#include "task_list_cache.h"

namespace karvo::server {

std::optional<TaskListCache::Lists> TaskListCache::find(const QString &userId)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(userId);
    if (it == m_entries.end())
        return std::nullopt;
    it->lastUse = ++m_clock;
    return it->lists;
}

quint64 TaskListCache::generation(const QString &userId) const
{
    std::lock_guard lock(m_mutex);
    // An account that was never dropped reads as generation 0.
    return m_generations.value(userId);
}

void TaskListCache::offer(const QString &userId, quint64 generation, const Lists &lists)
{
    const qsizetype size = lists.json.size() + lists.gzip.size();
    std::lock_guard lock(m_mutex);
    // With a 64 MiB budget, one entry may hold at most 16 MiB. An existing entry is kept rather
    // than replaced.
    if (size > m_budget / 4 || m_generations.value(userId) != generation ||
        m_entries.contains(userId))
        return;
    // Each pass scans every entry and evicts the one with the smallest lastUse, until the new
    // lists fit.
    while (m_bytes + size > m_budget && !m_entries.isEmpty()) {
        auto oldest = m_entries.begin();
        for (auto i = m_entries.begin(); i != m_entries.end(); ++i) {
            if (i->lastUse < oldest->lastUse)
                oldest = i;
        }
        m_bytes -= oldest->bytes();
        m_entries.erase(oldest);
    }
    m_entries.insert(userId, {lists, ++m_clock});
    m_bytes += size;
}

void TaskListCache::drop(const QString &userId)
{
    std::lock_guard lock(m_mutex);
    // The generation moves on even when no entry exists, so an offer still in flight with the old
    // generation is refused.
    ++m_generations[userId];
    const auto it = m_entries.find(userId);
    if (it == m_entries.end())
        return;
    m_bytes -= it->bytes();
    m_entries.erase(it);
}

qsizetype TaskListCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

} // namespace karvo::server
