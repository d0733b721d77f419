/*
 * Draws shapes, lines, text and pictures through a Canvas and reads the device back to pin down
 * which pixels each call touches. The fixture's tests share a small white image with a canvas on
 * it: they set pen, brush, font or clip, draw, then compare single pixels, a row turned into a
 * string or a count of inked pixels. Refilling the image wipes the canvas's device between cases,
 * while the pen, brush, font and clip stay as they were set. The printer test looks for drawing
 * operators in a written PDF instead, and the last test draws on a Bitmap's own canvas.
 */
#include "platform/Canvas.h"

#include "platform/Bitmap.h"
#include "platform/Graphic.h"
#include "platform/TextMeasurer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace relata {
namespace {

// A Color keeps red in its low byte, then green, then blue, the reverse of Qt's QRgb: 0x00FFFF is
// full red and full green, which is yellow.
constexpr Color kYellow = 0x00FFFF;
constexpr Color kMagenta = 0xFF00FF;
constexpr Color kCyan = 0xFFFF00;

// A white 96-per-inch image with a canvas on it.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() : image(120, 60, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        canvas = std::make_unique<Canvas>(image);
    }

    Color at(int x, int y) const { return canvas->Pixel(x, y); }

    // One character per pixel of row y from x0 to x1 inclusive: '.' white, '#' anything else.
    std::string row(int y, int x0, int x1) const
    {
        std::string result;
        for (int x = x0; x <= x1; ++x)
            result += at(x, y) == clWhite ? '.' : '#';
        return result;
    }

    // Number of non-white pixels in the box, right and bottom excluded.
    int inked(const Rect& box) const
    {
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += at(x, y) != clWhite;
        return count;
    }

    // Declared before the canvas because members are destroyed in reverse order: the canvas paints
    // on this image and has to go first.
    QImage image;
    std::unique_ptr<Canvas> canvas;
};

TEST_F(CanvasTest, CollapsedRectangleCoversOnePixelWhileEmptyFillDrawsNothing)
{
    canvas->brush.color = clRed;
    // Right and bottom are left out, so this covers the single pixel (5, 5). That pixel is all
    // outline, which is why the pen's black shows and the brush's red does not.
    canvas->Rectangle(5, 5, 6, 6);
    EXPECT_EQ(at(5, 5), clBlack);
    EXPECT_EQ(inked({0, 0, 20, 20}), 1);

    // No width, no height, and left greater than right. A fill that swapped the reversed edges
    // would ink column 31 and break the count of zero.
    canvas->FillRect({30, 5, 30, 6});
    canvas->FillRect({30, 5, 31, 5});
    canvas->FillRect({32, 5, 31, 6});
    EXPECT_EQ(inked({25, 0, 40, 20}), 0);
    canvas->FillRect({30, 5, 31, 6});
    EXPECT_EQ(at(30, 5), clRed);
    EXPECT_EQ(inked({25, 0, 40, 20}), 1);
}

TEST_F(CanvasTest, RectangleCoversLeftToRightMinusOne)
{
    struct Case {
        const char* name;
        CanvasPen pen;
        BrushStyle brush;
        Color outerCorner;  // at (left, top) and (right - 1, bottom - 1)
        Color inside;       // at (left + 3, top + 3)
        Color outsideRight; // at (right, top + 3)
        Color outsideLeft;  // at (left - 1, top + 3)
    };
    // The rectangle spans columns 10 to 29 and rows 10 to 19, with its outline centred on the
    // border pixels. A pen 3 wide therefore inks columns 9 to 11 and 28 to 30, while InsideFrame
    // moves the same width in to 10 to 12 and 27 to 29. A pen 2 wide has no middle pixel and leans
    // left, to 9 and 10 and to 28 and 29, so only the left neighbour turns blue. (13, 13) is past
    // all these bands and shows the brush.
    const Case cases[] = {
        {"thin pen", CanvasPen{clBlack, PenMode::Copy, PenStyle::Solid, 1}, BrushStyle::Solid, clBlack, clRed, clWhite,
         clWhite},
        {"width 0 pen", CanvasPen{clBlack, PenMode::Copy, PenStyle::Solid, 0}, BrushStyle::Solid, clBlack, clRed,
         clWhite, clWhite},
        {"clear pen fills all", CanvasPen{clBlack, PenMode::Copy, PenStyle::Clear, 1}, BrushStyle::Solid, clRed, clRed,
         clWhite, clWhite},
        {"clear brush", CanvasPen{clBlack, PenMode::Copy, PenStyle::Solid, 1}, BrushStyle::Clear, clBlack, clWhite,
         clWhite, clWhite},
        {"wide pen straddles the outline", CanvasPen{clBlue, PenMode::Copy, PenStyle::Solid, 3}, BrushStyle::Solid,
         clBlue, clRed, clBlue, clBlue},
        {"inside frame stays inside", CanvasPen{clBlue, PenMode::Copy, PenStyle::InsideFrame, 3}, BrushStyle::Solid,
         clBlue, clRed, clWhite, clWhite},
        {"wide dashed pen draws solid", CanvasPen{clBlue, PenMode::Copy, PenStyle::Dash, 2}, BrushStyle::Solid, clBlue,
         clRed, clWhite, clBlue},
    };
    for (const Case& c : cases) {
        image.fill(Qt::white);
        canvas->pen = c.pen;
        canvas->brush = CanvasBrush{clRed, c.brush};
        canvas->Rectangle(10, 10, 30, 20);
        EXPECT_EQ(at(10, 10), c.outerCorner) << c.name;
        EXPECT_EQ(at(29, 19), c.outerCorner) << c.name;
        EXPECT_EQ(at(13, 13), c.inside) << c.name;
        EXPECT_EQ(at(30, 13), c.outsideRight) << c.name;
        EXPECT_EQ(at(9, 13), c.outsideLeft) << c.name;
        EXPECT_EQ(at(31, 21), clWhite) << c.name;
    }
}

TEST_F(CanvasTest, LineToLeavesOutItsEndPixel)
{
    // From 2 to 10 the line inks columns 2 to 9, eight pixels, yet the pen position becomes 10.
    // The next LineTo starts there and fills the joint, so chained segments share no pixel; in a
    // mode such as Xor a pixel drawn twice would change back.
    canvas->MoveTo(2, 3);
    canvas->LineTo(10, 3);
    EXPECT_EQ(row(3, 0, 12), "..########...");
    EXPECT_EQ(canvas->PenPos(), (Point{10, 3}));
    canvas->LineTo(10, 8);
    EXPECT_EQ(at(10, 3), clBlack);
    EXPECT_EQ(at(10, 7), clBlack);
    EXPECT_EQ(at(10, 8), clWhite);

    // A wide line covers its width across the line and stops at the end point.
    canvas->pen.width = 4;
    canvas->MoveTo(20, 20);
    canvas->LineTo(30, 20);
    EXPECT_EQ(row(20, 18, 32), "..##########...");
    // Ten columns times four rows: the ends are flat, with no cap reaching past either point.
    EXPECT_EQ(inked({15, 10, 40, 30}), 40);

    // A clear pen inks nothing but still moves the pen position, so later lines start in the right
    // place.
    canvas->pen.style = PenStyle::Clear;
    canvas->MoveTo(40, 40);
    canvas->LineTo(50, 40);
    EXPECT_EQ(inked({35, 35, 55, 45}), 0);
    EXPECT_EQ(canvas->PenPos(), (Point{50, 40}));
}

TEST_F(CanvasTest, PenModesMixWithTheDevice)
{
    struct Case {
        PenMode mode;
        Color pen;
        Color background;
        Color expected;
    };
    // Each mode is a bitwise operation on the pen and the colour already on the device. Xor of
    // white 0xFFFFFF with yellow 0x00FFFF leaves 0xFF0000, blue. In the expected values ~ also
    // sets the byte above the 24 colour bits, so the results are masked with 0xFFFFFF.
    const Case cases[] = {
        {PenMode::Copy, clRed, clWhite, clRed},
        {PenMode::Black, clRed, clWhite, clBlack},
        {PenMode::White, clRed, kYellow, clWhite},
        {PenMode::Nop, clRed, kYellow, kYellow},
        {PenMode::Not, clRed, kYellow, clBlue},
        {PenMode::NotCopy, clRed, kYellow, kCyan},
        {PenMode::Xor, clWhite, kYellow, clBlue},
        {PenMode::NotXor, clRed, kYellow, kMagenta},
        {PenMode::Mask, clRed, kYellow, clRed},
        {PenMode::Merge, clBlue, clRed, kMagenta},
        {PenMode::NotMask, clRed, kYellow, ~(clRed & kYellow) & 0xFFFFFF},
        {PenMode::NotMerge, clBlue, clRed, ~(clBlue | clRed) & 0xFFFFFF},
        {PenMode::MaskPenNot, kYellow, clRed, kYellow & ~clRed & 0xFFFFFF},
        {PenMode::MaskNotPen, clRed, kYellow, ~clRed & kYellow & 0xFFFFFF},
        {PenMode::MergePenNot, clRed, kYellow, (clRed | ~kYellow) & 0xFFFFFF},
        {PenMode::MergeNotPen, clRed, clBlue, (~clRed | clBlue) & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        const int mode = static_cast<int>(c.mode);
        // Splits the background into QColor's red, green and blue arguments, starting from the low
        // byte where Color keeps its red.
        image.fill(QColor(c.background & 0xFF, (c.background >> 8) & 0xFF, c.background >> 16));
        canvas->pen = CanvasPen{c.pen, c.mode, PenStyle::Solid, 1};
        canvas->MoveTo(0, 5);
        canvas->LineTo(10, 5);
        EXPECT_EQ(at(4, 5), c.expected) << "pen mode " << mode;
        EXPECT_EQ(at(4, 6), c.background) << "pen mode " << mode;
        // The mode mixes the brush as well, but never a plain fill.
        canvas->brush = CanvasBrush{c.pen, BrushStyle::Solid};
        // (25, 5) lies well inside the outline, so the pixel read there comes from the brush and
        // not from the pen.
        canvas->Rectangle(20, 0, 30, 10);
        EXPECT_EQ(at(25, 5), c.expected) << "pen mode " << mode << ", brush";
        canvas->FillRect({40, 0, 50, 10});
        EXPECT_EQ(at(45, 5), c.pen) << "pen mode " << mode << ", fill";
    }
}

TEST_F(CanvasTest, HatchBrushesLeaveTheirBackgroundAlone)
{
    const BrushStyle hatches[] = {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal,
                                  BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross};
    for (BrushStyle hatch : hatches) {
        image.fill(Qt::white);
        canvas->brush = CanvasBrush{clBlue, hatch};
        canvas->FillRect({0, 0, 16, 16});
        const int ink = inked({0, 0, 16, 16});
        // Bounds that fit all the hatches rather than one exact pattern. The horizontal hatch, for
        // instance, has two lines of 16 pixels in this box, 32 in all, between the limits of 16
        // and 128.
        EXPECT_GT(ink, 16) << "hatch " << static_cast<int>(hatch);
        EXPECT_LT(ink, 16 * 16 / 2) << "hatch " << static_cast<int>(hatch);
        EXPECT_EQ(inked({16, 0, 40, 40}), 0) << "hatch " << static_cast<int>(hatch);
    }
    image.fill(Qt::white);
    canvas->brush.style = BrushStyle::Horizontal;
    canvas->FillRect({0, 0, 16, 16});
    // Each row has to be either blank or inked from edge to edge, and the pattern repeats every 8
    // rows, so 16 rows hold two lines wherever the pattern starts.
    std::vector<int> lines;
    for (int y = 0; y < 16; ++y) {
        const std::string pixels = row(y, 0, 15);
        if (pixels == std::string(16, '.'))
            continue;
        EXPECT_EQ(pixels, std::string(16, '#')) << "row " << y;
        lines.push_back(y);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1] - lines[0], 8);
    canvas->brush.style = BrushStyle::Clear;
    image.fill(Qt::white);
    canvas->FillRect({0, 0, 16, 16});
    EXPECT_EQ(inked({0, 0, 16, 16}), 0);
}

TEST_F(CanvasTest, ThinStyledLinesShowASolidBrushInTheirGaps)
{
    canvas->pen.style = PenStyle::Dash;
    canvas->brush = CanvasBrush{clRed, BrushStyle::Clear};
    canvas->MoveTo(0, 2);
    canvas->LineTo(48, 2);
    // A dash is 18 pixels on and 6 off, a period of 24, so 48 pixels show exactly two periods.
    // With a clear brush the gaps keep the white of the device.
    EXPECT_EQ(row(2, 0, 47), std::string(18, '#') + std::string(6, '.') + std::string(18, '#') + std::string(6, '.'));

    // The same line with a solid brush paints its gaps, columns 18 to 23, in the brush colour.
    // Column 48 stays white because the end pixel is left out of the background too.
    canvas->brush.style = BrushStyle::Solid;
    canvas->MoveTo(0, 4);
    canvas->LineTo(48, 4);
    EXPECT_EQ(at(0, 4), clBlack);
    EXPECT_EQ(at(17, 4), clBlack);
    EXPECT_EQ(at(18, 4), clRed);
    EXPECT_EQ(at(23, 4), clRed);
    EXPECT_EQ(at(24, 4), clBlack);
    EXPECT_EQ(at(48, 4), clWhite);
}

TEST_F(CanvasTest, ClipReplacesAndRemoves)
{
    canvas->brush.color = clRed;
    canvas->ClipToRect({0, 0, 10, 10});
    // The second clip does not overlap the first. If clips were intersected nothing would be
    // drawn; since the new one replaces the old, columns 20 to 29 are filled.
    canvas->ClipToRect({20, 0, 30, 10});
    canvas->FillRect({0, 0, 40, 10});
    EXPECT_EQ(row(5, 0, 39), std::string(20, '.') + std::string(10, '#') + std::string(10, '.'));

    canvas->ClipToRect({0, 20, 0, 30});
    canvas->FillRect({0, 20, 40, 30});
    EXPECT_EQ(inked({0, 20, 40, 30}), 0) << "an empty clip rect clips everything";

    canvas->RemoveClipping();
    canvas->FillRect({0, 40, 40, 41});
    EXPECT_EQ(inked({0, 40, 40, 41}), 40);
}

TEST_F(CanvasTest, TextRectClipsTextOutDoesNot)
{
    canvas->font.setSize(10);
    canvas->brush.style = BrushStyle::Clear;
    // The text starts at column 5, left of the box, and runs on past its right edge at 20, so both
    // sides need clipping. The counts on either side prove that no ink escapes.
    canvas->TextRect({10, 10, 20, 40}, 5, 10, "WWWW");
    EXPECT_GT(inked({10, 10, 20, 40}), 0);
    EXPECT_EQ(inked({0, 0, 10, 60}), 0);
    EXPECT_EQ(inked({20, 0, 120, 60}), 0);

    image.fill(Qt::white);
    canvas->TextOut(5, 10, "WWWW");
    EXPECT_GT(inked({0, 0, 10, 60}), 0);
    EXPECT_GT(inked({20, 0, 120, 60}), 0);
    // TextOut leaves the pen position at the end of the text, on the same y it was given.
    EXPECT_EQ(canvas->PenPos(), (Point{5 + canvas->TextWidth("WWWW"), 10}));

    // A clip already on the canvas still holds for TextRect, and comes back after it.
    image.fill(Qt::white);
    // The clip ends at column 15 and the box at 20, so ink may appear only in their overlap,
    // columns 10 to 14.
    canvas->ClipToRect({0, 0, 15, 60});
    canvas->TextRect({10, 10, 20, 40}, 5, 10, "WWWW");
    EXPECT_GT(inked({10, 10, 15, 40}), 0);
    EXPECT_EQ(inked({15, 0, 120, 60}), 0);
    canvas->brush = CanvasBrush{clRed, BrushStyle::Solid};
    // A row outside the text box shows which clip is in force after TextRect. The restored clip
    // lets 15 pixels through; a removed one would give 120, and a box left behind would give 0.
    canvas->FillRect({0, 50, 120, 51});
    EXPECT_EQ(inked({0, 50, 120, 51}), 15);
}

TEST_F(CanvasTest, TextBackgroundFollowsTheBrush)
{
    canvas->font.setSize(10);
    canvas->brush = CanvasBrush{kYellow, BrushStyle::Solid};
    // TextOut paints the background only over the measured cell of the text, so the cell's last
    // pixel is yellow and the next one is white. TextRect, further down, fills its whole box
    // however small the text in it is.
    const int width = canvas->TextWidth("i");
    const int height = canvas->TextHeight("i");
    canvas->TextOut(10, 10, "i");
    EXPECT_EQ(at(10, 10), kYellow);
    EXPECT_EQ(at(10 + width - 1, 10 + height - 1), kYellow);
    EXPECT_EQ(at(10 + width, 10), clWhite);
    EXPECT_EQ(at(10, 10 + height), clWhite);

    canvas->TextRect({50, 10, 90, 40}, 60, 15, "i");
    EXPECT_EQ(at(50, 10), kYellow);
    EXPECT_EQ(at(89, 39), kYellow);
    EXPECT_EQ(at(90, 39), clWhite);
}

TEST_F(CanvasTest, TextMeasuresAsTheScreenDoes)
{
    // The texts are single-byte strings: \xE7 is one letter, and read as UTF-8 the byte would not
    // be valid there. Empty and blank texts have to agree with the screen's measure as well.
    const char* const texts[] = {"", " ", "12,50", "Lista de Pre\xE7os", "WWW iii"};
    for (int size : {7, 8, 10, 14}) {
        canvas->font.setSize(size);
        canvas->font.style = size == 10 ? fsBold : 0;
        for (const char* text : texts) {
            EXPECT_EQ(canvas->TextWidth(text), MeasureTextWidth(canvas->font, text)) << size << " pt \"" << text << '"';
            EXPECT_EQ(canvas->TextHeight(text), MeasureTextHeight(canvas->font, text)) << size << " pt";
        }
    }
}

// The centre of ink of each letter of a row of letters drawn alone, left to
// right, in a white image.
std::vector<double> letterCentres(const QImage& image)
{
    // Darkness summed down each column, so a letter shows up as a run of dark columns. The image
    // needs at least one column, as the maximum is taken from this vector.
    std::vector<double> ink(static_cast<std::size_t>(image.width()), 0.0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[static_cast<std::size_t>(x)] += 255 - qGray(image.pixel(x, y));
    // Smoothed edges leave pale columns beside a stem. Those at or below a fifth of the darkest
    // column count as gaps, or neighbouring letters could merge into one.
    const double faint = *std::max_element(ink.begin(), ink.end()) * 0.2;
    std::vector<double> centres;
    double mass = 0, moment = 0;
    // Runs one step past the last column so that a letter touching the right edge is still closed
    // and recorded. A centre is the ink-weighted mean of column middles: ink of 100 in column 10
    // and 300 in column 11 gives (100 * 10.5 + 300 * 11.5) / 400 = 11.25.
    for (std::size_t x = 0; x <= ink.size(); ++x) {
        if (x < ink.size() && ink[x] > faint) {
            mass += ink[x];
            moment += ink[x] * (static_cast<double>(x) + 0.5);
        } else if (mass > 0) {
            centres.push_back(moment / mass);
            mass = moment = 0;
        }
    }
    return centres;
}

TEST(CanvasText, ScaledTextKeepsItsLettersEvenlySpaced)
{
    // A letter of one stem, repeated: at the page's own size every one
    // advances by the same whole number of pixels. Scaled, every advance is
    // that times the scale; a letter snapped to whole pixels would make some
    // gaps a pixel wider than others ("pe ç a").
    const std::string text(24, 'l');
    // Draws the text at one scale on a fresh image and returns its letter centres. The image has
    // to be wide enough for the largest scale, or letters would be cut off and the count of
    // centres would not match.
    const auto centresAt = [&](double scale) {
        QImage image(500, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        Canvas canvas(image);
        canvas.font.setSize(28);
        canvas.brush.style = BrushStyle::Clear;
        canvas.SetTextScale(scale, scale);
        canvas.TextOut(10, 5, text);
        return letterCentres(image);
    };
    const std::vector<double> page = centresAt(1.0);
    ASSERT_EQ(page.size(), text.size());
    // The mean of the 23 gaps between 24 letters. The sizes are asserted first, since front and
    // back need a letter to read.
    const double advance = (page.back() - page.front()) / (page.size() - 1);
    for (std::size_t i = 1; i < page.size(); ++i)
        ASSERT_NEAR(page[i] - page[i - 1], advance, 0.05) << "the page's own advances are even";

    // The tolerance is tight enough to expose whole-pixel snapping. An advance of 8, say, scaled
    // by 0.85 should be 6.8; snapped gaps would be 6 or 7, and a gap of 6 is off by 0.8.
    for (double scale : {0.5, 0.85, 1.1, 1.5}) {
        const std::vector<double> centres = centresAt(scale);
        ASSERT_EQ(centres.size(), text.size()) << scale;
        for (std::size_t i = 1; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] - centres[i - 1], advance * scale, 0.3)
                << "at " << scale * 100 << " %, letter " << i + 1;
        EXPECT_NEAR(centres.back() - centres.front(), (page.back() - page.front()) * scale, 0.5)
            << "the line keeps its scaled length at " << scale * 100 << " %";
    }
}

TEST_F(CanvasTest, StretchDrawScalesThePicture)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    picture.setPixel(0, 1, qRgb(0, 0, 0));
    picture.setPixel(1, 1, qRgb(255, 255, 255));
    const Graphic graphic(Graphic::Kind::Bitmap, picture);
    // Each picture pixel becomes a block of 10 by 10. The colour switches between columns 19 and
    // 20 with no blend, so a smoothing scaler would fail here.
    canvas->StretchDraw({10, 10, 30, 30}, graphic);
    EXPECT_EQ(at(10, 10), clRed);
    EXPECT_EQ(at(19, 19), clRed);
    EXPECT_EQ(at(20, 10), clBlue);
    EXPECT_EQ(at(29, 19), clBlue);
    EXPECT_EQ(at(10, 29), clBlack);
    EXPECT_EQ(at(30, 10), clWhite);
    EXPECT_EQ(at(10, 30), clWhite);
}

TEST_F(CanvasTest, PixelOutsideTheDeviceIsInvalid)
{
    EXPECT_EQ(at(-1, 0), Canvas::kInvalidPixel);
    EXPECT_EQ(at(120, 0), Canvas::kInvalidPixel);
    EXPECT_EQ(at(0, 60), Canvas::kInvalidPixel);
    EXPECT_EQ(at(119, 59), clWhite);
}

// The page contents of a one-page PDF that Qt wrote (its streams deflated).
QByteArray pdfPageContents(const QByteArray& pdf)
{
    QByteArray contents;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        // Steps over the seven characters of the keyword and its line feed to the first data byte.
        // The search can also match the tail of an \"endstream\" line; what follows that is not
        // deflated data and is dropped by the next test.
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        QByteArray deflated = pdf.mid(at, end - at);
        if (!deflated.startsWith('\x78'))
            continue; // not deflated: a font's program, say
        deflated.prepend(QByteArray::fromHex("00100000")); // room to start with; qUncompress grows it
        // qUncompress takes its first four bytes as the expected size, big-endian, which a PDF
        // stream does not carry; hence the bytes put in front. Only streams with the text-showing
        // operator Tj are kept.
        const QByteArray stream = qUncompress(deflated);
        if (stream.contains(" Tj"))
            contents += stream;
    }
    return contents;
}

// On a printer a text is clipped to its box only when its ink reaches the
// box's edge: every other clip would cost the job a graphics state and
// change nothing on the sheet.
TEST(CanvasOnPrinter, TextIsClippedOnlyWhereItsInkReachesTheEdgeOfItsBox)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner block ends the canvas first and then the writer, so the PDF is complete before
        // its bytes are read.
        QPdfWriter writer(&pdf);
        writer.setResolution(1200);
        Canvas canvas(writer, 1200);
        canvas.font.pixelsPerInch = 1200;
        canvas.font.setSize(10);
        canvas.brush.style = BrushStyle::Clear;
        canvas.ClipToRect({0, 0, 9000, 9000});
        canvas.TextRect({100, 100, 4000, 400}, 150, 100, "Cabe na caixa");
        // At 1200 pixels an inch a 10-point font is about 167 pixels high. This text is wider than
        // its 677-pixel box, and the next box is only 60 pixels high, while the first has room on
        // every side.
        canvas.TextRect({100, 500, 777, 800}, 150, 500, "Um texto largo demais para a caixa");
        canvas.TextRect({100, 900, 4000, 960}, 150, 900, "Baixo demais");
    }
    const QByteArray contents = pdfPageContents(pdf.data());
    ASSERT_FALSE(contents.isEmpty());
    // The three texts have 13, 34 and 12 characters, spaces included, and each character is shown
    // by its own Tj. A lower count would mean that clipping had dropped characters from the job.
    EXPECT_EQ(contents.count(" Tj"), 13 + 34 + 12);
    EXPECT_EQ(contents.count("W* n"), 2) << contents.toStdString();
    EXPECT_TRUE(contents.contains("100 500 m\n777 500 l")) << "the wide text keeps its box";
    EXPECT_TRUE(contents.contains("100 900 m\n4000 900 l")) << "the high text keeps its box";
}

TEST(Bitmap, DrawsSamplesAndSavesItsPixels)
{
    Bitmap bitmap(8, 4);
    EXPECT_EQ(bitmap.Pixel(7, 3), clWhite);
    bitmap.canvas().brush.color = clBlue;
    // Fills columns 2 and 3 of rows 1 and 2, so (4, 1) is the first pixel to the right that stays
    // white.
    bitmap.canvas().FillRect({2, 1, 4, 3});
    EXPECT_EQ(bitmap.Pixel(2, 1), clBlue);
    EXPECT_EQ(bitmap.Pixel(4, 1), clWhite);
    EXPECT_EQ(bitmap.Pixel(8, 0), Canvas::kInvalidPixel);
    EXPECT_EQ(bitmap.ToGraphic()->width(), 8);

    QBuffer png;
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    bitmap.SaveToPng(png, "page-1.png");
    QImage saved = QImage::fromData(png.data(), "png");
    ASSERT_EQ(saved.size(), QSize(8, 4));
    EXPECT_EQ(saved.pixel(3, 2), qRgb(0, 0, 255));
    // A device that cannot be written to has to raise FileError instead of losing the picture
    // silently, and a bitmap without width is refused on construction.
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_THROW(bitmap.SaveToPng(readOnly, "page-1.png"), FileError);
    EXPECT_THROW(Bitmap(0, 10), Exception);
}

} // namespace
} // namespace relata
