// What a page's content stream holds for each kind of page object.

#include "PdfTestSupport.h"

#include "filters/pdf/PDFFormat.h"
#include "platform/FontMetrics.h"
#include "platform/TextMeasurer.h"

#include <functional>

namespace relata {
namespace {

using testing::PdfTest;
using testing::newPage;
using testing::setFont;
using Lines = std::vector<std::string>;

TRLMetaPen pen(std::uint8_t style, std::int32_t width, TRLMetaColor color = {})
{
    TRLMetaPen result;
    result.Style = style;
    result.Width = width;
    result.Color = color;
    return result;
}

TRLMetaBrush brush(TRLMetaColor color, std::uint8_t style = MetaBrushStyleSolid)
{
    return {color, style};
}

// Ascent and descent in page pixels of a font as the preview sizes it.
std::pair<double, double> verticalMetrics(const std::string& font, int size, std::uint8_t style = 0)
{
    TRLMetaFontMetrics metrics;
    GetFontMetrics(font, style, metrics);
    // The size becomes whole pixels before the metrics are scaled: 10 points are 13 pixels, 8 are
    // 11 and 12 are 16. Descent counts as a positive distance below the baseline.
    const double pixels = std::lround(size * 96.0 / 72.0);
    return {metrics.FontDescriptor.Ascent * pixels / 1000, metrics.FontDescriptor.Descent * pixels / 1000};
}

// The Td line of a text at x whose baseline is baseline pixels from the top of a 1123-pixel page.
std::string moveLine(double x, double baseline)
{
    // PDF measures y upwards from the page's bottom, so a baseline 223 pixels from the top leaves
    // 900, or 675 points.
    return FormatReal(PixelsToPoints(x)) + " " + FormatReal(PixelsToPoints(1123 - baseline)) + " Td";
}

const TRLMetaColor kWhite{255, 255, 255};
const TRLMetaColor kGrey{234, 234, 234};
const TRLMetaPointArray kTriangle{{10, 10}, {20, 10}, {20, 20}};

TEST_F(PdfTest, EachKindOfObjectWritesItsOperators)
{
    struct Case {
        const char* name;
        std::function<void(TRLGraphicSurface&)> draw;
        Lines expected;
    };
    // A rectangle is written from its lower left corner: {10, 20, 110, 40} gives y (1123 - 40) *
    // 0.75 = 812.25, width 100 * 0.75 = 75 and height 20 * 0.75 = 15.
    const Case cases[] = {
        {"fill rectangle, white brush",
         [](TRLGraphicSurface& page) { page.FillRect({10, 20, 110, 40}); },
         {"0 w", "1 1 1 rg", "7.5 812.25 75 15 re", "f"}},
        {"fill rectangle, grey brush",
         [](TRLGraphicSurface& page) {
             auto& fill = TRLFillRectObject::Create(page);
             fill.BoundsRect = {0, 0, 794, 20};
             fill.Brush = brush(kGrey);
         },
         {"0 w", "0.9176 0.9176 0.9176 rg", "0 827.25 595.5 15 re", "f"}},
        {"fill rectangle, clear brush",
         [](TRLGraphicSurface& page) {
             // A clear brush still sets its colour and path; "n" in place of "f" ends the path
             // without painting it.
             auto& fill = TRLFillRectObject::Create(page);
             fill.BoundsRect = {0, 0, 794, 20};
             fill.Brush = brush(kGrey, MetaBrushStyleClear);
         },
         {"0 w", "0.9176 0.9176 0.9176 rg", "0 827.25 595.5 15 re", "n"}},
        {"pixel",
         [](TRLGraphicSurface& page) {
             auto& pixel = TRLPixelObject::Create(page);
             pixel.BoundsRect = {10, 20, 11, 21};
             pixel.Color = {255, 0, 0};
         },
         {"0 w", "0 J", "1 0 0 rg", "7.5 826.5 0.75 0.75 re", "f"}},
        {"line, solid pen",
         [](TRLGraphicSurface& page) {
             auto& line = TRLLineObject::Create(page);
             line.Pen = pen(MetaPenStyleSolid, 1);
             line.FromPoint = {0, 0};
             line.ToPoint = {96, 96};
         },
         {"0.75 w", "0 J", "[] 0 d", "0 0 0 RG", "0 842.25 m", "72 770.25 l", "S"}},
        {"line, clear pen: zero width, no dash, nothing stroked",
         [](TRLGraphicSurface& page) {
             // FromPoint is left at its default, the page's top left corner, hence "0 842.25 m".
             // The pen's width of 3 gives way to 0.
             auto& line = TRLLineObject::Create(page);
             line.Pen = pen(MetaPenStyleClear, 3, {0, 0, 255});
             line.ToPoint = {96, 96};
         },
         {"0 w", "0 J", "0 0 1 RG", "0 842.25 m", "72 770.25 l", "n"}},
        {"rectangle, pen width 2",
         [](TRLGraphicSurface& page) {
             // "b" closes, fills and strokes in one operator. A clear brush turns it into "s",
             // which closes and strokes, and a clear pen into "f".
             auto& rectangle = TRLRectangleObject::Create(page);
             rectangle.BoundsRect = {10, 20, 110, 40};
             rectangle.Pen = pen(MetaPenStyleSolid, 2);
             rectangle.Brush = brush(kWhite);
         },
         {"1.5 w", "0 J", "[] 0 d", "0 0 0 RG", "1 1 1 rg", "7.5 812.25 75 15 re", "b"}},
        {"rectangle, clear brush: outline only",
         [](TRLGraphicSurface& page) {
             auto& rectangle = TRLRectangleObject::Create(page);
             rectangle.BoundsRect = {10, 20, 110, 40};
             rectangle.Pen = pen(MetaPenStyleSolid, 1);
             rectangle.Brush = brush(kGrey, MetaBrushStyleClear);
         },
         {"0.75 w", "0 J", "[] 0 d", "0 0 0 RG", "0.9176 0.9176 0.9176 rg", "7.5 812.25 75 15 re", "s"}},
        {"polygon",
         [](TRLGraphicSurface& page) {
             // Each corner's line ends in a space, which the expected texts must keep. No "l"
             // leads back to the first corner, because "b" closes the shape.
             auto& polygon = TRLPolygonObject::Create(page);
             polygon.Pen = pen(MetaPenStyleSolid, 1);
             polygon.Brush = brush(kGrey);
             polygon.Points = kTriangle;
         },
         {"0.75 w", "0 J", "[] 0 d", "0 0 0 RG", "0.9176 0.9176 0.9176 rg", "7.5 834.75 m ", "15 834.75 l ",
          "15 827.25 l ", "b"}},
        {"polygon, clear pen: filled only",
         [](TRLGraphicSurface& page) {
             auto& polygon = TRLPolygonObject::Create(page);
             polygon.Pen = pen(MetaPenStyleClear, 1);
             polygon.Brush = brush(kGrey);
             polygon.Points = kTriangle;
         },
         {"0 w", "0 J", "0 0 0 RG", "0.9176 0.9176 0.9176 rg", "7.5 834.75 m ", "15 834.75 l ", "15 827.25 l ",
          "f"}},
        {"polyline",
         [](TRLGraphicSurface& page) {
             auto& polyline = TRLPolylineObject::Create(page);
             polyline.Pen = pen(3, 1, {255, 0, 0});
             polyline.Points = kTriangle;
         },
         {"0.75 w", "0 J", "[1] 0 d", "1 0 0 RG", "7.5 834.75 m ", "15 834.75 l ", "15 827.25 l ", "S"}},
        {"clip rect set and reset",
         [](TRLGraphicSurface& page) {
             // "W n" makes the rectangle the clip without painting it. A clip can only shrink, so
             // the reset has to be the "Q" that brings back the state saved by "q".
             page.SetClipRect({0, 0, 794, 1123});
             page.ResetClipRect();
         },
         {"q", "0 0 595.5 842.25 re", "W n", "Q"}},
    };
    for (const Case& c : cases) {
        auto page = newPage();
        c.draw(*page);
        EXPECT_EQ(contentOf(page), c.expected) << c.name;
    }
}

TEST_F(PdfTest, PenStylesChooseTheDashPattern)
{
    struct Case {
        std::uint8_t style;
        const char* dash; // nullptr: no dash line
    };
    // A style without a pattern of its own, such as 99, falls back to a solid line. Style 6 writes
    // no dash line at all, which differs from the empty pattern of styles 1 and 7.
    const Case cases[] = {{1, "[] 0 d"},   {2, "[3] 0 d"}, {3, "[1] 0 d"}, {4, "[2 1] 0 d"},
                          {5, "[3 5] 6 d"}, {6, nullptr},   {7, "[] 0 d"}, {99, "[] 0 d"}};
    for (const Case& c : cases) {
        auto page = newPage();
        auto& line = TRLLineObject::Create(*page);
        line.Pen = pen(c.style, 1);
        // The order is width, cap, dash, stroke colour. Without a dash line the colour moves up to
        // index 2, so both outcomes show there.
        const Lines lines = contentOf(page);
        ASSERT_GE(lines.size(), 3u);
        if (c.dash)
            EXPECT_EQ(lines[2], c.dash) << "style " << int(c.style);
        else
            EXPECT_EQ(lines[2], "0 0 0 RG") << "style " << int(c.style);
    }
}

TEST_F(PdfTest, AnEllipseIsAClosedPolygonOfThirtySixPointsOnOneLine)
{
    auto page = newPage();
    auto& ellipse = TRLEllipseObject::Create(*page);
    // These bounds give centre (48, 24) and radii 48 and 24, with the points 10 degrees apart.
    // Index 9 is a quarter turn on, at (48, 48), which is (36, 806.25) in points.
    ellipse.BoundsRect = {0, 0, 96, 48};
    ellipse.Pen = pen(MetaPenStyleSolid, 1);
    ellipse.Brush = brush(kWhite);
    const Lines lines = contentOf(page);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5), (Lines{"0.75 w", "0 J", "[] 0 d", "0 0 0 RG", "1 1 1 rg"}));
    const std::string& path = lines[5];
    // i = 0 at (96, 24), i = 9 at (48, 48), i = 18 at (0, 24).
    EXPECT_EQ(path.rfind("72 824.25 m ", 0), 0u) << path;
    EXPECT_NE(path.find(" l 36 806.25 l "), std::string::npos) << path;
    EXPECT_NE(path.find(" l 0 824.25 l "), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 4), " l b");
    std::size_t segments = 0;
    // One "m" and 35 "l" make the 36 points, and the closing "b" draws the last side. The final "
    // l b" is counted too, as its "l" stands between spaces.
    for (std::size_t at = path.find(" l "); at != std::string::npos; at = path.find(" l ", at + 1))
        ++segments;
    EXPECT_EQ(segments, 35u);
}

TEST_F(PdfTest, TextIsClippedPlacedOnItsBaselineAndSetInItsFont)
{
    // The baseline lies one ascent below the origin, where the preview draws it.
    const double ascent = verticalMetrics("Arial", 10).first;
    auto page = newPage();
    setFont(*page, "Arial", 10);
    // TextFlagKeepWhole brings a clip to the bounds: 80 by 16 pixels are 60 by 12 points, with the
    // lower edge at (1123 - 216) * 0.75 = 680.25. The closing Q keeps that clip from reaching
    // later objects.
    page->TextRectEx({100, 200, 180, 216}, 100, 200, "Total", MetaTextAlignmentLeft, MetaTextLayoutTop,
                     TextFlagKeepWhole);
    EXPECT_EQ(contentOf(page), (Lines{"q", "0 0 0 rg", "75 680.25 60 12 re", "W n", "BT", "/F1 10 Tf",
                                      moveLine(100, 200 + ascent), "(Total) Tj", "ET", "Q"}));

    auto unclipped = newPage();
    setFont(*unclipped, "Arial", 8, 0, clRed);
    // TextFlagsDefault writes no clip. Parentheses and the backslash are escaped and the tab
    // becomes octal 011, while byte E7 goes through unchanged. The x is the given origin, 104, not
    // the bounds' left edge at 100.
    unclipped->TextRectEx({100, 200, 180, 216}, 104, 200, "(a\\b)\t\xE7", MetaTextAlignmentJustify,
                          MetaTextLayoutTop, TextFlagsDefault);
    EXPECT_EQ(contentOf(unclipped),
              (Lines{"q", "1 0 0 rg", "BT", "/F1 8 Tf", moveLine(104, 200 + verticalMetrics("Arial", 8).first), "(\\(a\\\\b\\)\\011\xE7) Tj", "ET", "Q"}))
        << "origin x for justified text";
}

TEST_F(PdfTest, TextUsesItsMacroValues)
{
    auto storage = testing::storageOf({});
    storage->SetTitle("Lista de Pre\xE7os");
    auto page = newPage();
    page->TextRectEx({0, 0, 400, 20}, 0, 0, "{Title}", MetaTextAlignmentLeft, MetaTextLayoutTop, TextFlagsDefault);
    // The page joins the titled storage after its text was drawn, so the macro gets its value when
    // the storage is written.
    storage->Add(page);
    const testing::PdfInspector pdf(write(storage));
    EXPECT_EQ(pdf.contentLines(0).at(5), "(Lista de Pre\xE7os) Tj");
}

TEST_F(PdfTest, RightAndCentredTextIsMeasuredInItsOwnStyle)
{
    // This must match the font setFont gives the page below, because the expected x rests on the
    // width of the bold face.
    CanvasFont bold;
    bold.name = "Arial";
    bold.style = fsBold;
    bold.setSize(10);
    CanvasFont regular = bold;
    regular.style = 0;
    const std::string text = "Total geral: 1.234,56";
    const int boldWidth = MeasureTextWidth(bold, text);
    ASSERT_NE(boldWidth, MeasureTextWidth(regular, text)) << "bold must measure differently for the test to show";

    struct Case {
        const char* name;
        std::uint8_t alignment;
        Rect bounds;
        int x;
    };
    // The origin x passed below is 0 and plays no part. The odd sum 100 + 301 = 401 fixes the
    // rounding: a width of 120 would give 281 / 2 = 140, the half pixel dropped.
    const Case cases[] = {
        {"right", MetaTextAlignmentRight, {100, 200, 300, 216}, 300 - boldWidth},
        {"centre", MetaTextAlignmentCenter, {100, 200, 301, 216}, (401 - boldWidth) / 2},
    };
    for (const Case& c : cases) {
        auto page = newPage();
        setFont(*page, "Arial", 10, fsBold);
        page->TextRectEx(c.bounds, 0, 200, text, c.alignment, MetaTextLayoutTop, TextFlagsDefault);
        const Lines lines = contentOf(page);
        ASSERT_EQ(lines.size(), 8u) << c.name;
        EXPECT_EQ(lines[4], moveLine(c.x, 200 + verticalMetrics("Arial", 10, fsBold).first)) << c.name;
    }
}

// A damaged page file may put a text's bounds at the ends of the coordinate
// range; the position is still computed, not overflowed.
TEST_F(PdfTest, TextAtTheEndsOfTheCoordinateRangeIsPlacedWithoutOverflow)
{
    // The largest 32-bit value. For centred text left plus right is 4294967284, which wraps to -12
    // in 32 bits and would put the text left of the page.
    constexpr std::int32_t kFar = 2147483647;
    for (const std::uint8_t alignment : {MetaTextAlignmentRight, MetaTextAlignmentCenter}) {
        auto page = newPage();
        setFont(*page, "Arial", 10, 0);
        page->TextRectEx(Rect{kFar - 10, 200, kFar, 216}, 0, 200, "1.234.567,89", alignment, MetaTextLayoutTop,
                         TextFlagsDefault);
        const Lines lines = contentOf(page);
        ASSERT_EQ(lines.size(), 8u) << int(alignment);
        EXPECT_EQ(lines[4].find('-'), std::string::npos) << "a wrapped sum would turn negative: " << lines[4];
    }
}

TEST_F(PdfTest, TextSitsInItsBoundsByLayoutWithItsDescendersInside)
{
    const auto [ascent, descent] = verticalMetrics("Times New Roman", 12);
    const double height = ascent + descent;
    struct Case {
        const char* name;
        std::uint8_t layout;
        // In pixels from the page's top. An ascent of 14 and a descent of 4, say, would give 314,
        // 336 and (640 - 18) / 2 + 14 = 325.
        double baseline;
    };
    // Bounds 40 pixels high from y = 300; the origin at their top.
    const Case cases[] = {
        {"top", MetaTextLayoutTop, 300 + ascent},
        {"bottom", MetaTextLayoutBottom, 340 - descent},
        {"centre", MetaTextLayoutCenter, (640 - height) / 2 + ascent},
    };
    for (const Case& c : cases) {
        auto page = newPage();
        setFont(*page, "Times New Roman", 12);
        // Flags of 0 bring the two clip lines, which makes ten lines and puts Td at index 6
        // instead of 4.
        page->TextRectEx({10, 300, 400, 340}, 10, 300, "gjpq\xE7y", MetaTextAlignmentLeft, c.layout, 0);
        const Lines lines = contentOf(page);
        ASSERT_EQ(lines.size(), 10u) << c.name;
        EXPECT_EQ(lines[6], moveLine(10, c.baseline)) << c.name;
        // The margin absorbs rounding: for the bottom layout the sum is 340 - descent + descent,
        // which need not come back to exactly 340.
        EXPECT_LE(c.baseline + descent, 340 + 1e-9) << c.name << ": descenders inside the clip";
    }
}

TEST_F(PdfTest, TheGraphicsStateCarriesOverBetweenObjects)
{
    auto page = newPage();
    auto& dashed = TRLLineObject::Create(*page);
    dashed.Pen = pen(2, 1);
    auto& clear = TRLLineObject::Create(*page);
    clear.Pen = pen(MetaPenStyleClear, 1);
    const Lines lines = contentOf(page);
    // The second line writes no dash pattern: the first one's stays in force.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[3] 0 d"), 1);
    // With no q and Q between shapes nothing resets the pen, so an object has to write the
    // settings it paints with. The leftover dash does not show on the second line, as a clear pen
    // strokes nothing.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "q"), 0) << "shapes do not save the state";
}

} // namespace
} // namespace relata
