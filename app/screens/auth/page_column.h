#pragma once

#include <QList>
#include <QWidget>

namespace karvo {

// The content of a screen's scroll area: pages of a fixed column width, centred side to
// side and top to bottom, with a margin above and below; hidden pages take no room.
//
// A box layout would ask a page for its height at the layout's full width; a page is
// narrower, so its wrapped texts would get too little room and the page would be squeezed.
// Here a page is always measured and placed at its own width.
class PageColumn : public QWidget {
    Q_OBJECT
public:
    explicit PageColumn(int verticalMargin, QWidget *parent = nullptr);

    void addPage(QWidget *page);

    // Qt lays widgets out in later passes of the event loop. Geometry read right after a
    // change (to scroll a widget into view, by assistive technology, by tests) must be the
    // final one: this lays the column and its shown pages out at once.
    void layOutNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _pageWidth(const QWidget *page, int width) const;
    int _pageHeight(const QWidget *page, int width) const;
    void _place();

    int _margin;
    QList<QWidget *> _pages;
};

} // namespace karvo
