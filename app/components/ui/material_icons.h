#pragma once

#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QString>

#include <span>

class QPainter;

namespace karvo {

// An icon name the app uses and the glyph of the Material Icons font that draws it. The
// font has one (filled) style, so "_outlined"/"_rounded" names map to the nearest glyph,
// except for the few outlines the app draws itself (MaterialIcons::drawnOutline).
struct MaterialIconEntry {
    const char16_t *name;
    const char16_t *glyphName;
    char32_t codepoint;
};

class MaterialIcons {
public:
    // The icon table, sorted by name.
    static std::span<const MaterialIconEntry> table();
    // Codepoint for an icon name, 0 when unknown.
    static char32_t codepoint(const QString &name);
    // The glyph as text, empty when unknown.
    static QString glyph(const QString &name);

    // Loads the font from the system's Material Icons package on first use; the family
    // name, empty when the font is missing.
    static QString fontFamily();
    static QString fontPath();
    static QFont font(int pixelSize);

    // The outline the app draws in place of the font's filled glyph, in the font's 24-unit
    // icon grid (filled, odd-even); empty for names the font draws.
    static QPainterPath drawnOutline(const QString &name);

    // Paints the icon centred in `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const QString &name,
                      const QColor &color, int pixelSize);
    // A QIcon rendered at `pixelSize` (for Qt's own widgets and menus).
    static QIcon icon(const QString &name, const QColor &color, int pixelSize);
};

} // namespace karvo
