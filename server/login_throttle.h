#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace karvo::server {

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

private:
    void _prune(QList<QDateTime> &list, const QDateTime &now) const;

    int m_max;
    qint64 m_window;
    QHash<QString, QList<QDateTime>> m_failures;
};

} // namespace karvo::server
