#pragma once

#include "components/ui/next_turn_timer.h"
#include "components/ui/ui_language.h"
#include "models/note.h"
#include "models/task.h"
#include "shell/routes.h"

#include <QList>
#include <QWidget>
#include <QCoroTask>

class QAction;
class QLineEdit;

namespace karvo {

class IconButton;
class LazyListPage;
class RoundedInput;
class SearchNoteCard;
class TaskCard;

// What a query finds: the matching tasks by due date, then the matching notes.
struct SearchResults {
    QList<Task> tasks;
    QList<Note> notes;
    bool isEmpty() const { return tasks.isEmpty() && notes.isEmpty(); }
};

// Finds tasks and notes by text while the user types, among what the task and note states
// hold already (no server call). The field takes the focus when the section opens; Escape
// and the close icon clear it.
class SearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 16;
    static constexpr int kRowSpacing = 8;

    SearchScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~SearchScreen() override;

    RoundedInput *searchField() const { return _field; }
    IconButton *clearButton() const { return _clear; }
    LazyListPage *page() const { return _page; }
    const QString &query() const { return _query; }
    const SearchResults &results() const { return _results; }
    TaskCard *cardFor(const QString &taskId) const;
    SearchNoteCard *noteCardFor(const QString &noteId) const;

    // The tasks to search, one per id: allTasks, then the day's tasks, then the important
    // ones; a later list replaces the task of an earlier one in its place.
    static QList<Task> _candidates(const QList<Task> &allTasks, const QList<Task> &dayTasks,
                                   const QList<Task> &importantTasks);
    // Case-insensitive, not trimmed: a task matches by title, "#number" or description (never
    // when in the trash), a note by its text only. Tasks by due date (none: 1 January 2099).
    static SearchResults _search(const QString &query, const QList<Task> &candidates,
                                 const QList<Note> &notes);

    QCoro::Task<void> _editTask(Task task);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setQuery(const QString &text);
    void _rebuild();
    void _scheduleRebuild();
    void _setTexts();
    void _bindRow(QWidget *widget, int row);

    ViewEnv _env;
    QString _query;
    SearchResults _results;
    RoundedInput *_field = nullptr;
    IconButton *_clear = nullptr;
    QAction *_clearAction = nullptr;
    LazyListPage *_page = nullptr;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &SearchScreen::_rebuild};
    QList<Task> _candidateCache;
    bool _candidatesStale = true;
};

} // namespace karvo
