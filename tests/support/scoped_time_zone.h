#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtGlobal>

#include <ctime>

namespace karvo::test {

// Makes zone (an IANA name such as "Europe/Moscow") the process's local time zone until
// the object goes, then restores the previous TZ. Tests of local days need a real zone:
// CI runs in UTC, where every local date is the UTC date and no day lacks its midnight.
//
// Local QDateTime values carry no zone of their own: build and compare them while the
// object lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

    // Whether the clocks jump over midnight at the start of day here: false when the zone's
    // rules are not installed (a missing zone reads as UTC).
    static bool midnightIsSkipped(const QDate &day)
    {
        const QDateTime plain(day, QTime(0, 0), Qt::LocalTime);
        return !plain.isValid() || plain.time() != QTime(0, 0);
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace karvo::test
