/*
 * Shows a day's tasks as a lazily built list of task cards and paints each row's start time in a
 * column left of the cards. setData orders the tasks, keeps them with the categories and hands
 * LazyList one row per task id. LazyList then creates cards through _createCard and binds them
 * through _bind, which reads the task for a row from _tasks. Row heights are estimated from one
 * measured folded card, cached in _folded and cleared when the theme, the width or the compact
 * mode changes. Card actions hold only the task id and look up the current task when run.
 */
#include "components/timeline.h"

#include "components/task_card.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace karvo {

TimelineStyle TimelineStyle::fromTheme(const Theme &theme)
{
    TimelineStyle s;
    s.timeColor = theme.colors().textSecondary;
    return s;
}

// The factory ignores the row kind; the binder's cast relies on every widget coming from
// _createCard, which always builds a TaskCard.
Timeline::Timeline(const Theme &theme, Clock &clock, QWidget *parent)
    : LazyList(
          [this](int, QWidget *list) { return _createCard(list); },
          [this](QWidget *card, int row) { _bind(static_cast<TaskCard *>(card), _tasks.at(row)); },
          parent),
      _theme(theme), _clock(clock), _style(TimelineStyle::fromTheme(theme))
{
    setObjectName(QStringLiteral("timeline"));
    setSpacing(_style.rowSpacing);
    // The cards stand right of the time column.
    setMargins(
        QMargins(_style.sideMargin + _style.timeColumn + _style.timeGap, 0, _style.sideMargin, 0));
    // A view's height of cards above and below: a day is scrolled in long strides.
    setPrefetch(1.0);
    // A theme change rebuilds the style from the new theme before remeasuring, so the time colour
    // follows the theme.
    connect(&theme, &Theme::changed, this, [this] {
        _style = TimelineStyle::fromTheme(_theme);
        // Text sizes may have changed: measure again.
        _folded = 0;
        remeasure();
    });
}

Timeline::~Timeline() = default;

QList<Task> Timeline::ordered(const QList<Task> &tasks)
{
    QList<Task> timed;
    QList<Task> untimed;
    for (const Task &task : tasks)
        (task.timeFrom ? timed : untimed).append(task);
    // Stable sort keeps equal start minutes in input order: starts 09:00 (A), 08:00, 09:00 (B)
    // become 08:00, A, B, and untimed tasks follow in their input order.
    std::stable_sort(timed.begin(), timed.end(), [](const Task &a, const Task &b) {
        return a.timeFrom->minutesOfDay() < b.timeFrom->minutesOfDay();
    });
    return timed + untimed;
}

QString Timeline::timeLabel(const Task &task)
{
    return task.timeFrom ? task.timeFrom->toString() : QString();
}

void Timeline::setData(QList<Task> tasks, QHash<QString, TaskCategory> categories, bool compact)
{
    // The compact mode changes card height, so the cached folded height is dropped when it
    // differs.
    if (compact != _compact) {
        _folded = 0;
        remeasure();
    }
    _tasks = ordered(tasks);
    _categories = std::move(categories);
    _compact = compact;
    QList<LazyRow> rows;
    rows.reserve(_tasks.size());
    // Each row is named by its task's id, in the sorted order.
    for (const Task &task : std::as_const(_tasks))
        rows.append(LazyRow{task.id});
    setRows(std::move(rows));
    update(); // the time labels
}

QList<TaskCard *> Timeline::liveCards() const
{
    QList<TaskCard *> cards;
    for (QWidget *widget : liveWidgets())
        cards.append(static_cast<TaskCard *>(widget));
    return cards;
}

TaskCard *Timeline::cardFor(const QString &taskId) const
{
    // Linear search by id; null when no row has the id.
    for (int row = 0; row < _tasks.size(); ++row) {
        if (_tasks.at(row).id == taskId)
            return static_cast<TaskCard *>(widgetFor(row));
    }
    return nullptr;
}

QWidget *Timeline::_createCard(QWidget *parent)
{
    // A new card gets only the compact mode; its task arrives later through _bind.
    TaskCardInputs inputs;
    inputs.compact = _compact;
    return new TaskCard(std::move(inputs), _theme, _clock, parent);
}

int Timeline::_foldedHeight() const
{
    // Cached until a theme, width or compact change resets it to 0.
    if (_folded > 0)
        return _folded;
    // A folded card without optional parts has the height of every folded card.
    Task probe;
    probe.title = QStringLiteral("Probe");
    TaskCardInputs inputs;
    inputs.task = probe;
    inputs.compact = _compact;
    // A throwaway card with just a title, kept off screen, measured at the list's inner width: a
    // 400 px list with the default style has 16+42+10 = 68 left and 16 right margins, giving 316;
    // a width of zero or less becomes 1.
    TaskCard card(inputs, _theme, _clock);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    const int w = std::max(1, width() - margins().left() - margins().right());
    _folded = card.hasHeightForWidth() ? card.heightForWidth(w) : card.sizeHint().height();
    // At least 1, so a card that reports no height still gives a positive estimate.
    _folded = std::max(_folded, 1);
    return _folded;
}

// Every row kind gets the same estimate.
int Timeline::_estimatedHeight(int) const
{
    return _foldedHeight();
}

void Timeline::_bind(TaskCard *card, const Task &task)
{
    TaskCardInputs inputs;
    inputs.task = task;
    // A task whose category id is not in the hash is shown without a category.
    if (task.categoryId) {
        if (const auto it = _categories.constFind(*task.categoryId); it != _categories.cend())
            inputs.category = *it;
    }
    inputs.compact = _compact;
    // The actions look the task up when run: a card kept bound needs no new ones.
    QPointer<Timeline> self(this);
    const QString id = task.id;
    inputs.onOpen = [self, id] {
        if (self) {
            if (const Task *row = self->_row(id))
                Q_EMIT self->editRequested(*row);
        }
    };
    inputs.onToggle = [self, id] {
        if (self) {
            if (const Task *row = self->_row(id))
                Q_EMIT self->toggleRequested(*row);
        }
    };
    // Only binds that really changed the card's inputs are counted.
    if (card->setInputs(std::move(inputs)))
        ++_binds;
}

const Task *Timeline::_row(const QString &taskId) const
{
    // The returned pointer points into _tasks and holds only until the next setData.
    for (const Task &task : _tasks) {
        if (task.id == taskId)
            return &task;
    }
    return nullptr;
}

void Timeline::resizeEvent(QResizeEvent *event)
{
    // Card heights depend on the width.
    if (event->oldSize().width() != width())
        _folded = 0;
    LazyList::resizeEvent(event);
}

void Timeline::changeEvent(QEvent *event)
{
    // A locale change schedules a new layout; every event still goes on to LazyList.
    if (event->type() == QEvent::LocaleChange)
        _scheduleLayout();
    LazyList::changeEvent(event);
}

void Timeline::paintEvent(QPaintEvent *event)
{
    // An empty day paints no labels at all.
    if (_tasks.isEmpty())
        return;
    QPainter p(this);
    p.setFont(_theme.font(_style.timeSize, _style.timeWeight));
    p.setPen(_style.timeColor);
    const QRect dirty = event->rect();
    // Starts at the first row under the dirty area; no row there means nothing to paint.
    const int first = rowAt(dirty.top());
    if (first < 0)
        return;
    const int folded = _foldedHeight();
    for (int row = first; row < _tasks.size(); ++row) {
        const int top = rowRect(row).top();
        // Rows are in top-to-bottom order, so the first row below the dirty area ends the loop.
        if (top > dirty.bottom())
            break;
        const QString label = timeLabel(_tasks.at(row));
        if (label.isEmpty())
            continue;
        // Level with the folded card's middle, also while the card is unfolded.
        p.drawText(QRect(_style.sideMargin, top, _style.timeColumn, folded),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

} // namespace karvo
