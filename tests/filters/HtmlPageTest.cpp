// The lines the web page writer makes for pages and their objects.

#include "HtmlTestSupport.h"

#include "filters/html/HTMLFormat.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace relata {
namespace {

using testing::HtmlTest;
using testing::newPage;
using testing::setFont;
using testing::storageOf;

TEST(HtmlFormat, EscapesMarkupAndTheUpperHalfOfLatin1)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Pre\xE7o < 10 & > 5", "Pre&ccedil;o &lt; 10 &amp; &gt; 5"},
        {"\xA0\xA1\xBF\xC0\xC6\xD7\xDF\xF7\xFF", "&nbsp;&iexcl;&iquest;&Agrave;&AElig;&times;&szlig;&divide;&yuml;"},
        {"\"quoted\" 'single' \x80 \x9F", "\"quoted\" 'single' \x80 \x9F"}, // unchanged
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeHtmlText(c.text), c.expected) << c.text;
    // A byte counts as escaped if more than one character comes out. The 99 are the three markup
    // characters &, < and > and the 96 bytes from 0xA0 to 0xFF.
    int escaped = 0;
    for (int byte = 0; byte < 256; ++byte)
        escaped += EscapeHtmlText(std::string(1, static_cast<char>(byte))).size() > 1;
    EXPECT_EQ(escaped, 99);
}

TEST(HtmlFormat, PageFileNamesAndLinkTargets)
{
    struct Case {
        QString fileName;
        int index;
        QString pageFile;
        std::string link;
    };
    // The number goes in front of the last dot of the name, so index 12 turns lista.v2.html into
    // lista.v212.html. A dot in the folder does not count: /out.d/lista has no extension and gets
    // its number at the end. The link drops the folder and percent-encodes the name as UTF-8, so a
    // quote in it cannot end the href.
    const Case cases[] = {
        {"/out/lista.htm", 0, "/out/lista.htm", "lista.htm"},
        {"/out/lista.htm", 1, "/out/lista1.htm", "lista1.htm"},
        {"/out/lista.v2.html", 12, "/out/lista.v212.html", "lista.v212.html"},
        {"/out.d/lista", 2, "/out.d/lista2", "lista2"},
        {"lista de pre\u00E7os\".htm", 3, "lista de pre\u00E7os\"3.htm", "lista%20de%20pre%C3%A7os%223.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlPageFileName(c.fileName, c.index), c.pageFile) << c.fileName.toStdString() << " " << c.index;
        EXPECT_EQ(HtmlLinkTarget(c.pageFile), c.link) << c.pageFile.toStdString();
    }
}

TEST(HtmlFormat, TheNavigationBarListsAtMostTwentyPagesAroundTheCurrentOne)
{
    struct Case {
        int current;
        int count;
        NavigationRun expected;
    };
    // Pages count from 0 and the end is exclusive. Page 24 of 40 gives 14 to 34, ten before it and
    // nine after. Near the end the run is moved back to keep its twenty pages, so page 39 gives 20
    // to 40. A single page gives an empty run.
    const Case cases[] = {
        {0, 1, {0, 0}},   {0, 3, {0, 3}},    {2, 3, {2 - 2, 3}}, {0, 20, {0, 20}}, {19, 20, {0, 20}},
        {0, 40, {0, 20}}, {24, 40, {14, 34}}, {39, 40, {20, 40}}, {20, 21, {1, 21}},
    };
    for (const Case& c : cases) {
        const NavigationRun run = NavigationPages(c.current, c.count);
        EXPECT_EQ(run, c.expected) << "page " << c.current + 1 << " of " << c.count;
        // The current page has to lie inside its own run; a single page is exempt because its run
        // is empty.
        EXPECT_TRUE((run.first <= c.current && c.current < run.end) || c.count == 1);
    }
}

} // namespace
} // namespace relata

namespace relata {
namespace {

using testing::HtmlTest;
using testing::newPage;
using testing::setFont;
using testing::splitLines;
using testing::storageOf;

// The lines from the start of a file to the opened body. The print rule belongs to the CSS2 style,
// so pass false for a page file of the old style. The classes have to come in the order in which
// the filter met the fonts.
std::vector<std::string> fileHead(const std::vector<std::string>& fontClasses, bool css2 = true)
{
    std::vector<std::string> lines = {
        "<html>", "", "<head>", R"(<meta http-equiv="Content-Type" content="text/html" charset="iso-8859-1">)",
        R"(<meta name="GENERATOR" content="Relata 0.6">)", "<style>"};
    if (css2)
        lines.insert(lines.end(), {"@media print", "{", ".nonprintable {display:none;}", "}"});
    lines.insert(lines.end(), fontClasses.begin(), fontClasses.end());
    lines.insert(lines.end(), {"</style>", "</head>", "", "<body>", ""});
    return lines;
}

const std::vector<std::string> kFileTail = {"</body>", "", "</html>"};
// The size is that of newPage without arguments; a page made with another size needs another line.
const std::string kPageDiv = R"(<div style="position:relative;width:794px;height:1123px;background-color:#FFFFFF;">)";
const std::string kPageBreak = R"(<div style="position:relative; page-break-after:always"><br></div>)";

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// What a text, measured as the writer measures it, is wide.
int measured(const std::string& fontName, int size, std::uint8_t style, const std::string& text)
{
    // Text width depends on the fonts of the machine, so the expected positions are computed from
    // it and not written down as numbers. The one-pixel bitmap is there for its canvas alone.
    Bitmap bitmap(1, 1);
    bitmap.canvas().font.name = fontName;
    bitmap.canvas().font.style = style;
    bitmap.canvas().font.setSize(size);
    return bitmap.canvas().TextWidth(text);
}

TEST_F(HtmlTest, OnePageOfEveryKindOfObjectInOneFile)
{
    auto page = newPage();
    setFont(*page, "Arial", 8);
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    page->TextRectEx({38, 90, 300, 101}, 38, 90, "Pre\xE7o < 10 & > 5", 1, 1, 4);
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Solid});
    // Bold and underline become tags around the text, while the red colour makes a new class, f1,
    // next to the black Arial 8 of f0.
    setFont(*page, "Arial", 8, fsBold | fsUnderline, clRed);
    // Alignment 2 is to the right, so the text starts at 756 less its width. The solid brush adds
    // a background div the size of the box, 156 x 11, in front of it.
    page->TextRectEx({600, 90, 756, 101}, 600, 90, "1.234,50", 2, 1, 4);
    setFont(*page, "Times New Roman", 14, fsItalic | fsStrikeOut);
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    // Alignment 3 centres between 100 and 700, which puts the left edge at (800 - width) / 2.
    page->TextRectEx({100, 30, 700, 54}, 100, 30, "Lista", 3, 1, 4);
    auto& line = TRLLineObject::Create(*page);
    line.BoundsRect = {10, 50, 301, 51};
    line.FromPoint = {10, 50};
    line.ToPoint = {301, 50};
    line.Pen.Color = {0x12, 0x34, 0x56};
    auto& rectangle = TRLRectangleObject::Create(*page);
    rectangle.BoundsRect = {30, 20, 764, 340};
    rectangle.Brush.Color = {0xEA, 0xEA, 0xEA};
    auto& pixel = TRLPixelObject::Create(*page);
    pixel.BoundsRect = {5, 6, 6, 7};
    pixel.Color = {0, 0, 255};
    // Canvas colours hold red in the lowest byte, so 0xC0FFEE is written as #EEFFC0.
    page->SetBrush(CanvasBrush{0xC0FFEE, BrushStyle::Solid});
    page->FillRect({40, 120, 80, 130});
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    page->FillRect({40, 140, 80, 150}); // a clear fill writes nothing
    // Inside a band's clip rect: a box that reaches out of it is clipped.
    page->SetClipRect({38, 200, 400, 220});
    setFont(*page, "Arial", 8);
    // Clip values count from the object's own corner, in the order top, right, bottom, left. The
    // clip rect ends at 400 and 220 and the box starts at 300 and 210, which leaves 100 to the
    // right and 10 down.
    page->TextRectEx({300, 210, 500, 230}, 300, 210, "cut", 1, 1, 4);
    page->TextRectEx({30, 205, 600, 215}, 30, 205, "free", 2, 1, 5); // unclipped: from its origin
    auto& cutLine = TRLLineObject::Create(*page);
    // Reaches out on both sides, from 20 to 420 against a clip of 38 to 400, so 18 pixels go on
    // the left and the visible part ends at 380.
    cutLine.BoundsRect = {20, 215, 420, 216};
    page->ResetClipRect();
    page->TextRectEx({500, 500, 600, 510}, 500, 500, "after reset", 1, 1, 4);

    const int priceWidth = measured("Arial", 8, fsBold | fsUnderline, "1.234,50");
    const int titleWidth = measured("Times New Roman", 14, fsItalic | fsStrikeOut, "Lista");
    // The doubled semicolon marks the place of the clip rule when an object has none: the clipped
    // line has clip:rect there and a single semicolon after it. Objects come in the order in which
    // they were put on the page.
    const std::vector<std::string> expected = joined({
        fileHead({R"(font.f0 {font-family:"Arial"; font-size:8pt; color:#000000})",
                  R"(font.f1 {font-family:"Arial"; font-size:8pt; color:#FF0000})",
                  R"(font.f2 {font-family:"Times New Roman"; font-size:14pt; color:#000000})"}),
        {kPageDiv,
         R"(<div style="position:absolute;left:38px;top:90px;"><font class="f0">Pre&ccedil;o &lt; 10 &amp; &gt; 5</font></div>)",
         R"(<div style="position:absolute;left:600px;top:90px;width:156px;height:11px;;background-color:#FFFFFF;"></div>)"
         R"(<div style="position:absolute;left:)" + std::to_string(756 - priceWidth)
             + R"(px;top:90px;"><font class="f1"><b><u>1.234,50</u></b></font></div>)",
         R"(<div style="position:absolute;left:)" + std::to_string((800 - titleWidth) / 2)
             + R"(px;top:30px;"><font class="f2"><i><strike>Lista</strike></i></font></div>)",
         R"(<hr style="position:absolute;left:10px;top:50px;width:291px;height:1px;;color:#123456;">)",
         R"(<hr style="position:absolute;left:30px;top:20px;width:734px;height:320px;;color:#EAEAEA;">)",
         R"(<hr style="position:absolute;left:5px;top:6px;width:1px;height:1px;;color:#0000FF;">)",
         R"(<div style="position:absolute;left:40px;top:120px;width:40px;height:10px;;background-color:#EEFFC0"></div>)",
         R"~(<div style="position:absolute;left:300px;top:210px;clip:rect(0px 100px 10px 0px)"><font class="f0">cut</font></div>)~",
         R"~(<div style="position:absolute;left:30px;top:205px;clip:rect(0px 370px 15px 8px)"><font class="f0">free</font></div>)~",
         R"~(<hr style="position:absolute;left:20px;top:215px;width:400px;height:1px;clip:rect(0px 380px 1px 18px);color:#000000;">)~",
         R"(<div style="position:absolute;left:500px;top:500px;"><font class="f0">after reset</font></div>)",
         "</div>", ""},
        kFileTail,
    });
    // Compares the whole file, so a line too many, too few or out of order fails the test.
    EXPECT_EQ(write(storageOf({page})), expected);
    EXPECT_EQ(outputFiles(), QStringList{"lista.htm"});
}

TEST_F(HtmlTest, ATextLaidOutAtTheBottomOrCentreOfItsBoxStandsThere)
{
    auto page = newPage();
    setFont(*page, "Arial", 10);
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    // The argument after the alignment places the text vertically: 3 centres it in the box and 2
    // sets it on the bottom, while the origin passed in is the top of the box both times.
    page->TextRectEx({40, 100, 300, 160}, 40, 100, "centre", 1, 3, 4);
    page->TextRectEx({40, 200, 300, 260}, 40, 200, "bottom", 1, 2, 4);
    Bitmap bitmap(1, 1);
    bitmap.canvas().font.name = "Arial";
    bitmap.canvas().font.setSize(10);
    // The height depends on the machine's fonts as well, so it is measured with the font the page
    // uses. A height of 16, for example, gives a top of 122 for the centred text and 244 for the
    // one at the bottom.
    const int height = bitmap.canvas().TextHeight("x");
    const auto lines = write(storageOf({page}));
    const std::string centre = R"(<div style="position:absolute;left:40px;top:)" + std::to_string((100 + 160 - height) / 2)
        + R"(px;"><font class="f0">centre</font></div>)";
    const std::string bottom = R"(<div style="position:absolute;left:40px;top:)" + std::to_string(260 - height)
        + R"(px;"><font class="f0">bottom</font></div>)";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), centre), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), bottom), 1);
}

} // namespace
} // namespace relata
