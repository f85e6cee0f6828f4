// One full rebuild of the home screen's day view after a change of the task state, for a
// large account: 5,000 tasks, 1,000 of them recurring daily from a year back, so that the
// selected day itself holds over 1,000 tasks (week strip counts, carousel and timeline).
// Then a day of 500 tasks arriving and settling.
#include "components/timeline.h"
#include "components/ui/accessible_text.h"
#include "screens/home/day_view.h"
#include "theme/theme.h"
#include "utils/clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMainWindow>

#include <benchmark/benchmark.h>

using namespace karvo;

namespace {

const QDate kDay(2025, 3, 12);

Task makeTask(int i, const QDate &due, bool daily)
{
    Task task;
    task.id = QStringLiteral("t%1").arg(i);
    task.userId = QStringLiteral("u1");
    task.title = QStringLiteral("Task number %1 of a long day").arg(i);
    task.taskNumber = i;
    task.dueDate = QDateTime(due, QTime(0, 0));
    if (daily) {
        task.isRecurring = true;
        task.recurrenceRule = QStringLiteral("daily");
    }
    if (i % 4 == 0)
        task.timeFrom = ClockTime{8 + i % 12, i % 60};
    if (i % 9 == 0)
        task.isImportant = true;
    return task;
}

struct Account {
    QList<Task> all;
    QList<Task> day;
    QList<Task> important;
};

Account account()
{
    Account a;
    for (int i = 0; i < 5000; ++i) {
        const bool daily = i % 5 == 0;
        const QDate due = daily ? kDay.addDays(-365 - i % 30) : kDay.addDays(i % 120 - 60);
        Task task = makeTask(i, due, daily);
        a.all << task;
        if (daily || due == kDay)
            a.day << task;
        if (task.isImportant && a.important.size() < 30)
            a.important << task;
    }
    return a;
}

void BM_DayViewRebuild(benchmark::State &state)
{
    Theme theme;
    QMainWindow window;
    auto *view = new DayView(theme, Clock::system());
    window.setCentralWidget(view);
    window.resize(1280, 800);
    window.show();
    Account a = account();
    DayViewData data;
    data.tasks = a.day;
    data.allTasks = a.all;
    data.importantTasks = a.important;
    data.selectedDate = QDateTime(kDay, QTime(9, 0));
    view->setData(data);
    QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        // A task of the day is completed: the state hands new lists over.
        Task &changed = data.tasks[round % data.tasks.size()];
        changed.status = changed.status == TaskStatus::done ? TaskStatus::todo : TaskStatus::done;
        data.allTasks[round % data.allTasks.size()].title += QLatin1Char('.');
        ++round;
        view->setData(data);
        // The timeline places its cards on the next turn of the event loop.
        QApplication::processEvents();
    }
    state.counters["day_tasks"] = double(data.tasks.size());
    state.counters["cards"] = double(view->timeline()->createdCards());
}
BENCHMARK(BM_DayViewRebuild)->Unit(benchmark::kMillisecond);

// A day of 500 tasks arrives (as after sign-in) and the view settles: the first complete
// frame, then a second of idle event loop. The counters say what the idle second cost:
// layout passes, card binds and accessible texts set (each one an event that an attached
// assistive client answers) after the first frame.
void BM_BigDaySettles(benchmark::State &state)
{
    QList<Task> day;
    QList<Task> important;
    for (int i = 0; i < 500; ++i) {
        Task task = makeTask(i, kDay, false);
        if (i % 3 == 0)
            task.title += QStringLiteral(" — and a longer note that needs the whole line");
        if (i % 7 == 0)
            task.description = QStringLiteral("Bring the papers");
        day << task;
        if (task.isImportant && important.size() < 30)
            important << task;
    }
    double idlePasses = 0;
    double idleBinds = 0;
    double idleTexts = 0;
    for (auto _ : state) {
        Theme theme;
        QMainWindow window;
        auto *view = new DayView(theme, Clock::system());
        window.setCentralWidget(view);
        window.resize(1280, 800);
        window.show();
        DayViewData data;
        data.tasks = day;
        data.allTasks = day;
        data.importantTasks = important;
        data.selectedDate = QDateTime(kDay, QTime(9, 0));
        view->setData(data);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
        const int passes = view->timeline()->layoutPasses();
        const int binds = view->timeline()->binds();
        const int texts = accessibleTextSets();
        // A real idle second: the loop sleeps until something happens.
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        idlePasses = view->timeline()->layoutPasses() - passes;
        idleBinds = view->timeline()->binds() - binds;
        idleTexts = accessibleTextSets() - texts;
    }
    state.counters["idle_passes"] = idlePasses;
    state.counters["idle_binds"] = idleBinds;
    state.counters["idle_text_sets"] = idleTexts;
}
BENCHMARK(BM_BigDaySettles)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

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
