#pragma once

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace karvo::server {

// The key of a client address for the limits kept per source: an IPv4 address as it is
// (IPv4-mapped IPv6 included), an IPv6 address by its /64.
QString addressKey(const QHostAddress &address);

// Counts failures per key (a lower-cased username) in a sliding window.
class LoginThrottle {
public:
    LoginThrottle(int maxFailures, qint64 windowSeconds)
        : m_max(maxFailures), m_window(windowSeconds)
    {
    }

    // True when the key already has maxFailures failures inside the window.
    bool blocked(const QString &key, const QDateTime &now);
    void recordFailure(const QString &key, const QDateTime &now);
    // Takes back the latest failure (an attempt counted in advance that succeeded).
    void forgive(const QString &key);

private:
    void _prune(QList<QDateTime> &list, const QDateTime &now) const;

    int m_max;
    qint64 m_window;
    QHash<QString, QList<QDateTime>> m_failures;
};

// Failures per key with an exponential wait: the first `free` failures cost nothing; each
// further one doubles the wait before the next attempt may be made (from 1 s, at most
// maxWaitSeconds). A key without failures for forgetSeconds starts afresh.
class BackoffThrottle {
public:
    BackoffThrottle(int free, qint64 maxWaitSeconds, qint64 forgetSeconds)
        : m_free(free), m_maxWait(maxWaitSeconds), m_forget(forgetSeconds)
    {
    }

    bool blocked(const QString &key, const QDateTime &now);
    void recordFailure(const QString &key, const QDateTime &now);
    void forgive(const QString &key);

private:
    struct State {
        int failures = 0;
        QDateTime last;
        QDateTime until;
    };
    qint64 _wait(int failures) const;

    int m_free;
    qint64 m_maxWait;
    qint64 m_forget;
    QHash<QString, State> m_state;
};

} // namespace karvo::server
