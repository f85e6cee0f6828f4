#pragma once

#include "platform/subscription.h"

#include <functional>
#include <list>
#include <memory>

namespace karvo {

// The listeners of a platform service or of its fake. A listener leaves when its Subscription
// is destroyed, also after the service has gone, and one that leaves while the listeners are
// called (by an earlier one) is not called.
template <typename... Args> class ListenerList {
public:
    using Fn = std::function<void(Args...)>;

    std::unique_ptr<Subscription> add(Fn fn)
    {
        m_fns->push_back(std::make_shared<Fn>(std::move(fn)));
        return std::make_unique<Handle>(m_fns, m_fns->back());
    }

    // Calls every listener present when the call starts and still present when its turn comes.
    void call(Args... args) const
    {
        const auto fns = *m_fns;
        for (const auto &fn : fns) {
            if (isListed(fn))
                (*fn)(args...);
        }
    }

    bool isEmpty() const { return m_fns->empty(); }
    int size() const { return int(m_fns->size()); }

private:
    using Fns = std::list<std::shared_ptr<Fn>>;

    bool isListed(const std::shared_ptr<Fn> &fn) const
    {
        for (const auto &f : *m_fns) {
            if (f == fn)
                return true;
        }
        return false;
    }

    class Handle final : public Subscription {
    public:
        Handle(std::weak_ptr<Fns> fns, std::shared_ptr<Fn> fn)
            : m_fns(std::move(fns)), m_fn(std::move(fn))
        {
        }
        ~Handle() override
        {
            if (auto fns = m_fns.lock())
                fns->remove(m_fn);
        }

    private:
        std::weak_ptr<Fns> m_fns;
        std::shared_ptr<Fn> m_fn;
    };

    std::shared_ptr<Fns> m_fns = std::make_shared<Fns>();
};

} // namespace karvo
