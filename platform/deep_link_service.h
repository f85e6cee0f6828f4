#pragma once

#include "platform/subscription.h"

#include <QUrl>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace karvo {

// Links handed to the program by the desktop (the karvo: scheme), including the ones a
// second launch passes on to the running instance.
class DeepLinkService {
public:
    virtual ~DeepLinkService() = default;

    // The link that launched the program, or nullopt when it was started without one.
    virtual QCoro::Task<std::optional<QUrl>> initialLink() = 0;
    // Calls fn on the UI thread for every link that arrives while the program runs.
    [[nodiscard]] virtual std::unique_ptr<Subscription> subscribe(std::function<void(QUrl)> fn) = 0;
};

} // namespace karvo
