#pragma once

#include "theme/m3/color_math.h"

namespace karvo::m3 {

// HCT: CAM16 hue and chroma with CIE L* as tone. An Hct always describes a real sRGB
// colour: asking for a hue/chroma/tone outside the gamut gives the closest colour of
// that hue and tone with the chroma that fits.
class Hct {
public:
    static Hct fromArgb(Argb argb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    Argb toArgb() const { return _argb; }

private:
    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
    Argb _argb = 0xFF000000u;
};

// Finds the sRGB colour for a requested hue, chroma and tone.
Argb solveToArgb(double hueDegrees, double chroma, double lstar);

} // namespace karvo::m3
