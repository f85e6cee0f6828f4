#pragma once

#include "platform/hot_key_service.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <functional>

namespace karvo {

// System-wide hot keys on X11: a passive grab of the key on the root window, for each
// combination of the lock modifiers (NumLock, CapsLock) so that the key works whatever
// their state, read back through a native event filter. Elsewhere (Wayland) registration
// fails and the app runs without the hot key.
class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    X11HotKeyService();
    ~X11HotKeyService() override;

    // True on an X11 display.
    static bool isAvailable();

    QCoro::Task<void> unregisterAll() override;
    QCoro::Task<void> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        std::function<void()> onKeyDown;
    };
    void _ungrab(const Grab &grab);

    QList<Grab> m_grabs;
    bool m_filterInstalled = false;
};

} // namespace karvo
