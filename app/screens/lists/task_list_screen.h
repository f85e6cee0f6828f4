#pragma once

#include "components/ui/next_turn_timer.h"
#include "components/ui/ui_language.h"
#include "models/task.h"
#include "shell/routes.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <QCoroTask>

namespace karvo {

class LazyListPage;
class TaskCard;

// One list of tasks from the task state, drawn with task cards: the important, the overdue
// or the completed tasks. It asks the state to load its list once its first frame is shown
// and follows every change. The completed list comes page by page: a last row with a progress
// indicator stands for the pages still to come, and scrolling near the end asks for the next.
class TaskListScreen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { important, overdue, completed };

    // Scrolling within this distance of the end asks for the next page.
    static constexpr int kLoadMoreDistance = 200;
    // Room below the last row, so that it scrolls clear of the floating add button.
    static constexpr int kTail = 80;
    static constexpr int kSideMargin = 16;
    static constexpr int kRowSpacing = 8;
    static constexpr int kIndicatorHeight = 56;

    TaskListScreen(const ViewEnv &env, Kind kind, QWidget *parent = nullptr);
    ~TaskListScreen() override;

    Kind kind() const { return _kind; }
    LazyListPage *page() const { return _page; }
    // The tasks listed now (without the indicator row).
    const QList<Task> &tasks() const { return _tasks; }
    bool showsIndicatorRow() const { return _indicator; }
    // The card of a task when it is in view.
    TaskCard *cardFor(const QString &taskId) const;

    // "Today", "Yesterday", "3 days ago" within a week of now (calendar days), else the
    // date as "dd.MM.yyyy".
    static QString _formatDate(const QDateTime &date, const QDateTime &now, UiLanguage language);

    QCoro::Task<void> _editTask(Task task);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _rebuild();
    void _scheduleRebuild();
    void _bindRow(QWidget *widget, int row);
    void _onScroll(int value);
    void _load();

    ViewEnv _env;
    Kind _kind;
    LazyListPage *_page = nullptr;
    QList<Task> _tasks;
    bool _indicator = false;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &TaskListScreen::_rebuild};
};

} // namespace karvo
