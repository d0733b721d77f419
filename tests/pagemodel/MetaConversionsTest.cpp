/*
 * Checks the conversions between canvas drawing settings and the numeric codes and RGB bytes
 * stored in a page's objects. Pens, brushes, alignments and layouts are plain value mappings,
 * tried at their ends and just past them. Fonts also need a page, because the stored font holds an
 * index into that page's list of names instead of the name itself.
 */
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/PageModelErrors.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(MetaConversions, CodesAreOrdinalPlusOneAndOutOfRangeGivesTheDefault)
{
    // Both sides are reduced to int so that one table can hold every conversion. The conversions
    // run while the table is being built; the loop only compares.
    struct Case {
        const char* name;
        int code;
        int expected;
    };
    // Example: NotXor gives 16, while the value 16, one past it, gives the default 5. Coming back,
    // codes 1 to 16 are valid modes, so 0 and 17 both become Copy.
    const Case cases[] = {
        {"pen mode Black", FromCanvasPen({clBlack, PenMode::Black}).Mode, 1},
        {"pen mode NotXor", FromCanvasPen({clBlack, PenMode::NotXor}).Mode, 16},
        {"pen mode out of range", FromCanvasPen({clBlack, static_cast<PenMode>(16)}).Mode, 5},
        {"pen style Solid", FromCanvasPen({clBlack, PenMode::Copy, PenStyle::Solid}).Style, 1},
        {"pen style InsideFrame", FromCanvasPen({clBlack, PenMode::Copy, PenStyle::InsideFrame}).Style, 7},
        {"pen style out of range", FromCanvasPen({clBlack, PenMode::Copy, static_cast<PenStyle>(9)}).Style, 1},
        {"brush Clear", FromCanvasBrush({clBlack, BrushStyle::Clear}).Style, 2},
        {"brush DiagCross", FromCanvasBrush({clBlack, BrushStyle::DiagCross}).Style, 8},
        {"brush out of range", FromCanvasBrush({clBlack, static_cast<BrushStyle>(8)}).Style, 1},
        {"alignment left", MetaTextAlignment(TextAlignment::LeftJustify), 1},
        {"alignment right", MetaTextAlignment(TextAlignment::RightJustify), 2},
        {"alignment center", MetaTextAlignment(TextAlignment::Center), 3},
        {"alignment justify", MetaTextAlignment(TextAlignment::Justify), 4},
        {"alignment out of range", MetaTextAlignment(static_cast<TextAlignment>(7)), 1},
        {"layout top", MetaTextLayout(TextLayout::Top), 1},
        {"layout center", MetaTextLayout(TextLayout::Center), 3},
        {"layout bottom", MetaTextLayout(TextLayout::Bottom), 2},
        {"layout justify", MetaTextLayout(TextLayout::Justify), 1},
        {"canvas mode from code 16", static_cast<int>(ToCanvasPen({{}, 16, 1, 0}).mode), static_cast<int>(PenMode::NotXor)},
        {"canvas mode from code 0", static_cast<int>(ToCanvasPen({{}, 0, 1, 0}).mode), static_cast<int>(PenMode::Copy)},
        {"canvas mode from code 17", static_cast<int>(ToCanvasPen({{}, 17, 1, 0}).mode), static_cast<int>(PenMode::Copy)},
        {"canvas style from code 8", static_cast<int>(ToCanvasPen({{}, 5, 8, 0}).style), static_cast<int>(PenStyle::Solid)},
        {"canvas brush from code 9", static_cast<int>(ToCanvasBrush({{}, 9}).style), static_cast<int>(BrushStyle::Solid)},
        {"canvas brush from code 3", static_cast<int>(ToCanvasBrush({{}, 3}).style),
         static_cast<int>(BrushStyle::Horizontal)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.expected) << c.name;
}

TEST(MetaConversions, ColoursBecomePlainRgbBytes)
{
    // Red sits in the lowest byte of the integer, so 0x00332211 splits into red 0x11, green 0x22
    // and blue 0x33.
    EXPECT_EQ(ColorToMeta(0x00332211), (TRLMetaColor{0x11, 0x22, 0x33}));
    // System colours are expected as fixed bytes, so the result must not vary with the desktop's
    // colour scheme.
    EXPECT_EQ(ColorToMeta(clWindowText), (TRLMetaColor{0, 0, 0}));
    EXPECT_EQ(ColorToMeta(clBtnFace), (TRLMetaColor{0xD4, 0xD0, 0xC8}));
    EXPECT_EQ(MetaToColor({0x11, 0x22, 0x33}), 0x00332211u);
}

TEST(MetaConversions, FontsGoThroughThePagesNameTable)
{
    TRLGraphicSurface page;
    CanvasFont font;
    font.name = "Courier New";
    font.charset = 2;
    font.color = clBlue;
    font.pitch = FontPitch::Fixed;
    font.pixelsPerInch = 120;
    font.setSize(12);
    // The 0x40 bit belongs to no style used here and must be dropped: the stored style is 10 and
    // the way back gives italic and strike-out alone.
    font.style = fsItalic | fsStrikeOut | 0x40;
    const TRLMetaFont meta = FromCanvasFont(font, page);
    // The height is 12 points at 120 pixels per inch, 12 x 120 / 72 = 20, stored negative. The
    // name index is 0 because this is the page's first font name.
    EXPECT_EQ(meta, (TRLMetaFont{120, 2, {0, 0, 255}, -20, 0, 3, 12, 10}));
    EXPECT_EQ(page.FontNames(), std::vector<std::string>{"Courier New"});

    CanvasFont back;
    back.pixelsPerInch = 96;
    ToCanvasFont(meta, page, back, 2.0);
    EXPECT_EQ(back.name, "Courier New");
    EXPECT_EQ(back.charset, 2);
    EXPECT_EQ(back.color, clBlue);
    EXPECT_EQ(back.pitch, FontPitch::Fixed);
    EXPECT_EQ(back.size, 30); // 12 x 2 x 120 / 96
    EXPECT_EQ(back.style, fsItalic | fsStrikeOut);

    TRLMetaFont noResolution = meta;
    noResolution.PixelsPerInch = 0;
    // With both resolutions zero there is no ratio to scale by, and the size must come through as
    // 12.
    back.pixelsPerInch = 0;
    ToCanvasFont(noResolution, page, back, 1.0);
    EXPECT_EQ(back.size, 12);

    // The page knows one name, at index 0, so index 1 is the first invalid one.
    noResolution.NameIndex = 1;
    EXPECT_THROW(ToCanvasFont(noResolution, page, back, 1.0), ListIndexError);
}

} // namespace
} // namespace relata
