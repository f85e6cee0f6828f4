// The Material 3 colour algorithm against values produced by the reference implementation
// (tests/data/m3_reference.json): HCT conversion, tonal palettes and the tonal-spot scheme.
#include "theme/m3/dynamic_scheme.h"
#include "theme/theme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace karvo;
using namespace karvo::m3;

namespace {

QJsonObject reference()
{
    // The KARVO_TEST_DATA environment variable overrides the data directory built into the test.
    const QString dir =
        qEnvironmentVariable("KARVO_TEST_DATA", QStringLiteral(KARVO_TEST_DATA_DIR));
    QFile file(dir + QStringLiteral("/m3_reference.json"));
    // A missing reference file aborts the whole run, because every data function depends on it.
    // The file is read and parsed again on each call.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

Argb parseHex(const QString &hex)
{
    // Drops the leading '#' and parses the rest as hexadecimal, then forces full alpha. For
    // example, "#FF8800" gives 0xFFFF8800, and text that does not parse gives opaque black.
    return 0xFF000000u | hex.mid(1).toUInt(nullptr, 16);
}

QString toHex(Argb argb)
{
    // Masks off alpha and zero-pads to six uppercase digits, so 0xFF00A0B0 becomes "#00A0B0". This
    // is the same form the reference file stores.
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<ColorRole> roleNamed(const QString &name)
{
    // A linear search over every role, comparing each role's name with the JSON key. An unknown
    // key gives nullopt, which schemeRoles reports by name.
    for (int i = 0; i < kColorRoleCount; ++i)
        if (QLatin1String(colorRoleName(ColorRole(i)).data(), colorRoleName(ColorRole(i)).size()) ==
            name)
            return ColorRole(i);
    return std::nullopt;
}

} // namespace

class TestM3Scheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hct_data();
    void hct();
    void schemeRoles_data();
    void schemeRoles();
    void paletteFromArgb();
    void schemePalettes_data();
    void schemePalettes();
    void themeOverrides();
};

void TestM3Scheme::hct_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<QString>("roundTrip");
    // Adds one row per reference HCT entry, named after its input colour.
    for (const QJsonValue &v : reference()[QStringLiteral("hct")].toArray()) {
        const QJsonObject o = v.toObject();
        const QString input = o[QStringLiteral("input")].toString();
        QTest::newRow(qPrintable(input))
            << input << o[QStringLiteral("hue")].toDouble()
            << o[QStringLiteral("chroma")].toDouble() << o[QStringLiteral("tone")].toDouble()
            << o[QStringLiteral("roundTrip")].toString();
    }
}

void TestM3Scheme::hct()
{
    QFETCH(QString, input);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(QString, roundTrip);
    const Hct h = Hct::fromArgb(parseHex(input));
    // Each component must agree to within 1e-4. On failure the message prints the computed value
    // to six decimals.
    QVERIFY2(std::abs(h.hue() - hue) < 1e-4, qPrintable(QString::number(h.hue(), 'f', 6)));
    QVERIFY2(std::abs(h.chroma() - chroma) < 1e-4, qPrintable(QString::number(h.chroma(), 'f', 6)));
    QVERIFY2(std::abs(h.tone() - tone) < 1e-4, qPrintable(QString::number(h.tone(), 'f', 6)));
    // Converts the computed HCT back to a colour and compares it with the reference's roundTrip
    // string rather than with the input.
    QCOMPARE(toHex(Hct::from(h.hue(), h.chroma(), h.tone()).toArgb()), roundTrip);
}

void TestM3Scheme::schemeRoles_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<bool>("isDark");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    for (const QJsonValue &v : reference()[QStringLiteral("dynamicSchemeTonalSpot")].toArray()) {
        const QJsonObject scheme = v.toObject();
        const QString seed = scheme[QStringLiteral("seed")].toString();
        const bool isDark = scheme[QStringLiteral("isDark")].toBool();
        // The schemes below are built with contrast 0.0, so every reference scheme must have been
        // produced at that contrast level.
        QCOMPARE(scheme[QStringLiteral("contrastLevel")].toDouble(), 0.0);
        for (const QString &section :
             {QStringLiteral("roles"), QStringLiteral("paletteKeyColors")}) {
            const QJsonObject roles = scheme[section].toObject();
            // An empty or renamed section would otherwise add no rows and pass silently.
            QVERIFY(!roles.isEmpty());
            // Row names take the form "<seed> light <role>", which makes each failing role
            // identifiable.
            for (auto it = roles.begin(); it != roles.end(); ++it)
                QTest::addRow("%s %s %s", qPrintable(seed), isDark ? "dark" : "light",
                              qPrintable(it.key()))
                    << seed << isDark << it.key() << it.value().toString();
        }
    }
}

void TestM3Scheme::schemeRoles()
{
    QFETCH(QString, seed);
    QFETCH(bool, isDark);
    QFETCH(QString, role);
    QFETCH(QString, expected);
    const std::optional<ColorRole> r = roleNamed(role);
    QVERIFY2(r.has_value(), qPrintable(QStringLiteral("no role ") + role));
    // Builds a fresh scheme for every row from the row's seed, brightness and zero contrast.
    const DynamicScheme scheme = DynamicScheme::tonalSpot(parseHex(seed), isDark, 0.0);
    QCOMPARE(toHex(scheme.color(*r)), expected);
}

void TestM3Scheme::paletteFromArgb()
{
    const QJsonObject palettes = reference()[QStringLiteral("tonalPalettes")].toObject();
    const QJsonObject fromInt = palettes[QStringLiteral("fromInt")].toObject();
    const TonalPalette palette =
        TonalPalette::fromArgb(parseHex(palettes[QStringLiteral("seed")].toString()));
    QVERIFY(std::abs(palette.hue() - fromInt[QStringLiteral("hue")].toDouble()) < 1e-4);
    QVERIFY(std::abs(palette.chroma() - fromInt[QStringLiteral("chroma")].toDouble()) < 1e-4);
    QCOMPARE(toHex(palette.keyColor().toArgb()), fromInt[QStringLiteral("keyColor")].toString());
    const QJsonObject tones = fromInt[QStringLiteral("tones")].toObject();
    // The reference lists 13 tones keyed by tone number as text. Each key is parsed as a double
    // and looked up in the palette.
    QCOMPARE(tones.size(), 13);
    for (auto it = tones.begin(); it != tones.end(); ++it)
        QCOMPARE(toHex(palette.tone(it.key().toDouble())), it.value().toString());
}

void TestM3Scheme::schemePalettes_data()
{
    QTest::addColumn<QString>("name");
    const QJsonObject spot = reference()[QStringLiteral("tonalPalettes")]
                                 .toObject()[QStringLiteral("schemeTonalSpot")]
                                 .toObject();
    // Must match the six names in the byName map in schemePalettes; a name missing from the map
    // would make at() throw.
    QCOMPARE(spot.size(), 6);
    for (auto it = spot.begin(); it != spot.end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestM3Scheme::schemePalettes()
{
    QFETCH(QString, name);
    const QJsonObject palettes = reference()[QStringLiteral("tonalPalettes")].toObject();
    const QJsonObject expected =
        palettes[QStringLiteral("schemeTonalSpot")].toObject()[name].toObject();
    const Argb seed = parseHex(palettes[QStringLiteral("seed")].toString());
    // The palettes do not depend on brightness.
    for (const bool isDark : {false, true}) {
        const DynamicScheme scheme = DynamicScheme::tonalSpot(seed, isDark);
        // The pointers refer into scheme and are only used within this loop iteration, while
        // scheme is still alive.
        const std::map<QString, const TonalPalette *> byName{
            {QStringLiteral("primary"), &scheme.primaryPalette()},
            {QStringLiteral("secondary"), &scheme.secondaryPalette()},
            {QStringLiteral("tertiary"), &scheme.tertiaryPalette()},
            {QStringLiteral("neutral"), &scheme.neutralPalette()},
            {QStringLiteral("neutralVariant"), &scheme.neutralVariantPalette()},
            {QStringLiteral("error"), &scheme.errorPalette()}};
        const TonalPalette &palette = *byName.at(name);
        // Light and dark schemes are both checked against the same expected palette.
        QVERIFY(std::abs(palette.hue() - expected[QStringLiteral("hue")].toDouble()) < 1e-4);
        QVERIFY(std::abs(palette.chroma() - expected[QStringLiteral("chroma")].toDouble()) < 1e-4);
        QCOMPARE(toHex(palette.keyColor().toArgb()),
                 expected[QStringLiteral("keyColor")].toString());
        const QJsonObject tones = expected[QStringLiteral("tones")].toObject();
        QCOMPARE(tones.size(), 13);
        for (auto it = tones.begin(); it != tones.end(); ++it)
            QCOMPARE(toHex(palette.tone(it.key().toDouble())), it.value().toString());
    }
}

// Checks fixed colours of the built-in light and dark themes. windowBackground is a plain field,
// read directly rather than through role().
void TestM3Scheme::themeOverrides()
{
    const ThemeColors light = ThemeColors::light();
    QCOMPARE(light.surface(), QColor(Qt::white));
    QCOMPARE(light.role(ColorRole::surfaceContainerHighest), QColor(0xDD, 0xE4, 0xE2));
    QCOMPARE(light.windowBackground, QColor(0xF3, 0xF6, 0xF7));
    QCOMPARE(light.primary(), QColor(0x00, 0x6A, 0x64));
    QVERIFY(!light.isDark);

    const ThemeColors dark = ThemeColors::dark();
    QCOMPARE(dark.surface(), QColor(0x1C, 0x1C, 0x2E));
    // In the dark theme, surfaceContainerHighest must equal surface.
    QCOMPARE(dark.role(ColorRole::surfaceContainerHighest), QColor(0x1C, 0x1C, 0x2E));
    QCOMPARE(dark.windowBackground, QColor(0x12, 0x12, 0x18));
    QCOMPARE(dark.primary(), QColor(0x99, 0xCC, 0xFA));
    QVERIFY(dark.isDark);
}

// These checks need no GUI objects, so a non-GUI application object is enough.
QTEST_GUILESS_MAIN(TestM3Scheme)
#include "test_m3_scheme.moc"
