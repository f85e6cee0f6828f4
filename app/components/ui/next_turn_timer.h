#pragma once

#include <QTimer>

namespace karvo {

// Calls one member of its owner on the next turn of the event loop, once however often it is
// started before then: a single-shot, zero-interval timer. Starting it again while it waits
// changes nothing; stopping it drops the call. As a member, it dies with its owner, so the
// call never reaches a destroyed object.
class NextTurnTimer : public QTimer {
public:
    template <typename Owner> NextTurnTimer(Owner *owner, void (Owner::*call)())
    {
        setSingleShot(true);
        setInterval(0);
        connect(this, &QTimer::timeout, owner, call);
    }
};

} // namespace karvo
