#pragma once

#include "theme/m3/tonal_palette.h"

#include <array>
#include <string_view>

namespace karvo::m3 {

// The Material colour roles of a scheme, in a fixed order.
enum class ColorRole {
    background,
    onBackground,
    surface,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    inverseSurface,
    inverseOnSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    primaryFixed,
    primaryFixedDim,
    onPrimaryFixed,
    onPrimaryFixedVariant,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    secondaryFixed,
    secondaryFixedDim,
    onSecondaryFixed,
    onSecondaryFixedVariant,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    tertiaryFixed,
    tertiaryFixedDim,
    onTertiaryFixed,
    onTertiaryFixedVariant,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    primaryPaletteKeyColor,
    secondaryPaletteKeyColor,
    tertiaryPaletteKeyColor,
    neutralPaletteKeyColor,
    neutralVariantPaletteKeyColor,
    errorPaletteKeyColor,
};
constexpr int kColorRoleCount = int(ColorRole::errorPaletteKeyColor) + 1;

// The role's name in lowerCamelCase ("surfaceContainerHigh").
std::string_view colorRoleName(ColorRole role);

// A Material 3 dynamic colour scheme of the "tonal spot" variant (2021 rules): a calm
// primary from the source hue, a muted secondary, a tertiary turned 60° round the hue
// circle, near-grey neutrals; each role's tone is then adjusted for contrast against
// its background at the requested contrast level (0 = standard).
class DynamicScheme {
public:
    static DynamicScheme tonalSpot(Argb sourceColor, bool isDark, double contrastLevel = 0.0);

    const Hct &sourceColorHct() const { return _source; }
    bool isDark() const { return _isDark; }
    double contrastLevel() const { return _contrastLevel; }

    const TonalPalette &primaryPalette() const { return _primary; }
    const TonalPalette &secondaryPalette() const { return _secondary; }
    const TonalPalette &tertiaryPalette() const { return _tertiary; }
    const TonalPalette &neutralPalette() const { return _neutral; }
    const TonalPalette &neutralVariantPalette() const { return _neutralVariant; }
    const TonalPalette &errorPalette() const { return _error; }

    Argb color(ColorRole role) const;
    double tone(ColorRole role) const;

private:
    DynamicScheme(Hct source, bool isDark, double contrastLevel, TonalPalette primary,
                  TonalPalette secondary, TonalPalette tertiary, TonalPalette neutral,
                  TonalPalette neutralVariant, TonalPalette error);

    Hct _source;
    bool _isDark;
    double _contrastLevel;
    TonalPalette _primary;
    TonalPalette _secondary;
    TonalPalette _tertiary;
    TonalPalette _neutral;
    TonalPalette _neutralVariant;
    TonalPalette _error;
};

} // namespace karvo::m3
