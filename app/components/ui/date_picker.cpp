/*
 * Shows a month grid for picking one date within optional bounds, first and last, either inside an
 * adaptive modal or on its own. DatePickerPanel keeps two pieces of state: the selected day and
 * the shown month, which is always a first day. setSelectedDate and showMonth change them, and
 * _rebuild then brings the headline, month title, arrows and all 42 DayCell buttons in line,
 * including which cell is the grid's single Tab stop. Key presses on the cells pass through the
 * panel's event filter, which moves the selection by day, week or month. The texts come from
 * DatePickerTexts in English or Russian.
 */
#include "components/ui/date_picker.h"

#include "components/ui/accessible_text.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/label_style.h"
#include "theme/theme_modal.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace karvo {

namespace {

// A day of the month grid: its least inset (room for the focus ring), the width of the ring
// that marks today, and its number.
constexpr qreal kDayMinInset = 2;
constexpr qreal kTodayRingWidth = 1.2;
constexpr double kDayTextSize = 14;

// Uppercases only the first character and leaves the rest as the locale wrote it.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// One day of the month grid.
class DayCell : public QAbstractButton {
public:
    DayCell(const Theme &theme, QWidget *parent)
        : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab focus is only the starting policy; _rebuild sets each cell's policy after every
        // change.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(38, 38);
    }

    QDate date;
    bool selected = false;
    bool today = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Cells outside the shown month carry an invalid date and stay blank.
        if (!date.isValid())
            return;
        const ThemeColors &c = _theme.colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fg = c.text;
        // The circle is inset by at least 2, and by more when the focus ring asks for it.
        const qreal inset = std::max(kDayMinInset, _focus->inset());
        const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // Only one background is drawn: a selected day hides the today ring and the hover fill,
        // and today hides the hover fill.
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.accent);
            p.drawEllipse(circle);
            fg = c.onAccent;
        } else if (today) {
            p.setPen(QPen(c.accent, kTodayRingWidth));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            fg = c.accent;
        } else if (underMouse() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.neutralFill);
            p.drawEllipse(circle);
        }
        _focus->paintRing(p, rect(), width() / 2.0);
        // A disabled day shows its number in the divider colour, whatever the background.
        if (!isEnabled())
            fg = c.divider;
        p.setPen(fg);
        p.setFont(_theme.font(kDayTextSize, selected ? QFont::DemiBold : QFont::Normal));
        p.drawText(rect(), Qt::AlignCenter, QString::number(date.day()));
    }

private:
    const Theme &_theme;
    KeyboardFocus *_focus;
};

QString DatePickerTexts::title(UiLanguage language)
{
    return language == UiLanguage::russian ? QStringLiteral("Выберите дату")
                                           : QStringLiteral("Select date");
}

QString DatePickerTexts::cancel(UiLanguage language)
{
    return language == UiLanguage::russian ? QStringLiteral("Отмена") : QStringLiteral("Cancel");
}

QString DatePickerTexts::ok(UiLanguage language)
{
    return language == UiLanguage::russian ? QStringLiteral("ОК") : QStringLiteral("OK");
}

QString DatePickerTexts::monthTitle(QDate month, UiLanguage language)
{
    // The stand-alone form: "Март 2025", not the genitive "марта".
    return capitalized(localeOf(language).standaloneMonthName(month.month(), QLocale::LongFormat)) +
           QLatin1Char(' ') + QString::number(month.year());
}

QStringList DatePickerTexts::weekdayNames(UiLanguage language)
{
    const QLocale locale = localeOf(language);
    QStringList names;
    // Days 1 to 7 run Monday to Sunday in QLocale, the same order as the grid's columns.
    for (int day = 1; day <= 7; ++day)
        names << capitalized(locale.standaloneDayName(day, QLocale::ShortFormat));
    return names;
}

QString DatePickerTexts::longDate(QDate date, UiLanguage language)
{
    return localeOf(language).toString(date, QStringLiteral("d MMMM yyyy"));
}

DatePickerPanel::DatePickerPanel(const Theme &theme, UiLanguage language, QDate initial,
                                 QDate first, QDate last, AdaptiveModal *modal, QWidget *parent)
    : QWidget(parent), _theme(theme), _language(language), _first(first), _last(last)
{
    const ThemeColors &c = theme.colors();
    setAccessibleNameIfChanged(this, DatePickerTexts::title(language));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 14);
    column->setSpacing(10);

    auto *title = new QLabel(DatePickerTexts::title(language), this);
    title->setFont(theme.font(12, 600));
    setLabelColor(title, c.textSecondary);
    column->addWidget(title);
    _headline = new QLabel(this);
    _headline->setFont(theme.font(22, 700));
    setLabelColor(_headline, c.text);
    column->addWidget(_headline);

    auto *nav = new QHBoxLayout;
    _monthTitle = new QLabel(this);
    _monthTitle->setFont(theme.font(15, 600));
    setLabelColor(_monthTitle, c.text);
    _previous = new IconButton(QStringLiteral("chevron_left"),
                               language == UiLanguage::russian ? QStringLiteral("Предыдущий месяц")
                                                               : QStringLiteral("Previous month"),
                               theme, this);
    _next = new IconButton(QStringLiteral("chevron_right"),
                           language == UiLanguage::russian ? QStringLiteral("Следующий месяц")
                                                           : QStringLiteral("Next month"),
                           theme, this);
    nav->addWidget(_monthTitle, 1);
    nav->addWidget(_previous);
    nav->addWidget(_next);
    column->addLayout(nav);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    const QStringList names = DatePickerTexts::weekdayNames(language);
    for (int d = 0; d < 7; ++d) {
        auto *label = new QLabel(names[d], this);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(theme.font(12, 500));
        setLabelColor(label, c.textSecondary);
        grid->addWidget(label, 0, d);
        _weekdays << label;
    }
    // Six rows of seven fit any month: a 31-day month that starts on a Sunday spans 6 leading
    // blanks plus 31 days, 37 cells.
    for (int i = 0; i < 42; ++i) {
        auto *cell = new DayCell(theme, this);
        // The panel filters each cell's key presses for the arrow, page and Return keys.
        cell->installEventFilter(this);
        grid->addWidget(cell, 1 + i / 7, i % 7, Qt::AlignCenter);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] {
            // Clicks on blank cells do not change the selection.
            if (cell->date.isValid())
                setSelectedDate(cell->date);
        });
        _cells << cell;
    }
    column->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel =
        new AppButton(AppButton::Kind::text, DatePickerTexts::cancel(language), theme, this);
    auto *ok = new AppButton(AppButton::Kind::text, DatePickerTexts::ok(language), theme, this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    connect(_previous, &IconButton::clicked, this, [this] { showMonth(_month.addMonths(-1)); });
    connect(_next, &IconButton::clicked, this, [this] { showMonth(_month.addMonths(1)); });
    _modal = modal;
    // Without a modal, Cancel and OK are left unconnected.
    if (modal) {
        connect(cancel, &AppButton::clicked, modal, &AdaptiveModal::dismiss);
        // OK reads _selected at the moment of the click, not at construction.
        connect(ok, &AppButton::clicked, modal, [this, modal] { modal->closeWith(_selected); });
    }
    // A theme change runs _rebuild, which repaints every cell with the new colours.
    connect(&theme, &Theme::changed, this, &DatePickerPanel::_rebuild);

    // An invalid initial date means today, and the start is then clamped into the bounds: with
    // first on 10 March, an initial 1 March starts at 10 March.
    QDate start = initial.isValid() ? initial : QDate::currentDate();
    if (first.isValid() && start < first)
        start = first;
    if (last.isValid() && start > last)
        start = last;
    _selected = start;
    showMonth(start);
}

void DatePickerPanel::setSelectedDate(QDate date)
{
    // A date outside the bounds is dropped with no signal, leaving the selection and the month as
    // they were.
    if ((_first.isValid() && date < _first) || (_last.isValid() && date > _last))
        return;
    _selected = date;
    // Selecting a day also shows its month.
    _month = QDate(date.year(), date.month(), 1);
    _rebuild();
    Q_EMIT selectedDateChanged(date);
}

void DatePickerPanel::showMonth(QDate month)
{
    _month = QDate(month.year(), month.month(), 1);
    _rebuild();
}

QString DatePickerPanel::monthTitleText() const
{
    return _monthTitle->text();
}

void DatePickerPanel::_rebuild()
{
    _headline->setText(DatePickerTexts::longDate(_selected, _language));
    _monthTitle->setText(DatePickerTexts::monthTitle(_month, _language));
    // _month is a first day, so with first on 15 March the back arrow is off on March, since 1
    // March is not after it, and on for April.
    _previous->setEnabled(!_first.isValid() || _month > _first);
    // Forward is on while the first day of the next month is within last.
    _next->setEnabled(!_last.isValid() || _month.addMonths(1) <= _last);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so lead counts the blank cells before day
    // 1. For a month starting on Wednesday, lead is 2: cell 2 holds the 1st and cell 0 a date two
    // days before it.
    const int lead = _month.dayOfWeek() - 1; // Monday first
    const QDate today = QDate::currentDate();
    for (int i = 0; i < _cells.size(); ++i) {
        DayCell *cell = _cells[i];
        const QDate date = _month.addDays(i - lead);
        // Comparing the month number alone is enough, since the 42 cells span less than seven
        // weeks.
        const bool inMonth = date.month() == _month.month();
        cell->date = inMonth ? date : QDate();
        cell->selected = inMonth && date == _selected;
        cell->today = inMonth && date == today;
        cell->setEnabled(inMonth && (!_first.isValid() || date >= _first) &&
                         (!_last.isValid() || date <= _last));
        // Blank cells get an empty accessible name.
        setAccessibleNameIfChanged(cell, inMonth ? DatePickerTexts::longDate(date, _language)
                                                 : QString());
        // The grid is one Tab stop, the chosen day (arrow keys move inside it).
        cell->setFocusPolicy(cell->selected ? Qt::StrongFocus : Qt::ClickFocus);
        cell->update();
    }
    // There is no chosen cell when the selected day lies in another month than the one shown.
    DayCell *chosen = _cellOf(_selected);
    if (!chosen) {
        // Another month than the chosen day's: its first day that can be picked is the stop.
        for (DayCell *cell : std::as_const(_cells)) {
            if (cell->date.isValid() && cell->isEnabled()) {
                cell->setFocusPolicy(Qt::StrongFocus);
                break;
            }
        }
    }
    // Whether a cell held focus is read before the focus proxy changes, so that focus can follow
    // the chosen day.
    QWidget *focused = focusWidget();
    const bool gridHadFocus = focused && focused->hasFocus() && _isCell(focused);
    // The panel hands focus to the chosen cell; with none chosen, the proxy is cleared.
    setFocusProxy(chosen);
    if (chosen && gridHadFocus)
        chosen->setFocus(Qt::OtherFocusReason);
}

DayCell *DatePickerPanel::_cellOf(QDate date) const
{
    for (DayCell *cell : _cells) {
        if (cell->date.isValid() && cell->date == date)
            return cell;
    }
    return nullptr;
}

bool DatePickerPanel::_isCell(const QObject *object) const
{
    return std::any_of(_cells.cbegin(), _cells.cend(),
                       [object](const DayCell *cell) { return cell == object; });
}

bool DatePickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !_isCell(watched))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad's passes the key on, so Shift+Tab and Ctrl combinations
    // keep their usual meaning.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    QDate target;
    switch (key->key()) {
    case Qt::Key_Left:
        // Moves start from the selected day, not from the cell that has focus.
        target = _selected.addDays(-1);
        break;
    case Qt::Key_Right:
        target = _selected.addDays(1);
        break;
    case Qt::Key_Up:
        target = _selected.addDays(-7);
        break;
    case Qt::Key_Down:
        target = _selected.addDays(7);
        break;
    case Qt::Key_PageUp:
        // QDate::addMonths keeps the day where it can and clamps it otherwise: 31 January plus a
        // month gives the last day of February.
        target = _selected.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        target = _selected.addMonths(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return picks the day and confirms, as OK does.
        if (auto *cell = static_cast<DayCell *>(static_cast<QWidget *>(watched));
            cell->date.isValid())
            setSelectedDate(cell->date);
        // A blank cell or a refused date leaves _selected as it was, and the modal closes with
        // that; Return is consumed even without a modal.
        if (_modal)
            _modal->closeWith(_selected);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // This is read before setSelectedDate, since _rebuild changes focus policies and the proxy.
    const bool gridHadFocus = static_cast<QWidget *>(watched)->hasFocus();
    // A target outside the bounds is refused, so the selection stays at the edge.
    setSelectedDate(target);
    if (gridHadFocus) {
        if (DayCell *cell = _cellOf(_selected))
            cell->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// Opens the panel in an adaptive modal at most 360 wide, resolving with the date that OK closes it
// with.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, const Theme &theme,
                                                 UiLanguage language, QDate initial, QDate first,
                                                 QDate last)
{
    ModalOptions options;
    options.maxWidth = 360;
    options.accessibleName = DatePickerTexts::title(language);
    return showAdaptiveModal<QDate>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            return new DatePickerPanel(theme, language, initial, first, last, &modal);
        },
        options);
}

} // namespace karvo
