/*
 * Lays out a stack of pages itself rather than through a layout. Each shown page gets the column
 * width clamped to its own minimum and maximum, and its height from heightForWidth at that width.
 * It is then centred in the room left between a fixed margin above and below. Size hints and
 * heightForWidth report the largest shown page plus both margins, so the enclosing scroll area can
 * size the column to fit. _place runs on resize, on show and on each layout request.
 */
#include "screens/auth/page_column.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace karvo {

PageColumn::PageColumn(int verticalMargin, QWidget *parent)
    : QWidget(parent), _margin(verticalMargin)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PageColumn::addPage(QWidget *page)
{
    page->setParent(this);
    _pages.append(page);
    updateGeometry();
}

int PageColumn::_pageWidth(const QWidget *page, int width) const
{
    // A page fixed at 340 wide (minimum and maximum both 340) gets 340 at any column width.
    // std::clamp requires the page's minimum width not to exceed its maximum.
    return std::clamp(width, page->minimumWidth(), page->maximumWidth());
}

int PageColumn::_pageHeight(const QWidget *page, int width) const
{
    const int pageWidth = _pageWidth(page, width);
    const int height =
        page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
    // Never below the page's minimum size hint, so a page whose heightForWidth reports too little
    // is not squeezed.
    return std::max(height, page->minimumSizeHint().height());
}

QSize PageColumn::sizeHint() const
{
    QSize size(0, 0);
    for (const QWidget *page : _pages) {
        if (!page->isHidden())
            size = size.expandedTo(page->sizeHint());
    }
    return {size.width(), size.height() + 2 * _margin};
}

QSize PageColumn::minimumSizeHint() const
{
    QSize size(0, 0);
    for (const QWidget *page : _pages) {
        if (!page->isHidden())
            size = size.expandedTo(page->minimumSizeHint());
    }
    return {size.width(), size.height() + 2 * _margin};
}

int PageColumn::heightForWidth(int width) const
{
    int height = 0;
    for (const QWidget *page : _pages) {
        if (!page->isHidden())
            height = std::max(height, _pageHeight(page, width));
    }
    return height + 2 * _margin;
}

void PageColumn::_place()
{
    for (QWidget *page : _pages) {
        if (page->isHidden())
            continue;
        const int w = _pageWidth(page, width());
        const int h = _pageHeight(page, width());
        // This is the room left after both margins. It is zero when the page is taller than the
        // column; the page then starts at the top margin and the scroll area scrolls.
        const int free = std::max(height() - 2 * _margin - h, 0);
        // In a column 800 high with margin 40 and a page 500 high, free is 220 and the page's top
        // is 40 + 110 = 150. An odd free of 221 rounds up to 40 + 111.
        page->setGeometry((width() - w) / 2, _margin + (free + 1) / 2, w, h);
    }
}

void PageColumn::layOutNow()
{
    // The enclosing scroll area sizes the column to the pages' height first (this column
    // sits in its viewport); then each layout places its children, outer ones before inner
    // ones (findChildren lists a parent before its children).
    QEvent request(QEvent::LayoutRequest);
    // sendEvent delivers synchronously, so event() runs updateGeometry and _place before the
    // scroll area is asked to resize the column.
    QCoreApplication::sendEvent(this, &request);
    if (QWidget *viewport = parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(viewport->parentWidget()))
            QCoreApplication::sendEvent(scroll, &request);
    }
    for (QWidget *page : std::as_const(_pages)) {
        if (page->isHidden())
            continue;
        if (page->layout())
            page->layout()->activate();
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (child->layout())
                child->layout()->activate();
        }
    }
}

bool PageColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A page changed its size or was shown or hidden.
        updateGeometry();
        _place();
        break;
    case QEvent::Show:
        // Pages may have changed while the column was hidden.
        _place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PageColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

} // namespace karvo
