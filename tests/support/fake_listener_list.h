/*
 * Keeps the listeners in a shared list so each Subscription handle can remove its own entry. A
 * handle holds the list only weakly, so one destroyed after the list does nothing.
 */
#pragma once

#include "platform/subscription.h"

#include <QList>

#include <functional>
#include <memory>

namespace karvo::test {

// Listeners of a fake platform service; a listener leaves when its Subscription is destroyed.
template <typename... Args> class FakeListenerList {
public:
    using Fn = std::function<void(Args...)>;

    std::unique_ptr<Subscription> add(Fn fn)
    {
        // Each listener gets its own shared_ptr, so the handle's removeAll matches it by pointer
        // identity.
        auto entry = std::make_shared<Fn>(std::move(fn));
        m_entries->append(entry);
        return std::make_unique<Handle>(m_entries, entry);
    }

    // Calls every listener present when the call starts.
    void call(Args... args) const
    {
        // Calls over a copy, so a listener that subscribes or unsubscribes during the call does
        // not disturb the loop; a listener removed mid-call still runs this time.
        const auto entries = *m_entries;
        for (const auto &entry : entries)
            (*entry)(args...);
    }

    int size() const { return int(m_entries->size()); }

private:
    using Entries = QList<std::shared_ptr<Fn>>;

    class Handle final : public Subscription {
    public:
        Handle(std::weak_ptr<Entries> entries, std::shared_ptr<Fn> entry)
            : m_entries(std::move(entries)), m_entry(std::move(entry))
        {
        }
        ~Handle() override
        {
            if (auto entries = m_entries.lock())
                entries->removeAll(m_entry);
        }

    private:
        std::weak_ptr<Entries> m_entries;
        std::shared_ptr<Fn> m_entry;
    };

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
};

} // namespace karvo::test
