// Hot paths of the task state with a large account: 5,000 tasks, 1,000 of them recurring.
#include "fake_clock.h"
#include "fake_server.h"
#include "provider_env.h"
#include "providers/task_provider.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a 5,000-task account and a 20-task selected day as JSON, loads both into one TaskProvider
// through a fake server, then times day placement of recurring tasks, the shown list and the
// overdue list against that shared state. The fixture is built on the first benchmark's first
// call, so setup is not timed, and main resets it after all benchmarks have run. Each benchmark
// reports the size of its last result as a counter.
const QDate kDay(2025, 3, 12);
const char *const kRules[] = {"daily", "weekly", "monthly", "yearly"};

QByteArray allTasksJson()
{
    QJsonArray all;
    for (int i = 0; i < 5000; ++i) {
        const bool recurs = i % 5 == 0; // 1,000 recurring
        // Recurring due dates reach back up to 399 days before kDay; the others spread from 60
        // days before to 59 after, e.g. i = 1 gives kDay minus 59.
        const QDate due = recurs ? kDay.addDays(-(i % 400)) : kDay.addDays(i % 120 - 60);
        JsonFields none = {};
        QJsonObject task = taskJson(QString("t%1").arg(i), due.toString(Qt::ISODate), none);
        if (recurs) {
            task.insert("is_recurring", true);
            // Recurring tasks cycle through the rules in turn: i = 0 daily, 5 weekly, 10 monthly,
            // 15 yearly.
            task.insert("recurrence_rule", kRules[(i / 5) % 4]);
        }
        if (i % 3 == 0)
            task.insert("status", "done");
        if (i % 7 == 0)
            task.insert("time_to", "10:00");
        // Every multiple of 50 is also a multiple of 5, so each deleted task is a recurring one.
        if (i % 50 == 0)
            task.insert("deleted_at", "2025-03-01T10:00:00.000Z");
        all.append(task);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

QByteArray dayJson()
{
    QJsonArray day;
    for (int i = 0; i < 20; ++i)
        day.append(taskJson(QString("d%1").arg(i), kDay.toString(Qt::ISODate)));
    return QJsonDocument(day).toJson(QJsonDocument::Compact);
}

// One provider loaded with the whole account and the selected day, shared by the benchmarks.
struct Loaded {
    ProviderEnv env;
    std::unique_ptr<TaskProvider> provider;
    QList<Task> serverDay;

    Loaded()
    {
        if (!env.start())
            qFatal("fake server did not start");
        provider = std::make_unique<TaskProvider>(*env.api, *env.sync, env.clock);
        // Each reply is registered just before the load that fetches it.
        env.reply("GET", "/api/tasks", allTasksJson());
        run(provider->loadAllTasks());
        env.reply("GET", "/api/tasks", dayJson());
        run(provider->loadTasks());
        // Kept so that every placement iteration starts from the same server day list.
        serverDay = run(env.api->getTasks(kDay));
        // Stops the run rather than timing a provider whose account load failed.
        if (provider->allTasks().size() != 5000)
            qFatal("allTasks not loaded");
    }
};

// Made on first use, released before the application object goes.
std::unique_ptr<Loaded> g_loaded;

Loaded &loaded()
{
    if (!g_loaded)
        g_loaded = std::make_unique<Loaded>();
    return *g_loaded;
}

void BM_PlaceRecurringForOneDay(benchmark::State &state)
{
    Loaded &l = loaded();
    const QDateTime dayStart(kDay, QTime(0, 0));
    qsizetype placed = 0;
    for (auto _ : state) {
        // Copied each iteration because the placement call changes the list it is given, as the
        // size read after it shows.
        QList<Task> day = l.serverDay;
        l.provider->_placeRecurring(day, dayStart);
        placed = day.size();
        benchmark::DoNotOptimize(day);
    }
    state.counters["day_list"] = double(placed);
}
BENCHMARK(BM_PlaceRecurringForOneDay)->Unit(benchmark::kMicrosecond);

void BM_Tasks(benchmark::State &state)
{
    Loaded &l = loaded();
    for (auto _ : state) {
        QList<Task> shown = l.provider->tasks();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["day_list"] = double(l.provider->dayTasks().size());
}
BENCHMARK(BM_Tasks)->Unit(benchmark::kMicrosecond);

void BM_OverdueTasks(benchmark::State &state)
{
    Loaded &l = loaded();
    qsizetype overdue = 0;
    for (auto _ : state) {
        QList<Task> list = l.provider->overdueTasks();
        overdue = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["overdue"] = double(overdue);
}
BENCHMARK(BM_OverdueTasks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_loaded.reset();
    return 0;
}
