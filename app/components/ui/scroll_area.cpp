/*
 * Gives every ScrollArea an accessibility interface whose child list is rebuilt from what is shown
 * at each query, so a stale index yields null. A factory, installed once by the first ScrollArea
 * constructed, returns that interface only for objects whose class name is exactly ScrollArea. It
 * returns null for anything else, which leaves those objects to other factories. A helper also
 * hooks a widget to the vertical scrolling and viewport events of the nearest QScrollArea around
 * it.
 */
#include "components/ui/scroll_area.h"

#include <QAccessibleWidget>
#include <QScrollBar>

namespace karvo {

namespace {

// Qt's own interface for scroll areas, with every child index checked: the viewport, then
// the containers of the visible scroll bars, then a visible corner widget.
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    // The list is rebuilt on every call, so the count matches the list that child() and
    // indexOfChild() see at that same moment.
    int childCount() const override { return int(_children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList children = _children();
        // An index out of range returns null here instead of reading past the list.
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        // indexOf gives -1 for a widget not in the list, and also for an object that is not a
        // widget, because the cast then yields null.
        return int(_children().indexOf(qobject_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The first rectangle that contains the point wins, in list order: viewport, then scroll
        // bar containers, then the corner widget.
        for (QWidget *w : _children()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            if (iface && iface->isValid() && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }

private:
    QWidgetList _children() const
    {
        QWidgetList children;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(object());
        if (!area)
            return children;
        if (QWidget *viewport = area->viewport())
            children.append(viewport);
        for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            // The bar's parent widget, its container, is listed in place of the bar itself, and
            // only while the bar is visible.
            if (bar && bar->isVisible() && bar->parentWidget())
                children.append(bar->parentWidget());
        }
        QWidget *corner = area->cornerWidget();
        if (corner && corner->isVisible())
            children.append(corner);
        return children;
    }
};

QAccessibleInterface *scrollAreaAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(ScrollArea::staticMetaObject.className()) &&
        object->isWidgetType())
        return new ScrollAreaAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // A function-local static runs its initializer only once, on the first construction, however
    // many scroll areas are made after it.
    static const bool installed = [] {
        QAccessible::installFactory(scrollAreaAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // The set-up every view wants: no frame, content as wide as the area, no horizontal bar.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QScrollArea *followEnclosingScrollArea(QWidget *widget, const std::function<void()> &onScroll)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // With the widget as context object, the connection is dropped when the widget is
            // destroyed.
            QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, widget,
                             onScroll);
            // The widget must handle the viewport's events in its own eventFilter, and the filter
            // is never removed here.
            area->viewport()->installEventFilter(widget);
            return area;
        }
    }
    return nullptr;
}

} // namespace karvo
