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
    properties.set("Title", "Lista");
    properties.set("FirstPageNumber", "1");
    properties.set("title", "Pre\xE7os"); // the line takes the spelling last set
    EXPECT_EQ(properties.lines().lines(), (std::vector<std::string>{"title=Pre\xE7os", "FirstPageNumber=1"}));
    EXPECT_EQ(properties.value("TITLE"), "Pre\xE7os");
    properties.set("Title", "");
    EXPECT_FALSE(properties.find("Title").has_value()) << "an empty value removes the line";
}

// While the build goes on, a reader of the last page number waits for the
// build to settle it; any other property reads at once.
TEST(RunProperties, TheLastPageNumberWaitsForTheBuildToSettleIt)
{
    RunProperties properties;
    properties.set("LastPageNumber", "0");
    properties.set("Title", "Lista");
    properties.unsettle();
    EXPECT_EQ(properties.value("Title"), "Lista");
    std::atomic<bool> read = false;
    std::string last;
    std::thread reader([&] {
        last = properties.value("lastpagenumber");
        read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(read.load()) << "read before the build settled it";
    properties.set("LastPageNumber", "40");
    properties.settle();
    reader.join();
    EXPECT_EQ(last, "40");
}

} // namespace
} // namespace relata
