#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QWidget>

#include <functional>

namespace karvo {

class IconButton;
class KeyboardFocus;
class Theme;

// Sizes and colours of the month grid.
struct MonthCalendarStyle {
    int headerHeight = 44;
    int weekdayHeight = 28;
    int cellHeight = 58;
    int dayDiameter = 34;
    int dayTop = 3;
    int badgeSize = 16;
    int badgeBottom = 4;  // above the cell's bottom edge
    int badgePadding = 4; // each side of a count wider than the badge
    int loopSize = 13;
    int loopGap = 2;
    double titleSize = 16;
    double weekdaySize = 12;
    double daySize = 14;
    double badgeTextSize = 10;
    qreal todayFill = 0.15;
    qreal outsideOpacity = 0.4;
    int focusInsetH = 2;
    int focusInsetV = 1;
    int focusRadius = radius::chip;
    QColor primary;
    QColor onPrimary;
    QColor text;
    QColor grey;
    QColor badgeFill;
    QColor badgeText;
    QColor badgeBorder;
    QColor loop;

    int height() const { return headerHeight + weekdayHeight + 6 * cellHeight; }
    static MonthCalendarStyle fromTheme(const Theme &theme);
};

// What the grid shows under a day: the number of tasks and whether one of them repeats.
struct DayMarker {
    int count = 0;
    bool recurring = false;
};

// A month of days in six weeks that start on Sunday, with the neighbouring months' days
// faded, today and the selected day circled, and a marker under each day with tasks.
// Clicking a day (or Return on the keyboard's day) emits `dayClicked`; the chevrons (and
// Page Up / Page Down) emit `pageChanged` with the first day of the new month. Days outside
// the range cannot be chosen.
class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    MonthCalendar(const Theme &theme, QWidget *parent = nullptr);

    void setRange(const QDate &first, const QDate &last);
    void setCalendarLocale(const QLocale &locale);
    void setMonth(const QDate &focusedDay);
    void setSelectedDay(const QDate &day);
    void setToday(const QDate &day);
    void setMarkers(std::function<DayMarker(const QDate &)> markers);
    void setNavigationNames(const QString &previous, const QString &next);

    QDate focusedDay() const { return _focused; }
    QDate selectedDay() const { return _selected; }
    // The first day shown (a Sunday on or before the first of the month).
    QDate firstShownDay() const;
    // The rectangle of a shown day, or an empty one.
    QRect dayRect(const QDate &day) const;
    QString title() const;
    IconButton *previousButton() const { return _previous; }
    IconButton *nextButton() const { return _next; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dayClicked(const QDate &day);
    void pageChanged(const QDate &firstOfMonth);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QDate _dayAt(const QPoint &pos) const;
    bool _inRange(const QDate &day) const;
    void _turnPage(int months);
    void _moveCursor(int days);
    void _updateAccessibleText();
    void _applyTheme();

    const Theme &_theme;
    MonthCalendarStyle _style;
    QLocale _locale;
    QDate _first;
    QDate _last;
    QDate _focused;
    QDate _selected;
    QDate _today;
    QDate _cursor; // the day the keyboard is on
    std::function<DayMarker(const QDate &)> _markers;
    IconButton *_previous;
    IconButton *_next;
    KeyboardFocus *_focus;
};

} // namespace karvo
