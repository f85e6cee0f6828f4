// The dates of a recurring task: each rule's occurrences, the month-end and leap-day rule
// (the last day of a shorter month, the series keeping its day number), and the walk
// within a window.
#include "utils/recurrence_walk.h"

#include <QTest>

using namespace karvo;

// Lets RecurrenceRule serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(karvo::RecurrenceRule)

class TestRecurrenceWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Parsing is exact: only the four lowercase names give a rule. A different case, an unknown
    // word or an empty string all give none.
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

    // Month ends: a month (or a common year's February) that lacks the series' day number
    // has the occurrence on its last day, and the series keeps its day number after it.
    void monthEnds_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<RecurrenceRule>("rule");
        QTest::addColumn<QList<QDate>>("days");
        // Shortens the many QDate literals in the rows below.
        const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        // The 31st is pushed back to 28 February, then returns to the 31st in March and to 30 in
        // April. The series does not drift to the 28th.
        QTest::newRow("monthly 31, common year")
            << d(2025, 1, 31) << RecurrenceRule::monthly
            << QList<QDate>{d(2025, 1, 31), d(2025, 2, 28), d(2025, 3, 31), d(2025, 4, 30),
                            d(2025, 5, 31)};
        QTest::newRow("monthly 31, leap year")
            << d(2024, 1, 31) << RecurrenceRule::monthly
            << QList<QDate>{d(2024, 1, 31), d(2024, 2, 29), d(2024, 3, 31), d(2024, 4, 30),
                            d(2024, 5, 31)};
        // A 30th series is clamped only in February and is back on the 30th from March on.
        QTest::newRow("monthly 30") << d(2025, 1, 30) << RecurrenceRule::monthly
                                    << QList<QDate>{d(2025, 1, 30), d(2025, 2, 28), d(2025, 3, 30),
                                                    d(2025, 4, 30), d(2025, 5, 30)};
        // A leap February has a 29th, so nothing is clamped.
        QTest::newRow("monthly 29, over a leap February")
            << d(2023, 12, 29) << RecurrenceRule::monthly
            << QList<QDate>{d(2023, 12, 29), d(2024, 1, 29), d(2024, 2, 29), d(2024, 3, 29),
                            d(2024, 4, 29)};
        // Checks that the month step carries across the year boundary before any clamping.
        QTest::newRow("monthly 31 Dec into the next year")
            << d(2024, 12, 31) << RecurrenceRule::monthly
            << QList<QDate>{d(2024, 12, 31), d(2025, 1, 31), d(2025, 2, 28), d(2025, 3, 31),
                            d(2025, 4, 30)};
        // A leap-day series lands on 28 February in each common year and returns to the 29th in
        // the next leap year.
        QTest::newRow("yearly 29 Feb")
            << d(2024, 2, 29) << RecurrenceRule::yearly
            << QList<QDate>{d(2024, 2, 29), d(2025, 2, 28), d(2026, 2, 28), d(2027, 2, 28),
                            d(2028, 2, 29)};
        // The reverse case: a 28th series never moves up to the 29th in a leap year.
        QTest::newRow("yearly 28 Feb stays on the 28th in leap years")
            << d(2023, 2, 28) << RecurrenceRule::yearly
            << QList<QDate>{d(2023, 2, 28), d(2024, 2, 28), d(2025, 2, 28), d(2026, 2, 28),
                            d(2027, 2, 28)};
    }
    void monthEnds()
    {
        QFETCH(QDate, first);
        QFETCH(RecurrenceRule, rule);
        QFETCH(QList<QDate>, days);

        // The walk, the step from each occurrence, the test of each day and the look back
        // all give the same dates.
        QList<QDate> walked;
        // The window runs exactly from first to the last expected date, so the walk must yield the
        // whole list and nothing more.
        forEachOccurrence(first, rule, first, days.last(),
                          [&walked](const QDate &day) { walked << day; });
        QCOMPARE(walked, days);
        for (qsizetype i = 0; i + 1 < days.size(); ++i) {
            // occurrenceAfter is strict, so asking from an occurrence gives the next one, never
            // the same day.
            QCOMPARE(occurrenceAfter(first, rule, days[i]), std::optional<QDate>(days[i + 1]));
            // Asking from the day before the next occurrence still finds it. For the 31 January
            // series, 27 February gives 28 February.
            QCOMPARE(occurrenceAfter(first, rule, days[i + 1].addDays(-1)),
                     std::optional<QDate>(days[i + 1]));
            // On or before that same day finds the previous occurrence. For the 31 January series,
            // 27 February gives 31 January.
            QCOMPARE(occurrenceOnOrBefore(first, rule, days[i + 1].addDays(-1)),
                     std::optional<QDate>(days[i]));
        }
        // The scan starts three days before first, so occursOn must be false before the series
        // begins. It must also be false on the gap days, such as 29 and 30 March for a 31st
        // series.
        for (QDate day = first.addDays(-3); day <= days.last(); day = day.addDays(1))
            QCOMPARE(occursOn(first, rule, day), days.contains(day));
    }

    void occurrencesAroundTheFirst()
    {
        const QDate first(2025, 3, 10);
        // Asked from any point before the series starts, the next occurrence is first itself.
        QCOMPARE(occurrenceAfter(first, RecurrenceRule::weekly, first.addDays(-30)),
                 std::optional<QDate>(first));
        // Nothing lies on or before a day earlier than first.
        QCOMPARE(occurrenceOnOrBefore(first, RecurrenceRule::weekly, first.addDays(-1)),
                 std::nullopt);
        // Occurrences fall on first, first+7 and first+14, so the day first+13 looks back to
        // first+7.
        QCOMPARE(occurrenceOnOrBefore(first, RecurrenceRule::weekly, first.addDays(13)),
                 std::optional<QDate>(first.addDays(7)));
        // Without a rule the first day is the only one.
        QCOMPARE(occurrenceAfter(first, RecurrenceRule::none, first), std::nullopt);
        // Without a rule, occursOn matches the first day alone.
        QVERIFY(occursOn(first, RecurrenceRule::none, first));
        QVERIFY(!occursOn(first, RecurrenceRule::none, first.addDays(1)));
        // An invalid first date yields no occurrence, even with a rule.
        QCOMPARE(occurrenceAfter(QDate(), RecurrenceRule::daily, first), std::nullopt);
    }

    void walkWithinAWindow_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<RecurrenceRule>("rule");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<QDate>>("days");
        // The window runs from a Monday to a Sunday, and both ends are inclusive.
        const QDate from(2025, 3, 3);
        const QDate to(2025, 3, 9);
        // A daily series begun years before yields every day of the window, including both ends:
        // seven dates.
        QTest::newRow("daily from long ago") << QDate(2020, 2, 29) << RecurrenceRule::daily << from
                                             << to << QList<QDate>{from,
                                                                   from.addDays(1),
                                                                   from.addDays(2),
                                                                   from.addDays(3),
                                                                   from.addDays(4),
                                                                   from.addDays(5),
                                                                   to};
        // The Wednesday inside the window is the only day sharing the series' weekday.
        QTest::newRow("weekly from long ago keeps its weekday")
            << QDate(2021, 6, 2) << RecurrenceRule::weekly << from << to
            << QList<QDate>{QDate(2025, 3, 5)};
        // The first day lies exactly four weeks before the window start, so the inclusive start is
        // itself an occurrence.
        QTest::newRow("weekly falling on the window's first day")
            << QDate(2025, 2, 3) << RecurrenceRule::weekly << from << to << QList<QDate>{from};
        // Years after a 31 August start, the series is clamped to 28 February and 30 April, yet
        // keeps the 31st in March and May.
        QTest::newRow("monthly from long ago keeps its day number")
            << QDate(2019, 8, 31) << RecurrenceRule::monthly << QDate(2025, 2, 1)
            << QDate(2025, 5, 31)
            << QList<QDate>{QDate(2025, 2, 28), QDate(2025, 3, 31), QDate(2025, 4, 30),
                            QDate(2025, 5, 31)};
        // A leap-day series gives the 28th in three common years and the 29th in the leap year
        // 2028.
        QTest::newRow("yearly from long ago")
            << QDate(2016, 2, 29) << RecurrenceRule::yearly << QDate(2025, 1, 1)
            << QDate(2028, 12, 31)
            << QList<QDate>{QDate(2025, 2, 28), QDate(2026, 2, 28), QDate(2027, 2, 28),
                            QDate(2028, 2, 29)};
        // With no rule, the single first day is walked only when it lies inside the window.
        QTest::newRow("no rule: the first day once")
            << QDate(2025, 3, 4) << RecurrenceRule::none << from << to
            << QList<QDate>{QDate(2025, 3, 4)};
        QTest::newRow("no rule, before the window")
            << QDate(2025, 3, 2) << RecurrenceRule::none << from << to << QList<QDate>{};
        // A series that starts after the window yields nothing, even daily.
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
        // Every walked day must also be accepted by occursOn, so the two functions agree.
        for (const QDate &day : days)
            QVERIFY(occursOn(first, rule, day));
    }
};

QTEST_MAIN(TestRecurrenceWalk)
#include "test_recurrence_walk.moc"
