#pragma once

#include "theme/m3/color_math.h"

namespace karvo::m3 {

// The CAM16 viewing environment. `standard()` is sRGB's: D65 white, an adapting
// luminance of 200/π × Y(L*=50)/100, a mid-grey background and average surround.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    Vec3 rgbD{};
    double fl = 0;
    double fLRoot = 0;
    double z = 0;

    static ViewingConditions make(Vec3 whitePoint, double adaptingLuminance, double backgroundLstar,
                                  double surround, bool discountingIlluminant);
    static const ViewingConditions &standard();
};

// CAM16 colour appearance of an sRGB colour.
struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;
    double q = 0;
    double m = 0;
    double s = 0;

    static Cam16 fromArgb(Argb argb, const ViewingConditions &vc = ViewingConditions::standard());
};

// M16 (CAT16 cone response) from XYZ.
const Mat3 &xyzToCone();

} // namespace karvo::m3
