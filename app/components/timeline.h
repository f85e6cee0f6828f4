#pragma once

#include "models/category.h"
#include "models/task.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;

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
// with its start time ("HH:mm"). A day can hold a thousand tasks, so only the rows in and
// near the enclosing scroll area's view have a card; cards are reused as the view moves,
// and a card bound again to the task it showed keeps its unfolded state and title scroll.
class Timeline : public QWidget {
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

    const QList<Task> &rows() const { return _rows; }
    // The cards alive now, bound to the rows in or near the view.
    QList<TaskCard *> liveCards() const;
    // The card of a task, when it has one now.
    TaskCard *cardFor(const QString &taskId) const;
    // How many cards were ever created (the pool's size).
    int createdCards() const { return _created; }
    // The top of a row and its height.
    QRect rowRect(int row) const;
    // How many layout passes ran, and how many of them changed a card's inputs (for tests
    // that hold an idle timeline to doing nothing).
    int layoutPasses() const { return _passes; }
    int binds() const { return _binds; }

Q_SIGNALS:
    void editRequested(const Task &task);
    void toggleRequested(const Task &task);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _attachToScrollArea();
    void _scheduleLayout();
    void _layoutRows();
    void _chainCards(int firstRow, int lastRow);
    void _updateHeight();
    int _cardWidth() const;
    int _estimatedHeight();
    int _heightOf(int row);
    // The part of the timeline in view, with a view's height of margin above and below.
    QRect _wantedRect() const;
    TaskCard *_takeCard(const QString &taskId);
    void _bind(TaskCard *card, const Task &task);
    const Task *_row(const QString &taskId) const;
    int _measure(TaskCard *card, int width) const;

    const Theme &_theme;
    Clock &_clock;
    TimelineStyle _style;
    QList<Task> _rows;
    QHash<QString, TaskCategory> _categories;
    bool _compact = false;
    QHash<QString, int> _heights; // measured card heights by task id
    int _estimate = 0;            // a folded card's height, measured once per look
    QList<int> _tops;             // row tops, recomputed with the heights
    QHash<QString, TaskCard *> _live;
    QList<TaskCard *> _spare;
    int _created = 0;
    int _passes = 0;
    int _binds = 0;
    bool _layoutQueued = false;
    bool _inLayout = false;
    QPointer<QScrollArea> _scrollArea;
};

} // namespace karvo
