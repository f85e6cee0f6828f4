// The derived data of the board and the calendar sections for a large account: 5,000 tasks,
// 1,000 of them recurring daily from a year back. The calendar expands every daily task over
// its five-month window (the event map) and lists the focused month's days; the board groups
// all tasks into its columns. Both run on every change of the task state.
#include "screens/calendar/calendar_events.h"
#include "screens/calendar/calendar_task_list.h"
#include "screens/kanban/kanban_columns.h"
#include "theme/theme.h"
#include "utils/clock.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace karvo;

namespace {

const QDate kDay(2025, 3, 12);

QList<Task> account()
{
    static const QString statuses[] = {QStringLiteral("todo"), QStringLiteral("in_progress"),
                                       QStringLiteral("done"), QStringLiteral("review")};
    QList<Task> all;
    for (int i = 0; i < 5000; ++i) {
        Task task;
        task.id = QStringLiteral("t%1").arg(i);
        task.userId = QStringLiteral("u1");
        task.title = QStringLiteral("Task number %1 of a long account").arg(i);
        task.taskNumber = i;
        const bool daily = i % 5 == 0;
        const QDate due = daily ? kDay.addDays(-365 - i % 30) : kDay.addDays(i % 240 - 120);
        task.dueDate = QDateTime(due, QTime(0, 0));
        if (daily) {
            task.isRecurring = true;
            task.recurrenceRule = QStringLiteral("daily");
        }
        task.statusRaw = statuses[i % 4];
        task.status = taskStatusFromString(task.statusRaw);
        if (i % 50 == 0)
            task.deletedAt = QDateTime(kDay, QTime(8, 0));
        all << task;
    }
    return all;
}

void BM_CalendarEventMapAndMonth(benchmark::State &state)
{
    const QList<Task> all = account();
    qsizetype entries = 0;
    for (auto _ : state) {
        const CalendarEventMap map = CalendarEventMap::build(all, kDay);
        const QList<QDate> days = map.monthDays(kDay);
        entries = 0;
        for (const QDate &day : days)
            entries += map.countOn(day);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["month_entries"] = double(entries);
}
BENCHMARK(BM_CalendarEventMapAndMonth)->Unit(benchmark::kMillisecond);

// The month list taking a month of over 30,000 rows, and laying out its first screen.
void BM_CalendarMonthList(benchmark::State &state)
{
    Theme theme;
    CalendarTaskList list(theme, Clock::system());
    list.resize(700, 500);
    list.show();
    const QList<Task> all = account();
    const QHash<QString, TaskCategory> categories;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state) {
        const CalendarEventMap map = CalendarEventMap::build(all, kDay);
        list.setContent(map, map.monthDays(kDay), &categories, locale, kDay, kDay);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(list.model()->rowCount());
}
BENCHMARK(BM_CalendarMonthList)->Unit(benchmark::kMillisecond);

void BM_KanbanGrouping(benchmark::State &state)
{
    const QList<Task> all = account();
    const QList<ColumnConfig> columns = {
        {QStringLiteral("todo"), QStringLiteral("To do"), Qt::red},
        {QStringLiteral("in_progress"), QStringLiteral("In progress"), Qt::red},
        {QStringLiteral("review"), QStringLiteral("Review"), Qt::red},
        {QStringLiteral("done"), QStringLiteral("Completed"), Qt::red}};
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<QList<Task>> grouped = groupTasksByColumn(all, columns);
        shown = 0;
        for (const QList<Task> &column : grouped)
            shown += column.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["cards"] = double(shown);
}
BENCHMARK(BM_KanbanGrouping)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
