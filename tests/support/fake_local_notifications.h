/*
 * Fakes for the notification and time-zone services. FakeLocalNotifications answers initialize()
 * and requestPermission() from its available flag and counts each call. It records each shown
 * notification with the clock's time, or a null QDateTime when it has no clock, and each closed
 * id. FakeTimeZoneService returns its name, or throws when the name is empty.
 */
#pragma once

#include "platform/listener_list.h"
#include "platform/local_notifications.h"
#include "platform/time_zone_service.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QList>

#include <stdexcept>

namespace karvo::test {

// A notification centre that records what is shown and closed, and when (on the clock it
// is given). click() and wake() play the desktop's part.
class FakeLocalNotifications final : public LocalNotifications {
public:
    // The clock is not owned; when one is given it has to outlive the fake.
    explicit FakeLocalNotifications(const Clock *clock = nullptr) : m_clock(clock) {}

    QCoro::Task<bool> initialize() override
    {
        ++initializeCalls;
        co_return available;
    }
    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        co_return available;
    }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return launch; }
    QCoro::Task<void> show(LocalNotification notification) override
    {
        // refuse makes show() throw before anything is recorded, so a refused notification never
        // appears in shown.
        if (refuse)
            throw std::runtime_error("refused");
        shown.append({notification, m_clock ? m_clock->now() : QDateTime()});
        co_return;
    }
    QCoro::Task<void> close(int id) override
    {
        closed.append(id);
        co_return;
    }
    std::unique_ptr<Subscription> subscribeClicks(std::function<void(QString)> fn) override
    {
        return m_clicks.add(std::move(fn));
    }
    std::unique_ptr<Subscription> subscribeWake(std::function<void()> fn) override
    {
        return m_wake.add(std::move(fn));
    }

    // click() and wake() reach only the listeners subscribed through subscribeClicks() and
    // subscribeWake().
    void click(const QString &payload) const { m_clicks.call(payload); }
    void wake() const { m_wake.call(); }

    struct Shown {
        LocalNotification notification;
        QDateTime at;
    };
    QList<Shown> shown;
    QList<int> closed;
    std::optional<QString> launch;
    bool available = true;
    bool refuse = false;
    int initializeCalls = 0;
    int permissionRequests = 0;

private:
    const Clock *m_clock;
    ListenerList<QString> m_clicks;
    ListenerList<> m_wake;
};

// A system that names the given zone, or fails to name one when it is empty.
class FakeTimeZoneService final : public TimeZoneService {
public:
    explicit FakeTimeZoneService(QByteArray name = {}) : name(std::move(name)) {}
    QCoro::Task<QByteArray> localTimeZoneName() override
    {
        if (name.isEmpty())
            throw std::runtime_error("no zone");
        co_return name;
    }
    QByteArray name;
};

} // namespace karvo::test
