#pragma once

#include <QScrollArea>

namespace karvo {

// The scroll area every view uses in place of QScrollArea: the same widget, with an
// accessibility interface that survives its scroll bars coming and going.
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

} // namespace karvo
