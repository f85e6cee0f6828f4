// Size classes, the text-size rule, the caption style, the named colours and the live theme
// object.
#include "theme/theme.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace karvo;

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceType_data();
    void deviceType();
    void textSize_data();
    void textSize();
    void textScaleForKey_data();
    void textScaleForKey();
    void caption();
    void fontFamiliesPreferDesignThenInter();
    void changesAreSignalled();
    void namedColours_data();
    void namedColours();
    void mixAndAlpha();
};

// Rows sit on both sides of each boundary: 599 and 600 split compact from medium, 1023 and 1024
// split medium from expanded.
void TestTheme::deviceType_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<DeviceType>("expected");
    QTest::newRow("599") << 599 << DeviceType::compact;
    QTest::newRow("600") << 600 << DeviceType::medium;
    QTest::newRow("1023") << 1023 << DeviceType::medium;
    QTest::newRow("1024") << 1024 << DeviceType::expanded;
}

void TestTheme::deviceType()
{
    QFETCH(int, width);
    QFETCH(DeviceType, expected);
    // The pure width mapping is checked first; the widget lookup below must then agree with it for
    // every row.
    QCOMPARE(deviceTypeForWidth(width), expected);
    // The class comes from the window, whatever widget asks.
    QWidget window;
    // Only the width changes from row to row; the height stays 700 in all of them, so only the
    // width can move the class.
    window.resize(width, 700);
    auto *child = new QWidget(&window);
    child->resize(100, 100);
    QCOMPARE(getDeviceType(child), expected);
}

void TestTheme::textSize_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<int>("expected");
    // Each expected size is nominal times scale rounded to the nearest pixel, with a half rounding
    // up: 13 × 0.85 = 11.05 gives 11, and 10 × 0.85 = 8.5 gives 9.
    QTest::newRow("13 small") << 0.85 << 13 << 11; // 11.05
    QTest::newRow("13 large") << 1.2 << 13 << 16;  // 15.6
    QTest::newRow("13 medium") << 1.0 << 13 << 13;
    QTest::newRow("15 small") << 0.85 << 15 << 13; // 12.75
    QTest::newRow("10 small") << 0.85 << 10 << 9;  // 8.5 rounds up
    QTest::newRow("28 large") << 1.2 << 28 << 34;  // 33.6
}

void TestTheme::textSize()
{
    QFETCH(double, scale);
    QFETCH(int, nominal);
    QFETCH(int, expected);
    QCOMPARE(scaledTextSize(scale, nominal), expected);
    // A light theme built with this row's scale must round exactly as the free function does, both
    // in textSize and in the pixel size of the font it builds.
    Theme theme(false, scale);
    QCOMPARE(theme.textSize(nominal), expected);
    QCOMPARE(theme.font(nominal).pixelSize(), expected);
    // Texts that do not follow the setting keep their size.
    QCOMPARE(theme.font(nominal, 400, FontRole::text, false).pixelSize(), nominal);
}

void TestTheme::textScaleForKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("scale");
    // Keys match exactly and case-sensitively: an empty, unknown or differently cased key falls
    // back to 1.0, the same as medium.
    QTest::newRow("small") << "small" << 0.85;
    QTest::newRow("medium") << "medium" << 1.0;
    QTest::newRow("large") << "large" << 1.2;
    QTest::newRow("none") << QString() << 1.0;
    QTest::newRow("unknown") << "huge" << 1.0;
    QTest::newRow("other case") << "Small" << 1.0;
}

void TestTheme::textScaleForKey()
{
    QFETCH(QString, key);
    QFETCH(double, scale);
    QCOMPARE(karvo::textScaleForKey(key), scale);
}

void TestTheme::caption()
{
    // The 11 px here and the 16 px below match what the textSize rows give for a 13-px nominal at
    // scales 0.85 and 1.2.
    Theme theme(false, 0.85);
    TextStyle style = AppTextStyles::caption(theme);
    QCOMPARE(style.font.pixelSize(), 11);
    QCOMPARE(style.font.weight(), QFont::Normal);
    // The caption asks for the text design family first, the same head of the list that
    // fontFamilies(FontRole::text) returns.
    QCOMPARE(style.font.families().value(0), QStringLiteral(".SF Pro Text"));
    QCOMPARE(style.color, QColor(0x9A, 0xA6, 0xAC));

    // caption() is called again after both changes, so the second style is built from the theme's
    // current mode and scale.
    theme.setDark(true);
    theme.setTextScale(1.2);
    style = AppTextStyles::caption(theme);
    QCOMPARE(style.font.pixelSize(), 16);
    QCOMPARE(style.color, QColor(0x6B, 0x75, 0x80));
    // The theme's secondary grey, the same the views use.
    QCOMPARE(style.color, theme.colors().textSecondary);
}

void TestTheme::fontFamiliesPreferDesignThenInter()
{
    // fontFamilies returns an ordered fallback list: the design family first, Inter second, then
    // at least one more entry.
    const QStringList display = fontFamilies(FontRole::display);
    QCOMPARE(display.value(0), QStringLiteral(".SF Pro Display"));
    QCOMPARE(display.value(1), QStringLiteral("Inter"));
    QCOMPARE(fontFamilies(FontRole::text).value(0), QStringLiteral(".SF Pro Text"));
    QVERIFY(display.size() >= 3); // a system family follows
    // With the design family absent here, text is rendered with Inter when installed.
    const QFontInfo info(Theme().font(15));
    // When Inter is not installed, the resolved family depends on the platform, so nothing is
    // compared.
    if (QFontDatabase::families().contains(QStringLiteral("Inter")))
        QCOMPARE(info.family(), QStringLiteral("Inter"));
}

void TestTheme::changesAreSignalled()
{
    // A default Theme starts light, so setDark(true) below counts as a change and emits changed
    // once.
    Theme theme;
    QSignalSpy spy(&theme, &Theme::changed);
    const QColor lightSurface = theme.colors().surface();
    theme.setDark(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(theme.isDark());
    QVERIFY(theme.colors().surface() != lightSurface);
    theme.setDark(true); // no change, no signal
    QCOMPARE(spy.count(), 1);
    // A change of scale emits the same changed signal as a change of mode, so one connection is
    // enough to follow both.
    theme.setTextScale(1.2);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(theme.textScale(), 1.2);
}

// The colours the views used to write out themselves, now named once: each keeps its value.
void TestTheme::namedColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("expected");
    // Both palettes are fetched once at the start; each row then reads one field from the light or
    // dark set.
    const ThemeColors &l = ThemeColors::of(false);
    const ThemeColors &d = ThemeColors::of(true);
    // Expected values are written as 0xAARRGGBB, so alpha is part of every check; the shadow,
    // scrim and overlay rows are translucent black.
    const auto row = [](const char *name, bool dark, const QColor &colour, QRgb expected) {
        QTest::newRow(name) << dark << colour << QColor::fromRgba(expected);
    };
    row("light card", false, l.surface(), 0xFFFFFFFF);
    row("dark card", true, d.surface(), 0xFF1C1C2E);
    row("light panel", false, l.neutralFill, 0xFFF7F9FA);
    row("dark panel", true, d.neutralFill, 0xFF1A1A28);
    row("light strong panel", false, l.neutralFillStrong, 0xFFF0F3F4);
    row("dark strong panel", true, d.neutralFillStrong, 0xFF252535);
    row("light muted text", false, l.textMuted, 0xFF7D8B92);
    row("dark muted text", true, d.textMuted, 0xFF8E9AA0);
    row("light selected", false, l.selectedFill, 0xFFEDF7F6);
    row("dark selected", true, d.selectedFill, 0xFF1A2E2C);
    row("light group", false, l.groupFill, 0xFFFFFFFF);
    row("dark group", true, d.groupFill, 0xFF1A1A28);
    row("light column", false, l.columnFill, 0xFFEAEFF1);
    row("dark column", true, d.columnFill, 0xFF1A1A28);
    row("light card border", false, l.cardBorder, 0xFFE3E8EB);
    row("dark card border", true, d.cardBorder, 0xFF2A2A3A);
    row("light done", false, l.doneFill, 0xFFECF0F2);
    row("dark done", true, d.doneFill, 0xFF1A1A24);
    row("light track", false, l.trackOff, 0xFFD5DCDF);
    row("dark track", true, d.trackOff, 0xFF3A3A4A);
    row("light badge", false, l.badgeFill, 0xFFFFFFFF);
    row("dark badge", true, d.badgeFill, 0xFF3A3A4A);
    row("light badge text", false, l.onBadgeFill, 0xFF1C2A2E);
    row("dark badge text", true, d.onBadgeFill, 0xFFFFFFFF);
    row("light badge border", false, l.badgeBorder, 0xFFD5DDE0);
    row("dark badge border", true, d.badgeBorder, 0xFF3A3A4A);
    row("light swatch ring", false, l.swatchRing, 0xFFD5DCE0);
    row("dark swatch ring", true, d.swatchRing, 0xFF4A4A5C);
    row("light chart neutral", false, l.chartNeutral, 0xFF333333);
    row("dark chart neutral", true, d.chartNeutral, 0xFFBDBDBD);
    row("light card shadow", false, l.cardShadow, 0x0E000000);
    row("dark card shadow", true, d.cardShadow, 0x28000000);
    row("light scrim", false, l.scrim, 0x5A000000);
    row("dark scrim", true, d.scrim, 0x8C000000);
    row("todo", false, l.todo, 0xFF2563EB);
    row("success", true, d.success, 0xFF28C840);
    row("note text", true, d.onPastel, 0xFF1C2A2E);
    row("chat brand", false, l.telegram, 0xFF2AABEE);
    row("linked dot", true, d.online, 0xFF34C759);
    row("press overlay", true, d.pressOverlay, 0x1E000000);
    row("thumb shadow", false, l.thumbShadow, 0x28000000);
    // Only the first choice of each palette and entry 7 of the dark one are pinned by these rows.
    row("light column choice", false, l.columnChoices[0], 0xFF0F5C57);
    row("dark column choice", true, d.columnChoices[0], 0xFF14A89A);
    row("last column choice", true, d.columnChoices[7], 0xFFE91E63);
}

void TestTheme::namedColours()
{
    QFETCH(bool, dark);
    QFETCH(QColor, colour);
    QFETCH(QColor, expected);
    // Each palette must also report its own mode through isDark.
    QCOMPARE(ThemeColors::of(dark).isDark, dark);
    // rgba() compares the exact 8-bit channels, alpha included, whatever colour spec each QColor
    // holds.
    QCOMPARE(colour.rgba(), expected.rgba());
}

void TestTheme::mixAndAlpha()
{
    // Going from transparent black to an opaque colour lets one mix check all four channels, alpha
    // included.
    const QColor from = QColor::fromRgba(0x00000000);
    const QColor to = QColor::fromRgba(0xFFC864FF);
    QCOMPARE(mixColors(from, to, 0).rgba(), from.rgba());
    QCOMPARE(mixColors(from, to, 1).rgba(), to.rgba());
    // Halfway, each channel sits between its two ends: 0xC8 = 200 gives 100, 0x64 = 100 gives 50,
    // 0xFF = 255 gives 127.5, expected as 128, and alpha 0 to 255 likewise gives 128.
    const QColor half = mixColors(from, to, 0.5);
    QCOMPARE(half.red(), 100);
    QCOMPARE(half.green(), 50);
    QCOMPARE(half.blue(), 128);
    QCOMPARE(half.alpha(), 128);

    // withAlpha keeps the RGB and sets alpha from a fraction of full: 0.25 × 255 = 63.75, expected
    // as 64.
    const QColor tinted = withAlpha(to, 0.25);
    QCOMPARE(tinted.rgb(), to.rgb());
    QCOMPARE(tinted.alpha(), 64);
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
