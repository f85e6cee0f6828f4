#pragma once

#include "components/ui/next_turn_timer.h"
#include "models/category.h"
#include "models/task.h"
#include "screens/kanban/kanban_column.h"
#include "screens/kanban/kanban_columns.h"
#include "shell/routes.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

class QHBoxLayout;
class QIcon;
class QScrollArea;

namespace karvo {

class AppButton;
struct KanbanTexts;

// The board: every task that is not in the trash as a card in the column of its status, one
// column per status, side by side. A card moves to another column by dragging it there (or
// through its "Move to" menu). The user adds sections of their own (a new status each);
// the columns live only as long as the board is shown.
class KanbanScreen : public QWidget {
    Q_OBJECT
public:
    KanbanScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~KanbanScreen() override;

    const QList<ColumnConfig> &columns() const { return _columns; }
    const QList<KanbanColumn *> &columnWidgets() const { return _columnWidgets; }
    AppButton *createSectionButton() const { return _createButton; }
    // The eight colours of the column dialogs; the first is the theme's accent at creation.
    const QList<QColor> &colorOptions() const { return _colorOptions; }

    static QString _generateStatusKey(const QString &name, const QList<ColumnConfig> &columns)
    {
        return generateStatusKey(name, columns);
    }

    // The flows, awaitable by tests.
    QCoro::Task<void> _onTaskDropped(Task task, QString statusKey);
    QCoro::Task<void> _addTask();
    QCoro::Task<void> _editTask(Task task);
    QCoro::Task<void> _createSection();
    QCoro::Task<void> _editColumnConfig(int index);
    QCoro::Task<void> _deleteColumn(int index);

    // The context menu of a card: headed "Move to", the columns that would take it.
    QMenu *_moveMenu(const Task &task);
    // The menu open now, if any.
    QMenu *openMenu() const { return _openMenu; }
    // The task of the board with that id, when there is one.
    std::optional<Task> _taskById(const QString &id) const;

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
    void _syncColumnWidgets();
    // A card dropped on a column, moved with the keyboard or through its menu.
    void _moveTask(const QString &taskId, const QString &statusKey);
    int _columnWidth() const;
    void _styleMenu(QMenu *menu) const;
    QIcon _colorDot(const QColor &color) const;
    const KanbanTexts &_texts() const;

    ViewEnv _env;
    KanbanStyle _style;
    QList<ColumnConfig> _columns;
    QList<QColor> _colorOptions;
    QList<Task> _tasks;
    QHash<QString, qsizetype> _indexById;
    QHash<QString, TaskCategory> _categories;
    QList<KanbanColumn *> _columnWidgets;
    AppButton *_createButton = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_row = nullptr;
    QHBoxLayout *_rowLayout = nullptr;
    QPointer<QMenu> _openMenu;
    // A card moved with the keyboard: its list takes the focus once it arrives.
    QString _focusTaskId;
    QString _focusStatusKey;
    bool _started = false;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &KanbanScreen::_rebuild};
};

} // namespace karvo
