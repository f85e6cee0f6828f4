#pragma once

#include "components/ui/rounded_panel.h"
#include "components/ui/ui_language.h"
#include "models/task.h"
#include "theme/tokens.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace karvo {

class IconButton;
class KeyboardFocus;
class Theme;

// How many tasks fall on a day of the strip, and whether a recurring one is among them.
struct DayTaskCount {
    int count = 0;
    bool hasRecurring = false;

    bool operator==(const DayTaskCount &) const = default;
};

struct DateStripStyle {
    int sideMargin = 16;    // the strip from the left and right edges
    int headerGap = 8;      // header row to the panel
    int arrowIconSize = 20; // the week arrows
    double titleSize = 13;  // month title
    int titleWeight = 600;
    int panelRadius = radius::large;
    int panelPadding = 8; // above and below the cells
    int cellWidth = 44;
    int circleSize = 36; // the day number's circle
    double dayNumberSize = 14;
    int dayNumberWeight = 600;
    int countGap = 2; // circle to the count line
    int countLineHeight = 14;
    double countSize = 9;
    int countWeight = 700;
    int loopIconSize = 10;
    int loopGap = 1; // count to the loop mark
    int nameGap = 1; // count line to the weekday name
    double nameSize = 10;
    int nameWeight = 500;
    int focusRadius = radius::medium;
    int fillMs = 200; // selection fill animation
    QColor panel;     // distinct from the window background
    QColor title;
    QColor arrow;
    QColor accent;
    QColor onAccent;
    QColor grey;
    QColor loop; // the recurring mark, amber

    static DateStripStyle fromTheme(const Theme &theme);
};

// Every text of the strip in one language.
struct DateStripTexts {
    QString previousWeek;
    QString nextWeek;
    QString noTasks;
    QString hasRecurring; // description of a day with a recurring task

    // "1 task", "2 tasks"; "1 задача", "2 задачи", "5 задач".
    QString taskCount(int count, UiLanguage language) const;

    static const DateStripTexts &of(UiLanguage language);
};

// One day of the strip: the day number in a circle (filled while selected), the task count
// with the recurring mark, the short weekday name. A button named by its full date and
// count; checked while its day is selected. A click only emits: the strip's owner selects.
class DateStripCell : public QAbstractButton {
    Q_OBJECT
public:
    DateStripCell(const Theme &theme, QWidget *parent = nullptr);

    QDate date() const { return _date; }
    DayTaskCount dayCount() const { return _count; }
    QString weekdayName() const { return _weekdayName; }
    bool isToday() const { return _today; }
    // 0 (unselected) … 1 (selected) while the fill animates.
    qreal fillProgress() const { return _fill; }
    bool isAnimating() const;

    void setDay(const QDate &date, const DayTaskCount &count, const QString &weekdayName,
                bool today);
    // Selection as the owner sets it; animated when the cell is on screen.
    void setSelected(bool selected);
    void setStyle(const DateStripStyle &style);

    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    KeyboardFocus *_focus;
    QVariantAnimation *_fillAnimation;
    DateStripStyle _style;
    QDate _date;
    DayTaskCount _count;
    QString _weekdayName;
    bool _today = false;
    qreal _fill = 0;
};

// The rounded panel under the cells; it takes presses so that a drag that starts between
// the cells still reaches the strip.
class DateStripPanel : public RoundedPanel {
    Q_OBJECT
public:
    using RoundedPanel::RoundedPanel;
    void setStyle(const DateStripStyle &style);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// One week, Monday to Sunday, as a row of day cells under the month's name. Each cell shows
// how many tasks fall on its day (recurring tasks walked up to the week), with a loop mark
// when one of them recurs. A click on a day emits daySelected; the arrows, a swipe over the
// cells, or Left/Right past the ends move to the previous or next week without touching the
// selection. A new selected date (another instant) brings its week back.
class DateStrip : public QWidget {
    Q_OBJECT
public:
    // Horizontal speed, in logical pixels per second, that a drag must exceed to turn the week.
    static constexpr double kSwipeVelocity = 100;

    explicit DateStrip(const Theme &theme, Clock &clock = Clock::system(),
                       QWidget *parent = nullptr);
    ~DateStrip() override;

    QDateTime selectedDate() const { return _selectedDate; }
    // The day that is selected. Another instant than the current one shows its week.
    void setSelectedDate(const QDateTime &date);
    // Every task of the account, for the per-day counts, and the occurrences of series
    // completed today (TaskProvider::doneOccurrences), which count on their days.
    void setTasks(QList<Task> tasks, DoneOccurrences doneOccurrences = {});
    const QList<Task> &tasks() const { return _tasks; }

    QDateTime weekStart() const { return _weekStart; }
    // _weekStart plus 0 to 6 days, with its time of day.
    QList<QDateTime> weekDays() const;
    QString monthTitle() const;

    DateStripCell *cell(int index) const { return _cells.value(index); }
    IconButton *previousWeekButton() const { return _prevButton; }
    IconButton *nextWeekButton() const { return _nextButton; }
    QWidget *panel() const { return _panel; }
    QLabel *titleLabel() const { return _title; }

    // date minus (weekday − 1) days, Monday = 1: the Monday of its week at the same time of day.
    static QDateTime _getWeekStart(const QDateTime &date);
    // Same year, month and day (local dates).
    static bool _isSameDay(const QDateTime &a, const QDateTime &b);
    // The per-day counts of the displayed week: only days with at least one task.
    QMap<QDate, DayTaskCount> _buildDayCounts() const;
    // The same for any week (its Monday): tasks with a due date and not in the trash, whatever
    // their status; a recurring task counts on each of its occurrences within the week.
    static QMap<QDate, DayTaskCount> dayCounts(const QList<Task> &tasks, const QDate &monday,
                                               const DoneOccurrences &doneOccurrences = {});
    void _prevWeek();
    void _nextWeek();

    enum class SwipeAction { none, previousWeek, nextWeek };
    // What a horizontal drag that ends at `velocity` px/s does: right faster than
    // kSwipeVelocity turns back a week, left faster turns forward, anything slower nothing.
    static SwipeAction swipeActionFor(double velocity);
    void _onSwipeEnd(double velocity);

    // "Октябрь 2025": the stand-alone month name ("LLLL yyyy") with a capital first letter.
    static QString monthTitleFor(const QDate &day, UiLanguage language);
    // The short weekday names ("E") of 6 to 12 January 2025, Monday first.
    static QStringList weekdayNames(UiLanguage language);
    // "Monday, 6 January 2025, 2 tasks".
    static QString cellName(const QDate &date, int count, UiLanguage language);

Q_SIGNALS:
    // A day was clicked (or chosen with Enter/Space): its date with _weekStart's time of day.
    void daySelected(const QDateTime &day);
    void weekChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct DragSample {
        double x;
        quint64 time;
    };

    void _applyTheme();
    void _retranslate();
    // Puts days, counts and names into the cells and the month into the title.
    void _refresh();
    void _updateSelection();
    void _moveWeek(int days);
    bool _handleCellKey(int index, QKeyEvent *event);
    bool _handleDrag(QWidget *watched, QEvent *event);
    double _releaseVelocity(quint64 releaseTime) const;

    const Theme &_theme;
    Clock &_clock;
    DateStripStyle _style;
    QDateTime _selectedDate;
    QDateTime _weekStart;
    QList<Task> _tasks;
    DoneOccurrences _doneOccurrences;
    QLabel *_title;
    IconButton *_prevButton;
    IconButton *_nextButton;
    DateStripPanel *_panel;
    QList<DateStripCell *> _cells;

    // The drag in progress over the panel.
    bool _pressed = false;
    QWidget *_pressTarget = nullptr; // compared only, never dereferenced
    bool _dragging = false;
    QPointF _pressPos;
    QList<DragSample> _samples;
};

} // namespace karvo
