/*
 * Builds and drives the home screen. The constructor creates a fixed set of widgets once and wires
 * their signals to the HomeNavigation value and to the providers. From then on every change ends
 * in _rebuild, either directly (taps, section choice) or through _scheduleRebuild, which folds
 * bursts of provider changes into one rebuild on the next turn. _rebuild reapplies the layout, the
 * menus, the header, the section, the day view and the add button's position, all read from _nav,
 * the layout derived from the width, and the provider state. Section screens other than the day
 * view come from registered builders and are made anew on each change of section. The first show
 * starts the loads and the sync listener, and the coroutine flows check a QPointer after each
 * await because the screen may be gone by then.
 */
#include "screens/home/home_screen.h"

#include "components/sheets/add_note_sheet.h"
#include "components/suggestion_thread_dialog.h"
#include "components/task_edit_action.h"
#include "components/ui/badge.h"
#include "components/ui/snackbar.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/note_provider.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "screens/home/add_button.h"
#include "screens/home/bottom_nav.h"
#include "screens/home/day_view.h"
#include "screens/home/feedback_dialog.h"
#include "screens/home/home_drawer.h"
#include "screens/home/home_header.h"
#include "screens/home/home_texts.h"
#include "screens/home/side_menu.h"
#include "services/api_service.h"
#include "services/dock_badge_service.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "services/tray_service.h"
#include "utils/clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace karvo {

namespace {
// Gap in pixels between the add button and the content's right edge, and between it and the
// content's bottom (or the top of the bottom bar while that shows).
constexpr int kFabMargin = 16;
} // namespace

// The order matters: _setTexts, _connectState and _rebuild all reach widgets that only _buildFrame
// creates, and the first _rebuild runs at once so the screen has a layout before any event
// arrives.
HomeScreen::HomeScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("homeScreen"));
    // Read here for the first build; _rebuild reads it again each time, so a change of the setting
    // moves the menu on the next rebuild.
    _menuOnRight = _env.context.theme.menuOnRight();
    _buildFrame();
    _setTexts();
    _connectState();
    _rebuild();
    Clock &clock = _env.context.tasks.clock();
    _today = clock.now().date();
    // _today starts from the task provider's clock (the one the day view is given too), and the
    // periodic check compares against it.
    _dayWatch = clock.periodic(kDayCheckInterval, [this] { _checkDayChange(); });
}

// The four listeners are connections with the screen as their context: they go with it.
HomeScreen::~HomeScreen() = default;

// Every widget is created here once; later rebuilds only show, hide, reorder or refill them,
// except the section screens, which _showSection replaces.
void HomeScreen::_buildFrame()
{
    const Theme &theme = _env.theme;
    // The row stays empty here: _applyLayout fills it on the first rebuild, when it sees count()
    // == 0, and picks the order from the menu side.
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);

    _sideMenu = new SideMenu(SideMenu::Placement::column, theme, _env.serverHost, this);
    _divider = new Divider(theme, this);
    _divider->setFixedWidth(1);
    _divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("homeContent"));
    _contentColumn = new QVBoxLayout(_content);
    _contentColumn->setContentsMargins(0, 0, 0, 0);
    _contentColumn->setSpacing(0);
    _header = new HomeHeader(theme, _content);
    _contentColumn->addWidget(_header);
    _sectionArea = new QWidget(_content);
    _sectionLayout = new QVBoxLayout(_sectionArea);
    _sectionLayout->setContentsMargins(0, 0, 0, 0);
    _dayView = new DayView(theme, _env.context.tasks.clock(), _sectionArea);
    _sectionLayout->addWidget(_dayView);
    _contentColumn->addWidget(_sectionArea, 1);
    _bottomNav = new BottomNav(theme, _content);
    _contentColumn->addWidget(_bottomNav);

    // Parented to the screen and put in no layout, so it can float over the content; _placeFab
    // positions it by hand.
    _fab = new AddButton(theme, this);
    // The button floats over the content: it follows the content's geometry.
    _content->installEventFilter(this);
    // The bottom bar is watched too, because its showing, hiding or resizing moves the button's
    // bottom edge.
    _bottomNav->installEventFilter(this);
    // A second SideMenu, separate from the column one; _applySideMenus gives both the same state,
    // so they always agree.
    _drawer = new HomeDrawer(new SideMenu(SideMenu::Placement::drawer, theme, _env.serverHost),
                             theme, this);

    // The permanent menu changes only the section and leaves the bottom bar as it is.
    connect(_sideMenu, &SideMenu::selected, this, [this](int index) {
        _nav.chooseInSideMenu(index);
        _scheduleRebuild();
    });
    connect(_sideMenu, &SideMenu::profileRequested, this, [this] {
        _nav.chooseInSideMenu(Section::profile);
        _scheduleRebuild();
    });
    // A drawer choice may also move the bottom bar (chooseInDrawer); the drawer closes before the
    // rebuild is scheduled.
    connect(_drawer->menu(), &SideMenu::selected, this, [this](int index) {
        _nav.chooseInDrawer(index);
        _drawer->close();
        _scheduleRebuild();
    });
    // Bottom-bar taps rebuild at once rather than on the next turn, since tapBottom calls _rebuild
    // directly.
    connect(_bottomNav, &BottomNav::tapped, this, &HomeScreen::tapBottom);
    // The drawer slides in from the side the menu is set to.
    connect(_header, &HomeHeader::menuRequested, this, [this] { _drawer->open(_menuOnRight); });
    connect(_header, &HomeHeader::overdueRequested, this, &HomeScreen::navigateToOverdue);
    connect(_header, &HomeHeader::repliesRequested, this,
            [this] { fireAndForget(_openUnreadReplies()); });
    connect(_header, &HomeHeader::feedbackRequested, this,
            [this] { fireAndForget(_showFeedbackDialog()); });
    connect(_fab, &QAbstractButton::clicked, this, &HomeScreen::_onFabPressed);
    // The day view only reports the chosen date; the provider is what holds it.
    connect(_dayView, &DayView::dateSelected, this,
            [this](const QDateTime &day) { _env.context.tasks.selectDate(day); });
    connect(_dayView, &DayView::editRequested, this,
            [this](const Task &task) { fireAndForget(_editTask(task)); });
    connect(_dayView, &DayView::toggleRequested, this,
            [this](const Task &task) { fireAndForget(_toggleComplete(task)); });
    // The background in paintEvent comes from the theme's colours, so a theme change repaints.
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));

    // Ctrl+N adds what the add button adds here (a note among the notes, else a task), even
    // where the button is hidden; Ctrl+F opens search.
    auto *add = new QShortcut(QKeySequence::New, this);
    // Both shortcuts fire only while the focus is somewhere inside this screen.
    add->setContext(Qt::WidgetWithChildrenShortcut);
    connect(add, &QShortcut::activated, this, &HomeScreen::_onFabPressed);
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        // The expanded layout has no bottom bar, so there search is reached as a side-menu
        // section.
        if (_layout == DeviceType::expanded)
            chooseSection(Section::search);
        else
            tapBottom(HomeNavigation::searchItem);
    });
}

// Provider changes go through _scheduleRebuild so several arriving together cost one rebuild; the
// tray and notification signals act on their own handlers.
void HomeScreen::_connectState()
{
    const AppContext &c = _env.context;
    connect(&c.tasks, &TaskProvider::changed, this, &HomeScreen::_scheduleRebuild);
    connect(&c.tasks, &TaskProvider::seriesAdvanced, this,
            [this](const QString &, const QDate &next) {
                // Reports that a series occurrence was completed, with the date of the next one.
                Snackbar::showMessage(this, HomeTexts::doneNextMessage(next, uiLanguageOf(this)),
                                      _env.theme);
            });
    connect(&c.categories, &CategoryProvider::changed, this, &HomeScreen::_scheduleRebuild);
    connect(&c.auth, &AuthProvider::changed, this, &HomeScreen::_scheduleRebuild);
    connect(&c.theme, &ThemeProvider::changed, this, &HomeScreen::_scheduleRebuild);
    connect(&_env.tray, &TrayService::openAddTaskChanged, this, &HomeScreen::_onTrayAddTask);
    // A change of the global quick-add key only renames the add button's tooltip.
    connect(&_env.tray, &TrayService::quickAddKeyChanged, this, &HomeScreen::_nameFab);
    connect(&c.notifications, &NotificationService::openTaskDateChanged, this,
            &HomeScreen::_onNotificationTap);
}

const HomeTexts &HomeScreen::_texts() const
{
    // HomeTexts::of returns a static table, so the reference stays valid.
    return HomeTexts::of(uiLanguageOf(this));
}

// Runs once at construction and again on every LocaleChange.
void HomeScreen::_setTexts()
{
    const HomeTexts &texts = _texts();
    _header->setTexts(texts);
    _bottomNav->setLabels(texts.bottomLabels);
    _nameFab();
    // The side menus are refreshed too, because the fallback user name and the anonymous subtitle
    // are language texts.
    _applySideMenus();
}

void HomeScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

void HomeScreen::setSectionBuilder(int section, SectionBuilder builder)
{
    _sectionBuilders.insert(section, std::move(builder));
    // -1 makes the next _showSection see a change even if this section is already shown, so the
    // new builder is used.
    _shownSection = -1;
    _scheduleRebuild();
}

QWidget *HomeScreen::sectionWidget() const
{
    // The day view whenever no section screen is alive.
    return _sectionScreen ? _sectionScreen.data() : static_cast<QWidget *>(_dayView);
}

// --- navigation ------------------------------------------------------------------------------

void HomeScreen::tapBottom(int item)
{
    _nav.tapBottom(item);
    _rebuild();
}

// The same index follows each layout's rules: expanded leaves the bottom bar alone, the others may
// move it.
void HomeScreen::chooseSection(int index)
{
    if (_layout == DeviceType::expanded)
        _nav.chooseInSideMenu(index);
    else
        _nav.chooseInDrawer(index);
    _rebuild();
}

void HomeScreen::goToTaskListForDate(const QDateTime &date)
{
    _env.context.tasks.selectDate(date);
    _nav.showDay();
    _rebuild();
}

void HomeScreen::navigateToOverdue()
{
    // The layout is passed because in compact and medium the bottom bar also moves to Tasks.
    _nav.showOverdue(_layout);
    _rebuild();
}

// --- building --------------------------------------------------------------------------------

void HomeScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

void HomeScreen::_rebuild()
{
    // Stopping the timer keeps a pending scheduled rebuild from running again right after this
    // one.
    _rebuildTimer.stop();
    _menuOnRight = _env.context.theme.menuOnRight();
    // The layout comes first because every later step reads _layout.
    _applyLayout();
    _applySideMenus();
    _applyHeader();
    _showSection();
    // The day view is refilled only while it is the shown section; coming back to it, _showSection
    // sets _shownSection first, so the data arrives in the same rebuild.
    if (_shownSection == Section::tasks)
        _applyDayView();
    // Last, since the button's place and visibility depend on the bottom bar and on the section
    // just chosen.
    _placeFab();
}

void HomeScreen::_applyLayout()
{
    // The layout follows the screen's own width; resizeEvent calls _rebuild when the width crosses
    // into another layout.
    _layout = deviceTypeForWidth(width());
    const bool expanded = _layout == DeviceType::expanded;
    // Expanded: menu, divider, content (mirrored with the menu on the right). The row is
    // rearranged only when that order changes, not on every change of the task state.
    const bool contentFirst = expanded && _menuOnRight;
    // Example: expanded with the menu on the right gives contentFirst true; a row of menu,
    // divider, content has the menu at index 0, so false != true and the row is rebuilt in
    // reverse.
    if (_row->count() == 0 || contentFirst != (_row->itemAt(0)->widget() == _content)) {
        // Deleting the taken layout items leaves the widgets alive: they are still children of the
        // screen and are added again below.
        while (_row->count() > 0)
            delete _row->takeAt(0);
        if (contentFirst) {
            _row->addWidget(_content, 1);
            _row->addWidget(_divider);
            _row->addWidget(_sideMenu);
        } else {
            _row->addWidget(_sideMenu);
            _row->addWidget(_divider);
            _row->addWidget(_content, 1);
        }
    }
    _sideMenu->setVisible(expanded);
    _divider->setVisible(expanded);
    _bottomNav->setVisible(!expanded);
    // Widening into the expanded layout closes an open drawer, since the side menu now stands in
    // its place.
    if (expanded && _drawer->isOpen())
        _drawer->close();
    // The bottom bar's selection is kept in step even while it is hidden, so it is right when it
    // shows again.
    _bottomNav->setCurrent(_nav.bottomIndex);
    // Tab follows the visual order: navigation first where it stands first.
    if (expanded && !_menuOnRight)
        setTabOrder(_sideMenu, _header);
}

void HomeScreen::_applySideMenus()
{
    const AppContext &c = _env.context;
    const HomeTexts &texts = _texts();
    SideMenuState state;
    state.selectedIndex = _nav.section;
    state.overdueCount = c.tasks.overdueCount();
    // Example: a name of only spaces falls through to the username; if that is blank too, the
    // language's default name is used.
    const std::optional<User> &user = c.auth.currentUser();
    // The name shown: the display name, else the username signed in with.
    if (user && user->name && !user->name->trimmed().isEmpty())
        state.userName = *user->name;
    else if (user && user->username && !user->username->trimmed().isEmpty())
        state.userName = *user->username;
    else
        state.userName = texts.defaultUserName;
    // A made-up address the server gives accounts without an e-mail is no address to show.
    const bool realEmail = user && !user->email.isEmpty() &&
                           !user->email.endsWith(_env.placeholderSuffix, Qt::CaseInsensitive);
    // An anonymous session shows the without-registration text whatever the e-mail; otherwise a
    // real e-mail is shown, or nothing.
    state.subtitle = c.auth.isAnonymous() ? texts.withoutRegistration
                     : realEmail          ? user->email
                                          : QString();
    // Without a user the avatar seed keeps its default.
    if (user)
        state.avatarSeed = user->id;
    state.administrator = c.auth.isAdmin();
    state.suggestionsCount = _suggestionsCount;
    _sideMenu->setState(state);
    _drawer->menu()->setState(state);
}

void HomeScreen::_applyHeader()
{
    _header->setArrangement(_layout != DeviceType::expanded, _menuOnRight);
    _header->setOverdueCount(_env.context.tasks.overdueCount());
    _header->setUnreadReplies(_unreadReplies);
}

void HomeScreen::_showSection()
{
    // Example: compact layout with the Notes item and no builder registered for that section: the
    // index falls back to Section::tasks and the day view shows.
    int shown = _nav.shownSection(_layout);
    if (shown != Section::tasks && !_sectionBuilders.contains(shown))
        shown = Section::tasks; // sections still to come show the day view
    // An unchanged section keeps its screen, so the many rebuilds caused by provider changes do
    // not recreate it.
    if (shown == _shownSection)
        return;
    _shownSection = shown;
    if (_sectionScreen) {
        // Hidden now, deleted later: the accessibility bridge may still hold it.
        _sectionScreen->hide();
        _sectionScreen->deleteLater();
        _sectionScreen = nullptr;
    }
    if (shown == Section::tasks) {
        _dayView->show();
    } else {
        _dayView->hide();
        // A fresh screen on each visit; the one before was hidden and queued for deletion above.
        QWidget *screen = _sectionBuilders.value(shown)(*this, _sectionArea);
        _sectionLayout->addWidget(screen);
        _sectionScreen = screen;
        screen->show();
    }
    // Runs on the next turn, once the new section is in place.
    QTimer::singleShot(0, this, &HomeScreen::_afterSectionShown);
}

void HomeScreen::_afterSectionShown()
{
    // Opening the Suggestions section reads the waiting ones (expanded layout only).
    if (_layout == DeviceType::expanded && _shownSection == Section::suggestions &&
        _suggestionsCount > 0)
        fireAndForget(_markSuggestionsRead());
}

// Gathers the day's tasks, the important tasks, the full list, the done occurrences and the
// categories from the providers into one DayViewData.
void HomeScreen::_applyDayView()
{
    const AppContext &c = _env.context;
    DayViewData data;
    data.tasks = c.tasks.tasks();
    data.importantTasks = c.tasks.importantTasks();
    data.allTasks = c.tasks.allTasks();
    data.doneOccurrences = c.tasks.doneOccurrences();
    data.selectedDate = c.tasks.selectedDate();
    // Categories are keyed by id; an id seen twice keeps the later category, as QHash::insert
    // replaces.
    for (const TaskCategory &category : c.categories.categories())
        data.categoriesById.insert(category.id, category);
    data.isLoading = c.tasks.isLoading();
    data.loadFailed = c.tasks.dayLoadFailed();
    data.compact = _layout == DeviceType::compact;
    // Copies for the tray are taken before data is moved into the view.
    const QList<Task> dayTasks = data.tasks;
    const QList<Task> important = data.importantTasks;
    _dayView->setData(std::move(data));
    // The tray menu mirrors the day after every build of the day view, while signed in (a
    // screen on its way out after a sign-out must not put the account's tasks back).
    QPointer<HomeScreen> self(this);
    QTimer::singleShot(0, this, [self, dayTasks, important] {
        // The login is checked when the deferred call runs, not when it was queued.
        if (self && self->_env.context.auth.isLoggedIn())
            self->_env.tray.updateMenu(dayTasks, important);
    });
}

void HomeScreen::_nameFab()
{
    const HomeTexts &texts = _texts();
    // The same choice _onFabPressed makes, so the tooltip names what a click will add.
    const QString name = _nav.fabAddsNote(_layout) ? texts.fabAddNote : texts.fabAddTask;
    // The button opens the add sheet; the key that opens quick add from anywhere is the one
    // that really works here, if any (the preferred one may be taken by the desktop).
    const QString key = _env.tray.quickAddKeyText();
    // Without a working global key the tooltip has no second line; with one, its text fills the %1
    // of fabQuickAdd.
    const QString note = key.isEmpty() ? QString() : texts.fabQuickAdd.arg(key);
    _fab->setToolTipText(name, note);
}

void HomeScreen::_placeFab()
{
    // A hidden button is not repositioned.
    const bool shown = _nav.showsFab(_layout);
    _fab->setVisible(shown);
    if (!shown)
        return;
    _nameFab();
    const QRect area = _content->geometry();
    // QRect::bottom() and right() are the last pixel inside, hence the + 1. Example: content 1000
    // × 700 at (0, 0), bottom bar 56 high and shown, button 56 × 56: bottom = 700 − 16 − 56 = 628,
    // so the button goes to (928, 572).
    int bottom = area.bottom() + 1 - kFabMargin;
    if (_bottomNav->isVisible())
        bottom -= _bottomNav->height();
    _fab->move(area.right() + 1 - kFabMargin - _fab->width(), bottom - _fab->height());
    // The button is raised over the content, then an open drawer is raised over the button.
    _fab->raise();
    if (_drawer->isVisible())
        _drawer->raise();
}

// Watches _content and _bottomNav; any move, resize, show or hide of either places the button
// again, and the event is passed on untouched.
bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show ||
        type == QEvent::Hide)
        _placeFab();
    return QWidget::eventFilter(watched, event);
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a width that changes the layout type causes a rebuild; other resizes leave the widgets
    // to the layouts.
    if (deviceTypeForWidth(width()) != _layout)
        _rebuild();
    if (_drawer->isVisible())
        _drawer->setGeometry(rect());
}

void HomeScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _env.theme.colors().windowBackground);
}

// --- start and desktop hooks -----------------------------------------------------------------

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The loads start only on the first show; later shows after hiding do nothing more.
    if (_started)
        return;
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        // A reminder click that came before the screen was shown is handled first, then the loads
        // start.
        if (_env.context.notifications.openTaskDate())
            _onNotificationTap();
        _startLoads();
    });
}

void HomeScreen::_startLoads()
{
    AppContext &c = _env.context;
    // Categories already present are not fetched again.
    if (c.categories.categories().isEmpty())
        fireAndForget(c.categories.loadCategories());
    fireAndForget(_loadAllTasks());
    fireAndForget(c.tasks.loadImportant());
    // The overdue list is computed from the full list, which is already on its way: a second
    // request for the same list at the same moment would only hold a second copy in memory.
    fireAndForget(c.notes.loadNotes());
    fireAndForget(_loadSuggestionsCount());
    fireAndForget(_loadUnreadReplies());
    // WebSocket events reach _onWsEvent from now on.
    c.sync.addListener(this, &HomeScreen::_onWsEvent);
    // The suggestion events missed while the channel was down.
    connect(&c.sync, &SyncService::resyncNeeded, this, [this] {
        fireAndForget(_loadSuggestionsCount());
        fireAndForget(_loadUnreadReplies());
    });
}

QCoro::Task<void> HomeScreen::_loadAllTasks()
{
    QPointer<HomeScreen> self(this);
    TaskProvider &tasks = _env.context.tasks;
    co_await tasks.loadAllTasks();
    if (!self)
        co_return;
    // If the day's list is still empty after the full list arrived, the day is loaded on its own.
    if (tasks.tasks().isEmpty())
        co_await tasks.loadTasks();
}

// Called every kDayCheckInterval by _dayWatch.
void HomeScreen::_checkDayChange()
{
    TaskProvider &tasks = _env.context.tasks;
    const QDateTime now = tasks.clock().now();
    if (now.date() == _today)
        return;
    const QDate previous = _today;
    _today = now.date();
    // A view of another chosen day stays where it is.
    if (tasks.selectedDate().date() == previous)
        tasks.selectDate(now);
    _scheduleRebuild();
}

void HomeScreen::_onTrayAddTask()
{
    // The section is switched and rebuilt at once, so the add sheet opens over the day view.
    _nav.section = Section::tasks;
    _rebuild();
    fireAndForget(_addTask());
}

void HomeScreen::_onNotificationTap()
{
    NotificationService &notifications = _env.context.notifications;
    const std::optional<QDateTime> date = notifications.openTaskDate();
    if (!date)
        return;
    // The date is cleared before acting, so showEvent's check and this handler cannot both handle
    // the same click.
    notifications.setOpenTaskDate(std::nullopt);
    fireAndForget(_env.tray.bringToFront());
    goToTaskListForDate(*date);
}

void HomeScreen::_onFabPressed()
{
    // Among the notes it adds a note; otherwise a task, dated to the selected day only when the
    // day view is shown.
    if (_nav.fabAddsNote(_layout))
        fireAndForget(_addNote());
    else if (_shownSection == Section::tasks)
        // The day being looked at is the day the new task is for.
        fireAndForget(_addTask(_env.context.tasks.selectedDate()));
    else
        fireAndForget(_addTask());
}

QCoro::Task<void> HomeScreen::_addTask(std::optional<QDateTime> date)
{
    co_await addTaskWithSheet(this, &_env.theme, &_env.context.tasks, &_env.context.categories,
                              date);
}

QCoro::Task<void> HomeScreen::_addNote()
{
    QPointer<HomeScreen> self(this);
    const std::optional<NoteSheetResult> result = co_await AddNoteSheet::show(this, _env.theme);
    if (!self || !result)
        co_return;
    std::optional<QString> color;
    // The colour is passed only when the sheet's result has the key; otherwise std::nullopt.
    if (result->contains(QStringLiteral("color")))
        color = result->value(QStringLiteral("color"));
    co_await _env.context.notes.createNote(result->value(QStringLiteral("text")), color,
                                           result->value(QStringLiteral("subject")));
}

QCoro::Task<void> HomeScreen::_editTask(Task task)
{
    co_await editTaskWithSheet(this, &_env.theme, &_env.context.tasks, &_env.context.categories,
                               std::move(task));
}

QCoro::Task<void> HomeScreen::_toggleComplete(Task task)
{
    // A series completes the occurrence the card stands for.
    co_await _env.context.tasks.toggleComplete(task.id, task.occurrenceDay);
}

// --- suggestions -----------------------------------------------------------------------------

void HomeScreen::_onWsEvent(const QString &event, const QJsonObject &data)
{
    if (event == u"new_suggestion") {
        const QJsonValue count = data.value(QStringLiteral("count"));
        // Example: a payload without a numeric count while the count is 3 gives 4; a numeric count
        // replaces the value outright.
        _suggestionsCount = count.isDouble() ? count.toInt() : _suggestionsCount + 1;
        _scheduleRebuild();
        // No desktop notice while the Suggestions section is selected.
        if (_nav.section != Section::suggestions) {
            const HomeTexts &texts = _texts();
            const QJsonValue title = data.value(QStringLiteral("title"));
            const QString body = title.isString() ? title.toString() : texts.newSuggestionBody;
            fireAndForget(_env.context.notifications.showInstant(body, texts.newSuggestionTitle));
        }
    } else if (event == u"suggestion_reply") {
        // Administrators see replies as a count; other users get only the unread-replies flag.
        if (_env.context.auth.isAdmin()) {
            const QJsonValue count = data.value(QStringLiteral("count"));
            _suggestionsCount = count.isDouble() ? count.toInt() : _suggestionsCount + 1;
        } else {
            _unreadReplies = true;
        }
        _scheduleRebuild();
    }
}

QCoro::Task<void> HomeScreen::_loadSuggestionsCount()
{
    // Only administrators ask the server; for others the count stays as it is.
    if (!_env.context.auth.isAdmin())
        co_return;
    QPointer<HomeScreen> self(this);
    try {
        const int count = co_await _env.context.api.getSuggestionsCount();
        if (!self)
            co_return;
        _suggestionsCount = count;
        _scheduleRebuild();
    } catch (...) {
        // The count keeps its value.
    }
}

QCoro::Task<void> HomeScreen::_loadUnreadReplies()
{
    QPointer<HomeScreen> self(this);
    try {
        const bool unread = co_await _env.context.api.hasUnreadSuggestionReplies();
        if (!self)
            co_return;
        _unreadReplies = unread;
        _scheduleRebuild();
    } catch (...) {
        // The flag keeps its value.
    }
}

QCoro::Task<void> HomeScreen::_markSuggestionsRead()
{
    QPointer<HomeScreen> self(this);
    try {
        // A failed mark is ignored; the count is reloaded either way, so it shows what the server
        // holds.
        co_await _env.context.api.markSuggestionsRead();
    } catch (...) {
    }
    if (self)
        co_await _loadSuggestionsCount();
}

QCoro::Task<void> HomeScreen::_openUnreadReplies()
{
    QPointer<HomeScreen> self(this);
    co_await SuggestionThreadDialog::showUserReplies(this, _env.context.api, _env.theme);
    if (!self)
        co_return;
    // One thread read leaves the others' replies unread: the server says what remains.
    co_await _loadUnreadReplies();
}

QCoro::Task<void> HomeScreen::_showFeedbackDialog()
{
    QPointer<HomeScreen> self(this);
    const std::optional<FeedbackMessage> message = co_await showFeedbackDialog(this, _env.theme);
    // A cancelled dialog gives no message, and nothing is sent.
    if (!self || !message)
        co_return;
    co_await _sendSuggestion(message->subject, message->content);
}

QCoro::Task<void> HomeScreen::_sendSuggestion(QString subject, QString content)
{
    QPointer<HomeScreen> self(this);
    try {
        co_await _env.context.api.createSuggestion(subject, content);
    } catch (...) {
        co_return; // a failed send shows nothing
    }
    // The thanks shows only if the send succeeded and the screen still exists.
    if (self)
        Snackbar::showMessage(this, _texts().thanks, _env.theme);
}

} // namespace karvo
