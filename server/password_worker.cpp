#include "password_worker.h"

#include "passwords.h"
#include "request_body.h"

#include <coroutine>
#include <functional>
#include <optional>

namespace karvo::server {

namespace {

const HttpError kBusy{503, QStringLiteral("The server is busy; try again later")};

// Runs a job on the pool and resumes the awaiting coroutine once, on the context's thread.
template <typename T> class OnPool {
public:
    OnPool(QThreadPool &pool, QObject *context, std::function<T()> job)
        : m_pool(pool), m_context(context), m_job(std::move(job))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_pool.start([this, waiting] {
            m_result = m_job();
            QMetaObject::invokeMethod(
                m_context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume() { return std::move(m_result); }

private:
    QThreadPool &m_pool;
    QObject *m_context;
    std::function<T()> m_job;
    T m_result{};
};

} // namespace

PasswordWorker::PasswordWorker(int threads, int maxPending) : m_maxPending(maxPending)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

PasswordWorker::~PasswordWorker()
{
    m_pool.waitForDone();
    // Drops the resumptions still queued: their coroutines are never continued.
    m_context.reset();
}

void PasswordWorker::_admit()
{
    if (m_pending->load() >= m_maxPending)
        throw kBusy;
    ++*m_pending;
}

QCoro::Task<QString> PasswordWorker::hash(QString password)
{
    _admit();
    // The count drops in the job itself: it holds even if nobody resumes.
    // A named awaiter: GCC 12 mishandles the lifetime of temporary ones across a suspension.
    OnPool<std::optional<QString>> job(m_pool, m_context.get(), [password, pending = m_pending] {
        std::optional<QString> out;
        try {
            out = hashPassword(password);
        } catch (...) {
        }
        --*pending;
        return out;
    });
    const std::optional<QString> hashed = co_await job;
    if (!hashed)
        throw std::runtime_error("password hashing failed");
    co_return *hashed;
}

QCoro::Task<bool> PasswordWorker::verify(QString password, QString encodedHash)
{
    _admit();
    OnPool<bool> job(m_pool, m_context.get(), [password, encodedHash, pending = m_pending] {
        bool out = false;
        try {
            out = verifyPassword(password, encodedHash);
        } catch (...) {
        }
        --*pending;
        return out;
    });
    const bool good = co_await job;
    co_return good;
}

} // namespace karvo::server
