// The icon table: every icon name the views use is present and drawn by a glyph that the
// Material Icons font really has.
#include "components/ui/material_icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace karvo;

namespace {

// Icon names used by the screens and shared components.
const QStringList kUsedNames{"access_time",
                             "account_balance_wallet_outlined",
                             "add",
                             "add_task",
                             "apple",
                             "arrow_back",
                             "arrow_forward",
                             "bar_chart_rounded",
                             "block",
                             "bolt_rounded",
                             "calendar_month",
                             "calendar_month_outlined",
                             "calendar_today",
                             "calendar_today_outlined",
                             "calendar_today_rounded",
                             "calendar_view_week",
                             "chat_bubble",
                             "check_box",
                             "check_box_outline_blank",
                             "check_circle",
                             "check_circle_outline",
                             "checklist",
                             "chevron_left",
                             "chevron_right",
                             "circle_outlined",
                             "close",
                             "code",
                             "dark_mode",
                             "delete_forever",
                             "delete_outline",
                             "edit",
                             "edit_note",
                             "edit_note_outlined",
                             "email_outlined",
                             "error",
                             "error_outline",
                             "event_available",
                             "favorite_border",
                             "fiber_new",
                             "fitness_center_outlined",
                             "flight_outlined",
                             "format_color_reset",
                             "format_indent_decrease",
                             "format_indent_increase",
                             "grid_view_rounded",
                             "help_outline",
                             "home_outlined",
                             "keyboard_arrow_down",
                             "keyboard_arrow_up",
                             "light_mode",
                             "lightbulb",
                             "lightbulb_outline",
                             "link_off",
                             "list_rounded",
                             "lock_outline",
                             "loop",
                             "mail_outline",
                             "mark_email_read_outlined",
                             "menu",
                             "menu_book_outlined",
                             "music_note_outlined",
                             "online_prediction",
                             "people_outline",
                             "person",
                             "person_add_outlined",
                             "person_outline",
                             "pin_outlined",
                             "refresh",
                             "repeat",
                             "reply",
                             "restaurant_outlined",
                             "search",
                             "send",
                             "send_rounded",
                             "settings",
                             "settings_brightness",
                             "settings_outlined",
                             "shopping_bag_outlined",
                             "star",
                             "star_border",
                             "star_outline",
                             "task_alt",
                             "text_decrease",
                             "text_fields",
                             "text_increase",
                             "view_column_outlined",
                             "visibility",
                             "visibility_off",
                             "visibility_off_outlined",
                             "visibility_outlined",
                             "warning_amber_rounded",
                             "work_outline"};

// Reads the font package's SCSS variable list to map each glyph name to its codepoint.
QMap<QString, uint> scssCodepoints()
{
    QMap<QString, uint> map;
    QFile file(
        QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    // If the package is not installed the map stays empty, and the caller treats that as a reason
    // to skip.
    if (!file.open(QIODevice::ReadOnly))
        return map;
    // Matches entries of the form "name": hex. For example, "abc_def": 1f2 maps abc_def to 0x1F2,
    // and a repeated name keeps its last value.
    static const QRegularExpression line(QStringLiteral("\"([0-9a-z_]+)\":\\s*([0-9a-f]+)"));
    auto it = line.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        map.insert(m.captured(1), m.captured(2).toUInt(nullptr, 16));
    }
    return map;
}

} // namespace

class TestMaterialIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIsSortedAndMatchesFontPackage();
    void usedNamesHaveGlyphsInTheFont();
    void unknownNameHasNoGlyph();
    void outlinedPresetsAreDrawnAsOutlines_data();
    void outlinedPresetsAreDrawnAsOutlines();
};

void TestMaterialIcons::tableIsSortedAndMatchesFontPackage()
{
    const auto table = MaterialIcons::table();
    // The lower bound catches a table that came out empty or truncated.
    QVERIFY(table.size() > 50);
    // Names must be strictly ascending, which rules out duplicates as well as disorder. The
    // message names the entry that is out of place.
    for (std::size_t i = 1; i < table.size(); ++i)
        QVERIFY2(QStringView(table[i - 1].name) < QStringView(table[i].name),
                 qPrintable(QString::fromUtf16(table[i].name)));
    // The ordering check above runs even when the package is missing; only the codepoint
    // comparison is skipped.
    const QMap<QString, uint> scss = scssCodepoints();
    if (scss.isEmpty())
        QSKIP("the font package's codepoint list is not installed");
    // Each entry's font glyph name must exist in the package, and its codepoint must match the
    // package's value.
    for (const MaterialIconEntry &e : table) {
        const QString glyphName = QString::fromUtf16(e.glyphName);
        QVERIFY2(scss.contains(glyphName), qPrintable(glyphName));
        QCOMPARE(uint(e.codepoint), scss.value(glyphName));
    }
}

void TestMaterialIcons::usedNamesHaveGlyphsInTheFont()
{
    // An empty family name means the icon font was never registered with the application.
    QVERIFY2(!MaterialIcons::fontFamily().isEmpty(), "Material Icons font not loaded");
    // Opens the font file directly so that glyph coverage can be asked per character.
    QRawFont raw(MaterialIcons::fontPath(), 24);
    QVERIFY(raw.isValid());
    for (const QString &name : kUsedNames) {
        // A codepoint of 0 marks a name that is not in the table.
        const char32_t cp = MaterialIcons::codepoint(name);
        QVERIFY2(cp != 0, qPrintable(QStringLiteral("not in table: ") + name));
        QVERIFY2(raw.supportsCharacter(uint(cp)), qPrintable(QStringLiteral("no glyph: ") + name));
        // glyph() must be exactly the one character for the codepoint. fromUcs4 also covers
        // codepoints that need a surrogate pair.
        QCOMPARE(MaterialIcons::glyph(name), QString::fromUcs4(&cp, 1));
    }
}

void TestMaterialIcons::unknownNameHasNoGlyph()
{
    // An unknown name and an empty name must both give codepoint 0 and an empty glyph string.
    QCOMPARE(uint(MaterialIcons::codepoint(QStringLiteral("no_such_icon"))), 0u);
    QVERIFY(MaterialIcons::glyph(QStringLiteral("no_such_icon")).isEmpty());
    QVERIFY(MaterialIcons::glyph(QString()).isEmpty());
}

namespace {

// The icon as the app paints it, or (fontGlyph) the font's own glyph of that name.
QImage paintedIcon(const QString &name, int size, bool fontGlyph = false)
{
    // The image starts fully transparent, so only what is painted gets any alpha.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (fontGlyph) {
        // The font path draws the raw glyph centred in the square at the requested size. The other
        // path uses the app's own painting.
        p.setFont(MaterialIcons::font(size));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, MaterialIcons::glyph(name));
    } else {
        MaterialIcons::paint(p, QRectF(0, 0, size, size), name, Qt::black, size);
    }
    return image;
}

// The share of the square that is unpainted yet cannot be reached from its border: the
// inside of an outline. A filled glyph has little or none.
double enclosedShare(const QImage &image)
{
    const int w = image.width(), h = image.height();
    // A pixel counts as ink above alpha 96; the ink count in the test uses the same threshold.
    auto painted = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 96; };
    // Marks every unpainted pixel that is reachable from the border.
    QList<bool> outside(w * h, false);
    QList<QPoint> stack;
    // Seeds the fill with every border pixel, so any unpainted border pixel counts as outside.
    for (int x = 0; x < w; ++x)
        stack << QPoint(x, 0) << QPoint(x, h - 1);
    for (int y = 0; y < h; ++y)
        stack << QPoint(0, y) << QPoint(w - 1, y);
    // The fill uses an explicit stack rather than recursion, so large images cannot overflow the
    // call stack.
    while (!stack.isEmpty()) {
        const QPoint pt = stack.takeLast();
        // Neighbours pushed past the edge are dropped here instead of being checked before the
        // push.
        if (pt.x() < 0 || pt.y() < 0 || pt.x() >= w || pt.y() >= h)
            continue;
        const int i = pt.y() * w + pt.x();
        // Painted pixels stop the fill, and pixels already marked are skipped so the fill ends.
        if (outside[i] || painted(pt.x(), pt.y()))
            continue;
        outside[i] = true;
        stack << pt + QPoint(1, 0) << pt - QPoint(1, 0) << pt + QPoint(0, 1) << pt - QPoint(0, 1);
    }
    // Enclosed means unpainted and never reached from the border, such as the hollow of an
    // outline.
    int enclosed = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            enclosed += !painted(x, y) && !outside[y * w + x];
    }
    // Expressed as a share of the whole square. For example, 60 enclosed pixels in a 22×22 image
    // give 60 / 484 ≈ 0.124.
    return double(enclosed) / (w * h);
}

} // namespace

// The font has only the filled home, book, wallet and bag: the app draws their outlines.
void TestMaterialIcons::outlinedPresetsAreDrawnAsOutlines_data()
{
    QTest::addColumn<QString>("name");
    // These four names are exactly the ones the comment above says the app draws itself.
    for (const char *name : {"home_outlined", "menu_book_outlined",
                             "account_balance_wallet_outlined", "shopping_bag_outlined"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestMaterialIcons::outlinedPresetsAreDrawnAsOutlines()
{
    QFETCH(QString, name);
    // The drawn outline must be non-empty and lie within the 24×24 square its coordinates are
    // given in.
    const QPainterPath outline = MaterialIcons::drawnOutline(name);
    QVERIFY(!outline.isEmpty());
    QVERIFY(QRectF(0, 0, 24, 24).contains(outline.boundingRect()));
    // One small and one large size check that the outline holds up when scaled.
    for (const int size : {22, 48}) {
        const QImage image = paintedIcon(name, size);
        int ink = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                ink += qAlpha(image.pixel(x, y)) > 96;
        }
        // At least a tenth of the square must be ink, using integer division: 48 pixels at size 22
        // (484 / 10), and 230 at size 48 (2304 / 10).
        QVERIFY2(ink > size * size / 10, qPrintable(QString::number(ink)));
        // An outline leaves inside what the filled glyph covers: well over 8 % of the square.
        const double inside = enclosedShare(image);
        // The font's glyph of the same name is the filled form and serves as the baseline.
        const double filledInside = enclosedShare(paintedIcon(name, size, true));
        QVERIFY2(inside > filledInside + 0.08,
                 qPrintable(QStringLiteral("%1 vs %2").arg(inside).arg(filledInside)));
    }
}

// Needs a GUI application object, because loading fonts and painting text depend on it.
QTEST_MAIN(TestMaterialIcons)
#include "test_material_icons.moc"
