/*
 * A carousel of important tasks: a rounded panel with previous and next arrows around a row of
 * equal-width slots, each holding a CarouselItem that paints a category badge with a star, shows a
 * one-line title with the task number, and shows a date and time row. ImportantCarousel keeps the
 * task list, the category map and an offset; _refresh puts task _offset + i into slot i, hides the
 * slots past the end and enables each arrow only when there is something further that way.
 * setVisibleCount rebuilds the slots before refreshing. In an item, a single click waits out the
 * double-click interval and then toggles the title's marquee, while a double click opens the task;
 * the carousel forwards each item's openRequested with that item's task.
 */
#include "components/important_carousel.h"

#include "components/ui/accessible_text.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/label_style.h"
#include "components/ui/material_icons.h"
#include "utils/iso_date.h"
#include "theme/theme.h"
#include "utils/category_utils.h"
#include "utils/plain_line.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cmath>

namespace karvo {

// Only the colours come from the theme palette; every other field keeps the value a
// default-constructed ImportantCarouselStyle has.
ImportantCarouselStyle ImportantCarouselStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ImportantCarouselStyle s;
    s.panel = c.neutralFill;
    s.arrow = c.textSecondary;
    s.arrowFaint = c.divider;
    s.badge = c.neutralFillStrong;
    s.badgeIcon = c.text;
    s.star = c.warning;
    s.title = c.text;
    s.muted = c.textMuted;
    return s;
}

const ImportantCarouselTexts &ImportantCarouselTexts::of(UiLanguage language)
{
    // Both tables are built once, on the first call; _formatDate indexes months 0 to 11 with
    // month() − 1.
    static const ImportantCarouselTexts en{
        QStringLiteral("Previous"),
        QStringLiteral("Next"),
        {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
         QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
         QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
         QStringLiteral("Dec")},
    };
    static const ImportantCarouselTexts ru{
        QStringLiteral("Предыдущая"),
        QStringLiteral("Следующая"),
        {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"), QStringLiteral("апр"),
         QStringLiteral("май"), QStringLiteral("июн"), QStringLiteral("июл"), QStringLiteral("авг"),
         QStringLiteral("сен"), QStringLiteral("окт"), QStringLiteral("ноя"),
         QStringLiteral("дек")},
    };
    // Every language other than Russian gets the English texts.
    return language == UiLanguage::russian ? ru : en;
}

// --- CarouselArrowButton ---

CarouselArrowButton::CarouselArrowButton(const QString &iconName, const Theme &theme,
                                         QWidget *parent)
    : IconButton(iconName, QString(), theme, parent)
{
    // The arrows start from the plain icon-button style and take their size, padding and both
    // colours from the carousel style, so an arrow disabled at either end shows arrowFaint.
    setStyleFunction([](const Theme &t) {
        const ImportantCarouselStyle s = ImportantCarouselStyle::fromTheme(t);
        IconButtonStyle b = IconButtonStyle::fromTheme(t);
        b.iconSize = s.arrowIconSize;
        b.padding = s.arrowPadding;
        b.color = s.arrow;
        b.disabledColor = s.arrowFaint;
        return b;
    });
}

// --- CarouselItem ---

CarouselItem::CarouselItem(const Theme &theme, Clock &clock, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme)), _clock(clock)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // An empty placeholder that only reserves room: paintEvent reads its geometry to draw the
    // badge and star on the item itself, and mouse events pass through it to the item.
    _badgeRoom = new QWidget(this);
    _badgeRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title = new MarqueeLine(this);
    _title->setObjectName(QStringLiteral("title"));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _marquee = new TitleMarquee(clock, _title, this);
    // A change of the marquee's line can change the title's height, so the layout must ask for the
    // size again.
    connect(_marquee, &TitleMarquee::lineChanged, this, [this] { updateGeometry(); });

    _info = new QWidget(this);
    _info->setAttribute(Qt::WA_TransparentForMouseEvents);
    _dateIcon = new Icon(QStringLiteral("calendar_today"), 11, theme, _info);
    _dateLabel = new QLabel(_info);
    _timeIcon = new Icon(QStringLiteral("access_time"), 11, theme, _info);
    _timeLabel = new QLabel(_info);
    // The spacers land at indices 1, 3 and 5 of this row, which setStyle resizes by index; adding
    // a widget before them would break that.
    auto *infoRow = new QHBoxLayout(_info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->setSpacing(0);
    infoRow->addWidget(_dateIcon);
    infoRow->addSpacing(2);
    infoRow->addWidget(_dateLabel);
    infoRow->addSpacing(6);
    infoRow->addWidget(_timeIcon);
    infoRow->addSpacing(2);
    infoRow->addWidget(_timeLabel);
    infoRow->addStretch(1);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_title);
    column->addWidget(_info);

    // The column layout is item 1 of this row, which setStyle reaches by index.
    auto *row = new QHBoxLayout(this);
    row->addWidget(_badgeRoom, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);

    // Mouse presses never start a press here, so clicked comes from keyboard activation, which
    // opens the task just as a double click does.
    connect(this, &QAbstractButton::clicked, this, &CarouselItem::openRequested);
    setStyle(ImportantCarouselStyle::fromTheme(theme));
}

void CarouselItem::setTask(const Task &task, std::optional<TaskCategory> category)
{
    // For the same task id the marquee and any pending single click stay as they are, so a refresh
    // with fresh data does not interrupt scrolling.
    if (task.id != _task.id) {
        // Another task in this place: its title starts still.
        _pendingClick.reset();
        _marquee->reset();
    }
    _task = task;
    _category = std::move(category);
    _showTask();
}

void CarouselItem::setStyle(const ImportantCarouselStyle &style)
{
    _style = style;
    const ImportantCarouselStyle &s = _style;
    // Margins equal to the focus ring's inset keep the ring, painted on rect(), clear of the
    // content.
    const int ring = int(_focus->style().inset());
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setContentsMargins(ring, ring, ring, ring);
    row->setSpacing(s.badgeGap);
    static_cast<QVBoxLayout *>(row->itemAt(1)->layout())->setSpacing(s.infoGap);
    // The room is larger than the badge by starOutside on both sides for the star that overhangs
    // the badge's top-right corner: a 32 px badge with starOutside 4 gets a 36 × 36 room.
    _badgeRoom->setFixedSize(s.badgeSize + s.starOutside, s.badgeSize + s.starOutside);

    const QFont titleFont = _theme.font(s.titleSize, s.titleWeight);
    _title->setFont(titleFont);
    _title->setColor(s.title);
    // The marquee's line height is the title font's pixel size times marqueeLineFactor, rounded.
    _title->setScrollingHeight(int(std::lround(s.marqueeLineFactor * titleFont.pixelSize())));

    auto *infoRow = static_cast<QHBoxLayout *>(_info->layout());
    infoRow->itemAt(1)->spacerItem()->changeSize(s.infoIconGap, 0);
    infoRow->itemAt(3)->spacerItem()->changeSize(s.infoPartGap, 0);
    infoRow->itemAt(5)->spacerItem()->changeSize(s.infoIconGap, 0);
    // changeSize alone does not relayout; invalidate makes the row pick up the new gaps.
    infoRow->invalidate();
    const QFont infoFont = _theme.font(s.infoSize);
    for (QLabel *label : {_dateLabel, _timeLabel}) {
        label->setFont(infoFont);
        setLabelColor(label, s.muted);
    }
    for (Icon *icon : {_dateIcon, _timeIcon}) {
        icon->setPixelSize(s.infoIconSize);
        icon->setColor(s.muted);
    }
    // The row keeps its height when it has nothing to show.
    _info->setFixedHeight(std::max(QFontMetrics(infoFont).height(), s.infoIconSize));
    updateGeometry();
    update();
}

QString CarouselItem::dateText() const
{
    // Empty for a task without a due date, whatever the label holds.
    return _task.dueDate ? _dateLabel->text() : QString();
}

QString CarouselItem::timeText() const
{
    return _task.timeFrom ? _timeLabel->text() : QString();
}

QString CarouselItem::_formatDate(const QDate &date, UiLanguage language)
{
    // Day without padding, then the short month: 5 March in Russian gives "5 мар".
    return QString::number(date.day()) + QLatin1Char(' ') +
           ImportantCarouselTexts::of(language).months.value(date.month() - 1);
}

QString CarouselItem::formatTime(const ClockTime &time)
{
    // Hour unpadded, minute padded to two digits: 9 h 5 min gives "9:05".
    return QString::number(time.hour) + QLatin1Char(':') +
           QStringLiteral("%1").arg(time.minute, 2, 10, QLatin1Char('0'));
}

void CarouselItem::_showTask()
{
    // One line, as on the task card: a title typed on several would be cut by the line's box.
    const QString title =
        plainLine(_task.title) + QStringLiteral(" #") + QString::number(_task.taskNumber);
    _title->setText(title);
    setAccessibleNameIfChanged(this, title);

    const bool hasDate = _task.dueDate.has_value();
    const bool hasTime = _task.timeFrom.has_value();
    // The due date is turned into a local date first, and the month name follows the widget's
    // current language.
    _dateLabel->setText(hasDate ? _formatDate(localDate(*_task.dueDate), uiLanguageOf(this))
                                : QString());
    _timeLabel->setText(hasTime ? formatTime(*_task.timeFrom) : QString());
    _dateIcon->setVisible(hasDate);
    _dateLabel->setVisible(hasDate);
    _timeIcon->setVisible(hasTime);
    _timeLabel->setVisible(hasTime);
    QStringList info;
    if (hasDate)
        info << _dateLabel->text();
    if (hasTime)
        info << _timeLabel->text();
    // Screen readers get the date and time joined by a comma, e.g. "5 Mar, 9:05", or an empty
    // description when the task has neither.
    setAccessibleDescriptionIfChanged(this, info.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

QRectF CarouselItem::_badgeRect() const
{
    const QRect room = _badgeRoom->geometry();
    // The badge sits at the room's left edge, moved down by starOutside, so the room's top and
    // right strips are left to the star.
    return {qreal(room.left()), qreal(room.top() + _style.starOutside), qreal(_style.badgeSize),
            qreal(_style.badgeSize)};
}

void CarouselItem::mousePressEvent(QMouseEvent *event)
{
    // No press state and no `clicked`: a click scrolls the title, only a double click opens.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CarouselItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is read and cleared before anything else, so every release, whichever button, ends
    // the double-click state.
    const bool afterDoubleClick = _afterDoubleClick;
    _afterDoubleClick = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The release that ends a double click, or one outside the item, does not schedule a toggle.
    if (afterDoubleClick || !rect().contains(event->position().toPoint()))
        return;
    // Wait whether a second click follows: a double click opens instead.
    const auto delay =
        std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Holding the timer in _pendingClick lets a double click or a new task drop it before it
    // fires.
    _pendingClick = _clock.singleShot(delay, [this] { _marquee->toggle(); });
}

void CarouselItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The waiting toggle is dropped and the flag set, so the release that follows does not
    // schedule a new one.
    _pendingClick.reset();
    _afterDoubleClick = true;
    Q_EMIT openRequested();
}

void CarouselItem::paintEvent(QPaintEvent *)
{
    const ImportantCarouselStyle &s = _style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _focus->paintRing(p, rect(), s.focusRadius);

    const QRectF badge = _badgeRect();
    p.setPen(Qt::NoPen);
    // Without a category the badge falls back to the neutral fill and the default icon colours.
    p.setBrush(_category ? _category->colorIcon : s.badge);
    p.drawEllipse(badge);
    MaterialIcons::paint(p, badge, categoryIcon(_category ? _category->iconName : std::nullopt),
                         _category ? _category->colorTitle : s.badgeIcon, s.badgeIconSize);
    // The star's square has its right edge at badge.right() + starOutside and its top at
    // badge.top() − starOutside, inside the room's reserved strips.
    const QRectF star(badge.right() + s.starOutside - s.starSize, badge.top() - s.starOutside,
                      s.starSize, s.starSize);
    MaterialIcons::paint(p, star, QStringLiteral("star"), s.star, s.starSize);
}

void CarouselItem::changeEvent(QEvent *event)
{
    // A new locale changes the month names and the accessible description, so the task is shown
    // again.
    if (event->type() == QEvent::LocaleChange)
        _showTask();
    QAbstractButton::changeEvent(event);
}

// --- ImportantCarousel ---

ImportantCarousel::ImportantCarousel(const Theme &theme, Clock &clock, QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _clock(clock)
{
    setObjectName(QStringLiteral("importantCarousel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    _prevButton = new CarouselArrowButton(QStringLiteral("chevron_left"), theme, this);
    _prevButton->setObjectName(QStringLiteral("carouselPrevious"));
    _nextButton = new CarouselArrowButton(QStringLiteral("chevron_right"), theme, this);
    _nextButton->setObjectName(QStringLiteral("carouselNext"));
    connect(_prevButton, &QAbstractButton::clicked, this, &ImportantCarousel::_showPrevious);
    connect(_nextButton, &QAbstractButton::clicked, this, &ImportantCarousel::_showNext);

    _slotsRow = new QHBoxLayout;
    _slotsRow->setContentsMargins(0, 0, 0, 0);
    _slotsRow->setSpacing(0);
    auto *row = new QHBoxLayout(this);
    row->addWidget(_prevButton, 0, Qt::AlignVCenter);
    row->addLayout(_slotsRow, 1);
    row->addWidget(_nextButton, 0, Qt::AlignVCenter);

    connect(&theme, &Theme::changed, this, &ImportantCarousel::_applyTheme);
    _rebuildSlots();
    _applyTheme();
    _retranslate();
    _refresh();
}

void ImportantCarousel::setTasks(QList<Task> tasks)
{
    _tasks = std::move(tasks);
    _refresh();
}

void ImportantCarousel::setCategories(QHash<QString, TaskCategory> categories)
{
    _categories = std::move(categories);
    _refresh();
}

void ImportantCarousel::setVisibleCount(int count)
{
    // The count is at least 1; an unchanged count skips the rebuild.
    count = std::max(1, count);
    if (count == _visibleCount)
        return;
    _visibleCount = count;
    _rebuildSlots();
    _refresh();
}

QList<CarouselItem *> ImportantCarousel::shownItems() const
{
    QList<CarouselItem *> shown;
    for (int i = 0; i < _items.size(); ++i) {
        if (!_slots[i]->isHidden())
            shown << _items[i];
    }
    return shown;
}

void ImportantCarousel::_showPrevious()
{
    if (_offset <= 0)
        return;
    --_offset;
    _refresh();
}

void ImportantCarousel::_showNext()
{
    // Next stops once the last task is shown: 5 tasks with 2 visible allow offsets 0 to 3.
    if (_offset + _visibleCount >= _tasks.size())
        return;
    ++_offset;
    _refresh();
}

void ImportantCarousel::_rebuildSlots()
{
    while (_slots.size() > _visibleCount) {
        // Deleting the slot also deletes its item, a child of the slot, so only the pointer is
        // dropped from _items.
        delete _slots.takeLast();
        _items.removeLast();
    }
    while (_slots.size() < _visibleCount) {
        auto *slot = new QWidget(this);
        // Equal parts of the row whatever each item would like.
        slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *slotRow = new QHBoxLayout(slot);
        slotRow->setContentsMargins(0, 0, 0, 0);
        slotRow->setSpacing(0);
        auto *item = new CarouselItem(_theme, _clock, slot);
        // The constructor builds the slots before the first _applyTheme, when _style.panel is
        // still an invalid colour, so the style is then taken from the theme directly.
        item->setStyle(_style.panel.isValid() ? _style : ImportantCarouselStyle::fromTheme(_theme));
        slotRow->addStretch(1);
        slotRow->addWidget(item);
        slotRow->addStretch(1);
        connect(item, &CarouselItem::openRequested, this,
                [this, item] { Q_EMIT openRequested(item->task()); });
        _slotsRow->addWidget(slot, 1);
        _slots << slot;
        _items << item;
    }
    // The next arrow comes after the items when tabbing.
    QWidget *last = _prevButton;
    for (CarouselItem *item : std::as_const(_items)) {
        setTabOrder(last, item);
        last = item;
    }
    setTabOrder(last, _nextButton);
}

void ImportantCarousel::_refresh()
{
    for (int i = 0; i < _slots.size(); ++i) {
        const qsizetype position = qsizetype(_offset) + i;
        if (position >= _tasks.size()) {
            _slots[i]->hide();
            continue;
        }
        const Task &task = _tasks[position];
        std::optional<TaskCategory> category;
        // An unknown category id leaves the item with no category, so it paints the default badge.
        if (task.categoryId) {
            const auto found = _categories.constFind(*task.categoryId);
            if (found != _categories.constEnd())
                category = *found;
        }
        _items[i]->setTask(task, std::move(category));
        _slots[i]->show();
    }
    // Both arrows follow the offset, so at either end the matching arrow is disabled and shown
    // faint.
    _prevButton->setEnabled(_offset > 0);
    _nextButton->setEnabled(_offset + _visibleCount < _tasks.size());
    _updateVisibility();
}

void ImportantCarousel::_updateVisibility()
{
    const bool empty = _tasks.isEmpty();
    // Inside a layout it takes no space without tasks; a window of its own is shown by its
    // owner, never popped up from here.
    if (parentWidget())
        setVisible(!empty);
    else if (empty)
        hide();
}

void ImportantCarousel::_applyTheme()
{
    _style = ImportantCarouselStyle::fromTheme(_theme);
    // The panel's padding comes from the style, and the spacing sets the gap between arrows and
    // slots.
    layout()->setContentsMargins(_style.panelPaddingH, _style.panelPaddingV, _style.panelPaddingH,
                                 _style.panelPaddingV);
    layout()->setSpacing(_style.itemSpacing);
    for (CarouselItem *item : std::as_const(_items))
        item->setStyle(_style);
    setFill(_style.panel);
    setRadius(_style.panelRadius);
}

void ImportantCarousel::_retranslate()
{
    // Only the arrows' tooltips depend on the language here; the items retranslate themselves on
    // their own locale change.
    const ImportantCarouselTexts &texts = ImportantCarouselTexts::of(uiLanguageOf(this));
    _prevButton->setToolTipText(texts.previous);
    _nextButton->setToolTipText(texts.next);
}

void ImportantCarousel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _retranslate();
    QWidget::changeEvent(event);
}

} // namespace karvo
