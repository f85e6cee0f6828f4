/*
 * Builds the home screen's scrolling day column and keeps it in step with one DayViewData
 * snapshot. The constructor builds the widgets once and then fills in texts, colours and data.
 * After that, setData replaces the snapshot and _applyData pushes it into the date strip, the
 * carousel and exactly one of the spinner, timeline or empty hint. The children's signals are
 * forwarded as the view's own dateSelected, editRequested and toggleRequested, so callers connect
 * only to the view. Texts are refilled on a locale change, and colours whenever the theme reports
 * a change.
 */
#include "screens/home/day_view.h"

#include "components/date_strip.h"
#include "components/important_carousel.h"
#include "components/timeline.h"
#include "components/ui/accessible_text.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/scroll_area.h"
#include "screens/home/home_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace karvo {

DayView::DayView(const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _theme(theme), _clock(clock)
{
    setObjectName(QStringLiteral("dayView"));
    // _build must come first, because the other three steps dereference the child pointers it
    // creates, and those start as null. _setTexts runs here unconditionally because _applyData
    // refreshes texts only when the empty body shows, but the scroll area's accessible name is
    // needed in every case.
    _build();
    _setTexts();
    _applyTheme();
    _applyData();
    // Only the empty-state icon and labels are recoloured by _applyTheme; the child components are
    // handed the theme when they are built.
    connect(&theme, &Theme::changed, this, &DayView::_applyTheme);
}

void DayView::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("dayScroll"));
    // Always scrollable: the bar stays so that the list can be pulled even when short.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dayContent"));
    content->setAutoFillBackground(false);
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    _strip = new DateStrip(_theme, _clock, content);
    connect(_strip, &DateStrip::daySelected, this, &DayView::dateSelected);
    _column->addWidget(_strip);
    _column->addSpacing(kSectionGap);
    _carousel = new ImportantCarousel(_theme, _clock, content);
    connect(_carousel, &ImportantCarousel::openRequested, this, &DayView::editRequested);
    _column->addWidget(_carousel);
    // This gap is a widget rather than plain layout spacing so that _applyData can hide it when
    // there are no important tasks. The gap after the strip stays fixed.
    _carouselGap = new QWidget(content);
    _carouselGap->setFixedHeight(kSectionGap);
    _column->addWidget(_carouselGap);

    _spinnerBox = new QWidget(content);
    auto *spinnerRow = new QVBoxLayout(_spinnerBox);
    spinnerRow->setContentsMargins(0, kStateGap, 0, 0);
    _spinner = new ProgressRing(_theme, _spinnerBox);
    spinnerRow->addWidget(_spinner, 0, Qt::AlignHCenter);
    _column->addWidget(_spinnerBox);

    _timeline = new Timeline(_theme, _clock, content);
    connect(_timeline, &Timeline::editRequested, this, &DayView::editRequested);
    connect(_timeline, &Timeline::toggleRequested, this, &DayView::toggleRequested);
    _column->addWidget(_timeline);

    _emptyBox = new QWidget(content);
    _emptyBox->setObjectName(QStringLiteral("emptyDay"));
    auto *empty = new QVBoxLayout(_emptyBox);
    empty->setContentsMargins(16, kStateGap, 16, 0);
    empty->setSpacing(0);
    _emptyIcon = new Icon(QStringLiteral("calendar_today_outlined"), 48, _theme, _emptyBox);
    empty->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    empty->addSpacing(16);
    _emptyTitle = new QLabel(_emptyBox);
    _emptyTitle->setAlignment(Qt::AlignHCenter);
    _emptyTitle->setWordWrap(true);
    empty->addWidget(_emptyTitle);
    empty->addSpacing(8);
    _emptyHint = new QLabel(_emptyBox);
    _emptyHint->setAlignment(Qt::AlignHCenter);
    _emptyHint->setWordWrap(true);
    empty->addWidget(_emptyHint);
    _column->addWidget(_emptyBox);

    // The stretch after the tail spacing takes up any spare height, so short content stays at the
    // top of the viewport.
    _column->addSpacing(kTail);
    _column->addStretch(1);
    _scroll->setWidget(content);
    // The window's background shows through (setWidget turns the fill on).
    content->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
}

void DayView::_setTexts()
{
    // The text set follows the UI language resolved for this widget, so a locale change picks a
    // different set.
    const HomeTexts &texts = HomeTexts::of(uiLanguageOf(this));
    // With loadFailed set, an empty task list shows the failure title and hint instead of the "no
    // tasks" wording.
    _emptyTitle->setText(_data.loadFailed ? texts.dayNotLoaded : texts.noTasks);
    _emptyHint->setText(_data.loadFailed ? texts.dayNotLoadedHint : texts.tapPlus);
    setAccessibleNameIfChanged(_scroll, texts.dayScroll);
}

void DayView::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    // The empty-state icon uses the secondary text colour at half opacity, and the hint below uses
    // the same colour at 0.7.
    QColor iconColor = c.textSecondary;
    iconColor.setAlphaF(0.5);
    _emptyIcon->setColor(iconColor);
    _emptyTitle->setFont(_theme.font(15));
    QPalette title = _emptyTitle->palette();
    title.setColor(QPalette::WindowText, c.text);
    _emptyTitle->setPalette(title);
    _emptyHint->setFont(_theme.font(13));
    QColor hint = c.textSecondary;
    hint.setAlphaF(0.7);
    QPalette hintPalette = _emptyHint->palette();
    hintPalette.setColor(QPalette::WindowText, hint);
    _emptyHint->setPalette(hintPalette);
}

void DayView::setData(DayViewData data)
{
    // The snapshot is taken by value and moved in, so a caller passing a temporary hands over its
    // lists without a second copy.
    _data = std::move(data);
    _applyData();
}

void DayView::_applyData()
{
    _strip->setSelectedDate(_data.selectedDate);
    _strip->setTasks(_data.allTasks, _data.doneOccurrences);
    _carousel->setCategories(_data.categoriesById);
    // The compact layout shows one important card at a time; other layouts show two.
    _carousel->setVisibleCount(_data.compact ? 1 : 2);
    _carousel->setTasks(_data.importantTasks);
    _carouselGap->setVisible(!_data.importantTasks.isEmpty());
    // Loading wins over everything else. For example, isLoading with three tasks still gives the
    // spinner; otherwise an empty list gives the empty hint, and any tasks give the timeline.
    _body = _data.isLoading ? Body::spinner : _data.tasks.isEmpty() ? Body::empty : Body::timeline;
    _spinnerBox->setVisible(_body == Body::spinner);
    _timeline->setVisible(_body == Body::timeline);
    // The timeline receives data only while it is the shown body, so a hidden timeline keeps
    // whatever it held before.
    if (_body == Body::timeline)
        _timeline->setData(_data.tasks, _data.categoriesById, _data.compact);
    _emptyBox->setVisible(_body == Body::empty);
    // The texts are refreshed here because loadFailed may have flipped since they were last set.
    if (_body == Body::empty)
        _setTexts();
}

void DayView::changeEvent(QEvent *event)
{
    // The texts are rebuilt before the base class sees the event, which still gets its default
    // handling.
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

} // namespace karvo
