/*
 * Tests the dock badge at three levels. First, handleDockBadgeCall is called directly with a fake
 * badge. Next, the same handler is reached through LocalMethodChannels once
 * installDockBadgeChannel has registered it under "karvo/dock_badge". Then DockBadgeService calls
 * that channel and must finish whatever the host answers. The last test drives the real
 * LauncherEntryBadge and counts the Update signals it sends, received on a second session-bus
 * connection. FakeDockBadge keeps the badge text in a string that starts as "untouched", so a row
 * can tell a cleared badge (empty) from one that no call reached.
 */
#include "dock_badge_channel.h"
#include "platform/linux/launcher_entry_badge.h"
#include "platform/linux/local_method_channels.h"
#include "run_task.h"
#include "services/dock_badge_service.h"

#include <QCborMap>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Remembers what the badge shows: empty when removed.
class FakeDockBadge final : public DockBadge {
public:
    // The count is kept as decimal text, so rows compare strings such as "1000".
    void setCount(qint64 count) override { shown = QString::number(count); }
    void clear() override { shown.clear(); }
    // This differs from any number and from the empty cleared state, so a row that expects it
    // proves that neither setCount nor clear ran.
    QString shown = QStringLiteral("untouched");
};

// Builds the {"count": value} map that setBadge takes. The value can be any CBOR type, so rows can
// also pass text or a fraction.
QCborValue countArgs(const QCborValue &count)
{
    QCborMap map;
    map.insert(QStringLiteral("count"), count);
    return map;
}

} // namespace

// Receives the launcher entry's Update signals on the private session bus.
class UpdateListener : public QObject {
    Q_OBJECT
public:
    // Kept in arrival order: the test reads entry 0 as the setCount signal and entry 1 as the
    // clear signal.
    QList<QDBusMessage> updates;
public Q_SLOTS:
    void onUpdate(const QDBusMessage &message) { updates.append(message); }
};

class TestDockBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind column holds the response kind cast to int. Counts of 0 and -1 clear the badge
    // instead of showing a number. Wrong argument shapes give an error and leave the badge
    // untouched, and any other method name gives notImplemented.
    void setBadge_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QCborValue>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        const int ok = int(MethodResponse::Kind::success);
        const int error = int(MethodResponse::Kind::error);
        const int missing = int(MethodResponse::Kind::notImplemented);
        QTest::newRow("0 removes") << "setBadge" << countArgs(0) << ok << "";
        QTest::newRow("-1 removes") << "setBadge" << countArgs(-1) << ok << "";
        QTest::newRow("1") << "setBadge" << countArgs(1) << ok << "1";
        QTest::newRow("1000 has no upper limit") << "setBadge" << countArgs(1000) << ok << "1000";
        QTest::newRow("no arguments") << "setBadge" << QCborValue() << error << "untouched";
        QTest::newRow("map without count")
            << "setBadge" << QCborValue(QCborMap()) << error << "untouched";
        QTest::newRow("count as text")
            << "setBadge" << countArgs(QStringLiteral("3")) << error << "untouched";
        QTest::newRow("count as a fraction")
            << "setBadge" << countArgs(2.5) << error << "untouched";
        // clearBadge is not handled even with valid arguments.
        QTest::newRow("another method") << "clearBadge" << countArgs(1) << missing << "untouched";
    }
    void setBadge()
    {
        QFETCH(QString, method);
        QFETCH(QCborValue, arguments);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        FakeDockBadge badge;
        const MethodResponse response = handleDockBadgeCall(method, arguments, badge);
        QCOMPARE(int(response.kind), kind);
        // Errors carry the code BAD_ARGS and an empty message. Every other kind leaves the result
        // undefined.
        if (response.kind == MethodResponse::Kind::error) {
            QCOMPARE(response.errorCode, QStringLiteral("BAD_ARGS"));
            QVERIFY(response.errorMessage.isEmpty());
        } else {
            QVERIFY(response.result.isUndefined());
        }
        QCOMPARE(badge.shown, shown);
    }

    // Through the channel: errors come back as exceptions to the caller.
    void channelAnswers()
    {
        FakeDockBadge badge;
        LocalMethodChannels channels;
        installDockBadgeChannel(channels, badge);
        const QCborValue result = run(channels.invokeMethod(
            QStringLiteral("karvo/dock_badge"), QStringLiteral("setBadge"), countArgs(7)));
        QVERIFY(result.isUndefined());
        QCOMPARE(badge.shown, QStringLiteral("7"));
        // An error response reaches the caller as a MethodCallError whose code is the response's
        // errorCode.
        const auto bad = runFailing<MethodCallError>(channels.invokeMethod(
            QStringLiteral("karvo/dock_badge"), QStringLiteral("setBadge"), QCborValue()));
        QCOMPARE(bad.code, QStringLiteral("BAD_ARGS"));
        // An unknown method on the registered channel and any method on an unregistered channel
        // both end as MissingMethodError.
        runFailing<MissingMethodError>(channels.invokeMethod(
            QStringLiteral("karvo/dock_badge"), QStringLiteral("other"), QCborValue()));
        runFailing<MissingMethodError>(channels.invokeMethod(
            QStringLiteral("karvo/elsewhere"), QStringLiteral("setBadge"), countArgs(1)));
    }

    // The library's side never fails, whatever the host answers.
    void serviceSwallowsEveryError()
    {
        FakeDockBadge badge;
        LocalMethodChannels channels;
        DockBadgeService service(&channels);
        // No handler is installed yet; run returning normally shows the service absorbs the
        // missing handler.
        run(service.setBadge(3)); // no handler yet
        installDockBadgeChannel(channels, badge);
        run(service.setBadge(3));
        QCOMPARE(badge.shown, QStringLiteral("3"));
        run(service.setBadge(0));
        QCOMPARE(badge.shown, QString());
        // Swaps in a handler that rejects every call, so the service must absorb an error answer
        // too.
        channels.setHandler(QStringLiteral("karvo/dock_badge"),
                            [](const QString &, const QCborValue &) {
                                return MethodResponse::error(QStringLiteral("BAD_ARGS"));
                            });
        run(service.setBadge(3));
        // Built without channels; setBadge must still complete.
        DockBadgeService noHost;
        run(noHost.setBadge(3));
    }

    void launcherEntrySignal()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests under dbus-run-session)");
        // Opens a second connection named "dock", apart from the default session connection, and
        // closes it by that name at the end.
        QDBusConnection listenerBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
        UpdateListener listener;
        // Empty service, path and object strings match the interface's Update signals from any
        // sender and any path.
        QVERIFY(listenerBus.connect(
            QString(), QString(), QString::fromLatin1(LauncherEntryBadge::kInterface),
            QStringLiteral("Update"), &listener, SLOT(onUpdate(QDBusMessage))));
        LauncherEntryBadge badge;
        badge.setCount(1000);
        badge.clear();
        // Delivery is asynchronous; QTRY_COMPARE turns the event loop until both signals have
        // arrived or it times out.
        QTRY_COMPARE(listener.updates.size(), 2);
        // Signal argument 1 arrives as a QDBusArgument; qdbus_cast turns it into the properties
        // map.
        const auto props = [](const QDBusMessage &m) {
            return qdbus_cast<QVariantMap>(m.arguments().at(1));
        };
        QCOMPARE(listener.updates[0].arguments().at(0).toString(),
                 QStringLiteral("application://karvo.desktop"));
        QCOMPARE(props(listener.updates[0]).value(QStringLiteral("count")).toLongLong(), 1000);
        QCOMPARE(props(listener.updates[0]).value(QStringLiteral("count-visible")).toBool(), true);
        // clear sends count-visible false.
        QCOMPARE(props(listener.updates[1]).value(QStringLiteral("count-visible")).toBool(), false);
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    }
};

QTEST_GUILESS_MAIN(TestDockBadge)
#include "test_dock_badge.moc"
