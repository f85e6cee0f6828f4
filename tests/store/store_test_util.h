#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <sys/stat.h>

namespace karvo::test {

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    // A fresh file rather than a truncated one: ext4 flushes files truncated to zero on
    // close, which makes loops over many files slow.
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// Permission bits of path, or -1 when it cannot be read.
inline int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// QCoro::waitFor() of QCoro 0.8 loses an exception thrown after the task suspended (and
// then never returns): catch it inside a coroutine of our own and rethrow it here.
template <typename T>
QCoro::Task<void> _captureTask(QCoro::Task<T> task, std::optional<T> *out,
                               std::exception_ptr *error)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<void> _captureTask(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

// Runs task to its end in a nested event loop; returns its result or rethrows its error.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(_captureTask(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> out;
        QCoro::waitFor(_captureTask(std::move(task), &out, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*out);
    }
}

} // namespace karvo::test
