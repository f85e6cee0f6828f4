#include "components/timeline.h"

#include "components/task_card.h"
#include "components/ui/scroll_area.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace karvo {

TimelineStyle TimelineStyle::fromTheme(const Theme &theme)
{
    TimelineStyle s;
    s.timeColor = theme.colors().textSecondary;
    return s;
}

Timeline::Timeline(const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _theme(theme), _clock(clock), _style(TimelineStyle::fromTheme(theme))
{
    setObjectName(QStringLiteral("timeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, [this] {
        _style = TimelineStyle::fromTheme(_theme);
        // Text sizes may have changed: measure again.
        _estimate = 0;
        _heights.clear();
        _scheduleLayout();
    });
}

Timeline::~Timeline() = default;

QList<Task> Timeline::ordered(const QList<Task> &tasks)
{
    QList<Task> timed;
    QList<Task> untimed;
    for (const Task &task : tasks)
        (task.timeFrom ? timed : untimed).append(task);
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
    if (compact != _compact) {
        _estimate = 0;
        _heights.clear();
    }
    _rows = ordered(tasks);
    _categories = std::move(categories);
    _compact = compact;
    // Heights of tasks no longer listed are dropped.
    QHash<QString, int> kept;
    for (const Task &task : std::as_const(_rows)) {
        if (const auto it = _heights.constFind(task.id); it != _heights.cend())
            kept.insert(task.id, *it);
    }
    _heights = std::move(kept);
    _layoutRows();
    update(); // the time labels
}

QList<TaskCard *> Timeline::liveCards() const
{
    return _live.values();
}

TaskCard *Timeline::cardFor(const QString &taskId) const
{
    return _live.value(taskId);
}

QRect Timeline::rowRect(int row) const
{
    if (row < 0 || row >= _tops.size() - 1)
        return {};
    return QRect(0, _tops.at(row), width(), _tops.at(row + 1) - _tops.at(row) - _style.rowSpacing);
}

int Timeline::_cardWidth() const
{
    return std::max(0, width() - 2 * _style.sideMargin - _style.timeColumn - _style.timeGap);
}

int Timeline::_estimatedHeight()
{
    if (_estimate > 0)
        return _estimate;
    // A folded card without optional parts has the height of every folded card.
    Task probe;
    probe.title = QStringLiteral("Probe");
    TaskCardInputs inputs;
    inputs.task = probe;
    inputs.compact = _compact;
    TaskCard card(inputs, _theme, _clock);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    const int w = std::max(1, _cardWidth());
    _estimate = card.hasHeightForWidth() ? card.heightForWidth(w) : card.sizeHint().height();
    _estimate = std::max(_estimate, 1);
    return _estimate;
}

int Timeline::_heightOf(int row)
{
    return _heights.value(_rows.at(row).id, _estimatedHeight());
}

void Timeline::_updateHeight()
{
    _tops.resize(_rows.size() + 1);
    int y = 0;
    for (int row = 0; row < _rows.size(); ++row) {
        _tops[row] = y;
        y += _heightOf(row) + _style.rowSpacing;
    }
    _tops[_rows.size()] = y;
    const int total = _rows.isEmpty() ? 0 : y - _style.rowSpacing;
    if (height() != total)
        setFixedHeight(total);
}

QRect Timeline::_wantedRect() const
{
    if (!_scrollArea || !_scrollArea->viewport())
        return rect();
    QWidget *viewport = _scrollArea->viewport();
    const QPoint topLeft = mapFrom(viewport, QPoint(0, 0));
    const QRect view(topLeft, viewport->size());
    return view.adjusted(0, -view.height(), 0, view.height());
}

TaskCard *Timeline::_takeCard(const QString &taskId)
{
    if (TaskCard *card = _live.take(taskId))
        return card;
    if (!_spare.isEmpty())
        return _spare.takeLast();
    return nullptr;
}

void Timeline::_bind(TaskCard *card, const Task &task)
{
    TaskCardInputs inputs;
    inputs.task = task;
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
    if (card->setInputs(std::move(inputs)))
        ++_binds;
}

const Task *Timeline::_row(const QString &taskId) const
{
    for (const Task &task : _rows) {
        if (task.id == taskId)
            return &task;
    }
    return nullptr;
}

int Timeline::_measure(TaskCard *card, int width) const
{
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

void Timeline::_layoutRows()
{
    if (_inLayout)
        return;
    _inLayout = true;
    _layoutQueued = false;
    ++_passes;
    _updateHeight();
    // Cards are made for what is seen: nothing before the timeline is shown in its place.
    if (!isVisible()) {
        _inLayout = false;
        return;
    }
    _attachToScrollArea();

    const QRect wanted = _wantedRect();
    // Rows whose band meets the wanted part.
    const auto first = std::upper_bound(_tops.cbegin(), _tops.cend(), wanted.top());
    int firstRow = std::max<int>(0, int(first - _tops.cbegin()) - 1);
    int lastRow = firstRow;
    while (lastRow < _rows.size() && _tops.at(lastRow) <= wanted.bottom())
        ++lastRow;

    QSet<QString> wantedIds;
    for (int row = firstRow; row < lastRow; ++row)
        wantedIds.insert(_rows.at(row).id);
    // Cards of rows out of view go back to the pool.
    for (auto it = _live.begin(); it != _live.end();) {
        if (!wantedIds.contains(it.key())) {
            it.value()->hide();
            _spare.append(it.value());
            it = _live.erase(it);
        } else {
            ++it;
        }
    }

    const int x = _style.sideMargin + _style.timeColumn + _style.timeGap;
    const int w = _cardWidth();
    bool heightsChanged = false;
    bool moved = false;
    bool chainChanged = false;
    for (int row = firstRow; row < lastRow; ++row) {
        const Task &task = _rows.at(row);
        // A card that was not this row's before may stand anywhere in the focus chain.
        if (!_live.contains(task.id))
            chainChanged = true;
        TaskCard *card = _takeCard(task.id);
        if (!card) {
            card = new TaskCard(TaskCardInputs{task}, _theme, _clock, this);
            card->installEventFilter(this);
            ++_created;
        }
        _bind(card, task);
        _live.insert(task.id, card);
        const int h = _measure(card, w);
        if (_heights.value(task.id, _estimatedHeight()) != h) {
            _heights.insert(task.id, h);
            heightsChanged = true;
        }
        const QRect place(x, _tops.at(row), w, h);
        if (card->geometry() != place) {
            card->setGeometry(place);
            moved = true;
        }
        if (card->isHidden()) {
            card->show();
            moved = true;
        }
    }
    if (heightsChanged) {
        // Rows below moved: place the cards again with the measured heights.
        _updateHeight();
        for (int row = firstRow; row < lastRow; ++row) {
            TaskCard *card = _live.value(_rows.at(row).id);
            card->setGeometry(x, _tops.at(row), w, _heightOf(row));
        }
    }
    if (chainChanged)
        _chainCards(firstRow, lastRow);
    _inLayout = false;
    // The time labels move only with the rows.
    if (moved || heightsChanged)
        update();
}

void Timeline::_chainCards(int firstRow, int lastRow)
{
    // Reused cards keep their place in the focus chain, new ones join at its end: Tab and a
    // screen reader would visit them in that order. Put them after the last control before
    // the timeline, in the order of their rows.
    QWidget *previous = previousInFocusChain();
    while (previous && previous != this &&
           (!(previous->focusPolicy() & Qt::TabFocus) || isAncestorOf(previous)))
        previous = previous->previousInFocusChain();
    if (!previous || previous == this)
        return;
    for (int row = firstRow; row < lastRow; ++row) {
        TaskCard *card = _live.value(_rows.at(row).id);
        // The card, then its buttons (setTabOrder moves a single widget, not its children).
        QWidgetList stops{card};
        for (QWidget *child : card->findChildren<QWidget *>()) {
            if (child->focusPolicy() & Qt::TabFocus)
                stops.append(child);
        }
        for (QWidget *stop : std::as_const(stops)) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

void Timeline::_scheduleLayout()
{
    if (_layoutQueued)
        return;
    _layoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (_layoutQueued)
            _layoutRows();
    });
}

void Timeline::_attachToScrollArea()
{
    if (!_scrollArea)
        _scrollArea = followEnclosingScrollArea(this, [this] { _scheduleLayout(); });
}

void Timeline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _attachToScrollArea();
    _scheduleLayout();
}

void Timeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) {
        // Card heights depend on the width.
        _estimate = 0;
        _heights.clear();
        _scheduleLayout();
    }
}

bool Timeline::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A card unfolds or folds: its row takes its new height. Requests that change no
        // height (a card's texts or marks were set again) lay out nothing.
        if (auto *card = qobject_cast<TaskCard *>(watched); card && !_inLayout) {
            const QString &id = card->inputs().task.id;
            if (_live.value(id) == card &&
                _measure(card, _cardWidth()) != _heights.value(id, _estimatedHeight()))
                _scheduleLayout();
        }
    } else if (_scrollArea && watched == _scrollArea->viewport() &&
               event->type() == QEvent::Resize) {
        _scheduleLayout();
    }
    return QWidget::eventFilter(watched, event);
}

void Timeline::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _scheduleLayout();
    QWidget::changeEvent(event);
}

void Timeline::paintEvent(QPaintEvent *event)
{
    if (_rows.isEmpty())
        return;
    QPainter p(this);
    p.setFont(_theme.font(_style.timeSize, _style.timeWeight));
    p.setPen(_style.timeColor);
    const QRect dirty = event->rect();
    const int folded = _estimatedHeight();
    const auto first = std::upper_bound(_tops.cbegin(), _tops.cend(), dirty.top());
    for (int row = std::max<int>(0, int(first - _tops.cbegin()) - 1); row < _rows.size(); ++row) {
        if (_tops.at(row) > dirty.bottom())
            break;
        const QString label = timeLabel(_rows.at(row));
        if (label.isEmpty())
            continue;
        // Level with the folded card's middle, also while the card is unfolded.
        p.drawText(QRect(_style.sideMargin, _tops.at(row), _style.timeColumn, folded),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

} // namespace karvo
