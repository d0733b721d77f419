#include "core/CNumericLocaleScope.h"

#include "tests/support/InstalledLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace relata {
namespace {

std::string printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// What a C library writing a file does with a number: printf out, strtod back.
// Inside the scope the calling thread has the C locale's point; the process,
// and every other thread, keep the user's comma.
TEST(CNumericLocaleScope, TheCallingThreadWritesAndReadsNumbersWithAPoint)
{
    struct Case {
        const char* locale;
        const char* regional;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "16,61"},
        {"fr_FR.UTF-8", "16,61"},
        {"es_ES.UTF-8", "16,61"},
        {"en_US.UTF-8", "16.61"},
    };
    for (const Case& c : cases) {
        const test::InstalledLocale user(c.locale);
        ASSERT_TRUE(user.installed());
        ASSERT_EQ(printed(16.61), c.regional) << c.locale;
        std::string otherThread;
        {
            const CNumericLocaleScope cNumbers;
            EXPECT_EQ(printed(16.61), "16.61") << c.locale;
            EXPECT_EQ(std::strtod("16.61", nullptr), 16.61) << c.locale;
            {
                const CNumericLocaleScope nested;
                EXPECT_EQ(printed(0.5), "0.50") << c.locale;
            }
            EXPECT_EQ(printed(0.5), "0.50") << c.locale << ": the outer scope still holds";
            std::thread([&] { otherThread = printed(16.61); }).join();
        }
        EXPECT_EQ(otherThread, c.regional) << c.locale << ": another thread keeps the process's locale";
        EXPECT_EQ(printed(16.61), c.regional) << c.locale << ": the scope gives the thread its locale back";
    }
}

// A scope on a background thread, where a table may be written, leaves the
// thread that shows the windows as it was.
TEST(CNumericLocaleScope, AScopeOnAnotherThreadLeavesThisOneAlone)
{
    const test::InstalledLocale user("pt_BR.UTF-8");
    ASSERT_TRUE(user.installed());
    std::string background;
    std::thread([&] {
        const CNumericLocaleScope cNumbers;
        background = printed(2.5);
    }).join();
    EXPECT_EQ(background, "2.50");
    EXPECT_EQ(printed(2.5), "2,50");
}

} // namespace
} // namespace relata
