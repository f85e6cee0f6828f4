/*
 * Shows the task board: a row of KanbanColumn widgets inside a horizontal scroll area, one per
 * entry of _columns, with a button to create a column. _rebuild reads all tasks and categories
 * from the providers, groups them with groupTasksByColumn and feeds each column; provider, theme,
 * locale and width changes only schedule it through _rebuildTimer. Moves from drag and drop, the
 * "Move to" menu or Ctrl+arrows all end in _onTaskDropped, which sends a status change and reloads
 * the tasks, while _focusTaskId and _focusStatusKey let the next rebuild put focus back on the
 * moved card. The column list lives in _columns and is changed by the create, edit and delete
 * coroutines, each of which checks that the screen still exists after every await.
 */
#include "screens/kanban/kanban_screen.h"

#include "components/task_edit_action.h"
#include "components/ui/scroll_area.h"
#include "components/ui/app_button.h"
#include "components/ui/material_icons.h"
#include "components/ui/ui_language.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/kanban/column_dialog.h"
#include "screens/kanban/kanban_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace karvo {

namespace {
// Used on the top, left and right of the screen and as the bottom margin of the column row.
constexpr int kMargin = 16;

// The update body sent to updateTask: only the status field changes.
OrderedJson statusChange(const QString &statusKey)
{
    return OrderedJson::object({{QStringLiteral("status"), statusKey}});
}
} // namespace

// _style is computed in the initializer because _build reads its gap and every column keeps a
// reference to it; reassigning it on a theme change therefore reaches the existing columns too.
KanbanScreen::KanbanScreen(const ViewEnv &env, QWidget *parent)
    : QWidget(parent), _env(env), _style(KanbanStyle::fromTheme(env.theme))
{
    setObjectName(QStringLiteral("kanbanScreen"));
    // The three default columns, titled in the language of this moment, and the colours of
    // the dialogs with the accent of this moment.
    const ThemeColors &colors = _env.theme.colors();
    const KanbanTexts &texts = _texts();
    _columns = {{kTodoKey, texts.todo, colors.accent},
                {kInProgressKey, texts.inProgress, colors.warning},
                {kDoneKey, texts.done, colors.success}};
    _colorOptions = QList<QColor>(colors.columnChoices.begin(), colors.columnChoices.end());
    // _build creates _createButton, so it has to run before _setTexts writes the button's text.
    _build();
    _setTexts();
    const AppContext &c = _env.context;
    connect(&c.tasks, &TaskProvider::changed, this, &KanbanScreen::_scheduleRebuild);
    connect(&c.categories, &CategoryProvider::changed, this, &KanbanScreen::_scheduleRebuild);
    connect(&_env.theme, &Theme::changed, this, [this] {
        _style = KanbanStyle::fromTheme(_env.theme);
        _scheduleRebuild();
    });
    // A direct rebuild, so the default columns exist before the first show, filled with whatever
    // tasks the provider already holds.
    _rebuild();
}

KanbanScreen::~KanbanScreen() = default;

const KanbanTexts &KanbanScreen::_texts() const
{
    return KanbanTexts::of(uiLanguageOf(this));
}

void KanbanScreen::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    _createButton = new AppButton(AppButton::Kind::outlined, QString(), _env.theme, this);
    _createButton->setObjectName(QStringLiteral("kanbanCreateSection"));
    _createButton->setIconName(QStringLiteral("add"));
    _createButton->setHeight(40);
    top->addWidget(_createButton);
    column->addLayout(top);

    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("kanbanScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    _row = new QWidget;
    _row->setObjectName(QStringLiteral("kanbanRow"));
    _row->setAutoFillBackground(false);
    _rowLayout = new QHBoxLayout(_row);
    _rowLayout->setContentsMargins(0, 0, 0, kMargin);
    _rowLayout->setSpacing(_style.gap);
    // The trailing stretch keeps the columns packed to the left; _syncColumnWidgets inserts each
    // column before it.
    _rowLayout->addStretch(1);
    _scroll->setWidget(_row);
    // QScrollArea fills its widget by default; the board shows the window's background.
    _row->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    connect(_createButton, &QAbstractButton::clicked, this,
            [this] { fireAndForget(_createSection()); });
}

void KanbanScreen::_setTexts()
{
    const KanbanTexts &texts = _texts();
    _createButton->setText(texts.createSection);
    _createButton->setAccessibleName(texts.createSection);
}

void KanbanScreen::changeEvent(QEvent *event)
{
    // The rebuild puts the new language's texts into the columns; the button is retitled right
    // away.
    if (event->type() == QEvent::LocaleChange) {
        _setTexts();
        _scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

void KanbanScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts loading; later shows reuse the provider's data.
    if (_started)
        return;
    _started = true;
    // After the first frame.
    QPointer<KanbanScreen> self(this);
    // The QPointer keeps the deferred call from touching a screen destroyed before it fires.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->_env.context.tasks.loadAllTasks());
    });
}

void KanbanScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the wanted width differs from the current one, as when the device type
    // switches between compact (220 by default) and regular (260).
    if (!_columnWidgets.isEmpty() && _columnWidgets.first()->width() != _columnWidth())
        _scheduleRebuild();
}

void KanbanScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The row and the scroll viewport paint no background, so this fill shows behind the columns.
    p.fillRect(rect(), _env.theme.colors().windowBackground);
}

int KanbanScreen::_columnWidth() const
{
    return getDeviceType(this) == DeviceType::compact ? _style.compactWidth : _style.regularWidth;
}

std::optional<Task> KanbanScreen::_taskById(const QString &id) const
{
    // Only tasks outside the trash are indexed, so a trashed or unknown id yields nullopt.
    const auto it = _indexById.constFind(id);
    if (it == _indexById.constEnd())
        return std::nullopt;
    return _tasks.at(*it);
}

// --- building --------------------------------------------------------------------------------

void KanbanScreen::_scheduleRebuild()
{
    // Each call restarts the timer, so a burst of change notifications ends in one timeout;
    // _rebuild stops the timer, so a direct rebuild drops a pending one.
    _rebuildTimer.start();
}

void KanbanScreen::_syncColumnWidgets()
{
    // Extra columns are removed from the end; deleteLater rather than delete, so a column whose
    // own signal led here is not destroyed inside its handler.
    while (_columnWidgets.size() > _columns.size()) {
        KanbanColumn *gone = _columnWidgets.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    while (_columnWidgets.size() < _columns.size()) {
        auto *column = new KanbanColumn(_env.theme, _env.context.tasks.clock(), _style, _row);
        // Inserted at the current count, which is just before the trailing stretch.
        _rowLayout->insertWidget(int(_columnWidgets.size()), column, 0, Qt::AlignTop);
        _columnWidgets.append(column);
        // The lambdas below look the column's index up when they run, since columns can be removed
        // or shifted; the guard turns a deleted column into a no-op.
        QPointer<KanbanColumn> guard(column);
        connect(column, &KanbanColumn::taskDropped, this, &KanbanScreen::_moveTask);
        connect(column, &KanbanColumn::moveRequested, this,
                [this, guard](const Task &task, int step) {
                    // For example, a column at index 1 with step -1 targets index 0; step +1 from
                    // the last column is out of range and ignored.
                    const int to = guard ? int(_columnWidgets.indexOf(guard.data())) + step : -1;
                    if (to < 0 || to >= _columns.size())
                        return;
                    // Remembered so that the rebuild after the reload moves focus to the card in
                    // its new column.
                    _focusTaskId = task.id;
                    _focusStatusKey = _columns.at(to).statusKey;
                    _moveTask(task.id, _focusStatusKey);
                });
        connect(column, &KanbanColumn::settingsRequested, this, [this, guard] {
            if (guard)
                fireAndForget(_editColumnConfig(int(_columnWidgets.indexOf(guard.data()))));
        });
        connect(column, &KanbanColumn::addRequested, this, [this] { fireAndForget(_addTask()); });
        connect(column, &KanbanColumn::openRequested, this,
                [this](const Task &task) { fireAndForget(_editTask(task)); });
        connect(column, &KanbanColumn::moveMenuRequested, this,
                [this](const Task &task, const QPoint &globalPos) {
                    // The Menu key may come both as a key and as a context menu event.
                    if (_openMenu && _openMenu->isVisible())
                        return;
                    _openMenu = _moveMenu(task);
                    _openMenu->popup(globalPos);
                });
    }
}

void KanbanScreen::_moveTask(const QString &taskId, const QString &statusKey)
{
    // Ids that are unknown or in the trash are ignored.
    if (const std::optional<Task> task = _taskById(taskId))
        fireAndForget(_onTaskDropped(*task, statusKey));
}

void KanbanScreen::_rebuild()
{
    _rebuildTimer.stop();
    const AppContext &c = _env.context;
    _tasks = c.tasks.allTasks();
    _indexById.clear();
    _indexById.reserve(_tasks.size());
    // Maps each id to its position in _tasks, which _taskById relies on until the next rebuild.
    for (qsizetype i = 0; i < _tasks.size(); ++i) {
        if (!_tasks.at(i).deletedAt)
            _indexById.insert(_tasks.at(i).id, i);
    }
    _categories.clear();
    for (const TaskCategory &category : c.categories.categories())
        _categories.insert(category.id, category);

    // After _syncColumnWidgets, grouped.at(i), _columns.at(i) and _columnWidgets.at(i) all refer
    // to the same column.
    const QList<QList<Task>> grouped = groupTasksByColumn(_tasks, _columns);
    _syncColumnWidgets();
    const KanbanTexts &texts = _texts();
    const int width = _columnWidth();
    for (int i = 0; i < _columns.size(); ++i) {
        KanbanColumn *column = _columnWidgets.at(i);
        column->setFixedWidth(width);
        const QString key = _columns.at(i).statusKey;
        // Evaluated during a drag with the current _tasks: a card is refused by the column it
        // already sits in, and unknown ids are refused everywhere.
        column->setCanAccept([this, key](const QString &taskId) {
            const std::optional<Task> task = _taskById(taskId);
            return task && task->statusRaw != key;
        });
        // The models keep a pointer to _categories, which is why the hash is refilled above before
        // any column receives it.
        column->setColumn(_columns.at(i), grouped.at(i), &_categories, texts);
        if (_focusTaskId.isEmpty() || _columns.at(i).statusKey != _focusStatusKey)
            continue;
        const QList<Task> &cards = column->model()->tasks();
        for (int row = 0; row < cards.size(); ++row) {
            if (cards.at(row).id != _focusTaskId)
                continue;
            column->list()->setFocus(Qt::OtherFocusReason);
            column->list()->setCurrentIndex(column->model()->index(row));
            // Cleared only when the card is found; if it is not yet in its new column, the request
            // waits for a later rebuild.
            _focusTaskId.clear();
            break;
        }
    }
}

// --- flows -----------------------------------------------------------------------------------

QIcon KanbanScreen::_colorDot(const QColor &color) const
{
    // Drawn at the screen's pixel ratio so the dot stays sharp, for example 16 by 16 device pixels
    // for an 8-pixel dot at ratio 2.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(_style.dotSize, _style.dotSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, _style.dotSize, _style.dotSize));
    return QIcon(pixmap);
}

void KanbanScreen::_styleMenu(QMenu *menu) const
{
    const ThemeColors &c = _env.theme.colors();
    QColor hover = c.accent;
    hover.setAlpha(31); // 12 %
    // Rounded corners need a window without its own frame and background.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint |
                         Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setFont(_env.theme.font(_style.headerSize - 1));
    // Each arg call fills the lowest-numbered placeholders left: the first fills %1 and %2, the
    // later ones %3 to %6, and the last fills %7 with the hover rgba components and %8 with the
    // disabled colour.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: %4px; }"
                       "QMenu::item { color: %5; padding: 7px 20px 7px 10px;"
                       " border-radius: %6px; }"
                       "QMenu::item:selected { background: rgba(%7); }"
                       "QMenu::item:disabled { color: %8; }"
                       "QMenu::icon { padding-left: 10px; }")
            .arg(c.surface().name(), c.divider.name())
            .arg(_style.cardRadius)
            .arg(_style.cardSpacing / 2)
            .arg(c.text.name())
            .arg(_style.cardRadius / 2)
            .arg(QStringLiteral("%1, %2, %3, %4")
                     .arg(hover.red())
                     .arg(hover.green())
                     .arg(hover.blue())
                     .arg(hover.alpha()),
                 c.textSecondary.name()));
}

QMenu *KanbanScreen::_moveMenu(const Task &task)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("kanbanCardMenu"));
    // A new menu is built for every request and deleted once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const KanbanTexts &texts = _texts();
    menu->setTitle(texts.moveTo);
    menu->setAccessibleName(texts.moveTo);
    _styleMenu(menu);
    // The columns sit right in the menu, under a heading that says what picking one does.
    QAction *heading = menu->addAction(texts.moveTo);
    // Disabled, so it shows as a heading and cannot be triggered.
    heading->setEnabled(false);
    for (const ColumnConfig &column : std::as_const(_columns)) {
        // The card's own column is left out, so a board of three columns offers two entries.
        if (column.statusKey == task.statusRaw)
            continue;
        QAction *action = menu->addAction(_colorDot(column.color), column.title);
        action->setData(column.statusKey);
        const QString key = column.statusKey;
        connect(action, &QAction::triggered, this,
                [this, task, key] { fireAndForget(_onTaskDropped(task, key)); });
    }
    return menu;
}

QCoro::Task<void> KanbanScreen::_onTaskDropped(Task task, QString statusKey)
{
    // Dropping a card on its own column changes nothing on the server.
    if (task.statusRaw == statusKey)
        co_return;
    QPointer<KanbanScreen> self(this);
    TaskProvider &tasks = _env.context.tasks;
    co_await tasks.updateTask(task.id, statusChange(statusKey));
    // The screen may have been destroyed during the await, so nothing more is done then.
    if (!self)
        co_return;
    co_await tasks.loadAllTasks();
}

QCoro::Task<void> KanbanScreen::_addTask()
{
    QPointer<KanbanScreen> self(this);
    // The board sends no repeat: the task is created as a single one.
    const bool created =
        co_await addTaskWithSheet(this, &_env.theme, &_env.context.tasks, &_env.context.categories,
                                  std::nullopt, Repeat::never);
    // The list is reloaded only when the sheet actually created a task.
    if (!self || !created)
        co_return;
    co_await _env.context.tasks.loadAllTasks();
}

QCoro::Task<void> KanbanScreen::_editTask(Task task)
{
    QPointer<KanbanScreen> self(this);
    const bool applied = co_await editTaskWithSheet(this, &_env.theme, &_env.context.tasks,
                                                    &_env.context.categories, std::move(task));
    if (!self || !applied)
        co_return;
    co_await _env.context.tasks.loadAllTasks();
}

QCoro::Task<void> KanbanScreen::_createSection()
{
    QPointer<KanbanScreen> self(this);
    const std::optional<ColumnDialogResult> result =
        co_await ColumnDialog::show(this, _env.theme, ColumnDialog::Mode::create, _colorOptions,
                                    QString(), _colorOptions.first(), false);
    if (!self || !result)
        co_return;
    // The key is derived against the current columns, so it differs from every existing key.
    const ColumnConfig config{generateStatusKey(result->title, _columns), result->title,
                              result->color};
    // New columns go just before "done", or to the end without one.
    _columns.insert(insertionIndexForNewColumn(_columns), config);
    _rebuild();
}

QCoro::Task<void> KanbanScreen::_editColumnConfig(int index)
{
    // The index comes from a widget lookup and is -1 when the column widget is gone.
    if (index < 0 || index >= _columns.size())
        co_return;
    QPointer<KanbanScreen> self(this);
    const ColumnConfig current = _columns.at(index);
    const std::optional<ColumnDialogResult> result = co_await ColumnDialog::show(
        this, _env.theme, ColumnDialog::Mode::edit, _colorOptions, current.title, current.color,
        !isDefaultColumnKey(current.statusKey));
    if (!self || !result)
        co_return;
    // The column may have moved meanwhile: find it again by its key.
    int at = -1;
    // The key is searched again because _columns can change while the dialog is open; a column
    // removed meanwhile leaves at as -1 and the edit is dropped.
    for (int i = 0; i < _columns.size(); ++i) {
        if (_columns.at(i).statusKey == current.statusKey)
            at = i;
    }
    if (at < 0)
        co_return;
    if (result->action == ColumnDialogResult::Action::remove) {
        co_await _deleteColumn(at);
        co_return;
    }
    // The status key stays the same, so the column keeps its tasks; only the title and colour
    // change.
    _columns[at] = ColumnConfig{current.statusKey, result->title, result->color};
    _rebuild();
}

QCoro::Task<void> KanbanScreen::_deleteColumn(int index)
{
    if (index < 0 || index >= _columns.size())
        co_return;
    QPointer<KanbanScreen> self(this);
    TaskProvider &tasks = _env.context.tasks;
    const QString key = _columns.at(index).statusKey;
    QStringList ids;
    // Reads the provider's current list rather than _tasks, so tasks loaded after the last rebuild
    // are included too.
    for (const Task &task : tasks.allTasks()) {
        if (!task.deletedAt && task.statusRaw == key)
            ids << task.id;
    }
    for (const QString &id : std::as_const(ids)) {
        co_await tasks.updateTask(id, statusChange(kTodoKey));
        if (!self)
            co_return;
    }
    // Found again by key, since the list may have changed during the awaits above.
    for (int i = 0; i < _columns.size(); ++i) {
        if (_columns.at(i).statusKey == key) {
            _columns.removeAt(i);
            break;
        }
    }
    _rebuild();
    co_await tasks.loadAllTasks();
}

} // namespace karvo
