#pragma once

#include <QList>
#include <QPointer>
#include <QCoroTask>

namespace karvo {

enum class LoadResult {
    loaded,    // the list was replaced
    failed,    // the request failed; the list is as it was
    ownerGone, // the provider was destroyed meanwhile: the caller must not touch it
};

// Awaits request and, on success, puts its answer in place of owner->*list. Failures are
// swallowed (the providers discard them). The caller checks for ownerGone before it
// touches its members again. Await it into a variable first: GCC 12 miscompiles a
// co_await of it inside an if condition (the caller's frame is resumed after it is gone).
template <typename Owner, typename Record>
QCoro::Task<LoadResult> loadList(Owner *owner, QList<Record> Owner::*list,
                                 QCoro::Task<QList<Record>> request)
{
    QPointer<Owner> self(owner);
    try {
        QList<Record> loaded = co_await std::move(request);
        if (!self)
            co_return LoadResult::ownerGone;
        self.data()->*list = std::move(loaded);
        co_return LoadResult::loaded;
    } catch (...) {
    }
    co_return self ? LoadResult::failed : LoadResult::ownerGone;
}

} // namespace karvo
