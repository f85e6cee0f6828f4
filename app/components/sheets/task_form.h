#pragma once

#include "components/ui/ui_language.h"
#include "models/category.h"
#include "models/clock_time.h"
#include "models/task.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace karvo {

class AdaptiveModal;
class AppButton;
class AppChip;
class AppLocalizations;
class CategoryChip;
class ChecklistEditor;
class DescriptionEdit;
class FlowLayout;
class IconButton;
class PickerButton;
class SheetLineEdit;
class SheetToggle;
class Theme;
struct TaskSheetTexts;

// Which sheet a task form is: a new task, or an existing one (status chips, checklist items
// edited in place, Save and Delete).
enum class TaskFormKind { add, edit };

// The form the add and edit task sheets share: header with a close button, (status,) title,
// description, checklist, category, date, times, important mark, recurrence and the buttons
// at the bottom. The header stays while the rest scrolls. The form keeps the values while
// the sheet is open; the two sheets read them to build their results.
//
// Every widget is built once, when the form opens (a checklist row when its item is added);
// afterwards the form only shows, hides, selects and relabels them. Chips and toggles keep
// no state of their own: they emit, the form sets.
class TaskForm : public QWidget {
    Q_OBJECT
public:
    ~TaskForm() override;

    TaskFormKind kind() const { return _kind; }

    // The form's values.
    TaskStatus status() const { return _status; }
    void setStatus(TaskStatus status);
    int categoryIndex() const { return _categoryIndex; }
    void setCategoryIndex(int index);
    QDateTime date() const { return _date; }
    void setDate(const QDateTime &date);
    ClockTime timeFrom() const { return _timeFrom; }
    void setTimeFrom(ClockTime time);
    ClockTime timeTo() const { return _timeTo; }
    void setTimeTo(ClockTime time);
    // A task may have no date or times: the form then shows none and keeps none until one
    // is picked (the pickers open at `start`).
    bool hasDate() const { return _hasDate; }
    bool hasTimeFrom() const { return _hasTimeFrom; }
    bool hasTimeTo() const { return _hasTimeTo; }
    void clearDate(const QDateTime &start);
    void clearTimes(ClockTime start);
    bool isImportant() const { return _important; }
    void setImportant(bool important);
    bool isRecurring() const { return _recurring; }
    void setRecurring(bool recurring);
    QString recurrenceRule() const { return _rule; }
    void setRecurrenceRule(const QString &rule);
    bool isChecklistShown() const { return _showChecklist; }
    void setChecklistShown(bool shown);
    const QList<ChecklistItem> &checklistItems() const;

    // Whether closing now would lose something: the user typed or chose anything since the
    // form opened (a pending checklist line included).
    bool hasUnsavedInput() const;

    // The rule keys of the recurrence chips, in order.
    static const QStringList &recurrenceRules();

    // Widgets, for tests and the sheets.
    QLabel *headerLabel() const { return _header; }
    IconButton *closeButton() const { return _closeButton; }
    const QList<AppChip *> &statusChips() const { return _statusChips; }
    SheetLineEdit *titleInput() const { return _titleInput; }
    DescriptionEdit *descriptionInput() const { return _descriptionInput; }
    SheetToggle *checklistToggle() const { return _checklistToggle; }
    ChecklistEditor *checklistEditor() const { return _checklist; }
    const QList<CategoryChip *> &categoryChips() const { return _categoryChips; }
    PickerButton *dateButton() const { return _dateButton; }
    PickerButton *startTimeButton() const { return _startButton; }
    PickerButton *endTimeButton() const { return _endButton; }
    SheetToggle *importantToggle() const { return _importantToggle; }
    SheetToggle *repeatToggle() const { return _repeatToggle; }
    const QList<AppChip *> &ruleChips() const { return _ruleChips; }
    AppButton *submitButton() const { return _submitButton; }
    AppButton *deleteButton() const { return _deleteButton; }
    QScrollArea *scrollArea() const { return _scroll; }
    // The focusable controls in the order Tab visits them (the visual order).
    QList<QWidget *> focusOrder() const;

    // The modal sizes its panel by these: the header plus the whole form.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The form closed itself: with a result, or without one (its close button).
    void closedWith(const karvo::OrderedJson &result);
    void dismissed();

protected:
    TaskForm(TaskFormKind kind, const Theme &theme, Clock &clock, AdaptiveModal *modal,
             QWidget *parent);

    // One chip per choice, in order; labelled by _categoryLabel.
    void _setCategoryChoices(const QList<CategoryColors> &colors);
    // Call at the end of the sheet's constructor, once the values are in place.
    void _finishSetup();

    virtual QString _headerText(const TaskSheetTexts &texts) const = 0;
    virtual QString _categoryLabel(int index, const AppLocalizations &l10n) const = 0;
    // The Create / Save button.
    virtual void _submit() = 0;
    // The Delete button (edit sheet).
    virtual void _delete() {}

    // Parts of the results.
    QString _trimmedTitle() const;
    // The trimmed description, or null when that is empty.
    OrderedJson _descriptionValue() const;
    // [{"text", "done"}, …], or null without items.
    OrderedJson _checklistValue() const;
    // The rule while recurring, else null.
    OrderedJson _ruleValue() const;
    // Closes the sheet with a result (also when no modal holds the form: `closed`).
    void _closeWith(OrderedJson result);
    UiLanguage _language() const;
    const TaskSheetTexts &_texts() const;

    const Theme &_theme;
    Clock &_clock;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _createHeader(QVBoxLayout *outer);
    void _createBody(QVBoxLayout *outer);
    void _createStatus(QVBoxLayout *column);
    void _createTextFields(QVBoxLayout *column);
    void _createChecklist(QVBoxLayout *column);
    void _createCategory(QVBoxLayout *column);
    void _createDateTime(QVBoxLayout *column);
    void _createFlags(QVBoxLayout *column);
    void _createActions(QVBoxLayout *column);
    QLabel *_label(QWidget *parent);

    // Texts of the language in effect.
    void _setTexts();
    // Selections, toggles and the shown values.
    void _applyState();
    // Which optional parts show.
    void _updateVisibility();
    void _updateTabOrder();
    void _requestPlacement();

    QByteArray _currentInput() const;
    QString _dateText() const;
    void _startPickDate();
    void _startPickTime(bool start);
    QCoro::Task<void> _pickDate();
    QCoro::Task<void> _pickTime(bool start);

    const TaskFormKind _kind;
    QPointer<AdaptiveModal> _modal;
    bool _setUp = false;
    QByteArray _initialInput; // _currentInput() when the form opened

    TaskStatus _status = TaskStatus::todo;
    int _categoryIndex = 0;
    QDateTime _date;
    ClockTime _timeFrom;
    ClockTime _timeTo;
    bool _hasDate = true;
    bool _hasTimeFrom = true;
    bool _hasTimeTo = true;
    bool _important = false;
    bool _recurring = false;
    QString _rule = QStringLiteral("daily");
    bool _showChecklist = false;

    QWidget *_headerRow = nullptr;
    QLabel *_header = nullptr;
    IconButton *_closeButton = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QLabel *_statusCaption = nullptr;
    QList<AppChip *> _statusChips;
    QLabel *_titleCaption = nullptr;
    SheetLineEdit *_titleInput = nullptr;
    QLabel *_contentCaption = nullptr;
    DescriptionEdit *_descriptionInput = nullptr;
    SheetToggle *_checklistToggle = nullptr;
    QWidget *_checklistSection = nullptr;
    ChecklistEditor *_checklist = nullptr;
    QLabel *_categoryCaption = nullptr;
    FlowLayout *_categoryFlow = nullptr;
    QList<CategoryChip *> _categoryChips;
    QLabel *_dateCaption = nullptr;
    PickerButton *_dateButton = nullptr;
    QLabel *_timeCaption = nullptr;
    PickerButton *_startButton = nullptr;
    PickerButton *_endButton = nullptr;
    QLabel *_timeDash = nullptr;
    SheetToggle *_importantToggle = nullptr;
    SheetToggle *_repeatToggle = nullptr;
    QWidget *_ruleSection = nullptr;
    QList<AppChip *> _ruleChips;
    AppButton *_submitButton = nullptr;
    AppButton *_deleteButton = nullptr;
};

} // namespace karvo
