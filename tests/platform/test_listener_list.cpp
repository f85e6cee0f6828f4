// The listener list the platform services and their fakes share.
#include "platform/listener_list.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <memory>

using namespace karvo;

// Checks that ListenerList::call() runs listeners in the order they were added and copes with
// subscriptions changing while it runs.
class TestListenerList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a listener does to the others while a call runs: one it unsubscribes is not
    // called, one it subscribes waits for the next call.
    void changesDuringACall_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // Each row gives what listener b does during call 1, then what is heard in call 1 and in
        // call 2.
        QTest::newRow("nothing") << "" << QStringList{"a1", "b1", "c1"}
                                 << QStringList{"a2", "b2", "c2"};
        QTest::newRow("removes a later one")
            << "remove c" << QStringList{"a1", "b1"} << QStringList{"a2", "b2"};
        QTest::newRow("removes an earlier one")
            << "remove a" << QStringList{"a1", "b1", "c1"} << QStringList{"b2", "c2"};
        // b still runs in call 1, when it drops its own subscription, and is gone by call 2.
        QTest::newRow("removes itself")
            << "remove b" << QStringList{"a1", "b1", "c1"} << QStringList{"a2", "c2"};
        QTest::newRow("adds one") << "add d" << QStringList{"a1", "b1", "c1"}
                                  << QStringList{"a2", "b2", "c2", "d2"};
    }
    void changesDuringACall()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        ListenerList<int> list;
        QStringList heard;
        // Each Subscription keeps its listener alive; resetting its pointer unsubscribes it.
        std::map<QString, std::unique_ptr<Subscription>> subs;
        const auto record = [&](const QString &name) {
            return [&heard, name](int n) { heard << name + QString::number(n); };
        };
        subs["a"] = list.add(record("a"));
        subs["b"] = list.add([&, action](int n) {
            heard << QStringLiteral("b%1").arg(n);
            // b changes the list only during call 1, so call 2 shows the lasting effect.
            if (n != 1)
                return;
            if (action.startsWith(QLatin1String("remove ")))
                subs[action.mid(7)].reset();
            else if (action == QLatin1String("add d"))
                subs["d"] = list.add(record("d"));
        });
        subs["c"] = list.add(record("c"));

        // Call 1 runs while the list changes; call 2 runs on the settled list.
        list.call(1);
        QCOMPARE(heard, first);
        heard.clear();
        list.call(2);
        QCOMPARE(heard, second);
    }
};

QTEST_GUILESS_MAIN(TestListenerList)
#include "test_listener_list.moc"
