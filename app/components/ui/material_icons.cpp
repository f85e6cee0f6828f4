/*
 * Turns icon names into drawings. paint first asks drawnOutline for one of the few outlines built
 * here from strokes on a 24-unit grid. Otherwise it looks the name up in the sorted table and
 * draws that codepoint in the Material Icons font. The font family is resolved once, from the
 * package file or from an installed family, and then cached for the life of the process. icon
 * renders the same painting into pixmaps at device pixel ratios 1 and 2.
 */
#include "components/ui/material_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>

namespace karvo {

char32_t MaterialIcons::codepoint(const QString &name)
{
    const auto entries = table();
    // A binary search, so the table must be sorted in the same order that QStringView's < compares
    // names.
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const MaterialIconEntry &e, const QString &n) {
                                         return QStringView(e.name) < QStringView(n);
                                     });
    // lower_bound finds the first name not less than the key. Only an exact match counts; anything
    // else returns 0 for unknown.
    if (it == entries.end() || QStringView(it->name) != QStringView(name))
        return 0;
    return it->codepoint;
}

QString MaterialIcons::glyph(const QString &name)
{
    const char32_t cp = codepoint(name);
    if (cp == 0)
        return {};
    // A codepoint above 0xFFFF becomes a surrogate pair, so the string may hold two UTF-16 units.
    return QString::fromUcs4(&cp, 1);
}

QString MaterialIcons::fontPath()
{
    return QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QString MaterialIcons::fontFamily()
{
    // The lambda runs only on the first call. If the font is missing, the empty family is cached
    // and returned from then on.
    static const QString family = [] {
        // Prefer our own registration of the package's file; fall back to a family that
        // fontconfig already knows.
        if (QFile::exists(fontPath())) {
            const int id = QFontDatabase::addApplicationFont(fontPath());
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // addApplicationFont returns -1 on failure, and the family list for -1 is empty, so
            // this one check covers both cases.
            if (!families.isEmpty())
                return families.first();
        }
        if (QFontDatabase::families().contains(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        return QString();
    }();
    return family;
}

QFont MaterialIcons::font(int pixelSize)
{
    QFont f(fontFamily());
    // Clamped to 1, because setPixelSize does not accept sizes of 0 or less.
    f.setPixelSize(std::max(1, pixelSize));
    // Without font merging, a codepoint the icon font lacks is not drawn from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// Lines 2 units wide in the 24-unit grid, as the font's own outlined icons draw them.
QPainterPath stroked(const QPainterPath &lines, qreal width = 2)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroke comes back as a filled shape. simplified merges its overlapping parts, so an
    // odd-even fill does not punch holes where strokes cross.
    return stroker.createStroke(lines).simplified();
}

QPainterPath roundedRect(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath homeOutline()
{
    // The house with its roof over the walls, and a door.
    QPainterPath lines;
    lines.moveTo(3, 11.5);
    lines.lineTo(12, 3.5);
    lines.lineTo(21, 11.5);
    lines.moveTo(6, 9.5);
    lines.lineTo(6, 20);
    lines.lineTo(10, 20);
    lines.lineTo(10, 14);
    lines.lineTo(14, 14);
    lines.lineTo(14, 20);
    lines.lineTo(18, 20);
    lines.lineTo(18, 9.5);
    return stroked(lines);
}

QPainterPath bookOutline()
{
    // An open book: two pages bent down to the spine, lines of text on the right page.
    QPainterPath lines;
    lines.moveTo(12, 7);
    lines.cubicTo(10, 5.2, 6.5, 4.8, 3, 5.3);
    lines.lineTo(3, 18.3);
    lines.cubicTo(6.5, 17.8, 10, 18.3, 12, 20);
    lines.cubicTo(14, 18.3, 17.5, 17.8, 21, 18.3);
    lines.lineTo(21, 5.3);
    lines.cubicTo(17.5, 4.8, 14, 5.2, 12, 7);
    lines.lineTo(12, 19);
    QPainterPath text;
    for (const qreal y : {9.5, 12.5}) {
        text.moveTo(14.5, y);
        text.lineTo(18.5, y - 0.4);
    }
    // The text lines are thinner, at 1.5 units. Uniting the shapes keeps the places where they
    // overlap filled.
    return stroked(lines).united(stroked(text, 1.5));
}

QPainterPath walletOutline()
{
    // The wallet, its clasp standing out of the right side, and the clasp's button.
    const QRectF clasp(12, 8, 9, 8);
    QPainterPath body = stroked(roundedRect(QRectF(4, 4, 16, 16), 2));
    // The clasp's area is cut out of the body's stroke before the clasp's own stroke is added, so
    // the body's edge does not run through the clasp.
    body = body.subtracted(roundedRect(clasp, 1.5));
    QPainterPath path = body.united(stroked(roundedRect(clasp, 1.5)));
    QPainterPath button;
    button.addEllipse(QPointF(16, 12), 1.5, 1.5);
    return path.united(button);
}

QPainterPath bagOutline()
{
    // The bag, and its handle reaching into it.
    QPainterPath handle;
    handle.moveTo(9, 10);
    handle.lineTo(9, 6.5);
    // A half circle of radius 3 centred at (12, 6.5). Starting at 180° and sweeping -180°, it runs
    // over the top from x 9 to x 15.
    handle.arcTo(QRectF(9, 3.5, 6, 6), 180, -180);
    handle.lineTo(15, 10);
    return stroked(roundedRect(QRectF(5, 7, 14, 13.5), 2)).united(stroked(handle));
}

} // namespace

QPainterPath MaterialIcons::drawnOutline(const QString &name)
{
    if (name == u"home_outlined")
        return homeOutline();
    if (name == u"menu_book_outlined")
        return bookOutline();
    if (name == u"account_balance_wallet_outlined")
        return walletOutline();
    if (name == u"shopping_bag_outlined")
        return bagOutline();
    return {};
}

void MaterialIcons::paint(QPainter &painter, const QRectF &rect, const QString &name,
                          const QColor &color, int pixelSize)
{
    if (const QPainterPath outline = drawnOutline(name); !outline.isEmpty()) {
        // The grid fills the em square, as the font's glyphs do.
        const qreal scale = std::max(1, pixelSize) / 24.0;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // This puts the grid's scaled centre (12, 12) on the rect's centre, so the drawing is
        // centred in a rect of any size.
        painter.translate(rect.center() - QPointF(12, 12) * scale);
        painter.scale(scale, scale);
        painter.fillPath(outline, color);
        painter.restore();
        return;
    }
    const QString text = glyph(name);
    // An unknown name draws nothing.
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QIcon MaterialIcons::icon(const QString &name, const QColor &color, int pixelSize)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0}) {
        // At a ratio of 2 the pixmap has twice the pixels across for the same logical size, for
        // high-density screens.
        QPixmap pixmap(QSize(pixelSize, pixelSize) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace karvo
