#pragma once

#include "models/task.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace karvo {

class ApiService;
class SyncService;

// Every task list the views show: the selected day (with the recurring tasks that fall on
// it), all tasks, the important, trashed and completed ones. Applies the server's answers
// to the user's changes and the task events of the live-update channel, then emits
// changed(). No operation throws: server failures are discarded, and the change
// operations still emit changed() so that views refresh from the unchanged lists.
class TaskProvider : public QObject {
    Q_OBJECT
public:
    TaskProvider(ApiService &api, SyncService &sync, Clock &clock = Clock::system(),
                 QObject *parent = nullptr);
    ~TaskProvider() override;

    // The selected day's tasks as shown (_effectiveTask). A new list on every call.
    QList<Task> tasks() const;
    // The day list as stored (what toggleComplete looks at).
    const QList<Task> &dayTasks() const { return m_dayTasks; }
    // Overdue tasks of allTasks that are not in the trash, in list order (Task::isOverdue).
    QList<Task> overdueTasks() const;
    // How many tasks overdueTasks() holds (of those that pass keep, when given), without
    // copying them: large accounts have thousands.
    int overdueCount(const std::function<bool(const Task &)> &keep = {}) const;
    // The occurrences of series completed here today (toggleComplete), by task id. They show
    // as done on their days until the day changes; the server only keeps the moved due date.
    DoneOccurrences doneOccurrences() const;

    const QList<Task> &allTasks() const { return m_allTasks; }
    const QList<Task> &importantTasks() const { return m_importantTasks; }
    const QList<Task> &trashedTasks() const { return m_trashedTasks; }
    const QList<Task> &completedTasks() const { return m_completedTasks; }
    bool isLoadingCompleted() const { return m_isLoadingCompleted; }
    bool hasMoreCompleted() const { return m_hasMoreCompleted; }
    bool isLoading() const { return m_isLoading; }
    // The last load of the selected day failed (no connection, a server error): an empty day
    // list then tells nothing about the day.
    bool dayLoadFailed() const { return m_dayLoadFailed; }
    // Only its date part counts.
    const QDateTime &selectedDate() const { return m_selectedDate; }
    // The clock the state reads "now" and "today" from.
    Clock &clock() const { return m_clock; }

    // Selects a day and starts loading it.
    void selectDate(QDateTime date);
    QCoro::Task<void> loadTasks();
    QCoro::Task<void> loadAllTasks();
    QCoro::Task<void> loadImportant();
    QCoro::Task<void> loadOverdue();
    QCoro::Task<void> loadTrashed();
    // Fetches the selected day and the important tasks again without the loading state:
    // the lists on screen stay until the fresh ones replace them (after a gap in the
    // live-update channel).
    QCoro::Task<void> refresh();
    QCoro::Task<void> loadCompleted();
    QCoro::Task<void> loadMoreCompleted();

    // fields/changes: keys of the task's JSON form. createTask answers whether the server
    // took the task; createTaskOrThrow lets the ApiError through instead, for a caller that
    // tells an unreachable server from a refusal.
    QCoro::Task<bool> createTask(OrderedJson fields);
    QCoro::Task<void> createTaskOrThrow(OrderedJson fields);
    QCoro::Task<void> updateTask(QString id, OrderedJson changes);
    // A single task: done → "in_progress"; anything else (or a task not held here) → "done".
    // A repeating task completes one occurrence (`occurrence`, else its current one): its
    // due date moves to the next occurrence and its status stays; the occurrence shows as
    // done on its day (doneOccurrences) and seriesAdvanced is emitted. Toggling that
    // occurrence again moves the due date back. A finished series (status done) goes back to
    // "in_progress". No other status is ever sent for a series.
    QCoro::Task<void> toggleComplete(QString id, std::optional<QDate> occurrence = std::nullopt);
    QCoro::Task<void> deleteTask(QString id);
    QCoro::Task<void> restoreTask(QString id);
    QCoro::Task<void> permanentDeleteTask(QString id);
    QCoro::Task<void> emptyTrash();

    // Stops following the live-update channel and drops every listener of changed().
    void dispose();
    // Forgets every list of the account that was signed in and goes back to today, then
    // emits changed(). Answers still due for the old lists are dropped.
    void clear();

    // How a task shows on a day: a series as that occurrence, done when completed here today.
    Task _effectiveTask(const Task &task, const QDateTime &date) const;
    // Whether a recurring task has an occurrence on the day starting at day (local midnight).
    static bool _recurringFallsOn(const Task &task, const QDateTime &day);
    // Appends to dayList the recurring tasks of allTasks (not trashed, not held yet) that
    // fall on the day starting at dayStart, or whose occurrence there was completed today.
    void _placeRecurring(QList<Task> &dayList, const QDateTime &dayStart) const;

    // Puts a task returned by the server into the day list and allTasks where it was.
    void _replaceTask(const Task &task);
    // The live-update listener. Throws ParseError for an event whose task does not decode.
    void _onWsEvent(const QString &event, const QJsonObject &data);

Q_SIGNALS:
    void changed();
    // The task's pending reminders no longer apply (it was completed, or its day, start
    // time or status changed).
    void reminderCancelRequested(int taskNumber);
    // An occurrence of a series was completed; the series now continues on `next`.
    void seriesAdvanced(const QString &taskId, const QDate &next);

private:
    bool _isOnSelectedDay(const Task &task) const;
    // Whether the task belongs in the selected day's list: due that day, an occurrence of a
    // series that day, or an occurrence completed there today.
    bool _showsOnSelectedDay(const Task &task) const;
    QDate _today() const;
    QCoro::Task<void> _toggleOccurrence(Task series, QDate day);

    // An occurrence completed on this device, and the due date the series had before.
    struct DoneOccurrence {
        QString id;
        QDate day;
        QDate previousDue;
    };
    QList<DoneOccurrence> _doneToday() const;
    // Calls fn for each task of overdueTasks(), in list order.
    void _forEachOverdue(const std::function<void(const Task &)> &fn) const;

    ApiService &m_api;
    SyncService &m_sync;
    Clock &m_clock;

    QList<Task> m_dayTasks;
    QList<Task> m_allTasks;
    QList<Task> m_importantTasks;
    QList<Task> m_trashedTasks;
    QList<Task> m_completedTasks;
    bool m_isLoadingCompleted = false;
    bool m_hasMoreCompleted = true;
    bool m_isLoading = false;
    bool m_dayLoadFailed = false;
    QDateTime m_selectedDate;
    // Completed occurrences, all made on m_doneOn; forgotten once the day changes.
    QList<DoneOccurrence> m_doneOccurrences;
    QDate m_doneOn;

    // Bumped by every day load and every first-page load: an answer that arrives after a
    // newer request was made is stale and dropped.
    quint64 m_dayGeneration = 0;
    quint64 m_completedGeneration = 0;
    bool m_disposed = false;
};

} // namespace karvo
