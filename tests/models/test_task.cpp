/*
 * Tests the Task model's JSON round trip and its overdue rule. Each case starts from baseTask,
 * changes or removes one key through with(), parses the result with Task::fromJson, then checks
 * the fields or the output of toJson, toJsonBytes or copyWith. Malformed checklist arrays and
 * times must throw ParseError carrying the offending key. Overdue cases call isOverdue with a
 * test::FakeClock fixed at a chosen local time. Series cases also add a recurrence rule and may
 * narrow the task to one day's card with onDay.
 */
#include "fake_clock.h"
#include "models/task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace karvo;

// Lets TaskStatus serve as a QTest data column and a QFETCH type in status_data and status.
Q_DECLARE_METATYPE(karvo::TaskStatus)

namespace {

// The common base object. Every key not listed here is absent, so the key a case adds through
// with() is the one that decides its outcome.
QJsonObject baseTask()
{
    return QJsonObject{
        {"id", "t1"},
        {"user_id", "u1"},
        {"title", "Buy milk"},
        {"task_number", 12},
        {"status", "todo"},
        {"created_at", "2025-03-01T08:00:00.000Z"},
        {"updated_at", "2025-03-02T08:00:00.000Z"},
    };
}

// The object is taken by value, so the caller's copy is untouched. An Undefined value removes the
// key, which is how a data row says "absent": with(baseTask(), "status",
// QJsonValue(QJsonValue::Undefined)) yields a task with no status key at all.
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    return json;
}

// "text|done" per item, for compact expectations.
QStringList describe(const QList<ChecklistItem> &items)
{
    QStringList out;
    for (const ChecklistItem &item : items)
        out.append(item.text + (item.done ? "|1" : "|0"));
    return out;
}

} // namespace

class TestTask : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The checklist arrives either as JSON text or as an array. Text that does not parse to an
    // array of objects, each with a text, gives an empty list as a whole, not a partial one. For
    // example, [{"text":"a"},1] gives nothing rather than "a|0". A missing done reads as false.
    void checklist_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("expected");

        const QJsonArray two{QJsonObject{{"text", "a"}, {"done", true}},
                             QJsonObject{{"text", "b"}}};
        // Absent, null, a number and a plain object all give an empty list without an error.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringList();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringList();
        QTest::newRow("empty text") << QJsonValue("") << QStringList();
        QTest::newRow("text not json") << QJsonValue("not [json") << QStringList();
        QTest::newRow("text of array, no done")
            << QJsonValue(R"([{"text":"a"}])") << QStringList{"a|0"};
        QTest::newRow("text of array, done")
            << QJsonValue(R"([{"text":"a","done":true},{"text":"b","done":false}])")
            << QStringList{"a|1", "b|0"};
        QTest::newRow("text of object") << QJsonValue(R"({"text":"a"})") << QStringList();
        QTest::newRow("text with a non-object")
            << QJsonValue(R"([{"text":"a"},1])") << QStringList();
        QTest::newRow("text with an item without text")
            << QJsonValue(R"([{"text":"a"},{"done":true}])") << QStringList();
        // The real array form keeps each item in order, so two gives "a|1", "b|0".
        QTest::newRow("array") << QJsonValue(two) << QStringList{"a|1", "b|0"};
        QTest::newRow("empty array") << QJsonValue(QJsonArray()) << QStringList();
        QTest::newRow("number") << QJsonValue(5) << QStringList();
        QTest::newRow("object") << QJsonValue(QJsonObject{{"text", "a"}}) << QStringList();
    }

    void checklist()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, expected);
        // Only the checklist key differs from baseTask, so any failure here comes from checklist
        // parsing.
        const Task task = Task::fromJson(with(baseTask(), "checklist", value));
        QCOMPARE(describe(task.checklist), expected);
        // Written back as an array of {"text", "done"} whatever form it came in.
        QCOMPARE(task.toJson().value("checklist").toArray().size(), expected.size());
    }

    // Unlike the text form, which drops a bad list silently, a bad element inside a real array
    // throws. This includes a done that is not a bool.
    void checklistArrayWithBadElementFails_data()
    {
        QTest::addColumn<QJsonArray>("array");
        QTest::newRow("number") << QJsonArray{QJsonObject{{"text", "a"}}, 1};
        QTest::newRow("no text") << QJsonArray{QJsonObject{{"done", true}}};
        QTest::newRow("done not bool") << QJsonArray{QJsonObject{{"text", "a"}, {"done", "yes"}}};
    }

    void checklistArrayWithBadElementFails()
    {
        QFETCH(QJsonArray, array);
        // QFAIL is reached only if fromJson returns. It records the failure and leaves the test
        // function.
        try {
            Task::fromJson(with(baseTask(), "checklist", array));
            QFAIL("no ParseError");
        } catch (const ParseError &e) {
            // The error names the key, so the malformed field can be identified.
            QCOMPARE(e.key(), QString("checklist"));
        }
    }

    void status_data()
    {
        QTest::addColumn<QJsonValue>("wire");
        QTest::addColumn<TaskStatus>("status");
        QTest::addColumn<QString>("written");

        QTest::newRow("todo") << QJsonValue("todo") << TaskStatus::todo << "todo";
        QTest::newRow("in_progress")
            << QJsonValue("in_progress") << TaskStatus::inProgress << "in_progress";
        QTest::newRow("done") << QJsonValue("done") << TaskStatus::done << "done";
        QTest::newRow("case matters") << QJsonValue("Done") << TaskStatus::todo << "Done";
        QTest::newRow("custom column")
            << QJsonValue("col_review") << TaskStatus::todo << "col_review";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << TaskStatus::todo << "todo";
    }

    void status()
    {
        QFETCH(QJsonValue, wire);
        QFETCH(TaskStatus, status);
        QFETCH(QString, written);
        const Task task = Task::fromJson(with(baseTask(), "status", wire));
        QCOMPARE(task.status, status);
        QCOMPARE(task.statusRaw, written);
        QCOMPARE(task.toJson().value("status").toString(), written);
        // Parsing the written output again keeps the same raw string, so repeated round trips are
        // stable.
        QCOMPARE(Task::fromJson(task.toJson()).statusRaw, written);
    }

    void statusStrings()
    {
        // The two conversions are inverses for the three known values.
        for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
            QCOMPARE(taskStatusFromString(taskStatusToString(s)), s);
        QCOMPARE(taskStatusToString(TaskStatus::inProgress), QString("in_progress"));
    }

    // Times are hour:minute, with optional seconds that are dropped. Unpadded parts are accepted,
    // and the output is always zero-padded, so "7:5" becomes "07:05". The edge rows fix the
    // ranges: 23:59 passes, while 24:00 and 10:60 fail.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // empty: the parse fails

        QTest::newRow("unpadded") << "7:5"
                                  << "07:05";
        QTest::newRow("padded") << "09:30"
                                << "09:30";
        QTest::newRow("with seconds") << "09:30:00"
                                      << "09:30";
        QTest::newRow("midnight") << "0:0"
                                  << "00:00";
        QTest::newRow("last minute") << "23:59"
                                     << "23:59";
        QTest::newRow("no colon") << "12"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a number") << "ab:10"
                                      << "";
        QTest::newRow("missing minute") << "12:"
                                        << "";
        QTest::newRow("hour out of range") << "24:00"
                                           << "";
        QTest::newRow("minute out of range") << "10:60"
                                             << "";
        QTest::newRow("negative") << "-1:10"
                                  << "";
    }

    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        // time_from and time_to share one parser, so each row runs twice. The error must name
        // whichever key carried the text.
        for (const QString key : {"time_from", "time_to"}) {
            const QJsonObject json = with(baseTask(), key, text);
            if (written.isEmpty()) {
                try {
                    Task::fromJson(json);
                    QFAIL("no ParseError");
                } catch (const ParseError &e) {
                    QCOMPARE(e.key(), key);
                }
            } else {
                const QJsonObject out = Task::fromJson(json).toJson();
                // A successful parse is checked only through toJson, so this row also fixes the
                // written format.
                QCOMPARE(out.value(key).toString(), written);
            }
        }
    }

    // nullopt passes straight through both helpers, so an absent time stays absent in both
    // directions. ClockTime{9, 5} formats with padding as "09:05".
    void timeConversionsPassNullThrough()
    {
        QCOMPARE(Task::_parseTime(std::nullopt), std::nullopt);
        QCOMPARE(Task::_formatTime(std::nullopt), std::nullopt);
        QCOMPARE(Task::_formatTime(ClockTime{9, 5}), QString("09:05"));
        QVERIFY_THROWS_EXCEPTION(ParseError, Task::_parseTime(QString("12")));
    }

    void toJsonWritesEveryKeyInOrder()
    {
        QJsonObject json = baseTask();
        json.insert("category_id", "c1");
        json.insert("checklist", QJsonArray{QJsonObject{{"done", true}, {"text", "2 l"}}});
        json.insert("status", "in_progress");
        json.insert("is_important", true);
        json.insert("due_date", "2025-03-14");
        json.insert("time_from", "9:0");
        json.insert("is_recurring", true);
        json.insert("recurrence_rule", "weekly");
        json.insert("created_at", "2025-03-01T08:00:00Z");
        json.insert("updated_at", "2025-03-02T08:00:00.250+01:00");
        // Keys follow a fixed order, not an alphabetical one. Keys without a value, such as
        // description, time_to and deleted_at, are written as null rather than left out. Checklist
        // items put text before done, although the input had done first. "9:0" is padded to
        // "09:00". created_at gains ".000". updated_at 08:00:00.250+01:00 becomes 07:00:00.250Z:
        // it is converted to UTC and keeps its milliseconds.
        const QByteArray expected =
            R"({"id":"t1","user_id":"u1","category_id":"c1","title":"Buy milk","description":null,)"
            R"("checklist":[{"text":"2 l","done":true}],"task_number":12,"status":"in_progress",)"
            R"("is_important":true,"due_date":"2025-03-14","time_from":"09:00","time_to":null,)"
            R"("is_recurring":true,"recurrence_rule":"weekly","deleted_at":null,)"
            R"("created_at":"2025-03-01T08:00:00.000Z","updated_at":"2025-03-02T07:00:00.250Z"})";
        const Task task = Task::fromJson(json);
        // The bytes are compared exactly, so key order and the absence of whitespace both matter
        // here.
        QCOMPARE(task.toJsonBytes(), expected);
        // The sorted QJsonObject form carries the same content.
        QCOMPARE(task.toJson(), QJsonDocument::fromJson(expected).object());
    }

    // The due date is always written back as a date alone. A local date-time and a UTC instant
    // both give the date in their text, so even "2025-03-14T23:30:00Z" is written as "2025-03-14".
    void dueDateIsWrittenAsDate_data()
    {
        QTest::addColumn<QString>("dueDate");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain date") << "2025-03-14"
                                    << "2025-03-14";
        QTest::newRow("local date-time") << "2025-03-14T18:30:00"
                                         << "2025-03-14";
        QTest::newRow("utc instant") << "2025-03-14T23:30:00Z"
                                     << "2025-03-14";
    }

    void dueDateIsWrittenAsDate()
    {
        QFETCH(QString, dueDate);
        QFETCH(QString, written);
        const Task task = Task::fromJson(with(baseTask(), "due_date", dueDate));
        QCOMPARE(task.toJson().value("due_date").toString(), written);
        // A plain date is stored as local midnight of that day. Date-time rows are skipped because
        // their stored value carries the time they were given.
        if (!dueDate.contains('T'))
            QCOMPARE(*task.dueDate, QDateTime(QDate(2025, 3, 14), QTime(0, 0), Qt::LocalTime));
    }

    void copyWith()
    {
        QJsonObject json = baseTask();
        json.insert("checklist", QJsonArray{QJsonObject{{"text", "a"}}});
        json.insert("status", "col_review");
        json.insert("time_from", "09:00");
        json.insert("time_to", "10:00");
        const Task task = Task::fromJson(json);
        const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);

        // copyWith takes a struct of optional members filled by designated initializers. Setting
        // only deletedAt leaves the checklist, both times and both status members as they were.
        const Task trashed = task.copyWith({.deletedAt = now});
        QCOMPARE(trashed.deletedAt, std::optional<QDateTime>(now));
        QCOMPARE(trashed.checklist, task.checklist);
        QCOMPARE(trashed.timeFrom, task.timeFrom);
        QCOMPARE(trashed.timeTo, task.timeTo);
        QCOMPARE(trashed.status, task.status);
        QCOMPARE(trashed.statusRaw, QString("col_review"));

        // Only the members given change: status alone leaves statusRaw.
        const Task done = task.copyWith({.status = TaskStatus::done});
        QCOMPARE(done.status, TaskStatus::done);
        QCOMPARE(done.statusRaw, QString("col_review"));
        // The original had no deleted_at, and a copy that does not name deletedAt keeps that.
        QCOMPARE(done.deletedAt, std::nullopt);

        // An empty deletedAt keeps the current value.
        QCOMPARE(trashed.copyWith({.statusRaw = "done"}).deletedAt, trashed.deletedAt);
    }

    // due is a day offset from the fixed today, or null for no due date. The rows fix the rule.
    // done is never overdue. Any other status, including a custom column, is overdue from the day
    // after the due date. On the due day, a task is overdue only once its end minute has fully
    // passed. Without an end time, the due day itself never goes overdue.
    void overdue_data()
    {
        QTest::addColumn<QJsonValue>("due"); // relative day offset, or null
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("overdue");

        const QJsonValue none(QJsonValue::Null);
        QTest::newRow("no due date") << none << "todo"
                                     << ""
                                     << "" << QTime(9, 0) << false;
        // At 00:00, the first instant after the due day, the task is already overdue.
        QTest::newRow("yesterday, in progress") << QJsonValue(-1) << "in_progress"
                                                << ""
                                                << "" << QTime(0, 0) << true;
        QTest::newRow("yesterday, done") << QJsonValue(-1) << "done"
                                         << ""
                                         << "" << QTime(9, 0) << false;
        QTest::newRow("yesterday, custom column") << QJsonValue(-1) << "col_review"
                                                  << ""
                                                  << "" << QTime(9, 0) << true;
        QTest::newRow("today 9-10 at 10:00") << QJsonValue(0) << "todo"
                                             << "09:00"
                                             << "10:00" << QTime(10, 0) << false;
        // The end is compared to the minute: 10:00:59 still lies within the 10:00 end minute, and
        // 10:01 is late.
        QTest::newRow("today 9-10 at 10:00:59") << QJsonValue(0) << "todo"
                                                << "09:00"
                                                << "10:00" << QTime(10, 0, 59) << false;
        QTest::newRow("today 9-10 at 10:01") << QJsonValue(0) << "todo"
                                             << "09:00"
                                             << "10:00" << QTime(10, 1) << true;
        QTest::newRow("today 9-10 at 10:01, done") << QJsonValue(0) << "done"
                                                   << "09:00"
                                                   << "10:00" << QTime(10, 1) << false;
        QTest::newRow("today to 14:30 at 14:31") << QJsonValue(0) << "todo"
                                                 << ""
                                                 << "14:30" << QTime(14, 31) << true;
        // A start time alone sets no deadline, so the task stays on time until the day ends.
        QTest::newRow("today from 22:00, no end, at 23:59") << QJsonValue(0) << "todo"
                                                            << "22:00"
                                                            << "" << QTime(23, 59) << false;
        QTest::newRow("today, no times, at 23:59") << QJsonValue(0) << "todo"
                                                   << ""
                                                   << "" << QTime(23, 59) << false;
        // A start still ahead wins over an end already past.
        QTest::newRow("today from 22:00 to 08:00 at 09:00") << QJsonValue(0) << "todo"
                                                            << "22:00"
                                                            << "08:00" << QTime(9, 0) << false;
        // A future due date is never overdue, whatever the time.
        QTest::newRow("tomorrow") << QJsonValue(1) << "todo"
                                  << ""
                                  << "" << QTime(23, 59) << false;
    }

    void overdue()
    {
        QFETCH(QJsonValue, due);
        QFETCH(QString, status);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QTime, now);
        QFETCH(bool, overdue);

        const QDate today(2025, 3, 14);
        QJsonObject json = with(baseTask(), "status", status);
        // An offset of -1 writes "2025-03-13". A null due leaves due_date absent from the object.
        if (!due.isNull())
            json.insert("due_date", today.addDays(due.toInt()).toString(Qt::ISODate));
        if (!from.isEmpty())
            json.insert("time_from", from);
        if (!to.isEmpty())
            json.insert("time_to", to);
        const Task task = Task::fromJson(json);

        // isOverdue reads the time only from the clock it is given, so each row sees exactly its
        // chosen local instant.
        test::FakeClock clock(QDateTime(today, now, Qt::LocalTime));
        QCOMPARE(task.isOverdue(clock), overdue);
    }

    // A series is late only while today's occurrence has ended and is not done: never on a
    // day it does not occur, never for a day it left behind, never for a future day's card.
    void seriesOverdue_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("to"); // end time, "" for none
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("shownOn"); // day of the card, in days from today; 99: none
        QTest::addColumn<bool>("overdue");
        const QDate today(2025, 3, 14); // a Friday
        // No time spec is passed, so these date-times are local time, like the clocks in the
        // overdue rows.
        const auto at = [&today](int h, int m) { return QDateTime(today, QTime(h, m)); };
        // The arguments are streamed in addColumn order, so a new column needs a parameter in the
        // same position.
        const auto row = [](const char *name, const char *rule, QDate due, const char *status,
                            const char *to, QDateTime now, int shownOn, bool overdue) {
            QTest::newRow(name) << QString(rule) << due << QString(status) << QString(to) << now
                                << shownOn << overdue;
        };
        // The series began 30 days ago, yet lateness is judged on today's occurrence: the end is
        // 10:00 and it is now 10:01.
        row("daily from a month ago, past its end", "daily", today.addDays(-30), "todo", "10:00",
            at(10, 1), 99, true);
        row("daily, before its end", "daily", today.addDays(-30), "todo", "10:00", at(10, 0), 99,
            false);
        row("daily, done (finished series)", "daily", today.addDays(-30), "done", "10:00",
            at(10, 1), 99, false);
        // Yesterday's missed occurrence does not count, and today's has no end, so the series is
        // not late.
        row("daily without an end, late evening", "daily", today.addDays(-1), "todo", "",
            at(23, 59), 99, false);
        row("daily starting tomorrow", "daily", today.addDays(1), "todo", "10:00", at(23, 0), 99,
            false);
        // Fourteen days before a Friday is a Friday, so today is an occurrence. in_progress counts
        // as not done.
        row("weekly on its weekday", "weekly", today.addDays(-14), "in_progress", "10:00",
            at(12, 0), 99, true);
        // Thirteen days back is a Saturday, so no occurrence falls today and nothing can be late.
        row("weekly the day after its weekday", "weekly", today.addDays(-13), "todo", "10:00",
            at(12, 0), 99, false);
        // "hourly" parses to no rule, so the task acts as a single task due 13 days ago. It is
        // overdue whatever its times.
        row("unknown rule: a single task, late since", "hourly", today.addDays(-13), "todo", "",
            at(12, 0), 99, true);
        // The card for today's own occurrence behaves like the series itself.
        row("card of today's occurrence", "daily", today.addDays(-3), "todo", "10:00", at(12, 0), 0,
            true);
        row("card of a future occurrence", "daily", today.addDays(-3), "todo", "10:00", at(12, 0),
            2, false);
        row("card of a past occurrence", "daily", today.addDays(-3), "todo", "10:00", at(12, 0), -1,
            false);
        // Month ends: the occurrence of the 31st falls on the last day of a shorter month.
        row("monthly 31 Jan on 28 Feb", "monthly", QDate(2025, 1, 31), "todo", "10:00",
            QDateTime(QDate(2025, 2, 28), QTime(12, 0)), 99, true);
        // The 27th is not a day of a 31st series in February. On 30 March the occurrence is the
        // 31st, so the 30th gives false too.
        row("monthly 31 Jan on 27 Feb", "monthly", QDate(2025, 1, 31), "todo", "10:00",
            QDateTime(QDate(2025, 2, 27), QTime(12, 0)), 99, false);
        row("monthly 31 Jan on 30 Mar", "monthly", QDate(2025, 1, 31), "todo", "10:00",
            QDateTime(QDate(2025, 3, 30), QTime(12, 0)), 99, false);
        // In a common year, the 29 February series occurs on the 28th. On 1 March it does not
        // occur.
        row("yearly 29 Feb on 28 Feb of a common year", "yearly", QDate(2024, 2, 29), "todo",
            "10:00", QDateTime(QDate(2025, 2, 28), QTime(12, 0)), 99, true);
        row("yearly 29 Feb on 1 Mar of a common year", "yearly", QDate(2024, 2, 29), "todo",
            "10:00", QDateTime(QDate(2025, 3, 1), QTime(12, 0)), 99, false);
    }
    void seriesOverdue()
    {
        QFETCH(QString, rule);
        QFETCH(QDate, due);
        QFETCH(QString, status);
        QFETCH(QString, to);
        QFETCH(QDateTime, now);
        QFETCH(int, shownOn);
        QFETCH(bool, overdue);

        QJsonObject json = with(baseTask(), "status", status);
        json.insert("due_date", due.toString(Qt::ISODate));
        json.insert("is_recurring", true);
        json.insert("recurrence_rule", rule);
        // The start is fixed at 09:00, before every now in the table. This keeps the
        // start-still-ahead rule from deciding any row.
        json.insert("time_from", "09:00");
        if (!to.isEmpty())
            json.insert("time_to", to);
        Task task = Task::fromJson(json);
        // 99 keeps the task as parsed. Any other value picks a card relative to now's date, so
        // each month-end row would follow its own date.
        if (shownOn != 99)
            task = task.onDay(now.date().addDays(shownOn));

        test::FakeClock clock(now);
        QCOMPARE(task.isOverdue(clock), overdue);
    }

    void overdueBecomesTrueAtMidnight()
    {
        const Task task = Task::fromJson(with(baseTask(), "due_date", "2025-03-14"));
        test::FakeClock clock(QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59), Qt::LocalTime));
        QVERIFY(!task.isOverdue(clock));
        // The same task is checked on both sides of midnight by moving the one clock.
        clock.setNow(QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::LocalTime));
        QVERIFY(task.isOverdue(clock));
    }
};

// Runs without a GUI application object, since these tests need only the core event loop.
QTEST_GUILESS_MAIN(TestTask)
#include "test_task.moc"
