/*
 * Checks the conversions between millimetres, points and whole pixels, and the half-to-even
 * rounding, each against a table of inputs with known results. The tables include ties, values
 * just beside a tie, results beyond 32 bits and a missing resolution.
 */
#include "pagemodel/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace relata {
namespace {

TEST(Units, RoundHalfEven)
{
    struct Case {
        double value;
        double expected;
    };
    // Ties go to the even neighbour, so 2.5 drops to 2 while 3.5 rises to 4. The doubles next to
    // 2.5 are not ties and have to round to their nearer side.
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {-3.5, -4},
        {2.4999999999999996, 2}, {2.5000000000000004, 3}, {-2.5000000000000004, -3},
        {0.49999999999999994, 0}, // floor(x + 0.5) would give 1
        {4503599627370497.0, 4503599627370497.0}, // 2^52 + 1: already whole
        {1.2, 1}, {1.7, 2}, {-1.2, -1}, {-1.7, -2}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.expected) << std::hexfloat << c.value;
}

TEST(Units, MillimetresToPixels)
{
    struct Case {
        double millimetres;
        std::int32_t pixels;
    };
    // An inch, 25.4 mm, is 96 pixels, so -1 mm is -3.78 and rounds to -4. Results beyond 32 bits
    // stop at the limits, and NaN becomes 0.
    const Case cases[] = {
        {210, 794},  // 793.70
        {297, 1123}, // 1122.52
        {215.9, 816},
        {279.4, 1056},
        {25.4, 96},
        {0, 0},
        {-1, -4},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MillimetresToPixels(c.millimetres), c.pixels) << c.millimetres << " mm";
    EXPECT_DOUBLE_EQ(kPagePixelsPerMillimetre, 96 / 25.4);
    EXPECT_DOUBLE_EQ(PixelsToMillimetres(96), 25.4);
}

TEST(Units, PointsAndPixels)
{
    struct Case {
        double points;
        int pixelsPerInch;
        std::int32_t pixels;
    };
    // Pixels are points * pixelsPerInch / 72: 9 points at 600 give 75. With 0 per inch, 96 is
    // used: 3 * 96 / 72 = 4.
    const Case cases[] = {
        {0.375, 96, 0}, // 0.5: ties go to even
        {1.125, 96, 2}, // 1.5
        {1.875, 96, 2}, // 2.5
        {2.625, 96, 4}, // 3.5
        {8, 96, 11},    // 10.67
        {10, 96, 13},   // 13.33
        {12, 72, 12},
        {9, 600, 75},
        {3, 0, 4},      // no resolution counts as page pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsToPixels(c.points, c.pixelsPerInch), c.pixels) << c.points << " pt at " << c.pixelsPerInch;
    EXPECT_DOUBLE_EQ(PixelsToPoints(96), 72);
    EXPECT_DOUBLE_EQ(PixelsToPoints(794), 595.5);
    EXPECT_DOUBLE_EQ(PixelsToPoints(300, 300), 72);
}

} // namespace
} // namespace relata
