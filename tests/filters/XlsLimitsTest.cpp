// What a workbook cannot hold: pages past the worksheet grid, texts past a
// cell, records past the record size, and cell rectangles too large to
// index cell by cell.

#include "XlsTestSupport.h"

#include "pagemodel/PageModelErrors.h"
#include "core/Cp1252.h"

#include <QJsonArray>

namespace relata {
namespace {

using testing::XlrdReading;
using testing::XlsTest;
using testing::addText;
using testing::biffRecords;
using testing::newPage;
using testing::readCompound;
using testing::readWithXlrd;
using testing::recordsWithId;
using testing::storageOf;
using testing::xlrdMissing;

// A page with a text starting every 12 pixels across (columns) or down
// (rows), count of them; with narrowLast a text 5 pixels wide follows the
// last, too narrow for a column of its own, so it lands one past the list.
std::shared_ptr<TRLGraphicSurface> gridPage(int columns, int rows, bool narrowLast = false)
{
    // The page grows with the grid, to 100 pixels past the last step, so the texts lie inside it:
    // 257 columns give a width of 12 * 257 + 100 = 3184, while one row leaves the height at 1123.
    auto page = newPage(std::max(794, 12 * columns + 100), std::max(1123, 12 * rows + 100));
    // A text is 11 pixels wide in a step of 12, so neighbours keep a pixel apart and each start is
    // a column position of its own.
    for (int c = 0; c < columns; ++c)
        addText(*page, {12 * c, 0, 12 * c + 11, 10}, "c" + std::to_string(c));
    // Row 0 already holds c0, so this starts at 1; with 65536 rows the last text is r65535, in row
    // 65535.
    for (int r = 1; r < rows; ++r)
        addText(*page, {0, 12 * r, 11, 12 * r + 10}, "r" + std::to_string(r));
    if (narrowLast)
        addText(*page, {12 * columns, 0, 12 * columns + 5, 10}, "narrow");
    return page;
}

TEST_F(XlsTest, APagePastTheWorksheetGridIsRefusedNamingPageAndLimit)
{
    // lastRow and lastCol are compared only for a page that fits; a refused page leaves no cells
    // to look at.
    struct Case {
        const char* name;
        std::shared_ptr<TRLGraphicSurface> page;
        std::string limit; // empty when the page fits
        int lastRow;
        int lastCol;
    };
    // Positions count from 0, so 256 columns end at 255 and 65,536 rows at 65535. Both limits are
    // tried at the last count that fits and at the first that does not.
    const Case cases[] = {
        {"256 column positions fit", gridPage(256, 1), "", 0, 255},
        {"257 column positions", gridPage(257, 1), "at most 256", 0, 0},
        {"a narrow last text one past the 256th column", gridPage(256, 1, true), "at most 256", 0, 0},
        {"65,536 rows fit", gridPage(1, 65536), "", 65535, 0},
        {"65,537 rows", gridPage(1, 65537), "at most 65536", 0, 0},
    };
    for (const Case& c : cases) {
        // A file left by the case before would make the check that nothing was written fail for
        // the wrong reason.
        QFile::remove(path("out.xls"));
        // An ordinary page goes first so that the page under test is number 2, which shows that
        // the message names the page at fault and not just the first one.
        auto first = newPage();
        addText(*first, {0, 0, 90, 12}, "first page");
        filter.FileName = path("out.xls");
        try {
            filter.ProcessPages(storageOf({first, c.page}), 1, -1, false);
            // Reached only when the run did not throw, so a case that names a limit fails here.
            EXPECT_TRUE(c.limit.empty()) << c.name << ": no error";
        } catch (const PageContentError& error) {
            const std::string message = error.what();
            EXPECT_FALSE(c.limit.empty()) << c.name << ": " << message;
            EXPECT_NE(message.find("page 2 "), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.limit), std::string::npos) << c.name << ": " << message;
            EXPECT_FALSE(QFile::exists(path("out.xls"))) << c.name << ": nothing is written";
            continue;
        }
        // The refusals need no outside reader and are checked even without xlrd; only the
        // read-back of pages that fit is left out.
        if (xlrdMissing())
            continue;
        const XlrdReading reading = readWithXlrd(path("out.xls"));
        ASSERT_EQ(reading.error, "") << c.name;
        ASSERT_EQ(reading.sheets.size(), 2) << c.name;
        // A cell comes back as an array of row, column, type and value, hence the indexes 0, 1 and
        // 3 below. sheets[1] is page 2.
        const QJsonArray cells = reading.sheets[1].toObject()["cells"].toArray();
        ASSERT_FALSE(cells.isEmpty()) << c.name;
        const QJsonArray last = cells.last().toArray();
        EXPECT_EQ(last[0].toInt(), c.lastRow) << c.name;
        EXPECT_EQ(last[1].toInt(), c.lastCol) << c.name;
        // A position kept in too few bits would start again at 0 and put a later text over the
        // first cell, so c0 must still be there.
        EXPECT_EQ(cells.first().toArray()[3].toString(), "c0") << c.name << ": nothing wrapped onto the first cell";
    }
}

TEST_F(XlsTest, TextsPastACellAreCutThereWithOneWarningAndLaterCellsReadBack)
{
    if (xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    struct Case {
        const char* name;
        std::size_t length;
        bool warned;
    };
    // A 16-bit count would turn 70000 into 70000 - 65536 = 4464 and 1 << 20 into 0, so these two
    // lengths also show that the cut comes before the count is written.
    const Case cases[] = {
        {"a cell's worth", 32767, false},
        {"one past", 32768, true},
        {"over the 65,535 a count holds", 70000, true},
        {"a megabyte", 1 << 20, true},
    };
    for (const Case& c : cases) {
        // The long text on page 1 between short ones, another on page 2; a
        // string count that wrapped garbled every cell after it.
        const std::string text = std::string(c.length - 1, 'a') + 'z';
        auto first = newPage();
        addText(*first, {0, 0, 90, 12}, "before");
        addText(*first, {0, 20, 90, 32}, text);
        // The text after the long one has a character outside ASCII, so its bytes as well as its
        // place must survive.
        addText(*first, {0, 40, 90, 52}, "after \xE9");
        auto second = newPage();
        addText(*second, {0, 0, 90, 12}, text);
        addText(*second, {100, 0, 190, 12}, "last");
        filter.FileName = path("out.xls");
        ::testing::internal::CaptureStderr();
        // The run stands between capturing stderr and taking it back, so the captured text is this
        // case's warnings alone.
        filter.ProcessPages(storageOf({first, second}), 1, -1, false);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        const XlrdReading reading = readWithXlrd(path("out.xls"));
        ASSERT_EQ(reading.error, "") << c.name;
        std::vector<std::string> texts;
        for (const QJsonValue& sheet : reading.sheets) {
            for (const QJsonValue& cell : sheet.toObject()["cells"].toArray())
                texts.push_back(toCp1252(cell.toArray()[3].toString()));
        }
        // The text ends in z after a run of a, so a cut shows at its very end: 32767 characters
        // keep the z, 32768 lose just that one.
        const std::string kept = text.substr(0, 32767);
        EXPECT_EQ(texts, (std::vector<std::string>{"before", kept, "after \xE9", kept, "last"})) << c.name;
        if (!c.warned) {
            EXPECT_EQ(warnings, "") << c.name;
            continue;
        }
        // The long text stands on both pages, yet a run gives a single line, and the next check
        // wants it to name page 1, where the text comes first.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << c.name << ": one warning a run";
        EXPECT_NE(warnings.find("page 1 "), std::string::npos) << c.name << ": " << warnings;
        EXPECT_NE(warnings.find(std::to_string(c.length)), std::string::npos) << c.name << ": " << warnings;
        EXPECT_NE(warnings.find("32767"), std::string::npos) << c.name << ": " << warnings;
    }
}

// Readers take CONTINUE records only after the records the format lets go
// on; the others must each fit.
TEST_F(XlsTest, RecordsReadersTakeWholeNeverGoOnInContinueRecords)
{
    // The height of 1123 * 20 = 22460 pixels leaves room for the last row, which ends at 12 * 1100
    // + 10 = 13210.
    auto merged = newPage(794, 1123 * 20);
    // This text starts a second column at 100, so the texts from 0 to 190 below span two columns
    // and each becomes a merged area.
    addText(*merged, {100, 0, 190, 12}, "column 1");
    for (int row = 1; row <= 1100; ++row)
        addText(*merged, {0, 12 * row, 190, 12 * row + 10}, "across " + std::to_string(row));
    filter.PageSetup().CenterHeader = std::string(5000, 'h');
    filter.PageSetup().LeftFooter = "footer";
    const std::vector<testing::BiffRecord> records = biffRecords(streamOf({merged}));
    // Starts at 1 because each CONTINUE is judged by the record before it. A chain of them is
    // accepted link by link back to its SST or EXTSST.
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].id == biff::Continue) {
            EXPECT_TRUE(records[i - 1].id == biff::Sst || records[i - 1].id == biff::Continue
                        || records[i - 1].id == biff::ExtSst)
                << "a CONTINUE after record " << records[i - 1].id;
        }
    }
    // The 1100 areas take 8 bytes each, 8800 in all, more than the 8224 bytes of one record, so
    // they must be spread over several records. Each record has to hold exactly the areas it
    // counts, and the sum shows that none is lost.
    std::size_t areas = 0;
    for (const testing::BiffRecord& record : recordsWithId(records, biff::MergedCells)) {
        const std::uint16_t count = ByteReader(record.data).readUInt16();
        EXPECT_EQ(record.data.size(), 2u + 8u * count);
        areas += count;
    }
    EXPECT_EQ(areas, 1100u);
    const std::vector<testing::BiffRecord> header = recordsWithId(records, biff::Header);
    ASSERT_EQ(header.size(), 1u);
    // A 2-byte count, an option byte and 255 characters of 2 bytes make 513 bytes; the other 4745
    // of the 5000 are dropped.
    EXPECT_EQ(header[0].data.size(), 3u + 2 * 255);
    EXPECT_EQ(ByteReader(header[0].data).readUInt16(), 255) << "cut to what a header holds";
    if (xlrdMissing())
        return;
    const XlrdReading reading = readWithXlrd(path("out.xls"));
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(reading.sheets[0].toObject()["merged"].toArray().size(), 1100);
}

// The members stand in the order in which FindRange takes its arguments: column, row, column, row.
struct CellRect {
    std::int32_t c0, r0, c1, r1;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Ranges over rectangles of billions of cells, as a damaged page may give:
// indexing them cell by cell took memory by their area.
TEST(XlsWorksheetTest, RangesOverHugeRectanglesAreFoundAndReplacedWithoutVisitingTheirCells)
{
    // Still below the 32-bit maximum of 2,147,483,647. Four columns of this height are some 8
    // billion cells.
    constexpr std::int32_t kFar = 2'000'000'000;
    struct Case {
        const char* name;
        std::vector<CellRect> placed; // in order, each through FindRange with create
        std::vector<CellRect> left;   // the ranges then, in order
    };
    // A new range removes the ranges it shares a cell with and goes to the end of the list. In the
    // wide-row case, row 15 over columns 0 to 2 meets only the first range: the second ends at row
    // 10 and the third starts at row 20.
    const Case cases[] = {
        {"one tall range", {{0, 0, 3, kFar}}, {{0, 0, 3, kFar}}},
        {"a cell inside replaces it", {{0, 0, 3, kFar}, {2, kFar / 2, 2, kFar / 2}}, {{2, kFar / 2, 2, kFar / 2}}},
        {"side by side both stay", {{0, 0, 3, kFar}, {4, 0, 4, kFar}, {5, 7, 5, 7}}, {{0, 0, 3, kFar}, {4, 0, 4, kFar}, {5, 7, 5, 7}}},
        {"a wide row across replaces those it meets",
         {{0, 0, 0, kFar}, {1, 0, 1, 10}, {2, 20, 2, kFar}, {0, 15, 2, 15}},
         {{1, 0, 1, 10}, {2, 20, 2, kFar}, {0, 15, 2, 15}}},
        {"the same rectangle is found again", {{0, 0, 3, kFar}, {0, 0, 3, kFar}}, {{0, 0, 3, kFar}}},
    };
    for (const Case& c : cases) {
        TRLXLSWorkbook workbook;
        TRLXLSWorksheet& sheet = workbook.AddSheet();
        // With create set, an exact match gives back the range already there, so placing the same
        // rectangle twice leaves one.
        for (const CellRect& r : c.placed)
            sheet.FindRange(r.c0, r.r0, r.c1, r.r1, true)->Value = "x";
        std::vector<CellRect> left;
        for (const auto& range : sheet.Ranges())
            left.push_back({range->FirstCol, range->FirstRow, range->LastCol, range->LastRow});
        EXPECT_TRUE(left == c.left) << c.name;
        for (const CellRect& r : c.left)
            EXPECT_NE(sheet.FindRange(r.c0, r.r0, r.c1, r.r1, false), nullptr) << c.name;
        // This rectangle is one row shorter than the tall range and shares nearly all its cells,
        // but without create only equal corners count as a match.
        EXPECT_EQ(sheet.FindRange(0, 1, 3, kFar, false), nullptr) << c.name << ": only exact rectangles are found";
    }
}

} // namespace
} // namespace relata
