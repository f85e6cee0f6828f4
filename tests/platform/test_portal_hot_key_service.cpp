/*
 * Tests PortalHotKeyService against FakeShortcutsPortal on the session bus. init() starts a fresh
 * portal before building the service, and cleanup() destroys the service first. Registering goes
 * through the portal's CreateSession and BindShortcuts, and the tests then send Activated signals
 * to see which ones reach the press callback. Other cases cover a declined binding, unregistering,
 * and a bus with no portal on it. triggerText() is checked on its own as a pure conversion from
 * key and modifiers to the portal's trigger text.
 */
#include "fake_shortcuts_portal.h"
#include "platform/linux/portal_hot_key_service.h"
#include "run_task.h"

#include <QDBusConnection>
#include <QTest>

#include <memory>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

// Against a fake GlobalShortcuts portal on the private session bus the tests run on.
class TestPortalHotKeyService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShortcutsPortal> portal;
    // Created after the portal in init() and reset before it in cleanup().
    std::unique_ptr<PortalHotKeyService> service;
    // Counts how often the registered callback ran; init() zeroes it for each test.
    int presses = 0;

    static HotKey altSpace()
    {
        HotKey hotKey;
        // The session token is derived from this identifier. bindsAndFiresOnlyForItsShortcut
        // expects "karvo_" followed by the identifier with its dashes turned to underscores.
        hotKey.identifier = QStringLiteral("2f1c9a44-7d0e-4b8a-9e55-0c3f6d1b2a77");
        return hotKey;
    }
    QCoro::Task<void> registerAltSpace()
    {
        // The callback only counts presses, so tests check delivery through presses.
        return service->registerHotKey(altSpace(), [this] { ++presses; });
    }
    // Lets the portal's signal cross the bus.
    static void settle()
    {
        // Ten 10 ms waits, about 100 ms, let stray signals arrive before a test checks that
        // nothing more happened. A QTRY check would pass at once.
        for (int i = 0; i < 10; ++i)
            QTest::qWait(10);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests under dbus-run-session)");
    }
    void init()
    {
        presses = 0;
        portal = std::make_unique<FakeShortcutsPortal>();
        QVERIFY(portal->start());
        service = std::make_unique<PortalHotKeyService>();
    }
    void cleanup()
    {
        service.reset();
        portal.reset();
    }

    void triggerText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        // Modifiers become upper-case names joined by "+": Meta is sent as LOGO. A letter key is
        // lower-cased ("k"), while F1 is kept as it is.
        QTest::newRow("alt+space") << int(Qt::Key_Space) << int(Qt::AltModifier) << "ALT+space";
        QTest::newRow("ctrl+shift+k")
            << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier) << "CTRL+SHIFT+k";
        QTest::newRow("meta+f1") << int(Qt::Key_F1) << int(Qt::MetaModifier) << "LOGO+F1";
    }
    void triggerText()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        HotKey hotKey;
        hotKey.key = Qt::Key(key);
        hotKey.modifiers = Qt::KeyboardModifiers(modifiers);
        QCOMPARE(PortalHotKeyService::triggerText(hotKey), expected);
    }

    void bindsAndFiresOnlyForItsShortcut()
    {
        run(registerAltSpace());

        QCOMPARE(portal->openSessions.size(), 1);
        const QString session = portal->openSessions.constFirst();
        // The handle the service keeps is the one the portal's Response carried.
        QCOMPARE(service->sessionHandle(), session);
        // The session is named after the registration; dashes are not allowed there.
        QCOMPARE(portal->lastSessionToken,
                 QStringLiteral("karvo_2f1c9a44_7d0e_4b8a_9e55_0c3f6d1b2a77"));
        QCOMPARE(portal->bound.size(), 1);
        QCOMPARE(portal->bound[0].session, session);
        QCOMPARE(portal->bound[0].id, QStringLiteral("quick-add"));
        // The service binds one shortcut, "quick-add", asking for ALT+space and sending a
        // description that is not empty.
        QCOMPARE(portal->bound[0].properties.value("preferred_trigger").toString(),
                 QStringLiteral("ALT+space"));
        QVERIFY(!portal->bound[0].properties.value("description").toString().isEmpty());

        portal->activate(session, QStringLiteral("quick-add"));
        QTRY_COMPARE(presses, 1);
        // Another session's or another shortcut's activation is not ours.
        portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other"),
                         QStringLiteral("quick-add"));
        portal->activate(session, QStringLiteral("something-else"));
        portal->activate(session, QStringLiteral("quick-add"));
        QTRY_COMPARE(presses, 2);
        // After the second press is counted, settle() shows that the two stray activations added
        // nothing.
        settle();
        QCOMPARE(presses, 2);
    }

    void declinedBindingThrowsAndClosesTheSession()
    {
        // A Response code of 1 makes BindShortcuts look declined.
        portal->bindResponse = 1;
        QVERIFY_THROWS_EXCEPTION(std::exception, run(registerAltSpace()));
        QCOMPARE(portal->openSessions.size(), 1);
        // The session opened for the failed binding is closed, and the service forgets its handle.
        QTRY_COMPARE(portal->closedSessions, portal->openSessions);
        QVERIFY(service->sessionHandle().isEmpty());
        // Activations on the closed session no longer reach the callback.
        portal->activate(portal->openSessions.constFirst(), QStringLiteral("quick-add"));
        settle();
        QCOMPARE(presses, 0);
    }

    void unregisterClosesTheSessionAndSilencesIt()
    {
        run(registerAltSpace());
        const QString session = service->sessionHandle();
        // unregisterAll() closes the one session it opened.
        run(service->unregisterAll());
        QTRY_COMPARE(portal->closedSessions, QStringList{session});
        portal->activate(session, QStringLiteral("quick-add"));
        settle();
        QCOMPARE(presses, 0);
    }

    void withoutAPortalRegistrationFails()
    {
        // Without the fake, nothing holds the portal's name on the bus.
        portal.reset();
        // run() gets a 15 s limit so the failing registration has time to end with an exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, run(registerAltSpace(), 15s));
        QVERIFY(service->sessionHandle().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortalHotKeyService)
#include "test_portal_hot_key_service.moc"
