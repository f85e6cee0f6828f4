/*
 * Builds the settings page inside a scroll area: four preference sections arranged in two pairs, a
 * category list, and the reminder switches, each bound to a provider in AppContext. Controls send
 * their changes to the providers. The providers' changed signals run _applyPreferences,
 * _applyNotifications and _rebuildCategories, which copy provider state back into the controls.
 * Reminder switches and chips go through _startToggle, which saves the update and then reschedules
 * every reminder. The category rows are rebuilt from scratch on each change, and their buttons
 * open a CategoryDialog whose result goes to the category provider. Loading the notification
 * settings starts only on the first show.
 */
#include "screens/settings/settings_screen.h"

#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/app_switch.h"
#include "components/ui/flow_layout.h"
#include "components/ui/material_icons.h"
#include "components/ui/scroll_area.h"
#include "components/ui/section_card.h"
#include "components/ui/segmented_control.h"
#include "components/ui/ui_language.h"
#include "l10n/app_localizations.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/locale_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "screens/settings/category_dialog.h"
#include "screens/settings/settings_texts.h"
#include "services/notification_service.h"
#include "theme/theme.h"
#include "utils/category_utils.h"
#include "utils/color_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace karvo {

namespace {

constexpr int kRowHeight = 52;
constexpr int kRowPaddingH = 16;
constexpr int kBadgeSize = 28;
constexpr int kBadgeIconSize = 16;
// The content is capped at this width and centred by the holder's horizontal layout.
constexpr int kContentMaxWidth = 860;
constexpr double kRowTextSize = 15;

// The 28-px circle of a category row: its background colour with its icon in its title
// colour.
class CategoryBadge : public QWidget {
public:
    // The colours and icon are copied when the badge is made, so a badge never follows later
    // changes; the category rows are rebuilt instead.
    CategoryBadge(const TaskCategory &category, QWidget *parent)
        : QWidget(parent), _bg(category.colorBg), _fg(category.colorTitle),
          _icon(categoryIcon(category.iconName))
    {
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_bg);
        p.drawEllipse(QRectF(rect()));
        MaterialIcons::paint(p, QRectF(rect()), _icon, _fg, kBadgeIconSize);
    }

private:
    QColor _bg;
    QColor _fg;
    QString _icon;
};

// Sets the font and palette once. The theme handler in _build applies them again to every label
// named "rowLabel".
QLabel *rowLabel(const Theme &theme, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(theme.font(kRowTextSize));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, theme.colors().text);
    label->setPalette(p);
    return label;
}

// layout is an out-parameter that receives the row's horizontal layout, so the caller can fill it.
QWidget *paddedRow(QWidget *parent, QBoxLayout *&layout)
{
    auto *row = new QWidget(parent);
    row->setMinimumHeight(kRowHeight);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPaddingH, 8, kRowPaddingH, 8);
    layout->setSpacing(12);
    return row;
}

QWidget *controlRow(SegmentedControl *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(control);
    return row;
}

// Russian uses the "ru" localizations; every other language uses "en".
const AppLocalizations &l10nOf(const QWidget *view)
{
    return lookupAppLocalizations(uiLanguageOf(view) == UiLanguage::russian ? QStringLiteral("ru")
                                                                            : QStringLiteral("en"));
}

// The four colours come only from colorKey, while icon_name is the chosen icon. An edit can
// therefore store one preset's icon with another preset's colours.
OrderedJson categoryFields(const CategoryDialogResult &r)
{
    const QJsonObject colors = categoryColorsForIcon(r.colorKey);
    OrderedJson fields = OrderedJson::object();
    fields.insert(QStringLiteral("name"), r.name);
    fields.insert(QStringLiteral("icon_name"), r.iconName);
    for (const char *key : {"color_bg", "color_icon", "color_title", "color_sub"})
        fields.insert(QString::fromLatin1(key), colors.value(QLatin1String(key)));
    return fields;
}

} // namespace

SettingsScreen::SettingsScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("settingsScreen"));
    // The widgets must exist first, because every call after this writes into them.
    _build();
    _setTexts();
    _applyPreferences();
    _applyNotifications();
    _rebuildCategories();
    // Pairs the sections for the width at construction time; resizeEvent pairs them again.
    _applyPairs();

    const AppContext &c = _env.context;
    // Both the theme and the locale provider feed the same apply method, which sets all four
    // preference controls.
    connect(&c.theme, &ThemeProvider::changed, this, &SettingsScreen::_applyPreferences);
    connect(&c.locale, &LocaleProvider::changed, this, &SettingsScreen::_applyPreferences);
    connect(&c.settings, &SettingsProvider::changed, this, &SettingsScreen::_applyNotifications);
    connect(&c.categories, &CategoryProvider::changed, this, &SettingsScreen::_rebuildCategories);
}

SettingsScreen::~SettingsScreen() = default;

const SettingsTexts &SettingsScreen::_texts() const
{
    return SettingsTexts::of(uiLanguageOf(this));
}

void SettingsScreen::_build()
{
    const Theme &theme = _env.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 16, 16, 24);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kContentMaxWidth);
    centre->addWidget(content);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto section = [&](const char *name) {
        auto *s = new SettingsSection(QString(), theme, content);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    _appearance = section("appearanceSection");
    _language = section("languageSection");
    _textSize = section("textSizeSection");
    _menuSide = section("menuSideSection");
    _categories = section("categoriesSection");
    _notifications = section("notificationsSection");

    _themeControl = new SegmentedControl(theme);
    _themeControl->setObjectName(QStringLiteral("themeControl"));
    _themeControl->addSegment(QString(), QStringLiteral("light_mode"));
    _themeControl->addSegment(QString(), QStringLiteral("dark_mode"));
    _themeControl->addSegment(QString(), QStringLiteral("settings_brightness"));
    connect(_themeControl, &SegmentedControl::activated, this, [this](int index) {
        // The segment index maps in segment order to light, dark and system; _applyPreferences
        // maps back in the same order.
        static constexpr ThemePreference modes[] = {ThemePreference::light, ThemePreference::dark,
                                                    ThemePreference::system};
        _env.context.theme.setThemeMode(modes[index]);
    });
    _appearance->card()->addRow(controlRow(_themeControl, _appearance->card()));

    _languageControl = new SegmentedControl(theme);
    _languageControl->setObjectName(QStringLiteral("languageControl"));
    // Three segments without icons, labelled later by _setTexts.
    for (int i = 0; i < 3; ++i)
        _languageControl->addSegment(QString());
    connect(_languageControl, &SegmentedControl::activated, this, [this](int index) {
        // Segment 0 is automatic, with no fixed locale; 1 is Russian and 2 is English.
        static const std::optional<QString> codes[] = {std::nullopt, QStringLiteral("ru"),
                                                       QStringLiteral("en")};
        _env.context.locale.setLocale(codes[index]);
    });
    _language->card()->addRow(controlRow(_languageControl, _language->card()));

    _fontControl = new SegmentedControl(theme);
    _fontControl->setObjectName(QStringLiteral("fontScaleControl"));
    _fontControl->addSegment(QString(), QStringLiteral("text_decrease"));
    _fontControl->addSegment(QString(), QStringLiteral("text_fields"));
    _fontControl->addSegment(QString(), QStringLiteral("text_increase"));
    connect(_fontControl, &SegmentedControl::activated, this, [this](int index) {
        // The shown index is derived from ThemeProvider::textScale by _fontScaleIndex, not from
        // these keys.
        static const QString keys[] = {QStringLiteral("small"), QStringLiteral("medium"),
                                       QStringLiteral("large")};
        _env.context.theme.setFontScale(keys[index]);
    });
    _textSize->card()->addRow(controlRow(_fontControl, _textSize->card()));

    _menuControl = new SegmentedControl(theme);
    _menuControl->setObjectName(QStringLiteral("menuSideControl"));
    _menuControl->addSegment(QString(), QStringLiteral("format_indent_increase"));
    _menuControl->addSegment(QString(), QStringLiteral("format_indent_decrease"));
    connect(_menuControl, &SegmentedControl::activated, this,
            [this](int index) { _env.context.theme.setMenuSide(index == 1); });
    _menuSide->card()->addRow(controlRow(_menuControl, _menuSide->card()));

    // Each pair holds two sections side by side or stacked; _applyPairs switches the direction.
    for (int i = 0; i < 2; ++i) {
        _pairs[i] = new QBoxLayout(QBoxLayout::LeftToRight);
        _pairs[i]->setSpacing(16);
        column->addLayout(_pairs[i]);
    }
    _pairs[0]->addWidget(_appearance, 1);
    _pairs[0]->addWidget(_language, 1);
    _pairs[1]->addWidget(_textSize, 1);
    _pairs[1]->addWidget(_menuSide, 1);
    column->addWidget(_categories);
    column->addWidget(_notifications);
    column->addStretch(1);

    SectionCard *card = _notifications->card();
    // Each row gets a lambda that builds an update with only its own field set by a designated
    // initializer, so a click changes only that setting.
    card->addRow(_toggleRow(_before15, _before15Label,
                            [](bool on) { return NotificationSettingsUpdate{.before15min = on}; }));
    card->addRow(_toggleRow(_before30, _before30Label,
                            [](bool on) { return NotificationSettingsUpdate{.before30min = on}; }));
    card->addRow(_toggleRow(_before60, _before60Label,
                            [](bool on) { return NotificationSettingsUpdate{.before1hour = on}; }));
    card->addRow(_toggleRow(_onDueDay, _onDueDayLabel,
                            [](bool on) { return NotificationSettingsUpdate{.onDueDay = on}; }));
    card->addRow(_toggleRow(_atExactTime, _atExactTimeLabel,
                            [](bool on) { return NotificationSettingsUpdate{.atExactTime = on}; }));
    // The rows run: before 15, 30 and 60 minutes, on the due day, at the exact time, the repeat
    // chips, then Telegram.
    card->addRow(_repeatRow());
    card->addRow(_toggleRow(_telegram, _telegramLabel, [](bool on) {
        return NotificationSettingsUpdate{.telegramEnabled = on};
    }));
    _before15->setObjectName(QStringLiteral("before15Switch"));
    _before30->setObjectName(QStringLiteral("before30Switch"));
    _before60->setObjectName(QStringLiteral("before1hourSwitch"));
    _onDueDay->setObjectName(QStringLiteral("onDueDaySwitch"));
    _atExactTime->setObjectName(QStringLiteral("atExactTimeSwitch"));
    _telegram->setObjectName(QStringLiteral("telegramSwitch"));

    // Labels named "rowLabel" get the new font and colour. The categories are rebuilt because
    // their badges and name labels hold values from when they were made.
    connect(&theme, &Theme::changed, this, [this] {
        for (QLabel *l : findChildren<QLabel *>(QStringLiteral("rowLabel"))) {
            l->setFont(_env.theme.font(kRowTextSize));
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, _env.theme.colors().text);
            l->setPalette(p);
        }
        _rebuildCategories();
    });
}

// control and label are references to member pointers, and this function sets them to the new
// widgets.
QWidget *SettingsScreen::_toggleRow(AppSwitch *&control, QLabel *&label,
                                    std::function<NotificationSettingsUpdate(bool)> update)
{
    QBoxLayout *layout = nullptr;
    QWidget *row = paddedRow(this, layout);
    label = rowLabel(_env.theme, row);
    // The name lets the theme handler in _build find this label.
    label->setObjectName(QStringLiteral("rowLabel"));
    control = new AppSwitch(QString(), _env.theme, row);
    layout->addWidget(label, 1);
    layout->addWidget(control);
    // The buddy ties the label to its switch.
    label->setBuddy(control);
    connect(control, &AppSwitch::clicked, this, [this, update](bool checked) {
        // The switch shows the provider's value until the server's answer replaces it.
        _applyNotifications();
        // The switch's clicked value decides the new setting, even though the switch has just been
        // reset to the provider's value.
        _startToggle(update(checked));
    });
    return row;
}

QWidget *SettingsScreen::_repeatRow()
{
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(kRowPaddingH, 12, kRowPaddingH, 12);
    column->setSpacing(10);
    _repeatLabel = rowLabel(_env.theme, row);
    _repeatLabel->setObjectName(QStringLiteral("rowLabel"));
    column->addWidget(_repeatLabel);
    auto *chips = new QWidget(row);
    auto *flow = new FlowLayout(chips, 8, 8);
    // Chips are made in kRepeatChoices order, so chip i stands for kRepeatChoices[i]. A choice of
    // N minutes gets the object name repeatChipN.
    for (int minutes : kRepeatChoices) {
        auto *chip = new AppChip(QString(), _env.theme, chips);
        chip->setObjectName(QStringLiteral("repeatChip%1").arg(minutes));
        connect(chip, &AppChip::clicked, this, [this, minutes] {
            // Resets the chips to the provider's selection until the server's answer changes it.
            _applyNotifications();
            _startToggle(NotificationSettingsUpdate{.repeatIntervalMinutes = minutes});
        });
        flow->addWidget(chip);
        _repeatChips.append(chip);
    }
    column->addWidget(chips);
    return row;
}

void SettingsScreen::_setTexts()
{
    const SettingsTexts &t = _texts();
    _appearance->title()->setText(t.appearance);
    _language->title()->setText(t.language);
    _textSize->title()->setText(t.textSize);
    _menuSide->title()->setText(t.menuSide);
    _categories->title()->setText(t.categories);
    _notifications->title()->setText(t.notifications);
    _themeControl->setSegmentLabel(0, t.light);
    _themeControl->setSegmentLabel(1, t.dark);
    _themeControl->setSegmentLabel(2, t.system);
    _languageControl->setSegmentLabel(0, t.autoLanguage);
    _languageControl->setSegmentLabel(1, t.rus);
    _languageControl->setSegmentLabel(2, t.eng);
    _fontControl->setSegmentLabel(0, t.small);
    _fontControl->setSegmentLabel(1, t.medium);
    _fontControl->setSegmentLabel(2, t.large);
    _menuControl->setSegmentLabel(0, t.left);
    _menuControl->setSegmentLabel(1, t.right);
    // The six label and switch pairs are matched by index with the texts below, so both arrays
    // must stay in the same order.
    const std::pair<QLabel *, AppSwitch *> toggles[] = {
        {_before15Label, _before15},       {_before30Label, _before30},
        {_before60Label, _before60},       {_onDueDayLabel, _onDueDay},
        {_atExactTimeLabel, _atExactTime}, {_telegramLabel, _telegram}};
    const QString texts[] = {t.before15, t.before30,    t.before60,
                             t.onDueDay, t.atExactTime, t.telegram};
    for (int i = 0; i < 6; ++i) {
        toggles[i].first->setText(texts[i]);
        toggles[i].second->setAccessibleName(texts[i]);
    }
    _repeatLabel->setText(t.reminderRepeat);
    for (int i = 0; i < _repeatChips.size(); ++i)
        _repeatChips[i]->setText(t.repeatLabel(kRepeatChoices[i]));
}

bool SettingsScreen::isPaired() const
{
    // Both pairs always get the same direction, so the first one stands for both.
    return _pairs[0]->direction() == QBoxLayout::LeftToRight;
}

void SettingsScreen::_applyPairs()
{
    // Only a width strictly above kPairWidth puts the sections side by side; a width equal to it
    // stacks them.
    const QBoxLayout::Direction direction =
        width() > kPairWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    for (QBoxLayout *pair : _pairs) {
        if (pair->direction() != direction)
            pair->setDirection(direction);
        // Stacked sections use 20 px, the same as the column's spacing between sections.
        pair->setSpacing(direction == QBoxLayout::LeftToRight ? 16 : 20);
    }
}

int SettingsScreen::_fontScaleIndex(double factor)
{
    if (factor < 0.9)
        return 0;
    if (factor > 1.1)
        return 2;
    return 1;
}

QColor SettingsScreen::_hexToColor(const QString &text)
{
    const QColor color = colorFromHexText(text);
    // An invalid hex text becomes black.
    return color.isValid() ? color : swatch::black;
}

// The category stores colours, not a preset key, so the key is recovered by matching the
// background's RGBA against each preset. If no preset matches, the icon name is used, and "work"
// when there is none.
QString SettingsScreen::_findColorKeyByBg(const TaskCategory &category)
{
    const QRgb bg = category.colorBg.rgba();
    for (const QString &key : categoryPresetKeys()) {
        const QString hex = categoryColorsForIcon(key).value(QLatin1String("color_bg")).toString();
        if (_hexToColor(hex).rgba() == bg)
            return key;
    }
    return category.iconName.value_or(QStringLiteral("work"));
}

void SettingsScreen::_applyPreferences()
{
    const ThemeProvider &themes = _env.context.theme;
    switch (themes.themeMode()) {
    case ThemePreference::light:
        _themeControl->setCurrentIndex(0);
        break;
    case ThemePreference::dark:
        _themeControl->setCurrentIndex(1);
        break;
    case ThemePreference::system:
        _themeControl->setCurrentIndex(2);
        break;
    }
    const std::optional<QString> &code = _env.context.locale.locale();
    // No locale gives 0 and "ru" gives 1. "en" gives 2, and any other code passes -1.
    _languageControl->setCurrentIndex(!code                          ? 0
                                      : *code == QLatin1String("ru") ? 1
                                      : *code == QLatin1String("en") ? 2
                                                                     : -1);
    _fontControl->setCurrentIndex(_fontScaleIndex(ThemeProvider::textScale()));
    _menuControl->setCurrentIndex(themes.menuOnRight() ? 1 : 0);
}

NotificationSettings SettingsScreen::shownSettings() const
{
    // A default record holds the values shown before the settings are loaded.
    return _env.context.settings.settings().value_or(NotificationSettings{});
}

void SettingsScreen::_applyNotifications()
{
    const NotificationSettings s = shownSettings();
    _before15->setChecked(s.before15min);
    _before30->setChecked(s.before30min);
    _before60->setChecked(s.before1hour);
    _onDueDay->setChecked(s.onDueDay);
    _atExactTime->setChecked(s.atExactTime);
    _telegram->setChecked(s.telegramEnabled);
    for (int i = 0; i < _repeatChips.size(); ++i)
        _repeatChips[i]->setSelected(kRepeatChoices[i] == s.repeatIntervalMinutes);
}

void SettingsScreen::_rebuildCategories()
{
    SectionCard *card = _categories->card();
    // The rows are made anew. A control of theirs that has the focus (the opener of a
    // category dialog gets it back when the dialog closes, before the server's answer
    // rebuilds the list) hands it to the control in its place, not to the next in the chain.
    QList<QAbstractButton *> controls = _categoryControls;
    QWidget *focus = QApplication::focusWidget();
    // The focused widget's index among the old controls, or -1 when nothing has focus or the focus
    // is elsewhere. The old pointers are only compared here, never dereferenced.
    const qsizetype focused =
        focus ? controls.indexOf(qobject_cast<QAbstractButton *>(focus)) : qsizetype(-1);
    // The add button is always last, so focus on it stays on the new add button even when the
    // number of rows changes.
    const bool focusedAdd = focused >= 0 && focused == controls.size() - 1;
    // The old rows go away here; _categoryControls is refilled as the new rows are made.
    card->clearRows();
    _categoryControls.clear();
    for (const TaskCategory &category : _env.context.categories.categories())
        card->addRow(_categoryRow(category));
    card->addRow(_addCategoryButton());

    // Tab goes through the screen from top to bottom: the categories before the reminder
    // switches, although their rows are made after them.
    QWidget *anchor = _menuControl->segment(_menuControl->count() - 1);
    for (QAbstractButton *control : std::as_const(_categoryControls)) {
        QWidget::setTabOrder(anchor, control);
        anchor = control;
    }
    if (focused >= 0 && !_categoryControls.isEmpty()) {
        const qsizetype last = _categoryControls.size() - 1;
        QAbstractButton *next =
            focusedAdd ? _categoryControls.at(last) : _categoryControls.at(std::min(focused, last));
        next->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *SettingsScreen::_categoryRow(const TaskCategory &category)
{
    const SettingsTexts &t = _texts();
    QBoxLayout *layout = nullptr;
    QWidget *row = paddedRow(this, layout);
    row->setObjectName(QStringLiteral("categoryRow"));
    layout->addWidget(new CategoryBadge(category, row));
    auto *name = rowLabel(_env.theme, row);
    // The shown name is resolved through the localizations for the screen's language.
    name->setText(resolveCatName(&category, l10nOf(this)));
    layout->addWidget(name, 1);
    auto *edit = new AppButton(AppButton::Kind::text, t.editCategory, _env.theme, row);
    edit->setObjectName(QStringLiteral("editCategoryButton"));
    connect(edit, &AppButton::clicked, this,
            [this, category] { fireAndForget(_showEditCategoryDialog(category)); });
    layout->addWidget(edit);
    _categoryControls.append(edit);
    return row;
}

QWidget *SettingsScreen::_addCategoryButton()
{
    auto *button = new AppButton(AppButton::Kind::text, _texts().addCategory, _env.theme, this);
    button->setObjectName(QStringLiteral("addCategoryButton"));
    button->setIconName(QStringLiteral("add"));
    // The add button has the same height as a category row.
    button->setHeight(kRowHeight);
    connect(button, &AppButton::clicked, this, [this] { fireAndForget(_showAddCategoryDialog()); });
    _categoryControls.append(button);
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

void SettingsScreen::_startToggle(NotificationSettingsUpdate update)
{
    fireAndForget(_onToggle(update));
}

QCoro::Task<void> SettingsScreen::_onToggle(NotificationSettingsUpdate update)
{
    // The state objects outlive the screen; the reschedule runs even when it has gone.
    SettingsProvider &settings = _env.context.settings;
    TaskProvider &tasks = _env.context.tasks;
    NotificationService &notifications = _env.context.notifications;
    // Saves first, so the reschedule reads settings that already hold the update.
    co_await settings.updateNotificationSettings(update);
    co_await notifications.rescheduleAll(tasks.allTasks(), settings.settings());
}

QCoro::Task<void> SettingsScreen::_showAddCategoryDialog()
{
    // The provider reference is taken before the await. Afterwards the guard stops the work if the
    // screen is gone or the dialog closed without a result.
    QPointer<SettingsScreen> self(this);
    CategoryProvider &categories = _env.context.categories;
    const std::optional<CategoryDialogResult> result =
        co_await CategoryDialog::show(this, _env.theme, CategoryDialog::Mode::add, QString(),
                                      QStringLiteral("work"), QStringLiteral("work"));
    if (!self || !result)
        co_return;
    // Not awaited; the list is rebuilt when the category provider signals changed.
    fireAndForget(categories.createCategory(categoryFields(*result)));
}

QCoro::Task<void> SettingsScreen::_showEditCategoryDialog(TaskCategory category)
{
    QPointer<SettingsScreen> self(this);
    CategoryProvider &categories = _env.context.categories;
    // The dialog shows the same localized name as the row does.
    const QString name = resolveCatName(&category, l10nOf(this));
    const std::optional<CategoryDialogResult> result = co_await CategoryDialog::show(
        this, _env.theme, CategoryDialog::Mode::edit, name,
        category.iconName.value_or(QStringLiteral("work")), _findColorKeyByBg(category));
    if (!self || !result)
        co_return;
    // Remove deletes by the row's id; save sends the name, icon and four colours from the result.
    if (result->action == CategoryDialogResult::Action::remove)
        fireAndForget(categories.deleteCategory(category.id));
    else
        fireAndForget(categories.updateCategory(category.id, categoryFields(*result)));
}

void SettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The texts change, and the categories are rebuilt because their names and edit buttons
        // are made in the current language.
        _setTexts();
        _rebuildCategories();
    }
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pairs the sections again for the new width.
    _applyPairs();
}

void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loadStarted)
        return;
    // The flag is set before the timer, so later shows never queue another load.
    _loadStarted = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(_env.context.settings.loadSettings()); });
}

} // namespace karvo
