// The desktop's colour scheme, read and watched through the desktop portal, down to the root
// view: a fake portal on the private session bus switches the scheme.
#include "view_env.h"

#include "shell/karvo_app.h"
#include "fake_portal.h"
#include "platform/linux/portal_appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace karvo;
using namespace karvo::test;

class TestSystemAppearance : public QObject {
    Q_OBJECT

    // Made in main() before anything else in the process uses QtDBus's types, as in the app,
    // where the appearance service is the first to use them (Qt 6.4 refuses a slot taking a
    // QDBusVariant exactly then).
    PortalAppearance &appearance;
    std::unique_ptr<FakePortal> portal;

    // A fake portal on the session bus, or a skip when there is no bus.
    bool startPortal(uint scheme)
    {
        portal = std::make_unique<FakePortal>(scheme);
        return portal->start();
    }

public:
    explicit TestSystemAppearance(PortalAppearance &firstAppearance) : appearance(firstAppearance)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session bus (run under dbus-run-session)");
    }
    void cleanup() { portal.reset(); }

    void colorSchemeValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1, prefer dark") << QVariant(uint(1)) << true;
        QTest::newRow("2, prefer light") << QVariant(uint(2)) << false;
        QTest::newRow("0, no preference") << QVariant(uint(0)) << false;
        QTest::newRow("1 in a variant") << QVariant::fromValue(QDBusVariant(uint(1))) << true;
        QTest::newRow("1 in two variants")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1)))))
            << true;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << false;
    }
    void colorSchemeValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(PortalAppearance::colorSchemeIsDark(value), dark);
    }

    // The scheme at start, from ReadOne, or from Read on a portal older than ReadOne.
    void initialSchemeIsRead_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("reads");
        QTest::newRow("dark, ReadOne") << FakePortal::kDark << true << true << 1;
        QTest::newRow("dark, Read only") << FakePortal::kDark << false << true << 2;
        QTest::newRow("light, ReadOne") << FakePortal::kLight << true << false << 1;
        QTest::newRow("no preference") << FakePortal::kNoPreference << true << false << 1;
    }
    void initialSchemeIsRead()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, hasReadOne);
        QFETCH(bool, dark);
        QFETCH(int, reads);
        QVERIFY(startPortal(scheme));
        portal->hasReadOne = hasReadOne;
        PortalAppearance reader;
        QTRY_COMPARE(portal->reads, reads);
        QTRY_COMPARE(reader.isDark(), dark);
    }

    // The portal's SettingChanged signal is connected and every switch reaches the
    // subscribers; other settings are ignored. The portal starts after the app here.
    void switchesAreFollowed()
    {
        QVERIFY(appearance.isWatching());
        QVERIFY(startPortal(FakePortal::kLight));
        portal->setColorScheme(FakePortal::kLight);
        QTRY_VERIFY(!appearance.isDark());
        int calls = 0;
        const auto subscription = appearance.subscribe([&calls] { ++calls; });

        portal->setColorScheme(FakePortal::kDark);
        QTRY_VERIFY(appearance.isDark());
        QCOMPARE(calls, 1);

        portal->announce(QStringLiteral("org.freedesktop.appearance"),
                         QStringLiteral("accent-color"), 2);
        portal->announce(QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("color-scheme"), 2);
        portal->setColorScheme(FakePortal::kNoPreference);
        QTRY_VERIFY(!appearance.isDark());
        QCOMPARE(calls, 2);
    }

    // Without a portal on the bus the app starts with the palette's guess and keeps it.
    void noPortalKeepsThePalettesGuess()
    {
        PortalAppearance fresh;
        QVERIFY(fresh.isWatching()); // ready for a portal that starts later
        const bool guess = fresh.isDark();
        QTest::qWait(100);
        QCOMPARE(fresh.isDark(), guess);
    }

    // The desktop switching to dark, while the app follows the system, re-themes the root
    // view with its cross-fade and the application palette.
    void liveSwitchReachesTheRootView()
    {
        QVERIFY(startPortal(FakePortal::kLight));
        portal->setColorScheme(FakePortal::kLight);
        QTRY_VERIFY(!appearance.isDark());

        ShellEnv s;
        QVERIFY(s.start());
        s.theme = std::make_unique<ThemeProvider>(*s.env.storage, &appearance);
        s.theme->setThemeMode(ThemePreference::system);
        QMainWindow window;
        window.resize(800, 600);
        KarvoApp *app = showKarvoApp(&window, s.context(),
                                     ShellServices{s.tray, &s.links, s.env.server.hostSetting()});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!app->theme().isDark());

        // What the view looks like at the moment the theme turns.
        bool fadingAtSwitch = false;
        int fadeMs = 0;
        connect(&app->theme(), &Theme::changed, this, [&] {
            fadingAtSwitch = app->isThemeFading();
            if (auto *fade = app->findChild<QWidget *>(QStringLiteral("themeFade"))) {
                if (auto *animation = fade->findChild<QVariantAnimation *>())
                    fadeMs = animation->duration();
            }
        });

        portal->setColorScheme(FakePortal::kDark);
        QTRY_VERIFY(app->theme().isDark());
        QVERIFY(ThemeProvider::isDark());
        QVERIFY(fadingAtSwitch);
        QCOMPARE(fadeMs, KarvoApp::kThemeFadeMs);
        QCOMPARE(KarvoApp::kThemeFadeMs, 200);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 ThemeColors::dark().windowBackground);
        QTRY_VERIFY(!app->isThemeFading());

        portal->setColorScheme(FakePortal::kLight);
        QTRY_VERIFY(!app->theme().isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 ThemeColors::light().windowBackground);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PortalAppearance firstAppearance;
    TestSystemAppearance test(firstAppearance);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_system_appearance.moc"
