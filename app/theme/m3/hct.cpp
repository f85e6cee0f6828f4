/*
 * Converts between ARGB and HCT, which pairs CAM16 hue and chroma with L* tone, and solves the
 * inverse: an sRGB colour for a given hue, chroma and tone. solveToArgb first runs Newton
 * iteration on CAM16 J in findResultByJ. When that reports 0 because the colour is out of gamut,
 * bisectToLimit searches the gamut boundary at the same luminance for the requested hue. It first
 * picks an edge segment of the constant-luminance polygon, then bisects along 8-bit critical
 * planes. The conversion matrices and plane table are built lazily, once, in function-local
 * statics from the standard viewing conditions.
 */
#include "theme/m3/hct.h"

#include "theme/m3/cam16.h"

#include <cmath>
#include <numbers>

namespace karvo::m3 {

// Hue and chroma come from CAM16, tone from L*, and the input colour is kept as it is.
Hct Hct::fromArgb(Argb argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct hct;
    hct._hue = cam.hue;
    hct._chroma = cam.chroma;
    hct._tone = lstarFromArgb(argb);
    hct._argb = argb;
    return hct;
}

Hct Hct::from(double hue, double chroma, double tone)
{
    // The requested values aren't stored: the result reports the hue, chroma and tone of the
    // colour actually found, which may differ when the request lies outside the gamut.
    return fromArgb(solveToArgb(hue, chroma, tone));
}

namespace {

constexpr double kPi = std::numbers::pi;
const Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Linear sRGB (0..100) → cone responses already multiplied by the discount factors and
// FL/100, so that one power function gives the post-adaptation responses.
const Mat3 &scaledDiscountFromLinrgb()
{
    static const Mat3 m = [] {
        const ViewingConditions &vc = ViewingConditions::standard();
        Mat3 cone = matrixProduct(xyzToCone(), srgbToXyz());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cone[i][j] *= vc.rgbD[i] * vc.fl / 100.0;
        return cone;
    }();
    return m;
}

const Mat3 &linrgbFromScaledDiscount()
{
    // Used by findResultByJ to turn adapted responses back into linear sRGB.
    static const Mat3 m = matrixInverse(scaledDiscountFromLinrgb());
    return m;
}

// Linear values of the 255 boundaries between neighbouring 8-bit sRGB levels.
const std::array<double, 255> &criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Plane i lies halfway between 8-bit levels i and i+1. For i = 0, (0.5 / 255) ≈
            // 0.00196 is in the linear segment and maps to about 0.0152 on the 0..100 scale.
            const double normalized = (i + 0.5) / 255.0;
            p[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

double sanitizeRadians(double angle)
{
    // Adding 8π makes the argument positive for any angle above -8π, so the result falls in [0,
    // 2π).
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

double trueDelinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // Returns a fractional 8-bit level, not rounded, which the critical-plane index helpers rely
    // on.
    return value * 255.0;
}

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    // Responses at or above 400 would make the base negative; max clamps it to 0 so pow gets a
    // valid argument.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue (radians) of a linear sRGB colour.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 scaled = matrixMultiply(linrgb, scaledDiscountFromLinrgb());
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    // atan2 gives (-π, π]; callers only compare hues through areInCyclicOrder, which sanitizes
    // differences, so the range doesn't matter.
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c)
{
    // True when b comes before c going round from a: a = 0, b = 1, c = 2 gives true, and b = 3, c
    // = 2 gives false.
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

double intercept(double source, double mid, double target)
{
    // Divides by target − source, so callers must not pass equal ends; bisectToLimit skips such
    // axes.
    return (mid - source) / (target - source);
}

Vec3 lerpPoint(const Vec3 &source, double t, const Vec3 &target)
{
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

// The n-th of the twelve points where the plane of luminance y crosses an edge of the
// RGB cube; {-1,-1,-1} when that edge is not crossed.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // n selects the edge: n 0..3 fix g and b, 4..7 fix b and r, 8..11 fix r and g. n % 4 picks the
    // corner: 0 gives (0, 0), 1 gives (0, 100), 2 gives (100, 0), 3 gives (100, 100). With y = 50
    // and n = 0, r = 50 / 0.2126 ≈ 235 is out of range, so the sentinel is returned.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        if (isBounded(r))
            return {r, g, b};
    } else if (n < 8) {
        const double b = coordA, r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        if (isBounded(g))
            return {r, g, b};
    } else {
        const double r = coordA, g = coordB;
        const double b = (y - r * kR - g * kG) / kB;
        if (isBounded(b))
            return {r, g, b};
    }
    return {-1.0, -1.0, -1.0};
}

// The edge segment of the constant-luminance polygon that the target hue falls on.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        // Sentinel vertices, whose coordinates are all -1, are skipped.
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        // The first valid vertex seeds both ends of the arc.
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // The second vertex is always taken; after that, only vertices lying between the current
        // ends in hue order narrow the arc that holds the target.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3 &a, const Vec3 &b)
{
    return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

int criticalPlaneBelow(double x)
{
    // The -0.5 matches planes sitting at half levels: x = 10.2 gives plane below 9 and plane above
    // 10.
    return int(std::floor(x - 0.5));
}
int criticalPlaneAbove(double x)
{
    return int(std::ceil(x - 0.5));
}

// The gamut-boundary colour of luminance y and the target hue, refined along the
// 8-bit critical planes of each axis.
Vec3 bisectToLimit(double y, double targetHue)
{
    const auto segment = bisectToSegment(y, targetHue);
    Vec3 left = segment[0];
    double leftHue = hueOf(left);
    Vec3 right = segment[1];
    for (int axis = 0; axis < 3; ++axis) {
        // Skipped because the axis doesn't change along the segment, which would also make
        // setCoordinate divide by zero.
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        // Rounding outward on each end keeps the planes enclosing the segment along this axis.
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        // Eight halvings are enough to narrow 255 planes to adjacent ones; the loop stops early
        // once they are.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const double midPlaneCoordinate = criticalPlanes()[mPlane];
            const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            const double midHue = hueOf(mid);
            // A target hue between the left hue and the midpoint's hue moves the right end in;
            // otherwise the left end moves.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

// Newton iteration on CAM16 J for the exact hue and chroma; 0 when the colour is out
// of gamut (the caller then falls back to the gamut boundary).
Argb findResultByJ(double hueRadians, double chroma, double y)
{
    // Starting guess for J from the square root of Y, refined by up to five Newton steps.
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions &vc = ViewingConditions::standard();
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int iterationRound = 0; iterationRound < 5; ++iterationRound) {
        const double jNormalized = j / 100.0;
        // Zero chroma or zero J gives alpha 0, avoiding division by zero in the square root term.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = matrixMultiply(scaled, linrgbFromScaledDiscount());
        // Any negative linear channel means no sRGB colour has this hue and chroma at this J, so 0
        // signals the fallback.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj =
            kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // Accepted on convergence within 0.002 in Y, or on the fifth round, provided no channel
        // exceeds 100 by more than 0.01.
        if (iterationRound == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton step on J, using J ≈ k·sqrt(Y) near the answer.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

Argb solveToArgb(double hueDegrees, double chroma, double lstar)
{
    // Near-zero chroma and the tone extremes skip the solver and return a grey of that L*,
    // ignoring hue and chroma.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return argbFromLstar(lstar);
    hueDegrees = sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180.0 * kPi;
    const double y = yFromLstar(lstar);
    const Argb exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0)
        return exact;
    // Out of gamut: the boundary colour with the same luminance and the nearest reachable hue.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace karvo::m3
