#pragma once

#include "models/task.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class Icon;
class IconButton;
class SheetLineEdit;
class SheetPanel;
class Theme;
struct TaskSheetTexts;

// The checklist of a task sheet on a rounded panel: one row per item (a tick box, the text,
// a remove button), then a row that adds an item (Enter in its input or the arrow). In
// `editableText` mode each item's text is an input of its own, edited in place; otherwise
// it is plain text. The editor owns the items; a row is made when its item is added and
// goes with it.
class ChecklistEditor : public QWidget {
    Q_OBJECT
public:
    enum class ItemText { plain, editable };

    ChecklistEditor(ItemText mode, const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const TaskSheetTexts &texts);
    void setItems(const QList<ChecklistItem> &items);
    const QList<ChecklistItem> &items() const { return _items; }

    // Appends an open item with the trimmed text and clears the new-item input; a blank text
    // is ignored.
    void addCheckItem(const QString &text);
    void toggleItem(int index);
    void removeItem(int index);

    int rowCount() const { return int(_rows.size()); }
    IconButton *tickButton(int row) const { return _rows.at(row).tick; }
    IconButton *removeButton(int row) const { return _rows.at(row).remove; }
    SheetLineEdit *itemInput(int row) const { return _rows.at(row).input; }
    QLabel *itemLabel(int row) const { return _rows.at(row).label; }
    SheetLineEdit *newItemInput() const { return _newItem; }
    IconButton *addButton() const { return _addButton; }

    // The focusable controls in their visual order, for the sheet's Tab order.
    QList<QWidget *> focusOrder() const;

Q_SIGNALS:
    void itemsChanged();
    // A row came or went: the Tab order needs renewing.
    void rowsChanged();

private:
    struct Row {
        QWidget *widget = nullptr;
        IconButton *tick = nullptr;
        QLabel *label = nullptr;
        SheetLineEdit *input = nullptr;
        IconButton *remove = nullptr;
    };

    void _appendRow(const ChecklistItem &item);
    void _applyRow(int index);
    void _applyRowTexts(int index);
    int _indexOf(const QWidget *rowWidget) const;

    const ItemText _mode;
    const Theme &_theme;
    const TaskSheetTexts *_texts = nullptr;
    QList<ChecklistItem> _items;
    QList<Row> _rows;
    SheetPanel *_panel;
    QVBoxLayout *_rowsLayout;
    Icon *_addIcon;
    SheetLineEdit *_newItem;
    IconButton *_addButton;
};

} // namespace karvo
