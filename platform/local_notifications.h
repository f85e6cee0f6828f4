#pragma once

#include "platform/subscription.h"

#include <QString>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace karvo {

// One desktop notification as the app shows it.
struct LocalNotification {
    // The app's own identifier: showing another notification with the same id replaces it.
    int id = 0;
    QString title;
    QString body;
    // Handed back when the notification is clicked; empty when there is nothing to open.
    QString payload;
    // The label of the click action, where the desktop shows one; empty means "Open".
    QString actionLabel;
};

// The desktop's notification centre. It only shows notifications: reminders at a later
// time are kept and timed by the app, which also needs to know when the machine wakes up
// (timers do not run while it sleeps).
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Connects to the desktop's notification service and starts listening for clicks and
    // wake-ups. False when no notification service answers.
    virtual QCoro::Task<bool> initialize() = 0;
    // Asks for permission to show alerts with sound, where the desktop asks the user at all.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // The payload of the notification whose click launched the program, if any.
    virtual QCoro::Task<std::optional<QString>> launchPayload() = 0;
    // Shows a notification at once. Throws when the desktop refuses it.
    virtual QCoro::Task<void> show(LocalNotification notification) = 0;
    // Removes the notification shown under id, if it is still up.
    virtual QCoro::Task<void> close(int id) = 0;

    // Calls fn on the UI thread with the payload of every clicked notification.
    [[nodiscard]] virtual std::unique_ptr<Subscription>
    subscribeClicks(std::function<void(QString)> fn) = 0;
    // Calls fn on the UI thread each time the machine has woken from sleep.
    [[nodiscard]] virtual std::unique_ptr<Subscription> subscribeWake(std::function<void()> fn) = 0;
};

} // namespace karvo
