/*
 * Keeps the task lists of TaskProvider in step with the server. Load methods fetch lists through
 * ApiService. Change methods send one request and patch the returned task into each list that
 * holds it, and _onWsEvent applies task events pushed by SyncService the same way. Each coroutine
 * guards the object with a QPointer and checks it after its co_await, since the provider may be
 * destroyed while a request runs. Generation counters let only the newest day load or first
 * completed page write its list and clear its loading flag, while occurrences of series completed
 * today live in m_doneOccurrences and are merged into the day views.
 */
#include "providers/task_provider.h"

#include "providers/fire_and_forget.h"
#include "providers/load_list.h"
#include "utils/iso_date.h"
#include "services/api_service.h"
#include "services/sync_service.h"
#include "utils/id_list.h"

#include <QPointer>
#include <QSet>

#include <optional>

namespace karvo {
namespace {

// A clock frozen at one moment, so that one pass over many tasks reads the time once.
class FrozenClock final : public Clock {
public:
    // Answers the moment given at construction on every call, so all tasks judged in one pass
    // compare against the same now even if the system clock moves during the loop.
    explicit FrozenClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds,
                                           std::function<void()>) override
    {
        // Timers are not offered by this clock; both factories return null.
        return nullptr;
    }
    std::unique_ptr<ClockTimer> periodic(std::chrono::milliseconds, std::function<void()>) override
    {
        return nullptr;
    }

private:
    QDateTime m_now;
};

} // namespace

// m_selectedDate starts at the clock's current moment, so the first day shown is today.
TaskProvider::TaskProvider(ApiService &api, SyncService &sync, Clock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_sync(sync), m_clock(clock), m_selectedDate(clock.now())
{
    m_sync.addListener(this, &TaskProvider::_onWsEvent);
    // What changed while the channel was down is fetched again once it is back.
    connect(&m_sync, &SyncService::resyncNeeded, this, [this] { fireAndForget(refresh()); });
}

TaskProvider::~TaskProvider()
{
    // dispose returns at once when m_disposed is set, so an earlier call by the owner makes this
    // one do nothing.
    dispose();
}

void TaskProvider::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Cuts every signal of m_sync aimed at this object, the resyncNeeded handler included.
    QObject::disconnect(&m_sync, nullptr, this, nullptr);
    // Removes all receivers of changed(), so no view is notified after disposal.
    disconnect(this, &TaskProvider::changed, nullptr, nullptr);
}

void TaskProvider::clear()
{
    m_dayTasks.clear();
    m_allTasks.clear();
    m_importantTasks.clear();
    m_trashedTasks.clear();
    m_completedTasks.clear();
    // The flags are reset here because loads still in flight will see a bumped generation and
    // return without touching them.
    m_isLoadingCompleted = false;
    m_hasMoreCompleted = true;
    m_isLoading = false;
    m_selectedDate = m_clock.now();
    // Bumping both generations makes any day or completed-page answer still on its way drop
    // itself, so no data of the old account reaches the emptied lists.
    ++m_dayGeneration;
    ++m_completedGeneration;
    Q_EMIT changed();
}

QList<Task> TaskProvider::tasks() const
{
    // Each stored task goes through _effectiveTask for the selected date; non-repeating tasks come
    // back unchanged.
    QList<Task> shown;
    shown.reserve(m_dayTasks.size());
    for (const Task &task : m_dayTasks)
        shown.append(_effectiveTask(task, m_selectedDate));
    return shown;
}

QDate TaskProvider::_today() const
{
    // The local date of now: the day turns at local midnight, not at UTC midnight.
    return m_clock.now().toLocalTime().date();
}

QList<TaskProvider::DoneOccurrence> TaskProvider::_doneToday() const
{
    // Entries made on an earlier day count as gone without being erased; _toggleOccurrence clears
    // them on its next write.
    if (m_doneOccurrences.isEmpty() || m_doneOn != _today())
        return {};
    return m_doneOccurrences;
}

DoneOccurrences TaskProvider::doneOccurrences() const
{
    // Groups entries by task id in insertion order: entries (A, Mon) and (A, Tue) give A → [Mon,
    // Tue].
    DoneOccurrences done;
    for (const DoneOccurrence &entry : _doneToday())
        done[entry.id].append(entry.day);
    return done;
}

void TaskProvider::_forEachOverdue(const std::function<void(const Task &)> &fn) const
{
    // One frozen now for the whole pass, and today is its local midnight.
    const FrozenClock at(m_clock.now());
    const QDateTime today = localMidnight(at.now().toLocalTime().date());
    for (const Task &task : m_allTasks) {
        // Trashed, undated and done tasks are skipped.
        if (task.deletedAt || !task.dueDate || task.status == TaskStatus::done)
            continue;
        // Repeating tasks skip the date shortcut below and are always judged by isOverdue.
        if (task.repeats()) {
            if (task.isOverdue(at))
                fn(task);
            continue;
        }
        // Tasks of earlier days are overdue and later ones are not; only a task due today
        // needs the time-of-day rule. Deciding the others here saves a local-time
        // conversion per task on large accounts.
        if (*task.dueDate < today)
            fn(task);
        else if (*task.dueDate == today && task.isOverdue(at))
            fn(task);
    }
}

QList<Task> TaskProvider::overdueTasks() const
{
    QList<Task> overdue;
    _forEachOverdue([&overdue](const Task &task) { overdue.append(task); });
    return overdue;
}

int TaskProvider::overdueCount(const std::function<bool(const Task &)> &keep) const
{
    int count = 0;
    // With no keep function every overdue task counts; otherwise only those keep accepts.
    _forEachOverdue([&](const Task &task) { count += !keep || keep(task) ? 1 : 0; });
    return count;
}

Task TaskProvider::_effectiveTask(const Task &task, const QDateTime &date) const
{
    if (!task.repeats())
        return task;
    const QDate day = localDate(date);
    // doneThere is true only when an entry made today names this task on exactly this local day;
    // onDay then builds that occurrence from it.
    bool doneThere = false;
    for (const DoneOccurrence &entry : _doneToday())
        doneThere = doneThere || (entry.id == task.id && entry.day == day);
    return task.onDay(day, doneThere);
}

bool TaskProvider::_recurringFallsOn(const Task &task, const QDateTime &day)
{
    // A non-repeating task gives false even when it is due that day.
    return task.repeats() && task.occursOn(localDate(day));
}

bool TaskProvider::_showsOnSelectedDay(const Task &task) const
{
    const QDate day = localDate(m_selectedDate);
    // A single task belongs only on its due day, and an undated one on no day.
    if (!task.repeats())
        return task.dueDate && task.dueDay() == day;
    if (task.occursOn(day))
        return true;
    // Also true when an occurrence on this day was completed here today, whatever occursOn now
    // reports for the moved series.
    for (const DoneOccurrence &entry : _doneToday()) {
        if (entry.id == task.id && entry.day == day)
            return true;
    }
    return false;
}

bool TaskProvider::_isOnSelectedDay(const Task &task) const
{
    // Compares local dates only and ignores recurrence; a task without a due date never matches.
    return task.dueDate && localDate(*task.dueDate) == localDate(m_selectedDate);
}

void TaskProvider::_placeRecurring(QList<Task> &dayList, const QDateTime &dayStart) const
{
    // held starts with the ids the server already put in the day list, so a series it returned is
    // not added twice.
    QSet<QString> held;
    held.reserve(dayList.size());
    for (const Task &task : dayList)
        held.insert(task.id);
    const QDate day = localDate(dayStart);
    // Series with an occurrence completed today on this day join the list even when occursOn no
    // longer reports the day.
    QSet<QString> doneThere;
    for (const DoneOccurrence &entry : _doneToday()) {
        if (entry.day == day)
            doneThere.insert(entry.id);
    }
    for (const Task &task : m_allTasks) {
        if (!task.repeats() || task.deletedAt || held.contains(task.id))
            continue;
        // Adding to held right after appending keeps a task from entering twice if allTasks holds
        // its id more than once.
        if (task.occursOn(day) || doneThere.contains(task.id)) {
            dayList.append(task);
            held.insert(task.id);
        }
    }
}

void TaskProvider::_replaceTask(const Task &task)
{
    // The old position is read before removal so the updated task goes back to the same place.
    const qsizetype dayIndex = indexOfId(m_dayTasks, task.id);
    removeId(m_dayTasks, task.id);
    // A task whose day moved away from the selected one leaves the day list; a series stays
    // on the days it occurs.
    if (dayIndex >= 0 && _showsOnSelectedDay(task))
        m_dayTasks.insert(dayIndex, task);

    // A task that allTasks did not hold is not added here; callers that need it append it
    // themselves.
    const qsizetype allIndex = indexOfId(m_allTasks, task.id);
    removeId(m_allTasks, task.id);
    if (allIndex >= 0)
        m_allTasks.insert(allIndex, task);
}

void TaskProvider::selectDate(QDateTime date)
{
    // The returned coroutine is not awaited; its result reaches views through changed().
    m_selectedDate = std::move(date);
    loadTasks();
}

QCoro::Task<void> TaskProvider::loadTasks()
{
    // self becomes null if the provider is destroyed during the request; every step after co_await
    // checks it before touching members.
    QPointer<TaskProvider> self(this);
    // Example: loads for Monday (generation 1) and Tuesday (2) overlap; if Monday's answer arrives
    // last, 1 differs from 2 and it returns, leaving the list and the loading flag to Tuesday's
    // load.
    const quint64 generation = ++m_dayGeneration;
    m_isLoading = true;
    Q_EMIT changed();

    const QDate day = localDate(m_selectedDate);
    try {
        QList<Task> dayList = co_await m_api.getTasks(day);
        if (!self)
            co_return;
        // A newer load (another day, or fresher data) owns the list and the flag now.
        if (generation != m_dayGeneration)
            co_return;
        // Adds the series of allTasks that fall on the day, using whatever allTasks holds at this
        // moment.
        _placeRecurring(dayList, localMidnight(day));
        m_dayTasks = std::move(dayList);
        m_dayLoadFailed = false;
    } catch (...) {
        if (!self || generation != m_dayGeneration)
            co_return;
        // The old list stays but is flagged, so views can tell a failed load from an empty day.
        m_dayLoadFailed = true;
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::refresh()
{
    QPointer<TaskProvider> self(this);
    // Both side loads start before the day request, so the three requests run together; they are
    // awaited only at the end.
    QCoro::Task<void> important = loadImportant();
    // The full list feeds the board, the calendar, the overdue count and the reminders.
    QCoro::Task<void> all = loadAllTasks();
    // Taking a new generation makes a loadTasks still in flight drop its answer, so this call
    // takes over its list and loading flag.
    const quint64 generation = ++m_dayGeneration;
    const QDate day = localDate(m_selectedDate);
    std::optional<QList<Task>> fresh;
    try {
        fresh = co_await m_api.getTasks(day);
    } catch (...) {
        // The list on screen stays.
    }
    if (!self)
        co_return;
    // Still the newest day load: it owns the list and the flag (a load it overtook never
    // clears the flag itself).
    if (generation == m_dayGeneration && (fresh || m_isLoading)) {
        if (fresh) {
            _placeRecurring(*fresh, localMidnight(day));
            m_dayTasks = std::move(*fresh);
            m_dayLoadFailed = false;
        }
        m_isLoading = false;
        Q_EMIT changed();
    }
    // The day list is applied before the side loads are awaited, and self is checked again between
    // them.
    co_await std::move(important);
    if (!self)
        co_return;
    co_await std::move(all);
}

QCoro::Task<void> TaskProvider::loadAllTasks()
{
    // Emits only when loadList reports that the list was loaded.
    const LoadResult result = co_await loadList(this, &TaskProvider::m_allTasks, m_api.getTasks());
    if (result == LoadResult::loaded)
        Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::loadImportant()
{
    const LoadResult result =
        co_await loadList(this, &TaskProvider::m_importantTasks, m_api.getTasksImportant());
    if (result == LoadResult::loaded)
        Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::loadOverdue()
{
    // The overdue list is computed from allTasks.
    co_await loadAllTasks();
}

QCoro::Task<void> TaskProvider::loadTrashed()
{
    const LoadResult result =
        co_await loadList(this, &TaskProvider::m_trashedTasks, m_api.getTasksTrashed());
    if (result == LoadResult::loaded)
        Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::loadCompleted()
{
    QPointer<TaskProvider> self(this);
    // A new first page bumps the generation, so a loadMoreCompleted still running drops its page,
    // and hasMore is assumed until the page size is known.
    const quint64 generation = ++m_completedGeneration;
    m_isLoadingCompleted = true;
    m_hasMoreCompleted = true;
    Q_EMIT changed();

    try {
        QList<Task> page = co_await m_api.getTasksCompleted(0);
        if (!self || generation != m_completedGeneration)
            co_return;
        // A page of exactly kCompletedPageSize tasks keeps paging on; one task fewer ends it.
        m_hasMoreCompleted = page.size() >= kCompletedPageSize;
        m_completedTasks = std::move(page);
    } catch (...) {
        // On failure the list and hasMore stay as they were; only the loading flag is reset below.
        if (!self || generation != m_completedGeneration)
            co_return;
    }
    m_isLoadingCompleted = false;
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::loadMoreCompleted()
{
    // Skipped while any completed load runs, so two requests never ask for the same offset, and
    // after a short page.
    if (m_isLoadingCompleted || !m_hasMoreCompleted)
        co_return;
    QPointer<TaskProvider> self(this);
    // Read without bumping: this page continues the current list and is dropped if a first-page
    // load replaces it.
    const quint64 generation = m_completedGeneration;
    m_isLoadingCompleted = true;
    Q_EMIT changed();

    try {
        // The offset is the number of tasks held; after one full page it asks from
        // kCompletedPageSize on.
        QList<Task> page = co_await m_api.getTasksCompleted(int(m_completedTasks.size()));
        // A first-page load started meanwhile replaced the list this page continues.
        if (!self || generation != m_completedGeneration)
            co_return;
        m_hasMoreCompleted = page.size() >= kCompletedPageSize;
        m_completedTasks.append(std::move(page));
    } catch (...) {
        if (!self || generation != m_completedGeneration)
            co_return;
    }
    m_isLoadingCompleted = false;
    Q_EMIT changed();
}

QCoro::Task<bool> TaskProvider::createTask(OrderedJson fields)
{
    QPointer<TaskProvider> self(this);
    try {
        // Any exception becomes false, and changed() lets views re-read the unchanged lists.
        co_await createTaskOrThrow(std::move(fields));
        co_return true;
    } catch (...) {
        if (self)
            Q_EMIT changed();
    }
    co_return false;
}

QCoro::Task<void> TaskProvider::createTaskOrThrow(OrderedJson fields)
{
    QPointer<TaskProvider> self(this);
    const Task task = co_await m_api.createTask(std::move(fields));
    if (!self)
        co_return;
    // Each containsId check covers a task_created event that may have added the task before this
    // answer arrived.
    if (_isOnSelectedDay(task) && !containsId(m_dayTasks, task.id))
        m_dayTasks.append(task);
    if (!containsId(m_allTasks, task.id))
        m_allTasks.append(task);
    if (task.isImportant && !containsId(m_importantTasks, task.id))
        m_importantTasks.append(task);
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::updateTask(QString id, OrderedJson changes)
{
    QPointer<TaskProvider> self(this);
    // Read before changes is moved into the request: a new due date, start time or status makes
    // the pending reminders stale.
    const bool reschedules = changes.contains(QStringLiteral("due_date")) ||
                             changes.contains(QStringLiteral("time_from")) ||
                             changes.contains(QStringLiteral("status"));
    try {
        const Task task = co_await m_api.updateTask(std::move(id), std::move(changes));
        if (!self)
            co_return;
        _replaceTask(task);
        if (reschedules)
            Q_EMIT reminderCancelRequested(task.taskNumber);
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::toggleComplete(QString id, std::optional<QDate> occurrence)
{
    QPointer<TaskProvider> self(this);
    // The day list is searched first, then allTasks, then the completed list; the first copy found
    // decides the branch.
    const Task *found = findId(m_dayTasks, id);
    if (!found)
        found = findId(m_allTasks, id);
    if (!found)
        found = findId(m_completedTasks, id);
    // An open series completes one occurrence; a series already done falls through and is reopened
    // like a single task.
    if (found && found->repeats() && found->status != TaskStatus::done) {
        // Copied before the pointer is dropped, since the lists can change while the request runs.
        const Task series = *found;
        found = nullptr;
        // Without an explicit occurrence, the series' current one relative to the local today is
        // used.
        co_await _toggleOccurrence(series, occurrence.value_or(series.currentOccurrence(_today())));
        co_return;
    }
    // Un-completing moves a task to in progress, not back to to do.
    const QString status = found && found->status == TaskStatus::done
                               ? QStringLiteral("in_progress")
                               : QStringLiteral("done");
    found = nullptr; // the lists may change while the request runs

    OrderedJson change = OrderedJson::object();
    change.insert(QStringLiteral("status"), status);

    try {
        const Task task = co_await m_api.updateTask(id, std::move(change));
        if (!self)
            co_return;
        _replaceTask(task);
        // A completed task leaves the important list and goes to the front of the completed list;
        // a reopened one leaves the completed list and rejoins the important one if flagged.
        if (task.status == TaskStatus::done) {
            Q_EMIT reminderCancelRequested(task.taskNumber);
            removeId(m_importantTasks, task.id);
            if (!containsId(m_completedTasks, task.id))
                m_completedTasks.prepend(task);
        } else {
            removeId(m_completedTasks, task.id);
            if (task.isImportant && !containsId(m_importantTasks, task.id))
                m_importantTasks.append(task);
        }
        // Unlike _replaceTask, this also adds the task to allTasks when it was not held there.
        const qsizetype allIndex = indexOfId(m_allTasks, task.id);
        if (allIndex >= 0)
            m_allTasks[allIndex] = task;
        else
            m_allTasks.append(task);
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::_toggleOccurrence(Task series, QDate day)
{
    QPointer<TaskProvider> self(this);
    // Entries of an earlier day are dropped before any lookup, so an occurrence completed
    // yesterday can no longer be reverted here.
    const QDate today = _today();
    if (m_doneOn != today) {
        m_doneOccurrences.clear();
        m_doneOn = today;
    }
    std::optional<QDate> restore;
    // A matching entry means this occurrence was completed here today, so the toggle brings back
    // the due date saved then.
    for (const DoneOccurrence &entry : m_doneOccurrences) {
        if (entry.id == series.id && entry.day == day)
            restore = entry.previousDue;
    }
    // Completing moves the series past the occurrence; un-completing puts the due date back
    // where it was. The status is never touched: the series stays open.
    const QDate due = series.dueDay();
    std::optional<QDate> target = restore;
    // A day that is neither an occurrence of the series nor completed here gives no target.
    if (!target && series.occursOn(day))
        target = occurrenceAfter(due, series.repeatRule(), day);
    // Nothing is sent when there is no target or it equals the current due date; changed() still
    // lets views redraw.
    if (!target || *target == due) {
        Q_EMIT changed();
        co_return;
    }

    OrderedJson change = OrderedJson::object();
    change.insert(QStringLiteral("due_date"), target->toString(Qt::ISODate));
    try {
        const Task task = co_await m_api.updateTask(series.id, std::move(change));
        if (!self)
            co_return;
        // Reverting reopens every occurrence from the restored due date on: restoring Mon drops
        // the entries of Mon, Tue and Wed, as the series starts at Mon again.
        if (restore) {
            // Occurrences from the restored due date on are open again.
            m_doneOccurrences.removeIf([&](const DoneOccurrence &entry) {
                return entry.id == task.id && entry.day >= *restore;
            });
        } else if (m_doneOn == today) {
            m_doneOccurrences.removeIf([&](const DoneOccurrence &entry) {
                return entry.id == task.id && entry.day == day;
            });
            // previousDue keeps the due date before the move, which a second toggle of this day
            // restores.
            m_doneOccurrences.append({task.id, day, due});
        }
        _replaceTask(task);
        const qsizetype allIndex = indexOfId(m_allTasks, task.id);
        if (allIndex >= 0)
            m_allTasks[allIndex] = task;
        else
            m_allTasks.append(task);
        // Reminders are cancelled in both directions since the due date moved either way;
        // seriesAdvanced is emitted only for a completion.
        Q_EMIT reminderCancelRequested(task.taskNumber);
        if (!restore && task.dueDate)
            Q_EMIT seriesAdvanced(task.id, task.dueDay());
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::deleteTask(QString id)
{
    QPointer<TaskProvider> self(this);
    try {
        // The lists are touched only after the server confirms; on failure changed() is emitted
        // and nothing else changes.
        co_await m_api.deleteTask(id);
    } catch (...) {
        if (self)
            Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;

    // The trash copy comes from the first list holding the id, taken before removeId drops it.
    std::optional<Task> found;
    if (const Task *t = findId(m_dayTasks, id))
        found = *t;
    else if (const Task *t = findId(m_allTasks, id))
        found = *t;
    else if (const Task *t = findId(m_completedTasks, id))
        found = *t;

    removeId(m_dayTasks, id);
    removeId(m_allTasks, id);
    removeId(m_importantTasks, id);
    removeId(m_completedTasks, id);
    if (found)
        m_trashedTasks.append(found->copyWith({.deletedAt = m_clock.now()}));
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::restoreTask(QString id)
{
    QPointer<TaskProvider> self(this);
    try {
        Task task = co_await m_api.restoreTask(id);
        if (!self)
            co_return;
        removeId(m_trashedTasks, id);
        // allTasks gains the task only if a task_created event has not added it already.
        if (!containsId(m_allTasks, task.id))
            m_allTasks.append(task);
        m_dayTasks.append(std::move(task));
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::permanentDeleteTask(QString id)
{
    QPointer<TaskProvider> self(this);
    try {
        co_await m_api.permanentDeleteTask(id);
        if (!self)
            co_return;
        // The trash entry goes only after the server confirms; changed() follows either way.
        removeId(m_trashedTasks, id);
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::emptyTrash()
{
    QPointer<TaskProvider> self(this);
    try {
        co_await m_api.emptyTrash();
        if (!self)
            co_return;
        // The local trash is emptied only after the server confirms.
        m_trashedTasks.clear();
    } catch (...) {
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

// Events other than these three are ignored.
void TaskProvider::_onWsEvent(const QString &event, const QJsonObject &data)
{
    // The full list follows every event too: the board, the calendar, the overdue count and
    // the reminders read it.
    if (event == u"task_created") {
        // Also a task restored from the trash elsewhere.
        const Task task = Task::fromJson(data);
        // Joins the day list only when due on the selected date.
        if (!containsId(m_dayTasks, task.id) && _isOnSelectedDay(task))
            m_dayTasks.append(task);
        if (!containsId(m_allTasks, task.id))
            m_allTasks.append(task);
        if (task.isImportant && !containsId(m_importantTasks, task.id))
            m_importantTasks.append(task);
        Q_EMIT changed();
    } else if (event == u"task_updated") {
        // Task::fromJson may throw for data that does not decode, before any list is touched.
        const Task task = Task::fromJson(data);
        _replaceTask(task);
        // A task moved here from another day joins the day; one not held yet joins the list.
        if (_isOnSelectedDay(task) && !containsId(m_dayTasks, task.id))
            m_dayTasks.append(task);
        if (!containsId(m_allTasks, task.id))
            m_allTasks.append(task);
        // Removed, then added at the end only while flagged and not done, so a completed or
        // unflagged task drops out of the important list.
        removeId(m_importantTasks, task.id);
        if (task.isImportant && task.status != TaskStatus::done)
            m_importantTasks.append(task);
        Q_EMIT changed();
    } else if (event == u"task_deleted") {
        const QJsonValue id = data.value(QStringLiteral("id"));
        // A missing or non-string id throws before any list is touched.
        if (!id.isString())
            throw ParseError::forKey(QStringLiteral("id"));
        removeId(m_dayTasks, id.toString());
        removeId(m_allTasks, id.toString());
        removeId(m_importantTasks, id.toString());
        Q_EMIT changed();
    }
}

} // namespace karvo
