/*
 * Keeps a list of checklist items and a list of row widgets side by side, index for index, so that
 * item i is drawn by row i. Changes go through setItems, addCheckItem, toggleItem and removeItem,
 * which update _items and _rows together and then call _applyRow for the tick and strike-through
 * look and _applyRowTexts for tooltips and accessible text. A row's buttons find their index at
 * click time by looking up their row widget with _indexOf, because indices shift when an earlier
 * row is removed. itemsChanged follows every change to the items, and rowsChanged follows each one
 * that adds or removes rows.
 */
#include "components/sheets/checklist_editor.h"

#include "components/ui/accessible_text.h"
#include "components/sheets/sheet_line_edit.h"
#include "components/sheets/sheet_panel.h"
#include "components/sheets/task_sheet_style.h"
#include "components/sheets/task_sheet_texts.h"
#include "components/ui/icon.h"
#include "theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

namespace {

constexpr const TaskSheetStyle &kStyle = kTaskSheetStyle;

// Returns a callback rather than a finished style, so the button can build its style from whatever
// theme it is handed; accent swaps the default icon colour for the theme's accent colour.
std::function<IconButtonStyle(const Theme &)> iconStyle(int size, bool accent)
{
    return [size, accent](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        s.iconSize = size;
        s.padding = 4;
        if (accent)
            s.color = theme.colors().accent;
        return s;
    };
}

} // namespace

ChecklistEditor::ChecklistEditor(ItemText mode, const Theme &theme, QWidget *parent)
    : QWidget(parent), _mode(mode), _theme(theme)
{
    setObjectName(QStringLiteral("checklistEditor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The panel's rounded corners use the same radius as the sheet's inputs.
    _panel = new SheetPanel(kStyle.inputRadius, theme, this);
    outer->addWidget(_panel);

    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(kStyle.checklistPadding, kStyle.checklistPadding,
                               kStyle.checklistPadding, kStyle.checklistPadding);
    column->setSpacing(kStyle.itemSpacing);
    // Rows get a layout of their own that sits above the add row, so every appended row lands
    // before the new-item input.
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(kStyle.itemSpacing);
    column->addLayout(_rowsLayout);

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(4, 0, 0, 0);
    addRow->setSpacing(8);
    _addIcon = new Icon(QStringLiteral("add"), kStyle.checklistIconSize, theme, _panel);
    _newItem = new SheetLineEdit(kStyle.itemTextSize, kStyle.newItemHintSize, theme, _panel);
    _newItem->setObjectName(QStringLiteral("newItemInput"));
    _addButton = new IconButton(QStringLiteral("arrow_forward"), QString(), theme, _panel);
    _addButton->setObjectName(QStringLiteral("addItemButton"));
    _addButton->setStyleFunction(iconStyle(kStyle.arrowIconSize, true));
    addRow->addWidget(_addIcon);
    addRow->addWidget(_newItem, 1);
    addRow->addWidget(_addButton);
    column->addLayout(addRow);
    // The panel is told about each input it holds: the new-item input here, and each editable
    // row's input in _appendRow.
    _panel->watchFocus(_newItem);

    // Enter and the arrow button both go through addCheckItem, which ignores blank text and leaves
    // the input untouched then.
    connect(_newItem, &QLineEdit::returnPressed, this, [this] { addCheckItem(_newItem->text()); });
    connect(_addButton, &IconButton::clicked, this, [this] { addCheckItem(_newItem->text()); });
    // Row colours and fonts are set per row by _applyRow, so a theme change has to reapply every
    // row as well as recolour the add icon.
    connect(&theme, &Theme::changed, this, [this] {
        _addIcon->setColor(_theme.colors().textSecondary);
        for (int i = 0; i < _rows.size(); ++i)
            _applyRow(i);
    });
    _addIcon->setColor(theme.colors().textSecondary);
}

void ChecklistEditor::setTexts(const TaskSheetTexts &texts)
{
    // Only a pointer is kept, so the texts must outlive the editor or be replaced by another
    // setTexts call; until the first call, _applyRowTexts does nothing.
    _texts = &texts;
    _newItem->setPlaceholderText(texts.newItemHint);
    setAccessibleNameIfChanged(_newItem, texts.newItemHint);
    _addButton->setToolTipText(texts.addItem);
    for (int i = 0; i < _rows.size(); ++i)
        _applyRowTexts(i);
}

void ChecklistEditor::setItems(const QList<ChecklistItem> &items)
{
    // Old rows are hidden at once but deleted later, so a row whose own button led to this call is
    // not destroyed while its click is still being handled.
    while (!_rows.isEmpty()) {
        Row row = _rows.takeLast();
        row.widget->hide();
        row.widget->deleteLater();
    }
    _items.clear();
    for (const ChecklistItem &item : items) {
        _items.append(item);
        _appendRow(item);
    }
    Q_EMIT rowsChanged();
    Q_EMIT itemsChanged();
}

void ChecklistEditor::addCheckItem(const QString &text)
{
    // For example "  milk " is added as "milk", while "   " adds nothing and leaves the input as
    // it was.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // A new item always starts not done.
    const ChecklistItem item{trimmed, false};
    _items.append(item);
    _appendRow(item);
    _newItem->clear();
    Q_EMIT rowsChanged();
    Q_EMIT itemsChanged();
}

void ChecklistEditor::toggleItem(int index)
{
    // Also absorbs the -1 that _indexOf returns for a row that is already gone.
    if (index < 0 || index >= _items.size())
        return;
    ChecklistItem &item = _items[index];
    // The text as the item's input holds it at this moment.
    if (SheetLineEdit *input = _rows.at(index).input)
        item.text = input->text();
    item.done = !item.done;
    // Only this row's look changes; no row came or went, so rowsChanged is not emitted.
    _applyRow(index);
    Q_EMIT itemsChanged();
}

void ChecklistEditor::removeItem(int index)
{
    if (index < 0 || index >= _items.size())
        return;
    // The row and the item leave at the same index so that the two lists stay in step.
    const Row row = _rows.takeAt(index);
    _items.removeAt(index);
    // Keep the keyboard user in the list: the focus goes to the next row, else the new item.
    const bool hadFocus = row.widget->isAncestorOf(QApplication::focusWidget());
    // Hidden before focus moves, so the focus cannot settle back on a control inside the dying
    // row.
    row.widget->hide();
    row.widget->deleteLater();
    if (hadFocus) {
        // After takeAt, index names the row that followed: removing row 1 of 3 moves the focus to
        // the former row 2's remove button, and removing the last row sends it to the new-item
        // input.
        if (index < _rows.size())
            _rows.at(index).remove->setFocus(Qt::TabFocusReason);
        else
            _newItem->setFocus(Qt::TabFocusReason);
    }
    // Refreshes tooltips and accessible descriptions for every row that moved up.
    for (int i = index; i < _rows.size(); ++i)
        _applyRowTexts(i);
    Q_EMIT rowsChanged();
    Q_EMIT itemsChanged();
}

void ChecklistEditor::_appendRow(const ChecklistItem &item)
{
    Row row;
    // Parented to the panel so the row is deleted with the editor if it is never removed.
    row.widget = new QWidget(_panel);
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The tick gets no icon here; _applyRow picks it from the item's done state.
    row.tick = new IconButton(QString(), QString(), _theme, row.widget);
    row.tick->setCheckable(true);
    layout->addWidget(row.tick);
    if (_mode == ItemText::editable) {
        row.input = new SheetLineEdit(kStyle.itemTextSize, kStyle.itemTextSize, _theme, row.widget);
        row.input->setText(item.text);
        layout->addWidget(row.input, 1);
        _panel->watchFocus(row.input);
        // Captures the row widget rather than an index, which would go stale once an earlier row
        // is removed; -1 means the row is already gone. Each keystroke updates the stored text and
        // the buttons' accessible descriptions.
        connect(row.input, &QLineEdit::textEdited, this, [this, w = row.widget](const QString &t) {
            const int i = _indexOf(w);
            if (i < 0)
                return;
            _items[i].text = t;
            _applyRowTexts(i);
            Q_EMIT itemsChanged();
        });
    } else {
        row.label = new QLabel(item.text, row.widget);
        row.label->setWordWrap(true);
        // Plain text, so an item's text is never read as rich text markup.
        row.label->setTextFormat(Qt::PlainText);
        layout->addWidget(row.label, 1);
    }
    row.remove = new IconButton(QStringLiteral("close"), QString(), _theme, row.widget);
    row.remove->setStyleFunction(iconStyle(kStyle.removeIconSize, false));
    layout->addWidget(row.remove);

    // Both buttons resolve their row at click time through _indexOf, for the same reason as the
    // text input above.
    connect(row.tick, &IconButton::clicked, this,
            [this, w = row.widget] { toggleItem(_indexOf(w)); });
    connect(row.remove, &IconButton::clicked, this,
            [this, w = row.widget] { removeItem(_indexOf(w)); });

    _rows.append(row);
    _rowsLayout->addWidget(row.widget);
    // At once rather than on the layout's next round, so that the keyboard can reach it.
    row.widget->show();
    // The new row is the last one, so its index is the row count minus one.
    const int index = int(_rows.size()) - 1;
    _applyRow(index);
    _applyRowTexts(index);
}

void ChecklistEditor::_applyRow(int index)
{
    const Row &row = _rows.at(index);
    const ChecklistItem &item = _items.at(index);
    const ThemeColors &c = _theme.colors();
    // A done item shows a filled box in the accent colour, an open one an outline in the default
    // icon colour.
    row.tick->setIconName(item.done ? QStringLiteral("check_box")
                                    : QStringLiteral("check_box_outline_blank"));
    row.tick->setStyleFunction(iconStyle(kStyle.checklistIconSize, item.done));
    row.tick->setChecked(item.done);
    if (row.input)
        row.input->setStruck(item.done);
    // Labels carry their own strike-out font and palette: secondary text colour when done, normal
    // text colour otherwise; inputs handle this themselves through setStruck.
    if (row.label) {
        QFont f = _theme.font(kStyle.itemTextSize);
        f.setStrikeOut(item.done);
        row.label->setFont(f);
        QPalette pal = row.label->palette();
        pal.setColor(QPalette::WindowText, item.done ? c.textSecondary : c.text);
        row.label->setPalette(pal);
    }
}

void ChecklistEditor::_applyRowTexts(int index)
{
    if (!_texts)
        return;
    const Row &row = _rows.at(index);
    row.tick->setToolTipText(_texts->itemDone);
    row.remove->setToolTipText(_texts->removeItem);
    // Which item a button belongs to, for a screen reader moving between them.
    const QString text = _items.at(index).text;
    setAccessibleDescriptionIfChanged(row.tick, text);
    setAccessibleDescriptionIfChanged(row.remove, text);
    if (row.input)
        setAccessibleNameIfChanged(row.input, _texts->item);
}

// Linear search by row widget; -1 when the widget is not a current row.
int ChecklistEditor::_indexOf(const QWidget *rowWidget) const
{
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows.at(i).widget == rowWidget)
            return i;
    }
    return -1;
}

// Per row: tick, then the input if the row is editable, then remove; the new-item input and the
// add button come last. Labels are never added.
QList<QWidget *> ChecklistEditor::focusOrder() const
{
    QList<QWidget *> order;
    for (const Row &row : _rows) {
        order.append(row.tick);
        if (row.input)
            order.append(row.input);
        order.append(row.remove);
    }
    order.append(_newItem);
    order.append(_addButton);
    return order;
}

} // namespace karvo
