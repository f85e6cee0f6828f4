#include "components/lazy_list.h"

#include "components/ui/scroll_area.h"

#include <QEvent>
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
    return _estimates.value(r.kind, 60);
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
    // Half a view of margin above and below, so that a short scroll finds its rows made.
    return view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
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

    // Rows out of the band give their widgets back.
    for (auto it = _live.begin(); it != _live.end();) {
        if (it.key() < firstRow || it.key() >= lastRow || it.key() >= _rows.size()) {
            it.value()->hide();
            _spare[_kindOf.value(it.value())].append(it.value());
            it = _live.erase(it);
        } else {
            ++it;
        }
    }

    const int w = _rowWidth();
    bool changed = false;
    for (int row = firstRow; row < lastRow; ++row) {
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
    for (int row = firstRow; row < lastRow; ++row) {
        QWidget *widget = _live.value(row);
        widget->setGeometry(_margins.left(), _tops.at(row), w, _heightOf(row));
        widget->show();
    }
    _inLayout = false;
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
