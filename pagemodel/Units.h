#pragma once
// The units that pages, paper sizes and fonts are measured in, and the
// conversions between them. Whole units are reached by rounding to nearest
// with ties to even, never by truncation, unless a caller says otherwise.

#include <cmath>
#include <cstdint>
#include <limits>

namespace relata {

// A page pixel is 1/96 inch, a point 1/72 inch.
inline constexpr int kPagePixelsPerInch = 96;
inline constexpr int kPointsPerInch = 72;
inline constexpr double kMillimetresPerInch = 25.4;
// 96 / 25.4 to the nearest double; the quotient computed in double
// arithmetic is one step higher, because 25.4 itself is inexact.
inline constexpr double kPagePixelsPerMillimetre = 3.7795275590551181;

// Nearest whole number, halves to the even neighbour: 0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2, -1.5 -> -2. Independent of the floating-point rounding mode.
inline double RoundHalfEven(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole; // exact: only the bits trunc() cleared
    if (std::fabs(fraction) != 0.5)
        return std::round(value);
    if (std::fmod(whole, 2.0) == 0)
        return whole;
    return value > 0 ? whole + 1 : whole - 1;
}

// RoundHalfEven() as a 32-bit coordinate; values beyond the range stick at
// its ends and NaN gives 0, so that a wild size cannot overflow.
inline std::int32_t RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = RoundHalfEven(value);
    if (rounded <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// A coordinate sum that wraps like the 32-bit fields it lives in instead of
// overflowing.
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t MillimetresToPixels(double millimetres)
{
    return RoundToInt32(millimetres * kPagePixelsPerMillimetre);
}

inline double PixelsToMillimetres(double pixels)
{
    return pixels / kPagePixelsPerMillimetre;
}

// A device resolution of 0 or less, never a real one, counts as page pixels.
inline int EffectivePixelsPerInch(int pixelsPerInch)
{
    return pixelsPerInch > 0 ? pixelsPerInch : kPagePixelsPerInch;
}

// Points as whole pixels of a device of pixelsPerInch (page pixels when left out).
inline std::int32_t PointsToPixels(double points, int pixelsPerInch = kPagePixelsPerInch)
{
    return RoundToInt32(points * EffectivePixelsPerInch(pixelsPerInch) / kPointsPerInch);
}

// Pixels of a device of pixelsPerInch as points, unrounded (PDF coordinates).
inline double PixelsToPoints(double pixels, int pixelsPerInch = kPagePixelsPerInch)
{
    return pixels * kPointsPerInch / EffectivePixelsPerInch(pixelsPerInch);
}

} // namespace relata
