/*
 * Shows one Monday-to-Sunday week as seven day cells under a header with previous and next arrows
 * and a month title. DateStrip keeps the selected instant and the week's start. _refresh
 * recomputes the per-day task counts, refills every cell, its accessible texts and the title, then
 * reapplies the selection. Clicks only emit daySelected. The arrows, arrow keys pressed past
 * either end and horizontal swipes all move the week and emit weekChanged. An event filter on the
 * panel and cells samples the pointer to turn a drag's release speed into a swipe.
 */
#include "components/date_strip.h"

#include "components/ui/accessible_text.h"
#include "components/ui/button_accessible.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "utils/iso_date.h"
#include "theme/theme.h"
#include "utils/recurrence_walk.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace karvo {

namespace {

constexpr int kDaysInWeek = 7;
// The pointer's speed at release is read from its moves within this window before it…
constexpr quint64 kVelocityWindowMs = 100;
// …and is taken as zero when it had stopped for this long.
constexpr quint64 kStoppedMs = 40;
// The week whose names "E" gives, Monday first.
const QDate kNamesMonday(2025, 1, 6);

// Uppercases only the first character; locale month and weekday names may start in lower case.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

DateStripStyle DateStripStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    DateStripStyle s;
    s.panel = c.surface();
    s.title = c.text;
    s.arrow = c.textSecondary;
    s.accent = c.accent;
    s.onAccent = c.onAccent;
    s.grey = c.textSecondary;
    s.loop = c.warning;
    return s;
}

QString DateStripTexts::taskCount(int count, UiLanguage language) const
{
    if (language == UiLanguage::russian) {
        // The Russian noun form is picked from the last two digits: 1, 21 and 101 take the
        // singular; 2–4 and 22–24 take the second form; 0, 5–20 and 25 take the third. So 112
        // (tens 12) gives the third form, while 122 gives the form for 2–4.
        const int tens = count % 100;
        const int ones = count % 10;
        const char16_t *noun = u"задач";
        if (ones == 1 && tens != 11)
            noun = u"задача";
        else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
            noun = u"задачи";
        return QString::number(count) + QLatin1Char(' ') + QString::fromUtf16(noun);
    }
    // English separates only 1 from every other count, 0 included.
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

const DateStripTexts &DateStripTexts::of(UiLanguage language)
{
    // Both text sets are built once, on first use, and returned by reference; any language other
    // than Russian gets the English set.
    static const DateStripTexts en{
        QStringLiteral("Previous week"),
        QStringLiteral("Next week"),
        QStringLiteral("no tasks"),
        QStringLiteral("Has recurring tasks"),
    };
    static const DateStripTexts ru{
        QStringLiteral("Предыдущая неделя"),
        QStringLiteral("Следующая неделя"),
        QStringLiteral("нет задач"),
        QStringLiteral("Есть повторяющиеся задачи"),
    };
    return language == UiLanguage::russian ? ru : en;
}

// --- DateStripCell ---

DateStripCell::DateStripCell(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme)),
      _fillAnimation(new QVariantAnimation(this))
{
    setCheckable(true);
    installButtonAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _fillAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _fill = v.toReal();
        update();
    });
}

bool DateStripCell::isAnimating() const
{
    return _fillAnimation->state() == QAbstractAnimation::Running;
}

void DateStripCell::setDay(const QDate &date, const DayTaskCount &count, const QString &weekdayName,
                           bool today)
{
    _date = date;
    _count = count;
    _weekdayName = weekdayName;
    _today = today;
    update();
}

void DateStripCell::setSelected(bool selected)
{
    // The checked state changes at once; only the accent fill animates toward it.
    setChecked(selected);
    const qreal target = selected ? 1 : 0;
    if (!isVisible()) {
        _fillAnimation->stop();
        _fill = target;
        update();
        return;
    }
    // The call does nothing only when the fill already rests at the target. A running animation is
    // restarted from its current value, so a reversal continues from where it is.
    if (_fill == target && !isAnimating())
        return;
    _fillAnimation->stop();
    _fillAnimation->setDuration(_style.fillMs);
    _fillAnimation->setStartValue(_fill);
    _fillAnimation->setEndValue(target);
    _fillAnimation->start();
}

void DateStripCell::setStyle(const DateStripStyle &style)
{
    _style = style;
    updateGeometry();
    update();
}

QSize DateStripCell::sizeHint() const
{
    const QFontMetrics name(_theme.font(_style.nameSize, _style.nameWeight));
    // The height stacks the focus-ring room, the circle, the count line and the name line, with
    // the gaps between them; the width is fixed by the style.
    const int focusRoom = int(_focus->style().inset());
    return {_style.cellWidth, focusRoom + _style.circleSize + _style.countGap +
                                  _style.countLineHeight + _style.nameGap + name.height()};
}

void DateStripCell::paintEvent(QPaintEvent *)
{
    // A cell that setDay has not filled yet draws nothing.
    if (!_date.isValid())
        return;
    const DateStripStyle &s = _style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool selected = isChecked();

    // The circle sits below room for the focus ring around it.
    const qreal ringRoom = _focus->style().inset();
    // The circle is centred horizontally and placed ringRoom below the top, in the room sizeHint
    // reserved for the ring.
    const QRectF circle((width() - s.circleSize) / 2.0, ringRoom, s.circleSize, s.circleSize);
    if (_fill > 0) {
        QColor fill = s.accent;
        // The fill fades in by scaling the accent's own alpha, so at _fill 0.5 an opaque accent is
        // drawn half transparent.
        fill.setAlphaF(fill.alphaF() * float(_fill));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
    }
    _focus->paintRing(p, circle.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom),
                      s.circleSize / 2.0 + ringRoom);
    p.setFont(_theme.font(s.dayNumberSize, s.dayNumberWeight));
    // The day number blends from accent (today) or grey toward the on-accent colour as the fill
    // grows, so it follows the circle's fill.
    p.setPen(mixColors(_today ? s.accent : s.grey, s.onAccent, _fill));
    p.drawText(circle, Qt::AlignCenter, QString::number(_date.day()));

    const QRectF countLine(0, circle.bottom() + s.countGap, width(), s.countLineHeight);
    // A day with no tasks leaves the count line empty.
    if (_count.count >= 1) {
        const QFont font = _theme.font(s.countSize, s.countWeight);
        const QString text = QString::number(_count.count);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // The number and the optional loop icon are centred together as one group, so the icon's
        // width shifts the number to the left.
        const qreal total = textWidth + (_count.hasRecurring ? s.loopGap + s.loopIconSize : 0);
        const qreal left = (width() - total) / 2;
        p.setFont(font);
        p.setPen(selected ? s.accent : s.grey);
        p.drawText(QRectF(left, countLine.top(), textWidth, countLine.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        if (_count.hasRecurring) {
            const QRectF loop(left + textWidth + s.loopGap,
                              countLine.center().y() - s.loopIconSize / 2.0, s.loopIconSize,
                              s.loopIconSize);
            MaterialIcons::paint(p, loop, QStringLiteral("loop"), s.loop, s.loopIconSize);
        }
    }

    const QRectF nameLine(0, countLine.bottom() + s.nameGap, width(),
                          height() - countLine.bottom() - s.nameGap);
    p.setFont(_theme.font(s.nameSize, s.nameWeight));
    p.setPen(selected ? s.accent : s.grey);
    p.drawText(nameLine, Qt::AlignHCenter | Qt::AlignTop, _weekdayName);
}

// --- DateStripPanel ---

void DateStripPanel::setStyle(const DateStripStyle &style)
{
    setFill(style.panel);
    setRadius(style.panelRadius);
}

void DateStripPanel::mousePressEvent(QMouseEvent *event)
{
    // Only a left press is accepted here; any other button's press is left unaccepted.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// --- DateStrip ---

DateStrip::DateStrip(const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _theme(theme), _clock(clock),
      _selectedDate(localMidnight(clock.now().toLocalTime().date())),
      _weekStart(_getWeekStart(_selectedDate))
{
    // The selection starts at today's local midnight, and the shown week at that day's Monday,
    // both set in the initializers.
    setObjectName(QStringLiteral("dateStrip"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    _prevButton = new IconButton(QStringLiteral("chevron_left"), QString(), theme, this);
    _prevButton->setObjectName(QStringLiteral("previousWeek"));
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("monthTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _nextButton = new IconButton(QStringLiteral("chevron_right"), QString(), theme, this);
    _nextButton->setObjectName(QStringLiteral("nextWeek"));
    connect(_prevButton, &QAbstractButton::clicked, this, &DateStrip::_prevWeek);
    connect(_nextButton, &QAbstractButton::clicked, this, &DateStrip::_nextWeek);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(_prevButton);
    header->addStretch(1);
    header->addWidget(_title);
    header->addStretch(1);
    header->addWidget(_nextButton);

    _panel = new DateStripPanel(this);
    _panel->setObjectName(QStringLiteral("dateStripPanel"));
    _panel->installEventFilter(this);
    auto *row = new QHBoxLayout(_panel);
    row->setSpacing(0);
    for (int i = 0; i < kDaysInWeek; ++i) {
        auto *cell = new DateStripCell(theme, _panel);
        cell->setObjectName(QStringLiteral("day%1").arg(i));
        // The strip filters the panel's and each cell's events, to track swipes and to handle
        // arrow keys on the cells.
        cell->installEventFilter(this);
        // A click only reports its day; the strip's selection changes when the owner calls
        // setSelectedDate.
        connect(cell, &QAbstractButton::clicked, this,
                [this, i] { Q_EMIT daySelected(_weekStart.addDays(i)); });
        // A stretch before each cell and one after the last spread the seven fixed-width cells
        // evenly across the panel.
        row->addStretch(1);
        row->addWidget(cell);
        _cells << cell;
    }
    row->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(_panel);

    connect(&theme, &Theme::changed, this, &DateStrip::_applyTheme);
    _applyTheme();
    // _retranslate also runs the first _refresh, which fills the cells.
    _retranslate();
}

DateStrip::~DateStrip() = default;

void DateStrip::setSelectedDate(const QDateTime &date)
{
    // The same instant again leaves a week reached with the arrows where it is.
    if (date == _selectedDate)
        return;
    _selectedDate = date;
    const QDateTime weekStart = _getWeekStart(date);
    // The week moves, and weekChanged is emitted, only when the new date falls in another week;
    // within the same week only the cells and the selection are refreshed.
    if (weekStart != _weekStart) {
        _weekStart = weekStart;
        _refresh();
        Q_EMIT weekChanged();
    } else {
        _refresh();
    }
}

void DateStrip::setTasks(QList<Task> tasks, DoneOccurrences doneOccurrences)
{
    _tasks = std::move(tasks);
    _doneOccurrences = std::move(doneOccurrences);
    _refresh();
}

QList<QDateTime> DateStrip::weekDays() const
{
    QList<QDateTime> days;
    for (int i = 0; i < kDaysInWeek; ++i)
        days << _weekStart.addDays(i);
    return days;
}

QString DateStrip::monthTitle() const
{
    return _title->text();
}

QDateTime DateStrip::_getWeekStart(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Thursday (4) moves back 3 days; the time
    // of day is kept.
    return local.addDays(1 - local.date().dayOfWeek());
}

bool DateStrip::_isSameDay(const QDateTime &a, const QDateTime &b)
{
    return localDate(a) == localDate(b);
}

QMap<QDate, DayTaskCount> DateStrip::_buildDayCounts() const
{
    return dayCounts(_tasks, localDate(_weekStart), _doneOccurrences);
}

QMap<QDate, DayTaskCount> DateStrip::dayCounts(const QList<Task> &tasks, const QDate &monday,
                                               const DoneOccurrences &doneOccurrences)
{
    // A one-off task counts on its local due day when that day is in the week. A recurring task
    // counts on each of its occurrences in the week, and on each completed day in the week that is
    // no longer an occurrence.
    QMap<QDate, DayTaskCount> counts;
    const QDate sunday = monday.addDays(kDaysInWeek - 1);
    // The local date of a UTC (or offset) instant costs a time-zone lookup: it is looked up
    // once per instant, and not at all for a plain task days away from the week. Such an
    // instant's own date is within two days of its local date (offsets span −12 h … +14 h).
    constexpr int kOffsetDays = 2;
    // Local dates are cached by epoch milliseconds, so tasks due at the same instant cost one
    // lookup; local-time values need none.
    QHash<qint64, QDate> localDates;
    const auto localDayOf = [&localDates](const QDateTime &value) {
        if (value.timeSpec() == Qt::LocalTime)
            return value.date();
        const qint64 instant = value.toMSecsSinceEpoch();
        auto found = localDates.constFind(instant);
        if (found == localDates.constEnd())
            found = localDates.insert(instant, localDate(value));
        return *found;
    };
    for (const Task &task : tasks) {
        // Tasks without a due date, and deleted ones, are never counted.
        if (!task.dueDate || task.deletedAt)
            continue;
        // Occurrences completed here today: the series has moved past them.
        const QList<QDate> doneDays = task.isRecurring && !doneOccurrences.isEmpty()
                                          ? doneOccurrences.value(task.id)
                                          : QList<QDate>();
        const QDateTime &dueAt = *task.dueDate;
        // A cheap filter for non-local instants skips one whose own date is more than two days
        // past Sunday, or, for a one-off task, more than two days before Monday. Recurring tasks
        // that start before the week are kept, since later occurrences may land in it, and tasks
        // with completed days skip this filter.
        if (dueAt.timeSpec() != Qt::LocalTime && doneDays.isEmpty()) {
            const QDate own = dueAt.date();
            if (own > sunday.addDays(kOffsetDays) ||
                (!task.isRecurring && own < monday.addDays(-kOffsetDays)))
                continue;
        }
        const QDate due = localDayOf(dueAt);
        // Past Sunday, only a recurring task with completed days can still contribute; an invalid
        // date counts nowhere.
        if (!due.isValid() || (due > sunday && doneDays.isEmpty()))
            continue;
        if (!task.isRecurring) {
            if (due >= monday)
                ++counts[due].count;
            continue;
        }
        const auto count = [&counts](const QDate &day) {
            DayTaskCount &entry = counts[day];
            ++entry.count;
            entry.hasRecurring = true;
        };
        const RecurrenceRule rule = task.repeatRule();
        for (const QDate &day : doneDays) {
            // A completed day counts only while the rule no longer produces it from the due date;
            // a day that is still an occurrence is left to forEachOccurrence, so it is not counted
            // twice.
            if (day >= monday && day <= sunday && !occursOn(due, rule, day))
                count(day);
        }
        forEachOccurrence(due, rule, monday, sunday, count);
    }
    return counts;
}

void DateStrip::_prevWeek()
{
    _moveWeek(-kDaysInWeek);
}

void DateStrip::_nextWeek()
{
    _moveWeek(kDaysInWeek);
}

void DateStrip::_moveWeek(int days)
{
    _weekStart = _weekStart.addDays(days);
    _refresh();
    Q_EMIT weekChanged();
}

DateStrip::SwipeAction DateStrip::swipeActionFor(double velocity)
{
    // A positive velocity is a rightward drag, which turns back a week. Only speeds strictly
    // beyond kSwipeVelocity count, so a speed exactly at the threshold does nothing.
    if (velocity > kSwipeVelocity)
        return SwipeAction::previousWeek;
    if (velocity < -kSwipeVelocity)
        return SwipeAction::nextWeek;
    return SwipeAction::none;
}

void DateStrip::_onSwipeEnd(double velocity)
{
    switch (swipeActionFor(velocity)) {
    case SwipeAction::previousWeek:
        _prevWeek();
        break;
    case SwipeAction::nextWeek:
        _nextWeek();
        break;
    case SwipeAction::none:
        break;
    }
}

QString DateStrip::monthTitleFor(const QDate &day, UiLanguage language)
{
    const QLocale locale = localeOf(language);
    // "LLLL": the stand-alone name ("октябрь", not the genitive "октября").
    return capitalized(locale.standaloneMonthName(day.month(), QLocale::LongFormat)) +
           QLatin1Char(' ') + locale.toString(day, QStringLiteral("yyyy"));
}

QStringList DateStrip::weekdayNames(UiLanguage language)
{
    const QLocale locale = localeOf(language);
    QStringList names;
    // The abbreviations come from a fixed Monday-first week, so index 0 is Monday's name in every
    // locale.
    for (int i = 0; i < kDaysInWeek; ++i)
        names << locale.toString(kNamesMonday.addDays(i), QStringLiteral("ddd"));
    return names;
}

QString DateStrip::cellName(const QDate &date, int count, UiLanguage language)
{
    const DateStripTexts &texts = DateStripTexts::of(language);
    const QString day =
        capitalized(localeOf(language).toString(date, QStringLiteral("dddd, d MMMM yyyy")));
    // The accessible name reads the full date and then the count, or the no-tasks text when the
    // count is 0.
    return day + QStringLiteral(", ") +
           (count > 0 ? texts.taskCount(count, language) : texts.noTasks);
}

void DateStrip::_applyTheme()
{
    _style = DateStripStyle::fromTheme(_theme);
    const DateStripStyle &s = _style;
    // The constructor installed a QVBoxLayout as this widget's layout, so the cast holds.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(s.sideMargin, 0, s.sideMargin, 0);
    column->setSpacing(s.headerGap);
    _panel->layout()->setContentsMargins(0, s.panelPadding, 0, s.panelPadding);
    _panel->setStyle(s);

    _title->setFont(_theme.font(s.titleSize, s.titleWeight));
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, s.title);
    _title->setPalette(pal);

    // The buttons take a function rather than a fixed style. It starts from the icon-button
    // defaults of the theme it is given and overrides only the icon size and colour captured here.
    const auto arrowStyle = [s](const Theme &theme) {
        IconButtonStyle b = IconButtonStyle::fromTheme(theme);
        b.iconSize = s.arrowIconSize;
        b.color = s.arrow;
        return b;
    };
    _prevButton->setStyleFunction(arrowStyle);
    _nextButton->setStyleFunction(arrowStyle);
    for (DateStripCell *cell : _cells)
        cell->setStyle(s);
    update();
}

void DateStrip::_retranslate()
{
    const DateStripTexts &texts = DateStripTexts::of(uiLanguageOf(this));
    _prevButton->setToolTipText(texts.previousWeek);
    _nextButton->setToolTipText(texts.nextWeek);
    _refresh();
}

void DateStrip::_refresh()
{
    const UiLanguage language = uiLanguageOf(this);
    const DateStripTexts &texts = DateStripTexts::of(language);
    const QMap<QDate, DayTaskCount> counts = _buildDayCounts();
    const QStringList names = weekdayNames(language);
    // Today is read from the clock at each refresh, so the highlight moves to the new day on the
    // next refresh rather than staying on the day the strip was built.
    const QDate today = _clock.now().toLocalTime().date();
    const QDate monday = localDate(_weekStart);
    for (int i = 0; i < kDaysInWeek; ++i) {
        const QDate day = monday.addDays(i);
        const DayTaskCount count = counts.value(day);
        DateStripCell *cell = _cells[i];
        cell->setDay(day, count, names.value(i), day == today);
        setAccessibleNameIfChanged(cell, cellName(day, count.count, language));
        setAccessibleDescriptionIfChanged(cell,
                                          count.hasRecurring ? texts.hasRecurring : QString());
    }
    // The title uses the week's Thursday, so a week that spans two months is named after the month
    // holding most of its days.
    _title->setText(monthTitleFor(monday.addDays(3), language));
    // The selection is reapplied last, because setDay has just replaced each cell's date.
    _updateSelection();
}

void DateStrip::_updateSelection()
{
    // A cell is selected only when its date matches, so a selected date outside the shown week
    // leaves every cell unselected.
    const QDate selected = localDate(_selectedDate);
    for (DateStripCell *cell : _cells)
        cell->setSelected(cell->date() == selected);
}

void DateStrip::changeEvent(QEvent *event)
{
    // A locale change reloads the arrow tooltips and rebuilds every cell text and the title.
    if (event->type() == QEvent::LocaleChange)
        _retranslate();
    QWidget::changeEvent(event);
}

bool DateStrip::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only the panel and the seven cells are handled here; every other event goes to the default
    // filter.
    if (!widget || (widget != _panel && !_cells.contains(widget)))
        return QWidget::eventFilter(watched, event);
    // Key presses on a cell go to arrow navigation; every other event of the panel or the cells
    // feeds the drag tracking.
    if (event->type() == QEvent::KeyPress && widget != _panel)
        return _handleCellKey(int(_cells.indexOf(widget)), static_cast<QKeyEvent *>(event));
    return _handleDrag(widget, event);
}

bool DateStrip::_handleCellKey(int index, QKeyEvent *event)
{
    // With any modifier other than the keypad flag, the key is left to its default handling.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    int target;
    if (event->key() == Qt::Key_Left)
        target = index - 1;
    else if (event->key() == Qt::Key_Right)
        target = index + 1;
    else
        return false;
    // Past either end the week turns, and the focus lands on the day next in time.
    if (target < 0) {
        _prevWeek();
        target = kDaysInWeek - 1;
    } else if (target >= kDaysInWeek) {
        _nextWeek();
        target = 0;
    }
    // Returning true consumes the key once the focus has moved.
    _cells[target]->setFocus(Qt::TabFocusReason);
    return true;
}

bool DateStrip::_handleDrag(QWidget *watched, QEvent *event)
{
    // cell is null when the event came from the panel.
    auto *cell = qobject_cast<DateStripCell *>(watched);
    // A move or release that the pressed cell ignores reaches the panel too, as a copy: only
    // the widget that took the press is followed.
    if (event->type() != QEvent::MouseButtonPress && watched != _pressTarget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The press is not consumed, so the cell still receives it and goes down; the drag only
        // claims later events.
        _pressed = true;
        _pressTarget = watched;
        _dragging = false;
        _pressPos = mouse->globalPosition();
        // The press is the first velocity sample.
        _samples = {{_pressPos.x(), mouse->timestamp()}};
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        _samples.append({mouse->globalPosition().x(), mouse->timestamp()});
        // Samples older than kVelocityWindowMs before the newest are dropped, but at least two are
        // kept: at times 0, 30 and 150, the sample at 0 goes and 30 and 150 remain.
        while (_samples.size() > 2 &&
               _samples.first().time + kVelocityWindowMs < _samples.last().time)
            _samples.removeFirst();
        if (!_dragging) {
            const QPointF moved = mouse->globalPosition() - _pressPos;
            // A drag starts once the horizontal travel reaches the platform's start-drag distance
            // and exceeds the vertical travel; vertical motion never starts one.
            if (std::abs(moved.x()) >= QApplication::startDragDistance() &&
                std::abs(moved.x()) > std::abs(moved.y())) {
                _dragging = true;
                // A drag is not a click: the day under the press lets go.
                if (cell)
                    cell->setDown(false);
            }
        }
        // While dragging, moves are consumed so the cell does not react to them.
        return _dragging;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_pressed || mouse->button() != Qt::LeftButton)
            return false;
        _pressed = false;
        // A release without a drag passes on and completes the cell's click.
        if (!_dragging)
            return false;
        _dragging = false;
        if (cell)
            cell->setDown(false);
        _onSwipeEnd(_releaseVelocity(mouse->timestamp()));
        // The cell is no longer down, so the release that reaches it does not complete a click.
        return false;
    }
    default:
        return false;
    }
}

double DateStrip::_releaseVelocity(quint64 releaseTime) const
{
    // Read from the press and the moves (the release adds no movement of its own): over the
    // last moments before the last move, and zero when the pointer had stopped before letting go.
    if (_samples.size() < 2 || _samples.last().time + kStoppedMs < releaseTime)
        return 0;
    const DragSample &last = _samples.last();
    const DragSample *first = &last;
    // The first sample within kVelocityWindowMs of the last one starts the span. With x 100, 160,
    // 220 at times 0, 50, 110, it starts at 50 (50 + 100 ≥ 110), giving (220 − 160) × 1000 / 60 =
    // 1000 px/s.
    for (const DragSample &sample : _samples) {
        if (sample.time + kVelocityWindowMs >= last.time) {
            first = &sample;
            break;
        }
    }
    const quint64 span = last.time - first->time;
    // Samples that share one timestamp give no span and are read as no speed, rather than dividing
    // by zero.
    if (span == 0)
        return 0;
    return (last.x - first->x) * 1000.0 / double(span);
}

} // namespace karvo
