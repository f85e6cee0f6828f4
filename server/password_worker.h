#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoroTask>

#include <atomic>
#include <memory>

namespace karvo::server {

// Password hashing and checking (argon2id, about 100 ms each) on a small pool of threads,
// so that the event loop keeps serving everyone else. The queue is bounded: past it a job
// is refused at once with 503 rather than waiting behind a flood of sign-ins.
class PasswordWorker {
public:
    PasswordWorker(int threads, int maxPending);
    // Waits for the jobs already running; their callers are not resumed.
    ~PasswordWorker();

    QCoro::Task<QString> hash(QString password);
    QCoro::Task<bool> verify(QString password, QString encodedHash);

    // Jobs queued or running.
    int pending() const { return m_pending->load(); }

private:
    // Counts a job in, or throws 503 when the queue is full.
    void _admit();

    // Resumes the waiting coroutines on the server's thread; gone after the pool is done, so
    // that nobody is resumed into a worker that no longer exists.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QThreadPool m_pool;
    int m_maxPending;
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
};

} // namespace karvo::server
