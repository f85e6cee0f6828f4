#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace karvo::test {

// Runs a coroutine to its end in a local event loop (tests only) and returns its result or
// rethrows its exception. A coroutine that does not finish within limit throws.
namespace detail {
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out,
                          QPointer<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (loop)
        loop->quit();
}
} // namespace detail

template <typename T>
T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QEventLoop loop;
    auto out = std::make_shared<detail::Outcome<T>>();
    detail::capture(std::move(task), out, QPointer<QEventLoop>(&loop));
    if (!out->done) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(limit);
        loop.exec();
    }
    if (!out->done)
        throw std::runtime_error("coroutine did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

// Runs a coroutine that must fail with E and returns the error.
template <typename E, typename T> E runFailing(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const E &e) {
        return e;
    }
    throw std::runtime_error("expected the call to fail");
}

} // namespace karvo::test
