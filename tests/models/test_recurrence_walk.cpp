// The walk over a recurring task's occurrences: each rule's next date, month-end and leap-day
// roll-overs that the walk continues from, and the skip ahead to a window.
#include "utils/recurrence_walk.h"

#include <QTest>

using namespace karvo;

Q_DECLARE_METATYPE(karvo::RecurrenceRule)

class TestRecurrenceWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RecurrenceRule>("rule");
        QTest::newRow("daily") << "daily" << RecurrenceRule::daily;
        QTest::newRow("weekly") << "weekly" << RecurrenceRule::weekly;
        QTest::newRow("monthly") << "monthly" << RecurrenceRule::monthly;
        QTest::newRow("yearly") << "yearly" << RecurrenceRule::yearly;
        QTest::newRow("case matters") << "Daily" << RecurrenceRule::none;
        QTest::newRow("other") << "hourly" << RecurrenceRule::none;
        QTest::newRow("empty") << "" << RecurrenceRule::none;
    }
    void rules()
    {
        QFETCH(QString, text);
        QFETCH(RecurrenceRule, rule);
        QCOMPARE(recurrenceRuleFromString(text), rule);
    }

    void nextOccurrence_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<RecurrenceRule>("rule");
        QTest::addColumn<QDate>("next");
        QTest::newRow("daily over a month end")
            << QDate(2025, 1, 31) << RecurrenceRule::daily << QDate(2025, 2, 1);
        QTest::newRow("weekly over a year end")
            << QDate(2024, 12, 30) << RecurrenceRule::weekly << QDate(2025, 1, 6);
        QTest::newRow("monthly 31 Jan rolls to 3 Mar")
            << QDate(2025, 1, 31) << RecurrenceRule::monthly << QDate(2025, 3, 3);
        QTest::newRow("monthly 31 Jan of a leap year rolls to 2 Mar")
            << QDate(2024, 1, 31) << RecurrenceRule::monthly << QDate(2024, 3, 2);
        QTest::newRow("monthly 3 Mar keeps its day")
            << QDate(2025, 3, 3) << RecurrenceRule::monthly << QDate(2025, 4, 3);
        QTest::newRow("monthly 31 Mar rolls to 1 May")
            << QDate(2025, 3, 31) << RecurrenceRule::monthly << QDate(2025, 5, 1);
        QTest::newRow("monthly December to January")
            << QDate(2024, 12, 31) << RecurrenceRule::monthly << QDate(2025, 1, 31);
        QTest::newRow("yearly 29 Feb rolls to 1 Mar")
            << QDate(2024, 2, 29) << RecurrenceRule::yearly << QDate(2025, 3, 1);
        QTest::newRow("yearly 1 Mar stays on 1 Mar")
            << QDate(2025, 3, 1) << RecurrenceRule::yearly << QDate(2026, 3, 1);
    }
    void nextOccurrence()
    {
        QFETCH(QDate, day);
        QFETCH(RecurrenceRule, rule);
        QFETCH(QDate, next);
        QCOMPARE(karvo::nextOccurrence(day, rule), std::optional<QDate>(next));
    }

    void noNextOccurrence()
    {
        QCOMPARE(karvo::nextOccurrence(QDate(2025, 1, 1), RecurrenceRule::none), std::nullopt);
        QCOMPARE(karvo::nextOccurrence(QDate(), RecurrenceRule::daily), std::nullopt);
        // Year 0 does not exist: a yearly series from 1 BC ends there instead of looping.
        QCOMPARE(karvo::nextOccurrence(QDate(-1, 6, 1), RecurrenceRule::yearly), std::nullopt);
    }

    void walkWithinAWindow_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<RecurrenceRule>("rule");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<QDate>>("days");
        const QDate from(2025, 3, 3);
        const QDate to(2025, 3, 9);
        QTest::newRow("daily from long ago") << QDate(2020, 2, 29) << RecurrenceRule::daily << from
                                             << to << QList<QDate>{from,
                                                                   from.addDays(1),
                                                                   from.addDays(2),
                                                                   from.addDays(3),
                                                                   from.addDays(4),
                                                                   from.addDays(5),
                                                                   to};
        QTest::newRow("weekly from long ago keeps its weekday")
            << QDate(2021, 6, 2) << RecurrenceRule::weekly << from << to
            << QList<QDate>{QDate(2025, 3, 5)};
        QTest::newRow("weekly falling on the window's first day")
            << QDate(2025, 2, 3) << RecurrenceRule::weekly << from << to << QList<QDate>{from};
        QTest::newRow("monthly walked from a rolled-over date")
            << QDate(2025, 1, 31) << RecurrenceRule::monthly << QDate(2025, 2, 1)
            << QDate(2025, 5, 31)
            << QList<QDate>{QDate(2025, 3, 3), QDate(2025, 4, 3), QDate(2025, 5, 3)};
        QTest::newRow("no rule: the first day once")
            << QDate(2025, 3, 4) << RecurrenceRule::none << from << to
            << QList<QDate>{QDate(2025, 3, 4)};
        QTest::newRow("no rule, before the window")
            << QDate(2025, 3, 2) << RecurrenceRule::none << from << to << QList<QDate>{};
        QTest::newRow("series starting after the window")
            << QDate(2025, 3, 10) << RecurrenceRule::daily << from << to << QList<QDate>{};
    }
    void walkWithinAWindow()
    {
        QFETCH(QDate, first);
        QFETCH(RecurrenceRule, rule);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<QDate>, days);
        QList<QDate> walked;
        forEachOccurrence(first, rule, from, to, [&walked](const QDate &d) { walked << d; });
        QCOMPARE(walked, days);

        // The skip ahead gives the dates of the plain step-by-step walk.
        QList<QDate> stepped;
        for (std::optional<QDate> d = first; d && *d <= to; d = karvo::nextOccurrence(*d, rule)) {
            if (*d >= from)
                stepped << *d;
        }
        QCOMPARE(walked, stepped);
    }
};

QTEST_MAIN(TestRecurrenceWalk)
#include "test_recurrence_walk.moc"
