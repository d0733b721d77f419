#pragma once
// Whole-pixel arithmetic of the page model: rounding to nearest with ties to
// even, and coordinate sums that wrap like the 32-bit fields they live in
// instead of overflowing.

#include <cmath>
#include <cstdint>
#include <limits>

namespace relata {

// Rounds to nearest, ties to even (2.5 gives 2, 3.5 gives 4). Values beyond
// the int32 range are clamped to it, NaN gives 0.
inline std::int32_t RoundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace relata
