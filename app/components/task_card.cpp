/*
 * A task row widget: a category icon in a circle, a scrolling title and a subtitle, state marks,
 * an optional trailing label, action buttons, and a foldable section with the description and the
 * checklist. Everything it shows comes from one TaskCardInputs value. setInputs compares the new
 * value with the old one and then either keeps only the new callbacks, rebuilds the style, or
 * reapplies the content. Two ClockAnimations on the same Clock turn the arrow and unfold the
 * Reveal, and that Clock also delays a single click so a double click can open the task instead of
 * scrolling the title. An accessibility factory presents each card as a button whose press calls
 * onOpen.
 */
#include "components/task_card.h"

#include "components/ui/title_marquee.h"

#include "components/ui/language_marker.h"
#include "components/ui/accessible_text.h"
#include "components/ui/clock_animation.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "components/ui/ui_language.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "utils/category_utils.h"
#include "utils/plain_line.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cmath>

namespace karvo {

namespace {

// Degrees the unfold arrow turns when the card is expanded: a half turn, so the downward arrow
// points up.
constexpr qreal kHalfTurn = 180;

// The card's own texts in one language.
struct TaskCardTexts {
    QString expand;
    QString collapse;
    QString markDone;
    QString markNotDone;
    // "%1" is filled with the title as one plain line.
    QString markTitleDone; // accessible name of the complete button, "%1" the title
    QString markTitleNotDone;
    QString remove;
    // The trailing space is part of the prefix; the task number is appended straight after it.
    QString numberPrefix; // "number 12"
    QString done;
    QString overdue;
    QString important;
    QString recurring;

    // Both sets are built on first call and then kept. The braced values fill the fields in
    // declaration order, so a new field needs a value in both lists at the same position.
    static const TaskCardTexts &of(UiLanguage language)
    {
        static const TaskCardTexts en{
            QStringLiteral("Expand"),
            QStringLiteral("Collapse"),
            QStringLiteral("Mark as done"),
            QStringLiteral("Mark as not done"),
            QStringLiteral("Mark %1 as done"),
            QStringLiteral("Mark %1 as not done"),
            QStringLiteral("Delete"),
            QStringLiteral("number "),
            QStringLiteral("done"),
            QStringLiteral("overdue"),
            QStringLiteral("important"),
            QStringLiteral("recurring"),
        };
        static const TaskCardTexts ru{
            QStringLiteral(u"Развернуть"),
            QStringLiteral(u"Свернуть"),
            QStringLiteral(u"Отметить выполненной"),
            QStringLiteral(u"Снять отметку о выполнении"),
            QStringLiteral(u"Отметить «%1» выполненной"),
            QStringLiteral(u"Снять отметку о выполнении с «%1»"),
            QStringLiteral(u"Удалить"),
            QStringLiteral(u"номер "),
            QStringLiteral(u"выполнена"),
            QStringLiteral(u"просрочена"),
            QStringLiteral(u"важная"),
            QStringLiteral(u"повторяется"),
        };
        // Any language other than russian uses English.
        return language == UiLanguage::russian ? ru : en;
    }
};

// Selectable rich text with a line height, in one colour, struck through on demand.
QString paragraphHtml(const QString &text, int lineHeightPercent, const QColor &color, bool struck)
{
    // The task text is HTML-escaped, so markup characters typed in a task show as text. pre-wrap
    // keeps the typed spaces and line breaks. Example: 140, #336699, struck gives
    // "line-height:140%; white-space:pre-wrap; color:#336699; text-decoration:line-through;".
    return QStringLiteral("<div style=\"line-height:%1%; white-space:pre-wrap; color:%2;%3\">"
                          "%4</div>")
        .arg(lineHeightPercent)
        .arg(color.name(QColor::HexRgb))
        .arg(struck ? QStringLiteral(" text-decoration:line-through;") : QString())
        .arg(text.toHtmlEscaped());
}

QLabel *makeBodyLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Rich text is needed for the div's line height and strike style. The text can be selected
    // with the mouse only. The Expanding policy lets the label take the rest of its row.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// A card is a control that opens its task (Return, a double click): a button to an
// assistive client, named by the title, whose Press opens the task.
class TaskCardAccessible : public QAccessibleWidget {
public:
    // The Button role makes assistive clients offer a press on the card.
    explicit TaskCardAccessible(TaskCard *card) : QAccessibleWidget(card, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        // Press comes first, ahead of whatever the base widget interface offers.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // Any action other than press is handled by the base interface.
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        const auto *card = static_cast<const TaskCard *>(widget());
        // Without an onOpen callback, a press does nothing.
        if (card->inputs().onOpen)
            card->inputs().onOpen();
    }
};

// Answers only for widgets whose class name is TaskCard's. Returning null leaves every other
// object to other factories and to Qt's defaults.
QAccessibleInterface *taskCardAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TaskCard::staticMetaObject.className()) &&
        object->isWidgetType())
        return new TaskCardAccessible(static_cast<TaskCard *>(object));
    return nullptr;
}

} // namespace

namespace task_card_detail {

// The category icon in a filled circle.
class IconCircle : public QWidget {
public:
    explicit IconCircle(QWidget *parent) : QWidget(parent) {}

    void set(const QString &iconName, int diameter, int iconSize, const QColor &fill,
             const QColor &iconColor)
    {
        _iconName = iconName;
        _iconSize = iconSize;
        _fill = fill;
        _iconColor = iconColor;
        // A fixed square, so the row gives the circle exactly its diameter.
        setFixedSize(diameter, diameter);
        update();
    }
    QString iconName() const { return _iconName; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        // The ellipse fills the whole widget, and the icon is painted over it in the same
        // rectangle.
        p.drawEllipse(QRectF(rect()));
        MaterialIcons::paint(p, rect(), _iconName, _iconColor, _iconSize);
    }

private:
    QString _iconName;
    int _iconSize = 0;
    QColor _fill;
    QColor _iconColor;
};

// The unfolded part, revealed from the top: as high as `progress` × its content.
class Reveal : public QWidget {
public:
    // The content is a child with no layout of Reveal's own. It is placed by hand at full height,
    // and Qt clips a child to its parent, so only its top shows while Reveal is shorter.
    explicit Reveal(QWidget *parent) : QWidget(parent), _content(new QWidget(this))
    {
        // The object name lets the section be found with findChild.
        _content->setObjectName(QStringLiteral("expandedSection"));
    }

    QWidget *content() const { return _content; }
    qreal progress() const { return _progress; }
    void setProgress(qreal progress)
    {
        // progress runs from 0 (folded) to 1 (fully unfolded) and is set on every step of the
        // card's unfold animation.
        _progress = progress;
        // updateGeometry makes the parent layout ask for the new height, and the content is placed
        // again at the current width.
        contentChanged();
    }
    void contentChanged()
    {
        updateGeometry();
        _layOutContent();
    }
    // The content's natural height at a width. Before the content has a layout, this is 0.
    int fullHeight(int width) const
    {
        QLayout *layout = _content->layout();
        if (!layout)
            return 0;
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                           : layout->totalSizeHint().height();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Example: progress 0.5 and a full height of 121 gives lround(60.5) = 61.
        return int(std::lround(_progress * fullHeight(width)));
    }
    // Width 0: the width comes from the card's layout; only the height follows progress.
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    // The section may shrink to zero height while folded.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // A new width can rewrap the description and checklist, so the content is placed and measured
    // again.
    void resizeEvent(QResizeEvent *) override { _layOutContent(); }

private:
    // The content always gets its full height at Reveal's width, pinned to the top, so unfolding
    // uncovers it from the top down.
    void _layOutContent() { _content->setGeometry(0, 0, width(), fullHeight(width())); }

    QWidget *_content;
    qreal _progress = 0;
};

} // namespace task_card_detail

using namespace task_card_detail;

TaskCardStyle TaskCardStyle::fromTheme(const Theme &theme, bool compact)
{
    const ThemeColors &c = theme.colors();
    TaskCardStyle s;
    // Compact cards only change sizes; the colours below come from the theme in both modes.
    if (compact) {
        s.circleSize = 30;
        s.categoryIconSize = 14;
        s.circleGap = 8;
        s.padding = 10;
        s.radius = 14;
        s.titleSize = 13;
        s.subtitleSize = 11;
    }
    // Cards whose task has no category use these neutral colours.
    s.neutral = CategoryColors{c.neutralFill, c.neutralFillStrong, c.text, c.textSecondary};
    s.shadow = c.softShadow;
    s.overdue = c.danger;
    s.important = c.warning;
    s.todoCheck = c.todo;
    s.doneCheck = c.accent;
    s.grey = c.textSecondary;
    return s;
}

TaskCard::TaskCard(TaskCardInputs inputs, const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _theme(theme), _clock(clock), _inputs(std::move(inputs)),
      _style(TaskCardStyle::fromTheme(theme, _inputs.compact)),
      _focus(new KeyboardFocus(this, theme)), _arrowTurn(new ClockAnimation(clock, this)),
      _unfold(new ClockAnimation(clock, this))
{
    // Installs the accessibility factory once per process, when the first card is built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(taskCardAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("taskCard"));
    setFocusPolicy(Qt::TabFocus); // a click must not take the focus from a search field
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    _createMainRow(column);
    _reveal = new Reveal(this);
    // Cards start folded; the section is shown only while expanded or while the fold animation
    // runs.
    _reveal->hide();
    column->addWidget(_reveal);

    // The arrow animation's value is a rotation in degrees, passed straight to the button's icon.
    connect(_arrowTurn, &ClockAnimation::valueChanged, _unfoldButton, &IconButton::setIconRotation);
    // Each unfold step sets the section's height, then asks the card's own parents to lay out
    // again, so the list grows or shrinks with it.
    connect(_unfold, &ClockAnimation::valueChanged, this, [this](qreal progress) {
        _reveal->setProgress(progress);
        updateGeometry();
    });
    // The section is hidden only when a fold has finished. If the card is expanded again before
    // that, _expanded is true and it stays visible.
    connect(_unfold, &ClockAnimation::finished, this, [this] {
        if (!_expanded)
            _reveal->hide();
    });
    connect(&theme, &Theme::changed, this, &TaskCard::_applyTheme);
    // The first styling also applies the inputs, so the card is complete once the constructor
    // returns.
    _applyTheme();
}

TaskCard::~TaskCard() = default;

void TaskCard::_createMainRow(QVBoxLayout *column)
{
    // Row order: circle, spacer, text column, then the unfold button, the marks, the trailing
    // label, the complete button and the delete button. _applyTheme finds the spacer at index 1.
    _row = new QHBoxLayout;
    _row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_row);

    _circle = new IconCircle(this);
    _circle->setObjectName(QStringLiteral("categoryIcon"));
    _row->addWidget(_circle, 0, Qt::AlignVCenter);
    _row->addSpacing(0); // the gap after the circle, sized by the style

    _textColumn = new QVBoxLayout;
    _textColumn->setContentsMargins(0, 0, 0, 0);
    _title = new MarqueeLine(this);
    _title->setObjectName(QStringLiteral("title"));
    // The marquee scrolls _title on the shared clock.
    _marquee = new TitleMarquee(_clock, _title, this);
    // The scrolling line is higher: the list around the card lays out again.
    connect(_marquee, &TitleMarquee::lineChanged, this, [this] { updateGeometry(); });
    _subtitleLine = new MarqueeLine(this);
    _subtitleLine->setObjectName(QStringLiteral("subtitle"));
    _textColumn->addWidget(_title);
    _textColumn->addWidget(_subtitleLine);
    // Stretch 1: the text column takes the width the circle and the trailing widgets leave.
    _row->addLayout(_textColumn, 1);

    _unfoldButton = new IconButton(QStringLiteral("keyboard_arrow_down"), QString(), _theme, this);
    _unfoldButton->setObjectName(QStringLiteral("unfoldButton"));
    // Each click flips the state; _setExpanded animates the arrow and the section.
    connect(_unfoldButton, &QAbstractButton::clicked, this, [this] { _setExpanded(!_expanded); });

    // The marks are created at size 0; _applyTheme gives them their size and colour.
    _overdueMark = new Icon(QStringLiteral("error"), 0, _theme, this);
    _overdueMark->setObjectName(QStringLiteral("overdueMark"));
    _importantMark = new Icon(QStringLiteral("star"), 0, _theme, this);
    _importantMark->setObjectName(QStringLiteral("importantMark"));
    _recurringMark = new Icon(QStringLiteral("loop"), 0, _theme, this);
    _recurringMark->setObjectName(QStringLiteral("recurringMark"));

    _trailing = new QLabel(this);
    _trailing->setObjectName(QStringLiteral("trailingLabel"));
    _trailing->setTextFormat(Qt::PlainText);

    _completeButton = new IconButton(QStringLiteral("check_circle"), QString(), _theme, this);
    _completeButton->setObjectName(QStringLiteral("completeButton"));
    // The button is hidden without onToggle (_applyInputs), and the check here covers a click that
    // comes anyway.
    connect(_completeButton, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onToggle)
            _inputs.onToggle();
    });
    _deleteButton = new IconButton(QStringLiteral("delete_outline"), QString(), _theme, this);
    _deleteButton->setObjectName(QStringLiteral("deleteButton"));
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onDelete)
            _inputs.onDelete();
    });

    // Added after the text column in this order, each centred vertically in the row.
    for (QWidget *w : std::initializer_list<QWidget *>{_unfoldButton, _overdueMark, _importantMark,
                                                       _recurringMark, _trailing, _completeButton,
                                                       _deleteButton})
        _row->addWidget(w, 0, Qt::AlignVCenter);
}

std::chrono::milliseconds TaskCard::singleClickDelay()
{
    // The platform's double-click interval: a release waits this long before it counts as a single
    // click.
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

int TaskCard::marqueeDuration(qreal overflowPx)
{
    return TitleMarquee::duration(overflowPx);
}

QString TaskCard::_fmt(const ClockTime &time)
{
    // The hour is not padded and the minute is padded to two digits. Example: hour 9 and minute 5
    // give "9:05".
    return QString::number(time.hour) + u':' + QString::number(time.minute).rightJustified(2, u'0');
}

QString TaskCard::_subtitle(const Task &task, const TaskCategory *category,
                            const AppLocalizations &l10n)
{
    // Example: "9:00 - 10:30 · Work". The time appears only when both ends are set; a start time
    // alone is left out here.
    QStringList parts;
    if (task.timeFrom && task.timeTo)
        parts << _fmt(*task.timeFrom) + QStringLiteral(" - ") + _fmt(*task.timeTo);
    if (category) {
        // A category without a name adds nothing (no dangling separator).
        const QString name = resolveCatName(category, l10n);
        if (!name.isEmpty())
            parts << name;
    }
    return parts.join(QStringLiteral(" · "));
}

bool TaskCard::_hasContent(const Task &task)
{
    // The card can unfold when it has a non-empty description or at least one checklist item.
    return (task.description && !task.description->isEmpty()) || !task.checklist.isEmpty();
}

const AppLocalizations &TaskCard::_l10n() const
{
    return localizationsOf(this);
}

CategoryColors TaskCard::colors() const
{
    // The category's colours, or the neutral set from the style when the task has none.
    return _inputs.category ? _inputs.category->colors() : _style.neutral;
}

bool TaskCard::isMarqueeRunning() const
{
    return _marquee->isRunning();
}

qreal TaskCard::titleScroll() const
{
    return _title->scroll();
}

qreal TaskCard::titleOverflow() const
{
    return _title->overflow();
}

QString TaskCard::titleText() const
{
    return _title->text();
}

QString TaskCard::subtitleText() const
{
    return _subtitleLine->text();
}

// Compares every task field the card shows, the category, the compact flag and the trailing label.
// For the callbacks only their presence is compared, since std::function values cannot be
// compared.
bool TaskCard::showsSame(const TaskCardInputs &a, const TaskCardInputs &b)
{
    const Task &x = a.task;
    const Task &y = b.task;
    const bool sameTask = x.id == y.id && x.categoryId == y.categoryId && x.title == y.title &&
                          x.description == y.description && x.checklist == y.checklist &&
                          x.taskNumber == y.taskNumber && x.status == y.status &&
                          x.isImportant == y.isImportant && x.dueDate == y.dueDate &&
                          x.timeFrom == y.timeFrom && x.timeTo == y.timeTo &&
                          x.isRecurring == y.isRecurring && x.recurrenceRule == y.recurrenceRule &&
                          x.deletedAt == y.deletedAt;
    const auto sameCategory = [](const std::optional<TaskCategory> &p,
                                 const std::optional<TaskCategory> &q) {
        if (p.has_value() != q.has_value())
            return false;
        // Two absent categories match. Two present ones match when their id, name, colours and
        // icon name are equal.
        return !p || (p->id == q->id && p->name == q->name && p->colors() == q->colors() &&
                      p->iconName == q->iconName);
    };
    return sameTask && sameCategory(a.category, b.category) && a.compact == b.compact &&
           a.trailingLabel == b.trailingLabel && bool(a.onOpen) == bool(b.onOpen) &&
           bool(a.onToggle) == bool(b.onToggle) && bool(a.onDelete) == bool(b.onDelete);
}

// Returns whether the card changed anything. Overdue is checked on its own because it depends on
// the clock, not on the inputs: identical inputs can still turn overdue and need a redraw.
bool TaskCard::setInputs(TaskCardInputs inputs)
{
    // The same look again (lists rebind their rows often): keep the actions, touch nothing
    // else, so that no geometry, paint or accessibility event follows.
    if (showsSame(_inputs, inputs) && inputs.task.isOverdue(_clock) == _overdue) {
        // Stored anyway, so the new callbacks are the ones used from now on.
        _inputs = std::move(inputs);
        return false;
    }
    // Both flags are taken before the old inputs are replaced.
    const bool sameTask = inputs.task.id == _inputs.task.id;
    const bool compactChanged = inputs.compact != _inputs.compact;
    _inputs = std::move(inputs);
    if (!sameTask) {
        // Another task: start folded and still, without animating.
        _marquee->reset();
        _expanded = false;
        _arrowTurn->stop();
        _unfold->stop();
        _unfoldButton->setIconRotation(0);
        _reveal->setProgress(0);
        _reveal->hide();
    }
    // A change of compact needs the style rebuilt, and _applyTheme then applies the inputs as
    // well. Otherwise only the inputs are applied.
    if (compactChanged)
        _applyTheme();
    else
        _applyInputs();
    return true;
}

void TaskCard::setTask(const Task &task, std::optional<TaskCategory> category)
{
    // Starts from the current inputs, so the callbacks, compact flag and trailing label are kept
    // and only the task and category change.
    TaskCardInputs inputs = _inputs;
    inputs.task = task;
    inputs.category = std::move(category);
    setInputs(std::move(inputs));
}

void TaskCard::_applyTheme()
{
    _style = TaskCardStyle::fromTheme(_theme, _inputs.compact);
    // The outer margins hold the shadow plus the padding. paintEvent draws the frame inside the
    // shadow margins, so the content sits padding-deep inside the frame.
    const int side = _style.shadowSide() + _style.padding;
    layout()->setContentsMargins(side, _style.shadowTop() + _style.padding, side,
                                 _style.shadowBottom() + _style.padding);
    _row->setSpacing(_style.markSpacing);
    // The gap after the circle: the row's spacing plus the rest.
    _row->itemAt(1)->spacerItem()->changeSize(_style.circleGap - _style.markSpacing, 0);
    _row->invalidate();
    _textColumn->setSpacing(_style.titleGap);
    _title->setFont(_theme.font(_style.titleSize, _style.titleWeight, FontRole::display, false));
    _subtitleLine->setFont(_theme.font(_style.subtitleSize));
    _trailing->setFont(_theme.font(_style.trailingSize));
    _overdueMark->setPixelSize(_style.markSize);
    _importantMark->setPixelSize(_style.markSize);
    _recurringMark->setPixelSize(_style.recurringSize);
    _overdueMark->setColor(_style.overdue);
    _importantMark->setColor(_style.important);
    // The recurring mark uses the same colour as the important mark.
    _recurringMark->setColor(_style.important);
    // The trailing label's text is drawn in the style's grey.
    QPalette pal = _trailing->palette();
    pal.setColor(QPalette::WindowText, _style.grey);
    _trailing->setPalette(pal);
    // Sizes and colours feed what _applyInputs sets, so the content is applied again after every
    // restyle.
    _applyInputs();
}

void TaskCard::_applyInputs()
{
    const Task &task = _inputs.task;
    const bool done = task.status == TaskStatus::done;
    const CategoryColors c = colors();
    // Cached so that setInputs can tell a change of overdue state, and so the texts can read it.
    _overdue = task.isOverdue(_clock);

    // The icon name is nullopt when the task has no category, and categoryIcon resolves it.
    _circle->set(categoryIcon(_inputs.category ? _inputs.category->iconName : std::nullopt),
                 _style.circleSize, _style.categoryIconSize, c.icon, c.title);

    QFont titleFont = _title->font();
    titleFont.setStrikeOut(done);
    _title->setFont(titleFont);
    // The scrolling height is the style's factor times the font's pixel size, rounded. For
    // example, a factor of 1.4 at 15 px gives 21.
    _title->setScrollingHeight(int(std::lround(_style.marqueeLineFactor * titleFont.pixelSize())));
    // The title line is one line: a title typed on several (quick add keeps Shift+Return's
    // line breaks) would otherwise be drawn as lines cut by the line's box.
    _title->setText(plainLine(task.title) + QStringLiteral(" #") +
                    QString::number(task.taskNumber));
    _title->setColor(c.title);
    _subtitleLine->setColor(c.sub);

    const bool unfoldable = _hasContent(task);
    _unfoldButton->setVisible(unfoldable);
    // The overdue mark shows only on tasks that are not done.
    _overdueMark->setVisible(_overdue && !done);
    _importantMark->setVisible(task.isImportant);
    _recurringMark->setVisible(task.isRecurring);
    _trailing->setVisible(_inputs.trailingLabel.has_value());
    _trailing->setText(_inputs.trailingLabel.value_or(QString()));
    // The buttons show only when their callback is set.
    _completeButton->setVisible(bool(_inputs.onToggle));
    _deleteButton->setVisible(bool(_inputs.onDelete));
    _applyButtonStyles();

    // The section is built even while folded, so its full height is ready when unfolding starts.
    _buildExpandedSection();
    // The unfolded part shows only while there is something in it.
    _reveal->setVisible(unfoldable && (_expanded || _unfold->isRunning()));

    // A done card fades through one opacity effect that is reused. Setting the effect to null
    // removes it (Qt deletes the previous effect) once the task is no longer done.
    if (done) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(_style.doneOpacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }

    // The texts come last because they read _overdue, which was updated above.
    _applyTexts();
    updateGeometry();
    update();
}

void TaskCard::_applyButtonStyles()
{
    const bool done = _inputs.task.status == TaskStatus::done;
    // The style is copied into the lambdas, so each button's style function keeps working on its
    // own after _style changes. Each call rebuilds the button style from the theme it is given,
    // with the card's size, padding and colour.
    const TaskCardStyle style = _style;
    // While expanded, the arrow takes the category's title colour; folded, it is grey.
    const QColor arrow = _expanded ? colors().title : style.grey;
    auto withColor = [style](const QColor &color) {
        return [style, color](const Theme &theme) {
            IconButtonStyle s = IconButtonStyle::fromTheme(theme);
            s.iconSize = style.buttonIconSize;
            s.padding = style.buttonPadding;
            s.color = color;
            return s;
        };
    };
    _unfoldButton->setStyleFunction(withColor(arrow));
    _completeButton->setStyleFunction(withColor(done ? style.doneCheck : style.todoCheck));
    _deleteButton->setStyleFunction(withColor(style.grey));
}

void TaskCard::_applyTexts()
{
    const AppLocalizations &l10n = _l10n();
    const TaskCardTexts &t = TaskCardTexts::of(uiLanguageOf(l10n));
    const Task &task = _inputs.task;
    const bool done = task.status == TaskStatus::done;
    // Null when the task has no category; resolveCatName receives the same pointer.
    const TaskCategory *category = _inputs.category ? &*_inputs.category : nullptr;
    // The title as one plain line, used in the tooltip and in the accessible name and description.
    const QString title = plainLine(task.title);

    _subtitleLine->setText(_subtitle(task, category, l10n));
    _unfoldButton->setToolTipText(_expanded ? t.collapse : t.expand);
    // Each card's button says which task it completes.
    _completeButton->setToolTipText(done ? t.markNotDone : t.markDone,
                                    (done ? t.markTitleNotDone : t.markTitleDone).arg(title));
    _deleteButton->setToolTipText(t.remove);
    setAccessibleNameIfChanged(_overdueMark, t.overdue);
    setAccessibleNameIfChanged(_importantMark, t.important);
    setAccessibleNameIfChanged(_recurringMark, t.recurring);

    // What a screen reader says of the card: title, number, time, category and state.
    QStringList parts{title, t.numberPrefix + QString::number(task.taskNumber)};
    // Unlike the subtitle, a start time alone is spoken too.
    if (task.timeFrom && task.timeTo)
        parts << _fmt(*task.timeFrom) + QStringLiteral(" - ") + _fmt(*task.timeTo);
    else if (task.timeFrom)
        parts << _fmt(*task.timeFrom);
    const QString categoryName = resolveCatName(category, l10n);
    if (!categoryName.isEmpty())
        parts << categoryName;
    // A done task is never called overdue. Example description: "Buy milk, number 12, 9:00 -
    // 10:00, Home, overdue, important".
    if (done)
        parts << t.done;
    else if (_overdue)
        parts << t.overdue;
    if (task.isImportant)
        parts << t.important;
    if (task.isRecurring)
        parts << t.recurring;
    // An empty trailing label is left out of the description.
    if (_inputs.trailingLabel && !_inputs.trailingLabel->isEmpty())
        parts << *_inputs.trailingLabel;
    // The name is the title alone; the description carries the rest, joined with commas.
    setAccessibleNameIfChanged(this, title);
    setAccessibleDescriptionIfChanged(this, parts.join(QStringLiteral(", ")));
}

void TaskCard::_buildExpandedSection()
{
    QWidget *content = _reveal->content();
    auto *column = qobject_cast<QVBoxLayout *>(content->layout());
    QWidget *divider = content->findChild<QWidget *>(QStringLiteral("divider"));
    QLabel *description = content->findChild<QLabel *>(QStringLiteral("description"));
    if (!column) {
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, _style.sectionTop, 0, 0);
        column->setSpacing(0);
        divider = new QWidget(content);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setAutoFillBackground(true);
        column->addWidget(divider);
        column->addSpacing(_style.dividerGap);
        description = makeBodyLabel(content);
        description->setObjectName(QStringLiteral("description"));
        column->addWidget(description);
        // This gap is item 3 of the column; the code below resizes it and counts checklist rows
        // from the item after it.
        column->addSpacing(_style.descriptionGap);
    }
    const Task &task = _inputs.task;
    const CategoryColors c = colors();

    divider->setFixedHeight(_style.dividerWidth);
    QColor line = c.sub;
    line.setAlphaF(_style.dividerOpacity);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, line);
    divider->setPalette(pal);

    // A description that is absent or empty hides its label and clears its text.
    const bool hasDescription = task.description && !task.description->isEmpty();
    description->setVisible(hasDescription);
    description->setFont(_theme.font(_style.bodySize));
    description->setText(hasDescription ? paragraphHtml(*task.description,
                                                        _style.descriptionLineHeight, c.sub, false)
                                        : QString());
    // The gap after the description only when a checklist follows.
    if (QLayoutItem *gap = column->itemAt(3); gap && gap->spacerItem()) {
        // Example: a description and two checklist items keep descriptionGap. A description with
        // no checklist, or a checklist with no description, collapses the gap to 0.
        gap->spacerItem()->changeSize(
            0, hasDescription && !task.checklist.isEmpty() ? _style.descriptionGap : 0);
        column->invalidate();
    }

    // Checklist rows start after the fixed items (divider, gap, description, gap). They are
    // kept between rebuilds (shown, hidden, reused): an assistive client may still hold them.
    constexpr int kFirstRow = 4;
    // Example: three rows exist and the checklist has five items, so two rows are added. With one
    // item, nothing is added and rows 1 and 2 are hidden.
    const int existing = column->count() - kFirstRow;
    // Only the missing rows are created; rows are never deleted here.
    for (int i = existing; i < task.checklist.size(); ++i) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("checklistItem"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *box = new Icon(QString(), _style.checkboxSize, _theme, row);
        auto *text = makeBodyLabel(row);
        h->addWidget(box, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        column->addWidget(row);
    }
    for (int i = 0; i < column->count() - kFirstRow; ++i) {
        QWidget *row = column->itemAt(kFirstRow + i)->widget();
        // Rows past the end of the checklist stay in the layout but are hidden.
        const bool used = i < task.checklist.size();
        row->setVisible(used);
        if (!used)
            continue;
        const ChecklistItem &item = task.checklist[i];
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        h->setSpacing(_style.checkboxGap);
        // A top margin on every row except the first acts as the spacing between items.
        row->setContentsMargins(0, i == 0 ? 0 : _style.itemSpacing, 0, 0);
        auto *box = static_cast<Icon *>(h->itemAt(0)->widget());
        auto *text = static_cast<QLabel *>(h->itemAt(1)->widget());
        box->setName(item.done ? QStringLiteral("check_box")
                               : QStringLiteral("check_box_outline_blank"));
        box->setPixelSize(_style.checkboxSize);
        box->setColor(item.done ? _style.doneCheck : _style.grey);
        text->setFont(_theme.font(_style.bodySize));
        // Done items are greyed and struck through; open items use the category's title colour.
        text->setText(paragraphHtml(item.text, _style.checklistLineHeight,
                                    item.done ? _style.grey : c.title, item.done));
    }
    // The Reveal measures the rebuilt content again and places it at the current width.
    _reveal->contentChanged();
}

void TaskCard::_setExpanded(bool expanded)
{
    _expanded = expanded;
    // The arrow turns from its current angle, so a click during a turn reverses it without a jump.
    _arrowTurn->start(_unfoldButton->iconRotation(), expanded ? kHalfTurn : 0, _style.arrowTurn);
    // Starts and ends slowly: a cubic curve with control points (0.42, 0) and (0.58, 1).
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    // The section is shown before unfolding starts; after a fold, the animation's finished handler
    // hides it.
    if (expanded)
        _reveal->show();
    // Starts from the current progress, so an interrupted fold or unfold turns back from where it
    // is.
    _unfold->start(_reveal->progress(), expanded ? 1 : 0, _style.unfold, easeInOut);
    _applyButtonStyles();
    _applyTexts();
}

void TaskCard::_toggleMarquee()
{
    _marquee->toggle();
}

void TaskCard::_open()
{
    if (_inputs.onOpen)
        _inputs.onOpen();
}

void TaskCard::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the card receive the release, wherever on it the click began.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TaskCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is read and then cleared. The release that ends a double click must not schedule a
    // marquee toggle.
    const bool afterDoubleClick = _afterDoubleClick;
    _afterDoubleClick = false;
    // Other buttons, and releases outside the card, go to the base class.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (afterDoubleClick)
        return;
    // Wait whether a second click follows: a double click opens instead.
    _pendingClick = _clock.singleShot(singleClickDelay(), [this] { _toggleMarquee(); });
}

void TaskCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Order of a double click: press, release (which schedules the toggle), this event, release
    // (which is ignored through the flag).
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // Dropping the pending handle keeps the first click's marquee toggle from running.
    _pendingClick.reset();
    _afterDoubleClick = true;
    _open();
}

void TaskCard::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Return or keypad Enter with no modifiers other than the keypad flag opens the task. For
    // example, Shift+Return goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // Auto-repeat is taken without opening again, so holding the key opens the task only once.
        if (!event->isAutoRepeat())
            _open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskCard::changeEvent(QEvent *event)
{
    // After a locale change the texts are built again in the language in effect.
    if (event->type() == QEvent::LocaleChange)
        _applyTexts();
    QWidget::changeEvent(event);
}

void TaskCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The frame sits inside the shadow margins, which leaves room around it for the shadow.
    const QRectF frame = QRectF(rect()).adjusted(_style.shadowSide(), _style.shadowTop(),
                                                 -_style.shadowSide(), -_style.shadowBottom());
    const qreal radius = _style.radius;
    // The frame and its layered shadow are the same on every paint of the same size and
    // colours: drawn once into a pixmap.
    const qreal dpr = devicePixelRatioF();
    // A change in size, pixel ratio, background, shadow colour or radius redraws the cache.
    const FrameKey key{size(), dpr, colors().bg, _style.shadow, _style.radius};
    if (!(key == _frameKey) || _frame.isNull()) {
        _frameKey = key;
        // The pixmap is made in device pixels and marked with the ratio, so it is drawn sharp at
        // logical size.
        _frame = QPixmap((QSizeF(size()) * dpr).toSize());
        _frame.setDevicePixelRatio(dpr);
        _frame.fill(Qt::transparent);
        QPainter f(&_frame);
        f.setRenderHint(QPainter::Antialiasing);
        // A soft shadow: layers from wide to narrow, each adding a share of the colour, so
        // the edge fades over the blur width.
        f.setPen(Qt::NoPen);
        QColor layer = _style.shadow;
        // Each layer carries an equal share of the shadow's alpha, so where all the layers overlap
        // the full shadow colour builds up.
        layer.setAlphaF(_style.shadow.alphaF() / _style.shadowLayers);
        for (int i = 0; i < _style.shadowLayers; ++i) {
            // t runs from 0 to 1 across the layers. A single layer uses 0.5, which gives grow 0.
            const qreal t = _style.shadowLayers == 1 ? 0.5 : qreal(i) / (_style.shadowLayers - 1);
            // Example: shadowBlur 8 with three layers gives grow 4, 0 and -4, from the widest
            // layer to the narrowest.
            const qreal grow = _style.shadowBlur / 2 * (1 - 2 * t);
            const QRectF r =
                frame.translated(0, _style.shadowOffsetY).adjusted(-grow, -grow, grow, grow);
            // A negative grow could push the radius below 0, so it stops at 0.
            const qreal rr = std::max<qreal>(0, radius + grow);
            f.setBrush(layer);
            f.drawRoundedRect(r, rr, rr);
        }
        // The card's background is drawn over the shadow, so the shadow shows only outside the
        // frame.
        f.setBrush(colors().bg);
        f.drawRoundedRect(frame, radius, radius);
    }
    p.drawPixmap(0, 0, _frame);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus ring is drawn on every paint, outside the cache, since it comes and goes with
    // focus.
    _focus->paintRing(p, frame, radius);
}

} // namespace karvo
