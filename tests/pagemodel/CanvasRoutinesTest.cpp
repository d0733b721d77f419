/*
 * Draws with the canvas routines on a small in-memory bitmap and reads the pixels back, so text
 * placement, justification, clipping, dashed lines and picture drawing are judged by what lands on
 * the surface. The fixture's bitmap, and the canvas that belongs to it, carry pen, brush and clip
 * from one drawing to the next within a test. Tests that draw repeatedly therefore wipe the
 * surface or move to untouched rows. Text tests measure a yellow background box, while the others
 * count or list pixels that are not white. Space insertion and pen width scaling need no surface
 * and are checked as plain functions.
 */
#include "pagemodel/CanvasRoutines.h"

#include "platform/Bitmap.h"
#include "platform/Graphic.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace relata {
namespace {

// filledBox() compares with exactly this value, so a text meant to be measured must be drawn with
// a solid brush of this colour.
constexpr Color kYellow = 0x00FFFF;

// A white bitmap with a 10-point Arial on its canvas.
class CanvasRoutinesTest : public ::testing::Test {
protected:
    CanvasRoutinesTest() : bitmap(200, 60), canvas(bitmap.canvas()) { canvas.font.setSize(10); }

    // The clip goes first, since a clip left by the previous drawing would keep the fill from
    // reaching the whole bitmap. The brush stays solid white afterwards, so a test has to set its
    // own brush again before it draws.
    void clear()
    {
        canvas.RemoveClipping();
        canvas.brush = CanvasBrush{clWhite, BrushStyle::Solid};
        canvas.FillRect({0, 0, bitmap.width(), bitmap.height()});
    }

    // One character per pixel of row y from x0 to x1 inclusive: '.' white, '#' anything else.
    std::string row(int y, int x0, int x1) const
    {
        std::string result;
        for (int x = x0; x <= x1; ++x)
            result += bitmap.Pixel(x, y) == clWhite ? '.' : '#';
        return result;
    }

    // Right and bottom are exclusive here, unlike x1 in row(), so boxes that share an edge count
    // no pixel twice.
    int inked(const Rect& box) const
    {
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += bitmap.Pixel(x, y) != clWhite;
        return count;
    }

    // The box a yellow-backed unclipped text filled: its left, top, right and bottom.
    Rect filledBox() const
    {
        // The box starts inside out, so the first yellow pixel sets all four sides. Without any
        // yellow it stays that way and its width is negative, which no expected text width
        // matches.
        Rect box{bitmap.width(), bitmap.height(), -1, -1};
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (bitmap.Pixel(x, y) == kYellow) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }

    // Must stay declared before canvas: members are initialised in declaration order, and the
    // reference is taken from this bitmap.
    Bitmap bitmap;
    Canvas& canvas;
};

TEST_F(CanvasRoutinesTest, TextIsPlacedByAlignmentAndLayout)
{
    const int half = canvas.TextWidth(" ") / 2;
    // Measured with a trailing space although the text drawn has none: that space is the margin,
    // half of it on each side of the text.
    const int width = canvas.TextWidth("12,50 ");
    const int height = canvas.TextHeight("12,50 ");
    // With a margin of zero the cases below could not tell a shifted text from an unshifted one.
    ASSERT_GT(half, 0);
    struct Case {
        const char* name;
        Rect rect;
        int x;
        int y;
        std::uint8_t alignment;
        std::uint8_t layout;
        Point expected;
    };
    // Suppose a space is 4 wide and the padded text 40. Right alignment then starts at 2 + 100 -
    // 40 = 62, and centring in 20 to 121 at 2 + 101 / 2 = 52. In the too narrow rect the
    // difference is -1, and -1 / 2 is 0 in C++; rounding down would put the text one pixel further
    // left.
    const Case cases[] = {
        {"left starts half a space after x", {0, 0, 100, 40}, 10, 3, 1, 1, {10 + half, 3}},
        {"right ends half a space before the right", {0, 0, 100, 40}, 10, 3, 2, 1, {half + 100 - width, 3}},
        {"centre", {20, 0, 121, 40}, 10, 3, 3, 1, {half + (20 + 121 - width) / 2, 3}},
        {"centre of a too narrow rect truncates toward zero", {0, 0, width - 1, 40}, 10, 3, 3, 1, {half, 3}},
        {"bottom", {0, 10, 100, 50}, 10, 3, 1, 2, {10 + half, 50 - height}},
        {"middle", {0, 10, 100, 51}, 10, 3, 1, 3, {10 + half, (10 + 51 - height) / 2}},
        {"unknown codes are left and top", {0, 10, 100, 51}, 10, 3, 9, 9, {10 + half, 3}},
    };
    for (const Case& c : cases) {
        clear();
        canvas.brush = CanvasBrush{kYellow, BrushStyle::Solid};
        CanvasTextRectEx(canvas, c.rect, c.x, c.y, "12,50", c.alignment, c.layout, 5);
        const Rect box = filledBox();
        EXPECT_EQ(box.left, c.expected.x) << c.name;
        EXPECT_EQ(box.top, c.expected.y) << c.name;
        EXPECT_EQ(box.right - box.left, canvas.TextWidth("12,50")) << c.name;
    }
}

TEST_F(CanvasRoutinesTest, JustifiedTextFillsTheRoomBetweenItsWords)
{
    const int space = canvas.TextWidth(" ");
    const int half = space / 2;
    const int right = 180;
    canvas.brush = CanvasBrush{kYellow, BrushStyle::Solid};
    CanvasTextRectEx(canvas, {10, 0, right, 30}, 10, 2, "a b c", 4, 1, 5);
    const Rect box = filledBox();
    // The exact right edge depends on the font, so the next checks only bracket it: the room left
    // over is less than one space.
    EXPECT_EQ(box.left, 10 + half);
    EXPECT_LE(box.right, right) << "the justified text fits";
    EXPECT_GT(box.right + space, right) << "one more space would not have fitted";

    clear();
    canvas.brush = CanvasBrush{kYellow, BrushStyle::Solid};
    CanvasTextRectEx(canvas, {10, 0, right, 30}, 10, 2, "word", 4, 1, 5);
    EXPECT_EQ(filledBox().right - filledBox().left, canvas.TextWidth("word")) << "a single word is never widened";
}

TEST_F(CanvasRoutinesTest, TextFlagsChooseClippedOrUnclipped)
{
    const Rect rect{50, 10, 60, 40};
    struct Case {
        std::uint16_t flags;
        bool clipped;
    };
    // Bit 0 alone decides: 4 and 0 clip, 5 and 1 do not.
    for (const Case& c : {Case{4, true}, Case{5, false}, Case{0, true}, Case{1, false}}) {
        clear();
        canvas.brush.style = BrushStyle::Clear;
        CanvasTextRectEx(canvas, rect, 40, 10, "WWWWWWWW", 1, 1, c.flags);
        EXPECT_GT(inked(rect), 0) << "flags " << c.flags;
        // The text starts at 40, ten pixels before the rect, so without a clip it can spill on
        // both sides. Only the columns left and right of the rect are counted.
        const int outside = inked({0, 0, 50, 60}) + inked({60, 0, 200, 60});
        if (c.clipped)
            EXPECT_EQ(outside, 0) << "flags " << c.flags;
        else
            EXPECT_GT(outside, 0) << "flags " << c.flags;
    }
}

TEST(InsertJustifySpace, FillsGapsFromTheRightAndRoundAgain)
{
    std::string text = "a b c";
    // The position is kept across the calls, which is how each space goes to the next gap on the
    // left and, after the leftmost, to the rightmost again.
    int pos = static_cast<int>(text.size());
    const char* const steps[] = {"a b  c", "a  b  c", "a  b   c", "a   b   c", "a   b    c"};
    for (const char* expected : steps) {
        ASSERT_TRUE(InsertJustifySpace(text, pos));
        EXPECT_EQ(text, expected);
    }

    struct Case {
        const char* text;
        bool inserted;
        const char* result;
    };
    // Blanks before the first word or after the last are not gaps. A tab between words is one, and
    // the new space goes in front of it.
    const Case cases[] = {
        {"word", false, "word"},
        {"  word", false, "  word"},
        {"word  ", false, "word  "},
        {"", false, ""},
        {"a\tb", true, "a \tb"},
        {"ab cd  ", true, "ab  cd  "},
    };
    for (const Case& c : cases) {
        std::string changed = c.text;
        int at = static_cast<int>(changed.size());
        EXPECT_EQ(InsertJustifySpace(changed, at), c.inserted) << '"' << c.text << '"';
        EXPECT_EQ(changed, c.result) << '"' << c.text << '"';
    }
    // A position past the end of the text gives the same result as starting at its end.
    std::string outOfRange = "a b";
    int far = 1000;
    EXPECT_TRUE(InsertJustifySpace(outOfRange, far));
    EXPECT_EQ(outOfRange, "a  b");
}

TEST_F(CanvasRoutinesTest, WideDashesRunFromTheStartPoint)
{
    canvas.pen = CanvasPen{clBlack, PenMode::Copy, PenStyle::Dash, 2};
    canvas.brush.style = BrushStyle::Clear;
    canvas.MoveTo(0, 10);
    CanvasStyledLineTo(canvas, 100, 10);
    // At width 2 a dash is 24 pixels and a gap 8, a period of 32. The 100 pixels hold three
    // periods and 4 pixels of a fourth dash; the end point itself stays blank.
    const std::string on24off8 = std::string(24, '#') + std::string(8, '.');
    EXPECT_EQ(row(10, 0, 104), on24off8 + on24off8 + on24off8 + "####" + std::string(5, '.'));
    EXPECT_EQ(row(9, 0, 104), row(10, 0, 104)) << "two pixels wide";
    EXPECT_EQ(canvas.PenPos(), (Point{100, 10}));
    EXPECT_EQ(canvas.pen, (CanvasPen{clBlack, PenMode::Copy, PenStyle::Dash, 2})) << "the pen comes back as it was";

    canvas.MoveTo(100, 30);
    // Drawn backwards, the first full dash lies at 76 to 99 and the cut one at 0 to 3, so the
    // pattern follows the drawing direction. The pixels covered are still 0 to 99.
    CanvasStyledLineTo(canvas, 0, 30);
    const std::string off8on24 = std::string(8, '.') + std::string(24, '#');
    EXPECT_EQ(row(30, 0, 104), "####" + off8on24 + off8on24 + off8on24 + std::string(5, '.'));
    EXPECT_EQ(canvas.PenPos(), (Point{0, 30}));

    // A solid brush shows in the gaps.
    canvas.brush = CanvasBrush{clRed, BrushStyle::Solid};
    canvas.MoveTo(0, 50);
    CanvasStyledLineTo(canvas, 100, 50);
    // Pixel 10 is in the first dash, 28 in the first gap (24 to 31), and 100 is just past the
    // line.
    EXPECT_EQ(bitmap.Pixel(10, 50), clBlack);
    EXPECT_EQ(bitmap.Pixel(28, 50), clRed);
    EXPECT_EQ(bitmap.Pixel(100, 50), clWhite);
}

TEST_F(CanvasRoutinesTest, ThinAndSolidPensDrawAPlainLine)
{
    canvas.brush.style = BrushStyle::Clear;
    canvas.pen = CanvasPen{clBlack, PenMode::Copy, PenStyle::Solid, 3};
    canvas.MoveTo(0, 10);
    CanvasStyledLineTo(canvas, 100, 10);
    EXPECT_EQ(row(10, 0, 100), std::string(100, '#') + ".");
    // A thin dashed pen keeps the device's own short dashes, not 4 x width units.
    canvas.pen = CanvasPen{clBlack, PenMode::Copy, PenStyle::Dash, 1};
    canvas.MoveTo(0, 30);
    CanvasStyledLineTo(canvas, 100, 30);
    // The wide pattern scaled to width 1 would be 12 on and 4 off, leaving pixel 13 in a gap.
    EXPECT_EQ(bitmap.Pixel(13, 30), clBlack);
    EXPECT_EQ(canvas.PenPos(), (Point{100, 30}));
}

TEST_F(CanvasRoutinesTest, ANestedClipReplacesTheOuterOneAndTheResetRestoresIt)
{
    const Rect outer{10, 10, 90, 50};
    const Rect inner{50, 0, 150, 20};
    canvas.brush.color = clBlue;

    CanvasSetClipRect(canvas, outer);
    canvas.FillRect({0, 0, 200, 60});
    EXPECT_EQ(inked({0, 0, 200, 60}), 80 * 40);
    clear();

    CanvasSetClipRect(canvas, outer);
    CanvasSetClipRect(canvas, inner);
    canvas.brush.color = clBlue;
    canvas.FillRect({0, 0, 200, 60});
    // Intersecting the two clips would leave only 50 to 90 by 10 to 20, which holds neither of the
    // two points checked.
    EXPECT_EQ(bitmap.Pixel(120, 5), clBlue) << "inside the inner clip, outside the outer one";
    EXPECT_EQ(bitmap.Pixel(20, 30), clWhite) << "inside the outer clip only";
    clear();

    CanvasSetClipRect(canvas, outer); // what the reset object pops
    canvas.brush.color = clBlue;
    canvas.FillRect({0, 0, 200, 60});
    EXPECT_EQ(bitmap.Pixel(120, 5), clWhite);
    EXPECT_EQ(bitmap.Pixel(20, 30), clBlue);

    CanvasResetClipRect(canvas);
    // The brush is still blue, and the previous fill reached only the outer rect, so a full count
    // proves the clip is gone.
    canvas.FillRect({0, 0, 200, 60});
    EXPECT_EQ(inked({0, 0, 200, 60}), 200 * 60);
    clear();

    canvas.brush.color = clBlue;
    CanvasSetClipRect(canvas, {5, 5, 5, 50});
    canvas.FillRect({0, 0, 200, 60});
    EXPECT_EQ(inked({0, 0, 200, 60}), 200 * 60) << "a clip rect without width clips nothing";
}

TEST_F(CanvasRoutinesTest, PicturesStretchIntoTheRect)
{
    QImage three(3, 1, QImage::Format_RGB32);
    three.fill(qRgb(0, 0, 255));
    const Graphic picture(Graphic::Kind::Bitmap, three);
    const std::string data = EncodeGraphic(&picture);

    CanvasStretchGraphic(canvas, {10, 10, 30, 20}, data, false);
    EXPECT_EQ(row(15, 8, 31), "..####################..");
    clear();
    // 20 pixels hold six whole copies of 3: 18, plus one.
    CanvasStretchGraphic(canvas, {10, 10, 30, 20}, data, true);
    // Columns 10 to 28 are inked and 29 stays white, whereas stretching filled all 20.
    EXPECT_EQ(row(15, 8, 31), ".." + std::string(19, '#') + "...");
    clear();

    // Both of these mean no picture and draw nothing, while a picture whose bytes cannot be
    // decoded throws.
    CanvasStretchGraphic(canvas, {10, 10, 30, 20}, "NIL", true);
    CanvasStretchGraphic(canvas, {10, 10, 30, 20}, "", false);
    EXPECT_EQ(inked({0, 0, 200, 60}), 0);
    EXPECT_THROW(CanvasStretchGraphic(canvas, {10, 10, 30, 20}, "BMPBM\x01\x02", false), GraphicError);
}

TEST(ScaleCanvasPenWidth, WideWidthsTruncateButNeverVanish)
{
    struct Case {
        int width;
        double scale;
        int expected;
    };
    // Widths 0 and 1 ignore the scale. Wider ones are cut to whole pixels, 7 x 2.5 = 17.5 giving
    // 17, but never below 1: 3 x 0.3 = 0.9 gives 1.
    const Case cases[] = {
        {0, 4.0, 0}, {1, 0.25, 1}, {1, 8.0, 1}, {8, 0.25, 2}, {3, 0.3, 1},
        {2, 1.5, 3}, {5, 0.99, 4}, {10, 1.0, 10}, {2, 0.0, 1}, {7, 2.5, 17},
    };
    for (const Case& c : cases) {
        CanvasPen pen;
        pen.width = c.width;
        ScaleCanvasPenWidth(pen, c.scale);
        EXPECT_EQ(pen.width, c.expected) << "width " << c.width << " at " << c.scale;
    }
}

} // namespace
} // namespace relata
