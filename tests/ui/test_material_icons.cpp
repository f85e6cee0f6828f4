// The icon table: every icon name the views use is present and drawn by a glyph that the
// Material Icons font really has.
#include "components/ui/material_icons.h"

#include <QFile>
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

QMap<QString, uint> scssCodepoints()
{
    QMap<QString, uint> map;
    QFile file(
        QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    if (!file.open(QIODevice::ReadOnly))
        return map;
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
};

void TestMaterialIcons::tableIsSortedAndMatchesFontPackage()
{
    const auto table = MaterialIcons::table();
    QVERIFY(table.size() > 50);
    for (std::size_t i = 1; i < table.size(); ++i)
        QVERIFY2(QStringView(table[i - 1].name) < QStringView(table[i].name),
                 qPrintable(QString::fromUtf16(table[i].name)));
    const QMap<QString, uint> scss = scssCodepoints();
    if (scss.isEmpty())
        QSKIP("the font package's codepoint list is not installed");
    for (const MaterialIconEntry &e : table) {
        const QString glyphName = QString::fromUtf16(e.glyphName);
        QVERIFY2(scss.contains(glyphName), qPrintable(glyphName));
        QCOMPARE(uint(e.codepoint), scss.value(glyphName));
    }
}

void TestMaterialIcons::usedNamesHaveGlyphsInTheFont()
{
    QVERIFY2(!MaterialIcons::fontFamily().isEmpty(), "Material Icons font not loaded");
    QRawFont raw(MaterialIcons::fontPath(), 24);
    QVERIFY(raw.isValid());
    for (const QString &name : kUsedNames) {
        const char32_t cp = MaterialIcons::codepoint(name);
        QVERIFY2(cp != 0, qPrintable(QStringLiteral("not in table: ") + name));
        QVERIFY2(raw.supportsCharacter(uint(cp)), qPrintable(QStringLiteral("no glyph: ") + name));
        QCOMPARE(MaterialIcons::glyph(name), QString::fromUcs4(&cp, 1));
    }
}

void TestMaterialIcons::unknownNameHasNoGlyph()
{
    QCOMPARE(uint(MaterialIcons::codepoint(QStringLiteral("no_such_icon"))), 0u);
    QVERIFY(MaterialIcons::glyph(QStringLiteral("no_such_icon")).isEmpty());
    QVERIFY(MaterialIcons::glyph(QString()).isEmpty());
}

QTEST_MAIN(TestMaterialIcons)
#include "test_material_icons.moc"
