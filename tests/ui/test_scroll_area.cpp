// The kit's scroll area as assistive technology sees it: the viewport and the visible scroll
// bars, and nothing (rather than a pointer to no object) for an index past them.
#include "components/ui/scroll_area.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace karvo;

class TestScrollArea : public QObject {
    Q_OBJECT

    std::unique_ptr<ScrollArea> area;
    QPointer<QLabel> content;

    void start()
    {
        area = std::make_unique<ScrollArea>();
        content = new QLabel(QStringLiteral("content"));
        area->setWidget(content);
        area->resize(300, 300);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    }

    // Content taller or shorter than the viewport; the vertical scroll bar follows.
    void setTall(bool tall)
    {
        content->setMinimumHeight(tall ? 1000 : 10);
        QTRY_COMPARE(area->verticalScrollBar()->isVisible(), tall);
    }

    QAccessibleInterface *accessible() const
    {
        return QAccessible::queryAccessibleInterface(area.get());
    }

private Q_SLOTS:
    void cleanup() { area.reset(); }

    // The set-up the views used to repeat: no frame, the content as wide as the area, and no
    // horizontal scroll bar however wide the content asks to be.
    void setUpAsTheViewsWantIt()
    {
        start();
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QTRY_COMPARE(content->width(), area->viewport()->width());
        content->setMinimumWidth(1000);
        QTRY_COMPARE(content->width(), 1000);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
    }

    void childrenAreTheViewportAndTheVisibleScrollBar()
    {
        start();
        setTall(true);
        QAccessibleInterface *iface = accessible();
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Client);
        QCOMPARE(iface->childCount(), 2);
        QCOMPARE(iface->child(0)->object(), area->viewport());
        QCOMPARE(iface->child(1)->object(), area->verticalScrollBar()->parentWidget());
        QCOMPARE(iface->indexOfChild(iface->child(1)), 1);
        QCOMPARE(iface->indexOfChild(accessible()), -1);

        setTall(false);
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->object(), area->viewport());
    }

    // A reader that counted the children while the scroll bar showed asks for the second
    // one after it hid; any index out of range answers nothing.
    void indexPastTheChildrenAnswersNothing_data()
    {
        QTest::addColumn<bool>("tall");
        QTest::newRow("scroll bar shown") << true;
        QTest::newRow("scroll bar hidden after it showed") << false;
    }
    void indexPastTheChildrenAnswersNothing()
    {
        QFETCH(bool, tall);
        start();
        setTall(true);
        setTall(tall);
        QAccessibleInterface *iface = accessible();
        const int count = iface->childCount();
        QCOMPARE(count, tall ? 2 : 1);
        for (int index : {-1, count, count + 1, count + 10})
            QVERIFY2(!iface->child(index), qPrintable(QString::number(index)));
    }

    void childAtFindsTheViewport()
    {
        start();
        setTall(true);
        QAccessibleInterface *iface = accessible();
        const QPoint inViewport = area->viewport()->mapToGlobal(QPoint(5, 5));
        QAccessibleInterface *hit = iface->childAt(inViewport.x(), inViewport.y());
        QVERIFY(hit);
        QCOMPARE(hit->object(), area->viewport());
        const QPoint outside = area->mapToGlobal(QPoint(-50, -50));
        QVERIFY(!iface->childAt(outside.x(), outside.y()));
    }
};

QTEST_MAIN(TestScrollArea)
#include "test_scroll_area.moc"
