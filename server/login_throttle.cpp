#include "login_throttle.h"

namespace karvo::server {

void LoginThrottle::_prune(QList<QDateTime> &list, const QDateTime &now) const
{
    while (!list.isEmpty() && list.first().secsTo(now) >= m_window)
        list.removeFirst();
}

bool LoginThrottle::blocked(const QString &key, const QDateTime &now)
{
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return false;
    _prune(it.value(), now);
    if (it.value().isEmpty()) {
        m_failures.erase(it);
        return false;
    }
    return it.value().size() >= m_max;
}

void LoginThrottle::recordFailure(const QString &key, const QDateTime &now)
{
    auto &list = m_failures[key];
    _prune(list, now);
    list.append(now);
    // Bound memory when many distinct usernames are tried.
    if (m_failures.size() > 100000) {
        for (auto it = m_failures.begin(); it != m_failures.end();) {
            _prune(it.value(), now);
            it = it.value().isEmpty() ? m_failures.erase(it) : std::next(it);
        }
    }
}

} // namespace karvo::server
