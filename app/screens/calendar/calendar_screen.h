#pragma once

#include "components/ui/next_turn_timer.h"
#include "models/category.h"
#include "models/task.h"
#include "screens/calendar/calendar_events.h"
#include "shell/routes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace karvo {

class CalendarTaskList;
class Icon;
class IconButton;
class MonthCalendar;
struct CalendarTexts;

// What the home screen does for the calendar.
struct CalendarCallbacks {
    std::function<void(const QDateTime &day)> openDay;   // show the day's task list
    std::function<void(const QDateTime &day)> addForDay; // add a task on the day
    std::function<void(const Task &task)> edit;          // edit a task
};

// A month calendar with a marker under every day that holds tasks (recurring tasks on each
// of their occurrences), and under it the month's tasks grouped by day. A click selects a
// day; a click on the selected day opens its task list.
class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    CalendarScreen(const ViewEnv &env, CalendarCallbacks callbacks, QWidget *parent = nullptr);
    ~CalendarScreen() override;

    static const QDate &firstDay();
    static const QDate &lastDay();

    QDate focusedDay() const { return _focused; }
    QDate selectedDay() const { return _selected; }
    const CalendarEventMap &eventMap() const { return _map; }
    // The days of the focused month that hold tasks, ascending.
    const QList<QDate> &monthDays() const { return _monthDays; }
    // The events of a day: the event map's list, or none.
    QList<Task> eventsOf(const QDate &day) const { return _map.tasksOn(day); }

    MonthCalendar *calendar() const { return _calendar; }
    CalendarTaskList *taskList() const { return _list; }
    QLabel *emptyText() const { return _emptyText; }
    IconButton *addButton() const { return _add; }

    // The calendar's callbacks.
    void _onDaySelected(const QDate &day);
    void _onPageChanged(const QDate &focusedDay);
    bool _isSelected(const QDate &day) const { return day == _selected; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _scheduleRebuild();
    void _rebuild();
    void _placeAddButton();
    const CalendarTexts &_texts() const;

    ViewEnv _env;
    CalendarCallbacks _callbacks;
    QDate _focused;
    QDate _selected;
    CalendarEventMap _map;
    QList<QDate> _monthDays;
    QHash<QString, TaskCategory> _categories;
    MonthCalendar *_calendar = nullptr;
    QStackedWidget *_below = nullptr;
    CalendarTaskList *_list = nullptr;
    QWidget *_empty = nullptr;
    Icon *_emptyIcon = nullptr;
    QLabel *_emptyText = nullptr;
    IconButton *_add = nullptr;
    bool _started = false;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &CalendarScreen::_rebuild};
};

} // namespace karvo
