// Fonts described at the end of the document, pictures written once and
// shared, and the resources object that names them.

#include "PdfTestSupport.h"

#include "filters/pdf/PDFFormat.h"
#include "core/TextUtils.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/FontMetrics.h"
#include "platform/Graphic.h"
#include "tests/support/DirtyHeap.h"
#include "tests/support/RunLengthBitmap.h"

#include <zlib.h>

#include <algorithm>

namespace relata {
namespace {

using testing::PdfInspector;
using testing::PdfTest;
using testing::newPage;
using testing::runLengthBitmap;
using testing::setFont;
using testing::storageOf;
using Lines = std::vector<std::string>;

void addText(TRLGraphicSurface& page, const std::string& font, std::uint8_t style, const std::string& text = "Total")
{
    // The font is set on the page before the text is placed. Repeated calls put their text at the
    // same spot, which does not matter to tests that look at fonts.
    setFont(page, font, 10, style);
    page.TextRectEx({100, 200, 180, 216}, 100, 200, text, MetaTextAlignmentLeft, MetaTextLayoutTop,
                    TextFlagsDefault);
}

// The lines a TrueType font object and its descriptor must have.
Lines trueTypeLines(int number, int k, int descriptor, const std::string& font, std::uint8_t style,
                    const std::string& baseName)
{
    // The expected numbers come from the metrics of the font found on this machine, so the
    // comparison does not depend on which font file stands behind the name.
    TRLMetaFontMetrics metrics;
    GetFontMetrics(font, style, metrics);
    Lines lines = {std::to_string(number) + " 0 obj <<",
                   "/Type/Font/Subtype/TrueType/Name/F" + std::to_string(k) + "/BaseFont/" + baseName,
                   "/FirstChar " + std::to_string(metrics.FirstChar), "/LastChar " + std::to_string(metrics.LastChar),
                   "/Widths ["};
    std::string line;
    for (int code = metrics.FirstChar; code <= metrics.LastChar; ++code) {
        line += std::to_string(metrics.Widths[code]) + " ";
        // A line holds eighteen widths: with a first character of 32, it ends after code 49, since
        // 49 - 32 = 17. The last character closes a shorter line, and a last line that is exactly
        // full leaves no empty one behind.
        if ((code - metrics.FirstChar) % 18 == 17 || code == metrics.LastChar) {
            lines.push_back(line);
            line.clear();
        }
    }
    const TRLMetaFontDescriptor& d = metrics.FontDescriptor;
    const Rect& box = d.FontBBox;
    // Three values are not copied straight from the metrics. The box is listed as left, bottom,
    // right, top, the italic angle is divided by ten, so -120 would be written as -12, and the
    // descent changes its sign.
    const Lines tail = {
        "]", "/FontDescriptor " + std::to_string(descriptor) + " 0 R", "/Encoding/WinAnsiEncoding", ">> endobj",
        std::to_string(descriptor) + " 0 obj <<", "/Type/FontDescriptor", "/FontName/" + baseName,
        "/Flags " + std::to_string(d.Flags),
        "/FontBBox [ " + std::to_string(box.left) + " " + std::to_string(box.bottom) + " " + std::to_string(box.right)
            + " " + std::to_string(box.top) + " ]",
        "/MissingWidth 0", "/StemV 73", "/StemH 73", "/ItalicAngle " + FormatReal(d.ItalicAngle / 10.0),
        "/CapHeight " + std::to_string(d.CapHeight), "/XHeight " + std::to_string(d.XHeight),
        "/Ascent " + std::to_string(d.Ascent), "/Descent " + std::to_string(-d.Descent),
        "/Leading " + std::to_string(d.Leading), "/MaxWidth " + std::to_string(d.MaxWidth),
        "/AvgWidth " + std::to_string(d.AvgWidth), ">> endobj"};
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// The font object and, for a TrueType font, its descriptor, as one run of lines.
Lines fontLines(const PdfInspector& pdf, int number)
{
    Lines lines = pdf.objectLines(number);
    // A standard font has no /FontDescriptor line, so the list of references stays empty and the
    // font object stands alone.
    const std::vector<int> descriptor = PdfInspector::references(pdf.lineStarting(number, "/FontDescriptor"));
    if (!descriptor.empty()) {
        const Lines more = pdf.objectLines(descriptor[0]);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

TEST_F(PdfTest, FontsAreSharedByNameWithoutCaseAndSplitByStyle)
{
    auto first = newPage();
    addText(*first, "Arial", 0);
    addText(*first, "Arial", fsBold);
    auto second = newPage();
    // The capitals must find the font that the first page registered. The file keeps the spelling
    // seen first, so the base name expected below is "Arial".
    addText(*second, "ARIAL", 0);
    const PdfInspector pdf(write(storageOf({first, second})));
    ASSERT_EQ(pdf.problem(), "");

    EXPECT_EQ(pdf.contentLines(0).at(3), "/F1 10 Tf");
    // One text takes eight content lines, which puts the second font selection at 3 + 8 = 11.
    EXPECT_EQ(pdf.contentLines(0).at(11), "/F2 10 Tf");
    EXPECT_EQ(pdf.contentLines(1).at(3), "/F1 10 Tf");
    // Page 5 6 7, fonts 8 and 9 reserved while its content was written, page 10 11 12, descriptors 13 and 14.
    EXPECT_EQ(pdf.objectCount(), 14);
    // Object 4 holds the resources shared by both pages, so it lists both fonts although the
    // second page uses just one.
    EXPECT_EQ(pdf.objectLines(4), (Lines{"4 0 obj <<", "/ProcSet [ /PDF/Text/ImageB ]", "/Font <<", "/F1 8 0 R",
                                        "/F2 9 0 R", ">>", "/XObject <<", ">>", ">> endobj"}));
    EXPECT_EQ(fontLines(pdf, 8), trueTypeLines(8, 1, 13, "Arial", 0, "Arial"));
    EXPECT_EQ(fontLines(pdf, 9), trueTypeLines(9, 2, 14, "Arial", fsBold, "Arial,Bold"));
    const std::string& bytes = pdf.bytes();
    // Positions in the file do not follow the numbers: a font is followed directly by its
    // descriptor, and the resources come after both pairs. The line end in the search text keeps
    // "4 0 obj" from matching inside "14 0 obj".
    EXPECT_LT(bytes.find("\r\n8 0 obj"), bytes.find("\r\n13 0 obj"));
    EXPECT_LT(bytes.find("\r\n13 0 obj"), bytes.find("\r\n9 0 obj"));
    EXPECT_LT(bytes.find("\r\n14 0 obj"), bytes.find("\r\n4 0 obj"));
}

TEST_F(PdfTest, StandardFontsAreNamedAndOthersDescribedAsTrueType)
{
    struct Case {
        const char* font;
        std::uint8_t style;
        const char* baseName;
        bool standard;
    };
    // Standard fonts keep their name as given, and the bold style adds nothing to it. For the
    // others the spaces go and the style follows after a comma, with bold and italic joined in one
    // word and underline and strikeout as parts of their own.
    const Case cases[] = {
        {"Courier", fsBold, "Courier", true},
        {"helvetica-bold", 0, "helvetica-bold", true},
        {"Times New Roman", 0, "TimesNewRoman", false},
        {"Times New Roman", fsItalic | fsUnderline, "TimesNewRoman,Italic,Underline", false},
        {"Arial", fsBold | fsItalic | fsStrikeOut, "Arial,BoldItalic,StrikeOut", false},
    };
    for (const Case& c : cases) {
        auto page = newPage();
        addText(*page, c.font, c.style);
        const PdfInspector pdf(write(storageOf({page})));
        ASSERT_EQ(pdf.problem(), "") << c.font;
        if (c.standard) {
            EXPECT_EQ(pdf.objectCount(), 8) << c.font << ": no descriptor";
            EXPECT_EQ(pdf.objectLines(8),
                      (Lines{"8 0 obj <<",
                             std::string("/Type/Font/Subtype/Type1/Name/F1/BaseFont/") + c.baseName
                                 + "/Encoding/WinAnsiEncoding",
                             ">> endobj"}))
                << c.font;
        } else {
            // The descriptor takes the next free number, 9, because a page with one font uses the
            // numbers up to 8.
            EXPECT_EQ(fontLines(pdf, 8), trueTypeLines(8, 1, 9, c.font, c.style, c.baseName)) << c.font;
        }
    }
}

// A picture of width x height pixels whose pixel (x, y) has the colour
// (x * 16, y * 100, 255 - x) in red, green, blue.
std::string pictureData(int width, int height)
{
    Bitmap bitmap(width, height);
    Canvas& canvas = bitmap.canvas();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red sits in the lowest byte, green in the second and blue in the third. The parts
            // are not masked, so a picture may be at most 16 pixels wide and 3 high; beyond that x
            // * 16 or y * 100 would spill into the neighbouring colour.
            const Color color = static_cast<Color>(x * 16) | static_cast<Color>(y * 100) << 8
                | static_cast<Color>(255 - x) << 16;
            canvas.brush = CanvasBrush{color, BrushStyle::Solid};
            // The right and bottom edges are exclusive, so this rectangle covers exactly one
            // pixel.
            canvas.FillRect({x, y, x + 1, y + 1});
        }
    }
    return EncodeGraphic(bitmap.ToGraphic().get());
}

std::string pictureHex(int width, int height)
{
    std::string hex;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Six digits stand for one pixel, row by row from the top and without line breaks.
            // Pixel (1, 1), for example, gives 1064FE.
            hex += ByteToHex(static_cast<std::uint8_t>(x * 16)) + ByteToHex(static_cast<std::uint8_t>(y * 100))
                + ByteToHex(static_cast<std::uint8_t>(255 - x));
        }
    }
    return hex;
}

TEST_F(PdfTest, APictureBecomesAHexEncodedImageWrittenOnce)
{
    const std::string data = pictureData(15, 2);
    auto first = newPage();
    first->Draw(96, 96, data, 30, 4, false);
    auto second = newPage();
    // The same data at another place and size must reuse the first image, because the size on the
    // page belongs to the content stream and not to the image.
    second->Draw(0, 0, data, 15, 2, false);
    const PdfInspector pdf(write(storageOf({first, second})));
    ASSERT_EQ(pdf.problem(), "");

    // Length 5 and image 6 before the first page (7 8 9); the second page (10 11 12) has no new picture.
    EXPECT_EQ(pdf.objectCount(), 12);
    EXPECT_EQ(pdf.pages(), (std::vector<int>{7, 10}));
    const Lines image = pdf.objectLines(6);
    // Eleven header lines, three lines of hex and two closing lines; the slices below rely on this
    // count, hence the assertion.
    ASSERT_EQ(image.size(), 16u);
    EXPECT_EQ(Lines(image.begin(), image.begin() + 11),
              (Lines{"6 0 obj <<", "/Type/XObject", "/Subtype/Image", "/Width 15", "/Height 2",
                     "/ColorSpace/DeviceRGB", "/BitsPerComponent 8", "/Length 5 0 R", "/Filter [/ASCIIHexDecode]",
                     ">>", "stream"}));
    const std::string hex = pictureHex(15, 2);
    // Thirty pixels give 180 digits, broken after 84, which is fourteen pixels. The last line
    // keeps 12 digits and the end marker.
    EXPECT_EQ(Lines(image.begin() + 11, image.end()),
              (Lines{hex.substr(0, 84), hex.substr(84, 84), hex.substr(168) + ">", "endstream", "endobj"}));
    EXPECT_EQ(hex.size() - 168, 12u);
    // The length counts the line ends as well: 180 digits, one marker and three line ends of two
    // bytes make 187.
    EXPECT_EQ(pdf.objectLines(5), (Lines{"5 0 obj", "187", "endobj"}));

    // PDF measures upwards from the bottom of the page, so the offset is that of the picture's
    // lower edge: (1123 - 96 - 4) * 0.75 = 767.25. The second matrix scales the unit square of the
    // image to 30 x 4 pixels in points.
    EXPECT_EQ(pdf.contentLines(0), (Lines{"q", "1 0 0 1 72 767.25 cm", "22.5 0 0 3 0 0 cm", "/Image1 Do", "Q"}));
    EXPECT_EQ(pdf.contentLines(1), (Lines{"q", "1 0 0 1 0 840.75 cm", "11.25 0 0 1.5 0 0 cm", "/Image1 Do", "Q"}));
    EXPECT_EQ(pdf.lineStarting(4, "/Image"), "/Image1 6 0 R");
}

TEST_F(PdfTest, PictureEdgeCases)
{
    // Fourteen pixels fill a line: the end marker stands alone.
    auto fourteen = newPage();
    fourteen->Draw(0, 0, pictureData(14, 1), 14, 1, false);
    const PdfInspector full(write(storageOf({fourteen})));
    ASSERT_EQ(full.problem(), "");
    EXPECT_EQ(full.stream(6), pictureHex(14, 1) + "\r\n>\r\n");

    // No picture: no image object and nothing drawn.
    auto none = newPage();
    none->Draw(0, 0, "NIL", 10, 10, false);
    const PdfInspector empty(write(storageOf({none})));
    ASSERT_EQ(empty.problem(), "");
    EXPECT_EQ(empty.objectCount(), 7);
    // Without a picture no numbers are taken ahead of the page, so object 6 is the page's content
    // stream here and not an image.
    EXPECT_EQ(empty.stream(6), "");

    // Two different pictures whose checksums agree still get an image each.
    const std::string red = pictureData(3, 1);
    // The two spaces are room for the search below. They lie behind the encoded picture, which
    // still decodes to a width of 4.
    std::string other = pictureData(4, 1) + "  ";
    // Tries the 65536 values of the last two bytes until the checksums agree. The assertion after
    // the loop also covers the case that the very last value is the match, or that none is.
    for (int tail = 0; tail < 65536 && Crc16(other) != Crc16(red); ++tail) {
        other[other.size() - 2] = static_cast<char>(tail >> 8);
        other[other.size() - 1] = static_cast<char>(tail);
    }
    ASSERT_EQ(Crc16(other), Crc16(red));
    auto both = newPage();
    both->Draw(0, 0, red, 3, 1, false);
    both->Draw(0, 10, other, 4, 1, false);
    const PdfInspector two(write(storageOf({both})));
    ASSERT_EQ(two.problem(), "");
    // A picture takes two numbers, its length and then its image, so the images are objects 6 and
    // 8.
    EXPECT_EQ(two.lineStarting(6, "/Width"), "/Width 3");
    EXPECT_EQ(two.lineStarting(8, "/Width"), "/Width 4");
}

// A few bytes of run-length-encoded bitmap may claim any size. Decoded, a
// picture beyond its page at four times its size shows nothing more and
// would flood the disk with hex: refused, naming the file, object and page.
TEST_F(PdfTest, PicturesLargerThanThePageCanShowAreRefused)
{
    struct Case {
        const char* name;
        int pageWidth;
        int pageHeight;
        int width;
        int height;
        bool refused;
    };
    // The limit is a pixel count, sixteen times that of the page, and not a limit on either side.
    // For 100 x 50 it is 80000: 400 x 200 and 20000 x 4 just reach it, 401 x 200 has 80200. A page
    // of 794 x 1123 allows 14266592, less than the 25000000 of 5000 x 5000.
    const Case cases[] = {
        {"the page at four times", 100, 50, 400, 200, false},
        {"one column more", 100, 50, 401, 200, true},
        {"long and thin", 100, 50, 20000, 4, false},
        {"5000 x 5000 on A4", 794, 1123, 5000, 5000, true},
        {"a 300 dpi scan of A4", 794, 1123, 2480, 3508, false},
    };
    for (const Case& c : cases) {
        auto page = newPage(c.pageWidth, c.pageHeight);
        // This first object shows nothing but is still counted, so the message must speak of
        // object 2.
        page->Draw(0, 0, "NIL", 1, 1, false);
        page->Draw(0, 0, runLengthBitmap(c.width, c.height), c.pageWidth, c.pageHeight, false);
        try {
            const PdfInspector pdf(write(storageOf({page})));
            EXPECT_FALSE(c.refused) << c.name << ": written";
            EXPECT_EQ(pdf.lineStarting(6, "/Width"), "/Width " + std::to_string(c.width)) << c.name;
        } catch (const GraphicError& error) {
            EXPECT_TRUE(c.refused) << c.name << ": " << error.what();
            const std::string expected = path("out.pdf").toStdString() + ": the picture of object 2 on page 1 has "
                + std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels, more than the page can show ("
                + std::to_string(16LL * c.pageWidth * c.pageHeight) + " pixels";
            // Searching backwards from position 0 can match at the start alone, so this tests that
            // the message begins with the expected text, whatever follows it.
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << c.name << ": " << error.what();
        }
    }
}

// A run-length picture whose codes leave most pixels unset is written with
// those pixels as the palette's first colour, the same bytes on every run
// whatever the memory it was decoded into held.
TEST_F(PdfTest, APictureWithPixelsItsCodesSkipIsWrittenTheSameEveryTime)
{
    auto page = newPage();
    page->Draw(0, 0, testing::sparseRunLengthBitmap(), 40, 30, false);
    const auto storage = storageOf({page});
    // Fills heap memory of the picture's size, one byte per pixel, with a known value before each
    // run. A decoder that left skipped pixels unset could pick up the 1 in one run and the 7 in
    // the other, and the files would differ.
    testing::dirtyTheHeap(40 * 30, '\x01');
    const std::string first = write(storage);
    testing::dirtyTheHeap(40 * 30, '\x07');
    const std::string second = write(storage);
    EXPECT_EQ(first, second);

    const PdfInspector pdf(first);
    ASSERT_EQ(pdf.problem(), "");
    ASSERT_EQ(pdf.lineStarting(6, "/Width"), "/Width 40");
    std::string hex = pdf.stream(6);
    // Dropping the line breaks leaves the digits and the end marker, so the text is longer than
    // the expected digits and is compared as far as those reach.
    std::erase_if(hex, [](char c) { return c == '\r' || c == '\n'; });
    const std::string blue = "336699";
    const std::string red = "CC0000";
    std::string expected;
    for (int row = 0; row < 30; ++row) { // top down, the codes' rows bottom up
        for (int x = 0; x < 40; ++x) {
            // The codes count rows from the bottom, so their row 0 is row 29 here and their row 3
            // is row 26.
            const bool set = (row == 29 && x < 5) || (row == 26 && x >= 7 && x < 10);
            expected += set ? red : blue;
        }
    }
    ASSERT_GE(hex.size(), expected.size());
    // The position of the first difference counts digits, and dividing it by six gives the pixel.
    // If nothing differs it equals the full 7200 digits.
    const auto differ = std::mismatch(expected.begin(), expected.end(), hex.begin()).first - expected.begin();
    EXPECT_EQ(differ, static_cast<std::ptrdiff_t>(expected.size()))
        << "pixel " << differ / 6 << " is " << hex.substr(static_cast<std::size_t>(differ / 6 * 6), 6);
}

// Compressed, a picture is deflated with the content streams: its pixels as
// bytes, red, green and blue, which inflate to what the hex spells out.
TEST_F(PdfTest, PicturesAreDeflatedWhenTheContentIs)
{
    const std::string data = pictureData(15, 2);
    auto page = newPage();
    page->Draw(96, 96, data, 30, 4, false);
    page->Draw(0, 200, runLengthBitmap(700, 900), 700, 900, false);
    // The switch has to be set before write, which produces the whole file.
    filter.CompressContentStreams = true;
    const std::string bytes = write(storageOf({page}));
    const PdfInspector pdf(bytes);
    ASSERT_EQ(pdf.problem(), "");

    const auto inflate = [](const std::string& deflated, std::size_t size) {
        // One spare byte lets a stream that is one byte too long show up as a wrong size, instead
        // of failing for lack of room. When decompression fails the result is empty, which the
        // comparisons below report as a mismatch.
        std::string result(size + 1, '\0');
        auto length = static_cast<uLongf>(result.size());
        const int status = uncompress(reinterpret_cast<Bytef*>(result.data()), &length,
                                      reinterpret_cast<const Bytef*>(deflated.data()), static_cast<uLong>(deflated.size()));
        result.resize(status == Z_OK ? length : 0);
        return result;
    };
    std::string rgb;
    const std::string hex = pictureHex(15, 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        rgb += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const Lines image = pdf.objectLines(6);
    EXPECT_EQ(Lines(image.begin(), image.begin() + 11),
              (Lines{"6 0 obj <<", "/Type/XObject", "/Subtype/Image", "/Width 15", "/Height 2", "/ColorSpace/DeviceRGB",
                     "/BitsPerComponent 8", "/Length 5 0 R", "/Filter /FlateDecode", ">>", "stream"}));
    EXPECT_EQ(inflate(pdf.stream(6), rgb.size()), rgb);
    // The length object must hold the deflated size, not the 90 bytes of the pixels.
    EXPECT_EQ(pdf.objectLines(5), (Lines{"5 0 obj", std::to_string(pdf.stream(6).size()), "endobj"}));

    // 630,000 pixels of one colour: 3.8 MB of hex, a few kilobytes deflated
    EXPECT_EQ(pdf.lineStarting(8, "/Filter"), "/Filter /FlateDecode");
    EXPECT_EQ(inflate(pdf.stream(8), 700 * 900 * 3).size(), 700u * 900 * 3);
    // The limit applies to the whole file, both pictures and the page structure included, so a
    // picture written without compression would exceed it by far.
    EXPECT_LT(bytes.size(), 20000u);
    const testing::ToolRun qpdf = testing::runTool("qpdf", {"--check", path("out.pdf")});
    // The skip comes after the checks of the file's own structure, so those still run on a machine
    // without the tool.
    if (!qpdf.found)
        GTEST_SKIP() << "qpdf is needed; scripts/setup.sh installs it";
    EXPECT_EQ(qpdf.exitCode, 0) << qpdf.out << qpdf.err;
    EXPECT_EQ(qpdf.out.find("WARNING"), std::string::npos) << qpdf.out;
}

} // namespace
} // namespace relata
