/*
 * Defines the colour roles of a dynamic scheme and works out each role's tone for a given
 * DynamicScheme. Each role is a function-static DynamicColor holding a palette accessor, a base
 * tone and, optionally, a background role, a contrast curve and a tone-delta partner.
 * DynamicColor::getTone starts from the base tone and raises contrast against the background's
 * tone, which it resolves recursively. It then applies pair spacing and steps out of the 50..59
 * band. kRoles maps ColorRole values to these roles in enum order, so DynamicScheme::color and
 * tone resolve any role against the scheme's palettes, dark flag and contrast level, recomputing
 * the whole chain on every call.
 */
#include "theme/m3/dynamic_scheme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace karvo::m3 {

namespace {

// --- Contrast ratios between tones (WCAG definition on relative luminance) -------------

double ratioOfYs(double y1, double y2)
{
    // Argument order doesn't matter and equal inputs give 1. The +5 offset caps the result: Y
    // values 100 and 0 give 105 / 5 = 21, the largest ratio for Y in 0..100.
    const double lighter = std::max(y1, y2);
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

double ratioOfTones(double toneA, double toneB)
{
    // Clamping lets callers pass tones that have drifted past 0..100, such as 100 from
    // lighterUnsafe plus a margin, and still get a finite Y.
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

// The tone that reaches `ratio` above `tone`, or -1 when none does.
double lighterTone(double tone, double ratio)
{
    // Failure is reported with the sentinel -1, which lighterUnsafe and getTone's two-background
    // branch test for.
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    // Inverts the ratio formula for the lighter side. With darkY 0 and ratio 4.5, lightY = 4.5 × 5
    // − 5 = 17.5.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    // A recomputed ratio that falls short by up to 0.04 is still accepted; a larger shortfall
    // counts as unreachable.
    if (realContrast < ratio && delta > 0.04)
        return -1.0;
    // A small margin keeps the result above the ratio after rounding to sRGB.
    const double result = lstarFromY(lightY) + 0.4;
    // Past 100 after the margin, no lighter tone can reach the ratio, so the sentinel is returned.
    if (result < 0 || result > 100)
        return -1.0;
    return result;
}

double darkerTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    // Mirror of lighterTone. With lightY 100 and ratio 7, darkY = 105 / 7 − 5 = 10.
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1.0;
    // Here the margin is subtracted, so the rounding safety pushes the result further from the
    // lighter tone.
    const double result = lstarFromY(darkY) - 0.4;
    if (result < 0 || result > 100)
        return -1.0;
    return result;
}

// On failure this falls back to 100, the lightest tone, which gives the best contrast on that side
// even when it misses the ratio.
double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighterTone(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

// On failure this falls back to tone 0, the darkest end.
double darkerUnsafe(double tone, double ratio)
{
    const double safe = darkerTone(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

// Rounds to the nearest whole tone first: 59.4 gives 59 and prefers light text, while 59.5 gives
// 60 and does not.
bool tonePrefersLightForeground(double tone)
{
    return std::floor(tone + 0.5) < 60.0;
}

// The tone for text on `bgTone` that reaches `ratio`, preferring the lighter side on
// dark-ish backgrounds.
double foregroundTone(double bgTone, double ratio)
{
    // Both candidates are measured with their real ratios, because the fallbacks to 100 or 0 may
    // fall short of `ratio`.
    const double lighter = lighterUnsafe(bgTone, ratio);
    const double darker = darkerUnsafe(bgTone, ratio);
    const double lighterRatio = ratioOfTones(lighter, bgTone);
    const double darkerRatio = ratioOfTones(darker, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When both sides miss the ratio and differ by less than 0.1, the light-foreground
        // preference decides in favour of the lighter tone.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 &&
                                          lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference
                   ? lighter
                   : darker;
    }
    // On lighter backgrounds the darker tone wins ties and any case where it meets the ratio.
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// --- Colour role definitions ------------------------------------------------------------

struct ContrastCurve {
    // The four ratios belong to contrast levels -1, 0, 0.5 and 1. Between them get interpolates
    // linearly, and outside that range it clamps to the end values.
    double low, normal, medium, high;

    // Worked examples with kText {4.5, 7, 11, 21}: level -0.5 gives lerp(4.5, 7, 0.5) = 5.75,
    // level 0.25 gives lerp(7, 11, 0.5) = 9, and level 1 or more gives 21.
    double get(double level) const
    {
        if (level <= -1.0)
            return low;
        if (level < 0.0)
            return lerp(low, normal, (level + 1.0) / 1.0);
        if (level < 0.5)
            return lerp(normal, medium, level / 0.5);
        if (level < 1.0)
            return lerp(medium, high, (level - 0.5) / 0.5);
        return high;
    }
};

// Decides which member of a ToneDeltaPair sits nearer the background. With nearer, roleA is
// nearer. With lighter, roleA is nearer in light schemes. With darker, roleA is nearer in dark
// schemes. Otherwise roleB is nearer.
enum class TonePolarity { darker, lighter, nearer, farther };

struct DynamicColor;
using S = DynamicScheme;
using ColorRef = const DynamicColor &(*)();
using BackgroundRef = const DynamicColor &(*)(const S &);

// Both members of a pair carry the same ToneDeltaPair, so each resolves the same nearer and
// farther tones and returns its own side.
struct ToneDeltaPair {
    ColorRef roleA;
    ColorRef roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

// palette and tone are plain function pointers, filled by the palette accessors and captureless
// lambdas below. isBackground turns on the 50..59 adjustment in the single-role path of getTone.
struct DynamicColor {
    const TonalPalette &(*palette)(const S &);
    double (*tone)(const S &);
    bool isBackground = false;
    BackgroundRef background = nullptr;
    BackgroundRef secondBackground = nullptr;
    std::optional<ContrastCurve> contrastCurve{};
    std::optional<ToneDeltaPair> toneDeltaPair{};

    double getTone(const S &s) const;
    Argb argb(const S &s) const { return palette(s).tone(getTone(s)); }
};

double DynamicColor::getTone(const S &s) const
{
    // Negative contrast levels replace every initial tone with the computed foreground tone, even
    // one that already meets the curve.
    const bool decreasingContrast = s.contrastLevel() < 0;

    if (toneDeltaPair) {
        // Two roles that must keep `delta` tones apart, e.g. a container and its accent.
        const DynamicColor &roleA = toneDeltaPair->roleA();
        const DynamicColor &roleB = toneDeltaPair->roleB();
        const double delta = toneDeltaPair->delta;
        const TonePolarity polarity = toneDeltaPair->polarity;
        const bool stayTogether = toneDeltaPair->stayTogether;
        // The background tone is recomputed recursively on every call; nothing caches it.
        const double bgTone = background(s).getTone(s);

        // Worked example: for a fixed / fixed-dim pair with lighter polarity in a light scheme,
        // roleA (fixed) is nearer the light surface, and in a dark scheme fixed-dim becomes the
        // nearer one.
        const bool aIsNearer = polarity == TonePolarity::nearer ||
                               (polarity == TonePolarity::lighter && !s.isDark()) ||
                               (polarity == TonePolarity::darker && s.isDark());
        const DynamicColor &nearer = aIsNearer ? roleA : roleB;
        const DynamicColor &farther = aIsNearer ? roleB : roleA;
        // Compares identity, which works because each role function returns the same
        // function-static object every time.
        const bool amNearer = this == &nearer;
        // The farther role moves away from the background: up in dark schemes, down in light ones.
        const double expansionDir = s.isDark() ? 1.0 : -1.0;

        const double nContrast = nearer.contrastCurve->get(s.contrastLevel());
        const double fContrast = farther.contrastCurve->get(s.contrastLevel());
        const double nInitialTone = nearer.tone(s);
        // The base tone is kept when it already meets the curve's ratio against the background;
        // otherwise the best foreground tone for that ratio is used.
        double nTone = ratioOfTones(bgTone, nInitialTone) >= nContrast
                           ? nInitialTone
                           : foregroundTone(bgTone, nContrast);
        const double fInitialTone = farther.tone(s);
        double fTone = ratioOfTones(bgTone, fInitialTone) >= fContrast
                           ? fInitialTone
                           : foregroundTone(bgTone, fContrast);
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }

        // Enforces the gap. In light mode with nearer 45 and farther 40, (40 − 45) × −1 = 5 < 10,
        // so farther becomes 35.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = clampDouble(0.0, 100.0, nTone + delta * expansionDir);
            // If clamping at 0 or 100 stopped the farther tone short, the nearer tone is pulled
            // back instead.
            if ((fTone - nTone) * expansionDir < delta)
                nTone = clampDouble(0.0, 100.0, fTone - delta * expansionDir);
        }

        // Tones 50..59 contrast poorly with both black and white: step out of them.
        if (50.0 <= nTone && nTone < 60.0) {
            // In dark schemes the nearer tone jumps up to 60 and the farther tone is kept at least
            // delta above it. In light schemes it drops to 49 and the farther tone stays at least
            // delta below.
            if (expansionDir > 0) {
                nTone = 60.0;
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49.0;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (50.0 <= fTone && fTone < 60.0) {
            // Pairs marked stayTogether move as a unit when only the farther tone is in the band;
            // other pairs move just the farther tone out of it.
            if (stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60.0;
                    fTone = std::max(fTone, nTone + delta * expansionDir);
                } else {
                    nTone = 49.0;
                    fTone = std::min(fTone, nTone + delta * expansionDir);
                }
            } else {
                fTone = expansionDir > 0 ? 60.0 : 49.0;
            }
        }
        return amNearer ? nTone : fTone;
    }

    // Roles without a background or contrast curve, such as shadow or the key colours, return
    // their base tone unchanged.
    double answer = tone(s);
    if (!background || !contrastCurve)
        return answer;

    const double bgTone = background(s).getTone(s);
    const double desiredRatio = contrastCurve->get(s.contrastLevel());
    if (ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (decreasingContrast)
        answer = foregroundTone(bgTone, desiredRatio);
    // Example: a background role landing on 55 takes 49 if 49 still meets the ratio against its
    // own background, else 60.
    if (isBackground && 50.0 <= answer && answer < 60.0)
        answer = ratioOfTones(49.0, bgTone) >= desiredRatio ? 49.0 : 60.0;

    if (!secondBackground)
        return answer;

    // Text over two backgrounds (fixed and fixed-dim) must read on both.
    const double bgTone1 = background(s).getTone(s);
    // bgTone1 is the same value as bgTone; both backgrounds are needed to find which is lighter
    // and which darker.
    const double bgTone2 = secondBackground(s).getTone(s);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (ratioOfTones(upper, answer) >= desiredRatio && ratioOfTones(lower, answer) >= desiredRatio)
        return answer;
    // The light option must clear the lighter background and the dark option must clear the darker
    // one, so either option reads on both.
    const double lightOption = lighterTone(upper, desiredRatio);
    const double darkOption = darkerTone(lower, desiredRatio);
    // onlyOption ends as the last valid option found, which is what the available == 1 branch
    // returns.
    int available = 0;
    double onlyOption = 0.0;
    if (lightOption != -1.0) {
        ++available;
        onlyOption = lightOption;
    }
    if (darkOption != -1.0) {
        ++available;
        onlyOption = darkOption;
    }
    // If either background prefers light text, the light option is used, falling back to 100 when
    // none reaches the ratio.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0 ? 100.0 : lightOption;
    if (available == 1)
        return onlyOption;
    // Otherwise the dark option is used, falling back to 0.
    return darkOption < 0 ? 0.0 : darkOption;
}

// These adapters give each scheme palette accessor the plain function-pointer shape that
// DynamicColor::palette expects.
const TonalPalette &primaryP(const S &s)
{
    return s.primaryPalette();
}
const TonalPalette &secondaryP(const S &s)
{
    return s.secondaryPalette();
}
const TonalPalette &tertiaryP(const S &s)
{
    return s.tertiaryPalette();
}
const TonalPalette &neutralP(const S &s)
{
    return s.neutralPalette();
}
const TonalPalette &neutralVariantP(const S &s)
{
    return s.neutralVariantPalette();
}
const TonalPalette &errorP(const S &s)
{
    return s.errorPalette();
}

// Shared contrast curves, in the order low, normal, medium, high, for roles with no curve of their
// own.
constexpr ContrastCurve kText{4.5, 7, 11, 21};
constexpr ContrastCurve kContainerText{3, 4.5, 7, 11};
constexpr ContrastCurve kAccent{3, 4.5, 7, 7};
constexpr ContrastCurve kContainer{1, 1, 3, 4.5};

// Chooses a tone by scheme brightness; the overload below does the same with contrast curves and
// resolves the chosen curve at the scheme's level.
double byBrightness(const S &s, double darkTone, double lightTone)
{
    return s.isDark() ? darkTone : lightTone;
}

double byBrightness(const S &s, ContrastCurve dark, ContrastCurve light)
{
    return (s.isDark() ? dark : light).get(s.contrastLevel());
}

// Each role becomes a function returning one static DynamicColor, built on first call. name##Of
// adapts it to BackgroundRef so other roles can use it as their background; not every role is used
// that way.
#define KARVO_M3_ROLE(name, ...)                                                                   \
    const DynamicColor &name()                                                                     \
    {                                                                                              \
        static const DynamicColor color{__VA_ARGS__};                                              \
        return color;                                                                              \
    }                                                                                              \
    [[maybe_unused]] const DynamicColor &name##Of(const S &)                                       \
    {                                                                                              \
        return name();                                                                             \
    }

// Declared ahead because highestSurface and the pair definitions refer to roles whose bodies come
// later, such as primary naming primaryContainer.
const DynamicColor &surfaceDim();
const DynamicColor &surfaceBright();
const DynamicColor &primaryContainer();
const DynamicColor &secondaryContainer();
const DynamicColor &tertiaryContainer();
const DynamicColor &errorContainer();
const DynamicColor &primaryFixed();
const DynamicColor &primaryFixedDim();
const DynamicColor &secondaryFixed();
const DynamicColor &secondaryFixedDim();
const DynamicColor &tertiaryFixed();
const DynamicColor &tertiaryFixedDim();

// Text on surfaces must read on the extreme surface: the dimmest in light, the brightest
// in dark.
const DynamicColor &highestSurface(const S &s)
{
    return s.isDark() ? surfaceBright() : surfaceDim();
}

// --- Surfaces -----------------------------------------------------------------------------
KARVO_M3_ROLE(
    background, .palette = neutralP, .tone = [](const S &s) { return byBrightness(s, 6, 98); },
    .isBackground = true)
KARVO_M3_ROLE(
    onBackground, .palette = neutralP, .tone = [](const S &s) { return byBrightness(s, 90, 10); },
    .background = backgroundOf, .contrastCurve = ContrastCurve{3, 3, 4.5, 7})
KARVO_M3_ROLE(
    surface, .palette = neutralP, .tone = [](const S &s) { return byBrightness(s, 6, 98); },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceDim, .palette = neutralP,
    .tone =
        [](const S &s) {
            // In light schemes the dim surface darkens as contrast rises: 87 at level 0, 80 at 0.5
            // and 75 at 1.
            return s.isDark() ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel());
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceBright, .palette = neutralP,
    .tone =
        [](const S &s) {
            // In dark schemes the bright surface lightens with contrast, from 24 up to 34.
            return s.isDark() ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel()) : 98.0;
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceContainerLowest, .palette = neutralP,
    .tone =
        [](const S &s) {
            // In dark schemes the lowest container sinks from 4 to 0 as contrast rises, and stays
            // pure white in light ones.
            return s.isDark() ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel()) : 100.0;
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceContainerLow, .palette = neutralP,
    .tone =
        [](const S &s) {
            // Example at contrast 0.5: dark gives tone 11 and light gives 96. The higher
            // containers below follow the same pattern with wider spreads.
            return byBrightness(s, ContrastCurve{10, 10, 11, 12}, ContrastCurve{96, 96, 96, 95});
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceContainer, .palette = neutralP,
    .tone =
        [](const S &s) {
            return byBrightness(s, ContrastCurve{12, 12, 16, 20}, ContrastCurve{94, 94, 92, 90});
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceContainerHigh, .palette = neutralP,
    .tone =
        [](const S &s) {
            return byBrightness(s, ContrastCurve{17, 17, 21, 25}, ContrastCurve{92, 92, 88, 85});
        },
    .isBackground = true)
KARVO_M3_ROLE(
    surfaceContainerHighest, .palette = neutralP,
    .tone =
        [](const S &s) {
            // At contrast 1 the highest container sits at 30 in dark schemes and 80 in light ones.
            return byBrightness(s, ContrastCurve{22, 22, 26, 30}, ContrastCurve{90, 90, 84, 80});
        },
    .isBackground = true)
KARVO_M3_ROLE(
    onSurface, .palette = neutralP, .tone = [](const S &s) { return byBrightness(s, 90, 10); },
    .background = highestSurface, .contrastCurve = kText)
KARVO_M3_ROLE(
    surfaceVariant, .palette = neutralVariantP,
    .tone = [](const S &s) { return byBrightness(s, 30, 90); }, .isBackground = true)
KARVO_M3_ROLE(
    onSurfaceVariant, .palette = neutralVariantP,
    .tone = [](const S &s) { return byBrightness(s, 80, 30); }, .background = highestSurface,
    .contrastCurve = kContainerText)
KARVO_M3_ROLE(
    inverseSurface, .palette = neutralP, .tone = [](const S &s) { return byBrightness(s, 90, 20); })
KARVO_M3_ROLE(
    inverseOnSurface, .palette = neutralP,
    .tone = [](const S &s) { return byBrightness(s, 20, 95); }, .background = inverseSurfaceOf,
    .contrastCurve = kText)
KARVO_M3_ROLE(
    outline, .palette = neutralVariantP, .tone = [](const S &s) { return byBrightness(s, 60, 50); },
    .background = highestSurface, .contrastCurve = ContrastCurve{1.5, 3, 4.5, 7})
KARVO_M3_ROLE(
    outlineVariant, .palette = neutralVariantP,
    .tone = [](const S &s) { return byBrightness(s, 30, 80); }, .background = highestSurface,
    .contrastCurve = kContainer)
KARVO_M3_ROLE(
    shadow, .palette = neutralP, .tone = [](const S &) { return 0.0; })
KARVO_M3_ROLE(
    scrim, .palette = neutralP, .tone = [](const S &) { return 0.0; })
KARVO_M3_ROLE(
    surfaceTint, .palette = primaryP, .tone = [](const S &s) { return byBrightness(s, 80, 40); },
    .isBackground = true)

// --- Accent colours -----------------------------------------------------------------------
// Each accent and its container keep 10 tones apart; the container stays nearer the surface.
#define KARVO_M3_ACCENT(name, Name, paletteFn)                                                     \
    KARVO_M3_ROLE(                                                                                 \
        name, .palette = paletteFn, .tone = [](const S &s) { return byBrightness(s, 80, 40); },    \
        .isBackground = true, .background = highestSurface, .contrastCurve = kAccent,              \
        .toneDeltaPair = ToneDeltaPair{name##Container, name, 10, TonePolarity::nearer, false})    \
    KARVO_M3_ROLE(                                                                                 \
        on##Name, .palette = paletteFn,                                                            \
        .tone = [](const S &s) { return byBrightness(s, 20, 100); }, .background = name##Of,       \
        .contrastCurve = kText)                                                                    \
    KARVO_M3_ROLE(                                                                                 \
        name##Container, .palette = paletteFn,                                                     \
        .tone = [](const S &s) { return byBrightness(s, 30, 90); }, .isBackground = true,          \
        .background = highestSurface, .contrastCurve = kContainer,                                 \
        .toneDeltaPair = ToneDeltaPair{name##Container, name, 10, TonePolarity::nearer, false})    \
    KARVO_M3_ROLE(                                                                                 \
        on##Name##Container, .palette = paletteFn,                                                 \
        .tone = [](const S &s) { return byBrightness(s, 90, 30); },                                \
        .background = name##ContainerOf, .contrastCurve = kContainerText)

// Fixed roles keep their tone in light and dark; the fixed and fixed-dim pair stays 10
// tones apart with fixed the lighter one.
#define KARVO_M3_FIXED(name, Name, paletteFn)                                                      \
    KARVO_M3_ROLE(                                                                                 \
        name##Fixed, .palette = paletteFn, .tone = [](const S &) { return 90.0; },                 \
        .isBackground = true, .background = highestSurface, .contrastCurve = kContainer,           \
        .toneDeltaPair =                                                                           \
            ToneDeltaPair{name##Fixed, name##FixedDim, 10, TonePolarity::lighter, true})           \
    KARVO_M3_ROLE(                                                                                 \
        name##FixedDim, .palette = paletteFn, .tone = [](const S &) { return 80.0; },              \
        .isBackground = true, .background = highestSurface, .contrastCurve = kContainer,           \
        .toneDeltaPair =                                                                           \
            ToneDeltaPair{name##Fixed, name##FixedDim, 10, TonePolarity::lighter, true})           \
    KARVO_M3_ROLE(                                                                                 \
        on##Name##Fixed, .palette = paletteFn, .tone = [](const S &) { return 10.0; },             \
        .background = name##FixedDimOf, .secondBackground = name##FixedOf, .contrastCurve = kText) \
    KARVO_M3_ROLE(                                                                                 \
        on##Name##FixedVariant, .palette = paletteFn, .tone = [](const S &) { return 30.0; },      \
        .background = name##FixedDimOf, .secondBackground = name##FixedOf,                         \
        .contrastCurve = kContainerText)

KARVO_M3_ACCENT(primary, Primary, primaryP)
KARVO_M3_ACCENT(secondary, Secondary, secondaryP)
KARVO_M3_ACCENT(tertiary, Tertiary, tertiaryP)
KARVO_M3_ACCENT(error, Error, errorP)
KARVO_M3_FIXED(primary, Primary, primaryP)
KARVO_M3_FIXED(secondary, Secondary, secondaryP)
KARVO_M3_FIXED(tertiary, Tertiary, tertiaryP)

KARVO_M3_ROLE(
    inversePrimary, .palette = primaryP, .tone = [](const S &s) { return byBrightness(s, 40, 80); },
    .background = inverseSurfaceOf, .contrastCurve = kAccent)

// A palette's key colour, as the scheme reports it: the palette's own tone at the key
// colour's tone.
#define KARVO_M3_KEY(name, paletteFn)                                                              \
    KARVO_M3_ROLE(                                                                                 \
        name##PaletteKeyColor, .palette = paletteFn,                                               \
        .tone = [](const S &s) { return paletteFn(s).keyColor().tone(); })

KARVO_M3_KEY(primary, primaryP)
KARVO_M3_KEY(secondary, secondaryP)
KARVO_M3_KEY(tertiary, tertiaryP)
KARVO_M3_KEY(neutral, neutralP)
KARVO_M3_KEY(neutralVariant, neutralVariantP)
KARVO_M3_KEY(error, errorP)

struct RoleEntry {
    // Text produced by stringizing the role identifier, e.g. "surfaceContainerHigh".
    std::string_view name;
    ColorRef color;
};

// Pairs the stringized role name with the role function itself, keeping both in step with a single
// identifier.
#define KARVO_M3_ENTRY(name)                                                                       \
    RoleEntry                                                                                      \
    {                                                                                              \
#name, name                                                                                \
    }

// Indexed by ColorRole.
const std::array<RoleEntry, kColorRoleCount> kRoles{
    KARVO_M3_ENTRY(background),
    KARVO_M3_ENTRY(onBackground),
    KARVO_M3_ENTRY(surface),
    KARVO_M3_ENTRY(surfaceDim),
    KARVO_M3_ENTRY(surfaceBright),
    KARVO_M3_ENTRY(surfaceContainerLowest),
    KARVO_M3_ENTRY(surfaceContainerLow),
    KARVO_M3_ENTRY(surfaceContainer),
    KARVO_M3_ENTRY(surfaceContainerHigh),
    KARVO_M3_ENTRY(surfaceContainerHighest),
    KARVO_M3_ENTRY(onSurface),
    KARVO_M3_ENTRY(surfaceVariant),
    KARVO_M3_ENTRY(onSurfaceVariant),
    KARVO_M3_ENTRY(inverseSurface),
    KARVO_M3_ENTRY(inverseOnSurface),
    KARVO_M3_ENTRY(outline),
    KARVO_M3_ENTRY(outlineVariant),
    KARVO_M3_ENTRY(shadow),
    KARVO_M3_ENTRY(scrim),
    KARVO_M3_ENTRY(surfaceTint),
    KARVO_M3_ENTRY(primary),
    KARVO_M3_ENTRY(onPrimary),
    KARVO_M3_ENTRY(primaryContainer),
    KARVO_M3_ENTRY(onPrimaryContainer),
    KARVO_M3_ENTRY(primaryFixed),
    KARVO_M3_ENTRY(primaryFixedDim),
    KARVO_M3_ENTRY(onPrimaryFixed),
    KARVO_M3_ENTRY(onPrimaryFixedVariant),
    KARVO_M3_ENTRY(inversePrimary),
    KARVO_M3_ENTRY(secondary),
    KARVO_M3_ENTRY(onSecondary),
    KARVO_M3_ENTRY(secondaryContainer),
    KARVO_M3_ENTRY(onSecondaryContainer),
    KARVO_M3_ENTRY(secondaryFixed),
    KARVO_M3_ENTRY(secondaryFixedDim),
    KARVO_M3_ENTRY(onSecondaryFixed),
    KARVO_M3_ENTRY(onSecondaryFixedVariant),
    KARVO_M3_ENTRY(tertiary),
    KARVO_M3_ENTRY(onTertiary),
    KARVO_M3_ENTRY(tertiaryContainer),
    KARVO_M3_ENTRY(onTertiaryContainer),
    KARVO_M3_ENTRY(tertiaryFixed),
    KARVO_M3_ENTRY(tertiaryFixedDim),
    KARVO_M3_ENTRY(onTertiaryFixed),
    KARVO_M3_ENTRY(onTertiaryFixedVariant),
    KARVO_M3_ENTRY(error),
    KARVO_M3_ENTRY(onError),
    KARVO_M3_ENTRY(errorContainer),
    KARVO_M3_ENTRY(onErrorContainer),
    KARVO_M3_ENTRY(primaryPaletteKeyColor),
    KARVO_M3_ENTRY(secondaryPaletteKeyColor),
    KARVO_M3_ENTRY(tertiaryPaletteKeyColor),
    KARVO_M3_ENTRY(neutralPaletteKeyColor),
    KARVO_M3_ENTRY(neutralVariantPaletteKeyColor),
    KARVO_M3_ENTRY(errorPaletteKeyColor),
};

} // namespace

// std::array's [] doesn't check the index, so role must be one of the enumerators, whose order
// kRoles mirrors.
std::string_view colorRoleName(ColorRole role)
{
    return kRoles[std::size_t(role)].name;
}

// Private, so tonalSpot is the only way in; the palettes are moved into the members.
DynamicScheme::DynamicScheme(Hct source, bool isDark, double contrastLevel, TonalPalette primary,
                             TonalPalette secondary, TonalPalette tertiary, TonalPalette neutral,
                             TonalPalette neutralVariant, TonalPalette error)
    : _source(source), _isDark(isDark), _contrastLevel(contrastLevel), _primary(std::move(primary)),
      _secondary(std::move(secondary)), _tertiary(std::move(tertiary)),
      _neutral(std::move(neutral)), _neutralVariant(std::move(neutralVariant)),
      _error(std::move(error))
{
}

// Only the source hue is used; its chroma is dropped. Primary uses chroma 36, secondary 16 and
// neutrals 6 and 8 on the same hue. Tertiary uses chroma 24 at hue + 60, and error is fixed at hue
// 25, chroma 84.
DynamicScheme DynamicScheme::tonalSpot(Argb sourceColor, bool isDark, double contrastLevel)
{
    const Hct source = Hct::fromArgb(sourceColor);
    const double hue = source.hue();
    return DynamicScheme(source, isDark, contrastLevel, TonalPalette::fromHueAndChroma(hue, 36.0),
                         TonalPalette::fromHueAndChroma(hue, 16.0),
                         TonalPalette::fromHueAndChroma(sanitizeDegrees(hue + 60.0), 24.0),
                         TonalPalette::fromHueAndChroma(hue, 6.0),
                         TonalPalette::fromHueAndChroma(hue, 8.0),
                         TonalPalette::fromHueAndChroma(25.0, 84.0));
}

// Resolves the role's tone for this scheme, then looks that tone up in the role's palette.
Argb DynamicScheme::color(ColorRole role) const
{
    return kRoles[std::size_t(role)].color().argb(*this);
}

// Returns the contrast-adjusted tone that color would use for the same role.
double DynamicScheme::tone(ColorRole role) const
{
    return kRoles[std::size_t(role)].color().getTone(*this);
}

} // namespace karvo::m3
