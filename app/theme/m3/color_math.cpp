/*
 * Numeric helpers for the CAM16 code: the CIE L* curve and its inverse around the ε/κ break, and
 * the sRGB transfer curve and its inverse on a 0..100 linear scale. It also holds 3×3 matrix
 * algebra, ARGB-to-XYZ and L* conversions, and small angle, sign, interpolation and clamping
 * helpers. Every path back to 8-bit channels goes through delinearized(), which rounds halves up
 * and clamps to 0..255.
 */
#include "theme/m3/color_math.h"

#include <algorithm>
#include <cmath>

namespace karvo::m3 {

namespace {

constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// Below ε, the cube root is replaced by the linear segment (κt + 16) / 116. Both give 6/29 at t =
// ε, so the curve is continuous.
double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labInvf(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

// JavaScript-style rounding (halves go up), which the reference values use.
int roundHalfUp(double x)
{
    // floor(x + 0.5) sends 2.5 to 3 and −2.5 to −2, whereas std::round gives −3.
    return int(std::floor(x + 0.5));
}

} // namespace

// Treats row as a column vector: component i is the dot product of the input with matrix row i,
// i.e. m·v.
Vec3 matrixMultiply(const Vec3 &row, const Mat3 &m)
{
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

Mat3 matrixProduct(const Mat3 &a, const Mat3 &b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// Inverse as adjugate over determinant, written out in full for the 3×3 case.
Mat3 matrixInverse(const Mat3 &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {Vec3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
            Vec3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
            Vec3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    double value;
    if (normalized <= 0.0031308)
        value = normalized * 12.92;
    else
        value = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // A linear value of 100 gives 1.055 − 0.055 = 1, hence 255. Values outside 0..100 are clamped
    // after rounding.
    return std::clamp(roundHalfUp(value * 255.0), 0, 255);
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

const Mat3 &srgbToXyz()
{
    static const Mat3 m{Vec3{0.41233895, 0.35762064, 0.18051042}, Vec3{0.2126, 0.7152, 0.0722},
                        Vec3{0.01932141, 0.11916382, 0.95034478}};
    return m;
}

Vec3 whitePointD65()
{
    return {95.047, 100.0, 108.883};
}

Vec3 xyzFromArgb(Argb argb)
{
    return matrixMultiply({linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                           linearized(blueFromArgb(argb))},
                          srgbToXyz());
}

double lstarFromArgb(Argb argb)
{
    // Y is the second XYZ component, whose matrix row holds the luminance weights 0.2126, 0.7152,
    // 0.0722.
    const double y = xyzFromArgb(argb)[1];
    return 116.0 * labF(y / 100.0) - 16.0;
}

Argb argbFromLstar(double lstar)
{
    // Produces a grey with equal channels. For example, L* 50 gives Y ≈ 18.42 and channel 119, and
    // L* 100 gives 255.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

Argb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input. So −30 stays −30 and is then shifted to 330, while 725
    // becomes 5.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

double signum(double x)
{
    return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

// The bounds come first and the value last, unlike std::clamp.
double clampDouble(double lo, double hi, double x)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace karvo::m3
