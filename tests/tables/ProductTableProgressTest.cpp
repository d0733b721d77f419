// The rows a writer reads through ProgressRows: how many are written is told
// before the first, every 256 and after the last, and a cancel answered at
// any of these stops the writer there.

#include "tables/ProductTableProgress.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace relata {
namespace {

class CountedRows : public ProductRowSource {
public:
    explicit CountedRows(long long rows) : rows_(rows) {}
    bool next(ProductRow& row) override
    {
        if (given_ == rows_)
            return false;
        row.code = QString::number(++given_);
        return true;
    }
    long long rowCount() const override { return rows_; }
    long long given_ = 0;

private:
    long long rows_;
};

TEST(ProgressRows, TellsTheRowsWrittenAndStopsWhereTheCancelIsAnswered)
{
    struct Case {
        const char* what;
        long long rows;
        int cancelAtReport; // the report (0-based) whose question answers yes; -1 never
        std::vector<long long> told;
        long long read; // rows the writer got
    };
    const std::vector<Case> cases = {
        {"no rows", 0, -1, {0}, 0},
        {"fewer than a report's worth", 5, -1, {0, 5}, 5},
        {"exactly a report's worth", 256, -1, {0, 256}, 256},
        {"a report's worth and one", 257, -1, {0, 256, 257}, 257},
        {"cancelled before the first row", 600, 0, {0}, 0},
        {"cancelled in the middle", 600, 1, {0, 256}, 256},
        {"cancelled after the last row", 600, 3, {0, 256, 512, 600}, 600},
    };
    for (const Case& c : cases) {
        CountedRows source(c.rows);
        std::vector<long long> told;
        int asked = 0;
        const ProductTableProgress progress{[&told](long long rows) { told.push_back(rows); },
                                            [&asked, &c] { return asked++ == c.cancelAtReport; }};
        ProgressRows rows(source, progress);
        EXPECT_EQ(rows.rowCount(), c.rows) << c.what;
        bool stopped = false;
        try {
            ProductRow row;
            while (rows.next(row)) {
            }
        } catch (const EAbort&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, c.cancelAtReport >= 0) << c.what;
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_EQ(rows.rowsWritten(), c.read) << c.what;
        EXPECT_EQ(source.given_, c.read) << c.what << ": no row is read past the cancel";
    }
}

} // namespace
} // namespace relata
