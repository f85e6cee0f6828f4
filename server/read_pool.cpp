/*
 * Runs database reads on worker threads, each of which opens its own reader connection before it
 * takes any job. The constructor starts the workers and blocks until every one has opened its
 * connection or one has failed. Jobs enter a small or a large queue through _post. Each worker
 * loops in _next under the shared mutex, taking small jobs first and taking large ones only while
 * fewer than m_maxLarge are running. The destructor sets m_stopping, clears both queues, joins the
 * workers and only then destroys the context object.
 */
#include "read_pool.h"

#include <cstdio>

namespace karvo::server {

// With threads 4, m_maxLarge is 3, so one worker is always left for small jobs; with threads 1 or
// 0, both count and m_maxLarge come to 1.
ReadPool::ReadPool(const QString &databasePath, int threads)
    : m_path(databasePath), m_maxLarge(std::max(1, threads - 1))
{
    const int count = std::max(1, threads);
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this, i] { _work(std::size_t(i)); });
    std::unique_lock lock(m_mutex);
    // Each worker notifies after it opens its connection or records an error, so this wakes on
    // either outcome.
    m_wake.wait(lock, [&] { return m_opened == count || !m_openError.empty(); });
    if (!m_openError.empty()) {
        const std::string error = m_openError;
        // Stopping makes _next return nothing, so the workers that did open leave their loop and
        // can be joined; a std::thread still joinable when it is destroyed calls std::terminate.
        m_stopping = true;
        lock.unlock();
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        throw DatabaseError(error);
    }
}

ReadPool::~ReadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Jobs not yet taken are discarded here.
        m_small.clear();
        m_large.clear();
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    // Drops the resumptions still queued: their coroutines are never continued.
    m_context.reset();
}

void ReadPool::_post(Size size, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        (size == Size::Large ? m_large : m_small).push_back(std::move(job));
    }
    m_wake.notify_all();
}

std::optional<std::pair<ReadPool::Size, ReadPool::Job>>
ReadPool::_next(std::unique_lock<std::mutex> &lock)
{
    for (;;) {
        if (m_stopping)
            return std::nullopt;
        if (!m_small.empty()) {
            Job job = std::move(m_small.front());
            m_small.pop_front();
            return std::pair{Size::Small, std::move(job)};
        }
        // Small jobs win over large ones even when a large one has waited longer.
        if (!m_large.empty() && m_largeRunning < m_maxLarge) {
            Job job = std::move(m_large.front());
            m_large.pop_front();
            ++m_largeRunning;
            return std::pair{Size::Large, std::move(job)};
        }
        // The wait releases the mutex and takes it back before the loop checks again.
        m_wake.wait(lock);
    }
}

void ReadPool::_work(std::size_t)
{
    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(m_path, Database::Mode::Reader);
    } catch (const std::exception &e) {
        std::lock_guard lock(m_mutex);
        if (m_openError.empty())
            m_openError = e.what();
        m_wake.notify_all();
        return;
    }
    std::unique_lock lock(m_mutex);
    ++m_opened;
    m_wake.notify_all();
    while (auto next = _next(lock)) {
        lock.unlock();
        // The job catches what its own work throws; this is the worker's last guard.
        try {
            next->second(*db);
        } catch (...) {
            std::fprintf(stderr, "karvo-server: a read job failed\n");
        }
        db->finishAll();
        lock.lock();
        // Only large jobs hold one of the m_maxLarge places, so only they give one back.
        if (next->first == Size::Large) {
            --m_largeRunning;
            // A large job waiting for this place may go now.
            m_wake.notify_all();
        }
    }
    lock.unlock();
    // The connection closes on the thread that opened it.
    db.reset();
}

} // namespace karvo::server
