#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace karvo {

// One row of a lazy list: a key that names what it shows (a task or note id) and the kind of
// widget that draws it.
struct LazyRow {
    QString key;
    int kind = 0;
};

// A vertical list that may hold thousands of rows but has widgets only for the rows in and
// near the enclosing scroll area's view. Widgets are made by `create` for a kind, bound to a
// row by `bind`, and reused as the view moves. Row heights are measured when a row is shown
// (heightForWidth, else the size hint) and estimated from the first widget of each kind until
// then. A widget asked to lay itself out again (a card that unfolds) makes its row follow.
// Tab, Backtab and the accessibility tree visit the rows in view in row order however their
// widgets were reused; Up and Down on a focused row move to the neighbouring row. A row that
// holds the focus keeps its widget while it scrolls out of view.
class LazyList : public QWidget {
    Q_OBJECT
public:
    using Create = std::function<QWidget *(int kind, QWidget *parent)>;
    using Bind = std::function<void(QWidget *widget, int row)>;

    LazyList(Create create, Bind bind, QWidget *parent = nullptr);
    ~LazyList() override;

    void setRows(QList<LazyRow> rows);
    const QList<LazyRow> &rows() const { return _rows; }
    void setSpacing(int spacing);
    void setMargins(QMargins margins);
    QMargins margins() const { return _margins; }
    // How far beyond the view rows have widgets, above and below, in views (half by default).
    void setPrefetch(qreal views);
    // Forgets measured heights (a look or text-size change) and lays out again.
    void remeasure();
    // Binds the rows in view again (their data changed but their keys did not).
    void rebind();

    // The widget of a row when it has one now.
    QWidget *widgetFor(int row) const;
    // Widgets bound to rows now, by row.
    QList<QWidget *> liveWidgets() const;
    // How many widgets were ever created.
    int createdWidgets() const { return _created; }
    QRect rowRect(int row) const;
    // The row whose band (the row and the spacing below it) holds y, or -1 without rows.
    int rowAt(int y) const;
    // How many layout passes ran (for tests that hold an idle list to doing nothing).
    int layoutPasses() const { return _passes; }

    // Lays the rows in view out now (normally done on the next turn of the event loop).
    void layoutNow() { _layoutRows(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Lays out on the next turn of the event loop (once however often it is asked).
    void _scheduleLayout();
    // The height of a row of a kind not measured yet: that of the first widget of the kind
    // measured.
    virtual int _estimatedHeight(int kind) const;
    // After a pass that moved or resized a row (for what a subclass paints beside them).
    virtual void _rowsMoved() {}

private:
    void _attachToScrollArea();
    void _layoutRows();
    void _updateHeight();
    int _rowWidth() const;
    int _heightOf(int row) const;
    int _measure(QWidget *widget) const;
    QRect _wantedRect() const;
    QWidget *_take(int row);
    int _focusedRow() const;
    void _orderRows();
    bool _focusRow(int row, Qt::FocusReason reason);

    Create _create;
    Bind _bind;
    QList<LazyRow> _rows;
    int _spacing = 8;
    QMargins _margins;
    qreal _prefetch = 0.5;
    QHash<QString, int> _heights; // by key
    QHash<int, int> _estimates;   // by kind
    QList<int> _tops;
    QHash<int, QWidget *> _live;   // by row
    QHash<QWidget *, int> _kindOf; // every widget made
    QHash<int, QList<QWidget *>> _spare;
    int _created = 0;
    int _passes = 0;
    bool _layoutQueued = false;
    bool _inLayout = false;
    QPointer<QScrollArea> _scrollArea;
};

} // namespace karvo
