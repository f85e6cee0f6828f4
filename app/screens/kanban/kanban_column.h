#pragma once

#include "models/category.h"
#include "models/task.h"
#include "screens/kanban/kanban_columns.h"
#include "theme/tokens.h"
#include "utils/clock.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QMimeData;

namespace karvo {

class AppButton;
class AppLocalizations;
class KeyboardFocus;
class Theme;
struct KanbanTexts;

// Sizes and colours of a column and of its cards.
struct KanbanStyle {
    int compactWidth = 220;
    int regularWidth = 260;
    int gap = 12;
    int radius = radius::large;
    int padding = 10;
    int maxBodyHeight = 500;
    int dotSize = 8;
    double headerSize = 14;
    double countSize = 12;
    int countPadding = 7;
    int countHeight = 20;
    qreal countTint = 0.15;
    int headerInset = 4;
    int headerGap = 8; // between the dot, the title and the count
    int headerFocusRadius = radius::small;
    // Cards.
    int cardRadius = radius::medium;
    int cardPadding = 10;
    int cardSpacing = 8;
    int cardLineGap = 6;
    double cardTitleSize = 13;
    double cardInfoSize = 11;
    int categoryDot = 7;
    int markSize = 15;
    int dragWidth = 200;
    qreal dragOpacity = 0.9;
    qreal originOpacity = 0.3;
    qreal dropTint = 0.08;
    qreal dropOutline = 0.3;
    qreal dropOutlineWidth = 2;
    QColor columnFill;
    QColor cardFill;
    QColor cardBorder;
    QColor text;
    QColor grey;
    QColor important;
    QColor overdue;

    static KanbanStyle fromTheme(const Theme &theme);
};

// The cards of one column, in the order given.
class KanbanCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TaskIdRole = Qt::UserRole + 1 };

    explicit KanbanCardModel(QObject *parent = nullptr);

    void setTasks(QList<Task> tasks, const QHash<QString, TaskCategory> *categories, bool done);
    // What every card tells assistive technology besides its title (the keys that move it).
    void setDescription(const QString &description) { _description = description; }
    const Task &task(int row) const { return _tasks.at(row); }
    const QList<Task> &tasks() const { return _tasks; }
    const TaskCategory *category(const Task &task) const;
    bool isDoneColumn() const { return _done; }
    // The card being dragged out of this column (drawn faded), or empty.
    void setDraggedId(const QString &taskId);
    const QString &draggedId() const { return _draggedId; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // "Buy milk #12".
    static QString cardTitle(const Task &task);
    // The MIME type of a dragged card, carrying the task's id.
    static QString mimeType();
    static QMimeData *mimeDataFor(const Task &task);
    // The task id of dragged data, or empty when it is not a card.
    static QString taskIdOf(const QMimeData *data);

private:
    QList<Task> _tasks;
    const QHash<QString, TaskCategory> *_categories = nullptr;
    bool _done = false;
    QString _draggedId;
    QString _description;
};

// Paints a card: the title (two lines at most) and the line with the category, the start
// time and the important and overdue marks.
class KanbanCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    KanbanCardDelegate(const Theme &theme, Clock &clock, QObject *parent = nullptr);

    void setStyle(const KanbanStyle &style) { _style = style; }
    // The language of the category names.
    void setLocalizations(const AppLocalizations &l10n) { _l10n = &l10n; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The card's height at a width.
    int heightFor(const KanbanCardModel &model, int row, int width) const;
    void paintCard(QPainter &painter, const QRect &rect, const KanbanCardModel &model, int row,
                   bool focused) const;
    // "9:05", or empty without a start time.
    static QString timeText(const Task &task);

private:
    QStringList _titleLines(const QString &title, int width) const;
    bool _hasInfoLine(const KanbanCardModel &model, const Task &task) const;

    const Theme &_theme;
    Clock &_clock;
    KanbanStyle _style;
    const AppLocalizations *_l10n;
};

// The list of a column's cards. A card is dragged with the pointer, or moved with its context
// menu ("Move to"), which the column offers through `moveMenuRequested` (a right click, the
// Menu key or Shift+F10), or with Ctrl+Left and Ctrl+Right to the neighbouring column
// (`moveRequested`).
class KanbanCardList : public QListView {
    Q_OBJECT
public:
    KanbanCardList(KanbanCardModel *model, KanbanCardDelegate *delegate, const KanbanStyle &style,
                   QWidget *parent = nullptr);

    // Renders the card of `row` as it follows the pointer: `width` wide, at the drag opacity.
    QPixmap dragPixmap(int row, int width) const;
    // The height of the cards at a width, counted up to `limit`.
    int contentHeight(int limit, int width) const;

Q_SIGNALS:
    void openRequested(const Task &task);
    void moveMenuRequested(const Task &task, const QPoint &globalPos);
    // step -1: the column to the left; +1: to the right.
    void moveRequested(const Task &task, int step);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _requestMenu(QModelIndex index, QPoint globalPos, bool byKeyboard);

    KanbanCardModel *_model;
    KanbanCardDelegate *_delegate;
    const KanbanStyle &_style;
    QPoint _pressPos;
};

// The header of a column: dot, title and count; a double click (or Return) opens the
// column's settings.
class KanbanColumnHeader : public QWidget {
    Q_OBJECT
public:
    KanbanColumnHeader(const Theme &theme, const KanbanStyle &style, QWidget *parent = nullptr);
    void setContent(const QString &title, const QColor &color, int count,
                    const QString &accessibleName);
    QString title() const { return _title; }
    int count() const { return _count; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const Theme &_theme;
    const KanbanStyle &_style;
    QString _title;
    QColor _color;
    int _count = 0;
    KeyboardFocus *_focus;
};

// One column of the board: header, cards (or "No tasks"), and the "Task" link. It takes the
// cards dropped on it when `canAccept` allows, and is tinted while such a card is over it.
class KanbanColumn : public QFrame {
    Q_OBJECT
public:
    KanbanColumn(const Theme &theme, Clock &clock, const KanbanStyle &style,
                 QWidget *parent = nullptr);

    void setColumn(const ColumnConfig &config, QList<Task> tasks,
                   const QHash<QString, TaskCategory> *categories, const KanbanTexts &texts);
    const ColumnConfig &config() const { return _config; }
    void setCanAccept(std::function<bool(const QString &taskId)> canAccept);

    KanbanColumnHeader *header() const { return _header; }
    KanbanCardList *list() const { return _list; }
    KanbanCardModel *model() const { return _model; }
    QLabel *emptyLabel() const { return _empty; }
    AppButton *addButton() const { return _add; }
    bool isDropHighlighted() const { return _dropActive; }

Q_SIGNALS:
    void taskDropped(const QString &taskId, const QString &statusKey);
    void settingsRequested();
    void addRequested();
    void openRequested(const Task &task);
    void moveMenuRequested(const Task &task, const QPoint &globalPos);
    void moveRequested(const Task &task, int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool _accepts(const QMimeData *data) const;
    void _setDropActive(bool active);
    void _fitBody();

    const Theme &_theme;
    const KanbanStyle &_style;
    ColumnConfig _config;
    std::function<bool(const QString &)> _canAccept;
    KanbanColumnHeader *_header;
    KanbanCardModel *_model;
    KanbanCardDelegate *_delegate;
    KanbanCardList *_list;
    QLabel *_empty;
    AppButton *_add;
    bool _dropActive = false;
};

} // namespace karvo
