/*
 * Shows one kanban column and serves as a drop target for cards dragged between columns. The
 * column holds a header (colour dot, title, count badge), a list of task cards painted by a
 * delegate, an empty-state label and an add-task button. setColumn is the entry point: it loads
 * the tasks into KanbanCardModel, restores the keyboard's card by id, refreshes texts and
 * accessible names, and sizes the list through _fitBody. The delegate's heightFor and paintCard
 * share _titleLines and _hasInfoLine, so measured and painted cards agree; the list uses both for
 * its height and its drag image. A drag carries the task id under a custom MIME type and marks the
 * card in the model so its origin paints faded. Columns accept a drop only through the
 * setCanAccept predicate, then emit taskDropped with their status key.
 */
#include "screens/kanban/kanban_column.h"

#include "components/ui/language_marker.h"
#include "components/ui/accessible_text.h"
#include "components/ui/app_button.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "screens/kanban/kanban_texts.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "utils/category_utils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace karvo {

namespace {
// Returns the viewport width of an item view when it is positive. Otherwise it returns the
// fallback, which covers views that are not laid out yet and report 0.
int viewportWidthOf(const QWidget *widget, int fallback)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
        const int width = view->viewport()->width();
        if (width > 0)
            return width;
    }
    return fallback;
}
} // namespace

// Maps theme colours onto the style; only the colour fields are set here.
KanbanStyle KanbanStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    KanbanStyle s;
    s.columnFill = c.columnFill;
    s.cardFill = c.surface();
    s.cardBorder = c.cardBorder;
    s.text = c.text;
    s.grey = c.textSecondary;
    s.important = c.warning;
    s.overdue = c.danger;
    return s;
}

// --- model -----------------------------------------------------------------------------------

KanbanCardModel::KanbanCardModel(QObject *parent) : QAbstractListModel(parent) {}

// Resets the whole model. The category hash is kept as a pointer, not copied, so it must stay
// alive until the next setTasks. The done flag greys cards and hides their marks.
void KanbanCardModel::setTasks(QList<Task> tasks, const QHash<QString, TaskCategory> *categories,
                               bool done)
{
    beginResetModel();
    _tasks = std::move(tasks);
    _categories = categories;
    _done = done;
    endResetModel();
}

// Null when the task has no category id, no hash was given, or the id is absent. The returned
// pointer points into the caller's hash.
const TaskCategory *KanbanCardModel::category(const Task &task) const
{
    if (!task.categoryId || !_categories)
        return nullptr;
    const auto it = _categories->constFind(*task.categoryId);
    return it == _categories->constEnd() ? nullptr : &*it;
}

// Setting the same id again does nothing. Otherwise every row is reported changed, so both the
// newly faded card and the one faded before repaint; an empty id clears the fade.
void KanbanCardModel::setDraggedId(const QString &taskId)
{
    if (_draggedId == taskId)
        return;
    _draggedId = taskId;
    if (!_tasks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_tasks.size()) - 1));
}

// A flat list: a valid parent has no children.
int KanbanCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_tasks.size());
}

// Rows past the end yield an empty variant. Every row shares the same accessible description, the
// column's key hint.
QVariant KanbanCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _tasks.size())
        return {};
    const Task &t = _tasks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cardTitle(t);
    case Qt::AccessibleDescriptionRole:
        return _description;
    case TaskIdRole:
        return t.id;
    default:
        return {};
    }
}

// Drag-enabled items let QListView begin drags, which KanbanCardList::startDrag then builds
// itself.
Qt::ItemFlags KanbanCardModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// E.g. title "Buy milk" with number 12 gives "Buy milk #12".
QString KanbanCardModel::cardTitle(const Task &task)
{
    return task.title + QStringLiteral(" #") + QString::number(task.taskNumber);
}

QString KanbanCardModel::mimeType()
{
    return QStringLiteral("application/x-karvo-task-id");
}

// The caller owns the returned object until it is handed to a QDrag.
QMimeData *KanbanCardModel::mimeDataFor(const Task &task)
{
    auto *data = new QMimeData;
    data->setData(mimeType(), task.id.toUtf8());
    return data;
}

// Returns an empty id for null data or another format; _accepts treats an empty id as a refusal.
QString KanbanCardModel::taskIdOf(const QMimeData *data)
{
    if (!data || !data->hasFormat(mimeType()))
        return {};
    return QString::fromUtf8(data->data(mimeType()));
}

// --- delegate --------------------------------------------------------------------------------

KanbanCardDelegate::KanbanCardDelegate(const Theme &theme, Clock &clock, QObject *parent)
    : QStyledItemDelegate(parent), _theme(theme), _clock(clock),
      _style(KanbanStyle::fromTheme(theme)), _l10n(&lookupAppLocalizations(QStringLiteral("en")))
{
}

// The hour is not padded but the minute is: 9 h 5 min gives "9:05". A task without a start time
// gives an empty string, which hides the time on the card.
QString KanbanCardDelegate::timeText(const Task &task)
{
    if (!task.timeFrom)
        return {};
    return QString::number(task.timeFrom->hour) + QLatin1Char(':') +
           QStringLiteral("%1").arg(task.timeFrom->minute, 2, 10, QLatin1Char('0'));
}

// Splits a title into at most two lines. The first line is what the text layout fits in the width.
// The second is all the rest on one line, cut with an ellipsis, so a long title never needs a
// third line.
QStringList KanbanCardDelegate::_titleLines(const QString &title, int width) const
{
    QFont font = _theme.font(_style.cardTitleSize, 600);
    const QFontMetrics metrics(font);
    QTextLayout layout(title, font);
    layout.beginLayout();
    QStringList lines;
    int firstEnd = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i == 0) {
            lines << title.mid(line.textStart(), line.textLength()).trimmed();
            // The end is taken from the untrimmed title, so the second line starts right after the
            // layout's first line.
            firstEnd = line.textStart() + line.textLength();
        } else {
            // The second line takes the rest, cut with an ellipsis.
            lines << metrics.elidedText(title.mid(firstEnd).trimmed(), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    // At least one entry is returned, so heightFor always counts one title line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Must agree with paintCard: a category or a start time always gives an info line, while the
// important and overdue marks count only outside the done column.
bool KanbanCardDelegate::_hasInfoLine(const KanbanCardModel &model, const Task &task) const
{
    if (model.category(task) || task.timeFrom)
        return true;
    return !model.isDoneColumn() && (task.isImportant || task.isOverdue(_clock));
}

// Height = padding on both sides + title lines × line spacing + an optional info line (gap plus
// the taller of mark and info text). E.g. padding 10, two 20 px lines and a 6 px gap with a 16 px
// line gives 20 + 40 + 22 = 82.
int KanbanCardDelegate::heightFor(const KanbanCardModel &model, int row, int width) const
{
    const Task &task = model.task(row);
    const int inner = width - 2 * _style.cardPadding;
    const int titleLines = int(_titleLines(KanbanCardModel::cardTitle(task), inner).size());
    int height = 2 * _style.cardPadding +
                 titleLines * QFontMetrics(_theme.font(_style.cardTitleSize, 600)).lineSpacing();
    if (_hasInfoLine(model, task))
        height +=
            _style.cardLineGap +
            std::max(_style.markSize, QFontMetrics(_theme.font(_style.cardInfoSize)).height());
    return height;
}

QSize KanbanCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The spacing added below is taken off again in paint(), so it becomes the gap between cards.
    const auto *model = qobject_cast<const KanbanCardModel *>(index.model());
    // The list asks before its items have a place: the viewport's width is the card's.
    const int width = viewportWidthOf(option.widget, _style.regularWidth - 2 * _style.padding);
    // Without the card model there is nothing to measure: 40 px is a fixed placeholder.
    if (!model)
        return {width, 40};
    return {width, heightFor(*model, index.row(), width) + _style.cardSpacing};
}

void KanbanCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KanbanCardModel *>(index.model());
    if (!model)
        return;
    QRect rect = option.rect;
    rect.setHeight(rect.height() - _style.cardSpacing);
    // Opacity is set between save and restore so it does not carry over to the next card.
    painter->save();
    if (model->task(index.row()).id == model->draggedId())
        painter->setOpacity(_style.originOpacity);
    paintCard(*painter, rect, *model, index.row(), option.state & QStyle::State_HasFocus);
    painter->restore();
}

void KanbanCardDelegate::paintCard(QPainter &p, const QRect &rect, const KanbanCardModel &model,
                                   int row, bool focused) const
{
    const Task &task = model.task(row);
    const bool done = model.isDoneColumn();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the 1 px border falls on pixel centres and stays sharp. A focused
    // card gets a 2 px accent border instead.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), _style.cardRadius,
                         _style.cardRadius);
    p.fillPath(shape, _style.cardFill);
    p.setPen(QPen(focused ? _theme.colors().accent : _style.cardBorder, focused ? 2 : 1));
    p.drawPath(shape);

    const QRect inner = rect.adjusted(_style.cardPadding, _style.cardPadding, -_style.cardPadding,
                                      -_style.cardPadding);
    QFont titleFont = _theme.font(_style.cardTitleSize, 600);
    // Cards in the done column have grey, struck-out titles.
    titleFont.setStrikeOut(done);
    p.setFont(titleFont);
    p.setPen(done ? _style.grey : _style.text);
    const QFontMetrics tm(titleFont);
    int y = inner.top();
    // Uses the same line split as heightFor, so the painted lines fill exactly the measured
    // height.
    for (const QString &line : _titleLines(KanbanCardModel::cardTitle(task), inner.width())) {
        p.drawText(QRect(inner.left(), y, inner.width(), tm.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += tm.lineSpacing();
    }
    if (!_hasInfoLine(model, task))
        return;
    y += _style.cardLineGap;
    const QFont infoFont = _theme.font(_style.cardInfoSize);
    const QFontMetrics im(infoFont);
    const int lineHeight = std::max(_style.markSize, im.height());
    const QRect line(inner.left(), y, inner.width(), lineHeight);
    int x = line.left();
    int right = line.right();
    // Marks at the right end first, so the texts know their room.
    if (!done) {
        if (task.isOverdue(_clock)) {
            MaterialIcons::paint(
                p, QRectF(right - _style.markSize + 1, line.top(), _style.markSize, lineHeight),
                QStringLiteral("error"), _style.overdue, _style.markSize);
            // Each mark takes its size plus 2 px from the right end: the overdue mark sits
            // rightmost and the star to its left.
            right -= _style.markSize + 2;
        }
        if (task.isImportant) {
            MaterialIcons::paint(
                p, QRectF(right - _style.markSize + 1, line.top(), _style.markSize, lineHeight),
                QStringLiteral("star"), _style.important, _style.markSize);
            right -= _style.markSize + 2;
        }
    }
    p.setFont(infoFont);
    const QString time = timeText(task);
    // A category adds a dot and its name. The name is cut short so the start time still fits after
    // it with an 8 px gap.
    if (const TaskCategory *category = model.category(task)) {
        p.setPen(Qt::NoPen);
        p.setBrush(done ? _style.grey : category->colorTitle);
        p.drawEllipse(QRectF(x, line.center().y() - _style.categoryDot / 2.0 + 0.5,
                             _style.categoryDot, _style.categoryDot));
        x += _style.categoryDot + 5;
        const int timeRoom = time.isEmpty() ? 0 : im.horizontalAdvance(time) + 8;
        const QString name = im.elidedText(resolveCatName(category, *_l10n), Qt::ElideRight,
                                           std::max(0, right - x - timeRoom));
        p.setPen(_style.grey);
        p.drawText(QRect(x, line.top(), std::max(0, right - x), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
        // The time follows the name's actual width, not the room it was given, so a short name
        // leaves no hole.
        x += im.horizontalAdvance(name) + 8;
    }
    if (!time.isEmpty()) {
        p.setPen(_style.grey);
        p.drawText(QRect(x, line.top(), std::max(0, right - x), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, time);
    }
}

// --- list ------------------------------------------------------------------------------------

KanbanCardList::KanbanCardList(KanbanCardModel *model, KanbanCardDelegate *delegate,
                               const KanbanStyle &style, QWidget *parent)
    : QListView(parent), _model(model), _delegate(delegate), _style(style)
{
    // The list only sends drags: with drops refused on the list and its viewport, drag events go
    // up to the KanbanColumn, which accepts them.
    setObjectName(QStringLiteral("kanbanCards"));
    setModel(model);
    setItemDelegate(delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Adjust relays the items when the view is resized, so the card widths taken from the viewport
    // follow the column's width.
    setResizeMode(QListView::Adjust);
    // Cards are measured a batch at a time: a long column costs what its first screen costs.
    setLayoutMode(QListView::Batched);
    setBatchSize(64);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

// Sums card heights plus spacing, but stops once the total passes the limit, so a long column is
// not measured in full. The result can exceed the limit by up to one card, and the caller clamps
// it.
int KanbanCardList::contentHeight(int limit, int width) const
{
    int height = 0;
    for (int row = 0; row < _model->rowCount() && height <= limit; ++row)
        height += _delegate->heightFor(*_model, row, width) + _style.cardSpacing;
    return height;
}

// Sized in device pixels for the screen's pixel ratio and painted at the drag opacity, never
// focused, at the given width rather than the card's width in the list.
QPixmap KanbanCardList::dragPixmap(int row, int width) const
{
    const qreal ratio = devicePixelRatioF();
    const int height = _delegate->heightFor(*_model, row, width);
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(_style.dragOpacity);
    _delegate->paintCard(painter, QRect(0, 0, width, height), *_model, row, false);
    return pixmap;
}

void KanbanCardList::startDrag(Qt::DropActions)
{
    // The drag uses the current card, which the mouse press made current.
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const Task task = _model->task(index.row());
    const QRect rect = visualRect(index);
    auto *drag = new QDrag(this);
    drag->setMimeData(KanbanCardModel::mimeDataFor(task));
    drag->setPixmap(dragPixmap(index.row(), _style.dragWidth));
    // Held where it was grabbed, on the narrower copy.
    const QPoint grab = _pressPos - rect.topLeft();
    const qreal scale = rect.width() > 0 ? qreal(_style.dragWidth) / rect.width() : 1.0;
    drag->setHotSpot(QPoint(int(grab.x() * scale), std::max(0, grab.y())));
    _model->setDraggedId(task.id);
    // exec runs its own event loop until the drop. The list may be deleted meanwhile, so the fade
    // is cleared only if it still exists.
    QPointer<KanbanCardList> self(this);
    drag->exec(Qt::MoveAction);
    if (self)
        _model->setDraggedId(QString());
}

void KanbanCardList::mousePressEvent(QMouseEvent *event)
{
    // Recorded before the base handler so startDrag knows where the card was grabbed.
    _pressPos = event->position().toPoint();
    QListView::mousePressEvent(event);
}

// Opens the card under the pointer. The event is accepted without calling the base handler.
void KanbanCardList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        Q_EMIT openRequested(_model->task(index.row()));
    event->accept();
}

void KanbanCardList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is dropped so Enter and arrows on the numeric keypad match the same
    // combinations.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT openRequested(_model->task(currentIndex().row()));
        return;
    }
    // The platform turns the Menu key into a context menu event on some desktops only, and
    // Shift+F10 on none: both are taken here (the board opens one menu at a time).
    if ((key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
        (key == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
        event->accept();
        _requestMenu(currentIndex(), QPoint(), true);
        return;
    }
    // Ctrl+Left moves the current card one column back and Ctrl+Right one forward. The key is
    // taken even with no current card, so the list never moves its cursor on it.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && modifiers == Qt::ControlModifier) {
        event->accept();
        if (currentIndex().isValid())
            Q_EMIT moveRequested(_model->task(currentIndex().row()), key == Qt::Key_Left ? -1 : 1);
        return;
    }
    QListView::keyPressEvent(event);
}

// From the keyboard the menu is for the current card, from the mouse for the card under the
// pointer.
void KanbanCardList::contextMenuEvent(QContextMenuEvent *event)
{
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    _requestMenu(byKeyboard ? currentIndex() : indexAt(event->pos()), event->globalPos(),
                 byKeyboard);
}

void KanbanCardList::_requestMenu(QModelIndex index, QPoint globalPos, bool byKeyboard)
{
    // From the keyboard with no current card, the first card is used. A mouse click on empty space
    // opens nothing.
    if (byKeyboard && !index.isValid() && _model->rowCount() > 0)
        index = _model->index(0);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    // From the keyboard the menu opens on the card, wherever the pointer is.
    const QPoint global =
        byKeyboard ? viewport()->mapToGlobal(visualRect(index).center()) : globalPos;
    Q_EMIT moveMenuRequested(_model->task(index.row()), global);
}

// --- header ----------------------------------------------------------------------------------

KanbanColumnHeader::KanbanColumnHeader(const Theme &theme, const KanbanStyle &style,
                                       QWidget *parent)
    : QWidget(parent), _theme(theme), _style(style), _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("kanbanColumnHeader"));
    setFocusPolicy(Qt::StrongFocus);
}

// Repaints on every call, but sets the accessible name only when it differs.
void KanbanColumnHeader::setContent(const QString &title, const QColor &color, int count,
                                    const QString &accessibleName)
{
    _title = title;
    _color = color;
    _count = count;
    if (this->accessibleName() != accessibleName)
        setAccessibleName(accessibleName);
    update();
}

// Tall enough for the taller of the count badge and the bold title, plus 8 px.
QSize KanbanColumnHeader::sizeHint() const
{
    return {_style.regularWidth,
            std::max(_style.countHeight + 8,
                     QFontMetrics(_theme.font(_style.headerSize, 700)).height() + 8)};
}

void KanbanColumnHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(_style.headerInset, 0, -_style.headerInset, 0);
    const int cy = r.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(
        QRectF(r.left(), cy - _style.dotSize / 2.0 + 0.5, _style.dotSize, _style.dotSize));

    const QFont countFont = _theme.font(_style.countSize, QFont::DemiBold);
    const QString count = QString::number(_count);
    // The badge is at least as wide as it is tall, so a single digit sits in a circle while "128"
    // widens it into a pill.
    const int countWidth =
        std::max(_style.countHeight,
                 QFontMetrics(countFont).horizontalAdvance(count) + 2 * _style.countPadding);
    const QRectF countRect(r.right() - countWidth + 1, cy - _style.countHeight / 2.0, countWidth,
                           _style.countHeight);
    p.setBrush(withAlpha(_color, _style.countTint));
    p.drawRoundedRect(countRect, _style.countHeight / 2.0, _style.countHeight / 2.0);
    p.setFont(countFont);
    p.setPen(_theme.colors().text);
    p.drawText(countRect, Qt::AlignCenter, count);

    const QFont titleFont = _theme.font(_style.headerSize, QFont::Bold);
    p.setFont(titleFont);
    const int x = r.left() + _style.dotSize + _style.headerGap;
    // The title runs from past the dot to a gap before the badge and is cut with an ellipsis; in a
    // very narrow header its room floors at 0.
    const int room = int(countRect.left()) - _style.headerGap - x;
    p.drawText(QRect(x, r.top(), std::max(0, room), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(_title, Qt::ElideRight, std::max(0, room)));
    _focus->paintRing(p, QRectF(rect()), _style.headerFocusRadius);
}

void KanbanColumnHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT settingsRequested();
}

void KanbanColumnHeader::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter, Return and Space all open the settings; other keys go to QWidget.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Q_EMIT settingsRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- column ----------------------------------------------------------------------------------

KanbanColumn::KanbanColumn(const Theme &theme, Clock &clock, const KanbanStyle &style,
                           QWidget *parent)
    : QFrame(parent), _theme(theme), _style(style)
{
    // The column itself takes drops and passes signals from its header, list and add button out
    // under its own signals.
    setObjectName(QStringLiteral("kanbanColumn"));
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_style.padding, _style.padding, _style.padding, _style.padding);
    column->setSpacing(8);
    _header = new KanbanColumnHeader(theme, _style, this);
    column->addWidget(_header);

    _model = new KanbanCardModel(this);
    _delegate = new KanbanCardDelegate(theme, clock, this);
    _list = new KanbanCardList(_model, _delegate, _style, this);
    column->addWidget(_list);

    _empty = new QLabel(this);
    _empty->setObjectName(QStringLiteral("kanbanEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMinimumHeight(56);
    column->addWidget(_empty);

    _add = new AppButton(AppButton::Kind::text, QString(), theme, this);
    _add->setObjectName(QStringLiteral("kanbanAddTask"));
    _add->setIconName(QStringLiteral("add"));
    column->addWidget(_add, 0, Qt::AlignLeft);
    column->addStretch(1);

    connect(_header, &KanbanColumnHeader::settingsRequested, this,
            &KanbanColumn::settingsRequested);
    connect(_add, &QAbstractButton::clicked, this, &KanbanColumn::addRequested);
    connect(_list, &KanbanCardList::openRequested, this, &KanbanColumn::openRequested);
    connect(_list, &KanbanCardList::moveMenuRequested, this, &KanbanColumn::moveMenuRequested);
    connect(_list, &KanbanCardList::moveRequested, this, &KanbanColumn::moveRequested);
}

void KanbanColumn::setColumn(const ColumnConfig &config, QList<Task> tasks,
                             const QHash<QString, TaskCategory> *categories,
                             const KanbanTexts &texts)
{
    _config = config;
    const int count = int(tasks.size());
    // Style and localizations are applied again on every load, so changes reach the cards at the
    // next setColumn.
    _delegate->setStyle(_style);
    _delegate->setLocalizations(localizationsOf(this));
    _model->setDescription(texts.cardKeys);
    // The keyboard's place in the column survives the reload that follows every change.
    const QModelIndex current = _list->currentIndex();
    const QString currentId =
        current.isValid() ? current.data(KanbanCardModel::TaskIdRole).toString() : QString();
    // Only the column whose status key equals kDoneKey paints its cards as done.
    _model->setTasks(std::move(tasks), categories, config.statusKey == kDoneKey);
    for (int row = 0; !currentId.isEmpty() && row < _model->rowCount(); ++row) {
        if (_model->task(row).id == currentId) {
            _list->setCurrentIndex(_model->index(row));
            break;
        }
    }
    _header->setContent(
        config.title, config.color, count,
        texts.cardCount.arg(config.title, KanbanTexts::taskCount(count, uiLanguageOf(this))));
    // Names are set only when they change: each one is an event for the accessibility bridge.
    if (_list->accessibleName() != config.title)
        _list->setAccessibleName(config.title);
    if (_list->accessibleDescription() != texts.cardKeys)
        _list->setAccessibleDescription(texts.cardKeys);
    _empty->setText(texts.noTasks);
    _empty->setFont(_theme.font(13));
    QPalette palette = _empty->palette();
    palette.setColor(QPalette::WindowText, _style.grey);
    _empty->setPalette(palette);
    if (_add->text() != texts.task)
        _add->setText(texts.task);
    const QString addName = texts.addTaskTo.arg(config.title);
    if (_add->accessibleName() != addName)
        _add->setAccessibleName(addName);
    _fitBody();
    update();
}

// An empty column shows the label in place of the list. Otherwise the list is exactly as tall as
// its cards, up to maxBodyHeight, and scrolls beyond that.
void KanbanColumn::_fitBody()
{
    const bool empty = _model->rowCount() == 0;
    _empty->setVisible(empty);
    _list->setVisible(!empty);
    if (empty)
        return;
    // The list takes its cards' height, and scrolls by itself beyond the limit.
    // Measured at the width the cards will have (the list may not be laid out yet).
    const int cardWidth = width() - 2 * _style.padding;
    const int height =
        std::min(_list->contentHeight(_style.maxBodyHeight, cardWidth), _style.maxBodyHeight);
    _list->setFixedHeight(height);
}

// Until a predicate is set every drop is refused.
void KanbanColumn::setCanAccept(std::function<bool(const QString &)> canAccept)
{
    _canAccept = std::move(canAccept);
}

bool KanbanColumn::_accepts(const QMimeData *data) const
{
    const QString id = KanbanCardModel::taskIdOf(data);
    return !id.isEmpty() && _canAccept && _canAccept(id);
}

// Repaints only when the highlight actually changes.
void KanbanColumn::_setDropActive(bool active)
{
    if (_dropActive == active)
        return;
    _dropActive = active;
    update();
}

void KanbanColumn::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering with an acceptable task turns on the highlight; dragMoveEvent checks again at every
    // move.
    if (_accepts(event->mimeData())) {
        event->acceptProposedAction();
        _setDropActive(true);
    } else {
        event->ignore();
    }
}

void KanbanColumn::dragMoveEvent(QDragMoveEvent *event)
{
    if (_accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KanbanColumn::dragLeaveEvent(QDragLeaveEvent *event)
{
    _setDropActive(false);
    event->accept();
}

void KanbanColumn::dropEvent(QDropEvent *event)
{
    // The highlight is cleared first, whether or not the drop is taken. Moving the task is left to
    // the taskDropped receiver, which gets the id and this column's status key.
    _setDropActive(false);
    if (!_accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT taskDropped(KanbanCardModel::taskIdOf(event->mimeData()), _config.statusKey);
}

void KanbanColumn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 1 px so the antialiased rounded edge is not clipped by the widget's border.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(_style.columnFill);
    p.drawRoundedRect(r, _style.radius, _style.radius);
    if (!_dropActive)
        return;
    // While a drop hovers, a see-through tint and outline in the column's own colour are painted
    // over the base fill.
    QColor tint = _config.color;
    tint.setAlphaF(_style.dropTint);
    QColor outline = _config.color;
    outline.setAlphaF(_style.dropOutline);
    p.setBrush(tint);
    p.setPen(QPen(outline, _style.dropOutlineWidth));
    p.drawRoundedRect(r, _style.radius, _style.radius);
}

} // namespace karvo
