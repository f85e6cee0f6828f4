#include "components/ui/material_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace karvo {

char32_t MaterialIcons::codepoint(const QString &name)
{
    const auto entries = table();
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const MaterialIconEntry &e, const QString &n) {
                                         return QStringView(e.name) < QStringView(n);
                                     });
    if (it == entries.end() || QStringView(it->name) != QStringView(name))
        return 0;
    return it->codepoint;
}

QString MaterialIcons::glyph(const QString &name)
{
    const char32_t cp = codepoint(name);
    if (cp == 0)
        return {};
    return QString::fromUcs4(&cp, 1);
}

QString MaterialIcons::fontPath()
{
    return QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QString MaterialIcons::fontFamily()
{
    static const QString family = [] {
        // Prefer our own registration of the package's file; fall back to a family that
        // fontconfig already knows.
        if (QFile::exists(fontPath())) {
            const int id = QFontDatabase::addApplicationFont(fontPath());
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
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
    f.setPixelSize(std::max(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void MaterialIcons::paint(QPainter &painter, const QRectF &rect, const QString &name,
                          const QColor &color, int pixelSize)
{
    const QString text = glyph(name);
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
        QPixmap pixmap(QSize(pixelSize, pixelSize) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace karvo
