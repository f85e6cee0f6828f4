#pragma once

#include "platform/listener_list.h"
#include "platform/appearance.h"

namespace karvo::test {

// A desktop appearance switched by the test.
class FakeAppearance final : public AppearanceService {
public:
    explicit FakeAppearance(bool dark = false) : m_dark(dark) {}

    bool isDark() const override { return m_dark; }
    std::unique_ptr<Subscription> subscribe(std::function<void()> fn) override
    {
        return m_listeners.add(std::move(fn));
    }

    // Switches the appearance and tells every subscriber when it changed.
    void setDark(bool dark)
    {
        if (m_dark == dark)
            return;
        m_dark = dark;
        m_listeners.call();
    }
    int subscriberCount() const { return m_listeners.size(); }

private:
    bool m_dark;
    ListenerList<> m_listeners;
};

} // namespace karvo::test
