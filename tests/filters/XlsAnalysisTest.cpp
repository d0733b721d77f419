// From pages to the workbook model: boundaries, tolerances, ranges, values,
// fonts, alignments and sheet titles.

#include "XlsTestSupport.h"

#include "filters/xls/XLSBoundaryList.h"
#include "core/LocaleTexts.h"


namespace relata {
namespace {

using testing::XlsTest;
using testing::addText;
using testing::newPage;
using testing::storageOf;

// Draws small pages through the workbook filter and compares the sheet that comes out with
// hand-worked columns, rows, ranges, values and titles. A page goes in through DrawPage, becomes a
// sheet of the filter's workbook, and is flattened into plain records so that one comparison
// covers position and text together. Other tests work on a single range or on a bare worksheet,
// without a page. The last test drives the range look-up with thousands of generated rectangles
// and holds it to a simple list after each step.
struct Placed {
    std::string value;
    std::int32_t firstCol, firstRow, lastCol, lastRow;
    friend bool operator==(const Placed&, const Placed&) = default;
    // GoogleTest prints a mismatch through this operator; without it a failure would show raw
    // bytes. A range over rows 0 to 2 of the first column reads "tall" 0,0-0,2.
    friend std::ostream& operator<<(std::ostream& out, const Placed& p)
    {
        return out << '"' << p.value << "\" " << p.firstCol << ',' << p.firstRow << '-' << p.lastCol << ','
                   << p.lastRow;
    }
};

// Keeps the order in which the sheet holds its ranges, so the expected lists check that order as
// well as the positions.
std::vector<Placed> placed(const TRLXLSWorksheet& sheet)
{
    std::vector<Placed> result;
    for (const auto& range : sheet.Ranges())
        result.push_back({range->Value, range->FirstCol, range->FirstRow, range->LastCol, range->LastRow});
    return result;
}

std::vector<std::int32_t> widths(const TRLXLSWorksheet& sheet)
{
    std::vector<std::int32_t> result;
    for (const TRLXLSCol& col : sheet.Cols())
        result.push_back(col.Width);
    return result;
}

class XlsAnalysisTest : public XlsTest {
protected:
    // The reference points into the filter's own workbook, so use it before the next call, which
    // clears the sheets.
    const TRLXLSWorksheet& analyse(const std::shared_ptr<TRLGraphicSurface>& page)
    {
        // Each page drawn adds a sheet. Without the clearing, the second case of a loop would
        // still look at the first case's sheet.
        filter.Workbook().ClearSheets();
        filter.DrawPage(*page);
        return filter.Workbook().Sheets(0);
    }
};

// A pixel is 38.1 units, so 96 pixels give 3657.6 and round to 3658. The tolerance equals exactly
// ten pixels, which is what the 9, 10 and 11 pixel cases below turn on.
TEST(XlsBoundaryTest, ColumnUnitsRoundHalvesToEven)
{
    EXPECT_EQ(ToColumnUnits(10), 381);
    EXPECT_EQ(ColumnTolerance, 381);
    EXPECT_EQ(ToColumnUnits(0), 0);
    EXPECT_EQ(ToColumnUnits(96), 3658); // 3657.6
    EXPECT_EQ(ToColumnUnits(-10), -381);
}

TEST_F(XlsAnalysisTest, ColumnsFollowTheLeftEdgesWithinTheTolerance)
{
    struct Text {
        Rect bounds;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Text> texts;
        std::vector<std::int32_t> widths;
        std::vector<Placed> placed;
    };
    // Left edges merge only when they are less than 381 units apart: 100 and 109 differ by 343 and
    // share a column, 100 and 110 differ by 381 and do not. The right end is strict too: with the
    // next column starting at 100, a text ending at 111 reaches 419 units into it and spans it,
    // while one ending at 110 reaches 381 and stays out. A narrow last column is dropped from the
    // widths, yet its text keeps column index 1.
    const Case cases[] = {
        {"same left edge: one column, the last one as wide as the wider text",
         {{{0, 0, 50, 12}, "a"}, {{0, 20, 80, 32}, "b"}},
         {ToColumnUnits(80)},
         {{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 1}}},
        {"edges 9 pixels apart share the right one's column",
         {{{100, 0, 200, 12}, "a"}, {{109, 20, 200, 32}, "b"}},
         {ToColumnUnits(200) - ToColumnUnits(109)},
         {{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 1}}},
        {"edges 10 pixels apart are two columns",
         {{{100, 0, 200, 12}, "a"}, {{110, 20, 200, 32}, "b"}},
         {381, ToColumnUnits(200) - ToColumnUnits(110)},
         {{"a", 0, 0, 1, 0}, {"b", 1, 1, 1, 1}}},
        {"a last column narrower than the tolerance goes; its text lands past the columns",
         {{{0, 0, 100, 12}, "a"}, {{100, 20, 105, 32}, "b"}},
         {ToColumnUnits(100)},
         {{"a", 0, 0, 0, 0}, {"b", 1, 1, 1, 1}}},
        {"a text narrower than the tolerance covers its first column",
         {{{0, 0, 5, 12}, "a"}, {{100, 20, 300, 32}, "b"}},
         {ToColumnUnits(100), ToColumnUnits(200)},
         {{"a", 0, 0, 0, 0}, {"b", 1, 1, 1, 1}}},
        {"a text reaching more than the tolerance into the next column spans it",
         {{{0, 0, 111, 12}, "wide"}, {{100, 20, 300, 32}, "b"}},
         {ToColumnUnits(100), ToColumnUnits(200)},
         {{"wide", 0, 0, 1, 0}, {"b", 1, 1, 1, 1}}},
        {"one reaching exactly the tolerance into it does not",
         {{{0, 0, 110, 12}, "just"}, {{100, 20, 300, 32}, "b"}},
         {ToColumnUnits(100), ToColumnUnits(200)},
         {{"just", 0, 0, 0, 0}, {"b", 1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        auto page = newPage();
        for (const Text& text : c.texts)
            addText(*page, text.bounds, text.text);
        const TRLXLSWorksheet& sheet = analyse(page);
        EXPECT_EQ(widths(sheet), c.widths) << c.name;
        EXPECT_EQ(placed(sheet), c.placed) << c.name;
    }
}

TEST_F(XlsAnalysisTest, RowsMergeWithinTenPixelsAndTallTextsSpanRows)
{
    auto page = newPage();
    addText(*page, {0, 0, 100, 50}, "tall");      // ends more than 10 pixels into the last row
    addText(*page, {200, 5, 300, 17}, "near");    // 5 pixels below the tall text's top, which gives way
    addText(*page, {200, 20, 300, 32}, "second");
    addText(*page, {200, 39, 300, 51}, "third");
    const TRLXLSWorksheet& sheet = analyse(page);
    std::vector<std::int32_t> heights;
    for (const TRLXLSRow& row : sheet.Rows())
        heights.push_back(row.Height);
    // The tops 0 and 5 merge into 5, so the boundaries are 5, 20, 39 and the lowest bottom, 51:
    // heights 15, 19 and 12. The tall text ends at 50, 11 pixels past 39, and therefore takes in
    // the third row.
    EXPECT_EQ(heights, (std::vector<std::int32_t>{15, 19, 12}));
    EXPECT_EQ(placed(sheet), (std::vector<Placed>{{"tall", 0, 0, 0, 2}, {"near", 1, 0, 1, 0}, {"second", 1, 1, 1, 1},
                                                  {"third", 1, 2, 1, 2}}));
}

TEST_F(XlsAnalysisTest, ALaterTextReplacesTheRangesItOverlapsAndUpdatesAnEqualOne)
{
    auto page = newPage();
    addText(*page, {0, 0, 50, 12}, "a");
    addText(*page, {100, 0, 150, 12}, "b");
    addText(*page, {0, 20, 50, 32}, "c");
    // Covers both columns of the first row, so the ranges of "a" and "b" go and this one is added
    // at the end of the list.
    addText(*page, {0, 0, 150, 12}, "over a and b", 3);
    // Has the very bounds of "c", so that range is reused with new text and alignment. It keeps
    // its older place, which is why it comes first in the expected list.
    addText(*page, {0, 20, 50, 32}, "c again", 2, 3);
    const TRLXLSWorksheet& sheet = analyse(page);
    EXPECT_EQ(placed(sheet), (std::vector<Placed>{{"c again", 0, 1, 0, 1}, {"over a and b", 0, 0, 1, 0}}));
    // The text's own alignment codes differ from the sheet's: horizontally 2 is right and 3 is
    // centre, vertically 3 is centre, and the default used by "over a and b" is top.
    EXPECT_EQ(sheet.Ranges()[0]->HorzAlign, XLSHorzRight);
    EXPECT_EQ(sheet.Ranges()[0]->VertAlign, XLSVertCenter);
    EXPECT_EQ(sheet.Ranges()[1]->HorzAlign, XLSHorzCenter);
    EXPECT_EQ(sheet.Ranges()[1]->VertAlign, XLSVertTop);
}

TEST_F(XlsAnalysisTest, OnlyTextWithADisplayTextBecomesCells)
{
    auto page = newPage();
    TRLRectangleObject::Create(*page).BoundsRect = {0, 0, 300, 300};
    TRLLineObject::Create(*page).ToPoint = {300, 300};
    // An empty text must not leave boundaries behind either, or the sheet would have columns and
    // rows with nothing in them.
    addText(*page, {500, 500, 600, 512}, "");
    const TRLXLSWorksheet& empty = analyse(page);
    EXPECT_TRUE(empty.Ranges().empty());
    EXPECT_TRUE(empty.Cols().empty());
    EXPECT_TRUE(empty.Rows().empty());
    EXPECT_EQ(empty.MaxRow, -1);
}

TEST_F(XlsAnalysisTest, FontsAndAlignmentsComeFromTheText)
{
    auto page = newPage();
    CanvasFont font;
    font.name = "Courier New";
    font.style = fsBold | fsItalic;
    font.color = clRed;
    font.setSize(14);
    // The font has to be set before the text is added, as the text takes the one in force at that
    // moment.
    page->SetFont(font);
    addText(*page, {0, 0, 100, 20}, "x", 3, 2);
    const TRLXLSRange& range = *analyse(page).Ranges().at(0);
    EXPECT_EQ(range.Font.name, "Courier New");
    EXPECT_EQ(range.Font.size, 14);
    EXPECT_EQ(range.Font.style, fsBold | fsItalic);
    EXPECT_EQ(range.Font.color, clRed);
    EXPECT_EQ(range.HorzAlign, XLSHorzCenter);
    EXPECT_EQ(range.VertAlign, XLSVertBottom);
}

TEST(XlsValueTest, NumbersAreRecognisedUnderTheRegionalSeparator)
{
    struct Case {
        const char* text;
        bool find;
        char separator;
        TRLXLSDataType type;
        const char* value;
    };
    // The separator decides what a comma means: "10,00" is 1000 under a point, where the comma
    // only groups digits. A recognised value is rewritten with the same separator, without
    // grouping, outer spaces or leading zeros, and to 15 significant digits, so a fraction ending
    // in 3456 ends in 346. An exponent needs digits on both sides, and a line break keeps "1\r\n2"
    // a text, with CR LF turned into LF.
    const Case cases[] = {
        {"1.234,56", true, ',', TRLXLSDataType::Number, "1234,56"},
        {"  42  ", true, ',', TRLXLSDataType::Number, "42"},
        {"R$ 5,00", true, ',', TRLXLSDataType::Text, "R$ 5,00"},
        {"10,00", true, '.', TRLXLSDataType::Number, "1000"},
        {"1,234.5", true, '.', TRLXLSDataType::Number, "1234.5"},
        {"-0,5", true, ',', TRLXLSDataType::Number, "-0,5"},
        {"1,5e3", true, ',', TRLXLSDataType::Number, "1500"},
        {"0012345", true, ',', TRLXLSDataType::Number, "12345"},
        {"0,1234567890123456", true, ',', TRLXLSDataType::Number, "0,123456789012346"},
        {"12345", false, ',', TRLXLSDataType::Text, "12345"},
        {"", true, ',', TRLXLSDataType::Text, ""},
        {"e5", true, ',', TRLXLSDataType::Text, "e5"},
        {"1e", true, ',', TRLXLSDataType::Text, "1e"},
        {"line\r\nbreak", true, ',', TRLXLSDataType::Text, "line\nbreak"},
        {"1\r\n2", true, ',', TRLXLSDataType::Text, "1\n2"},
    };
    for (const Case& c : cases) {
        TRLXLSRange range(0, 0, 0, 0);
        range.SetValue(c.text, XLSValueRecognition{c.find, c.separator});
        EXPECT_EQ(range.DataType, c.type) << c.text;
        EXPECT_EQ(range.Value, c.value) << c.text;
    }
    TRLXLSRange range(0, 0, 0, 0);
    range.SetValue("1.234,56", XLSValueRecognition{true, ','});
    // The stored value is "1234,56", so reading it back takes the separator it was recognised
    // with.
    EXPECT_DOUBLE_EQ(range.NumberValue(','), 1234.56);
}

TEST_F(XlsAnalysisTest, SheetsAreTitledByTheLocalesPageWordAndNeverTwice)
{
    // The chosen language outlives this test unless released at the end. The checks are EXPECT
    // ones, so a failure still reaches the release.
    ChooseLocaleTexts(22); // Portuguese
    TRLXLSWorkbook& workbook = filter.Workbook();
    workbook.ClearSheets();
    for (int i = 0; i < 3; ++i)
        filter.DrawPage(*newPage());
    EXPECT_EQ(workbook.Sheets(2).Title, "P\xE1gina3");
    // Titles are single-byte text, where C1 and E1 are the capital and small accented A. The
    // fourth sheet gets number 4, the fifth would get 5, which matches this title once case is
    // ignored, and so moves on to 6.
    workbook.Sheets(0).Title = "P\xC1GINA5";
    EXPECT_EQ(workbook.AddSheet().Title, "P\xE1gina4");
    EXPECT_EQ(workbook.AddSheet().Title, "P\xE1gina6"); // 5 is taken, whatever the case
    workbook.ClearSheets();
    EXPECT_EQ(workbook.SheetCount(), 0);
    ReleaseLocaleTexts();
}

TEST_F(XlsAnalysisTest, APageWithMoreThan1024PositionsKeepsEveryText)
{
    auto page = newPage(794, 2100 * 10);
    // Tops lie exactly 10 pixels apart, just enough not to merge, so there is one row for each
    // text. Each text reaches 2 pixels into the next row, too little to span it. The left edges
    // repeat every seven texts.
    for (int i = 0; i < 2100; ++i)
        addText(*page, {(i % 7) * 100, i * 10, (i % 7) * 100 + 90, i * 10 + 12}, "t" + std::to_string(i));
    const TRLXLSWorksheet& sheet = analyse(page);
    EXPECT_EQ(sheet.Rows().size(), 2100u);
    // Stops the test on a wrong count, since the loop below indexes up to 2099.
    ASSERT_EQ(sheet.Ranges().size(), 2100u);
    for (int i = 0; i < 2100; ++i) {
        const TRLXLSRange& range = *sheet.Ranges()[static_cast<std::size_t>(i)];
        EXPECT_EQ(range.Value, "t" + std::to_string(i));
        EXPECT_EQ(range.FirstRow, i);
    }
}

} // namespace
} // namespace relata

namespace relata {
namespace {

struct Bounds {
    std::int32_t c0, r0, c1, r1;
    friend bool operator==(const Bounds&, const Bounds&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Bounds& b)
    {
        return out << b.c0 << ',' << b.r0 << '-' << b.c1 << ',' << b.r1;
    }
};

// The sheet's cell index against the plain rule it stands for: a new range
// takes the place of every range it overlaps, an equal one is found again.
// Ranges come in every order (below, above and between those placed, over
// several columns and rows, partly over others), as pages of any layout give.
TEST(XlsCellIndexTest, FindRangeAgreesWithAPlainListOfRanges)
{
    // Both ends belong to a range, so two ranges that share a single cell overlap.
    const auto overlaps = [](const Bounds& a, const Bounds& b) {
        return a.c0 <= b.c1 && b.c0 <= a.c1 && a.r0 <= b.r1 && b.r0 <= a.r1;
    };
    TRLXLSWorkbook workbook;
    TRLXLSWorksheet& sheet = workbook.AddSheet();
    std::vector<Bounds> plain;
    std::uint32_t seed = 12345;
    // A fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced. The unsigned product wraps by definition, and the shift drops the low bits,
    // which repeat after short periods in such a generator.
    const auto next = [&](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 8) % below);
    };
    for (int step = 0; step < 3000; ++step) {
        const std::int32_t c0 = next(12);
        const std::int32_t r0 = next(40);
        // Braces evaluate their items from left to right, which keeps the sequence of draws fixed.
        // About one range in four may gain up to 3 columns and one in five up to 2 rows, so bounds
        // stay within columns 0 to 14 and rows 0 to 41.
        const Bounds bounds{c0, r0, c0 + (next(4) == 0 ? next(4) : 0), r0 + (next(5) == 0 ? next(3) : 0)};
        const bool known = std::find(plain.begin(), plain.end(), bounds) != plain.end();
        // About a quarter of the look-ups may not create; these must return null for unknown
        // bounds and leave the sheet as it was.
        const bool create = next(4) != 0;
        TRLXLSRange* range = sheet.FindRange(bounds.c0, bounds.r0, bounds.c1, bounds.r1, create);
        ASSERT_EQ(range != nullptr, known || create) << "step " << step;
        if (!known && create) {
            // Erasing keeps the order of the remaining entries and the new one goes last, the
            // order the sheet must show as well.
            std::erase_if(plain, [&](const Bounds& other) { return overlaps(other, bounds); });
            plain.push_back(bounds);
        }
        // Happens at steps 99, 199 and so on, so later look-ups must give the same answers from a
        // rebuilt index as from one kept up to date.
        if (step % 100 == 99)
            sheet.ReleaseCellIndex(); // rebuilt from the ranges at the next look-up
        std::vector<Bounds> indexed;
        for (const auto& held : sheet.Ranges())
            indexed.push_back({held->FirstCol, held->FirstRow, held->LastCol, held->LastRow});
        ASSERT_EQ(indexed, plain) << "step " << step;
    }
}

} // namespace
} // namespace relata
