#pragma once

#include "theme/m3/hct.h"

#include <map>

namespace karvo::m3 {

// All tones of one hue and chroma. The key colour is the tone closest to 50 that
// still reaches the requested chroma (or the source colour for `fromArgb`).
class TonalPalette {
public:
    static TonalPalette fromArgb(Argb argb);
    static TonalPalette fromHct(const Hct &hct);
    static TonalPalette fromHueAndChroma(double hue, double chroma);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    const Hct &keyColor() const { return _keyColor; }

    Argb tone(double tone) const;
    Hct hctAt(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, Hct keyColor);

    double _hue;
    double _chroma;
    Hct _keyColor;
    mutable std::map<double, Argb> _cache;
};

} // namespace karvo::m3
