#pragma once

#include "components/ui/next_turn_timer.h"
#include "models/category.h"
#include "models/task.h"
#include "screens/home/home_navigation.h"
#include "shell/routes.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace karvo {

class AddButton;
class ClockTimer;
class BottomNav;
class DayView;
class Divider;
class HomeDrawer;
class HomeHeader;
class SideMenu;
class HomeScreen;
struct HomeTexts;

// Builds the screen of one section (created afresh on every visit).
using SectionBuilder = std::function<QWidget *(HomeScreen &home, QWidget *parent)>;

// The window's content while a session exists: the navigation (a side menu beside the
// content from 1024 px on, else a drawer and a bottom bar), a header with the overdue
// badge and the feedback button, the current section, and the floating add button. Its
// own section is the day view. It also ties the app to the desktop: the tray's add-task
// item, reminder clicks, the launcher badge and the reminders follow what happens here.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~HomeScreen() override;

    const ViewEnv &env() const { return _env; }
    const HomeNavigation &navigation() const { return _nav; }
    int suggestionsCount() const { return _suggestionsCount; }
    bool hasUnreadReplies() const { return _unreadReplies; }
    DeviceType layoutType() const { return _layout; }

    HomeHeader *header() const { return _header; }
    SideMenu *sideMenu() const { return _sideMenu; }
    HomeDrawer *drawer() const { return _drawer; }
    BottomNav *bottomNav() const { return _bottomNav; }
    AddButton *addButton() const { return _fab; }
    DayView *dayView() const { return _dayView; }
    // The section shown (the day view or the screen of another section).
    int shownSection() const { return _shownSection; }
    QWidget *sectionWidget() const;

    // Screens of sections other than the day view, by section index; a section without one
    // shows the day view.
    void setSectionBuilder(int section, SectionBuilder builder);

    // The navigation of Part of the frame, reachable for tests and shortcuts.
    void tapBottom(int item);
    void chooseSection(int index);
    void goToTaskListForDate(const QDateTime &date);
    void navigateToOverdue();

    // The flows, awaitable by tests.
    QCoro::Task<void> _addTask(std::optional<QDateTime> date = std::nullopt);
    QCoro::Task<void> _addNote();
    QCoro::Task<void> _editTask(Task task);
    QCoro::Task<void> _toggleComplete(Task task);
    QCoro::Task<void> _showFeedbackDialog();
    QCoro::Task<void> _openUnreadReplies();
    QCoro::Task<void> _loadSuggestionsCount();
    QCoro::Task<void> _loadUnreadReplies();
    void _onWsEvent(const QString &event, const QJsonObject &data);
    // Moves a view of today to the new today once the date has changed (midnight passed, or
    // the machine woke on a later day) and refreshes what depends on the date.
    void _checkDayChange();
    // How often the date is looked at.
    static constexpr std::chrono::seconds kDayCheckInterval{30};

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildFrame();
    void _connectState();
    void _setTexts();
    const HomeTexts &_texts() const;

    // Redraw: everything that follows the state objects and the navigation.
    void _scheduleRebuild();
    void _rebuild();
    void _applyLayout();
    void _applySideMenus();
    void _applyHeader();
    void _applyDayView();
    void _showSection();
    void _placeFab();
    void _nameFab();
    void _afterSectionShown();

    void _onFabPressed();
    void _onTrayAddTask();
    void _onNotificationTap();
    void _startLoads();

    QCoro::Task<void> _loadAllTasks();
    QCoro::Task<void> _markSuggestionsRead();
    QCoro::Task<void> _sendSuggestion(QString subject, QString content);

    ViewEnv _env;
    HomeNavigation _nav;
    DeviceType _layout = DeviceType::compact;
    bool _menuOnRight = false;
    int _suggestionsCount = 0;
    bool _unreadReplies = false;
    bool _started = false;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &HomeScreen::_rebuild};
    int _shownSection = -1;
    QHash<int, SectionBuilder> _sectionBuilders;
    QDate _today;
    std::unique_ptr<ClockTimer> _dayWatch;

    QHBoxLayout *_row = nullptr;
    SideMenu *_sideMenu = nullptr;
    Divider *_divider = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_contentColumn = nullptr;
    HomeHeader *_header = nullptr;
    QWidget *_sectionArea = nullptr;
    QVBoxLayout *_sectionLayout = nullptr;
    DayView *_dayView = nullptr;
    QPointer<QWidget> _sectionScreen;
    BottomNav *_bottomNav = nullptr;
    AddButton *_fab = nullptr;
    HomeDrawer *_drawer = nullptr;
};

} // namespace karvo
