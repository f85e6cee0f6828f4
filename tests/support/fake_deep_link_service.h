#pragma once

#include "platform/listener_list.h"
#include "platform/deep_link_service.h"

#include <QObject>

#include <stdexcept>

namespace karvo::test {

// Deep links delivered by the test: the launch link is answered when the test calls
// answerInitialLink() (or at once when set beforehand with setInitialLink()).
class FakeDeepLinkService final : public QObject, public DeepLinkService {
    Q_OBJECT
public:
    QCoro::Task<std::optional<QUrl>> initialLink() override;
    std::unique_ptr<Subscription> subscribe(std::function<void(QUrl)> fn) override
    {
        if (refuseSubscription)
            throw std::runtime_error("the link socket cannot be opened");
        return m_listeners.add(std::move(fn));
    }

    // Makes subscribe() fail, as a service whose socket cannot be opened does.
    bool refuseSubscription = false;

    // Makes initialLink() answer at once with link.
    void setInitialLink(std::optional<QUrl> link)
    {
        m_initial = std::move(link);
        m_answered = true;
    }
    // Lets a pending initialLink() answer with link.
    void answerInitialLink(std::optional<QUrl> link);
    // A link that arrives while the program runs.
    void deliver(const QUrl &link) { m_listeners.call(link); }

    int initialLinkCalls() const { return m_initialCalls; }
    int subscriberCount() const { return m_listeners.size(); }

Q_SIGNALS:
    void _answered();

private:
    std::optional<QUrl> m_initial;
    bool m_answered = false;
    int m_initialCalls = 0;
    ListenerList<QUrl> m_listeners;
};

} // namespace karvo::test
