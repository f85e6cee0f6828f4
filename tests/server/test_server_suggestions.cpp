// Suggestions, replies, read marks, bans, and the administrator's statistics.
#include "api.h"
#include "database.h"
#include "server_fixture.h"

#include <QTest>

using namespace karvo::server;
using namespace karvo::server::test;

class TestServerSuggestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks one suggestion through its whole life in a fixed order: the user posts it, the admin
    // reads and marks it, the admin replies, the user reads the reply, done is toggled twice, the
    // author is banned and unbanned, and the thread is deleted. Each step relies on the state the
    // step before it left.
    void threadBetweenUserAndAdministrator()
    {
        ServerFixture f;
        const Account admin = f.admin("boss");
        const Account user = f.registerUser("nina");
        // A post with both title and body is accepted. The next call shows that a missing title
        // gives 400 and stores nothing, which is why the admin's list below holds exactly one
        // entry.
        QCOMPARE(f.call("POST", "/api/suggestions", user.token,
                        QJsonObject{{"title", "Idea"}, {"body", "Body"}})
                     .status,
                 200);
        QCOMPARE(f.call("POST", "/api/suggestions", user.token, QJsonObject{{"body", "no title"}})
                     .status,
                 400);

        // The admin's list carries the author's username, an email field and the per-admin read
        // flag, which starts false for a suggestion the admin has not yet seen.
        QJsonArray list = f.call("GET", "/api/suggestions", admin.token).array();
        QCOMPARE(list.size(), 1);
        QJsonObject s = list[0].toObject();
        const QString id = s.value("id").toString();
        QCOMPARE(s.value("username").toString(), QString("nina"));
        QVERIFY(s.value("email").isNull()); // no real address
        QCOMPARE(s.value("is_read_by_admin").toBool(), false);
        // The badge counts the one unseen suggestion. The mark-read call after it takes no id and
        // brings the badge to 0, so it clears every unseen suggestion at once rather than a single
        // thread.
        QCOMPARE(
            f.call("GET", "/api/suggestions/count", admin.token).object().value("count").toInt(),
            1);
        QCOMPARE(f.call("PUT", "/api/suggestions/mark-read", admin.token).status, 200);
        QCOMPARE(
            f.call("GET", "/api/suggestions/count", admin.token).object().value("count").toInt(),
            0);

        // Admin answers; the user has one unread reply.
        f.call("POST", "/api/suggestions/" + id + "/replies", admin.token,
               QJsonObject{{"text", "Thanks!"}});
        // The admin's reply turns the author's has_unread flag on. my-unread then lists this one
        // thread, with unread_replies_count 1 for the single reply.
        QCOMPARE(f.call("GET", "/api/suggestions/unread", user.token)
                     .object()
                     .value("has_unread")
                     .toBool(),
                 true);
        const QJsonArray mine = f.call("GET", "/api/suggestions/my-unread", user.token).array();
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine[0].toObject().value("unread_replies_count").toInt(), 1);
        const QJsonArray replies =
            f.call("GET", "/api/suggestions/" + id + "/replies", user.token).array();
        QCOMPARE(replies.size(), 1);
        const QJsonObject reply = replies[0].toObject();
        // is_admin tells which side wrote the reply, and suggestion_id ties it back to the thread
        // it answers.
        QCOMPARE(reply.value("is_admin").toBool(), true);
        QCOMPARE(reply.value("suggestion_id").toString(), id);
        // The author's own side cannot mark it for the admin; the reader can.
        QCOMPARE(f.call("PUT", "/api/suggestions/replies/" + reply.value("id").toString() + "/read",
                        admin.token)
                     .status,
                 200);
        // The admin's PUT on the reply returned 200, yet the author's flag is still true, so a
        // read mark made by the admin does not clear the author's unread state.
        QCOMPARE(f.call("GET", "/api/suggestions/unread", user.token)
                     .object()
                     .value("has_unread")
                     .toBool(),
                 true);
        // Only the author's own read mark clears has_unread, and after it my-unread is empty.
        QCOMPARE(f.call("PUT", "/api/suggestions/replies/" + reply.value("id").toString() + "/read",
                        user.token)
                     .status,
                 200);
        QCOMPARE(f.call("GET", "/api/suggestions/unread", user.token)
                     .object()
                     .value("has_unread")
                     .toBool(),
                 false);
        QCOMPARE(f.call("GET", "/api/suggestions/my-unread", user.token).array().size(), 0);

        // Moderation: done toggles, bans stop the author.
        QCOMPARE(
            f.call("PUT", "/api/suggestions/" + id, admin.token).object().value("is_done").toBool(),
            true);
        // A second bare PUT flips is_done back to false, so the call is a toggle rather than a
        // setter. A third call would set it to true again.
        QCOMPARE(
            f.call("PUT", "/api/suggestions/" + id, admin.token).object().value("is_done").toBool(),
            false);
        // The ban is addressed through the suggestion's id, but it stops the author. The list
        // marks the thread is_banned, and both a new suggestion and a reply on the old thread get
        // 403 until the unban.
        QCOMPARE(f.call("POST", "/api/suggestions/" + id + "/ban", admin.token).status, 200);
        QCOMPARE(f.call("GET", "/api/suggestions", admin.token)
                     .array()[0]
                     .toObject()
                     .value("is_banned")
                     .toBool(),
                 true);
        QCOMPARE(
            f.call("POST", "/api/suggestions", user.token, QJsonObject{{"title", "again"}}).status,
            403);
        QCOMPARE(f.call("POST", "/api/suggestions/" + id + "/replies", user.token,
                        QJsonObject{{"text", "hi"}})
                     .status,
                 403);
        // After the unban the author can post again. That new "again" suggestion is why one entry
        // is left after the delete below.
        QCOMPARE(f.call("POST", "/api/suggestions/" + id + "/unban", admin.token).status, 200);
        QCOMPARE(
            f.call("POST", "/api/suggestions", user.token, QJsonObject{{"title", "again"}}).status,
            200);
        // Deleting the first thread leaves only the suggestion posted after the unban.
        QCOMPARE(f.call("DELETE", "/api/suggestions/" + id, admin.token).status, 200);
        QCOMPARE(f.call("GET", "/api/suggestions", admin.token).array().size(), 1);
    }

    // The badge counts the suggestions that are new to the administrators, which is what
    // mark-read clears; a thread's unread replies stay on the thread until it is read.
    void markReadBringsTheCountToZero()
    {
        ServerFixture f;
        const Account admin = f.admin("boss");
        const Account user = f.registerUser("nina");
        const QString id = f.call("POST", "/api/suggestions", user.token,
                                  QJsonObject{{"title", "Idea"}, {"body", "Body"}})
                               .object()
                               .value("id")
                               .toString();
        // The author's own follow-up reply does not raise the badge: the count stays 1, so the
        // count is of suggestions, not of replies.
        f.call("POST", "/api/suggestions/" + id + "/replies", user.token,
               QJsonObject{{"text", "one more thing"}});
        // The lambda queries the server afresh on each call. toInt(-1) turns a missing or
        // non-numeric count into -1, so a broken answer cannot pass the check for 0.
        auto count = [&] {
            return f.call("GET", "/api/suggestions/count", admin.token)
                .object()
                .value("count")
                .toInt(-1);
        };
        QCOMPARE(count(), 1);
        QCOMPARE(f.call("PUT", "/api/suggestions/mark-read", admin.token).status, 200);
        QCOMPARE(count(), 0);
        // After mark-read, is_read_by_admin is true while unread_replies_count is still 1. The two
        // counters are kept apart.
        const QJsonObject s = f.call("GET", "/api/suggestions", admin.token).array()[0].toObject();
        QCOMPARE(s.value("is_read_by_admin").toBool(), true);
        QCOMPARE(s.value("unread_replies_count").toInt(), 1);
    }

    // The admin and one anonymous account make two users, both created during the test, so total
    // and the today, week and month windows all count 2. The two tasks and one note are counted in
    // the content totals.
    void statistics()
    {
        ServerFixture f;
        const Account admin = f.admin("boss");
        const Account anon = f.anonymous("d");
        f.createTask(anon.token);
        f.createTask(anon.token);
        f.call("POST", "/api/notes", anon.token, QJsonObject{{"text", "n"}});
        const QJsonObject stats = f.call("GET", "/api/admin/stats", admin.token).object();
        const QJsonObject users = stats.value("users").toObject();
        QCOMPARE(users.value("total").toInt(), 2);
        QCOMPARE(users.value("new_today").toInt(), 2);
        QCOMPARE(users.value("new_week").toInt(), 2);
        QCOMPARE(users.value("new_month").toInt(), 2);
        // Two by_type groups are expected for the two kinds of account made here.
        QCOMPARE(users.value("by_type").toArray().size(), 2);
        // daily_signups covers 14 days with today last. Today's entry holds both signups, and its
        // day is given as a string.
        const QJsonArray daily = users.value("daily_signups").toArray();
        QCOMPARE(daily.size(), 14);
        QCOMPARE(daily.last().toObject().value("count").toInt(), 2);
        QVERIFY(daily.last().toObject().value("day").isString());
        QCOMPARE(stats.value("content").toObject().value("total_tasks").toInt(), 2);
        QCOMPARE(stats.value("content").toObject().value("total_notes").toInt(), 1);
    }

    // Each row pairs a period name with the number of buckets it must produce: 24, 7, 30 and 12.
    void activityBuckets_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("buckets");
        QTest::newRow("day") << "day" << 24;
        QTest::newRow("week") << "week" << 7;
        QTest::newRow("month") << "month" << 30;
        QTest::newRow("year") << "year" << 12;
    }
    // Whatever the period, the newest bucket comes last and holds both new accounts as new and
    // active, plus the one task and no notes. The first bucket is empty because nothing existed
    // that far back.
    void activityBuckets()
    {
        QFETCH(QString, period);
        QFETCH(int, buckets);
        ServerFixture f;
        const Account admin = f.admin("boss");
        const Account user = f.anonymous("d");
        f.createTask(user.token);
        const QJsonArray list =
            f.call("GET", "/api/admin/stats/activity?period=" + period, admin.token).array();
        QCOMPARE(list.size(), buckets);
        const QJsonObject last = list.last().toObject();
        QCOMPARE(last.value("new_users").toInt(), 2);
        QCOMPARE(last.value("active_users").toInt(), 2);
        QCOMPARE(last.value("tasks_created").toInt(), 1);
        QCOMPARE(last.value("notes_created").toInt(), 0);
        QCOMPARE(list.first().toObject().value("new_users").toInt(), 0);
    }

    // A period other than day, week, month or year is refused with 400 instead of falling back to
    // a default.
    void unknownPeriodIsRejected()
    {
        ServerFixture f;
        const Account admin = f.admin("boss");
        QCOMPARE(f.call("GET", "/api/admin/stats/activity?period=decade", admin.token).status, 400);
    }

    // One account sends a few suggestions an hour and keeps a bounded number open; the
    // administrators' list can be read a page at a time, and whole as before.
    void oneAccountCannotFloodTheInbox()
    {
        // Small limits make them trip within a few posts: 3 suggestions per account per hour and 4
        // open at once.
        ServerFixture f([](ServerOptions &o) {
            o.suggestionsPerHour = 3;
            o.maxOpenSuggestions = 4;
        });
        const Account admin = f.admin("boss");
        const Account user = f.registerUser("flooder");
        const Account other = f.registerUser("polite");
        auto post = [&](const Account &a, const QString &title) {
            return f.call("POST", "/api/suggestions", a.token, QJsonObject{{"title", title}});
        };
        // The ids are kept so that the first one can later be marked done to free an open slot.
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const Reply r = post(user, QStringLiteral("s%1").arg(i));
            QCOMPARE(r.status, 200);
            ids.append(r.object().value("id").toString());
        }
        // The fourth post within the hour gets 429. The limit is per account, because "polite"
        // still posts with 200.
        QCOMPARE(post(user, "too soon").status, 429);
        QCOMPARE(post(other, "mine").status, 200);
        // Moving the fixture's clock forward by 60 * 60 resets the hourly window. The counts left
        // after it are those the open-suggestion limit allows.
        f.advance(60 * 60);
        QCOMPARE(post(user, "s3").status, 200);
        // Four open: the next waits for one to be done.
        QCOMPARE(post(user, "s4").status, 429);
        // Toggling ids[0] to done brings flooder's open count from 4 to 3, so s4 is accepted. Only
        // the second post of the new hour, it stays under the hourly limit of 3.
        QCOMPARE(f.call("PUT", "/api/suggestions/" + ids[0], admin.token).status, 200);
        QCOMPARE(post(user, "s4").status, 200);

        // Six in total: five from flooder (s0 to s4) and one from polite.
        QCOMPARE(f.call("GET", "/api/suggestions", admin.token).array().size(), 6);
        QSet<QString> seen;
        // With limit 4, offset 0 yields 4 rows and offset 4 yields the remaining 2. Collecting ids
        // in a set proves the pages neither overlap nor skip a row, since all 6 must appear.
        for (int offset = 0; offset < 6; offset += 4) {
            const QJsonArray page =
                f.call("GET", QStringLiteral("/api/suggestions?limit=4&offset=%1").arg(offset),
                       admin.token)
                    .array();
            QCOMPARE(page.size(), offset == 0 ? 4 : 2);
            for (const QJsonValue &v : page)
                seen.insert(v.toObject().value("id").toString());
        }
        QCOMPARE(seen.size(), 6);
        // A zero page size is refused with 400, and paging the admin list as a plain user gets
        // 403.
        QCOMPARE(f.call("GET", "/api/suggestions?limit=0", admin.token).status, 400);
        QCOMPARE(f.call("GET", "/api/suggestions?limit=4", user.token).status, 403);
    }
};

QTEST_GUILESS_MAIN(TestServerSuggestions)
#include "test_server_suggestions.moc"
