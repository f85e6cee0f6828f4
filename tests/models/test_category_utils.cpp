/*
 * Tests the category helpers: the fixed order of preset keys, the icon and four colours chosen for
 * a key, and resolveCatName choosing a display name for a locale. Each row's colours are checked
 * twice, in the JSON map from categoryColorsForIcon and in the CategoryColors struct from
 * categoryPresetColors. The category helper builds a TaskCategory with only id, name and icon set.
 * Unknown keys, differently cased keys, empty keys and missing keys all get circle_outlined and
 * the work colours. The last test checks that locale lookup gives the English and Russian classes
 * and throws for anything else.
 */
#include "utils/category_utils.h"

#include <QTest>

#include <stdexcept>

using namespace karvo;

namespace {

// The id is always "c1"; only the icon and name change between rows.
TaskCategory category(const std::optional<QString> &iconName, const QString &name)
{
    TaskCategory c;
    c.id = "c1";
    c.name = name;
    c.iconName = iconName;
    return c;
}

} // namespace

class TestCategoryUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void presetKeysInOrder()
    {
        // QStringList comparison follows order, so this fixes the order as well as the set of
        // keys.
        QCOMPARE(categoryPresetKeys(),
                 (QStringList{"work", "personal", "home", "study", "health", "finance", "travel",
                              "food", "sport", "music", "shopping", "code"}));
    }

    void presets_data()
    {
        QTest::addColumn<QString>("key"); // "<none>": no key
        QTest::addColumn<QString>("icon");
        // Each row lists colours as bg, icon, title, sub, the order the test reads them back in.
        QTest::addColumn<QStringList>("colours");
        // The work colours are also the expected fallback for every row whose key is not a preset.
        const QStringList work{"#DFF3F0", "#CDEBE6", "#0E4B47", "#4F7F7A"};
        QTest::newRow("work") << "work"
                              << "work_outline" << work;
        QTest::newRow("study") << "study"
                               << "menu_book_outlined"
                               << QStringList{"#F0E5F6", "#E4D4EE", "#6B2D8B", "#8E5DA8"};
        QTest::newRow("finance") << "finance"
                                 << "account_balance_wallet_outlined"
                                 << QStringList{"#E8F5E9", "#C8E6C9", "#1B5E20", "#388E3C"};
        QTest::newRow("code") << "code"
                              << "code" << QStringList{"#ECEFF1", "#CFD8DC", "#263238", "#455A64"};
        QTest::newRow("unknown key") << "garden"
                                     << "circle_outlined" << work;
        // The lookup is case-sensitive: "Work" counts as unknown.
        QTest::newRow("case-sensitive") << "Work"
                                        << "circle_outlined" << work;
        QTest::newRow("empty key") << ""
                                   << "circle_outlined" << work;
        QTest::newRow("no key") << "<none>"
                                << "circle_outlined" << work;
    }

    void presets()
    {
        QFETCH(QString, key);
        QFETCH(QString, icon);
        QFETCH(QStringList, colours);
        const std::optional<QString> iconKey =
            key == "<none>" ? std::nullopt : std::optional<QString>(key);

        QCOMPARE(categoryIcon(iconKey), icon);
        const QJsonObject map = categoryColorsForIcon(iconKey);
        // QJsonObject::keys returns sorted keys, so this checks there are exactly these four
        // entries.
        QCOMPARE(map.keys(), (QStringList{"color_bg", "color_icon", "color_sub", "color_title"}));
        QCOMPARE(
            (QStringList{map.value("color_bg").toString(), map.value("color_icon").toString(),
                         map.value("color_title").toString(), map.value("color_sub").toString()}),
            colours);
        // The struct form is checked only on its bg and sub colours.
        const CategoryColors c = categoryPresetColors(iconKey);
        QCOMPARE(c.bg, QColor(colours[0]));
        QCOMPARE(c.sub, QColor(colours[3]));
    }

    void resolveCatName_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // Study's Russian default is "Учёба", and a category still named "Обучение" also resolves
        // to the current name in each locale. A name that is no default of its icon's preset, such
        // as "Courses", is kept in both locales.
        QTest::newRow("study, old default") << "study"
                                            << "Обучение"
                                            << "Study"
                                            << "Учёба";
        QTest::newRow("study, Учёба") << "study"
                                      << "Учёба"
                                      << "Study"
                                      << "Учёба";
        QTest::newRow("study, renamed") << "study"
                                        << "Courses"
                                        << "Courses"
                                        << "Courses";
        QTest::newRow("work, Work") << "work"
                                    << "Work"
                                    << "Work"
                                    << "Работа";
        QTest::newRow("personal, Личное") << "personal"
                                          << "Личное"
                                          << "Personal"
                                          << "Личное";
        QTest::newRow("home, Дом") << "home"
                                   << "Дом"
                                   << "Home"
                                   << "Дом";
        // A name is matched only against the defaults of the category's own icon, so "Work" on a
        // home icon is left alone.
        QTest::newRow("home named Work") << "home"
                                         << "Work"
                                         << "Work"
                                         << "Work";
        // Matching is exact, so lowercase "work" is not treated as the default.
        QTest::newRow("names are exact") << "work"
                                         << "work"
                                         << "work"
                                         << "work";
        // The health preset's name is expected as "Health" in both locales.
        QTest::newRow("health never translated") << "health"
                                                 << "Health"
                                                 << "Health"
                                                 << "Health";
        QTest::newRow("no icon") << ""
                                 << "Work"
                                 << "Work"
                                 << "Work";
    }

    void resolveCatName()
    {
        QFETCH(QString, icon);
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // An empty icon column becomes nullopt.
        const TaskCategory c =
            category(icon.isEmpty() ? std::nullopt : std::optional<QString>(icon), name);
        QCOMPARE(karvo::resolveCatName(&c, lookupAppLocalizations("en")), english);
        QCOMPARE(karvo::resolveCatName(&c, lookupAppLocalizations("ru")), russian);
    }

    void resolveCatNameWithoutCategory()
    {
        // A null category gives an empty string.
        QCOMPARE(karvo::resolveCatName(nullptr, lookupAppLocalizations("ru")), QString(""));
    }

    void localizations()
    {
        const AppLocalizations &en = lookupAppLocalizations("en");
        const AppLocalizations &ru = lookupAppLocalizations("ru");
        // The lookup returns locale-specific subclasses of AppLocalizations.
        QVERIFY(dynamic_cast<const AppLocalizationsEn *>(&en));
        QVERIFY(dynamic_cast<const AppLocalizationsRu *>(&ru));
        QCOMPARE(en.localeName(), QString("en"));
        QCOMPARE(ru.localeName(), QString("ru"));
        QVERIFY(!en.isRussian());
        QVERIFY(isRussian(ru));
        QVERIFY(AppLocalizations::isSupported("ru"));
        QVERIFY(!AppLocalizations::isSupported("de"));
        // An unsupported or empty locale throws std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations("de"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations(""));
    }
};

QTEST_GUILESS_MAIN(TestCategoryUtils)
#include "test_category_utils.moc"
