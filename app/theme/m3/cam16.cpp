/*
 * Computes the CAM16 colour appearance of sRGB colours. ViewingConditions::make derives the
 * constants of one viewing environment: the white point's cone response, per-channel adaptation
 * gains, the luminance-level factor fl and the background factors. standard() builds the sRGB set
 * once in a function-local static. Cam16::fromArgb carries a colour from ARGB through XYZ and the
 * cone matrix into adapted responses. From those and the constants it derives hue, lightness,
 * brightness, chroma, colourfulness and saturation.
 */
#include "theme/m3/cam16.h"

#include <cmath>
#include <numbers>

namespace karvo::m3 {

const Mat3 &xyzToCone()
{
    static const Mat3 m{Vec3{0.401288, 0.650173, -0.051461}, Vec3{-0.250268, 1.204414, 0.045854},
                        Vec3{-0.002079, 0.048952, 0.953127}};
    return m;
}

ViewingConditions ViewingConditions::make(Vec3 whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant)
{
    // Keeps n above zero. At L* = 0 the background Y would be 0, and nbb = 0.725 / pow(n, 0.2)
    // would divide by zero.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 rgbW = matrixMultiply(whitePoint, xyzToCone());
    // Surround 0, 1 and 2 give f = 0.8, 0.9 and 1.0, and c interpolates within the matching band.
    // For example, surround 2 gives c = lerp(0.59, 0.69, 1) = 0.69, and surround 0 gives 0.525.
    const double f = 0.8 + surround / 10.0;
    const double c =
        f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // Degree of adaptation: 1 when the illuminant is discounted, otherwise smaller at lower
    // adapting luminance, then clamped to 0..1.
    double d = discountingIlluminant
                   ? 1.0
                   : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = clampDouble(0.0, 1.0, d);
    const double nc = f;
    // Per-channel gains. With d = 1 each gain is 100 / rgbW[i], so the white point's cone response
    // is scaled to 100 in every channel.
    const Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                    d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;

    ViewingConditions vc;
    vc.n = n;
    vc.aw = aw;
    vc.nbb = nbb;
    vc.ncb = ncb;
    vc.c = c;
    vc.nc = nc;
    vc.rgbD = rgbD;
    vc.fl = fl;
    vc.fLRoot = std::pow(fl, 0.25);
    vc.z = z;
    return vc;
}

const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions vc = make(
        whitePointD65(), (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions &vc)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const Vec3 cone = matrixMultiply(xyz, xyzToCone());
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cone[i];
        // The power law is applied to the magnitude and the sign is put back, since pow of a
        // negative base with a fractional exponent gives NaN.
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const double rA = adapted[0], gA = adapted[1], bA = adapted[2];
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = std::atan2(b, a) * 180.0 / std::numbers::pi;
    // atan2 yields degrees in −180..180, so negative hues are shifted up; for example, −30 becomes
    // 330.
    const double hue = atanDegrees < 0      ? atanDegrees + 360.0
                       : atanDegrees >= 360 ? atanDegrees - 360.0
                                            : atanDegrees;
    const double ac = p2 * vc.nbb;
    // Lightness is the achromatic response relative to the white's aw. Under standard(), sRGB
    // white converts to the D65 white point up to rounding, so ac equals aw and j is 100.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);

    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = q;
    // Colourfulness scales chroma by the fourth root of fl. Saturation compares alpha with the
    // white's achromatic response aw + 4.
    cam.m = chroma * vc.fLRoot;
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    return cam;
}

} // namespace karvo::m3
