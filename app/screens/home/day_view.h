#pragma once

#include "components/ui/ui_language.h"
#include "models/category.h"
#include "models/task.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class Clock;
class DateStrip;
class Icon;
class ImportantCarousel;
class ProgressRing;
class ScrollArea;
class Theme;
class Timeline;

// What the day view shows, taken from the task and category state on each build.
struct DayViewData {
    QList<Task> tasks; // the selected day's, as shown
    QList<Task> importantTasks;
    QList<Task> allTasks;
    DoneOccurrences doneOccurrences; // series occurrences completed today
    QDateTime selectedDate;
    QHash<QString, TaskCategory> categoriesById;
    bool isLoading = false;
    // The day could not be loaded: an empty list says nothing about it.
    bool loadFailed = false;
    bool compact = false;
};

// The home screen's own section: the date strip, the important tasks, and the selected
// day's timeline (a spinner while loading, a hint when the day is empty), with room at
// the end so that the last card scrolls clear of the floating add button. It always
// scrolls, even when its content is shorter than the window.
class DayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTail = 80;
    static constexpr int kSectionGap = 12;
    static constexpr int kStateGap = 60;

    DayView(const Theme &theme, Clock &clock, QWidget *parent = nullptr);

    void setData(DayViewData data);
    const DayViewData &data() const { return _data; }

    // Which of the three the day shows.
    enum class Body { spinner, timeline, empty };
    Body body() const { return _body; }
    QLabel *emptyTitle() const { return _emptyTitle; }
    ScrollArea *scrollArea() const { return _scroll; }
    Timeline *timeline() const { return _timeline; }
    DateStrip *dateStrip() const { return _strip; }
    ImportantCarousel *carousel() const { return _carousel; }

Q_SIGNALS:
    void dateSelected(const QDateTime &day);
    void editRequested(const Task &task);
    void toggleRequested(const Task &task);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _applyTheme();
    void _applyData();

    const Theme &_theme;
    Clock &_clock;
    DayViewData _data;
    Body _body = Body::empty;
    ScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    DateStrip *_strip = nullptr;
    ImportantCarousel *_carousel = nullptr;
    QWidget *_carouselGap = nullptr;
    QWidget *_spinnerBox = nullptr;
    ProgressRing *_spinner = nullptr;
    Timeline *_timeline = nullptr;
    QWidget *_emptyBox = nullptr;
    Icon *_emptyIcon = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
};

} // namespace karvo
