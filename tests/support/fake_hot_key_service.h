#pragma once

#include "platform/hot_key_service.h"

#include <QList>
#include <QStringList>

#include <stdexcept>

namespace karvo::test {

// Records what the program does with global hot keys; press() fires a registered one.
class FakeHotKeyService final : public HotKeyService {
public:
    QCoro::Task<void> unregisterAll() override
    {
        calls.append(QStringLiteral("unregisterAll"));
        registered.clear();
        co_return;
    }

    QCoro::Task<void> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override
    {
        calls.append(QStringLiteral("register"));
        if (refuse)
            throw std::runtime_error("hot key taken");
        registered.append({std::move(hotKey), std::move(onKeyDown)});
        co_return;
    }

    // Presses the combination of the registered hot key at index.
    void press(int index = 0) const { registered.at(index).onKeyDown(); }

    struct Registration {
        HotKey hotKey;
        std::function<void()> onKeyDown;
    };
    QList<Registration> registered;
    QStringList calls;
    bool refuse = false;
};

} // namespace karvo::test
