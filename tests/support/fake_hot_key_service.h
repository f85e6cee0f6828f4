#pragma once

#include "platform/hot_key_service.h"

#include <QKeyCombination>
#include <QKeySequence>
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
        tried.append(QKeySequence(QKeyCombination(hotKey.modifiers, hotKey.key))
                         .toString(QKeySequence::PortableText));
        if (refuse || taken.contains(QKeyCombination(hotKey.modifiers, hotKey.key)))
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
    // Each combination asked for, as "Alt+Space".
    QStringList tried;
    bool refuse = false;
    // Combinations another program holds.
    QList<QKeyCombination> taken;
};

} // namespace karvo::test
