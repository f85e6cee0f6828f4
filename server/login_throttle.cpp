/*
 * Keeps two kinds of per-key failure records in hash tables keyed by strings such as those
 * addressKey builds. LoginThrottle stores a list of failure times per key and trims entries older
 * than the window lazily, only when that key is checked or written. BackoffThrottle stores a
 * count, the latest failure and a retry deadline per key, and drops a key once it has been idle
 * for the forget period. Both sweep their whole table only when it grows past 100000 keys.
 */
#include "login_throttle.h"

namespace karvo::server {

QString addressKey(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        // One IPv6 site usually holds a whole /64: count it as one address.
        Q_IPV6ADDR ip6 = address.toIPv6Address();
        // Zeroing the last eight bytes keeps the /64 prefix. For example, 2001:db8::1 and
        // 2001:db8::ffff both become the key "2001:db8::/64".
        for (int i = 8; i < 16; ++i)
            ip6[i] = 0;
        return QHostAddress(ip6).toString() + QStringLiteral("/64");
    }
    return address.toString();
}

void LoginThrottle::_prune(QList<QDateTime> &list, const QDateTime &now) const
{
    // Times are appended in order, so the oldest sit at the front. The loop stops at the first
    // time still inside the window.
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
    // With maxFailures 5, five failures inside the window make every check true until the oldest
    // one ages out.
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
            // The sweep trims every list and erases those left empty, not only the one just
            // written.
            it = it.value().isEmpty() ? m_failures.erase(it) : std::next(it);
        }
    }
}

void LoginThrottle::forgive(const QString &key)
{
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return;
    if (!it.value().isEmpty())
        it.value().removeLast();
    if (it.value().isEmpty())
        m_failures.erase(it);
}

qint64 BackoffThrottle::_wait(int failures) const
{
    const int over = failures - m_free;
    if (over <= 0)
        return 0;
    // over is capped at 40 before the shift so the shift cannot overflow. With free 3, the 4th
    // failure waits 1 s, the 5th waits 2 s and the 6th waits 4 s, never more than maxWait.
    return over > 40 ? m_maxWait : std::min<qint64>(qint64(1) << (over - 1), m_maxWait);
}

bool BackoffThrottle::blocked(const QString &key, const QDateTime &now)
{
    auto it = m_state.find(key);
    if (it == m_state.end())
        return false;
    // A key idle for the forget period is erased here, so its old deadline no longer counts.
    if (it->last.secsTo(now) >= m_forget) {
        m_state.erase(it);
        return false;
    }
    return it->until.isValid() && now < it->until;
}

void BackoffThrottle::recordFailure(const QString &key, const QDateTime &now)
{
    State &s = m_state[key];
    // A stale entry restarts from zero, so a failure after a long quiet spell costs as if it were
    // the first.
    if (s.last.isValid() && s.last.secsTo(now) >= m_forget)
        s = State{};
    ++s.failures;
    s.last = now;
    const qint64 wait = _wait(s.failures);
    s.until = wait > 0 ? now.addSecs(wait) : QDateTime();
    if (m_state.size() > 100000) {
        for (auto it = m_state.begin(); it != m_state.end();)
            it = it->last.secsTo(now) >= m_forget ? m_state.erase(it) : std::next(it);
    }
}

void BackoffThrottle::forgive(const QString &key)
{
    auto it = m_state.find(key);
    if (it == m_state.end())
        return;
    // Taking back the only failure removes the key entirely. Otherwise the deadline is recomputed
    // from the latest failure with the lower count.
    if (--it->failures <= 0) {
        m_state.erase(it);
        return;
    }
    // The wait the remaining failures earned, from the latest one.
    const qint64 wait = _wait(it->failures);
    it->until = wait > 0 ? it->last.addSecs(wait) : QDateTime();
}

} // namespace karvo::server
