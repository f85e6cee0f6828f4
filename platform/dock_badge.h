#pragma once

#include <QtGlobal>

namespace karvo {

// The number on the app's icon in the dock or panel (host side).
class DockBadge {
public:
    virtual ~DockBadge() = default;

    // Shows count (at least 1) in decimal digits.
    virtual void setCount(qint64 count) = 0;
    virtual void clear() = 0;
};

} // namespace karvo
