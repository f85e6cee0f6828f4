// Size classes, the text-size rule, the caption style and the live theme object.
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
};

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
    QCOMPARE(deviceTypeForWidth(width), expected);
    // The class comes from the window, whatever widget asks.
    QWidget window;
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
    Theme theme(false, 0.85);
    TextStyle style = AppTextStyles::caption(theme);
    QCOMPARE(style.font.pixelSize(), 11);
    QCOMPARE(style.font.weight(), QFont::Normal);
    QCOMPARE(style.font.families().value(0), QStringLiteral(".SF Pro Text"));
    QCOMPARE(style.color, QColor(0x9A, 0xA6, 0xAC));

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
    const QStringList display = fontFamilies(FontRole::display);
    QCOMPARE(display.value(0), QStringLiteral(".SF Pro Display"));
    QCOMPARE(display.value(1), QStringLiteral("Inter"));
    QCOMPARE(fontFamilies(FontRole::text).value(0), QStringLiteral(".SF Pro Text"));
    QVERIFY(display.size() >= 3); // a system family follows
    // With the design family absent here, text is rendered with Inter when installed.
    const QFontInfo info(Theme().font(15));
    if (QFontDatabase::families().contains(QStringLiteral("Inter")))
        QCOMPARE(info.family(), QStringLiteral("Inter"));
}

void TestTheme::changesAreSignalled()
{
    Theme theme;
    QSignalSpy spy(&theme, &Theme::changed);
    const QColor lightSurface = theme.colors().surface();
    theme.setDark(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(theme.isDark());
    QVERIFY(theme.colors().surface() != lightSurface);
    theme.setDark(true); // no change, no signal
    QCOMPARE(spy.count(), 1);
    theme.setTextScale(1.2);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(theme.textScale(), 1.2);
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
