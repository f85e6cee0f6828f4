/*
 * Wraps its items into rows. _layOut walks the non-empty items in order, places each at its size
 * hint, and starts a new row when the next item would cross the right edge. setGeometry runs it
 * with apply set, so the items move. heightForWidth runs the same walk without moving anything, so
 * the height reported always matches the placement. sizeHint reports a single row and minimumSize
 * the largest single item. The layout owns its items and deletes them when it is destroyed.
 */
#include "components/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace karvo {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing)
{
    // Margins start at zero rather than the style's default, so the rows sit flush with the
    // parent's edges.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) shortens the list on each pass and returns null once the list is empty, which ends
    // the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    QLayoutItem *item = _items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

int FlowLayout::heightForWidth(int width) const
{
    // The rect's zero height does not matter: _layOut reads only its width to decide where rows
    // wrap.
    return _layOut(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything; the real height comes from heightForWidth.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing goes before every item but the first: hints 40 and 60 with spacing 8 give a
        // width of 108.
        width += hint.width() + (shown++ ? _hSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _layOut(rect, true);
}

int FlowLayout::_layOut(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool any = false;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A row wraps only once it already holds an item, so an item wider than the area still
        // gets a row of its own. right() + 1 is the exclusive edge: in an area from 0 to 99, an
        // item 40 wide at x 60 ends at 100 and still fits.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _vSpacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        // The spacing added after the last item of a row is never tested against the edge, so that
        // item needs no trailing gap.
        x += hint.width() + _hSpacing;
        rowHeight = std::max(rowHeight, hint.height());
        any = true;
    }
    if (!any)
        return m.top() + m.bottom();
    // y is the top of the last row. Two rows 30 high with spacing 8 and no margins give y = 38 and
    // a height of 68.
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace karvo
