#include "pagemodel/RunProperties.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace relata {
namespace {

TEST(RunProperties, KeepLinesInTheOrderFirstSetAndMatchNamesWithoutCase)
{
    RunProperties properties;
    properties.Set("Title", "Lista");
    properties.Set("FirstPageNumber", "1");
    properties.Set("title", "Pre\xE7os"); // the line takes the spelling last set
    EXPECT_EQ(properties.Lines().lines(), (std::vector<std::string>{"title=Pre\xE7os", "FirstPageNumber=1"}));
    EXPECT_EQ(properties.Value("TITLE"), "Pre\xE7os");
    properties.Set("Title", "");
    EXPECT_FALSE(properties.Find("Title").has_value()) << "an empty value removes the line";
}

// While the build goes on, a reader of the last page number waits for the
// build to settle it; any other property reads at once.
TEST(RunProperties, TheLastPageNumberWaitsForTheBuildToSettleIt)
{
    RunProperties properties;
    properties.Set("LastPageNumber", "0");
    properties.Set("Title", "Lista");
    properties.Unsettle();
    EXPECT_EQ(properties.Value("Title"), "Lista");
    std::atomic<bool> read = false;
    std::string last;
    std::thread reader([&] {
        last = properties.Value("lastpagenumber");
        read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(read.load()) << "read before the build settled it";
    properties.Set("LastPageNumber", "40");
    properties.Settle();
    reader.join();
    EXPECT_EQ(last, "40");
}

} // namespace
} // namespace relata
