/*
 * Draws a fixed grid of six Sunday-first weeks and turns clicks, arrow keys and the chevron
 * buttons into `dayClicked` and `pageChanged` signals. The owner drives it through setters:
 * `setRange` bounds the days that can be chosen, `setMonth` picks the shown month and enables the
 * chevrons, and the day, today and marker setters feed what is painted, each only storing and
 * repainting. The widget never changes the shown month itself; `_turnPage` and `_moveCursor` emit
 * `pageChanged` and wait for the owner to call `setMonth`. A keyboard cursor is kept apart from
 * the selection, and both Return and the focus ring use it. `dayRect` and `_dayAt` map in opposite
 * directions between dates and cells laid out below the header and weekday rows.
 */
#include "screens/calendar/month_calendar.h"

#include "components/ui/accessible_text.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace karvo {

namespace {

// The grid: six weeks of seven days, whatever the month.
constexpr int kDaysInWeek = 7;
// 42 cells fit every month: a 31-day month whose first day is a Saturday needs 6 + 31 = 37.
constexpr int kCellsShown = 6 * kDaysInWeek;

} // namespace

// Only colours come from the theme; every size keeps its struct default. `_applyTheme` calls this
// again on each `Theme::changed`.
MonthCalendarStyle MonthCalendarStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    MonthCalendarStyle s;
    s.primary = c.accent;
    s.onPrimary = c.onAccent;
    s.text = c.text;
    s.grey = c.textSecondary;
    s.badgeFill = c.badgeFill;
    s.badgeText = c.onBadgeFill;
    s.badgeBorder = c.badgeBorder;
    s.loop = c.warning;
    return s;
}

// Both chevrons share one style function with the accent colour and 24 px icons. The tab order
// puts them ahead of the grid, so Tab reaches the day cursor last.
MonthCalendar::MonthCalendar(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _style(MonthCalendarStyle::fromTheme(theme)),
      _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("monthCalendar"));
    setFocusPolicy(Qt::StrongFocus);
    _previous = new IconButton(QStringLiteral("chevron_left"), QString(), theme, this);
    _previous->setObjectName(QStringLiteral("calendarPrevious"));
    _next = new IconButton(QStringLiteral("chevron_right"), QString(), theme, this);
    _next->setObjectName(QStringLiteral("calendarNext"));
    for (IconButton *button : {_previous, _next}) {
        button->setStyleFunction([](const Theme &t) {
            IconButtonStyle s = IconButtonStyle::fromTheme(t);
            s.color = t.colors().accent;
            s.iconSize = 24;
            return s;
        });
    }
    // The chevrons only request a page turn; `_turnPage` checks the range before emitting.
    connect(_previous, &QAbstractButton::clicked, this, [this] { _turnPage(-1); });
    connect(_next, &QAbstractButton::clicked, this, [this] { _turnPage(1); });
    connect(&theme, &Theme::changed, this, &MonthCalendar::_applyTheme);
    setTabOrder(_previous, _next);
    setTabOrder(_next, this);
}

void MonthCalendar::_applyTheme()
{
    // `updateGeometry` makes layouts ask `sizeHint` again, since the hint is built from the
    // style's heights.
    _style = MonthCalendarStyle::fromTheme(_theme);
    updateGeometry();
    update();
}

// The chevrons' enabled state is worked out in `setMonth`, not here, so a new range reaches them
// only at the next `setMonth`.
void MonthCalendar::setRange(const QDate &first, const QDate &last)
{
    _first = first;
    _last = last;
    update();
}

// The locale feeds the title, the weekday names and the accessible description, so the accessible
// text is rebuilt.
void MonthCalendar::setCalendarLocale(const QLocale &locale)
{
    _locale = locale;
    _updateAccessibleText();
    update();
}

// The cursor keeps its day while the month stays the same and otherwise jumps to the focused day.
// With the cursor on 12 March, `setMonth(20 March)` leaves it there, while `setMonth(5 April)`
// moves it to 5 April.
void MonthCalendar::setMonth(const QDate &focusedDay)
{
    _focused = focusedDay;
    if (!_cursor.isValid() || _cursor.year() != _focused.year() ||
        _cursor.month() != _focused.month())
        _cursor = _focused;
    const QDate monthStart(_focused.year(), _focused.month(), 1);
    // Previous stays enabled while the shown month starts after `_first`. With a range from 10
    // February, March enables it and February (1 Feb is not after 10 Feb) disables it. Next stays
    // enabled while the following month's first day is within `_last`.
    _previous->setEnabled(!_first.isValid() || monthStart > _first);
    _next->setEnabled(!_last.isValid() || monthStart.addMonths(1) <= _last);
    _updateAccessibleText();
    update();
}

void MonthCalendar::setSelectedDay(const QDate &day)
{
    _selected = day;
    update();
}

void MonthCalendar::setToday(const QDate &day)
{
    _today = day;
    update();
}

void MonthCalendar::setMarkers(std::function<DayMarker(const QDate &)> markers)
{
    _markers = std::move(markers);
    update();
}

void MonthCalendar::setNavigationNames(const QString &previous, const QString &next)
{
    _previous->setToolTipText(previous);
    _next->setToolTipText(next);
}

// The first letter is upper-cased because a locale's standalone month name may begin in lower
// case. An invalid focused day gives an empty title.
QString MonthCalendar::title() const
{
    if (!_focused.isValid())
        return {};
    QString month = _locale.standaloneMonthName(_focused.month(), QLocale::LongFormat);
    if (!month.isEmpty())
        month[0] = month[0].toUpper();
    return month + QLatin1Char(' ') + QString::number(_focused.year());
}

// `dayOfWeek` runs from 1 (Monday) to 7 (Sunday), so `% 7` is the number of days back to the
// Sunday, and 0 when the first of the month is itself a Sunday. A Wednesday first (3) steps back 3
// days.
QDate MonthCalendar::firstShownDay() const
{
    const QDate monthStart(_focused.year(), _focused.month(), 1);
    // Weeks start on Sunday (dayOfWeek 7).
    return monthStart.addDays(-(monthStart.dayOfWeek() % kDaysInWeek));
}

// 48 px per column is preferred and 40 px is the minimum. The height always comes from the style.
QSize MonthCalendar::sizeHint() const
{
    return {7 * 48, _style.height()};
}

QSize MonthCalendar::minimumSizeHint() const
{
    return {7 * 40, _style.height()};
}

// The offset from the first shown day gives the row and column, and days before the grid or 42 and
// more days after it get an empty rect. Column edges are rounded from a fractional width, so
// neighbours meet without gaps. With a width of 300, each cell is 42.857 wide and column 2 spans
// 85 to 128.
QRect MonthCalendar::dayRect(const QDate &day) const
{
    const qint64 offset = firstShownDay().daysTo(day);
    if (offset < 0 || offset >= kCellsShown)
        return {};
    const qreal cellWidth = width() / double(kDaysInWeek);
    const int column = int(offset % kDaysInWeek);
    const int row = int(offset / kDaysInWeek);
    const int left = int(column * cellWidth);
    const int right = int((column + 1) * cellWidth);
    return QRect(left, _style.headerHeight + _style.weekdayHeight + row * _style.cellHeight,
                 right - left, _style.cellHeight);
}

// Points above the grid, below its six rows, or in a widget with no width give an invalid date.
// The column is clamped, so x equal to the width (7 before clamping) still lands in column 6.
QDate MonthCalendar::_dayAt(const QPoint &pos) const
{
    const int top = _style.headerHeight + _style.weekdayHeight;
    if (pos.y() < top || pos.y() >= top + 6 * _style.cellHeight || width() <= 0)
        return {};
    const int column = std::clamp(int(pos.x() * kDaysInWeek / width()), 0, kDaysInWeek - 1);
    const int row = (pos.y() - top) / _style.cellHeight;
    return firstShownDay().addDays(row * kDaysInWeek + column);
}

// An invalid bound means no limit on that side. An invalid day is never in range, which is why
// clicks that `_dayAt` rejects are ignored.
bool MonthCalendar::_inRange(const QDate &day) const
{
    return day.isValid() && (!_first.isValid() || day >= _first) &&
           (!_last.isValid() || day <= _last);
}

// The chevrons sit 4 px in from each side, centred vertically in the header. They are only placed
// on resize.
void MonthCalendar::resizeEvent(QResizeEvent *)
{
    const QSize button = _previous->sizeHint();
    const int y = (_style.headerHeight - button.height()) / 2;
    _previous->setGeometry(QRect(QPoint(4, y), button));
    _next->setGeometry(QRect(QPoint(width() - 4 - button.width(), y), button));
}

void MonthCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Header: the month and year, centred.
    p.setFont(_theme.font(_style.titleSize, QFont::DemiBold));
    p.setPen(_style.text);
    p.drawText(QRect(0, 0, width(), _style.headerHeight), Qt::AlignCenter, title());

    // Weekday names, Sunday first.
    p.setFont(_theme.font(_style.weekdaySize, QFont::Medium));
    p.setPen(_style.grey);
    const qreal cellWidth = width() / double(kDaysInWeek);
    for (int i = 0; i < kDaysInWeek; ++i) {
        // `QLocale::dayName` counts Monday as 1, so column 0 asks for Sunday (7) and columns 1 to
        // 6 map directly to Monday through Saturday.
        const int dayOfWeek = i == 0 ? int(Qt::Sunday) : i;
        p.drawText(QRectF(i * cellWidth, _style.headerHeight, cellWidth, _style.weekdayHeight),
                   Qt::AlignCenter, _locale.dayName(dayOfWeek, QLocale::ShortFormat));
    }

    const QFont dayFont = _theme.font(_style.daySize, QFont::Medium);
    const QFont badgeFont = _theme.font(_style.badgeTextSize, QFont::Bold);
    const QDate first = firstShownDay();
    for (int i = 0; i < kCellsShown; ++i) {
        const QDate day = first.addDays(i);
        const QRect cell = dayRect(day);
        const bool outside = day.month() != _focused.month() || day.year() != _focused.year();
        const bool enabled = _inRange(day);
        const bool selected = day == _selected;
        const bool today = day == _today;
        // Saving and restoring per cell keeps one day's opacity from fading the next. The selected
        // day is never faded, even outside the month or range.
        p.save();
        if ((outside || !enabled) && !selected)
            p.setOpacity(_style.outsideOpacity);
        const QRectF circle(cell.center().x() - _style.dayDiameter / 2.0,
                            cell.top() + _style.dayTop, _style.dayDiameter, _style.dayDiameter);
        QColor textColor = outside || !enabled ? _style.grey : _style.text;
        // When today is also selected, only the solid selection circle is drawn.
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(_style.primary);
            p.drawEllipse(circle);
            textColor = _style.onPrimary;
        } else if (today) {
            QColor fill = _style.primary;
            fill.setAlphaF(_style.todayFill);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(circle);
            textColor = _style.primary;
        }
        p.setFont(dayFont);
        p.setPen(textColor);
        p.drawText(circle, Qt::AlignCenter, QString::number(day.day()));

        // Without a marker function, no day gets a badge.
        const DayMarker marker = _markers ? _markers(day) : DayMarker{};
        if (marker.count > 0) {
            const QString count = QString::number(marker.count);
            // The badge is at least `badgeSize` wide and otherwise fits the count plus padding on
            // both sides: an 18 px "128" gives 26.
            const int badgeWidth =
                std::max(_style.badgeSize, QFontMetrics(badgeFont).horizontalAdvance(count) +
                                               2 * _style.badgePadding);
            const int loopRoom = marker.recurring ? _style.loopGap + _style.loopSize : 0;
            // The badge and the loop icon are centred together as one group under the day.
            const qreal left = cell.center().x() - (badgeWidth + loopRoom) / 2.0;
            const QRectF badge(left, cell.bottom() + 1 - _style.badgeBottom - _style.badgeSize,
                               badgeWidth, _style.badgeSize);
            p.setPen(QPen(_style.badgeBorder, 1));
            p.setBrush(_style.badgeFill);
            // Insetting by half a pixel places the 1 px border on pixel centres so it stays sharp.
            p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), _style.badgeSize / 2.0,
                              _style.badgeSize / 2.0);
            p.setFont(badgeFont);
            p.setPen(_style.badgeText);
            p.drawText(badge, Qt::AlignCenter, count);
            if (marker.recurring) {
                MaterialIcons::paint(p,
                                     QRectF(badge.right() + _style.loopGap, badge.top(),
                                            _style.loopSize, _style.badgeSize),
                                     QStringLiteral("loop"), _style.loop, _style.loopSize);
            }
        }
        // The ring marks the cursor's day, and only when the focus helper reports that it should
        // show.
        if (day == _cursor && _focus->showsRing())
            _focus->paintRing(p,
                              QRectF(cell).adjusted(_style.focusInsetH, _style.focusInsetV,
                                                    -_style.focusInsetH, -_style.focusInsetV),
                              _style.focusRadius);
        p.restore();
    }
}

// Only left clicks on in-range days count. The cursor follows the click so arrow keys continue
// from there. The selection is not changed here; the owner is expected to set it.
void MonthCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QDate day = _dayAt(event->position().toPoint());
    if (!_inRange(day))
        return;
    _cursor = day;
    Q_EMIT dayClicked(day);
}

// On focus, a missing or off-grid cursor moves to the selected day if that day is shown, otherwise
// to the focused day.
void MonthCalendar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!_cursor.isValid() || dayRect(_cursor).isEmpty())
        _cursor = _selected.isValid() && !dayRect(_selected).isEmpty() ? _selected : _focused;
    _updateAccessibleText();
    update();
}

// A month is refused only if it ends before `_first` or starts after `_last`, so any month
// overlapping the range is allowed. With `_first` on 10 February, going back from March is allowed
// because 28 February is not before it.
void MonthCalendar::_turnPage(int months)
{
    const QDate monthStart = QDate(_focused.year(), _focused.month(), 1).addMonths(months);
    if (_first.isValid() && monthStart.addMonths(1).addDays(-1) < _first)
        return;
    if (_last.isValid() && monthStart > _last)
        return;
    Q_EMIT pageChanged(monthStart);
}

// The cursor may step onto a neighbouring month's faded day, and the owner is then asked to show
// that month. From 31 March, Right gives 1 April and emits `pageChanged(1 April)`; the following
// `setMonth` keeps the cursor, since the month now matches.
void MonthCalendar::_moveCursor(int days)
{
    const QDate next = _cursor.addDays(days);
    if (!_inRange(next))
        return;
    _cursor = next;
    if (next.month() != _focused.month() || next.year() != _focused.year())
        Q_EMIT pageChanged(QDate(next.year(), next.month(), 1));
    _updateAccessibleText();
    update();
}

// Keys handled here are accepted. Any other key is passed to `QWidget` so it can still be
// processed further.
void MonthCalendar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        _moveCursor(-1);
        break;
    case Qt::Key_Right:
        _moveCursor(1);
        break;
    case Qt::Key_Up:
        _moveCursor(-kDaysInWeek);
        break;
    case Qt::Key_Down:
        _moveCursor(kDaysInWeek);
        break;
    case Qt::Key_PageUp:
        _turnPage(-1);
        break;
    case Qt::Key_PageDown:
        _turnPage(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_inRange(_cursor))
            Q_EMIT dayClicked(_cursor);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The description follows the cursor's full date and is only updated while the cursor is valid.
void MonthCalendar::_updateAccessibleText()
{
    setAccessibleNameIfChanged(this, title());
    if (_cursor.isValid())
        setAccessibleDescriptionIfChanged(
            this, _locale.toString(_cursor, QStringLiteral("d MMMM yyyy, dddd")));
}

} // namespace karvo
