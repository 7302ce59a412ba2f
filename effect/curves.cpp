// Curve mathematics for the custom controls.
#include "curves.h"

#include <cmath>

namespace {

// These three constants are truncated decimal values of pi, pi / 2 and 2 pi, so a sine sampled at
// exactly one period comes out near 0 rather than exactly 0.
constexpr double kPi = 3.14159265359;
constexpr double kHalfPi = 1.570796326795;
constexpr double kTwoPi = 6.28318530718;
constexpr double kFullTurn = 23592960.0;  // 360 degrees in 16.16

// These are flag bits tested by getBasicCurveVal; only the float overload honours kSineClosed, and
// the double overload always samples the sine at i / n.
constexpr int kUnrounded = 1;
constexpr int kSineClosed = 2;

// The shapes, in the precision of Real; s is the sine's position.
template <typename Real>
Real shapeValue(int shape, Real t, Real s, Real a)
{
    // For the triangle (case 2) with a = 1, t = 0.25 gives 0.5, t = 0.5 gives 1, and t = 0.75
    // gives 1 - 2 * 0.25 = 0.5.
    switch (shape) {
    case 0: return a * t;
    case 1: return (1 - t) * a;
    case 2: return t < Real(0.5) ? a * 2 * t : (1 - 2 * (t - Real(0.5))) * a;
    // With s = i / n the last sample stops one step short of a full period; with s = i / (n - 1)
    // it reaches sin(2 pi) and repeats the first sample's value.
    case 3: return a / 2 + static_cast<Real>(std::sin(kTwoPi * s)) * a / 2;
    case 4: return t * t * t * t * a;
    case 5: return (1 - t * t * t * t) * a;
    default: return t;
    }
}

// i / (n - 1) and i / n, each 0 when its divisor would be 0 or less.
template <typename Real>
void positions(int i, int n, Real* t, Real* u)
{
    *t = n > 1 ? static_cast<Real>(static_cast<double>(i) / static_cast<Real>(n - 1)) : Real(0);
    *u = n > 0 ? static_cast<Real>(static_cast<double>(i) / static_cast<Real>(n)) : Real(0);
}

template <typename Real>
Real roundTo7Decimals(Real v)
{
    // For example, 0.123456789 becomes 0.1234568.
    return std::round(v * Real(1e7)) / Real(1e7);
}

template <typename Real>
Real smoothed(int shape, int i, int n, Real amplitude, Real offset, float width, int flags)
{
    // A NaN width fails this comparison too, so it becomes 0.
    if (!(width > 0.0f))
        width = 0.0f;
    const float widest = static_cast<float>(n > 1 ? n : 1);
    if (width > widest)
        width = widest;
    // A width of 0 gives radius 0, so the loop adds nothing and the result is the unsmoothed
    // sample v0.
    const int radius = static_cast<int>(std::ceil(width));
    const Real v0 = getBasicCurveVal(shape, i, n, amplitude, offset, flags);
    Real innerSum = v0, outerSum = v0;
    int innerCount = 1, outerCount = 1;
    // For width 1.5, the radius is 2; the inner sum covers k = -1 to 1 (3 samples), the outer sum
    // covers -2 to 2 (5 samples), and f = 0.5 weights their averages equally.
    for (int k = -radius; k <= radius; ++k) {
        if (k == 0)
            continue;
        // Wrapped into 0 to n - 1 (a window is at most one period either side).
        int j = i + k;
        // For example, i = 0, k = -2 and n = 96 give j = 94; with n of 0 the index is left as it
        // is.
        if (n > 0)
            j = ((j % n) + n) % n;
        const Real v = getBasicCurveVal(shape, j, n, amplitude, offset, flags);
        outerSum += v;
        ++outerCount;
        if (k != -radius && k != radius) {
            innerSum += v;
            ++innerCount;
        }
    }
    // f is the fractional part of the width, the weight of the outer window's average.
    const Real f = static_cast<Real>(width - std::trunc(width));
    return (1 - f) * (innerSum / innerCount) + (outerSum / outerCount) * f;
}

}  // namespace

float getBasicCurveVal(int shape, int i, int n, float amplitude, float offset, int flags)
{
    float t, u;
    positions(i, n, &t, &u);
    // The offset is added after the shape is scaled, so it is never multiplied by the amplitude.
    float v = shapeValue<float>(shape, t, (flags & kSineClosed) ? t : u, amplitude) + offset;
    return (flags & kUnrounded) ? v : roundTo7Decimals(v);
}

double getBasicCurveVal(int shape, int i, int n, double amplitude, double offset, int flags)
{
    double t, u;
    positions(i, n, &t, &u);
    double v = shapeValue<double>(shape, t, u, amplitude) + offset;
    return (flags & kUnrounded) ? v : roundTo7Decimals(v);
}

float getCurveVal(int shape, int i, int n, float amplitude, float offset, float width, int flags)
{
    return smoothed<float>(shape, i, n, amplitude, offset, width, flags);
}

double getCurveVal(int shape, int i, int n, double amplitude, double offset, float width, int flags)
{
    return smoothed<double>(shape, i, n, amplitude, offset, width, flags);
}

int getAngleVal(int angle, int n)
{
    if (n < 1)
        return 0;
    // trunc(angle / full turn * n) in single precision, kept within int.
    const float turns = static_cast<float>(angle) / static_cast<float>(kFullTurn) * static_cast<float>(n);
    // Clamping before the cast keeps a huge or infinite angle product representable.
    const float limit = 2.0e9f;
    const long long x = static_cast<long long>(std::trunc(std::fmax(-limit, std::fmin(limit, turns))));
    if (x >= 0)
        return static_cast<int>(x % n);
    return static_cast<int>((n - 1) - ((-x) % n));
}

float getBlendCurveVal(float x, float start, float length, int shape, int /*unused*/)
{
    float d = 0.0f;
    bool inside = false;
    // Before start, d stays 0; past start + length, x is clamped so d is 1; a zero or negative
    // length jumps straight to 1 at start.
    if (x >= start) {
        if (x > start + length)
            x = start + length;
        if (length > 0.0f) {
            d = (x - start) / length;
            inside = true;
        } else {
            d = 1.0f;
        }
    }
    switch (shape) {
    case 0: return d;
    case 1: return static_cast<float>(0.5 + std::sin(kPi * d - kHalfPi) / 2);
    case 2: return static_cast<float>(std::sin(kHalfPi * d));
    case 3:
        // This branch is reached only for a length of 0 or less at or after start, where the
        // triangle would otherwise fold d = 1 down to 0; it returns 1 instead.
        if (!inside)
            return d;
        return d < 0.5f ? 2 * d : 1 - 2 * (d - 0.5f);
    // This full wave is 0 at d = 0, 1 at d = 0.5 and back to 0 at d = 1.
    case 4: return static_cast<float>(0.5 + std::sin(kTwoPi * d - kHalfPi) / 2);
    default: return d;
    }
}
