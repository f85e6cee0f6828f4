/*
 * Builds palettes that map a tone to an sRGB colour at a fixed hue and chroma, caching each tone's
 * colour after its first lookup. fromArgb and fromHct keep the source colour as the key colour,
 * while fromHueAndChroma searches the tones for one. Every lookup goes through Hct::from, so a
 * chroma outside the gamut yields the nearest colour that fits.
 */
#include "theme/m3/tonal_palette.h"

#include <cmath>

namespace karvo::m3 {

namespace {

// Binary search over whole tones for the one nearest to 50 whose maximum available
// chroma reaches the requested chroma.
Hct findKeyColor(double hue, double requestedChroma)
{
    constexpr int pivotTone = 50;
    constexpr int toneStepSize = 1;
    constexpr double epsilon = 0.01;
    constexpr double maxChromaValue = 200.0;
    // Stores the maximum chroma found for each whole tone, because the search asks for the same
    // tones more than once and each probe runs the Hct solver.
    std::map<int, double> cache;
    auto maxChroma = [&](int tone) {
        auto it = cache.find(tone);
        if (it != cache.end())
            return it->second;
        const double chroma = Hct::from(hue, maxChromaValue, tone).chroma();
        cache.emplace(tone, chroma);
        return chroma;
    };

    int lowerTone = 0;
    int upperTone = 100;
    while (lowerTone < upperTone) {
        const int midTone = (lowerTone + upperTone) / 2;
        // midTone is at most 99 here, since lowerTone < upperTone <= 100, so midTone + 1 stays
        // within 0..100.
        const bool isAscending = maxChroma(midTone) < maxChroma(midTone + toneStepSize);
        const bool sufficientChroma = maxChroma(midTone) >= requestedChroma - epsilon;
        if (sufficientChroma) {
            // Both halves hold an answer: keep the one nearer the pivot.
            if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                upperTone = midTone;
            } else {
                // Setting lowerTone to midTone when the two are already equal would loop forever,
                // so the search ends here instead.
                if (lowerTone == midTone)
                    return Hct::from(hue, requestedChroma, lowerTone);
                lowerTone = midTone;
            }
        } else if (isAscending) {
            lowerTone = midTone + toneStepSize;
        } else {
            upperTone = midTone;
        }
    }
    return Hct::from(hue, requestedChroma, lowerTone);
}

} // namespace

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor)
    : _hue(hue), _chroma(chroma), _keyColor(keyColor)
{
}

TonalPalette TonalPalette::fromArgb(Argb argb)
{
    return fromHct(Hct::fromArgb(argb));
}

TonalPalette TonalPalette::fromHct(const Hct &hct)
{
    return TonalPalette(hct.hue(), hct.chroma(), hct);
}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma)
{
    return TonalPalette(hue, chroma, findKeyColor(hue, chroma));
}

Argb TonalPalette::tone(double tone) const
{
    auto it = _cache.find(tone);
    if (it != _cache.end())
        return it->second;
    const Argb argb = Hct::from(_hue, _chroma, tone).toArgb();
    _cache.emplace(tone, argb);
    return argb;
}

} // namespace karvo::m3
