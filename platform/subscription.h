#pragma once

namespace karvo {

// A registration with a platform service (a listener, a watch). Destroying the handle
// ends it, so a subscriber that goes away is never called again.
class Subscription {
public:
    virtual ~Subscription() = default;
};

} // namespace karvo
