/*
 * Drives the shell through a real QMainWindow: most tests build a fresh ShellEnv and show the root
 * view in an 800×600 window through start(). They then move the session, locale, theme, tray and
 * fake server through that environment, and check the router's location, the current page, the
 * window title and the palettes. cleanup() runs after every test function, and its reset of the
 * default locale keeps the locale rows from leaking into later tests. Two tests build an AppRoot
 * themselves instead, to check the startup order and that the root view is destroyed together with
 * the root.
 */
#include "screen_checks.h"
#include "view_env.h"

#include "shell/karvo_app.h"
#include "app_root.h"
#include "components/offline_banner.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/ui_language.h"
#include "services/api_service.h"
#include "services/store/storage_service.h"
#include "services/sync_service.h"
#include "shell/routes.h"
#include "theme/theme.h"
#include "l10n/app_localizations.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_navigation.h"
#include "screens/profile/profile_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace karvo;
using namespace karvo::test;

// Returns the first visible top-level widget that inherits className, or null while none is shown,
// so QTRY_VERIFY can poll it; it finds windows the test holds no pointer to, such as the tooltip's
// label.
static QWidget *topLevelOfClass(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits(className) && w->isVisible())
            return w;
    }
    return nullptr;
}

class TestKarvoApp : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> s;
    // The window holding the root view; cleanup resets it before the environment whose context the
    // view was built from.
    std::unique_ptr<QMainWindow> window;
    // Points at the view showKarvoApp put into window; cleanup sets it back to null right after
    // the window goes, so no later test reads it.
    KarvoApp *app = nullptr;

    // Sets the light theme before the window is built, so every test starts from a known mode.
    // Returns false if the environment fails to start or the window is never exposed, so callers
    // wrap it in QVERIFY.
    bool start(std::optional<QString> chosenLanguage = std::nullopt)
    {
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        s->theme->setThemeMode(ThemePreference::light);
        // Without a chosen language the locale is left unset, and the system default set through
        // QLocale::setDefault decides.
        if (chosenLanguage)
            s->locale->setLocale(chosenLanguage);
        window = std::make_unique<QMainWindow>();
        window->resize(800, 600);
        app = showKarvoApp(window.get(), s->context(),
                           ShellServices{s->tray, &s->links, s->env.server.hostSetting()});
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

private Q_SLOTS:
    // Window first, then the view pointer, then the environment, so the pages are gone before the
    // services they were given.
    void cleanup()
    {
        window.reset();
        app = nullptr;
        s.reset();
        // title and languageChangeRebuilds change the process-wide default, so it goes back to US
        // English after each test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Without a token every target leads to "/login". With a token, "/login" leads home unless an
    // e-mail verification is pending, which keeps it open.
    void redirectRule_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("result");

        QTest::newRow("no token, home") << "/" << false << false << "/login";
        QTest::newRow("no token, login") << "/login" << false << false << "/login";
        QTest::newRow("no token, pending") << "/" << false << true << "/login";
        QTest::newRow("token, login") << "/login" << true << false << "/";
        QTest::newRow("token, home") << "/" << true << false << "/";
        QTest::newRow("token, login, pending verification") << "/login" << true << true << "/login";
    }
    void redirectRule()
    {
        QFETCH(QString, target);
        QFETCH(bool, loggedIn);
        QFETCH(bool, pending);
        QFETCH(QString, result);
        // The rule is a static function of target, token and pending flag, so it is checked
        // without any window.
        QCOMPARE(AppRouter::redirect(target, loggedIn, pending), result);
    }

    // The shown page follows the session: every notification of the session state applies
    // the rule again.
    void pagesFollowTheSession()
    {
        QVERIFY(start());
        // No token is stored at start, so the first route the rule picks is the login screen.
        QCOMPARE(app->router().location(), kLoginPath);
        auto *login = qobject_cast<LoginScreen *>(app->currentPage());
        QVERIFY(login && login->isVisible());

        // Only the token is stored; no go() is called, so the move home shows that the session's
        // notification applies the rule again.
        s->storeToken();
        QCOMPARE(app->router().location(), kHomePath);
        QVERIFY(!qobject_cast<LoginScreen *>(app->currentPage()));
        QVERIFY(app->currentPage()->isVisible());
        // The old page goes once control is back in the event loop.
        QPointer<LoginScreen> old(login);
        QTRY_VERIFY(old.isNull());

        // With a token and a pending verification, "/login" stays open.
        s->auth->setPendingEmailVerification(true);
        // This matches the table's "token, login, pending verification" row.
        app->router().go(kLoginPath);
        QCOMPARE(app->router().location(), kLoginPath);
        s->auth->setPendingEmailVerification(false);
        // Clearing the flag alone moves the page home, because the state notification runs the
        // rule again on "/login".
        QCOMPARE(app->router().location(), kHomePath);

        // Without one, "/login" leads home.
        app->router().go(kLoginPath);
        QCOMPARE(app->router().location(), kHomePath);

        // Sign-out (token removed, then a notification) brings a fresh login screen.
        run(s->auth->signOut());
        QCOMPARE(app->router().location(), kLoginPath);
        // This is a new login screen object, not the one destroyed earlier, which is already null
        // in old.
        auto *fresh = qobject_cast<LoginScreen *>(app->currentPage());
        QVERIFY(fresh && fresh->isVisible());
    }

    void title_data()
    {
        // An empty string stands for no chosen language and is turned into std::nullopt before
        // start() is called.
        QTest::addColumn<QString>("chosen"); // empty: none chosen
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("russianTexts");

        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("English system") << "" << english << "Karvo" << false;
        // An English title appears only for "en"; every other language, including German, shows
        // the Cyrillic title.
        QTest::newRow("Russian system") << "" << russian << u"Карво"_qs << true;
        // Texts fall back to English; only "en" itself is titled "Karvo".
        QTest::newRow("German system") << "" << german << u"Карво"_qs << false;
        QTest::newRow("ru chosen, English system") << "ru" << english << u"Карво"_qs << true;
        QTest::newRow("en chosen, Russian system") << "en" << russian << "Karvo" << false;
        QTest::newRow("de chosen") << "de" << english << u"Карво"_qs << false;
    }
    void title()
    {
        QFETCH(QString, chosen);
        QFETCH(QLocale, system);
        QFETCH(QString, title);
        QFETCH(bool, russianTexts);
        QLocale::setDefault(system);
        // An empty chosen cell becomes nullopt, so start() leaves the locale to the system default
        // set just above.
        QVERIFY(start(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen)));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(app->localizations().isRussian(), russianTexts);
        // The page's own UI language must agree with the localizations, not just the window title.
        QCOMPARE(uiLanguageOf(app->currentPage()) == UiLanguage::russian, russianTexts);
    }

    // Choosing a language retitles the window, retranslates the open page and switches Qt's
    // own texts.
    void languageChangeRebuilds()
    {
        // Qt's own translations follow the default locale, so they start in English before the
        // switch.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(start());
        const QString qtCancel = QStringLiteral("Cancel");
        // The "QPlatformTheme" context holds Qt's standard dialog button texts; its "Cancel" shows
        // whether Qt's own translator is switched.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
        // The same button object is read after both switches, so its text has to change on the
        // existing widget.
        auto *start = app->currentPage()->findChild<QAbstractButton *>("startButton");
        QVERIFY(start);

        s->locale->setLocale(QStringLiteral("ru"));
        QCOMPARE(window->windowTitle(), u"Карво"_qs);
        QCOMPARE(start->text(), u"Начать без регистрации"_qs);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_qs);

        s->locale->setLocale(QStringLiteral("en"));
        // Switching back to "en" restores all three texts, so the change is not one-way.
        QCOMPARE(window->windowTitle(), QString("Karvo"));
        QCOMPARE(start->text(), QString("Start without registration"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }

    void themeFollowsTheSystemAppearance()
    {
        QVERIFY(start());
        QVERIFY(!app->theme().isDark());
        // With light chosen, the desktop's switch changes nothing.
        s->appearance.setDark(true);
        QVERIFY(!app->theme().isDark());

        s->theme->setThemeMode(ThemePreference::system);
        // Switching to system mode picks up the dark appearance set earlier, without any new
        // desktop change.
        QVERIFY(app->theme().isDark());
        // The switch starts a cross-fade, and the fade ends on its own; QTRY waits for it.
        QVERIFY(app->isThemeFading());
        QTRY_VERIFY(!app->isThemeFading());

        s->appearance.setDark(false);
        // Under system mode the desktop's return to light is followed at once.
        QVERIFY(!app->theme().isDark());
        // Explicit modes win over the desktop's appearance in both directions.
        s->theme->setThemeMode(ThemePreference::dark);
        QVERIFY(app->theme().isDark());
        s->theme->setThemeMode(ThemePreference::light);
        QVERIFY(!app->theme().isDark());
    }

    // The profile as the real window shows it, in the dark theme too: its name and section
    // titles stand out from the window behind them.
    void profileTextStandsOutInTheWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void profileTextStandsOutInTheWindow()
    {
        QFETCH(bool, dark);
        QVERIFY(start());
        // The reply gives the user a known username, which the name label must show.
        s->env.reply("GET", "/api/auth/me",
                     json(withFields(userJson("u1", "credentials"), {{"username", "anna_k"}})));
        s->storeToken();
        // The user is refreshed after the token is stored, so the current user carries that
        // username before the profile opens.
        run(s->auth->refreshUser());
        s->theme->setThemeMode(dark ? ThemePreference::dark : ThemePreference::light);
        auto *home = qobject_cast<HomeScreen *>(app->currentPage());
        QVERIFY(home);
        home->tapBottom(HomeNavigation::profileItem);
        ProfileScreen *profile = nullptr;
        // The profile page appears asynchronously after the tap, so it is looked up again on every
        // poll until it exists and is shown.
        QTRY_VERIFY((profile = window->findChild<ProfileScreen *>()) && profile->isVisible());
        QTest::qWait(250); // the theme's cross-fade
        auto *name = profile->findChild<QLabel *>(QStringLiteral("nameLabel"));
        QVERIFY(name && name->isVisible());
        QCOMPARE(name->text(), QStringLiteral("anna_k"));
        // The helper lists every label that does not stand out from what lies behind it. An empty
        // list passes; otherwise the joined list becomes the failure message and names the labels.
        const QStringList faint = faintLabels(window.get());
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    // Qt's own popups (a line edit's context menu, tooltips) are windows of their own: the
    // theme reaches them through the application palette.
    void themeReachesQtsOwnPopups()
    {
        QVERIFY(start());
        // The edit is parented to the page and is destroyed with it at cleanup.
        auto *edit = new QLineEdit(app->currentPage());
        edit->setToolTip(QStringLiteral("Tip"));
        edit->show();
        s->theme->setThemeMode(ThemePreference::dark);
        const ThemeColors dark = ThemeColors::dark();
        // Both the application palette and QToolTip's own palette are checked, since tooltips read
        // the latter.
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark.windowBackground);
        QCOMPARE(QApplication::palette().color(QPalette::Base), dark.surface());
        QCOMPARE(QApplication::palette().color(QPalette::ToolTipBase), dark.surface());
        QCOMPARE(QApplication::palette().color(QPalette::ToolTipText), dark.text);
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), dark.surface());
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), dark.text);

        // The caller owns the menu createStandardContextMenu returns, so unique_ptr deletes it at
        // the end of the test.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QCOMPARE(menu->palette().color(QPalette::Window), dark.windowBackground);
        QCOMPARE(menu->palette().color(QPalette::WindowText), dark.text);
        // Screenshots are taken only when screenshotDir returns a directory; otherwise the checks
        // stand alone.
        if (const QString dir = screenshotDir(); !dir.isEmpty()) {
            QTest::qWait(250); // the cross-fade
            QVERIFY(window->grab().save(dir + "/shell_dark.png"));
            menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
            QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
            QVERIFY(menu->grab().save(dir + "/shell_dark_context_menu.png"));
            menu->hide();
        }

        // The tooltip is shown for real so that its label window, not only the palettes, can be
        // checked.
        QToolTip::showText(edit->mapToGlobal(QPoint(2, 2)), edit->toolTip(), edit);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = topLevelOfClass("QTipLabel")));
        QCOMPARE(tip->palette().color(QPalette::ToolTipBase), dark.surface());
        // The tooltip is hidden so it does not stay on screen into the next test.
        QToolTip::hideText();

        // Going back to light updates the application and tooltip palettes too, so the mapping
        // works both ways.
        s->theme->setThemeMode(ThemePreference::light);
        const ThemeColors light = ThemeColors::light();
        QCOMPARE(QApplication::palette().color(QPalette::Window), light.windowBackground);
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), light.surface());
    }

    // The root view holds references to the root's objects: destroying the root takes the
    // view out of the window that outlives it.
    void rootViewGoesWithTheRoot()
    {
        QTemporaryDir dir;
        FakeServer server;
        QVERIFY(server.start());
        // The window is declared before the root, so it outlives the root in any case.
        QMainWindow window;
        PlatformServices platform;
        platform.window = &window;
        StartupOptions options;
        options.dataDir = dir.path();
        options.settings = settingsFor(server.hostSetting());
        auto root = std::make_unique<AppRoot>(platform, options);
        // main() reports success as an empty string.
        QCOMPARE(run(root->main()), QString());
        QPointer<KarvoApp> view = root->rootView();
        QVERIFY(view);
        // The root installs its view as the window's central widget.
        QCOMPARE(window.centralWidget(), view.data());

        root.reset();
        // Resetting the root deletes the view, which the QPointer shows as null.
        QVERIFY(view.isNull());
        // The window is shown only after the root is gone, so it must paint without its former
        // central widget.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // With a stored session the window opens at once on the cached account, whatever the
    // server does; the restore runs after the first frame. A server that never answers leaves
    // the user signed in with the reason shown and the offline line up; a refused token leads
    // to the login screen.
    void windowOpensBeforeTheServerAnswers_data()
    {
        QTest::addColumn<int>("status"); // 0: every request is taken and never answered
        QTest::newRow("hung server") << 0;
        QTest::newRow("token refused") << 401;
    }
    void windowOpensBeforeTheServerAnswers()
    {
        QFETCH(int, status);
        QTemporaryDir dir;
        {
            // The inner scope ends this storage before the app opens the same directory, leaving a
            // stored token and cached user behind.
            StorageService storage(dir.path(), nullptr);
            run(storage.init());
            run(storage.saveToken("tok-1"));
            run(storage.saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
        }
        FakeServer server;
        QVERIFY(server.start());
        // Any request without its own route is accepted and never answered.
        server.setFallback(FakeResponse::withAction(FakeResponse::Action::Hang));
        if (status)
            server.on("GET", "/api/auth/me", FakeResponse::json(status, R"({"error":"no"})"));
        FakeClock clock;
        QMainWindow window;
        window.resize(900, 640);
        PlatformServices platform;
        platform.window = &window;
        StartupOptions options;
        options.dataDir = dir.path();
        options.settings = settingsFor(server.hostSetting());
        // On the fake clock, timeouts and the banner's grace period pass only when the test
        // advances it.
        options.clock = &clock;
        auto root = std::make_unique<AppRoot>(platform, options);

        QCOMPARE(run(root->main()), QString());
        KarvoApp *view = root->rootView();
        QVERIFY(view);
        QCOMPARE(view->router().location(), kHomePath);
        QCOMPARE(root->context().auth.currentUser()->id, QString("u1"));
        // main() has returned before the restore began, yet the cached user is already signed in
        // on "/".
        QVERIFY(root->context().auth.isLoading()); // the restore has not even started
        QVERIFY(!root->isStartUpFinished());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // After the first frame: the channel's first attempt goes out with the restore.
        QTRY_VERIFY(root->context().sync.state() != SyncService::State::idle);
        // The home screen's own loads may hold the host's six connections: each hung request
        // gives up after the answer timeout and lets the next one go.
        auto waitOnTheClock = [&](const std::function<bool()> &done) {
            // Up to six rounds run. Each waits 300 ms for queued requests to go out, then advances
            // the clock by one answer timeout so the hung ones give up. It then waits up to 1 s
            // for the condition, so a request queued behind six hung ones is reached within the
            // rounds.
            for (int i = 0; i < 6 && !done(); ++i) {
                QTest::qWait(300);
                clock.advance(ApiService::kAnswerTimeout);
                QTest::qWaitFor(done, 1'000);
            }
            return done();
        };

        if (status == 401) {
            QVERIFY(waitOnTheClock([&] { return view->router().location() == kLoginPath; }));
            // A refused token signs out without an error text and without the offline line.
            QVERIFY(!root->context().auth.error());
            QVERIFY(!view->offlineBanner()->isWanted());
            return;
        }
        // The grace period passes before the banner is wanted, so advancing the clock past it
        // brings the banner up.
        clock.advance(OfflineBanner::kGrace);
        QVERIFY(view->offlineBanner()->isWanted());
        QVERIFY(view->offlineBanner()->isVisible());
        QVERIFY(waitOnTheClock([&] { return root->isStartUpFinished(); }));
        QCOMPARE(view->router().location(), kHomePath);
        QVERIFY(root->context().auth.isLoggedIn());
        const std::optional<QString> error = root->context().auth.error();
        // The error text names the connection failure, while the cached user stays signed in.
        QVERIFY(error && error->contains(QLatin1String("Connection")));
        QVERIFY(view->offlineBanner()->isWanted());
    }

    // While quick-add mode is on, the panel stands in for the page, which comes back as it was.
    void quickAddOverlay()
    {
        QVERIFY(start());
        QWidget *page = app->currentPage();
        // The panel exists only while the mode is on; afterwards it is null again, not just
        // hidden.
        QVERIFY(!app->quickAddPanel());
        s->tray.setQuickAddMode(true);
        QVERIFY(app->quickAddPanel() && app->quickAddPanel()->isVisible());
        QVERIFY(!page->isVisible());
        s->tray.setQuickAddMode(false);
        QVERIFY(!app->quickAddPanel());
        // The very same page object comes back, not a rebuilt one.
        QCOMPARE(app->currentPage(), page);
        QVERIFY(page->isVisible());
    }

    // A sheet open when quick-add mode starts goes out of sight and out of the keyboard's way,
    // and comes back unchanged, with its focus, when the mode ends.
    void quickAddOverAnOpenSheet()
    {
        QVERIFY(start());
        // The window must be active for focus checks to mean anything.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The sheet gets a theme of its own, separate from the shell's.
        Theme theme;
        auto *sheet = new AdaptiveModal(window.get(), theme);
        auto *title = new QLineEdit(QStringLiteral("Existing task"));
        sheet->setContent(title);
        sheet->open();
        QCOMPARE(QApplication::focusWidget(), title);

        s->tray.setQuickAddMode(true);
        QVERIFY(app->quickAddPanel() && app->quickAddPanel()->isVisible());
        QVERIFY(!sheet->isVisible());
        auto *input = app->quickAddPanel()->findChild<QPlainTextEdit *>();
        QVERIFY(input);
        // What the panel does once its window is up.
        input->setFocus();
        QCOMPARE(QApplication::focusWidget(), input);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Over the sheet"));
        // Typed keys reach only the panel's input, not the hidden sheet's field.
        QCOMPARE(title->text(), QStringLiteral("Existing task"));
        QCOMPARE(input->toPlainText(), QStringLiteral("Over the sheet"));

        s->tray.setQuickAddMode(false);
        QVERIFY(sheet->isVisible());
        // The mode hid the sheet without finishing it, so it returns with its content.
        QVERIFY(!sheet->isFinished());
        QCOMPARE(title->text(), QStringLiteral("Existing task"));
        QCOMPARE(QApplication::focusWidget(), title);
        // The sheet is dismissed so it does not outlive the test.
        sheet->dismiss();
    }

    void closeButton_data()
    {
        QTest::addColumn<bool>("trayReady");
        QTest::addColumn<bool>("quickAdd");
        QTest::newRow("with tray: hidden") << true << false;
        QTest::newRow("without tray: minimised") << false << false;
        QTest::newRow("quick-add left, then hidden") << true << true;
        QTest::newRow("quick-add left, then minimised") << false << true;
    }
    void closeButton()
    {
        QFETCH(bool, trayReady);
        QFETCH(bool, quickAdd);
        QVERIFY(start());
        s->tray.setTrayReady(trayReady);
        s->tray.setQuickAddMode(quickAdd);
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

        // close() returns false because the close is refused; the window is neither destroyed nor
        // does it quit the application.
        QVERIFY(!window->close());
        // Closing leaves quick-add mode first, in the rows where it was on.
        QTRY_VERIFY(!s->tray.quickAddMode());
        if (trayReady) {
            QTRY_VERIFY(!window->isVisible());
        } else {
            // Without a tray the window is minimised but stays visible rather than hidden.
            QTRY_VERIFY(window->isMinimized());
            QVERIFY(window->isVisible());
        }
        QVERIFY(!app->quickAddPanel());
        // lastWindowClosed is never emitted, so nothing here would end the application.
        QCOMPARE(lastClosed.size(), 0);
    }
};

QTEST_MAIN(TestKarvoApp)
#include "test_karvo_app.moc"
