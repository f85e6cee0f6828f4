/*
 * Shows a month's tasks grouped by day as one flat list of heading rows and task cards, and lets a
 * tapped card scroll a title too long for its room. The model flattens the days into rows, one
 * heading per day followed by one row per entry slot, and resolves each row to a task through the
 * event map it owns. The delegate sizes and paints those rows from a style struct. The view wires
 * input to editing and to the per-row title scrolls, kept as animations keyed by day and task id
 * rather than row number, so a scroll survives a content reset when its task is still on the same
 * day.
 */
#include "screens/calendar/calendar_task_list.h"

#include "components/ui/clock_animation.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace karvo {

// Only colours come from the theme; sizes and timings stay as the struct declares them. Recurring
// tasks' loop icon uses the warning colour.
CalendarListStyle CalendarListStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    CalendarListStyle s;
    s.primary = c.accent;
    s.grey = c.textSecondary;
    s.text = c.text;
    s.mutedText = c.textSecondary;
    s.cardFill = c.surface();
    s.doneFill = c.doneFill;
    s.shadow = c.cardShadow;
    s.loop = c.warning;
    return s;
}

// --- model -----------------------------------------------------------------------------------

CalendarListModel::CalendarListModel(QObject *parent) : QAbstractListModel(parent) {}

// Slot −1 marks a heading. For example, days [3, 7] with two entries on day 3 and one on day 7
// give rows (3,−1), (3,0), (3,1), (7,−1), (7,0): five rows.
void CalendarListModel::setContent(CalendarEventMap map, const QList<QDate> &days,
                                   const QHash<QString, TaskCategory> *categories,
                                   const QLocale &locale, const QDate &today, const QDate &selected)
{
    beginResetModel();
    _map = std::move(map);
    // The category hash is not owned; the caller keeps it alive for as long as this content is
    // shown.
    _categories = categories;
    _locale = locale;
    _today = today;
    _selected = selected;
    _rows.clear();
    for (const QDate &day : days) {
        _rows.append(Row{day, -1});
        const int count = _map.countOn(day);
        for (int slot = 0; slot < count; ++slot)
            _rows.append(Row{day, slot});
    }
    endResetModel();
}

Task CalendarListModel::task(int r) const
{
    const Row &row = _rows.at(r);
    // Callers pass task rows only. A row's slot indexes its day's entry list, and taskOf turns an
    // entry done here into a done copy.
    return _map.taskOf(_map.entriesOn(row.day).at(row.slot));
}

const TaskCategory *CalendarListModel::category(const Task &task) const
{
    if (!task.categoryId || !_categories)
        return nullptr;
    const auto it = _categories->constFind(*task.categoryId);
    return it == _categories->constEnd() ? nullptr : &*it;
}

QString CalendarListModel::headingText(const QDate &day) const
{
    return _locale.toString(day, QStringLiteral("d MMMM, dddd"));
}

QString CalendarListModel::rowKey(int r) const
{
    const Row &row = _rows.at(r);
    if (row.slot < 0)
        return {};
    const CalendarEntry &entry = _map.entriesOn(row.day).at(row.slot);
    // The key is the ISO day, a slash and the task id. It names the same card across resets even
    // when the card's row number changes.
    return row.day.toString(Qt::ISODate) + QLatin1Char('/') + _map.taskOf(entry).id;
}

int CalendarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant CalendarListModel::data(const QModelIndex &index, int role) const
{
    // The row check guards against indexes left over from before a reset.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (isHeading(index.row()))
        return headingText(_rows.at(index.row()).day);
    const Task t = task(index.row());
    QString text = t.title;
    // Screen readers get the title, then ", HH:MM" when a start time is set: 9:05 becomes "Title,
    // 09:05".
    if (t.timeFrom)
        text += QStringLiteral(", ") + QStringLiteral("%1:%2")
                                           .arg(t.timeFrom->hour, 2, 10, QLatin1Char('0'))
                                           .arg(t.timeFrom->minute, 2, 10, QLatin1Char('0'));
    return text;
}

Qt::ItemFlags CalendarListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headings are enabled but not selectable, so selection only ever lands on task cards.
    return isHeading(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- delegate --------------------------------------------------------------------------------

CalendarListDelegate::CalendarListDelegate(const Theme &theme, CalendarTaskList *list)
    : QStyledItemDelegate(list), _theme(theme), _list(list),
      _style(CalendarListStyle::fromTheme(theme))
{
}

// A heading adds headingGap above it, except on the first row, so the first heading sits flush at
// the top. A task row adds rowSpacing below its card, which paint leaves empty because the card is
// only rowHeight tall.
QSize CalendarListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CalendarListModel *>(index.model());
    const int width = _list->viewport()->width();
    if (!model)
        return {width, _style.rowHeight};
    if (model->isHeading(index.row())) {
        const int gap = index.row() == 0 ? 0 : _style.headingGap;
        return {width, _style.headingHeight + gap};
    }
    return {width, _style.rowHeight + _style.rowSpacing};
}

namespace {
QString timeText(const Task &task)
{
    if (!task.timeFrom)
        return {};
    return QStringLiteral("%1:%2")
        .arg(task.timeFrom->hour, 2, 10, QLatin1Char('0'))
        .arg(task.timeFrom->minute, 2, 10, QLatin1Char('0'));
}
} // namespace

// Computes the room left for the title from the same layout paint uses: it skips the category dot
// on the left and subtracts the time text and loop icon on the right. For example, a 300-wide row
// at x 0 with padding 12 and neither extra gives 12 to 287, a width of 276. The width never goes
// below 0.
QRect CalendarListDelegate::titleRect(const QRect &rowRect, const Task &task) const
{
    const auto *model = _list->listModel();
    QRect card(rowRect.left(), rowRect.top(), rowRect.width(), _style.rowHeight);
    int left = card.left() + _style.padding;
    int right = card.right() - _style.padding;
    if (model->category(task))
        left += _style.dotSize + _style.gap;
    const QString time = timeText(task);
    if (!time.isEmpty())
        right -= QFontMetrics(_theme.font(_style.timeSize)).horizontalAdvance(time) + _style.gap;
    if (task.isRecurring)
        right -= _style.loopSize + _style.gap;
    return QRect(left, card.top(), std::max(0, right - left + 1), card.height());
}

// The number of pixels the title is wider than its room, measured with the same weight-500 font
// paint uses. It is 0 when the title fits.
int CalendarListDelegate::overflow(const QRect &rowRect, const Task &task) const
{
    const int textWidth =
        QFontMetrics(_theme.font(_style.titleSize, 500)).horizontalAdvance(task.title);
    return std::max(0, textWidth - titleRect(rowRect, task).width());
}

void CalendarListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CalendarListModel *>(index.model());
    if (!model)
        return;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int r = index.row();
    if (model->isHeading(r)) {
        const QDate day = model->row(r).day;
        const int gap = r == 0 ? 0 : _style.headingGap;
        p.setFont(_theme.font(_style.headingSize, 600));
        // The heading takes the primary colour for days the model highlights and grey otherwise.
        p.setPen(model->isHighlighted(day) ? _style.primary : _style.grey);
        p.drawText(option.rect.adjusted(4, gap, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   model->headingText(day));
        p.restore();
        return;
    }
    const Task task = model->task(r);
    // This includes occurrences done here, which taskOf hands back as copies marked done.
    const bool done = task.status == TaskStatus::done;
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), _style.rowHeight);
    QPainterPath shape;
    // The shadow has the same shape as the card but sits 1 px lower, so only a 1 px band shows
    // under it. Done cards get no shadow and use the done fill.
    shape.addRoundedRect(QRectF(card).adjusted(1, 0.5, -1, -1.5), _style.radius, _style.radius);
    if (!done) {
        QPainterPath shadow;
        shadow.addRoundedRect(QRectF(card).adjusted(1, 1.5, -1, -0.5), _style.radius,
                              _style.radius);
        p.fillPath(shadow, _style.shadow);
    }
    p.fillPath(shape, done ? _style.doneFill : _style.cardFill);
    if (option.state & QStyle::State_HasFocus) {
        p.setPen(QPen(_style.primary, 2));
        p.drawPath(shape);
    }

    int x = card.left() + _style.padding;
    const int cy = card.center().y();
    if (const TaskCategory *category = model->category(task)) {
        p.setPen(Qt::NoPen);
        p.setBrush(done ? _style.grey : category->colorTitle);
        p.drawEllipse(QRectF(x, cy - _style.dotSize / 2.0 + 0.5, _style.dotSize, _style.dotSize));
    }
    const QRect titleRoom = titleRect(option.rect, task);
    const QFont titleFont = _theme.font(_style.titleSize, 500);
    p.setFont(titleFont);
    p.setPen(done ? _style.mutedText : _style.text);
    // While a title scrolls, the whole title is drawn at full width, shifted left by the
    // animation's value and clipped to the title's room. Otherwise it is cut off with an ellipsis.
    if (_list->isMarqueeOn(r)) {
        p.save();
        p.setClipRect(titleRoom);
        const int width = QFontMetrics(titleFont).horizontalAdvance(task.title);
        p.drawText(QRectF(titleRoom.left() - _list->marqueeOffset(r), titleRoom.top(), width + 2,
                          titleRoom.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, task.title);
        p.restore();
    } else {
        p.drawText(
            titleRoom, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(titleFont).elidedText(task.title, Qt::ElideRight, titleRoom.width()));
    }
    // Items on the right are placed right to left, first the time and then the loop icon to its
    // left, in the same order titleRect subtracts them.
    int right = card.right() - _style.padding;
    const QString time = timeText(task);
    if (!time.isEmpty()) {
        const QFont timeFont = _theme.font(_style.timeSize);
        const int w = QFontMetrics(timeFont).horizontalAdvance(time);
        p.setFont(timeFont);
        p.setPen(_style.grey);
        p.drawText(QRect(right - w + 1, card.top(), w, card.height()),
                   Qt::AlignRight | Qt::AlignVCenter, time);
        right -= w + _style.gap;
    }
    if (task.isRecurring) {
        MaterialIcons::paint(
            p, QRectF(right - _style.loopSize + 1, card.top(), _style.loopSize, card.height()),
            QStringLiteral("loop"), _style.loop, _style.loopSize);
    }
    p.restore();
}

// --- list ------------------------------------------------------------------------------------

CalendarTaskList::CalendarTaskList(const Theme &theme, Clock &clock, QWidget *parent)
    : QListView(parent), _clock(clock), _model(new CalendarListModel(this)),
      _delegate(new CalendarListDelegate(theme, this)), _style(CalendarListStyle::fromTheme(theme))
{
    setObjectName(QStringLiteral("calendarTaskList"));
    setModel(_model);
    setItemDelegate(_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    // Rows are laid out a batch at a time, so a month of thousands of rows opens at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(100);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

void CalendarTaskList::setBottomRoom(int room)
{
    _bottomRoom = room;
    // Rows stop above the room: the last one scrolls up clear of what stands there.
    setViewportMargins(0, 0, 0, room);
}

void CalendarTaskList::applyStyle(const CalendarListStyle &style)
{
    _style = style;
    _delegate->setStyle(style);
    viewport()->update();
}

void CalendarTaskList::setContent(CalendarEventMap map, const QList<QDate> &days,
                                  const QHash<QString, TaskCategory> *categories,
                                  const QLocale &locale, const QDate &today, const QDate &selected)
{
    _model->setContent(std::move(map), days, categories, locale, today, selected);
    // With no title scrolls running there is nothing to prune, so the key scan is skipped.
    if (_marquees.isEmpty())
        return;
    // A row that went away takes its title's scroll with it.
    QSet<QString> present;
    for (int r = 0; r < _model->rowCount(); ++r) {
        if (!_model->isHeading(r))
            present.insert(_model->rowKey(r));
    }
    // Any scroll whose day-and-task key no longer matches a row is deleted, which also stops its
    // repaints.
    for (auto it = _marquees.begin(); it != _marquees.end();) {
        if (present.contains(it.key())) {
            ++it;
        } else {
            delete it.value();
            it = _marquees.erase(it);
        }
    }
}

bool CalendarTaskList::isMarqueeOn(int row) const
{
    return row >= 0 && row < _model->rowCount() && !_model->isHeading(row) &&
           _marquees.contains(_model->rowKey(row));
}

ClockAnimation *CalendarTaskList::marqueeAnimation(int row) const
{
    if (row < 0 || row >= _model->rowCount() || _model->isHeading(row))
        return nullptr;
    return _marquees.value(_model->rowKey(row), nullptr);
}

qreal CalendarTaskList::marqueeOffset(int row) const
{
    const ClockAnimation *animation = marqueeAnimation(row);
    return animation ? animation->value() : 0;
}

void CalendarTaskList::_toggleMarquee(int row)
{
    if (row < 0 || row >= _model->rowCount() || _model->isHeading(row))
        return;
    const QString key = _model->rowKey(row);
    // take removes the entry, so a second toggle on the same row finds nothing and starts a new
    // scroll.
    if (ClockAnimation *running = _marquees.take(key)) {
        // Off: the title jumps back to its start.
        delete running;
        viewport()->update();
        return;
    }
    auto *animation = new ClockAnimation(_clock, this);
    _marquees.insert(key, animation);
    // Each step of the animation repaints the viewport, and paint reads the new offset through
    // marqueeOffset.
    connect(animation, &ClockAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // After the next frame, once the row has its width.
    QTimer::singleShot(0, animation, [this, key] { _startScroll(key); });
    viewport()->update();
}

void CalendarTaskList::_startScroll(const QString &key)
{
    ClockAnimation *animation = _marquees.value(key, nullptr);
    if (!animation)
        return;
    int row = -1;
    // The row is looked up by key because the rows may have changed between the toggle and this
    // call.
    for (int r = 0; r < _model->rowCount() && row < 0; ++r) {
        if (!_model->isHeading(r) && _model->rowKey(r) == key)
            row = r;
    }
    if (row < 0)
        return;
    const QRect rect = visualRect(_model->index(row));
    // When the row has no width yet, the viewport's width stands in for it.
    const QRect rowRect(0, 0, rect.width() > 0 ? rect.width() : viewport()->width(),
                        _style.rowHeight);
    const int overflow = _delegate->overflow(rowRect, _model->task(row));
    // A title that fits gets no scroll, but its entry stays until the next toggle or a content
    // change that drops it.
    if (overflow <= 0)
        return;
    // The forward run lasts overflow × pixelMs milliseconds, held between minScrollMs and
    // maxScrollMs.
    const int ms = std::clamp(overflow * _style.pixelMs, _style.minScrollMs, _style.maxScrollMs);
    QPointer<ClockAnimation> guard(animation);
    // After the forward run the value equals the overflow, so the return run starts. When the
    // return run ends the value is 0 and the handler returns, so each tap gives exactly one run
    // there and back.
    connect(animation, &ClockAnimation::finished, this, [this, guard, overflow] {
        // Back to the start, once, if the mode is still on (the animation lives while it is).
        if (!guard || guard->value() <= 0)
            return;
        guard->start(overflow, 0, std::chrono::milliseconds(_style.backMs),
                     QEasingCurve(QEasingCurve::OutCubic));
    });
    animation->start(0, overflow, std::chrono::milliseconds(ms));
}

void CalendarTaskList::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class runs first so that the current index updates before the toggle. Only left
    // clicks toggle, and a click on a heading is ignored by _toggleMarquee.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        _toggleMarquee(index.row());
}

void CalendarTaskList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !_model->isHeading(index.row()))
        Q_EMIT editRequested(_model->task(index.row()));
    // The event is taken here without calling the base class, so the view's own double-click
    // handling does not run.
    event->accept();
}

void CalendarTaskList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    const bool onTask = index.isValid() && !_model->isHeading(index.row());
    // Return or Enter on a task edits it, and Space toggles its title scroll. Any other key, or
    // any key on a heading, goes to the list's own navigation.
    if (onTask && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT editRequested(_model->task(index.row()));
        return;
    }
    if (onTask && event->key() == Qt::Key_Space) {
        _toggleMarquee(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace karvo
