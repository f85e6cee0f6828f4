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

class AppButton;
class LazyListPage;
class TrashRow;

// The tasks in the trash: each can be restored at once or deleted for good, and the whole
// trash emptied; the two permanent actions ask first. Loads the trash once its first frame
// is shown and follows the task state.
class TrashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 16;
    static constexpr int kRowSpacing = 8;
    static constexpr int kTail = 80;

    TrashScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~TrashScreen() override;

    LazyListPage *page() const { return _page; }
    AppButton *emptyTrashButton() const { return _emptyButton; }
    const QList<Task> &tasks() const { return _tasks; }
    TrashRow *rowFor(const QString &taskId) const;

    // "5 min ago" under an hour, "3 h ago" under a day, else "2 days ago" (whole units; a
    // moment ahead of now counts as now).
    static QString _timeAgo(const QDateTime &moment, const QDateTime &now, UiLanguage language);

    QCoro::Task<void> _permanentDelete(QString id);
    QCoro::Task<void> _emptyTrash();

protected:
    void changeEvent(QEvent *event) override;

private:
    void _rebuild();
    void _scheduleRebuild();
    void _bindRow(QWidget *widget, int row);

    ViewEnv _env;
    LazyListPage *_page = nullptr;
    QWidget *_buttonRow = nullptr;
    AppButton *_emptyButton = nullptr;
    QList<Task> _tasks;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &TrashScreen::_rebuild};
};

} // namespace karvo
