// The week strip's per-day counts for a large account: 5,000 tasks, 1,000 of them recurring
// daily from a year before the week shown (the rest plain, weekly, monthly and yearly).
#include "components/date_strip.h"

#include <benchmark/benchmark.h>

using namespace karvo;

namespace {

const QDate kMonday(2025, 3, 10);
const char *const kOtherRules[] = {"weekly", "monthly", "yearly"};

Task makeTask(int i, const QDateTime &due, const char *rule)
{
    Task task;
    task.id = QStringLiteral("t%1").arg(i);
    task.userId = QStringLiteral("u1");
    task.title = task.id;
    task.taskNumber = i;
    task.dueDate = due;
    if (rule) {
        task.isRecurring = true;
        task.recurrenceRule = QString::fromLatin1(rule);
    }
    if (i % 3 == 0)
        task.status = TaskStatus::done;
    if (i % 50 == 1)
        task.deletedAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    return task;
}

// utc: due dates as UTC instants (as a "Z" date-time parses) instead of local midnights.
QList<Task> account(bool utc)
{
    QList<Task> tasks;
    tasks.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        QDate due;
        const char *rule = nullptr;
        if (i % 5 == 0) { // 1,000 daily, due a year or so back
            due = kMonday.addDays(-365 - i % 30);
            rule = "daily";
        } else if (i % 25 == 1) { // 200 weekly, monthly, yearly from up to three years back
            due = kMonday.addDays(-(i % 1000));
            rule = kOtherRules[(i / 25) % 3];
        } else {
            due = kMonday.addDays(i % 120 - 60);
        }
        const QDateTime dueAt =
            utc ? QDateTime(due, QTime(6, 0), Qt::UTC) : QDateTime(due, QTime(0, 0));
        tasks << makeTask(i, dueAt, rule);
    }
    return tasks;
}

void BM_BuildDayCounts(benchmark::State &state)
{
    const QList<Task> tasks = account(state.range(0) != 0);
    qsizetype days = 0;
    for (auto _ : state) {
        QMap<QDate, DayTaskCount> counts = DateStrip::dayCounts(tasks, kMonday);
        days = counts.size();
        benchmark::DoNotOptimize(counts);
    }
    state.counters["days"] = double(days);
}
BENCHMARK(BM_BuildDayCounts)->ArgName("utc")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
