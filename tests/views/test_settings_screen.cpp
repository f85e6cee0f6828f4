// The settings section against the scriptable loopback server.
#include "screen_checks.h"
#include "view_env.h"

#include "theme/theme.h"

#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/app_switch.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "components/ui/section_card.h"
#include "components/ui/segmented_control.h"
#include "screens/settings/category_dialog.h"
#include "screens/settings/settings_screen.h"
#include "utils/category_utils.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

using namespace karvo;
using namespace karvo::test;

namespace {

// Server notification settings with fixed defaults. The given fields override single keys, so a
// test states only what differs.
QJsonObject settingsJson(JsonFields fields = {})
{
    return withFields({{"id", "ns1"},
                       {"user_id", "u1"},
                       {"before_15min", true},
                       {"before_30min", true},
                       {"before_1hour", false},
                       {"on_due_day", false},
                       {"at_exact_time", false},
                       {"repeat_interval_minutes", 0},
                       {"telegram_enabled", true}},
                      fields);
}

// A category with a chosen background colour and icon. A null icon leaves icon_name empty, which
// the colour fallback case without an icon uses.
QJsonObject categoryWith(const QString &id, const QString &name, const QString &bg,
                         const QJsonValue &icon)
{
    return withFields(categoryJson(id, name), {{"color_bg", bg}, {"icon_name", icon}});
}

// The background colour of the named preset, used to build categories that match or differ from a
// preset.
QString presetBg(const QString &key)
{
    return categoryColorsForIcon(key).value(QLatin1String("color_bg")).toString();
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

    Theme theme;
    // Shell environment, the top window and the screen under test. All three are rebuilt by
    // start() and dropped in cleanup().
    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QWidget> window;
    // Owned by window through the Qt parent, so it must not be used after window is reset.
    SettingsScreen *screen = nullptr;

    // Scripts the categories reply and, only when given, the settings reply. Without one, the
    // settings load has no scripted answer, and the failed-load test relies on that. The token is
    // stored before any load so the requests are sent with it.
    bool start(int width = 900, QList<QJsonObject> categories = {}, const QByteArray &settings = {})
    {
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        QJsonArray list;
        for (const QJsonObject &c : categories)
            list.append(c);
        s->env.reply("GET", "/api/categories", QJsonDocument(list).toJson(QJsonDocument::Compact));
        if (!settings.isEmpty())
            s->env.reply("GET", "/api/notification-settings", settings);
        s->storeToken();
        run(s->categories->loadCategories());
        // Forces light mode so the theme control starts at segment 0.
        s->theme->setThemeMode(ThemePreference::light);
        window = std::make_unique<QWidget>();
        themeWindow(window.get(), theme);
        window->resize(width, 900);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        // The screen is a child of the window, so the window deletes it.
        screen = new SettingsScreen(env, window.get());
        screen->resize(window->size());
        window->show();
        // Returns whether the window was exposed, so tests can fail early with QVERIFY(start()).
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Looks a widget up by object name anywhere under the window, including open dialogs parented
    // there.
    template <typename T> T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    // Null once the dialog has closed and been deleted, which the QTRY_VERIFY(!dialog()) waits
    // depend on.
    CategoryDialog *dialog() const { return window->findChild<CategoryDialog *>(); }
    // The shown buttons of a name: a rebuilt list keeps its old rows, hidden, until they are
    // deleted, and shows its new ones from the event loop.
    QList<AppButton *> shownButtons(const QString &name) const
    {
        QList<AppButton *> shown;
        for (AppButton *b : window->findChildren<AppButton *>(name))
            if (b->isVisible())
                shown.append(b);
        return shown;
    }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const
    {
        return s->env.requestsTo(method, path);
    }
    // Saves a grab only when a screenshot directory is configured; otherwise it does nothing.
    void shoot(const QString &name)
    {
        const QString dir = screenshotDir();
        if (!dir.isEmpty())
            window->grab().save(dir + QStringLiteral("/settings_") + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    // The window goes first because the screen it owns uses the shell's context. The shared theme
    // is set back to light because the screenshot rows turn it dark.
    void cleanup()
    {
        window.reset();
        screen = nullptr;
        s.reset();
        theme.setDark(false);
    }

    // The two sections of each of the first two groups pair up only above 600 px.
    void pairs_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("paired");
        // The limit is strict: at 600 px the sections stack, and from 601 px they pair.
        QTest::newRow("600 stacks") << 600 << false;
        QTest::newRow("601 pairs") << 601 << true;
        QTest::newRow("narrow") << 360 << false;
    }
    void pairs()
    {
        QFETCH(int, width);
        QFETCH(bool, paired);
        QVERIFY(start(width));
        QCOMPARE(screen->isPaired(), paired);
        auto *appearance = find<QWidget>(QStringLiteral("appearanceSection"));
        auto *language = find<QWidget>(QStringLiteral("languageSection"));
        // Positions only settle after layout, so the comparison waits for a real height. Equal y
        // values mean the two sections sit side by side.
        QTRY_VERIFY(appearance->height() > 0);
        QTRY_COMPARE(appearance->y() == language->y(), paired);
        // Narrowed afterwards, the pair stacks again.
        screen->resize(paired ? 600 : 601, 900);
        QCOMPARE(screen->isPaired(), !paired);
    }

    void fontScaleSegment_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("segment");
        // Traced through the rows: below 0.9 gives segment 0, 0.9 to 1.1 inclusive gives 1, and
        // anything above 1.1 gives 2.
        QTest::newRow("0.85") << 0.85 << 0;
        QTest::newRow("0.89") << 0.89 << 0;
        QTest::newRow("exactly 0.9") << 0.9 << 1;
        QTest::newRow("1.0") << 1.0 << 1;
        QTest::newRow("exactly 1.1") << 1.1 << 1;
        QTest::newRow("1.11") << 1.11 << 2;
        QTest::newRow("1.2") << 1.2 << 2;
    }
    void fontScaleSegment()
    {
        QFETCH(double, factor);
        QFETCH(int, segment);
        QCOMPARE(SettingsScreen::_fontScaleIndex(factor), segment);
    }

    // Every segment acts at once through the preference state, and the control follows it.
    void segmentsActAtOnce()
    {
        QVERIFY(start());
        auto *themes = find<SegmentedControl>(QStringLiteral("themeControl"));
        auto *languages = find<SegmentedControl>(QStringLiteral("languageControl"));
        auto *sizes = find<SegmentedControl>(QStringLiteral("fontScaleControl"));
        auto *sides = find<SegmentedControl>(QStringLiteral("menuSideControl"));
        // Index 0 here is light, because start() forces the light mode.
        QCOMPARE(themes->currentIndex(), 0);
        QCOMPARE(languages->currentIndex(), 0); // no language chosen: Auto

        QTest::mouseClick(themes->segment(1), Qt::LeftButton);
        QCOMPARE(s->theme->themeMode(), ThemePreference::dark);
        QTest::mouseClick(themes->segment(2), Qt::LeftButton);
        QCOMPARE(s->theme->themeMode(), ThemePreference::system);

        QTest::mouseClick(languages->segment(1), Qt::LeftButton);
        QCOMPARE(s->locale->locale(), std::optional<QString>(QStringLiteral("ru")));
        QTest::mouseClick(languages->segment(0), Qt::LeftButton);
        QVERIFY(!s->locale->locale());

        QTest::mouseClick(sizes->segment(2), Qt::LeftButton);
        // Segment 2 sets the largest text scale, 1.2, and segment 0 the smallest, 0.85.
        QCOMPARE(ThemeProvider::textScale(), 1.2);
        QTest::mouseClick(sizes->segment(0), Qt::LeftButton);
        QCOMPARE(ThemeProvider::textScale(), 0.85);
        QCOMPARE(sizes->currentIndex(), 0);
        // A change made outside the control moves the control too, "medium" mapping to segment 1.
        s->theme->setFontScale(QStringLiteral("medium"));
        QCOMPARE(sizes->currentIndex(), 1);

        QTest::mouseClick(sides->segment(1), Qt::LeftButton);
        QVERIFY(s->theme->menuOnRight());
        // Likewise, setting the menu back to the left from code returns the side control to
        // segment 0.
        s->theme->setMenuSide(false);
        QCOMPARE(sides->currentIndex(), 0);
    }

    // Before the settings arrive the switches show the defaults; then the server's values.
    void remindersDefaultsThenLoaded()
    {
        // The server's answer differs from the defaults in three places, so the switch from
        // defaults to loaded values can be seen.
        QVERIFY(start(900, {},
                      json(settingsJson({{"before_15min", false},
                                         {"at_exact_time", true},
                                         {"repeat_interval_minutes", 60}}))));
        auto on = [this](const char *name) {
            return find<AppSwitch>(QString::fromLatin1(name))->isChecked();
        };
        // The load starts after the first frame: what shows first are the defaults.
        if (!s->settings->settings()) {
            QVERIFY(on("before15Switch"));
            QVERIFY(on("before30Switch"));
            QVERIFY(!on("before1hourSwitch"));
            QVERIFY(!on("onDueDaySwitch"));
            QVERIFY(!on("atExactTimeSwitch"));
            QVERIFY(on("telegramSwitch"));
            QVERIFY(find<AppChip>(QStringLiteral("repeatChip0"))->isSelected());
        }
        QTRY_VERIFY(s->settings->settings().has_value());
        QVERIFY(!on("before15Switch"));
        QVERIFY(on("atExactTimeSwitch"));
        QVERIFY(find<AppChip>(QStringLiteral("repeatChip60"))->isSelected());
        QVERIFY(!find<AppChip>(QStringLiteral("repeatChip0"))->isSelected());
        // Exactly one settings request, so showing the section does not fetch twice.
        QCOMPARE(requests("GET", "/api/notification-settings").size(), 1);
    }

    // A failed load leaves the defaults on screen.
    void defaultsAfterFailedLoad()
    {
        QVERIFY(start());
        // Waits until the request has gone out, then gives the failed answer time to be handled.
        QTRY_COMPARE(requests("GET", "/api/notification-settings").size(), 1);
        QTest::qWait(50);
        QVERIFY(!s->settings->settings());
        QVERIFY(find<AppSwitch>(QStringLiteral("before15Switch"))->isChecked());
        QVERIFY(find<AppSwitch>(QStringLiteral("telegramSwitch"))->isChecked());
        QVERIFY(!find<AppSwitch>(QStringLiteral("before1hourSwitch"))->isChecked());
        QVERIFY(find<AppChip>(QStringLiteral("repeatChip0"))->isSelected());
    }

    void repeatChipTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("en 60") << "en" << 60 << "Every hour";
        QTest::newRow("en 0") << "en" << 0 << "No repeat";
        QTest::newRow("en 5") << "en" << 5 << "Every 5 min";
        QTest::newRow("ru 60") << "ru" << 60 << "Каждый час";
        QTest::newRow("ru 30") << "ru" << 30 << "Каждые 30 мин";
    }
    void repeatChipTexts()
    {
        QFETCH(QString, language);
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QVERIFY(start());
        // Changing the window locale retranslates the chips. Each chip is named after its minutes,
        // for example repeatChip60.
        window->setLocale(QLocale(language));
        auto *chip = find<AppChip>(QStringLiteral("repeatChip%1").arg(minutes));
        QCOMPARE(chip->text(), text);
        QCOMPARE(chip->accessibleName(), text);
    }

    // A switch sends exactly its own key; the reminders are then rescheduled from the
    // settings the server answered with, and the switch shows the answer.
    void oneKeyPerToggleThenReschedule()
    {
        QVERIFY(start(900, {}, json(settingsJson())));
        QTRY_VERIFY(s->settings->settings().has_value());
        // Notifications are initialised so the rescheduling after the update has a service to
        // fill.
        run(s->notifications->init());
        // A task due in 2030 at 10:00, far enough ahead that its reminders are scheduled. Its task
        // number is read back to work out the expected notification id.
        s->env.reply("GET", "/api/tasks",
                     json({taskJson("t1", "2030-06-03", {{"time_from", "10:00"}})}));
        run(s->tasks->loadAllTasks());
        QCOMPARE(s->tasks->allTasks().size(), 1);
        const int taskNumber = s->tasks->allTasks().first().taskNumber;
        s->env.reply("PUT", "/api/notification-settings",
                     json(settingsJson({{"before_1hour", true}})));

        auto *hour = find<AppSwitch>(QStringLiteral("before1hourSwitch"));
        QVERIFY(clickVisible(hour));
        QTRY_COMPARE(requests("PUT", "/api/notification-settings").size(), 1);
        const QJsonObject body = requests("PUT", "/api/notification-settings").first().jsonBody();
        // The body holds only the toggled key, not the whole settings object.
        QCOMPARE(body, QJsonObject({{"before_1hour", true}}));
        QTRY_VERIFY(hour->isChecked());
        // The id of the one-hour reminder for this task. The pending list is polled until a
        // notification with that id appears, which shows the rescheduling used the server's
        // answer.
        const std::optional<int> hourId =
            NotificationService::notificationId(taskNumber, NotificationService::before1hour);
        auto scheduled = [&] {
            const QList<NotificationService::Pending> pending = s->notifications->pending();
            return std::any_of(pending.cbegin(), pending.cend(),
                               [&](const NotificationService::Pending &p) {
                                   return p.notification.id == *hourId;
                               });
        };
        QTRY_VERIFY(scheduled());

        // A chip sends its minutes, also when it is the selected one already.
        s->env.server.clearRequests();
        // Chip 0 is already selected by the default settings, yet clicking it must still send its
        // value.
        QVERIFY(clickVisible(find<AppChip>(QStringLiteral("repeatChip0"))));
        QTRY_COMPARE(requests("PUT", "/api/notification-settings").size(), 1);
        QCOMPARE(requests("PUT", "/api/notification-settings").first().jsonBody(),
                 QJsonObject({{"repeat_interval_minutes", 0}}));
    }

    // A failed update keeps the previous value on the switch; the reminders are still
    // rescheduled (from the previous settings).
    void failedToggleKeepsValue()
    {
        QVERIFY(start(900, {}, json(settingsJson())));
        QTRY_VERIFY(s->settings->settings().has_value());
        // Every settings update answers 500.
        s->env.reply("PUT", "/api/notification-settings", R"({"error":"boom"})", 500);
        auto *telegram = find<AppSwitch>(QStringLiteral("telegramSwitch"));
        QVERIFY(clickVisible(telegram));
        QVERIFY(telegram->isChecked()); // shows the provider's value meanwhile
        QTRY_COMPARE(requests("PUT", "/api/notification-settings").size(), 1);
        // The request asks for the switch's new state, the opposite of what it shows.
        QCOMPARE(requests("PUT", "/api/notification-settings").first().jsonBody(),
                 QJsonObject({{"telegram_enabled", false}}));
        // After the error has been handled, the switch still shows the old value.
        QTest::qWait(50);
        QVERIFY(telegram->isChecked());
    }

    // Add dialog: an icon also chooses its colour; a colour afterwards keeps the icon; a blank
    // name keeps the dialog open.
    void addDialog()
    {
        QVERIFY(start());
        s->env.reply("POST", "/api/categories", json(categoryJson("c9", "Gym")));
        QVERIFY(clickVisible(find<AppButton>(QStringLiteral("addCategoryButton"))));
        QTRY_VERIFY(dialog());
        CategoryDialog *d = dialog();
        // Every swatch shows whole without scrolling, on the dialog's own background.
        QTRY_VERIFY(d->swatch(QStringLiteral("code"))->isVisible());
        QApplication::processEvents();
        for (const QString &key : categoryPresetKeys()) {
            CircleOption *swatch = d->swatch(key);
            // A visible region equal to the whole rect means no part of the swatch is clipped.
            QVERIFY2(swatch->visibleRegion().boundingRect() == swatch->rect(), qPrintable(key));
            // The swatch's grandparent paints no background of its own, so the dialog's background
            // shows through.
            QVERIFY(!swatch->parentWidget()->parentWidget()->autoFillBackground());
        }
        // A new category starts with the "work" icon and colour.
        QCOMPARE(d->iconName(), QStringLiteral("work"));
        QCOMPARE(d->colorKey(), QStringLiteral("work"));
        QVERIFY(d->iconOption(QStringLiteral("work"))->isChecked());

        // Choosing an icon also chooses its preset colour, while choosing a colour afterwards
        // leaves the icon alone.
        QVERIFY(clickVisible(d->iconOption(QStringLiteral("health"))));
        QCOMPARE(d->iconName(), QStringLiteral("health"));
        QCOMPARE(d->colorKey(), QStringLiteral("health"));
        QVERIFY(d->swatch(QStringLiteral("health"))->isChecked());
        QVERIFY(clickVisible(d->swatch(QStringLiteral("music"))));
        QCOMPARE(d->iconName(), QStringLiteral("health"));
        QCOMPARE(d->colorKey(), QStringLiteral("music"));
        QVERIFY(!d->swatch(QStringLiteral("health"))->isChecked());
        shoot(QStringLiteral("add_dialog_light"));

        // A name of spaces only counts as blank: no request is sent and the dialog stays open.
        QTest::keyClicks(d->nameInput()->lineEdit(), QStringLiteral("   "));
        QVERIFY(clickVisible(d->submitButton()));
        QTest::qWait(20);
        QVERIFY(dialog());
        QCOMPARE(requests("POST", "/api/categories").size(), 0);

        // The name is trimmed before sending, so "  Gym " goes out as "Gym".
        d->nameInput()->setText(QStringLiteral("  Gym "));
        QVERIFY(clickVisible(d->submitButton()));
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(requests("POST", "/api/categories").size(), 1);
        const QJsonObject body = requests("POST", "/api/categories").first().jsonBody();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Gym"));
        QCOMPARE(body.value("icon_name").toString(), QStringLiteral("health"));
        // All four colour fields come from the chosen colour's preset ("music"), not from the
        // icon's.
        const QJsonObject music = categoryColorsForIcon(QStringLiteral("music"));
        for (const char *key : {"color_bg", "color_icon", "color_title", "color_sub"})
            QCOMPARE(body.value(QLatin1String(key)), music.value(QLatin1String(key)));
        QTRY_COMPARE(s->categories->categories().size(), 1);
        // The section shows one row once the new category is in the provider.
        QTRY_COMPARE(find<SettingsSection>(QStringLiteral("categoriesSection"))
                         ->findChildren<QWidget *>(QStringLiteral("categoryRow"))
                         .size(),
                     1);
    }

    // Edit dialog: prefilled; choosing an icon never changes the colour; Save sends the six
    // keys; Escape closes without a change.
    void editDialog()
    {
        // The stored category pairs the "sport" icon with the "finance" background, so the dialog
        // must derive the colour from the background, not from the icon.
        QVERIFY(start(900, {categoryWith("c1", "Runs", presetBg("finance"), "sport")}));
        s->env.reply("PUT", "/api/categories/c1",
                     json(categoryWith("c1", "Runs", presetBg("finance"), "code")));
        QVERIFY(clickVisible(find<AppButton>(QStringLiteral("editCategoryButton"))));
        QTRY_VERIFY(dialog());
        CategoryDialog *d = dialog();
        QCOMPARE(d->nameInput()->text(), QStringLiteral("Runs"));
        QCOMPARE(d->iconName(), QStringLiteral("sport"));
        QCOMPARE(d->colorKey(), QStringLiteral("finance"));
        // In editing, a new icon keeps the existing colour.
        QVERIFY(clickVisible(d->iconOption(QStringLiteral("code"))));
        QCOMPARE(d->iconName(), QStringLiteral("code"));
        QCOMPARE(d->colorKey(), QStringLiteral("finance"));

        // Escape closes without a request, even though the icon was changed.
        QTest::keyClick(d->nameInput()->lineEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog());
        QTest::qWait(20);
        QCOMPARE(requests("PUT", "/api/categories/c1").size(), 0);

        QVERIFY(clickVisible(find<AppButton>(QStringLiteral("editCategoryButton"))));
        QTRY_VERIFY(dialog());
        d = dialog();
        QVERIFY(clickVisible(d->iconOption(QStringLiteral("code"))));
        QVERIFY(clickVisible(d->submitButton()));
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(requests("PUT", "/api/categories/c1").size(), 1);
        const QJsonObject body = requests("PUT", "/api/categories/c1").first().jsonBody();
        // Save sends six keys, including the new icon and the unchanged finance background.
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body.value("icon_name").toString(), QStringLiteral("code"));
        QCOMPARE(body.value("color_bg").toString(), presetBg("finance"));
    }

    // A background that matches no preset: the colour of the icon's preset, else "work".
    void colourFallback_data()
    {
        QTest::addColumn<QString>("bg");
        QTest::addColumn<QJsonValue>("icon");
        QTest::addColumn<QString>("key");
        // The background decides first and is compared without regard to case. Only when no preset
        // matches does the icon's preset apply, and without an icon the key falls back to "work".
        QTest::newRow("matching preset wins over icon")
            << presetBg("travel") << QJsonValue("food") << "travel";
        QTest::newRow("lower-case hex matches")
            << presetBg("study").toLower() << QJsonValue("food") << "study";
        QTest::newRow("no match, icon") << "#123456" << QJsonValue("travel") << "travel";
        QTest::newRow("no match, no icon") << "#123456" << QJsonValue() << "work";
    }
    void colourFallback()
    {
        QFETCH(QString, bg);
        QFETCH(QJsonValue, icon);
        QFETCH(QString, key);
        const TaskCategory category = TaskCategory::fromJson(categoryWith("c1", "X", bg, icon));
        QCOMPARE(SettingsScreen::_findColorKeyByBg(category), key);
    }

    // Each icon and colour option has a name of its own, in the language in effect.
    void presetOptionsAreNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::newRow("en") << "en"
                            << "Icon: Health"
                            << "Color: Health";
        QTest::newRow("ru") << "ru" << QStringLiteral(u"Иконка: Здоровье")
                            << QStringLiteral(u"Цвет: Здоровье");
    }
    void presetOptionsAreNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QVERIFY(start());
        window->setLocale(QLocale(language));
        // The locale change rebuilds the category list, so only the shown add button is taken. Old
        // rows stay hidden until they are deleted.
        QTRY_COMPARE(shownButtons(QStringLiteral("addCategoryButton")).size(), 1);
        QVERIFY(clickVisible(shownButtons(QStringLiteral("addCategoryButton")).first()));
        QTRY_VERIFY(dialog());
        CategoryDialog *d = dialog();
        QCOMPARE(d->iconOption(QStringLiteral("health"))->accessibleName(), icon);
        QCOMPARE(d->swatch(QStringLiteral("health"))->accessibleName(), color);
        QSet<QString> names;
        for (const QString &key : categoryPresetKeys())
            names << d->iconOption(key)->accessibleName() << d->swatch(key)->accessibleName();
        // Every icon and swatch name goes into one set, so any two options sharing a name would
        // bring the count below 24.
        QCOMPARE(names.size(), 24);
    }

    void hexToColor()
    {
        // Accepts the hex with or without "#" and in either case, and yields a fully opaque
        // colour.
        QCOMPARE(SettingsScreen::_hexToColor(QStringLiteral("#0F5C57")).rgba(), 0xFF0F5C57u);
        QCOMPARE(SettingsScreen::_hexToColor(QStringLiteral("0f5c57")).rgba(), 0xFF0F5C57u);
    }

    // "Delete" removes the category at once, without a confirmation.
    void deleteWithoutAsking()
    {
        QVERIFY(start(900, {categoryJson("c1", "Work"), categoryJson("c2", "Gym")}));
        s->env.reply("DELETE", "/api/categories/c1", "{}");
        QVERIFY(clickVisible(find<AppButton>(QStringLiteral("editCategoryButton"))));
        QTRY_VERIFY(dialog());
        QVERIFY(clickVisible(dialog()->deleteButton()));
        // No modal remains after the delete click, which shows that no confirmation was opened.
        QTRY_VERIFY(!window->findChild<AdaptiveModal *>());
        QTRY_COMPARE(requests("DELETE", "/api/categories/c1").size(), 1);
        QTRY_COMPARE(s->categories->categories().size(), 1);
    }

    // Keyboard: the add-category row and the switches are reachable with Tab.
    void keyboardReach()
    {
        QVERIFY(start());
        QSet<QWidget *> reached;
        screen->setFocus();
        // Forty Tab presses from the screen, recording every focused widget. While nothing has
        // focus, the key is sent to the screen.
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus)
                reached.insert(focus);
            QTest::keyClick(focus ? focus : screen, Qt::Key_Tab);
        }
        QVERIFY(reached.contains(find<AppButton>(QStringLiteral("addCategoryButton"))));
        QVERIFY(reached.contains(find<AppSwitch>(QStringLiteral("telegramSwitch"))));
        // Every switch must have an accessible name.
        for (AppSwitch *sw : window->findChildren<AppSwitch *>())
            QVERIFY(!sw->accessibleName().isEmpty());
    }

    // Tab goes through the screen from top to bottom: the categories before the reminders,
    // also once their rows are made anew after the switches; the opener of a category dialog
    // keeps the focus when the server's answer rebuilds the list.
    void tabOrderAndFocusFollowTheScreen()
    {
        QVERIFY(start(900, {categoryJson("c1", "Work"), categoryJson("c2", "Gym")}));
        // The second load rebuilds the category rows after the switches already exist, so the test
        // covers rows created later in the tab chain.
        run(s->categories->loadCategories());
        find<SegmentedControl>(QStringLiteral("themeControl"))
            ->segment(0)
            ->setFocus(Qt::TabFocusReason);
        // Waits until the rebuilt rows are shown before walking the focus chain.
        QTRY_COMPARE(shownButtons(QStringLiteral("editCategoryButton")).size(), 2);
        QList<QWidget *> order;
        // Thirty Tabs, each widget recorded on its first visit. A widget's position in the list is
        // then its place in the tab order.
        for (int i = 0; i < 30; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && !order.contains(focus))
                order.append(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        const QList<AppButton *> edits = shownButtons(QStringLiteral("editCategoryButton"));
        QCOMPARE(edits.size(), 2);
        const qsizetype add =
            order.indexOf(shownButtons(QStringLiteral("addCategoryButton")).value(0));
        const qsizetype firstSwitch =
            order.indexOf(find<AppSwitch>(QStringLiteral("before15Switch")));
        QVERIFY(add >= 0 && firstSwitch >= 0);
        // Both edit buttons, then the add button, then the first reminder switch, in that order.
        QVERIFY2(order.indexOf(edits[0]) < order.indexOf(edits[1]) &&
                     order.indexOf(edits[1]) < add && add < firstSwitch,
                 "categories come before the reminders");

        s->env.reply("PUT", "/api/categories/c2", json(categoryJson("c2", "Gym and pool")));
        edits[1]->setFocus(Qt::TabFocusReason);
        // Space opens the dialog from the focused edit button, the keyboard path whose opener must
        // keep focus.
        QTest::keyClick(edits[1], Qt::Key_Space);
        QTRY_VERIFY(dialog());
        QVERIFY(clickVisible(dialog()->submitButton()));
        QTRY_VERIFY(!dialog());
        // Waits for the server's rename to reach the provider, which rebuilds the list.
        QTRY_COMPARE(s->categories->categories().value(1).name, QStringLiteral("Gym and pool"));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), QStringLiteral("editCategoryButton"));
        QTRY_COMPARE(shownButtons(QStringLiteral("editCategoryButton")).size(), 2);
        // After the rebuild, focus is on the second shown edit button, the one for the category
        // that was opened.
        QCOMPARE(focus, shownButtons(QStringLiteral("editCategoryButton"))[1]);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("light_en_wide") << false << "en" << 1000;
        QTest::newRow("dark_ru_wide") << true << "ru" << 1000;
        QTest::newRow("light_ru_narrow") << false << "ru" << 400;
        QTest::newRow("dark_en_narrow") << true << "en" << 400;
        // Beyond the four named rows, each width, theme and language combination gets one row,
        // twelve in all.
        for (const int width : {420, 800, 1280}) {
            for (const bool dark : {false, true}) {
                for (const char *language : {"en", "ru"}) {
                    const QByteArray tag = QByteArray(dark ? "dark_" : "light_") + language + '_' +
                                           QByteArray::number(width);
                    QTest::newRow(tag.constData())
                        << dark << QString::fromLatin1(language) << width;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(int, width);
        // The theme is set before start() so the window is built with it.
        theme.setDark(dark);
        QVERIFY(start(width,
                      {categoryJson("c1", "Work"),
                       categoryWith("c2", "Gym", presetBg("sport"), "sport"),
                       categoryWith("c3", "Groceries", presetBg("shopping"), "shopping")},
                      json(settingsJson({{"repeat_interval_minutes", 15}}))));
        window->setLocale(QLocale(language));
        QTRY_VERIFY(s->settings->settings().has_value());
        // The window is made taller so the grab holds the whole section.
        window->resize(width, 1300);
        screen->resize(window->size());
        QTest::qWait(50);
        shoot(QTest::currentDataTag());
        // Only dark rows open and grab the edit dialog.
        if (dark) {
            QVERIFY(clickVisible(find<AppButton>(QStringLiteral("editCategoryButton"))));
            QTRY_VERIFY(dialog());
            QTest::qWait(50);
            shoot(QStringLiteral("edit_dialog_") + QTest::currentDataTag());
            // The close button only closes.
            QVERIFY(clickVisible(dialog()->findChild<IconButton *>(QStringLiteral("closeButton"))));
            QTRY_VERIFY(!dialog());
            QTest::qWait(20);
            // Closing with the close button sends no update.
            QVERIFY(s->env.requestsTo("PUT", "/api/categories/c1").isEmpty());
        }
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
