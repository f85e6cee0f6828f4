// Assistive technology activates controls through their accessible action ("Toggle" or
// "Press"), not with the mouse: each kind of control must then do what a click does, so that
// what the screen shows is what was sent or stored. One row per kind of control.
#include "view_env.h"

#include "theme/theme.h"

#include "components/ui/app_chip.h"
#include "components/ui/app_switch.h"
#include "components/ui/segmented_control.h"
#include "screens/admin/moderation_card.h"
#include "screens/home/side_menu.h"
#include "screens/settings/settings_screen.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds the body the fake server answers with for the notification settings, with the one-hour
// reminder off and a repeat interval of 0, and with the given fields passed to withFields. The PUT
// replies below use it with one value changed, so what the server answers matches what the control
// sent.
QByteArray settingsAnswer(JsonFields fields = {})
{
    return json(withFields({{"id", "ns1"},
                            {"user_id", "u1"},
                            {"before_15min", true},
                            {"before_30min", true},
                            {"before_1hour", false},
                            {"on_due_day", false},
                            {"at_exact_time", false},
                            {"repeat_interval_minutes", 0},
                            {"telegram_enabled", true}},
                           fields));
}

// Runs the control's accessible action the way a screen reader does: "Toggle" for a
// checkable control, "Press" for any other. False when it offers neither.
bool activate(QWidget *control)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    if (!iface || !iface->actionInterface())
        return false;
    QAccessibleActionInterface *actions = iface->actionInterface();
    const QStringList names = actions->actionNames();
    // A control that offers both actions gets Toggle. Any other control is asked for Press.
    const QString name = names.contains(QAccessibleActionInterface::toggleAction())
                             ? QAccessibleActionInterface::toggleAction()
                             : QAccessibleActionInterface::pressAction();
    // When the chosen action is not offered, the function returns false and the QVERIFY around it
    // fails, so the test cannot pass silently on a control that ignores assistive technology.
    if (!names.contains(name))
        return false;
    actions->doAction(name);
    return true;
}

} // namespace

// Each data row picks one kind of control and runs one branch of actionDoesWhatAClickDoes. The
// shell environment and the window are rebuilt for each settings row and dropped in cleanup.
class TestAccessibleActions : public QObject {
    Q_OBJECT

    Theme theme;
    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QWidget> window;

    // The fake replies and the token come before loadSettings, so the load finds its answers. run
    // waits for the load, so the screen is built with the settings already in place and the
    // switches show their starting state. Returns null when the environment fails to start or the
    // window is never exposed.
    SettingsScreen *showSettings()
    {
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return nullptr;
        s->env.reply("GET", "/api/categories", "[]");
        s->env.reply("GET", "/api/notification-settings", settingsAnswer());
        s->storeToken();
        run(s->settings->loadSettings());
        // The segment row needs a known starting mode: from light, activating segment 1 is a real
        // change.
        s->theme->setThemeMode(ThemePreference::light);
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        auto *screen = new SettingsScreen(env, window.get());
        screen->resize(window->size());
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) ? screen : nullptr;
    }
    // Returns the body of the last PUT sent, or an empty object when none went out yet, so
    // QTRY_COMPARE keeps retrying until the request arrives. The comparisons show that only the
    // changed field is sent.
    QJsonObject lastSettingsUpdate() const
    {
        const QList<RecordedRequest> sent = s->env.requestsTo("PUT", "/api/notification-settings");
        return sent.isEmpty() ? QJsonObject() : sent.last().jsonBody();
    }

private Q_SLOTS:
    void cleanup()
    {
        // The window goes first: the screen is its child and holds pointers into s (its context,
        // tray and links).
        window.reset();
        s.reset();
    }

    void actionDoesWhatAClickDoes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("reminder switch") << "switch";
        QTest::newRow("theme segment") << "segment";
        QTest::newRow("repeat chip") << "chip";
        QTest::newRow("side menu item") << "menu";
        QTest::newRow("suggestion done box") << "done";
    }
    void actionDoesWhatAClickDoes()
    {
        QFETCH(QString, control);

        if (control == QLatin1String("switch")) {
            SettingsScreen *screen = showSettings();
            QVERIFY(screen);
            auto *hour = screen->findChild<AppSwitch *>(QStringLiteral("before1hourSwitch"));
            QVERIFY(hour && !hour->isChecked());
            // The PUT answer is registered before the action, so the update gets a reply that
            // carries the new value and the provider can store it.
            s->env.reply("PUT", "/api/notification-settings",
                         settingsAnswer({{"before_1hour", true}}));
            QVERIFY(activate(hour));
            QTRY_COMPARE(lastSettingsUpdate(), (QJsonObject{{"before_1hour", true}}));
            QTRY_VERIFY(s->settings->settings() && s->settings->settings()->before1hour);
            QVERIFY(hour->isChecked());
        } else if (control == QLatin1String("segment")) {
            SettingsScreen *screen = showSettings();
            QVERIFY(screen);
            auto *themes = screen->findChild<SegmentedControl *>(QStringLiteral("themeControl"));
            QVERIFY(themes);
            QVERIFY(activate(themes->segment(1))); // Dark
            // No retry here: a plain QCOMPARE checks that the theme mode has already changed once
            // the action returns.
            QCOMPARE(s->theme->themeMode(), ThemePreference::dark);
            QCOMPARE(themes->currentIndex(), 1);
        } else if (control == QLatin1String("chip")) {
            SettingsScreen *screen = showSettings();
            QVERIFY(screen);
            auto *chip = screen->findChild<AppChip *>(QStringLiteral("repeatChip15"));
            QVERIFY(chip && !chip->isSelected());
            s->env.reply("PUT", "/api/notification-settings",
                         settingsAnswer({{"repeat_interval_minutes", 15}}));
            QVERIFY(activate(chip));
            QTRY_COMPARE(lastSettingsUpdate(), (QJsonObject{{"repeat_interval_minutes", 15}}));
            QTRY_VERIFY(chip->isSelected());
        } else if (control == QLatin1String("menu")) {
            SideMenu menu(SideMenu::Placement::column, theme, QStringLiteral("karvo.example"));
            SideMenuState state;
            state.selectedIndex = 0;
            menu.setState(state);
            menu.show();
            // The spy is attached before the action so that the one emission is counted.
            QSignalSpy selected(&menu, &SideMenu::selected);
            QVERIFY(activate(menu.item(1)));
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.at(0).at(0).toInt(), 1);
            // The menu keeps no selection of its own: the owner moves it.
            QCOMPARE(menu.state().selectedIndex, 0);
        } else {
            Suggestion suggestion;
            suggestion.id = QStringLiteral("s1");
            suggestion.title = QStringLiteral("Dark mode for the calendar");
            suggestion.isReadByAdmin = true;
            ModerationCard card(suggestion, theme);
            card.show();
            QSignalSpy toggled(&card, &ModerationCard::toggleRequested);
            // The card asks its owner through toggleRequested with the suggestion's id. It does
            // not tick the box itself.
            QVERIFY(activate(card.checkBox()));
            QCOMPARE(toggled.size(), 1);
            QCOMPARE(toggled.at(0).at(0).toString(), QStringLiteral("s1"));
            // Done only once the server says so.
            QVERIFY(!card.checkBox()->isChecked());
        }
    }
};

QTEST_MAIN(TestAccessibleActions)
#include "test_accessible_actions.moc"
