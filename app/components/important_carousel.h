#pragma once

#include "components/ui/rounded_panel.h"
#include "components/ui/icon.h"
#include "components/ui/title_marquee.h"
#include "components/ui/ui_language.h"
#include "models/category.h"
#include "models/task.h"
#include "theme/tokens.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace karvo {

class KeyboardFocus;
class Theme;

struct ImportantCarouselStyle {
    int panelRadius = 18;
    int panelPaddingH = 4;
    int panelPaddingV = 10;
    int arrowIconSize = 16;
    int arrowPadding = 6;
    int itemSpacing = 4; // between the arrows and the item slots
    int badgeSize = 34;  // the category badge
    int badgeIconSize = 16;
    int starSize = 14;
    int starOutside = 2; // how far the star reaches past the badge's top-right corner
    int badgeGap = 8;    // badge to the text column
    double titleSize = 13;
    double marqueeLineFactor = 1.5; // the scrolling title's box, × the font size
    int titleWeight = 600;
    int infoGap = 2; // title line to the information row
    int infoIconSize = 11;
    int infoIconGap = 2; // icon to its text
    int infoPartGap = 6; // date part to time part
    double infoSize = 11;
    int focusRadius = radius::chip;
    QColor panel;
    QColor arrow;
    QColor arrowFaint;
    QColor badge;     // without a category
    QColor badgeIcon; // without a category
    QColor star;
    QColor title;
    QColor muted; // the information row

    static ImportantCarouselStyle fromTheme(const Theme &theme);
};

// Every text of the carousel in one language.
struct ImportantCarouselTexts {
    QString previous;
    QString next;
    QStringList months; // abbreviations, January first

    static const ImportantCarouselTexts &of(UiLanguage language);
};

// A paging arrow: a chevron 16 px, grey while enabled and faint (and deaf to clicks) while not.
class CarouselArrowButton : public IconButton {
    Q_OBJECT
public:
    CarouselArrowButton(const QString &iconName, const Theme &theme, QWidget *parent = nullptr);
};

// One important task: its category badge with a star, "title #number", and its date and
// start time. A double click, Enter or Space opens the task; a single click scrolls a long
// title once (as a task card does).
class CarouselItem : public QAbstractButton {
    Q_OBJECT
public:
    CarouselItem(const Theme &theme, Clock &clock = Clock::system(), QWidget *parent = nullptr);

    const Task &task() const { return _task; }
    void setTask(const Task &task, std::optional<TaskCategory> category);
    void setStyle(const ImportantCarouselStyle &style);

    MarqueeLine *titleWidget() const { return _title; }
    TitleMarquee *marquee() const { return _marquee; }
    // The information row's texts; empty when the task has no due date / no start time.
    QString dateText() const;
    QString timeText() const;

    // "15 Mar", "3 янв": the day without padding and the month's abbreviation.
    static QString _formatDate(const QDate &date, UiLanguage language);
    // "9:05": the hour without padding and the two-digit minute.
    static QString formatTime(const ClockTime &time);

Q_SIGNALS:
    void openRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _showTask();
    QRectF _badgeRect() const;

    const Theme &_theme;
    KeyboardFocus *_focus;
    ImportantCarouselStyle _style;
    Task _task;
    std::optional<TaskCategory> _category;
    QWidget *_badgeRoom;
    Clock &_clock;
    MarqueeLine *_title;
    TitleMarquee *_marquee;
    std::unique_ptr<ClockTimer> _pendingClick; // a click waiting to turn into a double click
    bool _afterDoubleClick = false;
    QWidget *_info;
    Icon *_dateIcon;
    QLabel *_dateLabel;
    Icon *_timeIcon;
    QLabel *_timeLabel;
};

// The important tasks in a rounded panel, `visibleCount` items at a time between two arrows
// that page by one item. The offset stays when the list changes, even when fewer tasks than
// shown remain after it. Shows nothing (and takes no space) without tasks.
class ImportantCarousel : public RoundedPanel {
    Q_OBJECT
public:
    explicit ImportantCarousel(const Theme &theme, Clock &clock = Clock::system(),
                               QWidget *parent = nullptr);

    // The important tasks, in their order. The items shown are updated in place.
    void setTasks(QList<Task> tasks);
    const QList<Task> &tasks() const { return _tasks; }
    void setCategories(QHash<QString, TaskCategory> categories);
    // 1 in the compact layout, 2 otherwise.
    void setVisibleCount(int count);
    int visibleCount() const { return _visibleCount; }
    int offset() const { return _offset; }

    CarouselArrowButton *previousButton() const { return _prevButton; }
    CarouselArrowButton *nextButton() const { return _nextButton; }
    // The items on show, left to right.
    QList<CarouselItem *> shownItems() const;

    void _showPrevious();
    void _showNext();

Q_SIGNALS:
    // A task was opened (double click, Enter).
    void openRequested(const Task &task);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _applyTheme();
    void _retranslate();
    void _rebuildSlots();
    void _refresh();
    void _updateVisibility();

    const Theme &_theme;
    Clock &_clock;
    ImportantCarouselStyle _style;
    QList<Task> _tasks;
    QHash<QString, TaskCategory> _categories;
    int _visibleCount = 2;
    int _offset = 0;
    CarouselArrowButton *_prevButton;
    CarouselArrowButton *_nextButton;
    QHBoxLayout *_slotsRow;
    QList<QWidget *> _slots;
    QList<CarouselItem *> _items;
};

} // namespace karvo
