#pragma once

#include <QString>
#include <QtCore/qnamespace.h>
#include <QCoroTask>

#include <functional>

namespace karvo {

// One system-wide key combination: it fires while another application is in front.
struct HotKey {
    Qt::Key key = Qt::Key_Space;
    Qt::KeyboardModifiers modifiers = Qt::AltModifier;
    // A fresh identifier of the registration (a version 4 UUID).
    QString identifier;
};

class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // Drops every hot key this program registered, also by an earlier run where the
    // desktop keeps them.
    virtual QCoro::Task<void> unregisterAll() = 0;
    // Calls onKeyDown on the UI thread each time the combination is pressed. Throws when
    // the desktop refuses the registration.
    virtual QCoro::Task<void> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) = 0;
};

} // namespace karvo
