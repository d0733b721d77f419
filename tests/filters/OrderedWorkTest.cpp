// Work done on a thread of its own in the order it was handed over, and the
// first error told in place of the work after it.

#include "filters/OrderedWork.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace relata {
namespace {

TEST(OrderedWorkTest, JobsRunInOrderAndAnErrorStopsTheRest)
{
    struct Case {
        const char* name;
        int jobs;
        int failing; // the job that throws, or -1
        std::vector<int> done;
        bool finishThrows;
    };
    const Case cases[] = {
        {"none", 0, -1, {}, false},
        {"one", 1, -1, {0}, false},
        {"many", 9, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"the first fails", 5, 0, {}, true},
        {"the last fails", 5, 4, {0, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        std::vector<int> done; // only the work's thread writes it until Finish returns
        OrderedWork work;
        bool postThrew = false;
        for (int k = 0; k < c.jobs && !postThrew; ++k) {
            try {
                work.Post([&done, k, failing = c.failing] {
                    if (k == failing)
                        throw std::runtime_error("job " + std::to_string(k));
                    done.push_back(k);
                });
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "job " + std::to_string(c.failing)) << c.name;
                postThrew = true;
            }
        }
        bool finishThrew = false;
        try {
            work.Finish();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "job " + std::to_string(c.failing)) << c.name;
            finishThrew = true;
        }
        EXPECT_EQ(finishThrew, c.finishThrows) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
    }
}

} // namespace
} // namespace relata
