/*
 * Tests SystemTrayIcon's menu and icon handling against Qt's tray and menu classes. Each
 * TrayMenuItem becomes a QAction in order, separators included, and triggering an action hands
 * that item's key to every click subscriber. One test needs a real tray and skips without one; the
 * others build the menu or set the icon without showing anything.
 */
#include "platform/linux/system_tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

using namespace karvo;

class TestSystemTrayIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuMirrorsTheItems()
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop shows no system tray");
        SystemTrayIcon icon;
        QVERIFY(icon.isAvailable());
        icon.setIcon(QStringLiteral(KARVO_TRAY_ICON), true);
        icon.setToolTip(QStringLiteral(u"Карво"));
        // The header, which has true in its last field, comes out as a disabled action. The
        // separator item takes index 2 of four.
        icon.setMenu({{QStringLiteral("__today_header"), TrayMenuItem::Kind::normal,
                       QStringLiteral(u"Сегодня"), true},
                      {QStringLiteral("open_t1"), TrayMenuItem::Kind::normal,
                       QStringLiteral("  09:00  Call"), false},
                      TrayMenuItem::separator(),
                      {QStringLiteral("quit"), TrayMenuItem::Kind::normal, QStringLiteral(u"Выйти"),
                       false}});
        icon.show();
        const QList<QAction *> actions = icon.menu()->actions();
        QCOMPARE(actions.size(), 4);
        QVERIFY(!actions[0]->isEnabled());
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), QStringLiteral(u"Выйти"));
        QStringList clicked;
        // A subscriber receives the key of the item whose action fires, not its text.
        auto sub = icon.subscribeClicks([&](QString key) { clicked << key; });
        actions[1]->trigger();
        actions[3]->trigger();
        QCOMPARE(clicked, (QStringList{"open_t1", "quit"}));
    }

    // Built without showing the icon, so it runs where no tray exists too.
    void ampersandsInTitlesStayText()
    {
        SystemTrayIcon icon;
        icon.setMenu({{QStringLiteral("open_t1"), TrayMenuItem::Kind::normal,
                       QStringLiteral("  09:00  Tom & Jerry && co"), false}});
        const QList<QAction *> actions = icon.menu()->actions();
        QCOMPARE(actions.size(), 1);
        // The action text doubles every ampersand (one becomes two, two become four), so Qt shows
        // them as text rather than a shortcut marker.
        QCOMPARE(actions[0]->text(), QStringLiteral("  09:00  Tom && Jerry &&&& co"));
        // iconText keeps the ampersands as written and drops the leading spaces.
        QCOMPARE(actions[0]->iconText(), QStringLiteral("09:00  Tom & Jerry && co"));
    }

    void missingImageFails()
    {
        SystemTrayIcon icon;
        // setIcon throws when the image file cannot be read.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 icon.setIcon(QStringLiteral("/nonexistent.png"), true));
    }
};

// QTEST_MAIN rather than the GUI-less form, because menus and tray icons need the widgets
// application.
QTEST_MAIN(TestSystemTrayIcon)
#include "test_system_tray_icon.moc"
