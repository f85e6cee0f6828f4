#pragma once

#include "components/lazy_list.h"
#include "models/category.h"
#include "models/task.h"

#include <QHash>
#include <QList>
#include <QWidget>

namespace karvo {

class Clock;
class TaskCard;
class Theme;

struct TimelineStyle {
    int sideMargin = 16;
    int timeColumn = 42;
    int timeGap = 10;
    int rowSpacing = 6;
    double timeSize = 11;
    int timeWeight = 500;
    QColor timeColor;

    static TimelineStyle fromTheme(const Theme &theme);
};

// The selected day's tasks as task cards, timed ones first by start time, each row labelled
// with its start time ("HH:mm"). A day can hold a thousand tasks: the rows are a lazy list,
// whose cards exist only in and near the enclosing scroll area's view and are reused as the
// view moves; a card bound again to the task it showed keeps its unfolded state and title
// scroll.
class Timeline : public LazyList {
    Q_OBJECT
public:
    Timeline(const Theme &theme, Clock &clock, QWidget *parent = nullptr);
    ~Timeline() override;

    void setData(QList<Task> tasks, QHash<QString, TaskCategory> categories, bool compact);

    // Rows in order: tasks with a start time by that time (minutes since midnight; ties keep
    // the input order), then the others in input order.
    static QList<Task> ordered(const QList<Task> &tasks);
    // "08:00", or empty for a task without a start time.
    static QString timeLabel(const Task &task);

    // The tasks of the rows, in order (the list's own rows name them by id).
    const QList<Task> &rows() const { return _tasks; }
    // The cards alive now, bound to the rows in or near the view.
    QList<TaskCard *> liveCards() const;
    // The card of a task, when it has one now.
    TaskCard *cardFor(const QString &taskId) const;
    // How many cards were ever created (the pool's size).
    int createdCards() const { return createdWidgets(); }
    // How many binds changed a card's inputs (for tests that hold an idle timeline to doing
    // nothing).
    int binds() const { return _binds; }

Q_SIGNALS:
    void editRequested(const Task &task);
    void toggleRequested(const Task &task);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    int _estimatedHeight(int kind) const override;
    void _rowsMoved() override { update(); }

private:
    QWidget *_createCard(QWidget *parent);
    void _bind(TaskCard *card, const Task &task);
    const Task *_row(const QString &taskId) const;
    // The height of a folded card without optional parts (that of most rows), measured once
    // per look and width.
    int _foldedHeight() const;

    const Theme &_theme;
    Clock &_clock;
    TimelineStyle _style;
    QList<Task> _tasks;
    QHash<QString, TaskCategory> _categories;
    bool _compact = false;
    mutable int _folded = 0;
    int _binds = 0;
};

} // namespace karvo
