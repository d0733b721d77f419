#include "core/PageRange.h"

#include <gtest/gtest.h>

#include <limits>

namespace relata {
namespace {

TEST(PageRange, ClampsAnAskedRangeToThePagesThereAre)
{
    constexpr int noCountYet = std::numeric_limits<int>::max(); // a storage still growing
    struct Case {
        int first;
        int last;
        int pageCount;
        PageRange expected;
        int count;
    };
    const Case cases[] = {
        {1, -1, 4, {1, 4}, 4},   // every page
        {0, -1, 4, {1, 4}, 4},   // 0 counts as 1
        {-3, 2, 4, {1, 2}, 2},
        {2, 3, 4, {2, 3}, 2},
        {3, -1, 4, {3, 4}, 2},   // "3-": to the end
        {4, 4, 4, {4, 4}, 1},
        {2, 99, 4, {2, 4}, 3},   // past the end: to the last page
        {5, -1, 4, {5, 4}, 0},   // starts past the end
        {7, 8, 4, {7, 4}, 0},
        {0, 0, 4, {1, 0}, 0},    // "-p 0" holds no page
        {3, 2, 4, {3, 2}, 0},    // backwards, as a dialog may give it
        {1, -1, 0, {1, 0}, 0},   // no pages at all
        {1, -1, noCountYet, {1, noCountYet}, noCountYet},
        {3, 10, noCountYet, {3, 10}, 8},
    };
    for (const Case& c : cases) {
        const PageRange range = ClampPageRange(c.first, c.last, c.pageCount);
        const std::string name = std::to_string(c.first) + " to " + std::to_string(c.last) + " of "
            + std::to_string(c.pageCount);
        EXPECT_EQ(range, c.expected) << name << ": " << range.first << " to " << range.last;
        EXPECT_EQ(range.count(), c.count) << name;
        EXPECT_EQ(range.isEmpty(), c.count == 0) << name;
    }
}

} // namespace
} // namespace relata
