/*
 * Records drawing objects on a page surface, paints the page into a bitmap and reads pixels back
 * to check scaling, clipping, the extent of text and painting from two threads. Each test gets its
 * page from page(), sets pen, brush or font, records shapes or text, and only then calls PaintTo
 * with a target rectangle. The size of that rectangle against the page gives the zoom, and its
 * corner gives the shift. No reference images are kept: results are judged by single pixels, or by
 * the count and bounds of pixels that are not white.
 */
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaConversions.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace relata {
namespace {

// A new bitmap is expected to read as this colour wherever nothing was painted, so the pixel loops
// below count any other colour, smoothed letter edges included, as ink.
constexpr Color kWhite = clWhite;

std::unique_ptr<TRLGraphicSurface> page(int width, int height)
{
    auto surface = std::make_unique<TRLGraphicSurface>();
    surface->SetWidth(width);
    surface->SetHeight(height);
    return surface;
}

// FillRect is given no colour and takes it from the brush, so the brush is set first. It stays set
// on the surface for whatever is recorded next, until another one replaces it.
void fill(TRLGraphicSurface& surface, const Rect& rect, Color color)
{
    surface.SetBrush(CanvasBrush{color, BrushStyle::Solid});
    surface.FillRect(rect);
}

TEST(PagePainting, ObjectsAreMappedThroughTheScaleOfTheTargetRect)
{
    struct Case {
        int pageWidth;
        Rect target;
        Rect fill;
        Point inside;
        Point outside;
    };
    // In the second row the fill 5..15 moves by the target's corner 10 to 15..25, so 20 is hit and
    // 26 is not. In the third it moves by 50 to 50..60, so 55 is hit and 45 lies left of the page.
    const Case cases[] = {
        {200, {0, 0, 100, 100}, {40, 40, 80, 80}, {30, 30}, {41, 41}},  // scale 0.5: 20..40
        {0, {10, 10, 60, 60}, {5, 5, 15, 15}, {20, 20}, {26, 26}},     // width 0 draws at scale 1
        {100, {50, 0, 150, 100}, {0, 0, 10, 10}, {55, 2}, {45, 2}},     // moved by the rect origin
    };
    for (const Case& c : cases) {
        auto pageHolder = page(c.pageWidth, c.pageWidth == 0 ? 0 : 200);
        TRLGraphicSurface& surface = *pageHolder;
        fill(surface, c.fill, clRed);
        Bitmap bitmap(200, 200);
        surface.PaintTo(bitmap.canvas(), c.target);
        EXPECT_EQ(bitmap.Pixel(c.inside.x, c.inside.y), clRed) << "page width " << c.pageWidth;
        EXPECT_EQ(bitmap.Pixel(c.outside.x, c.outside.y), kWhite) << "page width " << c.pageWidth;
    }
}

// At scale 0.1 the edges 100 and 102 become 10 and 10.2, and 500 and 502 become 50 and 50.2, so
// neither shape is a whole pixel wide any more. The rectangle must keep at least one pixel,
// whereas the fill must paint nothing.
TEST(PagePainting, ACollapsedRectangleStillShowsWhileACollapsedFillDoesNot)
{
    auto pageHolder = page(1000, 1000);
        TRLGraphicSurface& surface = *pageHolder;
    surface.SetPen(CanvasPen{clBlue, PenMode::Copy, PenStyle::Solid, 1});
    surface.SetBrush(CanvasBrush{clBlue, BrushStyle::Solid});
    surface.Rectangle(100, 100, 102, 102);
    fill(surface, Rect{500, 500, 502, 502}, clRed);
    Bitmap bitmap(100, 100);
    surface.PaintTo(bitmap.canvas(), Rect{0, 0, 100, 100}); // scale 0.1: both collapse to one point
    EXPECT_EQ(bitmap.Pixel(10, 10), clBlue);
    EXPECT_EQ(bitmap.Pixel(50, 50), kWhite);
}

// A damaged page may put a rectangle at the end of the coordinate range; its
// one-pixel minimum must not overflow there.
TEST(PagePainting, ARectangleAtTheEndOfTheCoordinateRangeIsDrawnWithoutOverflow)
{
    auto pageHolder = page(1000, 1000);
    TRLGraphicSurface& surface = *pageHolder;
    surface.SetPen(CanvasPen{clBlue, PenMode::Copy, PenStyle::Solid, 1});
    surface.SetBrush(CanvasBrush{clBlue, BrushStyle::Solid});
    surface.Rectangle(2147483646, 2147483646, 2147483647, 2147483647);
    Bitmap bitmap(100, 100);
    // The target is as large as the page, so the scale is 1 and the huge coordinates are not
    // shrunk away from the limit of int. The bitmap shows just the top left 100 pixels of that
    // target.
    surface.PaintTo(bitmap.canvas(), Rect{0, 0, 1000, 1000});
    EXPECT_EQ(bitmap.Pixel(0, 0), kWhite) << "nothing of it falls on the page";
}

// Clips nest like a stack, so two calls of SetClipRect need two of ResetClipRect. The three strips
// lie at different heights, and each shows the clip in force when it was recorded: x 40..100, then
// 0..50, then the whole page.
TEST(PagePainting, NestedClipObjectsReplaceTheOuterClipAndTheResetRestoresIt)
{
    auto pageHolder = page(100, 100);
        TRLGraphicSurface& surface = *pageHolder;
    surface.SetClipRect(Rect{0, 0, 50, 100});
    surface.SetClipRect(Rect{40, 0, 100, 100}); // replaces, does not intersect
    fill(surface, Rect{0, 0, 100, 10}, clRed);
    surface.ResetClipRect();
    fill(surface, Rect{0, 20, 100, 30}, clBlue);
    surface.ResetClipRect();
    fill(surface, Rect{0, 40, 100, 50}, clGreen);
    Bitmap bitmap(100, 100);
    surface.PaintTo(bitmap.canvas(), Rect{0, 0, 100, 100});
    EXPECT_EQ(bitmap.Pixel(30, 5), kWhite);
    EXPECT_EQ(bitmap.Pixel(70, 5), clRed);   // outside the outer clip, inside the inner one
    EXPECT_EQ(bitmap.Pixel(30, 25), clBlue); // the outer clip is back
    EXPECT_EQ(bitmap.Pixel(70, 25), kWhite);
    EXPECT_EQ(bitmap.Pixel(70, 45), clGreen); // and after the last reset, the page's own
}

TEST(PagePainting, KeepWholeTextIsClippedToItsBoxUnclippedTextIsNot)
{
    // The two values differ in the lowest bit: with 4 the text is cut at its box, with 5 it runs
    // on past it.
    for (std::uint16_t flags : {std::uint16_t{4}, std::uint16_t{5}}) {
        auto pageHolder = page(300, 60);
        TRLGraphicSurface& surface = *pageHolder;
        CanvasFont font;
        font.setSize(20);
        surface.SetFont(font);
        surface.SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
        surface.TextRectEx(Rect{10, 10, 30, 50}, 10, 10, "WWWWWW", MetaTextAlignment(TextAlignment::LeftJustify),
                           MetaTextLayout(TextLayout::Top), flags);
        Bitmap bitmap(300, 60);
        surface.PaintTo(bitmap.canvas(), Rect{0, 0, 300, 60});
        int inkBeyondBox = 0;
        // The box ends at x 30, and counting from 35 leaves a little room for smoothed edges. Six
        // wide letters need far more than the box's 20 pixels, so unclipped text leaves plenty of
        // ink here.
        for (int x = 35; x < 300; ++x) {
            for (int y = 0; y < 60; ++y)
                inkBeyondBox += bitmap.Pixel(x, y) != kWhite;
        }
        if (flags == 4)
            EXPECT_EQ(inkBeyondBox, 0);
        else
            EXPECT_GT(inkBeyondBox, 100);
    }
}

// The captions of the price list's group heading, placed as the build places
// an auto-size label (Verdana 7 point bold), drawn at each zoom the preview
// lists and at a few in between. Each caption's ink must stay inside its own
// box, so "Preço Venda" never crosses the grey bar's right border (x 771) and
// never runs into "Referência".
TEST(PagePainting, HeadingTextKeepsItsProportionsAtEveryZoom)
{
    CanvasFont caption;
    caption.name = "Verdana";
    caption.setSize(7);
    caption.style = fsBold;
    caption.charset = 0;
    struct Caption {
        const char* text;
        int left;
    };
    // The order must stay left to right, because each caption's ink is compared with that of the
    // one before. A hex escape swallows every hex digit after it; the n and the o end these two,
    // but a letter from a to f would need the string split.
    const Caption captions[] = {{"Refer\xEAncia", 19 + 617}, {"Pre\xE7o Venda", 19 + 683}};
    constexpr int kTop = 82 + 29;
    constexpr int kBarRight = 19 + 10 + 742;
    const double zooms[] = {0.10, 0.25, 0.50, 0.75, 0.85, 1.00, 1.10, 1.1772, 1.50, 2.00, 5.00};
    for (const double zoom : zooms) {
        // Only the heading's corner of the page is drawn, into a small image.
        const int offsetX = static_cast<int>(600 * zoom);
        const int offsetY = static_cast<int>(100 * zoom);
        // The negative corner pulls the heading to the bitmap's top left. At zoom 0.25 the offsets
        // are 150 and 25, and the page width 794 scales to 198.5, rounded to 199, so the target
        // runs from x -150 to 49.
        const Rect target{-offsetX, -offsetY, -offsetX + static_cast<int>(std::lround(794 * zoom)),
                          -offsetY + static_cast<int>(std::lround(1123 * zoom))};
        // Gives the bitmap column of a page x, with the offset of the target taken off after
        // rounding: 702 at zoom 0.25 is 175.5, rounded to 176, less 150 makes 26.
        const auto device = [&](int pageX) { return static_cast<int>(std::lround(pageX * zoom)) - offsetX; };
        // Each caption is painted on a page and bitmap of its own, so the ink found belongs to it
        // alone; this value carries the bound over to the next one. At -1 it lets the first
        // caption pass.
        int previousInkRight = -1;
        for (const Caption& c : captions) {
            auto pageHolder = page(794, 1123);
            TRLGraphicSurface& surface = *pageHolder;
            surface.SetFont(caption);
            surface.SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
            const int blank = surface.TextWidth(" ");
            // The box is measured with one extra blank and the text starts half a blank in, which
            // leaves about half a blank free on either side. The font must be set before
            // measuring.
            const int width = surface.TextWidth(std::string(c.text) + " ");
            const Rect box{c.left, kTop, c.left + width, kTop + 12};
            surface.TextRectEx(box, c.left + blank / 2, kTop, c.text, MetaTextAlignment(TextAlignment::LeftJustify),
                               MetaTextLayout(TextLayout::Top), 5);
            ASSERT_LE(box.right, kBarRight) << "at 100 % the caption lies inside the bar";

            Bitmap bitmap(static_cast<int>(200 * zoom) + 20, static_cast<int>(40 * zoom) + 20);
            surface.PaintTo(bitmap.canvas(), target);
            // Starting beyond the opposite edges lets the first ink pixel set both bounds. A blank
            // picture leaves inkRight at -1, which is caught before the bounds are compared.
            int inkLeft = bitmap.width(), inkRight = -1;
            for (int x = 0; x < bitmap.width(); ++x)
                for (int y = 0; y < bitmap.height(); ++y)
                    if (bitmap.Pixel(x, y) != kWhite) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(zoom));
            ASSERT_GE(inkRight, 0) << "no ink";
            // One device pixel of slack for the rounding of the box's corners
            // and the letters' smoothed edges.
            EXPECT_GE(inkLeft, device(box.left) - 1);
            EXPECT_LE(inkRight, device(box.right)) << "ink beyond the box";
            EXPECT_LT(inkRight, device(kBarRight - 1)) << "ink on or over the bar's border";
            EXPECT_GT(inkLeft, previousInkRight) << "runs into the caption before it";
            previousInkRight = inkRight;
        }
    }
}

TEST(PagePainting, MacrosAreShownAndTwoThreadsMayPaintOnePage)
{
    auto pageHolder = page(200, 40);
        TRLGraphicSurface& surface = *pageHolder;
    surface.SetMacro("Total", "12");
    CanvasFont font;
    font.setSize(12);
    surface.SetFont(font);
    surface.SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    surface.SetClipRect(Rect{0, 0, 200, 40});
    surface.TextRectEx(Rect{0, 0, 200, 40}, 0, 0, "{Total}", 1, 1, 5);
    surface.ResetClipRect();

    // Each call paints into its own bitmap, so the threads share the surface but no canvas.
    auto paint = [&surface] {
        Bitmap bitmap(200, 40);
        surface.PaintTo(bitmap.canvas(), Rect{0, 0, 200, 40});
        int ink = 0;
        for (int x = 0; x < 200; ++x) {
            for (int y = 0; y < 40; ++y)
                ink += bitmap.Pixel(x, y) != kWhite;
        }
        return ink;
    };
    // The count from a single thread is the reference, so it is taken before the other two start.
    const int alone = paint();
    EXPECT_GT(alone, 20);
    int first = 0;
    int second = 0;
    // Each thread writes a counter of its own, and both are read only after the joins, so the test
    // itself adds no data race. Repeating the painting makes it likely that the two overlap.
    std::thread a([&] {
        for (int i = 0; i < 20; ++i)
            first = paint();
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i)
            second = paint();
    });
    a.join();
    b.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}

} // namespace
} // namespace relata
