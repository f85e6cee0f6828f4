/*
 * Builds the light and dark colour sets from Material 3 tonal-spot schemes plus fixed overrides,
 * and supplies the text-size, font, palette and window size-class helpers that views use.
 * ThemeColors::of builds each set once. Theme keeps pointers to those two sets, swaps between them
 * in setDark, and emits changed() only when the darkness or the text scale actually changes.
 * fromScheme fills the role array first, light() and dark() then override roles and set the named
 * colours, and setCommonRoles runs last because it copies the accent.
 */
#include "theme/theme.h"

#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace karvo {

namespace {

QColor toQColor(m3::Argb argb)
{
    // QColor::fromRgba reads the value as 0xAARRGGBB, so the alpha byte from the scheme carries
    // through.
    return QColor::fromRgba(argb);
}

ThemeColors fromScheme(const m3::DynamicScheme &scheme)
{
    ThemeColors colors;
    colors.isDark = scheme.isDark();
    // Each index is cast to ColorRole, so roles[i] holds the scheme's colour for role i.
    for (int i = 0; i < m3::kColorRoleCount; ++i)
        colors.roles[std::size_t(i)] = toQColor(scheme.color(m3::ColorRole(i)));
    return colors;
}

QColor withAlphaOf(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The roles the two themes share.
void setCommonRoles(ThemeColors &c)
{
    c.onAccent = swatch::white;
    c.danger = swatch::red;
    c.warning = swatch::amber;
    c.success = swatch::green;
    c.todo = swatch::blue;
    // Copies the accent that is already set, so light() and dark() must set accent before calling
    // this; the same holds for columnChoices.
    c.link = c.accent;
    c.onPastel = swatch::ink;
    c.telegram = swatch::telegramBlue;
    c.online = swatch::onlineGreen;
    c.switchThumb = swatch::white;
    c.thumbShadow = withAlphaOf(swatch::black, 40);
    c.pressOverlay = withAlphaOf(swatch::black, 30);
    c.softShadow = swatch::black;
    // setAlphaF(0.04) gives an alpha of about 10 of 255, fainter than the integer alphas above.
    c.softShadow.setAlphaF(0.04);
    c.columnChoices = {c.accent,    swatch::navy, swatch::amber, swatch::green,
                       swatch::red, swatch::plum, swatch::brown, swatch::pink};
}

} // namespace

ThemeColors ThemeColors::light()
{
    ThemeColors c = fromScheme(m3::DynamicScheme::tonalSpot(kLightSeed, false));
    // Replaces the scheme's surface with white; surface() and paletteFor read this slot.
    c.roles[std::size_t(m3::ColorRole::surface)] = swatch::white;
    c.windowBackground = QColor(0xF3, 0xF6, 0xF7);
    c.accent = swatch::teal;
    c.text = swatch::ink;
    c.textSecondary = QColor(0x9A, 0xA6, 0xAC);
    c.textMuted = QColor(0x7D, 0x8B, 0x92);
    c.neutralFill = QColor(0xF7, 0xF9, 0xFA);
    c.neutralFillStrong = QColor(0xF0, 0xF3, 0xF4);
    c.groupFill = swatch::white;
    c.selectedFill = QColor(0xED, 0xF7, 0xF6);
    c.columnFill = QColor(0xEA, 0xEF, 0xF1);
    c.cardBorder = QColor(0xE3, 0xE8, 0xEB);
    c.doneFill = QColor(0xEC, 0xF0, 0xF2);
    c.trackOff = QColor(0xD5, 0xDC, 0xDF);
    c.badgeFill = swatch::white;
    c.onBadgeFill = c.text;
    c.badgeBorder = QColor(0xD5, 0xDD, 0xE0);
    c.swatchRing = QColor(0xD5, 0xDC, 0xE0);
    c.divider = QColor(0xEE, 0xF2, 0xF4);
    c.chartNeutral = swatch::appleGrey;
    c.cardShadow = withAlphaOf(swatch::black, 14);
    c.scrim = withAlphaOf(swatch::black, 90);
    setCommonRoles(c);
    return c;
}

ThemeColors ThemeColors::dark()
{
    ThemeColors c = fromScheme(m3::DynamicScheme::tonalSpot(kDarkSeed, true));
    const QColor surface(0x1C, 0x1C, 0x2E);
    c.roles[std::size_t(m3::ColorRole::surface)] = surface;
    c.roles[std::size_t(m3::ColorRole::surfaceContainerHighest)] = surface;
    c.windowBackground = QColor(0x12, 0x12, 0x18);
    c.accent = QColor(0x14, 0xA8, 0x9A);
    c.text = QColor(0xE8, 0xE8, 0xED);
    c.textSecondary = QColor(0x6B, 0x75, 0x80);
    c.textMuted = QColor(0x8E, 0x9A, 0xA0);
    c.neutralFill = QColor(0x1A, 0x1A, 0x28);
    c.neutralFillStrong = QColor(0x25, 0x25, 0x35);
    c.groupFill = c.neutralFill;
    c.selectedFill = QColor(0x1A, 0x2E, 0x2C);
    c.columnFill = c.neutralFill;
    c.divider = QColor(0x2A, 0x2A, 0x3A);
    c.cardBorder = c.divider;
    c.doneFill = QColor(0x1A, 0x1A, 0x24);
    c.trackOff = QColor(0x3A, 0x3A, 0x4A);
    c.badgeFill = c.trackOff;
    c.onBadgeFill = swatch::white;
    c.badgeBorder = c.trackOff;
    c.swatchRing = QColor(0x4A, 0x4A, 0x5C);
    c.chartNeutral = swatch::appleGreyLight;
    c.cardShadow = withAlphaOf(swatch::black, 40);
    c.scrim = withAlphaOf(swatch::black, 140);
    setCommonRoles(c);
    return c;
}

const ThemeColors &ThemeColors::of(bool isDark)
{
    // Both schemes are computed once per process; switching is a pointer swap.
    static const ThemeColors lightColors = ThemeColors::light();
    static const ThemeColors darkColors = ThemeColors::dark();
    // The returned references stay valid for the whole process, and Theme relies on that when it
    // stores their addresses.
    return isDark ? darkColors : lightColors;
}

QColor mixColors(const QColor &from, const QColor &to, qreal t)
{
    // Interpolates each channel linearly in floating point: mixing black and white at t = 0.5
    // gives grey 0.5 with alpha 1.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

int scaledTextSize(double textScale, double nominalSize)
{
    // std::lround rounds halves away from zero: 0.85 × 13 = 11.05 gives 11, and 1.2 × 13 = 15.6
    // gives 16.
    return int(std::lround(textScale * nominalSize));
}

double textScaleForKey(const QString &fontScaleKey)
{
    // Comparisons are exact and case-sensitive, so "Small" falls through to 1.0.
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
    // The two-argument setColor sets a role in every colour group, so these lines cover Active,
    // Inactive and Disabled alike.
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
    // Runs after the group-wide settings so that the disabled text greys are not overwritten.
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
    // The system family is added at most once and is skipped when empty; "sans-serif" stays last
    // as the final fallback.
    if (!system.isEmpty() && !families.contains(system))
        families << system;
    families << QStringLiteral("sans-serif");
    return families;
}

Theme::Theme(bool isDark, double textScale, QObject *parent)
    : QObject(parent), _textScale(textScale)
{
    // All three pointers target the function-local statics of ThemeColors::of, so they never
    // dangle.
    _colors = &ThemeColors::of(isDark);
    _lightColors = &ThemeColors::of(false);
    _darkColors = &ThemeColors::of(true);
}

void Theme::setDark(bool isDark)
{
    // No signal is sent when the darkness is unchanged, so listeners restyle only on a real
    // switch.
    if (isDark == this->isDark())
        return;
    _colors = isDark ? _darkColors : _lightColors;
    Q_EMIT changed();
}

void Theme::setTextScale(double textScale)
{
    // The floating-point comparison is exact: any different value, however close, emits changed()
    // again.
    if (textScale == _textScale)
        return;
    _textScale = textScale;
    Q_EMIT changed();
}

QFont Theme::font(double nominalSize, int weight, FontRole role, bool scaled) const
{
    QFont f;
    f.setFamilies(fontFamilies(role));
    // std::max keeps the pixel size at least 1, because a nominal size that rounds to 0 or below
    // would give QFont an invalid size.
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
    // Widths below 600 are compact, 600 to 1023 are medium, and 1024 and above are expanded.
    if (width < 600)
        return DeviceType::compact;
    if (width < 1024)
        return DeviceType::medium;
    return DeviceType::expanded;
}

DeviceType getDeviceType(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    // A null context or window counts as width 0, so it yields compact.
    return deviceTypeForWidth(window ? window->width() : 0);
}

} // namespace karvo
