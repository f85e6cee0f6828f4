/*
 * Builds the tray icon's menu from task lists and turns menu clicks into window actions, counter
 * bumps or the quit signal, and moves the main window in and out of quick-add mode. init()
 * subscribes to clicks and puts up the icon; updateMenu() can be called before or after it, since
 * the menu is kept even with no tray. Quick-add mode is the shared state: activateQuickAdd() saves
 * the normal geometry before shrinking the window, and bringToFront(), deactivateQuickAdd() and
 * cancelQuickAddOnClose() clear the mode and put that geometry back through _restoreWindow(). The
 * coroutines wait on the clock and check afterwards that the service still exists before touching
 * the window again.
 */
#include "services/tray_service.h"

#include "platform/subscription.h"
#include "platform/window_manager.h"
#include "utils/clock_delay.h"
#include "utils/plain_line.h"

#include <QDebug>
#include <QKeySequence>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace karvo {
namespace {

using namespace std::chrono_literals;

// How long the window stays on top while it is brought to the front, and how long the
// quick-add window is given to take its new geometry before it is shown.
constexpr auto kOnTopFor = 150ms;
constexpr auto kQuickAddSettle = 50ms;

// A task counts as open only when it is neither deleted nor done; this filters the important list,
// while done day tasks stay listed with a check mark.
bool isOpen(const Task &task)
{
    return !task.deletedAt && task.status != TaskStatus::done;
}

// Stands where "HH:mm" stands on a timed line: four figure spaces (each as wide as a digit)
// and a punctuation space for the colon, so titles line up in a proportional menu font.
const QString kNoTime = QStringLiteral(u"\u2007\u2007\u2008\u2007\u2007");

} // namespace

TrayService::TrayService(WindowManager *window, TrayIcon *tray, Clock &clock, QObject *parent)
    : QObject(parent), m_window(window), m_tray(tray), m_clock(clock)
{
}

TrayService::~TrayService() = default;

void TrayService::init()
{
    // Any failing step lands in the catch, which drops the click subscription and leaves the tray
    // marked not ready, so init() never throws.
    try {
        if (!m_tray)
            throw std::runtime_error("no tray icon service");
        if (!m_tray->isAvailable())
            throw std::runtime_error("the desktop shows no system tray");
        m_clicks = m_tray->subscribeClicks([this](QString key) { onTrayMenuItemClick(key); });
        m_tray->setIcon(QString::fromLatin1(kIconPath), true);
        _applyToolTip();
        // Empty lists give the "no tasks today" line followed by add, open and quit.
        updateMenu({}, {});
        m_tray->show();
        // Set only after every step succeeded; the shell reads it to hide rather than minimise the
        // window on close.
        m_trayReady = true;
    } catch (const std::exception &e) {
        m_clicks.reset();
        m_trayReady = false;
        qDebug().noquote() << QStringLiteral("TrayService.init failed: ") +
                                  QString::fromUtf8(e.what());
    }
}

void TrayService::setQuickAddMode(bool on)
{
    // An unchanged value emits nothing, so receivers such as the shell do not swap pages again.
    if (on == m_quickAddMode)
        return;
    m_quickAddMode = on;
    Q_EMIT quickAddModeChanged(on);
}

void TrayService::setQuickAddKey(std::optional<QKeyCombination> key)
{
    if (key == m_quickAddKey)
        return;
    m_quickAddKey = key;
    // Before init() the tray may be absent, so the tooltip is left for init() to apply.
    if (m_trayReady)
        _applyToolTip();
    Q_EMIT quickAddKeyChanged();
}

void TrayService::_applyToolTip()
{
    // Where a user looks for what the icon offers: the key that opens quick add from any
    // window, when one works.
    const QString key = quickAddKeyText();
    m_tray->setToolTip(key.isEmpty() ? QStringLiteral(u"Карво")
                                     : QStringLiteral(u"Карво\nБыстрая задача: ") + key);
}

QString TrayService::quickAddKeyText() const
{
    // The desktop's own way of writing keys: "Alt+Space" here, never the glyphs of another
    // system.
    return m_quickAddKey ? QKeySequence(*m_quickAddKey).toString(QKeySequence::NativeText)
                         : QString();
}

// Lengths are counted in UTF-16 units. A 33-unit title is cut to 30 units plus "…" (31 in all); 31
// or 32 units stay whole. When unit 29 is a high surrogate the cut falls at 29, keeping the pair
// intact.
QString TrayService::_shorten(const QString &title)
{
    if (title.size() <= kMaxTitle)
        return title;
    // Never cut between the two halves of a character outside the basic plane.
    const qsizetype cut =
        title.at(kShortTitle - 1).isHighSurrogate() ? kShortTitle - 1 : kShortTitle;
    return title.left(cut) + QStringLiteral(u"…");
}

QList<TrayMenuItem> TrayService::_buildMenu(const QList<Task> &dayTasks,
                                            const QList<Task> &importantTasks)
{
    QList<TrayMenuItem> items;
    QList<Task> important;
    // At most kMaxImportant (5) open tasks are listed; closed ones are skipped and do not count
    // toward the limit.
    for (const Task &task : importantTasks) {
        if (important.size() == kMaxImportant)
            break;
        if (isOpen(task))
            important.append(task);
    }
    if (!important.isEmpty()) {
        // Keys starting with "__" match no branch of onTrayMenuItemClick, so clicking a header or
        // the empty line does nothing.
        items.append({QStringLiteral("__imp_header"), TrayMenuItem::Kind::normal,
                      QStringLiteral(u"★  Важные"), true});
        for (const Task &task : important)
            items.append({QStringLiteral("open_") + task.id, TrayMenuItem::Kind::normal,
                          QStringLiteral("     ") + _shorten(plainLine(task.title)), false});
        items.append(TrayMenuItem::separator());
    }

    // In the day view's order: by start time, the tasks without one after them.
    QList<Task> day;
    for (const Task &task : dayTasks) {
        if (!task.deletedAt)
            day.append(task);
    }
    // Stable, so tasks with equal start times keep their input order. A task without a start time
    // sorts as 1440, after the latest time 23:59 (1439); 09:30 sorts as 570.
    std::stable_sort(day.begin(), day.end(), [](const Task &a, const Task &b) {
        const int left = a.timeFrom ? a.timeFrom->minutesOfDay() : 24 * 60;
        const int right = b.timeFrom ? b.timeFrom->minutesOfDay() : 24 * 60;
        return left < right;
    });
    if (day.isEmpty()) {
        items.append({QStringLiteral("__empty"), TrayMenuItem::Kind::normal,
                      QStringLiteral(u"Нет задач на сегодня"), true});
    } else {
        items.append({QStringLiteral("__today_header"), TrayMenuItem::Kind::normal,
                      QStringLiteral(u"Сегодня"), true});
        for (const Task &task : day) {
            QString label = QStringLiteral("  ");
            // Hour and minute are zero-padded to two digits: 9:05 becomes "09:05".
            if (task.timeFrom)
                label += QStringLiteral("%1:%2")
                             .arg(task.timeFrom->hour, 2, 10, QLatin1Char('0'))
                             .arg(task.timeFrom->minute, 2, 10, QLatin1Char('0'));
            else
                label += kNoTime;
            label += QStringLiteral("  ");
            if (task.status == TaskStatus::done)
                label += QStringLiteral(u"✓  ");
            label += _shorten(plainLine(task.title));
            items.append(
                {QStringLiteral("open_") + task.id, TrayMenuItem::Kind::normal, label, false});
        }
    }

    items.append(TrayMenuItem::separator());
    items.append({QStringLiteral("add_task"), TrayMenuItem::Kind::normal,
                  QStringLiteral(u"＋  Добавить задачу"), false});
    items.append({QStringLiteral("open_app"), TrayMenuItem::Kind::normal,
                  QStringLiteral(u"↗  Открыть приложение"), false});
    items.append(TrayMenuItem::separator());
    items.append(
        {QStringLiteral("quit"), TrayMenuItem::Kind::normal, QStringLiteral(u"Выйти"), false});
    return items;
}

void TrayService::updateMenu(const QList<Task> &dayTasks, const QList<Task> &importantTasks)
{
    m_menu = _buildMenu(dayTasks, importantTasks);
    // The menu is stored even without a tray so that menu() reflects the last update.
    if (m_tray)
        m_tray->setMenu(m_menu);
}

void TrayService::onTrayMenuItemClick(const QString &key)
{
    if (key == QLatin1String("add_task")) {
        bringToFront();
        // A counter rather than a flag: each click yields a new value, so repeated requests still
        // reach the home screen.
        ++m_openAddTask;
        Q_EMIT openAddTaskChanged(m_openAddTask);
    } else if (key == QLatin1String("open_app")) {
        bringToFront();
    } else if (key == QLatin1String("quit")) {
        Q_EMIT quitRequested();
    } else if (key.startsWith(QLatin1String("open_"))) {
        // The window opens as it was; it does not go to the task.
        bringToFront();
    }
}

// Quick-add mode is left first so the window gets its normal geometry back before it is raised.
QCoro::Task<void> TrayService::bringToFront()
{
    if (m_quickAddMode) {
        setQuickAddMode(false);
        _restoreWindow();
    }
    if (!m_window)
        co_return;
    // Briefly always on top to get above other windows, then released after kOnTopFor (150 ms);
    // the QPointer guards against the service being destroyed during the wait.
    m_window->setAlwaysOnTop(true);
    m_window->restore();
    m_window->show();
    m_window->focus();
    QPointer<TrayService> self(this);
    co_await ClockDelay(m_clock, kOnTopFor);
    if (!self)
        co_return;
    m_window->setAlwaysOnTop(false);
}

QCoro::Task<void> TrayService::activateQuickAdd()
{
    // Returning early keeps the quick-add geometry from ever overwriting the saved normal one.
    if (m_quickAddMode)
        co_return;
    if (m_window) {
        const QRect bounds = m_window->bounds();
        _savedSize = bounds.size();
        _savedPosition = bounds.topLeft();
    }
    // Set before resizing so the shell swaps in the quick-add panel first.
    setQuickAddMode(true);
    if (!m_window)
        co_return;
    const QRect area = m_window->availableScreenArea();
    m_window->setResizable(false);
    m_window->setSize(kQuickAddSize);
    // With an available area of (0, 0, 1920×1080) the window lands at x = 1920 − 380 − 16 = 1524,
    // y = 40.
    m_window->setPosition(
        QPoint(area.x() + area.width() - kQuickAddSize.width() - kQuickAddRightMargin,
               area.y() + kQuickAddTopMargin));
    QPointer<TrayService> self(this);
    co_await ClockDelay(m_clock, kQuickAddSettle);
    // Left again meanwhile (Escape within the settle time): stay hidden.
    if (!self || !m_quickAddMode)
        co_return;
    m_window->restore();
    m_window->show();
    // Bumped only once the window is shown, telling the panel it can focus its input.
    ++m_focusReady;
    Q_EMIT focusReadyChanged(m_focusReady);
}

QCoro::Task<void> TrayService::deactivateQuickAdd()
{
    setQuickAddMode(false);
    if (m_window)
        m_window->hide();
    _restoreWindow();
    co_return;
}

QCoro::Task<void> TrayService::cancelQuickAddOnClose()
{
    if (m_quickAddMode) {
        setQuickAddMode(false);
        _restoreWindow();
    }
    co_return;
}

void TrayService::_restoreWindow()
{
    // Only geometry that was saved is put back; before the first quick-add both are nullopt and
    // only resizability changes.
    if (!m_window)
        return;
    m_window->setResizable(true);
    if (_savedSize)
        m_window->setSize(*_savedSize);
    if (_savedPosition)
        m_window->setPosition(*_savedPosition);
}

} // namespace karvo
