/*
 * Checks the preference providers against a real StorageService in ProviderEnv's directory and,
 * for SettingsProvider, against the fake server. Theme and locale choices are written through
 * setters and read back after restart rebuilds the store from its file. They are observed through
 * ThemeProvider's static textScale and isDark and NotificationService's static
 * notificationLanguage, which hold state outside any one instance. FakeAppearance stands in for
 * the system's light or dark mode, and QLocale::setDefault for the system language. The settings
 * tests check the exact PUT body and that failed requests leave the stored settings and the
 * changed count alone.
 */
#include "fake_appearance.h"
#include "provider_env.h"
#include "providers/locale_provider.h"
#include "providers/settings_provider.h"
#include "providers/theme_provider.h"
#include "services/notification_service.h"
#include "theme/theme.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

class TestPreferenceProviders : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;

    // Closes the store and opens it again from its file, as the next start does.
    void restart()
    {
        // The sync hub and api are dropped along with the old store and not rebuilt, so the tests
        // that call this use only storage afterwards.
        env->sync.reset();
        env->api.reset();
        env->storage.reset();
        // A new store over the same directory, initialised before use, knows only what the earlier
        // one wrote to disk.
        env->storage = std::make_unique<StorageService>(env->dir.path(), nullptr);
        run(env->storage->init());
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
    }
    void cleanup() { env.reset(); }

    void textScaleFromTheStore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("scale");
        // A null stored string means nothing is saved, so the default scale of 1.0 applies.
        QTest::newRow("nothing") << QString() << 1.0;
        QTest::newRow("small") << "small" << 0.85;
        QTest::newRow("medium") << "medium" << 1.0;
        QTest::newRow("large") << "large" << 1.2;
        // Words other than small, medium and large, and the same word in another case, also fall
        // back to 1.0, so matching is exact.
        QTest::newRow("unknown word") << "huge" << 1.0;
        QTest::newRow("other case") << "Large" << 1.0;
    }
    void textScaleFromTheStore()
    {
        QFETCH(QString, stored);
        QFETCH(double, scale);
        if (!stored.isNull())
            run(env->storage->saveFontScale(stored));
        // Building the provider reads the stored scale; textScale is static, so it is read on the
        // class while theme is alive.
        ThemeProvider theme(*env->storage, nullptr);
        QCOMPARE(ThemeProvider::textScale(), scale);
    }

    void scaledTextSizes()
    {
        ThemeProvider theme(*env->storage, nullptr);
        theme.setFontScale("small");
        // 13 at 0.85 is 11.05 and becomes 11; 13 at 1.2 is 15.6 and becomes 16, so sizes round to
        // the nearest whole number rather than down.
        QCOMPARE(scaledTextSize(ThemeProvider::textScale(), 13), 11);
        theme.setFontScale("large");
        QCOMPARE(scaledTextSize(ThemeProvider::textScale(), 13), 16);
        theme.setFontScale("medium");
        QCOMPARE(scaledTextSize(ThemeProvider::textScale(), 13), 13);
    }

    void preferencesReadBackAfterRestart()
    {
        {
            ThemeProvider theme(*env->storage, nullptr);
            LocaleProvider locale(*env->storage);
            QCOMPARE(theme.themeMode(), ThemePreference::system);
            QVERIFY(!theme.menuOnRight());
            QVERIFY(!locale.locale());

            // The three theme setters bring the count to 3; the locale change goes to another
            // object and is not counted.
            QSignalSpy changed(&theme, &ThemeProvider::changed);
            theme.setThemeMode(ThemePreference::dark);
            theme.setFontScale("large");
            theme.setMenuSide(true);
            locale.setLocale(QString("ru"));
            QCOMPARE(changed.size(), 3);
            QTest::qWait(20); // saves are not awaited
        }
        // The inner block has destroyed the first providers, so the new ones can learn the choices
        // only from the reopened store.
        restart();
        ThemeProvider theme(*env->storage, nullptr);
        LocaleProvider locale(*env->storage);
        QCOMPARE(theme.themeMode(), ThemePreference::dark);
        QVERIFY(ThemeProvider::isDark());
        QCOMPARE(ThemeProvider::textScale(), 1.2);
        QVERIFY(theme.menuOnRight());
        QCOMPARE(locale.locale(), std::optional<QString>("ru"));
        // readAuthText shows the raw stored words behind the values read back above.
        QCOMPARE(env->storage->readAuthText("theme_mode"), std::optional<QString>("dark"));
        QCOMPARE(env->storage->readAuthText("menu_side"), std::optional<QString>("right"));
        QCOMPARE(env->storage->readAuthText("font_scale"), std::optional<QString>("large"));
    }

    void unknownThemeModeMeansSystem()
    {
        // Neither stored word is known: sepia is no theme mode, and Right differs in case from
        // right, so both fall back to the defaults.
        run(env->storage->saveThemeMode("sepia"));
        run(env->storage->saveMenuSide("Right"));
        FakeAppearance appearance(true);
        ThemeProvider theme(*env->storage, &appearance);
        QCOMPARE(theme.themeMode(), ThemePreference::system);
        // In system mode isDark follows the appearance, which is dark here.
        QVERIFY(ThemeProvider::isDark());
        QVERIFY(!theme.menuOnRight());
    }

    void systemAppearanceIsFollowedOnlyInSystemMode()
    {
        FakeAppearance appearance(false);
        ThemeProvider theme(*env->storage, &appearance);
        QSignalSpy changed(&theme, &ThemeProvider::changed);
        QVERIFY(!ThemeProvider::isDark());

        appearance.setDark(true);
        QVERIFY(ThemeProvider::isDark());
        // In system mode an appearance change is followed at once and fires changed.
        QCOMPARE(changed.size(), 1);

        theme.setThemeMode(ThemePreference::light);
        QVERIFY(!ThemeProvider::isDark());
        // An explicit mode fires changed itself; after that the provider stops following the
        // appearance, so the two flips below fire nothing.
        QCOMPARE(changed.size(), 2);
        appearance.setDark(false);
        appearance.setDark(true);
        QVERIFY(!ThemeProvider::isDark());
        QCOMPARE(changed.size(), 2);

        theme.setThemeMode(ThemePreference::system);
        // Back in system mode, the current dark appearance applies again.
        QVERIFY(ThemeProvider::isDark());
    }

    void appearanceSubscriptionEndsWithTheProvider()
    {
        FakeAppearance appearance(false);
        {
            ThemeProvider theme(*env->storage, &appearance);
            // The provider is subscribed to the appearance while it lives and unsubscribed when it
            // is destroyed.
            QCOMPARE(appearance.subscriberCount(), 1);
        }
        QCOMPARE(appearance.subscriberCount(), 0);
        appearance.setDark(true); // nobody left to call
    }

    void localeNoneFollowsTheSystem()
    {
        LocaleProvider locale(*env->storage);
        locale.setLocale(QString("ru"));
        // Choosing a language also sets the static notification language.
        QCOMPARE(NotificationService::notificationLanguage, QString("ru"));
        QSignalSpy changed(&locale, &LocaleProvider::changed);
        // Clearing the choice fires changed once, stores an empty string under app_locale and
        // points the notification language back at the system one from ApiService::_lang().
        locale.setLocale(std::nullopt);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!locale.locale());
        QCOMPARE(env->storage->readAuthText("app_locale"), std::optional<QString>(""));
        QCOMPARE(NotificationService::notificationLanguage, ApiService::_lang());

        // After restart the empty stored string reads as no choice, and the system language is
        // used again.
        restart();
        LocaleProvider next(*env->storage);
        QVERIFY(!next.locale());
        QCOMPARE(NotificationService::notificationLanguage, ApiService::_lang());
    }

    // Reminders and the server's mails ("lang") follow the same system language as the
    // interface when none is chosen.
    void systemLanguageIsOneRule_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de";
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "ru";
        QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << "he";
        // The POSIX C locale is expected to give en.
        QTest::newRow("POSIX C") << QLocale::c() << "en";
    }
    void systemLanguageIsOneRule()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, code);
        // The default locale is set before the provider is built and reset right after, so the
        // check below shows the language was captured at construction.
        QLocale::setDefault(system);
        LocaleProvider locale(*env->storage);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(NotificationService::notificationLanguage, code);
        // ApiService::_lang reads the default locale when called, so the system locale is set
        // again for it, then restored so later tests start from US English.
        QLocale::setDefault(system);
        QCOMPARE(ApiService::_lang(), code);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void notificationLanguageUsesCurrentCodes()
    {
        run(env->storage->saveLocale("iw"));
        LocaleProvider locale(*env->storage);
        // The stored code comes back unchanged, but the notification language uses he for it.
        QCOMPARE(locale.locale(), std::optional<QString>("iw"));
        QCOMPARE(NotificationService::notificationLanguage, QString("he"));
    }

    void updateSendsOnlyTheGivenKeys_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("body");
        // Only the given optional fields are sent, so one set field makes a one-key body.
        QTest::newRow("telegram only") << 0 << QByteArray(R"({"telegram_enabled":false})");
        // The body follows the server's key order, not the order of the struct's fields used in
        // the initialiser below.
        QTest::newRow("every key, in the server's order")
            << 1
            << QByteArray(R"({"before_15min":false,"before_30min":true,"before_1hour":true,)"
                          R"("on_due_day":false,"at_exact_time":true,"repeat_interval_minutes":30,)"
                          R"("telegram_enabled":true})");
        // A zero interval still counts as a given value and is sent.
        QTest::newRow("interval only") << 2 << QByteArray(R"({"repeat_interval_minutes":0})");
    }
    void updateSendsOnlyTheGivenKeys()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, body);
        SettingsProvider settings(*env->api);
        // Every row gets the same answer, with telegram off, whatever was sent.
        env->reply("PUT", "/api/notification-settings",
                   R"({"id":"s1","user_id":"u1","telegram_enabled":false})");
        QSignalSpy changed(&settings, &SettingsProvider::changed);

        NotificationSettingsUpdate update;
        if (which == 0) {
            update.telegramEnabled = false;
        } else if (which == 1) {
            // Designated initialisers must follow the fields' declaration order, which is why
            // these appear in a different order from the expected body.
            update = {.atExactTime = true,
                      .before15min = false,
                      .before1hour = true,
                      .before30min = true,
                      .onDueDay = false,
                      .repeatIntervalMinutes = 30,
                      .telegramEnabled = true};
        } else {
            update.repeatIntervalMinutes = 0;
        }
        run(settings.updateNotificationSettings(update));

        const auto requests = env->requestsTo("PUT", "/api/notification-settings");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].body, body);
        QCOMPARE(changed.size(), 1);
        QVERIFY(settings.settings());
        // The stored settings come from the server's answer, not from the update: telegramEnabled
        // is false even in the row that sent true.
        QVERIFY(!settings.settings()->telegramEnabled);
    }

    void settingsFailuresAreDiscarded()
    {
        SettingsProvider settings(*env->api);
        env->server.on("GET", "/api/notification-settings",
                       FakeResponse::withAction(FakeResponse::Action::Drop));
        QSignalSpy changed(&settings, &SettingsProvider::changed);
        run(settings.loadSettings());
        QVERIFY(!settings.settings());
        // A dropped GET leaves no settings, though changed still fires twice.
        QCOMPARE(changed.size(), 2);

        env->reply("GET", "/api/notification-settings", R"({"id":"s1","user_id":"u1"})");
        run(settings.loadSettings());
        // The answer holds only id and user_id, yet before15min reads true, so a missing
        // before15min decodes as true.
        QVERIFY(settings.settings()->before15min);
        QCOMPARE(changed.size(), 4);

        env->reply("PUT", "/api/notification-settings", "{}", 500);
        run(settings.updateNotificationSettings({.before15min = false}));
        // A 500 on update fires no changed and keeps before15min true.
        QCOMPARE(changed.size(), 4);
        QVERIFY(settings.settings()->before15min);
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPreferenceProviders)
#include "test_preference_providers.moc"
