/*
 * Hosts the month calendar, the task list under it and a floating add button, and keeps them in
 * step with the task and category providers. Provider, theme and locale changes only schedule a
 * rebuild on the timer, while day clicks and page turns rebuild at once. Each rebuild recomputes
 * the event map around the focused month, the month's task days and a category lookup by id, then
 * pushes them into both the calendar and the list. The first show asks the task provider to load
 * all tasks.
 */
#include "screens/calendar/calendar_screen.h"

#include "components/ui/icon.h"
#include "components/ui/ui_language.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/calendar/calendar_task_list.h"
#include "screens/calendar/calendar_texts.h"
#include "screens/calendar/month_calendar.h"
#include "theme/theme.h"
#include "utils/iso_date.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace karvo {

namespace {
constexpr int kMargin = 16;
constexpr int kAddDiameter = 48;
constexpr int kAddIcon = 24;
// The list ends this far above the screen's bottom, so that its last row scrolls clear of
// the add button.
constexpr int kListTail = kAddDiameter + kMargin + 8;
} // namespace

const QDate &CalendarScreen::firstDay()
{
    static const QDate day(2020, 1, 1);
    return day;
}

const QDate &CalendarScreen::lastDay()
{
    static const QDate day(2030, 1, 1);
    return day;
}

CalendarScreen::CalendarScreen(const ViewEnv &env, CalendarCallbacks callbacks, QWidget *parent)
    : QWidget(parent), _env(env), _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("calendarScreen"));
    // Today comes from the provider's clock, not from the system time, so focus and selection both
    // start on the clock's date.
    const QDate today = _env.context.tasks.clock().now().date();
    _focused = today;
    _selected = today;
    _build();
    _setTexts();
    const AppContext &c = _env.context;
    connect(&c.tasks, &TaskProvider::changed, this, &CalendarScreen::_scheduleRebuild);
    connect(&c.categories, &CategoryProvider::changed, this, &CalendarScreen::_scheduleRebuild);
    // The list keeps its own copy of the style, so it is restyled here directly. The scheduled
    // rebuild recolours the empty-month icon and text.
    connect(&_env.theme, &Theme::changed, this, [this] {
        _list->applyStyle(CalendarListStyle::fromTheme(_env.theme));
        _scheduleRebuild();
    });
    // The first content is built at once. Later changes go through _scheduleRebuild.
    _rebuild();
}

CalendarScreen::~CalendarScreen() = default;

const CalendarTexts &CalendarScreen::_texts() const
{
    return CalendarTexts::of(uiLanguageOf(this));
}

void CalendarScreen::_build()
{
    const Theme &theme = _env.theme;
    // The calendar and the list take the whole width.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin / 2, kMargin, 0);
    column->setSpacing(8);
    _calendar = new MonthCalendar(theme, this);
    // Page turns are bounded by firstDay and lastDay, each built once on its first call.
    _calendar->setRange(firstDay(), lastDay());
    column->addWidget(_calendar);

    // The stack switches between the task list and the empty-month message, and _rebuild picks
    // which one is current.
    _below = new QStackedWidget(this);
    _list = new CalendarTaskList(theme, _env.context.tasks.clock(), _below);
    _list->setBottomRoom(kListTail);
    _below->addWidget(_list);
    _empty = new QWidget(_below);
    _empty->setObjectName(QStringLiteral("calendarEmpty"));
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(0, 24, 0, 0);
    emptyColumn->setSpacing(10);
    _emptyIcon = new Icon(QStringLiteral("event_available"), 40, theme, _empty);
    _emptyIcon->setColor(theme.colors().textSecondary);
    emptyColumn->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    _emptyText = new QLabel(_empty);
    _emptyText->setObjectName(QStringLiteral("calendarEmptyText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch(1);
    _below->addWidget(_empty);
    column->addWidget(_below, 1);

    // The button is a direct child outside the layout, so it floats over the list. _placeAddButton
    // pins it to the bottom-right corner on every show and resize.
    _add = new IconButton(QStringLiteral("add"), QString(), theme, this);
    _add->setObjectName(QStringLiteral("calendarAdd"));
    _add->setStyleFunction([](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.iconSize = kAddIcon;
        // The padding is (48 − 24) / 2 = 12 on each side, which makes the button 48 across.
        s.padding = (kAddDiameter - kAddIcon) / 2;
        s.color = t.colors().onAccent;
        s.background = t.colors().accent;
        return s;
    });
    _add->raise();

    connect(_calendar, &MonthCalendar::dayClicked, this, &CalendarScreen::_onDaySelected);
    connect(_calendar, &MonthCalendar::pageChanged, this, &CalendarScreen::_onPageChanged);
    connect(_list, &CalendarTaskList::editRequested, this, [this](const Task &task) {
        if (_callbacks.edit)
            _callbacks.edit(task);
    });
    connect(_add, &QAbstractButton::clicked, this, [this] {
        if (_callbacks.addForDay)
            _callbacks.addForDay(localMidnight(_selected));
    });
    setTabOrder(_calendar, _list);
    setTabOrder(_list, _add);
}

void CalendarScreen::_setTexts()
{
    const CalendarTexts &texts = _texts();
    _add->setToolTipText(texts.addTask);
    _calendar->setNavigationNames(texts.previousMonth, texts.nextMonth);
    _calendar->setCalendarLocale(localeOf(uiLanguageOf(this)));
    _list->setAccessibleName(texts.tasksOfMonth);
}

void CalendarScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        _setTexts();
        // Texts change at once, while month names and headings wait for the rebuild.
        _scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

void CalendarScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _placeAddButton();
    // _started limits the full task load to the first show; later shows only re-place the button.
    if (_started)
        return;
    _started = true;
    // After the first frame.
    QPointer<CalendarScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->_env.context.tasks.loadAllTasks());
    });
}

void CalendarScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeAddButton();
}

void CalendarScreen::_placeAddButton()
{
    // The screen's only add button: the home screen shows none of its own over the calendar.
    const QSize size = _add->sizeHint();
    _add->resize(size);
    // For example, a width of 400 and a button 48 wide give x = 400 − 16 − 48 = 336.
    _add->move(width() - kMargin - size.width(), height() - kMargin - size.height());
    _add->raise();
}

void CalendarScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _env.theme.colors().windowBackground);
}

void CalendarScreen::_onDaySelected(const QDate &day)
{
    // The first click on a day selects it and also moves the focused month to it. A second click
    // on the same day opens its task list instead.
    if (day == _selected) {
        if (_callbacks.openDay)
            _callbacks.openDay(localMidnight(day));
        return;
    }
    _selected = day;
    _focused = day;
    _rebuild();
}

void CalendarScreen::_onPageChanged(const QDate &focusedDay)
{
    // A page turn moves only the focus, so the selected day can stay in another month.
    _focused = focusedDay;
    _rebuild();
}

void CalendarScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

void CalendarScreen::_rebuild()
{
    // Stopping the timer keeps a rebuild already scheduled from running a second time.
    _rebuildTimer.stop();
    const AppContext &c = _env.context;
    const QDate today = c.tasks.clock().now().date();
    _map = CalendarEventMap::build(c.tasks.allTasks(), _focused, c.tasks.doneOccurrences());
    _monthDays = _map.monthDays(_focused);
    _categories.clear();
    for (const TaskCategory &category : c.categories.categories())
        _categories.insert(category.id, category);

    const UiLanguage language = uiLanguageOf(this);
    const QLocale locale = localeOf(language);
    _calendar->setCalendarLocale(locale);
    _calendar->setToday(today);
    _calendar->setSelectedDay(_selected);
    _calendar->setMonth(_focused);
    // The marker function reads the member map through this, so it always sees the map from the
    // latest rebuild. A day outside the window still shows a count if a one-off task falls on it.
    _calendar->setMarkers([this](const QDate &day) {
        return DayMarker{_map.countOn(day), _map.hasRecurringOn(day)};
    });

    const ThemeColors &colors = _env.theme.colors();
    _emptyIcon->setColor(colors.textSecondary);
    if (_monthDays.isEmpty()) {
        // The month's name as it stands alone ("на сентябрь"), not the form a date takes
        // ("5 сентября").
        _emptyText->setText(_texts().noTasksOn +
                            locale.standaloneMonthName(_focused.month(), QLocale::LongFormat));
        _emptyText->setFont(_env.theme.font(15));
        QPalette palette = _emptyText->palette();
        palette.setColor(QPalette::WindowText, colors.textSecondary);
        _emptyText->setPalette(palette);
        _below->setCurrentWidget(_empty);
    } else {
        _below->setCurrentWidget(_list);
    }
    // The list gets a pointer to _categories, which is refilled in place on each rebuild and so
    // stays valid for as long as the screen lives.
    _list->setContent(_map, _monthDays, &_categories, locale, today, _selected);
}

} // namespace karvo
