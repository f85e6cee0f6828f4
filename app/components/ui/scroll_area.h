#pragma once

#include <QScrollArea>

#include <functional>

namespace karvo {

// The scroll area every view uses in place of QScrollArea: the same widget, set up as the
// views want it (no frame, the content resized to the area's width, no horizontal scroll
// bar), with an accessibility interface that survives its scroll bars coming and going.
//
// Qt 6.4 exposes a scroll area to assistive technology as its viewport followed by the
// scroll bars that are visible at that moment, and answers a child index beyond that list by
// reading past its end. A scroll bar shows or hides whenever the content's height crosses
// the viewport's (a form opens, a page changes), so a screen reader that learnt the child
// count before the change asks for an index that no longer exists, and Qt hands the bridge a
// pointer to no object: the app crashes. Here such an index answers nothing.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);
};

// For a list that lays out only the rows in view: finds the nearest scroll area around
// `widget`, calls `onScroll` whenever it scrolls, and makes `widget` an event filter of its
// viewport (to hear of its resizes). Returns the area, or null when there is none.
QScrollArea *followEnclosingScrollArea(QWidget *widget, const std::function<void()> &onScroll);

} // namespace karvo
