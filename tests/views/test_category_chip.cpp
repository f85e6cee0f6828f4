// The category chip: its selected and unselected looks in both themes (also as drawn), that
// a click only asks (the owner selects), the change of look over time, its name and keys.
#include "components/category_chip.h"
#include "theme/theme.h"
#include "utils/category_utils.h"

#include <QDir>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;

// Each slot builds its own Theme and chip, so nothing carries from one test to the next. work()
// gives every chip the "work" preset colours, and the selected-look checks below compare against
// those colours.
class TestCategoryChip : public QObject {
    Q_OBJECT

    static CategoryColors work() { return categoryPresetColors(QStringLiteral("work")); }

private Q_SLOTS:
    // Each row gives the unselected fill, border and text expected from the theme. The selected
    // look is checked apart in looks(), because it must come out the same for both rows.
    void looks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << false << QColor("#F7F9FA") << QColor("#EEF2F4")
                               << QColor("#9AA6AC");
        QTest::newRow("dark") << true << QColor("#1A1A28") << QColor("#2A2A3A")
                              << QColor("#6B7580");
    }
    void looks()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        QFETCH(QColor, text);
        Theme theme(dark, 1.0);
        CategoryChip chip(QStringLiteral("Work"), work(), theme);

        // lookFor returns the resting Look of a state, while look() is what the chip is drawing
        // now (see clickOnlyAsks). So both states can be read from a chip that was never selected.
        const CategoryChip::Look off = chip.lookFor(false);
        // Compared through rgba(), so the alpha must match as well as the colour channels.
        QCOMPARE(off.background.rgba(), fill.rgba());
        QCOMPARE(off.border.rgba(), border.rgba());
        // Unselected is 1.0 wide and weight 400; selected, below, is 1.5 and 600.
        QCOMPARE(off.borderWidth, 1.0);
        QCOMPARE(off.foreground.rgba(), text.rgba());
        QCOMPARE(off.fontWeight, 400);

        // Selected: the category's own colours, whatever the theme.
        const CategoryChip::Look on = chip.lookFor(true);
        QCOMPARE(on.background.rgba(), QColor("#DFF3F0").rgba());
        QCOMPARE(on.foreground.rgba(), QColor("#0E4B47").rgba());
        QColor faint("#0E4B47");
        faint.setAlphaF(0.3);
        // The border is the text colour made faint. rgb() compares only the channels, and the
        // alpha is checked within 0.01 because the value read back from QColor need not equal 0.3
        // exactly.
        QCOMPARE(on.border.rgb(), faint.rgb());
        QVERIFY(qAbs(on.border.alphaF() - 0.3) < 0.01);
        QCOMPARE(on.borderWidth, 1.5);
        QCOMPARE(on.fontWeight, 600);

        // The chip's height comes from its style, whatever its text.
        QCOMPARE(chip.sizeHint().height(), chip.style().height);
    }

    // The fill as drawn, away from the border and the text.
    void drawnFill_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light off") << false << false << QColor("#F7F9FA");
        QTest::newRow("light on") << false << true << QColor("#DFF3F0");
        QTest::newRow("dark off") << true << false << QColor("#1A1A28");
        QTest::newRow("dark on") << true << true << QColor("#DFF3F0");
    }
    void drawnFill()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        QFETCH(QColor, fill);
        Theme theme(dark, 1.0);
        CategoryChip chip(QStringLiteral("Work"), work(), theme);
        chip.setSelected(selected); // not shown yet: no animation
        // grab() renders at the widget's current size, so the chip is given its hinted size first.
        chip.resize(chip.sizeHint());
        const QImage image = chip.grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // The point is 5 logical px from the left, halfway down, scaled by the device pixel ratio.
        // For example, height 33 at ratio 2 gives 33 / 2 = 16, then 16 × 2 = 32, so the pixel read
        // is (10, 32).
        const QColor drawn = image.pixelColor(int(5 * dpr), int(chip.height() / 2 * dpr));
        // The dark selected row expects the same fill as the light one, as looks() also asserts.
        QCOMPARE(drawn.rgb(), fill.rgb());
    }

    // A click (or Space, Return) asks for the chip; only its owner selects it.
    void clickOnlyAsks()
    {
        Theme theme;
        QWidget window;
        // The chip lives in a shown window so that the click and key events reach it as they would
        // in use. The window owns the chip and deletes it.
        auto *row = new QHBoxLayout(&window);
        // The chip is named "Home" but coloured with the work preset: the accessible name checked
        // below comes from the label, not from the colours.
        auto *chip = new CategoryChip(QStringLiteral("Home"), work(), theme, &window);
        row->addWidget(chip);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(chip, &CategoryChip::clicked);
        QTest::mouseClick(chip, Qt::LeftButton);
        // One clicked signal, yet the chip stays unselected and still draws its unselected look.
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!chip->isSelected());
        QCOMPARE(chip->look().background.rgb(), chip->lookFor(false).background.rgb());
        // Keys reach the chip only while it has focus, so focus is given as if by tabbing.
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        QTest::keyClick(chip, Qt::Key_Return);
        // Three signals: the mouse click, plus Space, plus Return.
        QCOMPARE(clicked.count(), 3);
        QVERIFY(!chip->isSelected());
        QCOMPARE(chip->accessibleName(), QStringLiteral("Home"));
        QCOMPARE(chip->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

        // Selected by its owner, it changes its look over a short time, then rests.
        chip->setSelected(true);
        // isChecked follows setSelected at once, while the drawn look lags behind.
        QVERIFY(chip->isChecked());
        // Right after the call, the drawn fill is not yet the selected one. QTRY then polls for up
        // to 1000 ms until it arrives.
        QVERIFY(chip->look().background.rgb() != chip->lookFor(true).background.rgb());
        QTRY_COMPARE_WITH_TIMEOUT(chip->look().background.rgb(),
                                  chip->lookFor(true).background.rgb(), 1000);
        chip->setSelected(false);
        QTRY_COMPARE_WITH_TIMEOUT(chip->look().background.rgb(),
                                  chip->lookFor(false).background.rgb(), 1000);
    }

    // The width fits the bold text, so that selecting a chip does not move its neighbours.
    void widthDoesNotChangeWithSelection()
    {
        Theme theme;
        // The longest label tried here is "Personal", coloured with the work preset.
        CategoryChip chip(QStringLiteral("Personal"), work(), theme);
        const QSize before = chip.sizeHint();
        chip.setSelected(true);
        QCOMPARE(chip.sizeHint(), before);
        // The hint is wider than the text at weight 600, the selected weight, so bold text fits
        // without the hint growing.
        QVERIFY(before.width() >
                QFontMetrics(theme.font(13, 600)).horizontalAdvance(QStringLiteral("Personal")));
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        // mkpath also creates the parent directories. A failure shows up as a failed save() below.
        QDir().mkpath(dir);
        for (bool dark : {false, true}) {
            Theme theme(dark, 1.0);
            QWidget strip;
            // With auto-fill on and the Window colour set to the theme surface, the grab shows the
            // chips on that surface.
            strip.setAutoFillBackground(true);
            QPalette pal = strip.palette();
            pal.setColor(QPalette::Window, theme.colors().surface());
            strip.setPalette(pal);
            auto *row = new QHBoxLayout(&strip);
            row->setSpacing(8);
            const QStringList keys{"work", "personal", "home", "study"};
            for (int i = 0; i < keys.size(); ++i) {
                const CategoryPreset *preset = findCategoryPreset(keys.at(i));
                auto *chip = new CategoryChip(preset->nameEn, preset->colors, theme, &strip);
                // Even indices are selected (work and home), so each image shows both states. The
                // strip is never shown, so the chips take their looks without animating.
                chip->setSelected(i % 2 == 0);
                row->addWidget(chip);
            }
            strip.resize(strip.sizeHint());
            // One image per theme: category_chips_light.png and category_chips_dark.png.
            QVERIFY(strip.grab().save(
                dir + QStringLiteral("/category_chips_%1.png").arg(dark ? "dark" : "light")));
        }
    }
};

QTEST_MAIN(TestCategoryChip)
#include "test_category_chip.moc"
