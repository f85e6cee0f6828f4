#pragma once

#include "database.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace karvo::server {

// Reads of the database on a few threads, each with a read-only connection of its own, so
// that the event loop keeps answering while lists are read and encoded. Writes stay on the
// owner's connection; a read started after a write has committed sees it (WAL).
//
// A large job (a whole list) never takes the last free thread, so small ones always find one
// (a pool of one thread runs everything in turn).
class ReadPool {
public:
    enum class Size { Small, Large };

    // Opens one connection per thread; throws DatabaseError when one cannot be opened.
    ReadPool(const QString &databasePath, int threads);
    // Lets the running jobs finish and closes every connection; jobs still queued are
    // dropped and their callers are not resumed.
    ~ReadPool();
    ReadPool(const ReadPool &) = delete;
    ReadPool &operator=(const ReadPool &) = delete;

    // Runs job on a worker with that worker's connection and resumes the caller on the
    // thread that owns the pool; what the job throws is thrown to the caller.
    template <typename T> QCoro::Task<T> run(Size size, std::function<T(Database &)> job);

    int threadCount() const { return int(m_threads.size()); }

private:
    template <typename T> class Awaiter;
    using Job = std::function<void(Database &)>;

    void _post(Size size, Job job);
    void _work(std::size_t index);
    // The next job this worker may take, or nothing when the pool is stopping.
    std::optional<std::pair<Size, Job>> _next(std::unique_lock<std::mutex> &lock);

    QString m_path;
    // Resumes the callers on the owner's thread; gone once the workers have stopped, so that
    // nobody is resumed after the pool is.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_small;
    std::deque<Job> m_large;
    int m_largeRunning = 0;
    int m_maxLarge = 1;
    bool m_stopping = false;
    // Set while the workers open their connections: how many did, and the first failure.
    int m_opened = 0;
    std::string m_openError;
    std::vector<std::thread> m_threads;
};

// The job's outcome waits in the awaiter, which lives in the suspended coroutine's frame; the
// worker resumes the coroutine through the context's thread. A named awaiter: GCC 12
// mishandles the lifetime of temporary ones across a suspension.
template <typename T> class ReadPool::Awaiter {
public:
    Awaiter(ReadPool &pool, Size size, std::function<T(Database &)> job)
        : m_pool(pool), m_size(size), m_job(std::move(job))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject *context = m_pool.m_context.get();
        m_pool._post(m_size, [this, waiting, context](Database &db) {
            try {
                m_result.emplace(m_job(db));
            } catch (...) {
                m_error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_result);
    }

private:
    ReadPool &m_pool;
    Size m_size;
    std::function<T(Database &)> m_job;
    std::optional<T> m_result;
    std::exception_ptr m_error;
};

template <typename T> QCoro::Task<T> ReadPool::run(Size size, std::function<T(Database &)> job)
{
    Awaiter<T> awaiter(*this, size, std::move(job));
    T result = co_await awaiter;
    co_return result;
}

} // namespace karvo::server
