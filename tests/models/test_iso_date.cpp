/*
 * Checks the ISO 8601 date-time helpers: parsing text into QDateTime, the optional and the
 * throwing form of that parse, writing values back as text, and writing the date alone. Parse rows
 * cover local values with no suffix, UTC given by Z or a numeric offset, fractions cut to
 * milliseconds, and the basic form. Each invalid row must give nullopt from one form and
 * ParseError from the other. Format rows are parsed back and must equal the value they came from.
 * The last test changes the process time zone through TZ and tzset, so it captures every result
 * before it restores the zone.
 */
#include "utils/iso_date.h"

#include <QTest>

#include <ctime>

using namespace karvo;

class TestIsoDate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");

        const QDate d(2025, 3, 14);
        // local() builds a value in the machine's zone and utc() one in UTC, both on 2025-03-14,
        // so each row also states which time spec the parse must produce.
        const auto local = [&d](int h, int m, int s = 0, int ms = 0) {
            return QDateTime(d, QTime(h, m, s, ms), Qt::LocalTime);
        };
        const auto utc = [&d](int h, int m, int s = 0, int ms = 0) {
            return QDateTime(d, QTime(h, m, s, ms), Qt::UTC);
        };
        // A date alone is read as local midnight, not as UTC.
        QTest::newRow("plain date") << "2025-03-14" << local(0, 0);
        QTest::newRow("local") << "2025-03-14T09:05:00" << local(9, 5);
        QTest::newRow("local, space, no seconds") << "2025-03-14 09:05" << local(9, 5);
        QTest::newRow("local, hour only") << "2025-03-14T09" << local(9, 0);
        QTest::newRow("Z") << "2025-03-14T09:05:00Z" << utc(9, 5);
        QTest::newRow("lower z") << "2025-03-14T09:05:00z" << utc(9, 5);
        // A numeric offset is folded into a UTC value: 09:05 at +03:00 is 06:05 UTC, and 09:05 at
        // -01:30 in the next row is 10:35 UTC.
        QTest::newRow("+03:00") << "2025-03-14T09:05:00+03:00" << utc(6, 5);
        QTest::newRow("-0130") << "2025-03-14T09:05:00-0130" << utc(10, 35);
        QTest::newRow("+03") << "2025-03-14T23:30:00+03" << utc(20, 30);
        // 01:00 on the 15th at +03:00 is 22:00 UTC on the 14th, which is the date utc() already
        // uses.
        QTest::newRow("offset to previous day")
            << "2025-03-15T01:00:00+03:00" << utc(22, 0).addDays(0);
        QTest::newRow("millis") << "2025-03-14T09:05:00.250Z" << utc(9, 5, 0, 250);
        // Extra fraction digits are cut, not rounded: .999999999 two rows down gives 999 ms rather
        // than carrying into the next second.
        QTest::newRow("micros kept to ms") << "2025-03-14T09:05:00.123456Z" << utc(9, 5, 0, 123);
        // A fraction without Z keeps the value local, and one digit means tenths, so .5 is 500 ms.
        QTest::newRow("one digit") << "2025-03-14T09:05:00.5" << local(9, 5, 0, 500);
        QTest::newRow("nine digits") << "2025-03-14T09:05:07.999999999Z" << utc(9, 5, 7, 999);
        QTest::newRow("comma") << "2025-03-14T09:05:00,25Z" << utc(9, 5, 0, 250);
        QTest::newRow("basic form") << "20250314T090500Z" << utc(9, 5);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = parseIsoDateTime(text);
        QCOMPARE(parsed, expected);
        // QDateTime equality compares instants only, so a local result at the same moment as a UTC
        // one would pass the line above; the spec is therefore checked separately.
        QCOMPARE(parsed.timeSpec(), expected.timeSpec());
    }

    void invalid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("short month") << "2025-3-14";
        // The fields have the right shape but name a date that does not exist.
        QTest::newRow("no such day") << "2025-02-30";
        QTest::newRow("month 13") << "2025-13-01";
        QTest::newRow("hour 25") << "2025-03-14T25:00:00";
        QTest::newRow("minute 60") << "2025-03-14T09:60:00";
        QTest::newRow("trailing T") << "2025-03-14T";
        QTest::newRow("empty fraction") << "2025-03-14T09:05:00.Z";
        QTest::newRow("one-digit offset") << "2025-03-14T09:05:00+3";
        // A zone suffix needs a time before it.
        QTest::newRow("offset without time") << "2025-03-14Z";
        QTest::newRow("trailing text") << "2025-03-14T09:05:00Z now";
        QTest::newRow("slashes") << "2025/03/14";
        // The offset carries these past the six-digit years that can be written back.
        QTest::newRow("offset past the last year") << "+999999-12-31T23:59:59.999-23:59";
        // +00:01 takes a minute away, which lands on 23:59 on the last day of year -1000000.
        QTest::newRow("offset before the first year") << "-999999-01-01T00:00:00+00:01";
    }

    void invalid()
    {
        QFETCH(QString, text);
        QCOMPARE(tryParseIsoDateTime(text), std::nullopt);
        // Every row must be rejected by both entry points: the optional form returns nullopt and
        // the other throws ParseError.
        QVERIFY_THROWS_EXCEPTION(ParseError, parseIsoDateTime(text));
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        const QDate d(2025, 3, 14);
        // Local values get no suffix, UTC values get a Z, and milliseconds are always written with
        // three digits.
        QTest::newRow("local") << QDateTime(d, QTime(9, 5), Qt::LocalTime)
                               << "2025-03-14T09:05:00.000";
        QTest::newRow("utc") << QDateTime(d, QTime(9, 5, 7, 42), Qt::UTC)
                             << "2025-03-14T09:05:07.042Z";
        // 01:00 at +03:00 is 22:00 UTC on the day before, so the written date moves back to 13
        // March.
        QTest::newRow("offset is written as utc")
            << QDateTime(d, QTime(1, 0), Qt::OffsetFromUTC, 3 * 3600) << "2025-03-13T22:00:00.000Z";
        // Years below 1000 are padded to four digits; six-digit years carry a sign, as the next
        // two rows show.
        QTest::newRow("early year")
            << QDateTime(QDate(987, 1, 2), QTime(3, 4), Qt::UTC) << "0987-01-02T03:04:00.000Z";
        QTest::newRow("last year")
            << QDateTime(QDate(999999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
            << "+999999-12-31T23:59:59.999Z";
        QTest::newRow("first year") << QDateTime(QDate(-999999, 1, 1), QTime(0, 0), Qt::UTC)
                                    << "-999999-01-01T00:00:00.000Z";
        // An invalid value is written as a null string and is not parsed back.
        QTest::newRow("invalid") << QDateTime() << QString();
    }

    void format()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(formatIsoDateTime(value), text);
        // The text must parse back to the same instant; for the offset row the result is in UTC,
        // which still compares equal.
        if (value.isValid())
            QCOMPARE(parseIsoDateTime(text), value);
    }

    void formatDate()
    {
        QCOMPARE(formatIsoDate(parseIsoDateTime("2025-03-14")), QString("2025-03-14"));
        // -02:00 moves 23:30 on the 14th to 01:30 UTC on the 15th, and the date written is that
        // later day.
        QCOMPARE(formatIsoDate(parseIsoDateTime("2025-03-14T23:30:00-02:00")),
                 QString("2025-03-15"));
    }

    // Where clocks jump forward at midnight, the day still has a start.
    void localMidnightInDstGap()
    {
        // A null QByteArray means TZ was not set at all, which is different from an empty value,
        // so the old state can be restored exactly.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "America/Havana"); // DST began 2025-03-09 00:00 → 01:00
        // tzset makes the C library read TZ again, so local conversions follow the new zone.
        tzset();
        // Local values are read in the zone in force, so look at them before restoring it.
        const QDateTime parsed = parseIsoDateTime("2025-03-09");
        const bool valid = parsed.isValid();
        const bool sameAsMidnight = parsed == localMidnight(QDate(2025, 3, 9));
        const QDate day = parsed.date();
        // Midnight does not exist on this day, so the parsed start is 01:00; from 23:59 on the 8th
        // that is only 60 real seconds, because the hour in between is skipped.
        const qint64 sinceBefore = parseIsoDateTime("2025-03-08T23:59:00").secsTo(parsed);
        const QDateTime plain(QDate(2025, 3, 9), QTime(0, 0), Qt::LocalTime);
        // Without zone data the plain local midnight stays valid and unchanged, so this flag tells
        // whether the zone was found at all.
        const bool gapIsReal = !plain.isValid() || plain.time() != QTime(0, 0);
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();

        // The zone has already been restored at this point, so skipping leaves no changed state
        // behind.
        if (!gapIsReal)
            QSKIP("no zone data for America/Havana");
        QVERIFY(valid);
        QVERIFY(sameAsMidnight);
        QCOMPARE(day, QDate(2025, 3, 9));
        QCOMPARE(sinceBefore, 60);
    }
};

QTEST_GUILESS_MAIN(TestIsoDate)
#include "test_iso_date.moc"
