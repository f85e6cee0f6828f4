#pragma once

#include <QCoroTask>

namespace karvo {

// Lets a started operation finish on its own; its failure is dropped (a coroutine nobody
// awaits must not let an exception escape).
inline QCoro::Task<void> fireAndForget(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace karvo
