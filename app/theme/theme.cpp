#include "theme/theme.h"

#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace karvo {

namespace {

QColor toQColor(m3::Argb argb)
{
    return QColor::fromRgba(argb);
}

ThemeColors fromScheme(const m3::DynamicScheme &scheme)
{
    ThemeColors colors;
    colors.isDark = scheme.isDark();
    for (int i = 0; i < m3::kColorRoleCount; ++i)
        colors.roles[std::size_t(i)] = toQColor(scheme.color(m3::ColorRole(i)));
    return colors;
}

} // namespace

ThemeColors ThemeColors::light()
{
    ThemeColors c = fromScheme(m3::DynamicScheme::tonalSpot(kLightSeed, false));
    c.roles[std::size_t(m3::ColorRole::surface)] = QColor(Qt::white);
    c.windowBackground = QColor(0xF3, 0xF6, 0xF7);
    c.accent = QColor(0x0F, 0x5C, 0x57);
    c.onAccent = QColor(Qt::white);
    c.text = QColor(0x1C, 0x2A, 0x2E);
    c.textSecondary = QColor(0x9A, 0xA6, 0xAC);
    c.neutralFill = QColor(0xF7, 0xF9, 0xFA);
    c.divider = QColor(0xEE, 0xF2, 0xF4);
    c.danger = QColor(0xDC, 0x26, 0x26);
    c.warning = QColor(0xF5, 0x9E, 0x0B);
    c.link = c.accent;
    return c;
}

ThemeColors ThemeColors::dark()
{
    ThemeColors c = fromScheme(m3::DynamicScheme::tonalSpot(kDarkSeed, true));
    c.roles[std::size_t(m3::ColorRole::surface)] = QColor(0x1C, 0x1C, 0x2E);
    c.roles[std::size_t(m3::ColorRole::surfaceContainerHighest)] = QColor(0x1C, 0x1C, 0x2E);
    c.windowBackground = QColor(0x12, 0x12, 0x18);
    c.accent = QColor(0x14, 0xA8, 0x9A);
    c.onAccent = QColor(Qt::white);
    c.text = QColor(0xE8, 0xE8, 0xED);
    c.textSecondary = QColor(0x6B, 0x75, 0x80);
    c.neutralFill = QColor(0x1A, 0x1A, 0x28);
    c.divider = QColor(0x2A, 0x2A, 0x3A);
    c.danger = QColor(0xDC, 0x26, 0x26);
    c.warning = QColor(0xF5, 0x9E, 0x0B);
    c.link = c.accent;
    return c;
}

int scaledTextSize(double textScale, double nominalSize)
{
    return int(std::lround(textScale * nominalSize));
}

double textScaleForKey(const QString &fontScaleKey)
{
    if (fontScaleKey == u"small")
        return 0.85;
    if (fontScaleKey == u"large")
        return 1.2;
    return 1.0;
}

QPalette paletteFor(const ThemeColors &c)
{
    // Derives the bevel shades (light, mid, dark, shadow) from the button and window colours.
    QPalette pal(c.surface(), c.windowBackground);
    pal.setColor(QPalette::Window, c.windowBackground);
    pal.setColor(QPalette::WindowText, c.text);
    pal.setColor(QPalette::Base, c.surface());
    pal.setColor(QPalette::AlternateBase, c.neutralFill);
    pal.setColor(QPalette::Text, c.text);
    pal.setColor(QPalette::BrightText, c.onAccent);
    pal.setColor(QPalette::PlaceholderText, c.textSecondary);
    pal.setColor(QPalette::Button, c.surface());
    pal.setColor(QPalette::ButtonText, c.text);
    pal.setColor(QPalette::Highlight, c.accent);
    pal.setColor(QPalette::HighlightedText, c.onAccent);
    pal.setColor(QPalette::Link, c.link);
    pal.setColor(QPalette::LinkVisited, c.link);
    pal.setColor(QPalette::ToolTipBase, c.surface());
    pal.setColor(QPalette::ToolTipText, c.text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, c.textSecondary);
    return pal;
}

QStringList fontFamilies(FontRole role)
{
    QStringList families;
    families << (role == FontRole::display ? QStringLiteral(".SF Pro Display")
                                           : QStringLiteral(".SF Pro Text"));
    families << QStringLiteral("Inter");
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!system.isEmpty() && !families.contains(system))
        families << system;
    families << QStringLiteral("sans-serif");
    return families;
}

Theme::Theme(bool isDark, double textScale, QObject *parent)
    : QObject(parent), _textScale(textScale)
{
    // Both schemes are computed once per process; switching is a pointer swap.
    static const ThemeColors lightColors = ThemeColors::light();
    static const ThemeColors darkColors = ThemeColors::dark();
    _colors = isDark ? &darkColors : &lightColors;
    _lightColors = &lightColors;
    _darkColors = &darkColors;
}

void Theme::setDark(bool isDark)
{
    if (isDark == this->isDark())
        return;
    _colors = isDark ? _darkColors : _lightColors;
    Q_EMIT changed();
}

void Theme::setTextScale(double textScale)
{
    if (textScale == _textScale)
        return;
    _textScale = textScale;
    Q_EMIT changed();
}

QFont Theme::font(double nominalSize, int weight, FontRole role, bool scaled) const
{
    QFont f;
    f.setFamilies(fontFamilies(role));
    f.setPixelSize(std::max(1, scaled ? textSize(nominalSize) : int(std::lround(nominalSize))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

TextStyle AppTextStyles::caption(const Theme &theme)
{
    return {theme.font(13, 400, FontRole::text), theme.colors().textSecondary};
}

DeviceType deviceTypeForWidth(int width)
{
    if (width < 600)
        return DeviceType::compact;
    if (width < 1024)
        return DeviceType::medium;
    return DeviceType::expanded;
}

DeviceType getDeviceType(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    return deviceTypeForWidth(window ? window->width() : 0);
}

} // namespace karvo
