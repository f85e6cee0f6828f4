// One keystroke in the search section over a large account: 5,000 tasks (1,000 of them
// recurring daily, so the selected day holds over 1,000) and 2,000 notes. A keystroke runs
// the whole path: the field's text changes, the candidates and matches are rebuilt, and the
// result list binds the rows in view. The process's peak resident memory with the section
// open over that data is printed at the end.
#include "components/lazy_list.h"
#include "components/lazy_list_page.h"
#include "components/ui/rounded_input.h"
#include "fake_server.h"
#include "provider_env.h"
#include "providers/app_context.h"
#include "providers/auth_provider.h"
#include "providers/category_provider.h"
#include "providers/locale_provider.h"
#include "providers/note_provider.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "screens/search/search_screen.h"
#include "services/auth_service.h"
#include "services/notification_service.h"
#include "services/tray_service.h"
#include "theme/theme.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace karvo;
using namespace karvo::test;

namespace {

const QDate kDay(2025, 3, 12);

QByteArray allTasksJson()
{
    QJsonArray all;
    for (int i = 0; i < 5000; ++i) {
        const bool daily = i % 5 == 0; // 1,000 recurring daily
        const QDate due = daily ? kDay.addDays(-365 - i % 30) : kDay.addDays(i % 120 - 60);
        QJsonObject task = taskJson(
            QString("t%1").arg(i), due.toString(Qt::ISODate),
            {{"title", QString("Task number %1 of a long day").arg(i)}, {"task_number", i + 1}});
        if (daily) {
            task.insert("is_recurring", true);
            task.insert("recurrence_rule", "daily");
        }
        if (i % 3 == 0)
            task.insert("description", QString("Details for item %1: call, write, check").arg(i));
        if (i % 9 == 0)
            task.insert("is_important", true);
        all.append(task);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

QByteArray notesJson()
{
    QJsonArray notes;
    for (int i = 0; i < 2000; ++i) {
        QJsonObject note =
            noteJson(QString("n%1").arg(i),
                     QString("Note %1 about groceries, plans and the number %2").arg(i).arg(i * 7));
        note.insert("subject", QString("Subject %1").arg(i));
        notes.append(note);
    }
    return QJsonDocument(notes).toJson(QJsonDocument::Compact);
}

// The state objects loaded with the account and the search section open in a window.
struct Open {
    ProviderEnv env;
    std::unique_ptr<AuthService> authService;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<TaskProvider> tasks;
    std::unique_ptr<CategoryProvider> categories;
    std::unique_ptr<NoteProvider> notes;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<ThemeProvider> themeProvider;
    std::unique_ptr<LocaleProvider> locale;
    std::unique_ptr<NotificationService> notifications;
    TrayService tray;
    Theme theme;
    QMainWindow window;
    SearchScreen *screen = nullptr;

    Open()
    {
        if (!env.start())
            qFatal("fake server did not start");
        authService = std::make_unique<AuthService>(*env.api, *env.storage);
        auth = std::make_unique<AuthProvider>(*authService, *env.sync);
        tasks = std::make_unique<TaskProvider>(*env.api, *env.sync, env.clock);
        categories = std::make_unique<CategoryProvider>(*env.api, *env.sync);
        notes = std::make_unique<NoteProvider>(*env.api, *env.sync);
        settings = std::make_unique<SettingsProvider>(*env.api);
        themeProvider = std::make_unique<ThemeProvider>(*env.storage, nullptr);
        locale = std::make_unique<LocaleProvider>(*env.storage);
        notifications = std::make_unique<NotificationService>();
        env.reply("GET", "/api/tasks", allTasksJson());
        run(tasks->loadAllTasks());
        env.reply("GET", "/api/tasks", "[]");
        run(tasks->loadTasks()); // the selected day: its recurring tasks are placed
        env.reply("GET", "/api/notes", notesJson());
        run(notes->loadNotes());
        env.reply("GET", "/api/tasks/important", "[]");
        if (tasks->allTasks().size() != 5000 || notes->notes().size() != 2000)
            qFatal("account not loaded");
        AppContext context{*env.api, *env.sync, *auth,          *tasks,  *categories,
                           *notes,   *settings, *themeProvider, *locale, *notifications};
        ViewEnv viewEnv{context, theme, tray, nullptr, QStringLiteral("k"), nullptr};
        screen = new SearchScreen(viewEnv);
        window.setCentralWidget(screen);
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
    }
};

std::unique_ptr<Open> g_open;

Open &open()
{
    if (!g_open)
        g_open = std::make_unique<Open>();
    return *g_open;
}

// Typing a query letter by letter, then starting again: every iteration is one keystroke.
void runKeystrokes(benchmark::State &state, const QString &query)
{
    Open &o = open();
    QLineEdit *edit = o.screen->searchField()->lineEdit();
    qsizetype shown = 0;
    qsizetype typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        edit->setText(query.left(typed));
        shown = o.screen->results().tasks.size() + o.screen->results().notes.size();
        benchmark::DoNotOptimize(shown);
        if (typed == query.size()) {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.counters["last_results"] = double(shown);
    state.counters["widgets_made"] = double(o.screen->page()->list()->createdWidgets());
}

// A selective query: "number 42" (the first letters match almost everything).
void BM_SearchKeystroke(benchmark::State &state)
{
    runKeystrokes(state, QStringLiteral("number 42"));
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The broadest case: "t" matches nearly every task and note, "ta" every task.
void BM_SearchKeystrokeMatchingAll(benchmark::State &state)
{
    runKeystrokes(state, QStringLiteral("ta"));
}
BENCHMARK(BM_SearchKeystrokeMatchingAll)->Unit(benchmark::kMillisecond);

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    open(); // the section stays open over the data while the peak is read
    std::printf("peak resident memory (VmHWM) with the search section open: %ld kB\n",
                peakResidentKb());
    g_open.reset();
    return 0;
}
