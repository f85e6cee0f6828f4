#pragma once

#include "models/category.h"
#include "models/task.h"
#include "utils/clock.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace karvo {

class AppLocalizations;
class ClockAnimation;
class MarqueeLine;
class TitleMarquee;
class Icon;
class IconButton;
class KeyboardFocus;
class Theme;

namespace task_card_detail {
class IconCircle;
class Reveal;
} // namespace task_card_detail

// Sizes (logical pixels) and colour roles of a task card in one layout (compact or
// regular). The title sizes are fixed; every other text size is nominal and follows the
// text-size setting.
struct TaskCardStyle {
    int circleSize = 36;
    int categoryIconSize = 16;
    int circleGap = 14;
    int padding = 14;
    int radius = 18;
    double titleSize = 14; // not scaled
    int titleWeight = 600;
    qreal marqueeLineFactor = 1.5; // height of the scrolling title line, × the font size
    int titleGap = 1;              // between the title and the subtitle
    double subtitleSize = 12;
    int markSize = 18;
    int recurringSize = 14;
    int markSpacing = 4;
    double trailingSize = 10;
    int buttonIconSize = 18;
    int buttonPadding = 4;
    // Unfolded part.
    int sectionTop = 10; // between the main row and the divider
    int dividerWidth = 1;
    qreal dividerOpacity = 0.5;
    int dividerGap = 10;
    double bodySize = 13;
    int descriptionLineHeight = 150; // percent
    int checklistLineHeight = 140;   // percent
    int descriptionGap = 10;         // between the description and the checklist
    int checkboxSize = 16;
    int checkboxGap = 6;
    int itemSpacing = 5;
    // Frame.
    qreal shadowBlur = 16;
    qreal shadowOffsetY = 6;
    int shadowLayers = 8;
    qreal doneOpacity = 0.5;
    std::chrono::milliseconds arrowTurn{200};
    std::chrono::milliseconds unfold{220};

    // Colours without a category (the card's four roles), and the fixed mark colours.
    CategoryColors neutral;
    QColor shadow;    // black at 4 %
    QColor overdue;   // red
    QColor important; // amber
    QColor todoCheck; // the complete button while not done
    QColor doneCheck; // … and while done: the accent
    QColor grey;      // inactive icons, trailing label, done checklist items

    // Room around the frame for the shadow.
    int shadowSide() const { return int(shadowBlur / 2); }
    int shadowTop() const { return int(std::max<qreal>(0, shadowBlur / 2 - shadowOffsetY)); }
    int shadowBottom() const { return int(shadowBlur / 2 + shadowOffsetY); }

    static TaskCardStyle fromTheme(const Theme &theme, bool compact);
};

// What a card shows and what it runs. Absent actions mean no button (complete, delete) or
// nothing on a double click.
struct TaskCardInputs {
    Task task;
    std::optional<TaskCategory> category;
    bool compact = false;
    std::function<void()> onOpen;
    std::function<void()> onToggle;
    std::optional<QString> trailingLabel;
    std::function<void()> onDelete;
};

// One task in a list: the category icon in a circle, the title with its number and the
// subtitle (time range, category name), the unfold arrow, the status marks, an optional
// trailing label and the complete and delete buttons. It unfolds to show the description
// and the checklist. A click scrolls a title that does not fit (a second click stops it);
// a double click, or Return on the focused card, opens the task.
//
// Callers rebuild a card in place with `setInputs`: for the same task (by id) the card keeps
// its unfolded state and a running title scroll.
class TaskCard : public QWidget {
    Q_OBJECT
public:
    TaskCard(TaskCardInputs inputs, const Theme &theme, Clock &clock = Clock::system(),
             QWidget *parent = nullptr);
    ~TaskCard() override;

    // Returns whether the card changed: inputs that look the same (and an overdue mark that
    // still holds) only replace the actions.
    bool setInputs(TaskCardInputs inputs);
    // Whether two inputs draw the same card (the actions compared only by presence).
    static bool showsSame(const TaskCardInputs &a, const TaskCardInputs &b);
    // The same inputs with another version of the task (and its category).
    void setTask(const Task &task, std::optional<TaskCategory> category);
    const TaskCardInputs &inputs() const { return _inputs; }

    bool isExpanded() const { return _expanded; }
    bool isMarqueeRunning() const;
    // How far the title is scrolled, in pixels.
    qreal titleScroll() const;
    // The width by which the title overflows its box (≤ 0 when it fits).
    qreal titleOverflow() const;
    QString titleText() const;
    QString subtitleText() const;
    // The card's four colours in effect: the category's, else the theme's neutral ones.
    CategoryColors colors() const;
    const TaskCardStyle &style() const { return _style; }

    // The title scrolls at 25 ms per pixel of overflow, for 2 to 10 seconds.
    static constexpr int kMarqueeMsPerPixel = 25;
    static constexpr int kMarqueeMinMs = 2000;
    static constexpr int kMarqueeMaxMs = 10000;
    // (The same procedure as every scrolling title: TitleMarquee.)
    // W × 25 ms, cut to a whole number and clamped to 2000…10000 ms.
    static int marqueeDuration(qreal overflowPx);
    // How long the title stays at its end before it returns.
    static constexpr std::chrono::milliseconds kMarqueeHold{1000};

    // "9:05": the hour without padding, the minute with two digits.
    static QString _fmt(const ClockTime &time);
    // The second line: the time range (only with both times) and the category's display
    // name, joined by " · ".
    static QString _subtitle(const Task &task, const TaskCategory *category,
                             const AppLocalizations &l10n);
    // There is something to unfold: a non-empty description or a checklist item.
    static bool _hasContent(const Task &task);

    void _toggleMarquee();

    // A click waits this long for a second one: a double click opens instead of scrolling.
    static std::chrono::milliseconds singleClickDelay();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _createMainRow(QVBoxLayout *column);
    void _buildExpandedSection();
    void _applyInputs();
    void _applyTheme();
    void _applyTexts();
    void _applyButtonStyles();
    void _setExpanded(bool expanded);
    void _open();
    const AppLocalizations &_l10n() const;

    const Theme &_theme;
    Clock &_clock;
    TaskCardInputs _inputs;
    TaskCardStyle _style;
    bool _expanded = false;
    bool _overdue = false;
    bool _afterDoubleClick = false; // the release that ends a double click is no click

    KeyboardFocus *_focus;
    task_card_detail::IconCircle *_circle = nullptr;
    MarqueeLine *_title = nullptr;
    MarqueeLine *_subtitleLine = nullptr;
    TitleMarquee *_marquee = nullptr;
    IconButton *_unfoldButton = nullptr;
    Icon *_overdueMark = nullptr;
    Icon *_importantMark = nullptr;
    Icon *_recurringMark = nullptr;
    QLabel *_trailing = nullptr;
    IconButton *_completeButton = nullptr;
    IconButton *_deleteButton = nullptr;
    QHBoxLayout *_row = nullptr;
    QVBoxLayout *_textColumn = nullptr;
    task_card_detail::Reveal *_reveal = nullptr;

    // The painted frame and shadow, and what they were painted for.
    struct FrameKey {
        QSize size;
        qreal dpr = 0;
        QColor bg;
        QColor shadow;
        int radius = 0;
        bool operator==(const FrameKey &) const = default;
    };
    FrameKey _frameKey;
    QPixmap _frame;

    ClockAnimation *_arrowTurn;
    ClockAnimation *_unfold;
    std::unique_ptr<ClockTimer> _pendingClick; // a click waiting to turn into a double click
};

} // namespace karvo
