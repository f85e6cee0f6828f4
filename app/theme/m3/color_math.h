#pragma once

#include <array>
#include <cstdint>

// Colour-science helpers shared by the CAM16/HCT code: sRGB transfer curves, CIE L*
// and relative luminance Y (both on a 0..100 scale), and ARGB packing.
namespace karvo::m3 {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr Argb argbFromRgb(int r, int g, int b)
{
    return 0xFF000000u | (Argb(r & 255) << 16) | (Argb(g & 255) << 8) | Argb(b & 255);
}
constexpr int redFromArgb(Argb argb)
{
    return int((argb >> 16) & 255);
}
constexpr int greenFromArgb(Argb argb)
{
    return int((argb >> 8) & 255);
}
constexpr int blueFromArgb(Argb argb)
{
    return int(argb & 255);
}

Vec3 matrixMultiply(const Vec3 &row, const Mat3 &matrix);
Mat3 matrixProduct(const Mat3 &a, const Mat3 &b);
Mat3 matrixInverse(const Mat3 &m);

// Linear-light sRGB component (0..100) of an 8-bit channel, and back.
double linearized(int rgbComponent);
int delinearized(double rgbComponent);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);
Argb argbFromLinrgb(const Vec3 &linrgb);
Vec3 xyzFromArgb(Argb argb);

// sRGB (linear, 0..100) → CIE XYZ (D65).
const Mat3 &srgbToXyz();
Vec3 whitePointD65();

double sanitizeDegrees(double degrees);
double signum(double x);
double lerp(double start, double stop, double amount);
double clampDouble(double lo, double hi, double x);

} // namespace karvo::m3
