#pragma once

#include "platform/subscription.h"

#include <functional>
#include <memory>

namespace karvo {

// The desktop's light or dark appearance.
class AppearanceService {
public:
    virtual ~AppearanceService() = default;

    // True while the desktop prefers a dark colour scheme.
    virtual bool isDark() const = 0;
    // Calls fn on the UI thread after every switch between light and dark.
    [[nodiscard]] virtual std::unique_ptr<Subscription> subscribe(std::function<void()> fn) = 0;
};

} // namespace karvo
