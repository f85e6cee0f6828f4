// Administrator statistics.
#include "api.h"

#include "json_writer.h"

namespace karvo::server {

namespace {

struct Bucket {
    QDateTime start, end;
    QString label;
};

QList<Bucket> buckets(const QString &period, const QDateTime &nowUtc)
{
    QList<Bucket> out;
    const QDate today = nowUtc.date();
    if (period == QLatin1String("day")) {
        const QDateTime hour(today, QTime(nowUtc.time().hour(), 0), Qt::UTC);
        for (int i = 23; i >= 0; --i) {
            const QDateTime start = hour.addSecs(-3600LL * i);
            out.append({start, start.addSecs(3600), start.toString(QStringLiteral("HH:00"))});
        }
    } else if (period == QLatin1String("week") || period == QLatin1String("month")) {
        const int days = period == QLatin1String("week") ? 7 : 30;
        for (int i = days - 1; i >= 0; --i) {
            const QDateTime start(today.addDays(-i), QTime(0, 0), Qt::UTC);
            out.append({start, start.addDays(1), start.toString(QStringLiteral("dd.MM"))});
        }
    } else if (period == QLatin1String("year")) {
        const QDate month(today.year(), today.month(), 1);
        for (int i = 11; i >= 0; --i) {
            const QDateTime start(month.addMonths(-i), QTime(0, 0), Qt::UTC);
            out.append({start, start.addMonths(1), start.toString(QStringLiteral("MM.yyyy"))});
        }
    }
    return out;
}

} // namespace

ApiResponse Api::_getActivity(const Call &c)
{
    const QDateTime nowUtc = now().toUTC();
    auto count = [&](const QString &sql, const QVariantList &args) {
        return m_db.scalar(sql, args).toLongLong();
    };
    const QString period = c.request.query.queryItemValue(QStringLiteral("period"));
    const QList<Bucket> list = buckets(period, nowUtc);
    if (list.isEmpty())
        throw HttpError{400, QStringLiteral("Invalid period")};
    JsonWriter w;
    w.beginArray();
    for (const Bucket &b : list) {
        // The bucket bounds are bound as text produced by isoText, so created_at is compared with
        // them as text; each bucket is half-open, so a row stamped exactly at a bucket's end falls
        // into the next bucket.
        const QString from = isoText(b.start), to = isoText(b.end);
        // The activity table is filtered on an hour text instead of a full timestamp. A daily
        // bucket from D 00:00 to D+1 00:00 gives hour >= "DT00" and < "D+1T00", which covers the
        // 24 hours of day D.
        const QString hourFrom = b.start.toString(QStringLiteral("yyyy-MM-ddTHH"));
        const QString hourTo = b.end.toString(QStringLiteral("yyyy-MM-ddTHH"));
        w.beginObject();
        w.key("period").string(b.label);
        w.key("start").string(from);
        // Each bucket runs four separate COUNT queries. The "day" period therefore issues 96
        // queries, and "month" issues 120.
        w.key("new_users")
            .integer(
                count(QStringLiteral(
                          "SELECT COUNT(*) FROM users WHERE created_at >= ? AND created_at < ?"),
                      {from, to}));
        w.key("active_users")
            .integer(count(QStringLiteral("SELECT COUNT(DISTINCT user_id) FROM activity WHERE "
                                          "hour >= ? AND hour < ?"),
                           {hourFrom, hourTo}));
        w.key("tasks_created")
            .integer(
                count(QStringLiteral(
                          "SELECT COUNT(*) FROM tasks WHERE created_at >= ? AND created_at < ?"),
                      {from, to}));
        w.key("notes_created")
            .integer(
                count(QStringLiteral(
                          "SELECT COUNT(*) FROM notes WHERE created_at >= ? AND created_at < ?"),
                      {from, to}));
        w.endObject();
    }
    w.endArray();
    return {200, w.take()};
}

// Returns one object with a "users" section and a "content" section. new_today counts from UTC
// midnight, while new_week and new_month count back 7 and 30 days from the current moment. Those
// last two are rolling windows, unlike the calendar buckets of _getActivity.
ApiResponse Api::_getStats(const Call &)
{
    const QDateTime nowUtc = now().toUTC();
    auto count = [&](const QString &sql, const QVariantList &args = {}) {
        return m_db.scalar(sql, args).toLongLong();
    };
    // This single query text is reused for the three "created since" counts, and only the bound
    // lower bound changes.
    const QString since = QStringLiteral("SELECT COUNT(*) FROM users WHERE created_at >= ?");
    const QDateTime todayStart(nowUtc.date(), QTime(0, 0), Qt::UTC);
    JsonWriter w;
    w.beginObject().key("users").beginObject();
    w.key("total").integer(count(QStringLiteral("SELECT COUNT(*) FROM users")));
    w.key("new_today").integer(count(since, {isoText(todayStart)}));
    w.key("new_week").integer(count(since, {isoText(nowUtc.addDays(-7))}));
    w.key("new_month").integer(count(since, {isoText(nowUtc.addDays(-30))}));
    w.key("by_type").beginArray();
    {
        // Groups users by auth_provider with the largest group first. Ties are ordered by provider
        // name, so the array order is stable.
        QSqlQuery &q = m_db.exec(QStringLiteral("SELECT auth_provider, COUNT(*) AS c FROM users "
                                                "GROUP BY auth_provider ORDER BY c DESC, "
                                                "auth_provider"));
        while (q.next()) {
            w.beginObject();
            w.key("type").string(q.value(0).toString());
            w.key("count").integer(q.value(1).toLongLong());
            w.endObject();
        }
        // finish() ends this result set before the count lambda sends further queries through
        // m_db.
        q.finish();
    }
    w.endArray();
    w.key("daily_signups").beginArray();
    // Fourteen daily buckets, oldest first, whose last bucket is today from UTC midnight. They use
    // the same half-open text comparison as _getActivity.
    for (int i = 13; i >= 0; --i) {
        const QDateTime start = todayStart.addDays(-i);
        w.beginObject();
        w.key("day").string(start.toString(QStringLiteral("dd.MM")));
        w.key("count").integer(count(
            QStringLiteral("SELECT COUNT(*) FROM users WHERE created_at >= ? AND created_at < ?"),
            {isoText(start), isoText(start.addDays(1))}));
        w.endObject();
    }
    w.endArray();
    w.endObject();
    w.key("content").beginObject();
    w.key("total_tasks").integer(count(QStringLiteral("SELECT COUNT(*) FROM tasks")));
    w.key("total_notes").integer(count(QStringLiteral("SELECT COUNT(*) FROM notes")));
    w.endObject();
    w.endObject();
    return {200, w.take()};
}

} // namespace karvo::server
