/*
 * Builds the add or edit sheet for a task: a header with a close button over a scrolling body of
 * status chips (edit only), title, description, checklist, category chips, date and time pickers,
 * flags and action buttons. Form state lives in plain fields; each setter stores a value and calls
 * _applyState to show it on the controls, plus _updateVisibility for the two sections that open
 * and close. Until _finishSetup sets _setUp, _setTexts, _applyState and _updateVisibility return
 * without doing anything. _finishSetup also snapshots the input as JSON, and hasUnsavedInput
 * compares against it for the modal's dismiss guard.
 */
#include "components/sheets/task_form.h"

#include "components/ui/label_style.h"
#include "components/ui/language_marker.h"
#include "components/ui/accessible_text.h"
#include "components/category_chip.h"
#include "components/sheets/checklist_editor.h"
#include "components/sheets/description_edit.h"
#include "components/sheets/picker_button.h"
#include "components/sheets/sheet_line_edit.h"
#include "components/sheets/sheet_panel.h"
#include "components/sheets/sheet_toggle.h"
#include "components/sheets/task_sheet_style.h"
#include "components/sheets/task_sheet_texts.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/date_picker.h"
#include "components/ui/flow_layout.h"
#include "components/ui/icon.h"
#include "components/ui/scroll_area.h"
#include "components/ui/time_picker.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "utils/iso_date.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

namespace {

constexpr const TaskSheetStyle &kStyle = kTaskSheetStyle;

// A time button without a time.
const QString kNoTime = QStringLiteral("--:--");

// The date picker offers this many days before and after today.
constexpr int kPickerDaysBack = 365;
// The picker's range is counted from the clock's today in _pickDate, so it moves along with the
// current day.
constexpr int kPickerDaysAhead = 730;

// A column for an optional part: its gap above is part of it, so hiding the part leaves
// no gap behind.
QVBoxLayout *sectionColumn(QWidget *section, int gapAbove)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, gapAbove, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

TaskForm::TaskForm(TaskFormKind kind, const Theme &theme, Clock &clock, AdaptiveModal *modal,
                   QWidget *parent)
    : QWidget(parent), _theme(theme), _clock(clock), _kind(kind), _modal(modal)
{
    setObjectName(kind == TaskFormKind::add ? QStringLiteral("addTaskSheet")
                                            : QStringLiteral("editTaskSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _createHeader(outer);
    // The body creates _titleInput, so it has to be built before the focus proxy below points at
    // it.
    _createBody(outer);
    // Opening the sheet puts the caret into the title.
    setFocusProxy(_titleInput);
    // A theme change redoes fonts and label colours in _setTexts and control states in
    // _applyState; both return early until setup has finished.
    connect(&theme, &Theme::changed, this, [this] {
        _setTexts();
        _applyState();
    });
}

TaskForm::~TaskForm() = default;

void TaskForm::_createHeader(QVBoxLayout *outer)
{
    _headerRow = new QWidget(this);
    auto *row = new QHBoxLayout(_headerRow);
    // The close button's own padding stands in for part of the right margin.
    row->setContentsMargins(kStyle.marginH, kStyle.marginTop, kStyle.marginH - 6,
                            kStyle.headerBottom);
    row->setSpacing(8);
    _header = new QLabel(_headerRow);
    _header->setObjectName(QStringLiteral("sheetHeader"));
    _header->setTextFormat(Qt::PlainText);
    // The close button starts without a tooltip; _setTexts sets it in the current language.
    _closeButton = new IconButton(QStringLiteral("close"), QString(), _theme, _headerRow);
    _closeButton->setObjectName(QStringLiteral("closeButton"));
    _closeButton->setStyleFunction([](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        s.iconSize = kStyle.closeIconSize;
        return s;
    });
    row->addWidget(_header, 1);
    row->addWidget(_closeButton, 0, Qt::AlignTop);
    outer->addWidget(_headerRow);
    // Inside a modal the close request goes to the modal, which can consult the dismiss guard;
    // without one the form only emits dismissed.
    connect(_closeButton, &IconButton::clicked, this, [this] {
        if (_modal)
            _modal->requestDismiss();
        else
            Q_EMIT dismissed();
    });
    if (_modal)
        _modal->setDismissGuard([this] { return hasUnsavedInput(); });
}

void TaskForm::_createBody(QVBoxLayout *outer)
{
    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("sheetScroll"));
    // Tab moves through the controls and scrolls them into view; the area is no stop itself.
    _scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport does not paint its own background, so the sheet's surface shows behind the
    // scroll area.
    _scroll->viewport()->setAutoFillBackground(false);
    _body = new QWidget(_scroll);
    _body->setObjectName(QStringLiteral("sheetBody"));
    _body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(kStyle.marginH, 4, kStyle.marginH, kStyle.marginBottom);
    column->setSpacing(0);

    // Only the edit form gets status chips; in the add form _statusChips stays empty and the
    // caption helper in _setTexts skips a null label.
    if (_kind == TaskFormKind::edit)
        _createStatus(column);
    _createTextFields(column);
    _createChecklist(column);
    _createCategory(column);
    _createDateTime(column);
    _createFlags(column);
    _createActions(column);
    // The stretch takes any extra height at the bottom so the parts stay packed at the top.
    column->addStretch(1);

    _scroll->setWidget(_body);
    // QScrollArea fills the widget it takes; the sheet's own surface shows through instead.
    _body->setAutoFillBackground(false);
    outer->addWidget(_scroll, 1);
    // A part that opens or closes changes the height the modal should give the sheet.
    _body->installEventFilter(this);
}

QLabel *TaskForm::_label(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text format shows translated strings literally, even if they contain markup
    // characters.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TaskForm::_createStatus(QVBoxLayout *column)
{
    _statusCaption = _label(_body);
    column->addWidget(_statusCaption);
    column->addSpacing(kStyle.labelGap);
    auto *box = new QWidget(_body);
    auto *flow = new FlowLayout(box, kStyle.chipSpacing, kStyle.chipSpacing);
    for (TaskStatus status : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done}) {
        auto *chip = new AppChip(QString(), _theme, box);
        chip->setObjectName(QStringLiteral("status_") + taskStatusToString(status));
        flow->addWidget(chip);
        _statusChips.append(chip);
        // The chip only asks for its status; setStatus and _applyState do the selecting, so
        // clicking a selected chip keeps it selected.
        connect(chip, &AppChip::clicked, this, [this, status] { setStatus(status); });
    }
    column->addWidget(box);
    column->addSpacing(kStyle.sectionGap);
}

void TaskForm::_createTextFields(QVBoxLayout *column)
{
    _titleCaption = _label(_body);
    column->addWidget(_titleCaption);
    column->addSpacing(kStyle.labelGap);
    auto *titlePanel = new SheetPanel(kStyle.inputRadius, _theme, _body);
    titlePanel->setFixedHeight(kStyle.inputHeight);
    auto *titleRow = new QHBoxLayout(titlePanel);
    titleRow->setContentsMargins(kStyle.inputPadding, 0, kStyle.inputPadding, 0);
    _titleInput = new SheetLineEdit(kStyle.inputTextSize, kStyle.inputHintSize, _theme, titlePanel);
    _titleInput->setObjectName(QStringLiteral("titleInput"));
    titleRow->addWidget(_titleInput);
    // The title panel draws its focus outline while the title input has focus.
    titlePanel->watchFocus(_titleInput);
    // The buddy ties the caption to its input, so the caption's mnemonic moves focus there.
    _titleCaption->setBuddy(_titleInput);
    column->addWidget(titlePanel);
    column->addSpacing(kStyle.sectionGap);

    _contentCaption = _label(_body);
    column->addWidget(_contentCaption);
    column->addSpacing(kStyle.labelGap);
    auto *descriptionPanel = new SheetPanel(kStyle.inputRadius, _theme, _body);
    auto *descriptionRow = new QHBoxLayout(descriptionPanel);
    // The text document keeps a margin of its own (4 px), a line edit one of 2 px: the two
    // texts start at the same place.
    descriptionRow->setContentsMargins(kStyle.inputPadding - 2, kStyle.descriptionPaddingV - 4,
                                       kStyle.inputPadding - 2, kStyle.descriptionPaddingV - 4);
    _descriptionInput = new DescriptionEdit(kStyle.inputTextSize, kStyle.inputHintSize,
                                            kStyle.descriptionMinLines, _theme, descriptionPanel);
    _descriptionInput->setObjectName(QStringLiteral("descriptionInput"));
    descriptionRow->addWidget(_descriptionInput);
    descriptionPanel->watchFocus(_descriptionInput);
    _contentCaption->setBuddy(_descriptionInput);
    column->addWidget(descriptionPanel);
    column->addSpacing(kStyle.smallGap);
}

void TaskForm::_createChecklist(QVBoxLayout *column)
{
    _checklistToggle =
        new SheetToggle(QStringLiteral("add_task"), QStringLiteral("checklist"), _theme, _body);
    _checklistToggle->setObjectName(QStringLiteral("checklistToggle"));
    _checklistToggle->setStyleFunction([](const Theme &theme) {
        const ThemeColors &c = theme.colors();
        SheetToggleStyle s;
        s.iconSize = kStyle.checklistIconSize;
        s.fontSize = kStyle.toggleTextSize;
        s.fontWeight = kStyle.toggleWeight;
        s.iconOff = s.textOff = c.textSecondary;
        s.iconOn = s.textOn = c.accent;
        return s;
    });
    column->addWidget(_checklistToggle, 0, Qt::AlignLeft);
    // Clicking flips the shown flag through setChecklistShown, which also opens or hides the
    // section and may move focus into the editor.
    connect(_checklistToggle, &SheetToggle::clicked, this,
            [this] { setChecklistShown(!_showChecklist); });

    _checklistSection = new QWidget(_body);
    auto *section = sectionColumn(_checklistSection, kStyle.checklistGap);
    _checklist =
        new ChecklistEditor(_kind == TaskFormKind::edit ? ChecklistEditor::ItemText::editable
                                                        : ChecklistEditor::ItemText::plain,
                            _theme, _checklistSection);
    section->addWidget(_checklist);
    column->addWidget(_checklistSection);
    // Rows added or removed change the editor's focus chain, so the form's tab order is rebuilt
    // each time.
    connect(_checklist, &ChecklistEditor::rowsChanged, this, &TaskForm::_updateTabOrder);
}

void TaskForm::_createCategory(QVBoxLayout *column)
{
    // The category gap comes first because the checklist section above ends without a gap of its
    // own.
    column->addSpacing(kStyle.sectionGap);
    _categoryCaption = _label(_body);
    column->addWidget(_categoryCaption);
    column->addSpacing(kStyle.chipLabelGap);
    auto *box = new QWidget(_body);
    box->setObjectName(QStringLiteral("categoryChips"));
    // The flow starts empty; _setCategoryChoices fills it once the colours are known.
    _categoryFlow = new FlowLayout(box, kStyle.chipSpacing, kStyle.chipSpacing);
    column->addWidget(box);
}

void TaskForm::_setCategoryChoices(const QList<CategoryColors> &colors)
{
    QWidget *box = _categoryFlow->parentWidget();
    // Chip i is named category_i and asks for index i when clicked; _applyState selects the chip
    // whose position equals _categoryIndex.
    for (int i = 0; i < colors.size(); ++i) {
        auto *chip = new CategoryChip(QString(), colors.at(i), _theme, box);
        chip->setObjectName(QStringLiteral("category_%1").arg(i));
        _categoryFlow->addWidget(chip);
        _categoryChips.append(chip);
        connect(chip, &CategoryChip::clicked, this, [this, i] { setCategoryIndex(i); });
    }
}

void TaskForm::_createDateTime(QVBoxLayout *column)
{
    column->addSpacing(kStyle.sectionGap);
    _dateCaption = _label(_body);
    column->addWidget(_dateCaption);
    column->addSpacing(kStyle.labelGap);
    _dateButton = new PickerButton(QStringLiteral("calendar_today"), _theme, _body);
    _dateButton->setObjectName(QStringLiteral("dateButton"));
    column->addWidget(_dateButton);
    connect(_dateButton, &PickerButton::clicked, this, &TaskForm::_startPickDate);

    column->addSpacing(kStyle.sectionGap);
    _timeCaption = _label(_body);
    column->addWidget(_timeCaption);
    column->addSpacing(kStyle.labelGap);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _startButton = new PickerButton(QStringLiteral("access_time"), _theme, _body);
    _startButton->setObjectName(QStringLiteral("startTimeButton"));
    _endButton = new PickerButton(QStringLiteral("access_time"), _theme, _body);
    _endButton->setObjectName(QStringLiteral("endTimeButton"));
    // The dash only separates the two time buttons; its accessible name is set empty.
    _timeDash = new QLabel(QStringLiteral(u"—"), _body);
    _timeDash->setContentsMargins(kStyle.timeDashGap, 0, kStyle.timeDashGap, 0);
    setAccessibleNameIfChanged(_timeDash, QString());
    // Both time buttons take an equal share of the row's width; the dash keeps its natural width.
    row->addWidget(_startButton, 1);
    row->addWidget(_timeDash);
    row->addWidget(_endButton, 1);
    column->addLayout(row);
    // true picks the start time and false the end time, which decides the field written and the
    // button refocused in _pickTime.
    connect(_startButton, &PickerButton::clicked, this, [this] { _startPickTime(true); });
    connect(_endButton, &PickerButton::clicked, this, [this] { _startPickTime(false); });
}

void TaskForm::_createFlags(QVBoxLayout *column)
{
    column->addSpacing(kStyle.sectionGap);
    _importantToggle =
        new SheetToggle(QStringLiteral("star_border"), QStringLiteral("star"), _theme, _body);
    _importantToggle->setObjectName(QStringLiteral("importantToggle"));
    // Checkable, so SheetToggle::setOn mirrors _important into the checked state that assistive
    // technology sees.
    _importantToggle->setCheckable(true);
    _importantToggle->setStyleFunction([](const Theme &theme) {
        const ThemeColors &c = theme.colors();
        SheetToggleStyle s;
        s.iconSize = kStyle.flagIconSize;
        s.fontSize = kStyle.toggleTextSize;
        s.fontWeight = kStyle.toggleWeight;
        s.iconOff = c.textSecondary;
        s.textOff = c.text;
        // When on, icon and text both take the warning colour; when off the text stays in the
        // plain text colour while the icon is grey.
        s.iconOn = s.textOn = c.warning;
        return s;
    });
    column->addWidget(_importantToggle, 0, Qt::AlignLeft);
    connect(_importantToggle, &SheetToggle::clicked, this, [this] { setImportant(!_important); });

    column->addSpacing(kStyle.smallGap);
    _repeatToggle =
        new SheetToggle(QStringLiteral("repeat"), QStringLiteral("repeat"), _theme, _body);
    _repeatToggle->setObjectName(QStringLiteral("repeatToggle"));
    _repeatToggle->setCheckable(true);
    _repeatToggle->setStyleFunction([](const Theme &theme) {
        const ThemeColors &c = theme.colors();
        SheetToggleStyle s;
        s.iconSize = kStyle.flagIconSize;
        s.fontSize = kStyle.toggleTextSize;
        s.fontWeight = kStyle.toggleWeight;
        s.iconOff = s.textOff = c.textSecondary;
        s.iconOn = s.textOn = c.accent;
        return s;
    });
    column->addWidget(_repeatToggle, 0, Qt::AlignLeft);
    connect(_repeatToggle, &SheetToggle::clicked, this, [this] { setRecurring(!_recurring); });

    _ruleSection = new QWidget(_body);
    _ruleSection->setObjectName(QStringLiteral("ruleChips"));
    // The rule chips and the gap above them hide together with the repeat flag.
    auto *section = sectionColumn(_ruleSection, kStyle.checklistGap);
    auto *box = new QWidget(_ruleSection);
    auto *flow = new FlowLayout(box, kStyle.chipSpacing, kStyle.chipSpacing);
    // One chip per rule, in the order of recurrenceRules; _setTexts labels them by position and
    // _applyState selects the one equal to _rule.
    for (const QString &rule : recurrenceRules()) {
        auto *chip = new AppChip(QString(), _theme, box);
        chip->setObjectName(QStringLiteral("rule_") + rule);
        flow->addWidget(chip);
        _ruleChips.append(chip);
        connect(chip, &AppChip::clicked, this, [this, rule] { setRecurrenceRule(rule); });
    }
    section->addWidget(box);
    column->addWidget(_ruleSection);
}

void TaskForm::_createActions(QVBoxLayout *column)
{
    column->addSpacing(kStyle.actionsGap);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kStyle.buttonGap);
    _submitButton = new AppButton(AppButton::Kind::filled, QString(), _theme, _body);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    _submitButton->setHeight(kStyle.buttonHeight);
    _submitButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(_submitButton, 1);
    connect(_submitButton, &AppButton::clicked, this, [this] { _submit(); });
    if (_kind == TaskFormKind::edit) {
        _deleteButton = new AppButton(AppButton::Kind::filled, QString(), _theme, _body);
        _deleteButton->setObjectName(QStringLiteral("deleteButton"));
        _deleteButton->setHeight(kStyle.buttonHeight);
        // The delete button is a filled button whose background takes the theme's danger colour
        // and whose text takes onAccent.
        _deleteButton->setStyleFunction([](const Theme &theme) {
            ButtonStyle s = ButtonStyle::filled(theme);
            s.background = theme.colors().danger;
            s.foreground = theme.colors().onAccent;
            return s;
        });
        row->addWidget(_deleteButton);
        connect(_deleteButton, &AppButton::clicked, this, [this] { _delete(); });
    }
    column->addLayout(row);
}

bool TaskForm::hasUnsavedInput() const
{
    // Before setup there is no snapshot to compare against, so nothing counts as unsaved.
    if (!_setUp)
        return false;
    // The two JSON forms are compared as bytes, so an edit that is undone, such as typing and
    // deleting a letter, counts as no change.
    return _currentInput() != _initialInput;
}

QByteArray TaskForm::_currentInput() const
{
    // Everything the user can type or choose, in one comparable form.
    OrderedJson input = OrderedJson::object();
    // The title is trimmed, so adding only spaces around it is not a change.
    input.insert(QStringLiteral("title"), _titleInput->text().trimmed());
    input.insert(QStringLiteral("description"), _descriptionValue());
    input.insert(QStringLiteral("checklist"), _checklistValue());
    input.insert(QStringLiteral("status"), taskStatusToString(_status));
    input.insert(QStringLiteral("category"), _categoryIndex);
    // An absent date is an empty string, and only the calendar day is kept, so the time of day in
    // _date never counts.
    input.insert(QStringLiteral("date"), _hasDate ? _date.date().toString(Qt::ISODate) : QString());
    input.insert(QStringLiteral("from"), _hasTimeFrom ? _timeFrom.toString() : QString());
    input.insert(QStringLiteral("to"), _hasTimeTo ? _timeTo.toString() : QString());
    input.insert(QStringLiteral("important"), _important);
    input.insert(QStringLiteral("rule"), _ruleValue());
    // Keys go in the same order on every call, so two snapshots of equal input give equal bytes.
    return input.toJsonBytes();
}

void TaskForm::_finishSetup()
{
    // _setUp has to be true before the calls below, or each of them would return at once.
    _setUp = true;
    // Sizes asked for while the form was being built (the scroll area asks when it takes the
    // body) stay cached in the layouts: a widget never shown does not tell its parent's layout
    // that it changed. Forget them all before the first show.
    for (QWidget *widget : findChildren<QWidget *>())
        widget->updateGeometry();
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
    _setTexts();
    _applyState();
    _updateVisibility();
    _updateTabOrder();
    // The snapshot is taken after every state is applied, so hasUnsavedInput starts out false.
    _initialInput = _currentInput();
}

UiLanguage TaskForm::_language() const
{
    return uiLanguageOf(this);
}

const TaskSheetTexts &TaskForm::_texts() const
{
    return TaskSheetTexts::of(_language());
}

void TaskForm::_setTexts()
{
    // Skipped until setup has finished; _finishSetup calls it then.
    if (!_setUp)
        return;
    const TaskSheetTexts &t = _texts();
    const ThemeColors &c = _theme.colors();

    _header->setText(_headerText(t));
    _header->setFont(_theme.font(kStyle.headerSize, 700));
    setLabelColor(_header, c.text);
    _closeButton->setToolTipText(t.close);
    // The form's accessible name follows the header text.
    setAccessibleNameIfChanged(this, _header->text());

    const auto caption = [&](QLabel *label, const QString &text) {
        if (!label)
            return;
        label->setText(text);
        label->setFont(_theme.font(kStyle.labelSize, kStyle.labelWeight));
        setLabelColor(label, c.textSecondary);
    };
    caption(_statusCaption, t.status);
    caption(_titleCaption, t.title);
    caption(_contentCaption, t.content);
    caption(_categoryCaption, t.category);
    caption(_dateCaption, t.date);
    caption(_timeCaption, t.time);

    const QString statusTexts[] = {t.todo, t.inProgress, t.done};
    for (int i = 0; i < _statusChips.size(); ++i)
        _statusChips.at(i)->setText(statusTexts[i]);

    _titleInput->setPlaceholderText(t.titleHint);
    setAccessibleNameIfChanged(_titleInput, t.title);
    _descriptionInput->setPlaceholderText(t.descriptionHint);
    setAccessibleNameIfChanged(_descriptionInput, t.content);
    // The checklist toggle shows addChecklist while the list is hidden and hideChecklist while it
    // is shown.
    _checklistToggle->setTexts(t.addChecklist, t.hideChecklist);
    _checklist->setTexts(t);

    const AppLocalizations &l10n = localizationsOf(this);
    for (int i = 0; i < _categoryChips.size(); ++i)
        _categoryChips.at(i)->setLabel(_categoryLabel(i, l10n));

    setAccessibleDescriptionIfChanged(_dateButton, t.date);
    setAccessibleDescriptionIfChanged(_startButton, t.startTime);
    setAccessibleDescriptionIfChanged(_endButton, t.endTime);
    _timeDash->setFont(_theme.font(kStyle.pickerTextSize));
    setLabelColor(_timeDash, c.textSecondary);

    _importantToggle->setTexts(t.markImportant);
    _repeatToggle->setTexts(t.repeat);
    // Same order as recurrenceRules: daily, weekly, monthly, yearly.
    const QString ruleTexts[] = {t.daily, t.weekly, t.monthly, t.yearly};
    for (int i = 0; i < _ruleChips.size(); ++i)
        _ruleChips.at(i)->setText(ruleTexts[i]);

    _submitButton->setText(_kind == TaskFormKind::add ? t.createTask : t.save);
    if (_deleteButton)
        _deleteButton->setText(t.deleteTask);
    // The date is written in the language in effect.
    _dateButton->setText(_dateText());
}

QString TaskForm::_dateText() const
{
    // Without a date the button shows the noDate text; with one it shows the long form of the date
    // in the current UI language.
    return _hasDate ? DatePickerTexts::longDate(_date.date(), _language()) : _texts().noDate;
}

void TaskForm::_applyState()
{
    if (!_setUp)
        return;
    const TaskStatus statuses[] = {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done};
    for (int i = 0; i < _statusChips.size(); ++i)
        _statusChips.at(i)->setSelected(statuses[i] == _status);
    for (int i = 0; i < _categoryChips.size(); ++i)
        _categoryChips.at(i)->setSelected(i == _categoryIndex);
    _dateButton->setText(_dateText());
    _startButton->setText(_hasTimeFrom ? _timeFrom.toString() : kNoTime);
    _endButton->setText(_hasTimeTo ? _timeTo.toString() : kNoTime);
    _checklistToggle->setOn(_showChecklist);
    _importantToggle->setOn(_important);
    _repeatToggle->setOn(_recurring);
    const QStringList &rules = recurrenceRules();
    for (int i = 0; i < _ruleChips.size(); ++i)
        _ruleChips.at(i)->setSelected(rules.at(i) == _rule);
}

void TaskForm::_updateVisibility()
{
    if (!_setUp)
        return;
    // Only the two optional sections change visibility; their top gaps go with them.
    _checklistSection->setVisible(_showChecklist);
    _ruleSection->setVisible(_recurring);
}

QList<QWidget *> TaskForm::focusOrder() const
{
    // The checklist editor's chain and the rule chips are in the order even while their sections
    // are hidden.
    QList<QWidget *> order{_closeButton};
    for (AppChip *chip : _statusChips)
        order.append(chip);
    order << _titleInput << _descriptionInput << _checklistToggle;
    order.append(_checklist->focusOrder());
    for (CategoryChip *chip : _categoryChips)
        order.append(chip);
    order << _dateButton << _startButton << _endButton << _importantToggle << _repeatToggle;
    for (AppChip *chip : _ruleChips)
        order.append(chip);
    order.append(_submitButton);
    if (_deleteButton)
        order.append(_deleteButton);
    return order;
}

void TaskForm::_updateTabOrder()
{
    const QList<QWidget *> order = focusOrder();
    // Each adjacent pair is chained, so n widgets take n-1 calls; for example, three widgets a, b,
    // c give (a, b) and (b, c).
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void TaskForm::setStatus(TaskStatus status)
{
    _status = status;
    _applyState();
}

void TaskForm::setCategoryIndex(int index)
{
    _categoryIndex = index;
    _applyState();
}

void TaskForm::setDate(const QDateTime &date)
{
    _date = date;
    _hasDate = true;
    _applyState();
}

void TaskForm::setTimeFrom(ClockTime time)
{
    _timeFrom = time;
    _hasTimeFrom = true;
    _applyState();
}

void TaskForm::setTimeTo(ClockTime time)
{
    _timeTo = time;
    _hasTimeTo = true;
    _applyState();
}

// start stays in _date although the date counts as unset; _pickDate opens the picker on _date, so
// it becomes the preselected day.
void TaskForm::clearDate(const QDateTime &start)
{
    _date = start;
    _hasDate = false;
    _applyState();
}

void TaskForm::clearTimes(ClockTime start)
{
    // Both times are marked unset but keep start, which _pickTime preselects in the time picker.
    _timeFrom = start;
    _timeTo = start;
    _hasTimeFrom = false;
    _hasTimeTo = false;
    _applyState();
}

void TaskForm::setImportant(bool important)
{
    _important = important;
    _applyState();
}

void TaskForm::setRecurring(bool recurring)
{
    _recurring = recurring;
    _applyState();
    // Visibility is updated after the state, so the rule chips already show their selection when
    // the section appears.
    _updateVisibility();
}

void TaskForm::setRecurrenceRule(const QString &rule)
{
    _rule = rule;
    _applyState();
}

void TaskForm::setChecklistShown(bool shown)
{
    _showChecklist = shown;
    _applyState();
    _updateVisibility();
    // The editor opens with the caret in its new-item input.
    if (shown && _setUp && _checklistToggle->hasFocus())
        _checklist->newItemInput()->setFocus(Qt::TabFocusReason);
}

const QList<ChecklistItem> &TaskForm::checklistItems() const
{
    return _checklist->items();
}

const QStringList &TaskForm::recurrenceRules()
{
    // The same strings are used in the rule chips' object names, compared with _rule in
    // _applyState and written as the rule value.
    static const QStringList rules{QStringLiteral("daily"), QStringLiteral("weekly"),
                                   QStringLiteral("monthly"), QStringLiteral("yearly")};
    return rules;
}

QString TaskForm::_trimmedTitle() const
{
    return _titleInput->text().trimmed();
}

OrderedJson TaskForm::_descriptionValue() const
{
    const QString text = _descriptionInput->toPlainText().trimmed();
    // A description that is empty after trimming becomes a null JSON value rather than an empty
    // string.
    return text.isEmpty() ? OrderedJson() : OrderedJson(text);
}

OrderedJson TaskForm::_checklistValue() const
{
    QList<ChecklistItem> items = _checklist->items();
    // A line typed but not yet confirmed with Enter belongs to the list all the same.
    const QString pending = _checklist->newItemInput()->text().trimmed();
    if (!pending.isEmpty())
        items.append(ChecklistItem{pending, false});
    // No items and nothing pending give a null value, not an empty array.
    if (items.isEmpty())
        return {};
    OrderedJson list = OrderedJson::array();
    for (const ChecklistItem &item : items)
        list.append(item.toOrderedJson());
    return list;
}

OrderedJson TaskForm::_ruleValue() const
{
    // With repeat off the rule is null, whatever _rule still holds.
    return _recurring ? OrderedJson(_rule) : OrderedJson();
}

void TaskForm::_closeWith(OrderedJson result)
{
    // With a modal, the result goes to the modal as well; closedWith is emitted either way.
    if (_modal)
        _modal->closeWith(result);
    Q_EMIT closedWith(result);
}

void TaskForm::_startPickDate()
{
    // Starts the picker coroutine and returns at once, without waiting for the picked date.
    _pickDate();
}

void TaskForm::_startPickTime(bool start)
{
    _pickTime(start);
}

QCoro::Task<void> TaskForm::_pickDate()
{
    // The form can be deleted while the picker is open; the QPointer is checked after the await,
    // before any member is touched.
    QPointer<TaskForm> self(this);
    try {
        // With today as D, the picker offers D - 365 through D + 730 and opens on the day held in
        // _date.
        const QDate today = _clock.now().date();
        const std::optional<QDate> picked = co_await showDatePicker(
            this, _theme, _language(), _date.date(), today.addDays(-kPickerDaysBack),
            today.addDays(kPickerDaysAhead));
        if (!self)
            co_return;
        if (picked)
            setDate(localMidnight(*picked));
        // Focus goes back to the date button whether or not a date was picked.
        _dateButton->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // Nothing to report: the date stays as it was.
    }
}

QCoro::Task<void> TaskForm::_pickTime(bool start)
{
    QPointer<TaskForm> self(this);
    try {
        // An unset time still holds the value set by clearTimes, which the picker opens on.
        const ClockTime current = start ? _timeFrom : _timeTo;
        const std::optional<QTime> picked =
            co_await showTimePicker(this, _theme, _language(), QTime(current.hour, current.minute));
        if (!self)
            co_return;
        if (picked) {
            const ClockTime time{picked->hour(), picked->minute()};
            if (start)
                setTimeFrom(time);
            else
                setTimeTo(time);
        }
        (start ? _startButton : _endButton)->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // Nothing to report: the time stays as it was.
    }
}

int TaskForm::heightForWidth(int width) const
{
    const int header = _headerRow->sizeHint().height();
    QLayout *body = _body->layout();
    // Wrapping chip rows can make the body's height depend on the width; a layout that reports
    // heightForWidth is asked for it, others give their plain size hint.
    const int form = body->hasHeightForWidth() ? body->totalHeightForWidth(width)
                                               : body->totalSizeHint().height();
    // The header's height is taken from its size hint and does not depend on the width.
    return header + form;
}

QSize TaskForm::sizeHint() const
{
    // The width is the wider of the header's and the body's hints, and the height then follows
    // from heightForWidth at that width.
    const int width = std::max(_headerRow->sizeHint().width(), _body->sizeHint().width());
    return {width, heightForWidth(width)};
}

// The event is posted, not sent, so the form handles it later through the event loop, after the
// body's own layout request returns.
void TaskForm::_requestPlacement()
{
    // The modal places its panel again when its content asks for a new layout.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool TaskForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only layout requests from the body are passed on; every event still continues to the base
    // filter.
    if (watched == _body && event->type() == QEvent::LayoutRequest)
        _requestPlacement();
    return QWidget::eventFilter(watched, event);
}

void TaskForm::changeEvent(QEvent *event)
{
    // A locale change rewrites every text in the new language, including the date on the date
    // button.
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

} // namespace karvo
