#include "components/lazy_list.h"

#include "components/ui/scroll_area.h"

#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace karvo {

namespace {

// Measured heights and live widgets are kept by key and kind.
QString slotKey(const LazyRow &row)
{
    return row.key + QChar(u'\x1f') + QString::number(row.kind);
}

bool isTabStop(const QWidget *w)
{
    // A widget with a focus proxy hands its place to the proxy.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isWindow();
}

// The row widget itself when it takes Tab, then its descendants that do, in the order they
// were made (which is the order they are laid out in every row of this project).
void appendTabStops(QWidget *row, QList<QWidget *> &out)
{
    if (isTabStop(row))
        out.append(row);
    const QList<QWidget *> children = row->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (isTabStop(child))
            out.append(child);
    }
}

// The widget Tab goes to after `w`, leaving aside whether it is shown.
QWidget *nextTabStop(QWidget *w)
{
    for (QWidget *next = w->nextInFocusChain(); next && next != w;
         next = next->nextInFocusChain()) {
        if (isTabStop(next))
            return next;
    }
    return nullptr;
}

} // namespace

LazyList::LazyList(Create create, Bind bind, QWidget *parent)
    : QWidget(parent), _create(std::move(create)), _bind(std::move(bind))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

LazyList::~LazyList() = default;

void LazyList::setRows(QList<LazyRow> rows)
{
    // Keys that moved to another row keep their widget through the layout below.
    QHash<QString, int> kept;
    for (const LazyRow &row : std::as_const(rows)) {
        if (const auto it = _heights.constFind(slotKey(row)); it != _heights.cend())
            kept.insert(slotKey(row), *it);
    }
    _heights = std::move(kept);
    // Live widgets are keyed by row: hand them back so that the layout takes them again by
    // key (a widget bound to the same key keeps its state).
    QHash<QString, QWidget *> byKey;
    for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
        if (it.key() < _rows.size())
            byKey.insert(slotKey(_rows.at(it.key())), it.value());
    }
    _live.clear();
    _rows = std::move(rows);
    for (int row = 0; row < _rows.size() && !byKey.isEmpty(); ++row) {
        if (QWidget *w = byKey.take(slotKey(_rows.at(row))))
            _live.insert(row, w);
    }
    for (QWidget *w : std::as_const(byKey)) {
        w->hide();
        _spare[_kindOf.value(w)].append(w);
    }
    _layoutRows();
}

void LazyList::setSpacing(int spacing)
{
    _spacing = spacing;
    _scheduleLayout();
}

void LazyList::setMargins(QMargins margins)
{
    _margins = margins;
    _scheduleLayout();
}

void LazyList::setPrefetch(qreal views)
{
    _prefetch = views;
    _scheduleLayout();
}

void LazyList::remeasure()
{
    _heights.clear();
    _estimates.clear();
    _scheduleLayout();
}

void LazyList::rebind()
{
    for (auto it = _live.cbegin(); it != _live.cend(); ++it)
        _bind(it.value(), it.key());
    _scheduleLayout();
}

QWidget *LazyList::widgetFor(int row) const
{
    return _live.value(row);
}

QList<QWidget *> LazyList::liveWidgets() const
{
    QList<int> rows = _live.keys();
    std::sort(rows.begin(), rows.end());
    QList<QWidget *> out;
    for (int row : std::as_const(rows))
        out.append(_live.value(row));
    return out;
}

QRect LazyList::rowRect(int row) const
{
    if (row < 0 || row >= _tops.size() - 1)
        return {};
    return QRect(_margins.left(), _tops.at(row), _rowWidth(),
                 _tops.at(row + 1) - _tops.at(row) - _spacing);
}

int LazyList::rowAt(int y) const
{
    if (_rows.isEmpty() || _tops.size() != _rows.size() + 1)
        return -1;
    const auto after = std::upper_bound(_tops.cbegin(), _tops.cend() - 1, y);
    return std::max<int>(0, int(after - _tops.cbegin()) - 1);
}

int LazyList::_rowWidth() const
{
    return std::max(1, width() - _margins.left() - _margins.right());
}

int LazyList::_measure(QWidget *widget) const
{
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(_rowWidth())
                                              : widget->sizeHint().height();
    return std::max(h, 1);
}

int LazyList::_heightOf(int row) const
{
    const LazyRow &r = _rows.at(row);
    if (const auto it = _heights.constFind(slotKey(r)); it != _heights.cend())
        return *it;
    return _estimatedHeight(r.kind);
}

int LazyList::_estimatedHeight(int kind) const
{
    return _estimates.value(kind, 60);
}

void LazyList::_updateHeight()
{
    _tops.resize(_rows.size() + 1);
    int y = _margins.top();
    for (int row = 0; row < _rows.size(); ++row) {
        _tops[row] = y;
        y += _heightOf(row) + _spacing;
    }
    _tops[_rows.size()] = y;
    const int total = _rows.isEmpty() ? 0 : y - _spacing + _margins.bottom();
    if (height() != total)
        setFixedHeight(total);
}

QRect LazyList::_wantedRect() const
{
    if (!_scrollArea || !_scrollArea->viewport())
        return rect();
    QWidget *viewport = _scrollArea->viewport();
    const QPoint topLeft = mapFrom(viewport, QPoint(0, 0));
    const QRect view(topLeft, viewport->size());
    // A margin above and below, so that a short scroll finds its rows made.
    const int margin = int(view.height() * _prefetch);
    return view.adjusted(0, -margin, 0, margin);
}

QWidget *LazyList::_take(int row)
{
    if (QWidget *w = _live.take(row))
        return w;
    QList<QWidget *> &spare = _spare[_rows.at(row).kind];
    if (!spare.isEmpty())
        return spare.takeLast();
    QWidget *w = _create(_rows.at(row).kind, this);
    _kindOf.insert(w, _rows.at(row).kind);
    w->installEventFilter(this);
    ++_created;
    return w;
}

void LazyList::_layoutRows()
{
    if (_inLayout)
        return;
    _inLayout = true;
    _layoutQueued = false;
    ++_passes;
    _updateHeight();
    if (!isVisible()) {
        _inLayout = false;
        return;
    }
    _attachToScrollArea();

    QRect wanted = _wantedRect();
    int firstRow = 0;
    int lastRow = 0;
    auto findBand = [&] {
        const auto first = std::upper_bound(_tops.cbegin(), _tops.cend() - 1, wanted.top());
        firstRow = std::max<int>(0, int(first - _tops.cbegin()) - 1);
        lastRow = firstRow;
        while (lastRow < _rows.size() && _tops.at(lastRow) <= wanted.bottom())
            ++lastRow;
    };
    findBand();

    // Rows out of the band give their widgets back, except the one holding the focus: hiding
    // it would send the focus on and make the scroll area jump back to it.
    const int focused = _focusedRow();
    for (auto it = _live.begin(); it != _live.end();) {
        if (it.key() != focused &&
            (it.key() < firstRow || it.key() >= lastRow || it.key() >= _rows.size())) {
            it.value()->hide();
            _spare[_kindOf.value(it.value())].append(it.value());
            it = _live.erase(it);
        } else {
            ++it;
        }
    }

    const int w = _rowWidth();
    bool changed = false;
    QList<int> shown;
    for (int row = firstRow; row < lastRow; ++row)
        shown.append(row);
    if (focused >= 0 && (focused < firstRow || focused >= lastRow))
        shown.append(focused);
    for (int row : std::as_const(shown)) {
        QWidget *widget = _take(row);
        _bind(widget, row);
        _live.insert(row, widget);
        const int h = _measure(widget);
        const LazyRow &r = _rows.at(row);
        if (!_estimates.contains(r.kind))
            _estimates.insert(r.kind, h);
        const QString key = slotKey(r);
        if (_heights.value(key, -1) != h) {
            _heights.insert(key, h);
            changed = true;
        }
    }
    if (changed)
        _updateHeight();
    bool moved = changed;
    for (int row : std::as_const(shown)) {
        QWidget *widget = _live.value(row);
        const QRect place(_margins.left(), _tops.at(row), w, _heightOf(row));
        if (widget->geometry() != place) {
            widget->setGeometry(place);
            moved = true;
        }
        if (widget->isHidden()) {
            widget->show();
            moved = true;
        }
    }
    _orderRows();
    _inLayout = false;
    if (moved)
        _rowsMoved();
}

int LazyList::_focusedRow() const
{
    QWidget *focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus))
        return -1;
    while (focus->parentWidget() != this)
        focus = focus->parentWidget();
    for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
        if (it.value() == focus && it.key() < _rows.size())
            return it.key();
    }
    return -1;
}

void LazyList::_orderRows()
{
    const QList<QWidget *> ordered = liveWidgets();

    // Assistive technology reads children in the order of the parent's child list.
    QList<QWidget *> current;
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && _live.key(w, -1) >= 0)
            current.append(w);
    }
    if (current != ordered) {
        for (QWidget *w : ordered)
            w->raise();
    }

    // The focus chain: the rows' tab stops in row order, right after the last tab stop
    // that comes before the list (new widgets join the chain at the window's end).
    QList<QWidget *> stops;
    for (QWidget *w : ordered)
        appendTabStops(w, stops);
    if (stops.isEmpty())
        return;
    QWidget *previous = nullptr;
    for (QWidget *w = previousInFocusChain(); w && w != this && !w->isWindow();
         w = w->previousInFocusChain()) {
        if (!isAncestorOf(w) && isTabStop(w)) {
            previous = w;
            break;
        }
    }
    for (QWidget *w : std::as_const(stops)) {
        if (previous && nextTabStop(previous) != w)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool LazyList::_focusRow(int row, Qt::FocusReason reason)
{
    auto reveal = [this, row] {
        if (_scrollArea && _scrollArea->widget() && _scrollArea->widget()->isAncestorOf(this)) {
            const QRect r = rowRect(row);
            const QPoint centre = mapTo(_scrollArea->widget(), r.center());
            _scrollArea->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2);
        }
        _layoutRows();
    };
    reveal();
    QWidget *widget = widgetFor(row);
    if (!widget)
        return false;
    reveal(); // now with the row's measured height
    QList<QWidget *> stops;
    appendTabStops(widget, stops);
    for (QWidget *stop : std::as_const(stops)) {
        if ((stop == widget || stop->isVisibleTo(widget)) && stop->isEnabled()) {
            stop->setFocus(reason);
            return true;
        }
    }
    return false;
}

void LazyList::keyPressEvent(QKeyEvent *event)
{
    const bool up = event->key() == Qt::Key_Up;
    const bool down = event->key() == Qt::Key_Down;
    const int from = _focusedRow();
    if ((up || down) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && from >= 0) {
        const int step = down ? 1 : -1;
        for (int row = from + step; row >= 0 && row < _rows.size(); row += step) {
            if (_focusRow(row, down ? Qt::TabFocusReason : Qt::BacktabFocusReason)) {
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void LazyList::_scheduleLayout()
{
    if (_layoutQueued)
        return;
    _layoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (_layoutQueued)
            _layoutRows();
    });
}

void LazyList::_attachToScrollArea()
{
    if (!_scrollArea)
        _scrollArea = followEnclosingScrollArea(this, [this] { _scheduleLayout(); });
}

void LazyList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _attachToScrollArea();
    _scheduleLayout();
}

void LazyList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) {
        // Heights depend on the width.
        _heights.clear();
        _estimates.clear();
        _scheduleLayout();
    }
}

bool LazyList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A row whose height changed (a card unfolds) moves the rows below; a request that
        // leaves the height as it was changes nothing.
        for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
            if (it.value() != watched || it.key() >= _rows.size())
                continue;
            if (_measure(it.value()) != _heightOf(it.key()))
                _scheduleLayout();
            break;
        }
    }
    if (_scrollArea && watched == _scrollArea->viewport() && event->type() == QEvent::Resize)
        _scheduleLayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace karvo
