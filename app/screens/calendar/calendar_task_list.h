#pragma once

#include "models/category.h"
#include "screens/calendar/calendar_events.h"
#include "theme/tokens.h"
#include "utils/clock.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QLocale>
#include <QStyledItemDelegate>

namespace karvo {

class ClockAnimation;
class Theme;

struct CalendarListStyle {
    int headingHeight = 30;
    int headingGap = 14; // above every heading but the first
    int rowHeight = 46;
    int rowSpacing = 6;
    int radius = radius::medium;
    int padding = 12;
    int dotSize = 8;
    int gap = 8;
    int loopSize = 16;
    double headingSize = 13;
    double titleSize = 14;
    double timeSize = 12;
    qreal shadowAlpha = 0.06;
    int pixelMs = 30; // marquee: milliseconds per pixel of overflow
    int minScrollMs = 1000;
    int maxScrollMs = 8000;
    int backMs = 500;
    QColor primary;
    QColor grey;
    QColor text;
    QColor mutedText;
    QColor cardFill;
    QColor doneFill;
    QColor shadow;
    QColor loop;

    static CalendarListStyle fromTheme(const Theme &theme);
};

// The month's tasks grouped by day: a heading row per day, then a row per task of that day.
class CalendarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QDate day;
        int slot = -1; // the task's place in the day's list; -1 for the heading
    };

    explicit CalendarListModel(QObject *parent = nullptr);

    void setContent(CalendarEventMap map, const QList<QDate> &days,
                    const QHash<QString, TaskCategory> *categories, const QLocale &locale,
                    const QDate &today, const QDate &selected);

    const Row &row(int r) const { return _rows.at(r); }
    bool isHeading(int r) const { return _rows.at(r).slot < 0; }
    Task task(int r) const;
    const TaskCategory *category(const Task &task) const;
    // "7 March, Friday".
    QString headingText(const QDate &day) const;
    bool isHighlighted(const QDate &day) const { return day == _today || day == _selected; }
    // A key that stays with a task's row across rebuilds: the day and the task's id.
    QString rowKey(int r) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    CalendarEventMap _map;
    QList<Row> _rows;
    const QHash<QString, TaskCategory> *_categories = nullptr;
    QLocale _locale;
    QDate _today;
    QDate _selected;
};

class CalendarTaskList;

// Paints the day headings and the task rows (dot, title, loop, start time).
class CalendarListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CalendarListDelegate(const Theme &theme, CalendarTaskList *list);

    void setStyle(const CalendarListStyle &style) { _style = style; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The room of a row's title, and how far its text runs past it (0 when it fits).
    QRect titleRect(const QRect &rowRect, const Task &task) const;
    int overflow(const QRect &rowRect, const Task &task) const;

private:
    const Theme &_theme;
    CalendarTaskList *_list;
    CalendarListStyle _style;
};

// The list under the calendar. A click on a task row switches its scrolling title on or off
// (a title that does not fit then runs to its end and back); a double click, or Return,
// opens the task.
class CalendarTaskList : public QListView {
    Q_OBJECT
public:
    CalendarTaskList(const Theme &theme, Clock &clock, QWidget *parent = nullptr);

    CalendarListModel *listModel() const { return _model; }
    CalendarListDelegate *listDelegate() const { return _delegate; }
    void setContent(CalendarEventMap map, const QList<QDate> &days,
                    const QHash<QString, TaskCategory> *categories, const QLocale &locale,
                    const QDate &today, const QDate &selected);
    void applyStyle(const CalendarListStyle &style);
    // Empty room below the last row, where a floating button may stand.
    void setBottomRoom(int room);
    int bottomRoom() const { return _bottomRoom; }

    // The scrolling-title mode of a row.
    void _toggleMarquee(int row);
    bool isMarqueeOn(int row) const;
    qreal marqueeOffset(int row) const;
    ClockAnimation *marqueeAnimation(int row) const;

Q_SIGNALS:
    void editRequested(const Task &task);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _startScroll(const QString &key);

    Clock &_clock;
    CalendarListModel *_model;
    CalendarListDelegate *_delegate;
    CalendarListStyle _style;
    QHash<QString, ClockAnimation *> _marquees; // by row key; present while the mode is on
    int _bottomRoom = 0;
};

} // namespace karvo
