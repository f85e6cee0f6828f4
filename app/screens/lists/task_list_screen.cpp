/*
 * Shows one of three task lists (important, overdue or completed) from the shared task provider,
 * in a list page that builds its rows lazily. Provider changes and locale changes schedule a
 * rebuild through a next-turn timer. Each rebuild copies the provider's list into `_tasks`, turns
 * it into rows, and chooses spinner, empty or list mode. Rows are bound to cards on demand, by
 * their index into `_tasks`. Only the completed list adds a trailing indicator row and asks for
 * further pages as the scroll bar nears its end.
 */
#include "screens/lists/task_list_screen.h"

#include "components/lazy_list_page.h"
#include "components/task_card.h"
#include "components/task_edit_action.h"
#include "components/ui/progress_ring.h"
#include "components/ui/scroll_area.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/lists/list_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace karvo {

namespace {

// Row kinds handed to the list page. The factory builds a card or an indicator from them, and
// every task row uses kCardRow.
constexpr int kCardRow = 0;
constexpr int kIndicatorRow = 1;

// A row that holds a centred progress indicator.
class IndicatorRow : public QWidget {
public:
    IndicatorRow(const Theme &theme, int height, QWidget *parent) : QWidget(parent)
    {
        // The row keeps the given fixed height whatever the ring's own size.
        setFixedHeight(height);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ProgressRing(theme, this), 0, Qt::AlignCenter);
    }
};

} // namespace

TaskListScreen::TaskListScreen(const ViewEnv &env, Kind kind, QWidget *parent)
    : QWidget(parent), _env(env), _kind(kind)
{
    setObjectName(kind == Kind::important ? QStringLiteral("importantScreen")
                  : kind == Kind::overdue ? QStringLiteral("overdueScreen")
                                          : QStringLiteral("completedScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The first callback creates a widget for a row kind, and the second fills it for a row index.
    // Cards start with empty inputs and receive their task only in _bindRow.
    _page = new LazyListPage(
        env.theme,
        [this](int kind, QWidget *parent) -> QWidget * {
            if (kind == kIndicatorRow)
                return new IndicatorRow(_env.theme, kIndicatorHeight, parent);
            return new TaskCard(TaskCardInputs{}, _env.theme, _env.context.tasks.clock(), parent);
        },
        [this](QWidget *widget, int row) { _bindRow(widget, row); }, this);
    _page->list()->setMargins(QMargins(kSideMargin, kRowSpacing, kSideMargin, kTail));
    _page->list()->setSpacing(kRowSpacing);
    column->addWidget(_page);

    // Both providers feed the same timer, so a task change and a category change in the same turn
    // lead to a single rebuild.
    connect(&_env.context.tasks, &TaskProvider::changed, this, &TaskListScreen::_scheduleRebuild);
    connect(&_env.context.categories, &CategoryProvider::changed, this,
            &TaskListScreen::_scheduleRebuild);
    // Only the completed list loads page by page, so only it watches the scroll position.
    if (kind == Kind::completed)
        connect(_page->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &TaskListScreen::_onScroll);
    // The first rebuild runs at once, so the page shows whatever the provider already holds before
    // any load finishes.
    _rebuild();
    // The load starts once the first frame is up.
    QTimer::singleShot(0, this, &TaskListScreen::_load);
}

TaskListScreen::~TaskListScreen() = default;

// Each load is started without waiting for it. Its results arrive through TaskProvider::changed,
// which schedules the rebuild.
void TaskListScreen::_load()
{
    TaskProvider &tasks = _env.context.tasks;
    switch (_kind) {
    case Kind::important:
        fireAndForget(tasks.loadImportant());
        break;
    case Kind::overdue:
        fireAndForget(tasks.loadOverdue());
        break;
    case Kind::completed:
        fireAndForget(tasks.loadCompleted());
        break;
    }
}

void TaskListScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

void TaskListScreen::_rebuild()
{
    // Stopping the timer means a direct call also absorbs any rebuild that is already pending.
    _rebuildTimer.stop();
    const TaskProvider &state = _env.context.tasks;
    const ListTexts &texts = ListTexts::of(uiLanguageOf(this));
    const ThemeColors &c = _env.theme.colors();
    bool loading = false;
    switch (_kind) {
    case Kind::important: {
        _tasks = state.importantTasks();
        QColor amber = c.warning;
        amber.setAlphaF(0.5);
        _page->setEmptyState(QStringLiteral("star_outline"), amber, texts.noImportant);
        break;
    }
    case Kind::overdue: {
        _tasks = state.overdueTasks();
        QColor primary = c.accent;
        primary.setAlphaF(0.5);
        _page->setEmptyState(QStringLiteral("check_circle_outline"), primary, texts.noOverdue);
        break;
    }
    case Kind::completed: {
        _tasks = state.completedTasks();
        // The spinner shows only while nothing is listed and the completed load is still running.
        // Once a page has arrived, the list shows, and later pages are marked by the indicator
        // row.
        loading = _tasks.isEmpty() && state.isLoadingCompleted();
        QColor primary = c.accent;
        primary.setAlphaF(0.4);
        _page->setEmptyState(QStringLiteral("check_circle_outline"), primary, texts.noCompleted);
        break;
    }
    }
    // The indicator row needs at least one listed task and a provider that reports more completed
    // pages.
    _indicator = _kind == Kind::completed && !_tasks.isEmpty() && state.hasMoreCompleted();
    QList<LazyRow> rows;
    rows.reserve(_tasks.size() + 1);
    for (const Task &task : std::as_const(_tasks))
        rows.append(LazyRow{task.id, kCardRow});
    if (_indicator)
        rows.append(LazyRow{QStringLiteral("more"), kIndicatorRow});
    _page->list()->setRows(std::move(rows));
    // Example: an empty completed list that is still loading shows the spinner. An empty list that
    // is not loading shows the empty state. Any listed task shows the list.
    _page->setMode(loading            ? LazyListPage::Mode::spinner
                   : _tasks.isEmpty() ? LazyListPage::Mode::empty
                                      : LazyListPage::Mode::list);
}

void TaskListScreen::_bindRow(QWidget *widget, int row)
{
    auto *card = dynamic_cast<TaskCard *>(widget);
    // The indicator row is not a TaskCard, so the cast fails for it. A row index past the end of
    // `_tasks` is ignored.
    if (!card || row >= _tasks.size())
        return;
    const Task &task = _tasks.at(row);
    TaskCardInputs inputs;
    inputs.task = task;
    inputs.category = _env.context.categories.getById(task.categoryId);
    inputs.compact = false;
    // The guarded pointer makes the open callback do nothing once the screen is gone. Toggle and
    // delete capture only the provider and the id.
    QPointer<TaskListScreen> self(this);
    const QString id = task.id;
    inputs.onOpen = [self, task] {
        if (self)
            fireAndForget(self->_editTask(task));
    };
    TaskProvider *tasks = &_env.context.tasks;
    inputs.onToggle = [tasks, id] { fireAndForget(tasks->toggleComplete(id)); };
    // Only completed cards show a date, taken from updatedAt, and offer a delete action.
    if (_kind == Kind::completed) {
        inputs.trailingLabel =
            _formatDate(task.updatedAt, tasks->clock().now(), uiLanguageOf(this));
        inputs.onDelete = [tasks, id] { fireAndForget(tasks->deleteTask(id)); };
    }
    card->setInputs(std::move(inputs));
}

TaskCard *TaskListScreen::cardFor(const QString &taskId) const
{
    // Rows follow the order of `_tasks`, so the index found here is the list page's row index. An
    // id that is not listed gives nullptr.
    for (int row = 0; row < _tasks.size(); ++row) {
        if (_tasks.at(row).id == taskId)
            return dynamic_cast<TaskCard *>(_page->list()->widgetFor(row));
    }
    return nullptr;
}

void TaskListScreen::_onScroll(int value)
{
    const QScrollBar *bar = _page->scrollArea()->verticalScrollBar();
    // Example: with a scroll maximum of 1000, any value of 800 or more asks the provider for the
    // next page.
    if (value >= bar->maximum() - kLoadMoreDistance)
        fireAndForget(_env.context.tasks.loadMoreCompleted());
}

QCoro::Task<void> TaskListScreen::_editTask(Task task)
{
    co_await editTaskWithSheet(QPointer<QWidget>(this), &_env.theme, &_env.context.tasks,
                               &_env.context.categories, std::move(task));
}

QString TaskListScreen::_formatDate(const QDateTime &date, const QDateTime &now,
                                    UiLanguage language)
{
    const ListTexts &texts = ListTexts::of(language);
    // Whole calendar days between the two local days; a moment ahead of now (the server's
    // clock runs ahead) counts as today.
    const qint64 days =
        std::max<qint64>(0, date.toLocalTime().date().daysTo(now.toLocalTime().date()));
    if (days == 0)
        return texts.today;
    if (days == 1)
        return texts.yesterday;
    if (days < 7)
        return QString::number(days) + texts.daysAgo;
    return date.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

void TaskListScreen::changeEvent(QEvent *event)
{
    // The texts follow uiLanguageOf(this), so a locale change refreshes them on the next turn.
    if (event->type() == QEvent::LocaleChange)
        _scheduleRebuild();
    QWidget::changeEvent(event);
}

} // namespace karvo
