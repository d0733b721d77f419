/*
 * Measures fonts by name and style through GetFontMetrics and checks the descriptor, the character
 * widths and the failure path. The expected numbers are Arial's, Courier New's and Verdana's, so
 * the machine needs those fonts or substitutes with the same widths. The bitmap font at the top is
 * registered only while its own test runs, to provoke the error.
 */
#include "platform/FontMetrics.h"

#include "platform/CanvasTypes.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <thread>

namespace relata {
namespace {

// A one-glyph bitmap font: fontconfig serves it like any other, but it has no
// outlines to measure.
constexpr char kBitmapFont[] =
    "STARTFONT 2.1\n"
    "FONT -misc-relatabitmap-medium-r-normal--8-80-75-75-c-80-iso8859-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 -1\n"
    "STARTPROPERTIES 3\n"
    "FAMILY_NAME \"RelataBitmap\"\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "ENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 1000 0\n"
    "DWIDTH 8 0\n"
    "BBX 8 8 0 -1\n"
    "BITMAP\n18\n24\n42\n7E\n42\n42\n42\n00\n"
    "ENDCHAR\n"
    "ENDFONT\n";

TEST(FontMetrics, StyleNamesFollowTheStyleBits)
{
    struct Case {
        std::uint8_t style;
        const char* names;
    };
    // The names are joined without a separator in the fixed order bold, italic, underline,
    // strikeout. Family and style stay apart: FontName is the plain name that was asked for,
    // whatever the style.
    const Case cases[] = {
        {0, ""},
        {fsBold, "Bold"},
        {fsItalic, "Italic"},
        {fsBold | fsItalic, "BoldItalic"},
        {fsUnderline | fsStrikeOut, "UnderlineStrikeOut"},
        {fsBold | fsItalic | fsUnderline | fsStrikeOut, "BoldItalicUnderlineStrikeOut"},
    };
    for (const Case& c : cases) {
        TRLMetaFontMetrics metrics;
        GetFontMetrics("Arial", c.style, metrics);
        EXPECT_EQ(metrics.FontDescriptor.StyleNames, c.names) << "style " << int(c.style);
        EXPECT_EQ(metrics.FontDescriptor.FontName, "Arial");
        EXPECT_EQ(metrics.BaseFont, "Arial");
    }
}

TEST(FontMetrics, BoldItalicArialMeasuresInThousandthsOfAnEm)
{
    TRLMetaFontMetrics metrics;
    // A width of -1 cannot come from a real character, so any entry still holding it was not
    // written.
    metrics.Widths.fill(-1);
    GetFontMetrics("Arial", fsBold | fsItalic, metrics);
    EXPECT_TRUE(metrics.TrueType);
    EXPECT_EQ(metrics.FirstChar, 32);
    EXPECT_EQ(metrics.LastChar, 255);
    EXPECT_EQ(metrics.Widths[31], -1) << "codes outside FirstChar..LastChar are left alone";

    // Arial's own widths, which its metric-compatible substitute shares.
    struct Width {
        unsigned char code;
        int width;
    };
    const Width widths[] = {{' ', 278}, {'W', 944}, {'m', 889}, {'i', 278}, {'A', 722}, {'0', 556}, {0x80, 556}};
    for (const Width& w : widths)
        EXPECT_EQ(metrics.Widths[w.code], w.width) << "code " << int(w.code);

    // Lengths are in thousandths of the font size, and ItalicAngle is in tenths of a degree, so
    // -120 is a slant of 12 degrees. Values that can differ between Arial and its substitute are
    // checked as ranges.
    const TRLMetaFontDescriptor& d = metrics.FontDescriptor;
    EXPECT_EQ(d.Flags, 32);
    EXPECT_EQ(d.MissingWidth, 0);
    EXPECT_EQ(d.StemV, 0);
    EXPECT_EQ(d.StemH, 0);
    EXPECT_EQ(d.Ascent, 905);
    EXPECT_EQ(d.Descent, 212);
    EXPECT_EQ(d.Leading, 117);
    EXPECT_EQ(d.ItalicAngle, -120);
    EXPECT_GT(d.CapHeight, 650);
    EXPECT_LT(d.CapHeight, 750);
    EXPECT_GT(d.XHeight, 450);
    EXPECT_LT(d.XHeight, d.CapHeight);
    EXPECT_LT(d.FontBBox.left, 0);
    EXPECT_GT(d.FontBBox.top, d.Ascent);
    EXPECT_GT(d.FontBBox.right, 944);
    // The box's y axis points up, so its bottom is negative. With Descent 212 it has to be below
    // -211, which lets it equal -212 or reach lower.
    EXPECT_LT(d.FontBBox.bottom, -d.Descent + 1);
    EXPECT_GE(d.MaxWidth, 944);
    EXPECT_GT(d.AvgWidth, 400);
    EXPECT_LT(d.AvgWidth, 700);

    TRLMetaFontMetrics upright;
    GetFontMetrics("Arial", 0, upright);
    EXPECT_EQ(upright.FontDescriptor.ItalicAngle, 0);
    EXPECT_EQ(upright.Widths['m'], 833);
    TRLMetaFontMetrics fixed;
    GetFontMetrics("Courier New", 0, fixed);
    EXPECT_EQ(fixed.Widths['i'], 600);
    EXPECT_EQ(fixed.Widths['W'], 600);
}

TEST(FontMetrics, AFontWithoutOutlinesCannotBeMeasured)
{
    const int id = QFontDatabase::addApplicationFontFromData(QByteArray(kBitmapFont));
    ASSERT_GE(id, 0) << "the bitmap font could not be registered";
    TRLMetaFontMetrics metrics;
    metrics.BaseFont = "untouched";
    // Failures in here are recorded without leaving the test, so the font is still unregistered at
    // the end.
    try {
        GetFontMetrics("RelataBitmap", 0, metrics);
        ADD_FAILURE() << "a bitmap font was measured";
    } catch (const FontMetricsError& error) {
        EXPECT_STREQ(error.what(), "Invalid font for GetOutlineTextMetrics");
        EXPECT_EQ(error.fontName(), "RelataBitmap");
    }
    // The error has to come before anything is written, so the caller's metrics survive a failed
    // call.
    EXPECT_EQ(metrics.BaseFont, "untouched");
    QFontDatabase::removeApplicationFont(id);
}

TEST(FontMetrics, WorksOffTheMainThread)
{
    TRLMetaFontMetrics onMain;
    GetFontMetrics("Verdana", fsBold, onMain);
    TRLMetaFontMetrics onWorker;
    std::thread worker([&onWorker] { GetFontMetrics("Verdana", fsBold, onWorker); });
    // Joining first makes the worker's result complete and visible to this thread before the
    // comparison.
    worker.join();
    EXPECT_EQ(onWorker, onMain);
    // Two equally blank results would also compare equal; a real width rules that out.
    EXPECT_GT(onMain.Widths['W'], 900);
}

} // namespace
} // namespace relata
