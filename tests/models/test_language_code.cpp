// Language codes: their current form, the system's language and the one in effect.
#include "l10n/language_code.h"

#include <QLocale>
#include <QTest>

using namespace karvo;

class TestLanguageCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Resets the default locale after each test, because effective() changes it for every row.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void canonical_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("plain") << "ru"
                               << "ru";
        QTest::newRow("upper case") << "RU"
                                    << "ru";
        // Region and encoding parts, after _, - or ., are dropped and only the language is kept.
        QTest::newRow("POSIX with region") << "ru_RU"
                                           << "ru";
        QTest::newRow("BCP 47 with region") << "pt-BR"
                                            << "pt";
        QTest::newRow("with encoding") << "de_DE.UTF-8"
                                       << "de";
        // Withdrawn codes are mapped to their current ones.
        QTest::newRow("iw is he") << "iw"
                                  << "he";
        QTest::newRow("in is id") << "in"
                                  << "id";
        QTest::newRow("ji is yi") << "ji"
                                  << "yi";
        // A three-letter code becomes its two-letter form where one exists; an unknown code is
        // kept as given.
        QTest::newRow("three letters where two exist") << "deu"
                                                       << "de";
        QTest::newRow("unknown kept") << "xx"
                                      << "xx";
        QTest::newRow("empty") << ""
                               << "";
    }
    void canonical()
    {
        QFETCH(QString, code);
        QFETCH(QString, canonical);
        QCOMPARE(canonicalLanguageCode(code), canonical);
    }

    void effective_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("chosen"); // null: none chosen
        QTest::addColumn<QString>("code");
        const QLocale german(QLocale::German, QLocale::Germany);
        // With nothing chosen, the code follows the default locale that the row sets.
        QTest::newRow("none chosen, German system") << german << QString() << "de";
        // An empty choice counts as no choice.
        QTest::newRow("empty chosen follows the system") << german << ""
                                                         << "de";
        QTest::newRow("chosen wins") << german << "ru"
                                     << "ru";
        QTest::newRow("chosen in its current form") << german << "iw"
                                                    << "he";
        // The C locale has no language of its own and gives en.
        QTest::newRow("POSIX C system is English") << QLocale::c() << QString() << "en";
    }
    void effective()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, chosen);
        QFETCH(QString, code);
        QLocale::setDefault(system);
        // A null QString row is passed as nullopt and an empty one as an optional holding "", so
        // both paths reach effectiveLanguageCode.
        QCOMPARE(
            effectiveLanguageCode(chosen.isNull() ? std::nullopt : std::optional<QString>(chosen)),
            code);
        // isEmpty is also true for a null string, so both no-choice rows also check that
        // systemLanguageCode gives the same code.
        if (chosen.isEmpty())
            QCOMPARE(systemLanguageCode(), code);
    }
};

QTEST_GUILESS_MAIN(TestLanguageCode)
#include "test_language_code.moc"
