/*
 * Filters the tasks and notes that the providers already hold while the user types, and shows the
 * hits as lazily bound rows of a LazyListPage. Typing goes through _setQuery, which shows or hides
 * the clear icon and rebuilds at once. Provider changes go through _scheduleRebuild instead, so
 * several of them lead to one rebuild. _rebuild merges the three task lists into a cached
 * candidate list only after the task provider has changed, runs _search, and sets every task row
 * before every note row. _bindRow, cardFor and noteCardFor all rely on that order: a row index
 * below the task count is a task, and any other index is a note.
 */
#include "screens/search/search_screen.h"

#include "components/lazy_list_page.h"
#include "components/task_card.h"
#include "components/task_edit_action.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/note_provider.h"
#include "providers/task_provider.h"
#include "screens/search/search_note_card.h"
#include "screens/search/search_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace karvo {

namespace {

// Row kinds given to LazyListPage. The factory makes a SearchNoteCard for kNoteRow and a TaskCard
// for any other kind.
constexpr int kTaskRow = 0;
constexpr int kNoteRow = 1;

// A sort key in local wall-clock milliseconds. Due dates are local values: reading their
// date and time directly spares a time-zone lookup per result on long lists.
qint64 dueKey(const QDateTime &due)
{
    const QDateTime local = due.timeSpec() == Qt::LocalTime ? due : due.toLocalTime();
    // Julian day times the milliseconds in a day, plus the milliseconds since midnight. For
    // example, 00:00:01 on day J gives J*86400000+1000, so a later local moment always gets a
    // larger key.
    return local.date().toJulianDay() * qint64(86'400'000) + local.time().msecsSinceStartOfDay();
}

// Tasks without a due date sort as if due on 1 January 2099.
const qint64 kNoDueDate = dueKey(QDateTime(QDate(2099, 1, 1), QTime(0, 0)));

} // namespace

SearchScreen::SearchScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("searchScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The factory makes a widget for a row kind. The binder gets the widget and its index into the
    // combined task and note rows.
    _page = new LazyListPage(
        env.theme,
        [this](int kind, QWidget *parent) -> QWidget * {
            if (kind == kNoteRow)
                return new SearchNoteCard(_env.theme, parent);
            // The card starts with empty inputs; _bindRow fills them for its row.
            return new TaskCard(TaskCardInputs{}, _env.theme, _env.context.tasks.clock(), parent);
        },
        [this](QWidget *widget, int row) { _bindRow(widget, row); }, this);
    _page->list()->setMargins(QMargins(kSideMargin, kRowSpacing, kSideMargin, kRowSpacing));
    _page->list()->setSpacing(kRowSpacing);

    auto *bar = new QWidget(_page);
    auto *barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(kSideMargin, kRowSpacing, kSideMargin, kRowSpacing);
    _field = new RoundedInput(QString(), QString(), QStringLiteral("search"), env.theme, bar);
    _field->setObjectName(QStringLiteral("searchField"));
    // The clear button is placed in no layout. It lives in a QWidgetAction that _setQuery puts
    // into the line edit only while the query is not empty.
    _clear = new IconButton(QStringLiteral("close"), QString(), env.theme);
    connect(_clear, &QAbstractButton::clicked, this, [this] { _field->setText(QString()); });
    auto *clearAction = new QWidgetAction(this);
    clearAction->setDefaultWidget(_clear);
    _clearAction = clearAction;
    barLayout->addWidget(_field);
    _page->topBar()->addWidget(bar);
    column->addWidget(_page);

    connect(_field, &RoundedInput::textChanged, this, &SearchScreen::_setQuery);
    // The filter watches the inner line edit, so Escape is caught before the line edit handles it.
    _field->lineEdit()->installEventFilter(this);
    // Only a task change marks the candidates stale. A note or category change reuses the cache
    // but still rebuilds, because notes are read afresh and the bound cards look up categories.
    connect(&_env.context.tasks, &TaskProvider::changed, this, [this] {
        _candidatesStale = true;
        _scheduleRebuild();
    });
    connect(&_env.context.notes, &NoteProvider::changed, this, &SearchScreen::_scheduleRebuild);
    connect(&_env.context.categories, &CategoryProvider::changed, this,
            &SearchScreen::_scheduleRebuild);
    _setTexts();
    // This first rebuild runs with an empty query, so the page opens in the prompt state.
    _rebuild();
    // Typing can start at once.
    QTimer::singleShot(0, this, [this] { _field->lineEdit()->setFocus(Qt::OtherFocusReason); });
}

SearchScreen::~SearchScreen() = default;

void SearchScreen::_setTexts()
{
    const SearchTexts &texts = SearchTexts::of(uiLanguageOf(this));
    _field->setHint(texts.hint);
    _field->lineEdit()->setAccessibleName(texts.hint);
    _clear->setToolTipText(texts.clear);
}

void SearchScreen::_setQuery(const QString &text)
{
    _query = text;
    QLineEdit *edit = _field->lineEdit();
    // Checking the line edit's current actions keeps the action from being added twice or removed
    // when it is absent.
    const bool shown = edit->actions().contains(_clearAction);
    if (!_query.isEmpty() && !shown)
        edit->addAction(_clearAction, QLineEdit::TrailingPosition);
    else if (_query.isEmpty() && shown)
        edit->removeAction(_clearAction);
    // A keystroke rebuilds synchronously; _rebuild also stops any pending scheduled rebuild.
    _rebuild();
}

void SearchScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

QList<Task> SearchScreen::_candidates(const QList<Task> &allTasks, const QList<Task> &dayTasks,
                                      const QList<Task> &importantTasks)
{
    QList<Task> out;
    // This is an upper bound on the size; repeated ids make the result smaller.
    out.reserve(allTasks.size() + dayTasks.size() + importantTasks.size());
    // Maps an id to its index in out. A repeated id keeps its first position but takes the
    // contents of its last list: allTasks [A1, B] and dayTasks [A2] give [A2, B].
    QHash<QString, qsizetype> place;
    place.reserve(out.capacity());
    for (const QList<Task> *list : {&allTasks, &dayTasks, &importantTasks}) {
        for (const Task &task : *list) {
            const auto it = place.constFind(task.id);
            if (it != place.cend()) {
                out[*it] = task;
            } else {
                place.insert(task.id, out.size());
                out.append(task);
            }
        }
    }
    return out;
}

SearchResults SearchScreen::_search(const QString &query, const QList<Task> &candidates,
                                    const QList<Note> &notes)
{
    SearchResults results;
    if (query.isEmpty())
        return results;
    // Digits and "#" have no case, so the case-sensitive contains in the number test still matches
    // the lower-cased query.
    const QString q = query.toLower();
    // Only a query made of "#" and digits can be part of "#number".
    const bool numberQuery = std::all_of(
        q.cbegin(), q.cend(), [](QChar c) { return c == QLatin1Char('#') || c.isDigit(); });
    // Case-insensitive comparison finds what a lower-cased copy of each text would, without
    // making the copies.
    auto matches = [&q](const QString &text) { return text.contains(q, Qt::CaseInsensitive); };
    struct Hit {
        qint64 due;
        qsizetype index;
    };
    QList<Hit> hits;
    // A hit keeps an index into candidates rather than a copy of the task, so the sort moves only
    // small records.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Task &task = candidates.at(i);
        if (task.deletedAt)
            continue;
        const bool match =
            matches(task.title) ||
            (numberQuery &&
             QString(QLatin1Char('#') + QString::number(task.taskNumber)).contains(q)) ||
            (task.description && matches(*task.description));
        if (match)
            hits.append(Hit{task.dueDate ? dueKey(*task.dueDate) : kNoDueDate, i});
    }
    // The stable sort keeps merged candidate order among equal keys; for example, all undated
    // tasks stay in the order _candidates gave them.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit &a, const Hit &b) { return a.due < b.due; });
    results.tasks.reserve(hits.size());
    for (const Hit &hit : std::as_const(hits))
        results.tasks.append(candidates.at(hit.index));
    // Notes keep the provider's order and are not sorted.
    for (const Note &note : notes) {
        if (matches(note.text))
            results.notes.append(note);
    }
    return results;
}

void SearchScreen::_rebuild()
{
    // Stopping the timer keeps a rebuild that was scheduled earlier from running again right after
    // this direct one.
    _rebuildTimer.stop();
    const SearchTexts &texts = SearchTexts::of(uiLanguageOf(this));
    if (_query.isEmpty()) {
        // An empty query clears the results but keeps the candidate cache and its stale flag as
        // they are.
        _results = {};
    } else {
        // The candidates change only with the task state, not with each keystroke.
        if (_candidatesStale) {
            const TaskProvider &state = _env.context.tasks;
            // allTasks comes first, so the day's and the important lists overwrite its entries for
            // the same id.
            _candidateCache = _candidates(state.allTasks(), state.tasks(), state.importantTasks());
            _candidatesStale = false;
        }
        // Notes are read from the provider on every rebuild; only the tasks are cached.
        _results = _search(_query, _candidateCache, _env.context.notes.notes());
    }
    QList<LazyRow> rows;
    rows.reserve(_results.tasks.size() + _results.notes.size());
    for (const Task &task : std::as_const(_results.tasks))
        rows.append(LazyRow{task.id, kTaskRow});
    for (const Note &note : std::as_const(_results.notes))
        rows.append(LazyRow{note.id, kNoteRow});
    // Task rows come first, then note rows; _bindRow and the card lookups depend on this layout.
    _page->list()->setRows(std::move(rows));
    // Called after setRows so the rows are bound again against the new _results.
    _page->list()->rebind();
    // There are three states: an empty query shows the prompt with a faded search icon, a query
    // with no hits shows "nothing found" with no icon, and any hit shows the list.
    if (_query.isEmpty()) {
        QColor grey = _env.theme.colors().textSecondary;
        grey.setAlphaF(0.5);
        _page->setEmptyState(QStringLiteral("search"), grey, texts.prompt);
        _page->setMode(LazyListPage::Mode::empty);
    } else if (_results.isEmpty()) {
        _page->setEmptyState(QString(), QColor(), texts.nothingFound);
        _page->setMode(LazyListPage::Mode::empty);
    } else {
        _page->setMode(LazyListPage::Mode::list);
    }
}

void SearchScreen::_bindRow(QWidget *widget, int row)
{
    const qsizetype taskCount = _results.tasks.size();
    // With 3 tasks and 2 notes, row 2 is the last task and row 4 is note 4 - 3 = 1.
    if (row < taskCount) {
        auto *card = dynamic_cast<TaskCard *>(widget);
        // A widget that is not a TaskCard is left as it is.
        if (!card)
            return;
        const Task &task = _results.tasks.at(row);
        TaskCardInputs inputs;
        inputs.task = task;
        inputs.category = _env.context.categories.getById(task.categoryId);
        // The guard lets onOpen run safely after the screen is gone. The task is copied into the
        // lambda, so opening a task does not read _results later.
        QPointer<SearchScreen> self(this);
        inputs.onOpen = [self, task] {
            if (self)
                fireAndForget(self->_editTask(task));
        };
        card->setInputs(std::move(inputs));
    } else if (row - taskCount < _results.notes.size()) {
        if (auto *card = qobject_cast<SearchNoteCard *>(widget))
            card->setNote(_results.notes.at(row - taskCount), uiLanguageOf(this));
    }
}

TaskCard *SearchScreen::cardFor(const QString &taskId) const
{
    // The search is linear. It returns null when the id is not among the task results or when that
    // row's widget is not a TaskCard.
    for (int row = 0; row < _results.tasks.size(); ++row) {
        if (_results.tasks.at(row).id == taskId)
            return dynamic_cast<TaskCard *>(_page->list()->widgetFor(row));
    }
    return nullptr;
}

SearchNoteCard *SearchScreen::noteCardFor(const QString &noteId) const
{
    // Note rows follow every task row, so note i sits at row offset + i.
    const qsizetype offset = _results.tasks.size();
    for (int i = 0; i < _results.notes.size(); ++i) {
        if (_results.notes.at(i).id == noteId)
            return qobject_cast<SearchNoteCard *>(_page->list()->widgetFor(int(offset + i)));
    }
    return nullptr;
}

QCoro::Task<void> SearchScreen::_editTask(Task task)
{
    // The task is taken by value, so the coroutine frame owns its own copy while the sheet is
    // open.
    co_await editTaskWithSheet(QPointer<QWidget>(this), &_env.theme, &_env.context.tasks,
                               &_env.context.categories, std::move(task));
}

bool SearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is consumed only while there is a query; with an empty field it goes on to the
    // default handling.
    if (watched == _field->lineEdit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !_query.isEmpty()) {
        // Clearing takes the same path as the clear icon does.
        _field->setText(QString());
        // Returning true keeps the key press from reaching the line edit.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchScreen::changeEvent(QEvent *event)
{
    // The hint, tooltip and empty-state texts follow the new language. The rebuild also binds note
    // cards again with the new language.
    if (event->type() == QEvent::LocaleChange) {
        _setTexts();
        _scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

} // namespace karvo
