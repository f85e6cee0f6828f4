/*
 * The statistics screen builds its whole widget tree once: a header, a loading ring, an error view
 * and the content sections, all in one scrolling column. It then fetches the admin stats, fills
 * the user and content cards and rebuilds the account-type and sign-up rows. After that it loads
 * the activity of the chosen period, summing each figure into a card value and passing the
 * per-entry values on as the card's sparkline. The flags _loading, _error, _stats and
 * _activityLoading decide what is visible, and only _applyState turns them into visibility. Each
 * load takes a new request number, so a reply that a newer load has overtaken is dropped.
 */
#include "screens/stats/stats_screen.h"

#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/label_style.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_panel.h"
#include "components/ui/scroll_area.h"
#include "providers/fire_and_forget.h"
#include "screens/stats/stats_parts.h"
#include "services/api_service.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace karvo {

namespace {

// The screen's texts: Russian whatever the chosen language.
namespace Texts {
const QString title = QStringLiteral("Статистика");
const QString refresh = QStringLiteral("Обновить");
const QString retry = QStringLiteral("Повторить");
const QString users = QStringLiteral("Пользователи");
const QString total = QStringLiteral("Всего");
const QString newToday = QStringLiteral("Новых сегодня");
const QString week = QStringLiteral("За 7 дней");
const QString month = QStringLiteral("За 30 дней");
const QString activity = QStringLiteral("Активность");
const QString newUsers = QStringLiteral("Новых пользователей");
const QString active = QStringLiteral("Активных");
const QString tasksCreated = QStringLiteral("Задач создано");
const QString notesCreated = QStringLiteral("Записей создано");
const QString content = QStringLiteral("Контент");
const QString notes = QStringLiteral("Записей");
const QString byType = QStringLiteral("По типу аккаунта");
const QString anonymous = QStringLiteral("Без регистрации");
const QString credentials = QStringLiteral("Логин / пароль");
const QString apple = QStringLiteral("Apple ID");
const QString signups = QStringLiteral("Регистрации за 14 дней");
} // namespace Texts

const QColor kBlue = swatch::materialBlue;
const QColor kPurple = swatch::materialPurple;
const QColor kOrange = swatch::materialOrange;
const QColor kGreen = swatch::materialGreen;
const QColor kGrey = swatch::materialGrey;

// The activity figures: key, label, icon and colour.
struct ActivityFigure {
    // Indexed in step with _activityCards: card i is built from entry i, and _applyActivity reads
    // entry i's key for card i, so the two orders must stay the same.
    const char *key;
    // A reference to a Texts constant of this file, which lives as long as the array.
    const QString &label;
    const char *icon;
    QColor color;
};

const ActivityFigure kActivityFigures[] = {
    {"new_users", Texts::newUsers, "person_add_outlined", kBlue},
    {"active_users", Texts::active, "online_prediction", kGreen},
    {"tasks_created", Texts::tasksCreated, "task_alt", kPurple},
    {"notes_created", Texts::notesCreated, "edit_note", kOrange},
};

// A rounded card on the surface colour, holding rows.
class Panel : public RoundedPanel {
public:
    Panel(const Theme &theme, QWidget *parent) : RoundedPanel(parent), _theme(theme)
    {
        // The widget's own background is not filled behind the rounded fill.
        setAttribute(Qt::WA_TranslucentBackground);
        // The connection is tied to this panel, so it ends when the panel is deleted along with
        // its rows.
        connect(&theme, &Theme::changed, this, &Panel::_applyTheme);
        _applyTheme();
    }

private:
    void _applyTheme()
    {
        const StatsStyle style = StatsStyle::fromTheme(_theme);
        setFill(style.card);
        setRadius(style.cardRadius);
    }

    const Theme &_theme;
};

// Whole numbers below 1e15 in size print without a fraction, e.g. 42.0 gives "42". Anything else,
// such as 3.5, NaN or 2e15, goes through QString::number(double). The bound keeps the qint64
// conversion in range.
QString numberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value);
}

// Empties a layout item by item. Widgets are hidden at once but deleted only later, through the
// event loop, so a widget whose signal is being handled is not destroyed under it. Nested layouts
// are emptied first and then deleted with their item.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

StatsScreen::StatsScreen(ApiService &api, const Theme &theme, QWidget *parent)
    : QWidget(parent), _api(api), _theme(theme)
{
    setObjectName(QStringLiteral("statsScreen"));
    // The widgets must exist before _applyTheme styles them and _applyState reads them.
    // _applyTheme's call to _applyStats does nothing yet, because _stats is still empty.
    _build();
    connect(&_theme, &Theme::changed, this, &StatsScreen::_applyTheme);
    _applyTheme();
    _applyState();
    fireAndForget(_load());
}

StatsScreen::~StatsScreen() = default;

// --- Values ---------------------------------------------------------------------------------

QString StatsScreen::jsonText(const QJsonValue &value)
{
    // A number goes through numberText (5 gives "5"), a string is shown as it is, and null,
    // arrays, objects and missing values become a dash.
    switch (value.type()) {
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QStringLiteral("—");
    }
}

// Accepts a JSON number or a numeric string ("12" gives 12). Anything else, including "abc",
// counts as 0.
double StatsScreen::activityNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

// Goes through jsonText, so only values that print as whole numbers count: 7 or "7" give 7, while
// 7.5, "7.5", true or a missing value give 0.
qint64 StatsScreen::countOf(const QJsonValue &value)
{
    bool ok = false;
    const qint64 n = jsonText(value).toLongLong(&ok);
    return ok ? n : 0;
}

// The credentials colour comes from the theme, which is why the type rows are rebuilt on a theme
// change. Unknown types get grey.
QColor StatsScreen::_colorForType(const QString &type, const Theme &theme)
{
    if (type == QLatin1String("anonymous"))
        return kOrange;
    if (type == QLatin1String("credentials"))
        return theme.colors().accent;
    if (type == QLatin1String("apple"))
        return theme.colors().chartNeutral;
    return kGrey;
}

// --- Building -------------------------------------------------------------------------------

void StatsScreen::_build()
{
    // A default style: only its sizes are used here, and the colours are set later by _applyTheme.
    const StatsStyle style;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("statsScroll"));
    // A stop of its own for the keys that scroll it: named after the screen.
    _scroll->setAccessibleName(Texts::title);
    outer->addWidget(_scroll);

    // Has no parent until setWidget hands it to the scroll area.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.padding, style.padding / 2, style.padding, style.padding);
    layout->setSpacing(0);

    auto *header = new QWidget(column);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    _title = new QLabel(Texts::title, header);
    _title->setObjectName(QStringLiteral("statsTitle"));
    _refresh = new IconButton(QStringLiteral("refresh"), Texts::refresh, _theme, header);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    // Starts a fresh load. A load still in flight is then superseded through _loadRequest.
    connect(_refresh, &QAbstractButton::clicked, this, [this] { fireAndForget(_load()); });
    headerRow->addWidget(_title, 1);
    headerRow->addWidget(_refresh);
    layout->addWidget(header);
    layout->addSpacing(style.titleGap);

    _loadingBox = new QWidget(column);
    auto *loadingColumn = new QVBoxLayout(_loadingBox);
    // The ring sits 60 pixels below the header.
    loadingColumn->setContentsMargins(0, 60, 0, 0);
    _loadingRing = new ProgressRing(_theme, _loadingBox);
    loadingColumn->addWidget(_loadingRing, 0, Qt::AlignHCenter);
    layout->addWidget(_loadingBox);

    _errorView = new QWidget(column);
    _errorView->setObjectName(QStringLiteral("statsError"));
    auto *errorColumn = new QVBoxLayout(_errorView);
    errorColumn->setContentsMargins(0, 40, 0, 0);
    errorColumn->setSpacing(12);
    _errorIcon = new Icon(QStringLiteral("error_outline"), style.errorIconSize, _theme, _errorView);
    _errorLabel = new QLabel(_errorView);
    _errorLabel->setObjectName(QStringLiteral("statsErrorText"));
    // The message comes from an exception and is shown as plain text, not parsed as rich text.
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignHCenter);
    // Lets the message be selected and copied.
    _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _retry = new AppButton(AppButton::Kind::text, Texts::retry, _theme, _errorView);
    _retry->setObjectName(QStringLiteral("retryButton"));
    connect(_retry, &QAbstractButton::clicked, this, [this] { fireAndForget(_load()); });
    errorColumn->addWidget(_errorIcon, 0, Qt::AlignHCenter);
    errorColumn->addWidget(_errorLabel);
    errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    layout->addWidget(_errorView);

    // Built on its own and then re-parented into the column, after the loading and error views, so
    // all three share one place and _applyState shows one of them.
    _content = _buildContent();
    _content->setParent(column);
    layout->addWidget(_content);
    // Keeps the sections at the top when the viewport is taller than the content.
    layout->addStretch(1);

    _scroll->setWidget(column);
    // The window's background shows through (setWidget turns the fill on).
    column->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
}

QLabel *StatsScreen::_sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A title keeps its own height when the column has room to spare.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Kept so that _applyTheme can restyle every section title, including those inside the
    // sections that can be hidden.
    _sectionTitles.append(label);
    return label;
}

StatCard *StatsScreen::_card(const QString &label, const QString &iconName, const QColor &color,
                             QWidget *parent)
{
    return new StatCard(label, iconName, color, _theme, parent);
}

StatsGrid *StatsScreen::_statsGrid(const QList<StatCard *> &cards, QWidget *parent)
{
    QList<QWidget *> cells;
    for (StatCard *card : cards)
        cells.append(card);
    return new StatsGrid(cells, parent);
}

// Creates the four sections in order: users, activity, content, and the wrapped account-type and
// sign-up sections. The rows of the last two are left empty for _applyStats to fill. The cards are
// kept in lists whose order _applyStats and _applyActivity rely on.
QWidget *StatsScreen::_buildContent()
{
    const StatsStyle style;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("statsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds a gap above, the title, and a gap below.
    auto addTitle = [&](QWidget *holder, QVBoxLayout *into, const QString &text) {
        into->addSpacing(style.sectionGap);
        into->addWidget(_sectionTitle(text, holder));
        into->addSpacing(style.titleGap);
    };

    // Users.
    addTitle(content, column, Texts::users);
    // The order must match userKeys in _applyStats: total, new_today, new_week, new_month.
    _userCards = {
        _card(Texts::total, QStringLiteral("people_outline"), _theme.colors().accent, content),
        _card(Texts::newToday, QStringLiteral("person_add_outlined"), kBlue, content),
        _card(Texts::week, QStringLiteral("calendar_view_week"), kPurple, content),
        _card(Texts::month, QStringLiteral("calendar_month"), kOrange, content)};
    column->addWidget(_statsGrid(_userCards, content));

    // Activity, with the period chips at the end of its title row.
    column->addSpacing(style.sectionGap);
    auto *activityRow = new QHBoxLayout;
    activityRow->setContentsMargins(0, 0, 0, 0);
    activityRow->addWidget(_sectionTitle(Texts::activity, content), 1);
    _periodSelector = new PeriodSelector(_theme, content);
    // The selector only shows the screen's _period; choosePeriod changes the period.
    _periodSelector->setPeriod(_period);
    connect(_periodSelector, &PeriodSelector::chosen, this, &StatsScreen::choosePeriod);
    activityRow->addWidget(_periodSelector);
    column->addLayout(activityRow);
    column->addSpacing(style.titleGap);
    // Takes the grid's place while activity loads (see _applyState).
    _activityRingBox = new QWidget(content);
    auto *ringColumn = new QVBoxLayout(_activityRingBox);
    ringColumn->setContentsMargins(0, 12, 0, 12);
    _activityRing = new ProgressRing(_theme, _activityRingBox);
    // A smaller ring for inside the section: 20 pixels across with a stroke of 2.
    _activityRing->setStyleFunction([](const Theme &t) {
        ProgressRingStyle s = ProgressRingStyle::fromTheme(t);
        s.diameter = StatsStyle().activityRingDiameter;
        s.strokeWidth = 2;
        return s;
    });
    ringColumn->addWidget(_activityRing, 0, Qt::AlignHCenter);
    column->addWidget(_activityRingBox);
    for (const ActivityFigure &f : kActivityFigures)
        _activityCards.append(_card(f.label, QString::fromLatin1(f.icon), f.color, content));
    _activityGrid = _statsGrid(_activityCards, content);
    column->addWidget(_activityGrid);

    // Content.
    addTitle(content, column, Texts::content);
    // _applyStats fills these by index: 0 gets total_tasks and 1 gets total_notes.
    _contentCards = {_card(Texts::tasksCreated, QStringLiteral("task_alt"), kBlue, content),
                     _card(Texts::notes, QStringLiteral("edit_note"), kPurple, content)};
    column->addWidget(_statsGrid(_contentCards, content));

    // Accounts by type.
    _byTypeSection = new QWidget(content);
    _byTypeSection->setObjectName(QStringLiteral("byTypeSection"));
    auto *typeColumn = new QVBoxLayout(_byTypeSection);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->setSpacing(0);
    addTitle(_byTypeSection, typeColumn, Texts::byType);
    _byTypeCard = new Panel(_theme, _byTypeSection);
    auto *typeRows = new QVBoxLayout(_byTypeCard);
    // Padding of cardPadding + 2, that is 14 pixels, on every side.
    typeRows->setContentsMargins(style.cardPadding + 2, style.cardPadding + 2,
                                 style.cardPadding + 2, style.cardPadding + 2);
    typeRows->setSpacing(style.typeRowGap);
    typeColumn->addWidget(_byTypeCard);
    column->addWidget(_byTypeSection);

    // Sign-ups of the last 14 days.
    _signupsSection = new QWidget(content);
    _signupsSection->setObjectName(QStringLiteral("signupsSection"));
    auto *signupColumn = new QVBoxLayout(_signupsSection);
    signupColumn->setContentsMargins(0, 0, 0, 0);
    signupColumn->setSpacing(0);
    addTitle(_signupsSection, signupColumn, Texts::signups);
    _signupsCard = new Panel(_theme, _signupsSection);
    auto *signupRows = new QVBoxLayout(_signupsCard);
    signupRows->setContentsMargins(style.cardPadding + 2, style.cardPadding + 2,
                                   style.cardPadding + 2, style.cardPadding + 2);
    signupRows->setSpacing(style.signupRowGap);
    signupColumn->addWidget(_signupsCard);
    column->addWidget(_signupsSection);
    return content;
}

void StatsScreen::_applyTheme()
{
    const StatsStyle style = StatsStyle::fromTheme(_theme);
    setLabelStyle(_title, _theme.font(style.titleSize, style.titleWeight), style.text);
    for (QLabel *label : std::as_const(_sectionTitles))
        setLabelStyle(label, _theme.font(style.sectionTitleSize, style.sectionTitleWeight),
                      style.text);
    setLabelStyle(_errorLabel, _theme.font(style.errorSize), style.error);
    _errorIcon->setColor(style.error);
    // The accent of the total card follows the theme.
    if (!_userCards.isEmpty())
        _userCards.first()->setColor(_theme.colors().accent);
    // Rows carry theme fonts and the accent colour: make them again.
    _applyStats();
}

// --- State ----------------------------------------------------------------------------------

void StatsScreen::_applyState()
{
    // Loading shows only the ring. A failed load shows only the error view. The content shows only
    // once a load has succeeded, with no error and no load under way. A failed reload therefore
    // hides content from an earlier success without dropping _stats.
    _loadingBox->setVisible(_loading);
    _errorView->setVisible(!_loading && _error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    _content->setVisible(!_loading && !_error && _stats.has_value());
    // The activity ring and grid swap independently of the main state, inside the content.
    _activityRingBox->setVisible(_activityLoading);
    _activityGrid->setVisible(!_activityLoading);
}

void StatsScreen::_applyStats()
{
    // Nothing to show before the first successful load.
    if (!_stats)
        return;
    const QJsonObject users = _stats->value(QLatin1String("users")).toObject();
    const QJsonObject content = _stats->value(QLatin1String("content")).toObject();
    const char *userKeys[] = {"total", "new_today", "new_week", "new_month"};
    // Bound by the four user cards, which match the four keys.
    for (int i = 0; i < _userCards.size(); ++i)
        _userCards[i]->setValue(jsonText(users.value(QLatin1String(userKeys[i]))));
    _contentCards[0]->setValue(jsonText(content.value(QLatin1String("total_tasks"))));
    _contentCards[1]->setValue(jsonText(content.value(QLatin1String("total_notes"))));

    const QJsonArray byType = users.value(QLatin1String("by_type")).toArray();
    // The rows are rebuilt even when the list is empty, so rows from an earlier load are removed.
    _byTypeSection->setVisible(!byType.isEmpty());
    // The total is read as a number (a numeric string also counts), and each bar shows count ÷
    // total, e.g. 50 of 200 gives 0.25.
    _buildTypeRows(byType, activityNumber(users.value(QLatin1String("total"))));
    const QJsonArray signups = users.value(QLatin1String("daily_signups")).toArray();
    _signupsSection->setVisible(!signups.isEmpty());
    _buildSignupRows(signups);
}

// Recreates every type row from the array with fresh theme fonts and colours, and records each
// row's colour, icon, label, count and bar in _typeRows.
void StatsScreen::_buildTypeRows(const QJsonArray &byType, double total)
{
    const StatsStyle style = StatsStyle::fromTheme(_theme);
    QLayout *rows = _byTypeCard->layout();
    clearLayout(rows);
    // The old TypeRow entries point at bars that clearLayout has scheduled for deletion, so they
    // are dropped too.
    _typeRows.clear();
    for (const QJsonValue &entry : byType) {
        const QJsonObject o = entry.toObject();
        const QString type = o.value(QLatin1String("type")).toString();
        const qint64 count = countOf(o.value(QLatin1String("count")));
        TypeRow row;
        row.color = _colorForType(type, _theme);
        if (type == QLatin1String("anonymous")) {
            row.iconName = QStringLiteral("person_outline");
            row.label = Texts::anonymous;
        } else if (type == QLatin1String("credentials")) {
            row.iconName = QStringLiteral("lock_outline");
            row.label = Texts::credentials;
        } else if (type == QLatin1String("apple")) {
            row.iconName = QStringLiteral("apple");
            row.label = Texts::apple;
        } else {
            row.iconName = QStringLiteral("help_outline");
            // An unknown type is shown by its raw key, with a help icon.
            row.label = type;
        }
        row.count = QString::number(count);

        auto *item = new QWidget(_byTypeCard);
        item->setAccessibleName(row.label);
        item->setAccessibleDescription(row.count);
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(style.typeBarGap);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new Icon(row.iconName, style.typeIconSize, _theme, item);
        icon->setColor(row.color);
        auto *label = new QLabel(row.label, item);
        label->setTextFormat(Qt::PlainText);
        setLabelStyle(label, _theme.font(style.rowTextSize), style.text);
        auto *number = new QLabel(row.count, item);
        setLabelStyle(number, _theme.font(style.rowTextSize, 700), style.text);
        line->addWidget(icon);
        line->addWidget(label, 1);
        line->addWidget(number);
        itemColumn->addLayout(line);
        row.bar = new StatBar(style.typeBarHeight, row.color, _theme, item);
        // A total below 1 gives an empty bar instead of a division by zero or by a fraction.
        row.bar->setFraction(total < 1 ? 0 : double(count) / total);
        itemColumn->addWidget(row.bar);
        rows->addWidget(item);
        _typeRows.append(row);
    }
}

// Recreates one row per day: the day, a bar scaled to the busiest day, and the count. Two passes
// are needed, because the largest count must be known before any bar is sized.
void StatsScreen::_buildSignupRows(const QJsonArray &signups)
{
    const StatsStyle style = StatsStyle::fromTheme(_theme);
    QLayout *rows = _signupsCard->layout();
    clearLayout(rows);
    _signupRows.clear();
    qint64 largest = 0;
    for (const QJsonValue &entry : signups)
        largest = std::max(largest, countOf(entry.toObject().value(QLatin1String("count"))));
    for (const QJsonValue &entry : signups) {
        const QJsonObject o = entry.toObject();
        const qint64 count = countOf(o.value(QLatin1String("count")));
        SignupRow row;
        // A day that is not a string shows as a number or as a dash.
        row.day = jsonText(o.value(QLatin1String("day")));
        row.count = QString::number(count);

        auto *item = new QWidget(_signupsCard);
        item->setAccessibleName(row.day);
        item->setAccessibleDescription(row.count);
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(style.rowGap);
        auto *day = new QLabel(row.day, item);
        day->setTextFormat(Qt::PlainText);
        // Fixed widths for the day and count line the bars up in one column.
        day->setFixedWidth(style.signupDayWidth);
        setLabelStyle(day, _theme.font(style.smallSize), style.secondary);
        row.bar = new StatBar(style.signupBarHeight, style.accent, _theme, item);
        // Counts 3, 6 and 0 give 0.5, 1 and 0. If every count is 0, every bar stays empty.
        row.bar->setFraction(largest < 1 ? 0 : double(count) / double(largest));
        auto *number = new QLabel(row.count, item);
        number->setFixedWidth(style.signupCountWidth);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setLabelStyle(number, _theme.font(style.smallSize), style.text);
        line->addWidget(day);
        line->addWidget(row.bar, 1);
        line->addWidget(number);
        rows->addWidget(item);
        _signupRows.append(row);
    }
}

// For each card, builds one value per activity entry, in list order, and shows their sum. For
// example, entries holding 2, "3" and nothing for new_users give values [2, 3, 0] and the value
// "5". Fewer than two entries leave the sparkline undrawn.
void StatsScreen::_applyActivity()
{
    for (int i = 0; i < _activityCards.size(); ++i) {
        const QLatin1String key(kActivityFigures[i].key);
        QList<double> values;
        double sum = 0;
        for (const QJsonObject &entry : std::as_const(_activity)) {
            const double v = activityNumber(entry.value(key));
            values.append(v);
            sum += v;
        }
        _activityCards[i]->setValue(numberText(sum));
        _activityCards[i]->setSparkline(values);
    }
}

// --- Loading --------------------------------------------------------------------------------

QCoro::Task<void> StatsScreen::_load()
{
    // The QPointer tells whether the screen was destroyed during the await, and the request number
    // tells whether a later _load has started since.
    QPointer<StatsScreen> self(this);
    const int request = ++_loadRequest;
    _loading = true;
    _error.reset();
    _applyState();
    try {
        QJsonObject stats = co_await _api.getAdminStats();
        // A stale or orphaned reply changes nothing; the newer load owns the state.
        if (!self || request != _loadRequest)
            co_return;
        _stats = std::move(stats);
        _loading = false;
        _applyStats();
        _applyState();
        // Activity is loaded only after stats arrive, and it is loaded again after every
        // successful stats load.
        fireAndForget(_loadActivity());
    } catch (const std::exception &e) {
        if (!self || request != _loadRequest)
            co_return;
        // The previous _stats stays, but _applyState hides the content while _error is set.
        _error = QString::fromUtf8(e.what());
        _loading = false;
        _applyState();
    }
}

QCoro::Task<void> StatsScreen::_loadActivity()
{
    QPointer<StatsScreen> self(this);
    // A separate counter, so a period change overtakes an earlier activity load without touching
    // the stats load.
    const int request = ++_activityRequest;
    _activityLoading = true;
    _applyState();
    try {
        // The period is read when the request starts. A later choosePeriod starts a new request,
        // which makes this one stale.
        QList<QJsonObject> list = co_await _api.getAdminActivity(_period);
        if (!self || request != _activityRequest)
            co_return;
        _activity = std::move(list);
        _applyActivity();
    } catch (const std::exception &) {
        if (!self || request != _activityRequest)
            co_return;
        // The previous activity stays.
    }
    // Reached after a success or a failure that is still current. Stale replies returned earlier
    // and leave the loading flag to the newer request.
    _activityLoading = false;
    _applyState();
}

void StatsScreen::choosePeriod(const QString &key)
{
    // The screen holds the period, and the selector only mirrors it. Activity reloads even when
    // the same key is chosen again.
    _period = key;
    _periodSelector->setPeriod(key);
    fireAndForget(_loadActivity());
}

} // namespace karvo
