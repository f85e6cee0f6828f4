/*
 * Shows the task provider's trashed tasks in a lazily built list. The constructor sets up the page
 * with a row factory and a binder, puts the empty-trash button above the list and subscribes to
 * the provider's changes. Each change, and each locale change, only starts a next-turn timer.
 * _rebuild then copies the trashed tasks into _tasks, resets the list rows and switches between
 * the list and the empty state. Rows are bound from _tasks by index, so _tasks and the list rows
 * are replaced together. Both permanent actions ask through a confirm dialog before calling the
 * provider.
 */
#include "screens/trash/trash_screen.h"

#include "components/lazy_list_page.h"
#include "components/ui/app_button.h"
#include "components/ui/confirm_dialog.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/trash/trash_row.h"
#include "screens/trash/trash_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

namespace karvo {

TrashScreen::TrashScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("trashScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The factory ignores the row index because every row is the same kind. Its signals carry the
    // task id rather than the index, so a row widget bound to another task acts on the task it now
    // shows.
    _page = new LazyListPage(
        env.theme,
        [this](int, QWidget *parent) -> QWidget * {
            auto *row = new TrashRow(_env.theme, parent);
            connect(row, &TrashRow::restoreRequested, this, [this](const QString &id) {
                // Restoring asks for no confirmation.
                fireAndForget(_env.context.tasks.restoreTask(id));
            });
            connect(row, &TrashRow::deleteRequested, this,
                    [this](const QString &id) { fireAndForget(_permanentDelete(id)); });
            return row;
        },
        [this](QWidget *widget, int row) { _bindRow(widget, row); }, this);
    _page->list()->setMargins(QMargins(kSideMargin, kRowSpacing, kSideMargin, kTail));
    _page->list()->setSpacing(kRowSpacing);

    _buttonRow = new QWidget(_page);
    auto *buttons = new QHBoxLayout(_buttonRow);
    buttons->setContentsMargins(kSideMargin, kRowSpacing, kSideMargin, 0);
    buttons->addStretch(1);
    _emptyButton = new AppButton(AppButton::Kind::text, QString(), env.theme, _buttonRow);
    _emptyButton->setIconName(QStringLiteral("delete_forever"));
    _emptyButton->setStyleFunction([](const Theme &theme) {
        ButtonStyle s = ButtonStyle::text(theme);
        s.foreground = theme.colors().danger;
        // The background is the danger colour at 8% alpha and the pressed overlay the same colour
        // at 12%: a faint red tint under red text.
        s.background = theme.colors().danger;
        s.background.setAlphaF(0.08);
        s.pressedOverlay = theme.colors().danger;
        s.pressedOverlay.setAlphaF(0.12);
        return s;
    });
    connect(_emptyButton, &QAbstractButton::clicked, this,
            [this] { fireAndForget(_emptyTrash()); });
    buttons->addWidget(_emptyButton);
    _page->topBar()->addWidget(_buttonRow);
    column->addWidget(_page);

    connect(&_env.context.tasks, &TaskProvider::changed, this, &TrashScreen::_scheduleRebuild);
    // Built at once so the page shows its empty state or the tasks already held. The trash is
    // loaded from the event loop through a zero timer, after the constructor has returned.
    _rebuild();
    QTimer::singleShot(0, this, [this] { fireAndForget(_env.context.tasks.loadTrashed()); });
}

TrashScreen::~TrashScreen() = default;

void TrashScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

void TrashScreen::_rebuild()
{
    // Stopping the timer lets a direct call stand in for a pending one, so the rebuild does not
    // run twice.
    _rebuildTimer.stop();
    const TrashTexts &texts = TrashTexts::of(uiLanguageOf(this));
    _tasks = _env.context.tasks.trashedTasks();
    _emptyButton->setText(texts.emptyTrash);
    _page->setEmptyState(QStringLiteral("delete_outline"), _env.theme.colors().textSecondary,
                         texts.empty);
    QList<LazyRow> rows;
    rows.reserve(_tasks.size());
    for (const Task &task : std::as_const(_tasks))
        rows.append(LazyRow{task.id, 0});
    _page->list()->setRows(std::move(rows));
    _page->list()->rebind();
    // The empty-trash button row is hidden when there is nothing to empty.
    _buttonRow->setVisible(!_tasks.isEmpty());
    _page->setMode(_tasks.isEmpty() ? LazyListPage::Mode::empty : LazyListPage::Mode::list);
}

void TrashScreen::_bindRow(QWidget *widget, int row)
{
    auto *trashRow = qobject_cast<TrashRow *>(widget);
    // A widget of another type, or an index past the end of _tasks, is left as it is.
    if (!trashRow || row >= _tasks.size())
        return;
    const Task &task = _tasks.at(row);
    const UiLanguage language = uiLanguageOf(this);
    QString deleted;
    // A task without deletedAt gets an empty text, which TrashRow hides; otherwise the text is,
    // for example, "Deleted " + "5 min ago".
    if (task.deletedAt)
        deleted = TrashTexts::of(language).deleted +
                  _timeAgo(*task.deletedAt, _env.context.tasks.clock().now(), language);
    trashRow->setTask(task, deleted, language);
}

TrashRow *TrashScreen::rowFor(const QString &taskId) const
{
    // Linear search over _tasks; the widget at the matching index is cast to TrashRow, and an
    // unknown id gives null.
    for (int row = 0; row < _tasks.size(); ++row) {
        if (_tasks.at(row).id == taskId)
            return qobject_cast<TrashRow *>(_page->list()->widgetFor(row));
    }
    return nullptr;
}

QString TrashScreen::_timeAgo(const QDateTime &moment, const QDateTime &now, UiLanguage language)
{
    const TrashTexts &texts = TrashTexts::of(language);
    // Integer division truncates: 119 s is 1 min, 7 200 s is 120 min and so "2 h", 3 000 min is "2
    // days". A moment after now gives a negative span, which is clamped to 0 min.
    const qint64 minutes = std::max<qint64>(0, moment.secsTo(now) / 60);
    if (minutes < 60)
        return QString::number(minutes) + texts.minAgo;
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + texts.hAgo;
    return QString::number(minutes / (24 * 60)) + texts.daysAgo;
}

QCoro::Task<void> TrashScreen::_permanentDelete(QString id)
{
    // The dialog's await can outlive the screen. self becomes null if the screen is destroyed
    // meanwhile, and then nothing is deleted. id is taken by value so it survives the suspension.
    QPointer<TrashScreen> self(this);
    const UiLanguage language = uiLanguageOf(this);
    const TrashTexts &texts = TrashTexts::of(language);
    ConfirmDialogTexts dialog{texts.deleteTitle, texts.deleteMessage, texts.cancel,
                              texts.confirmDelete, true};
    const bool yes = co_await showConfirmDialog(this, _env.theme, dialog, language);
    if (!self || !yes)
        co_return;
    co_await _env.context.tasks.permanentDeleteTask(id);
}

QCoro::Task<void> TrashScreen::_emptyTrash()
{
    QPointer<TrashScreen> self(this);
    const UiLanguage language = uiLanguageOf(this);
    const TrashTexts &texts = TrashTexts::of(language);
    ConfirmDialogTexts dialog{texts.emptyTitle, texts.emptyMessage, texts.cancel,
                              texts.confirmDelete, true};
    const bool yes = co_await showConfirmDialog(this, _env.theme, dialog, language);
    if (!self || !yes)
        co_return;
    // The trash is emptied only after a yes, and only while the screen still exists.
    co_await _env.context.tasks.emptyTrash();
}

void TrashScreen::changeEvent(QEvent *event)
{
    // A locale change only schedules a rebuild, which reads the texts in the new language; the
    // base handler still runs.
    if (event->type() == QEvent::LocaleChange)
        _scheduleRebuild();
    QWidget::changeEvent(event);
}

} // namespace karvo
