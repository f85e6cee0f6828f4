/*
 * Lets initialLink() wait for the test: a call made before answerInitialLink() suspends on the
 * _answered signal, then returns the stored link.
 */
#include "fake_deep_link_service.h"

#include <QCoroSignal>

namespace karvo::test {

QCoro::Task<std::optional<QUrl>> FakeDeepLinkService::initialLink()
{
    ++m_initialCalls;
    if (!m_answered)
        co_await qCoro(this, &FakeDeepLinkService::_answered);
    co_return m_initial;
}

void FakeDeepLinkService::answerInitialLink(std::optional<QUrl> link)
{
    m_initial = std::move(link);
    m_answered = true;
    Q_EMIT _answered();
}

} // namespace karvo::test
