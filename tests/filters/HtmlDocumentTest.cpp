// Whole documents of the web page writer: files, heads and tails, page
// breaks, navigation bars, shared pictures, font classes across documents,
// and runs that fail.

#include "HtmlTestSupport.h"

#include "filters/FilterProgress.h"
#include "filters/FilterRegistry.h"
#include "core/LocaleTexts.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "core/Exception.h"
#include "platform/Graphic.h"
#include "tests/support/DirtyHeap.h"
#include "tests/support/RunLengthBitmap.h"

#include <QImage>

#include <algorithm>

namespace relata {
namespace {

using testing::CancelOnFirstStep;
using testing::HtmlTest;
using testing::newPage;
using testing::readFile;
using testing::runLengthBitmap;
using testing::runTool;
using testing::setFont;
using testing::splitLines;
using testing::storageOf;
using testing::ToolRun;

// Output is compared line by line and byte for byte, so this has to equal the writer's break line
// down to its spaces.
const std::string kPageBreak = R"(<div style="position:relative; page-break-after:always"><br></div>)";

// Pages with one text each, "page n".
std::shared_ptr<TRLGraphicStorage> numberedPages(int count)
{
    std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
    for (int n = 1; n <= count; ++n) {
        auto page = newPage();
        setFont(*page, "Arial", 8);
        // A clear brush keeps the text's line bare. With a solid one the writer puts a background
        // div in front of the text on the same line, and pageText would then match nothing.
        page->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
        page->TextRectEx({38, 30, 300, 41}, 38, 30, "page " + std::to_string(n), 1, 1, 4);
        pages.push_back(page);
    }
    return storageOf(pages);
}

// The line that page n of numberedPages turns into. Left 38 and top 30 are the text's origin
// there, and f0 holds as long as black Arial 8 is the first font the filter has met.
std::string pageText(int n)
{
    return R"(<div style="position:absolute;left:38px;top:30px;"><font class="f0">page )" + std::to_string(n)
        + "</font></div>";
}

// Counts lines equal to the given one as a whole; a line that merely contains it does not count.
long count(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

// The lines from the last page block's end to the file's end.
std::vector<std::string> afterLastPage(const std::vector<std::string>& lines)
{
    auto end = lines.rbegin();
    // Walks back from the end to a "</div>" that closes a page. The navigation bar ends in
    // "</div>" too, but directly after "</table>", so that one is passed over. The test against
    // rend() has to come before the read of the line ahead.
    while (end != lines.rend() && !(*end == "</div>" && end + 1 != lines.rend() && *(end + 1) != "</table>"))
        ++end;
    // base() points one element behind the one the reverse iterator stands on, so the result
    // starts after the "</div>" itself. If no page end is found, the result is the whole file.
    return {end.base(), lines.end()};
}

// Sets no style: it relies on dsCSS2 being the filter's default, which the test of names and
// extensions further down checks.
TEST_F(HtmlTest, Css2PutsEveryPageIntoOneFileWithBreaksBetweenThem)
{
    struct Case {
        int pages;
        long breaks;
    };
    // Breaks stand between pages, so n pages have n - 1 of them: none for one page, two for three.
    for (const Case c : {Case{1, 0}, Case{3, 2}}) {
        const auto lines = write(numberedPages(c.pages));
        EXPECT_EQ(count(lines, "<html>"), 1) << c.pages;
        EXPECT_EQ(count(lines, "</html>"), 1) << c.pages;
        EXPECT_EQ(count(lines, kPageBreak), c.breaks) << c.pages;
        EXPECT_EQ(outputFiles(), QStringList{"lista.htm"}) << c.pages;
        EXPECT_EQ(afterLastPage(lines), (std::vector<std::string>{"", "</body>", "", "</html>"})) << c.pages;
    }
    // Between two pages: the end of one, the break, and the next.
    const auto lines = write(numberedPages(3));
    const auto first = std::find(lines.begin(), lines.end(), pageText(1));
    ASSERT_NE(first, lines.end());
    // These eight lines reach from the text of page 1 to the end of page 2. The div of page 1 is
    // closed before the break, so the break lies between the page divs and not inside one.
    EXPECT_EQ(std::vector<std::string>(first, first + 8),
              (std::vector<std::string>{pageText(1), "</div>", "", kPageBreak, "",
                                        R"(<div style="position:relative;width:794px;height:1123px;background-color:#FFFFFF;">)",
                                        pageText(2), "</div>"}));
}

// In the old style page n goes to the file with index n - 1, and index 0 adds no number to the
// name: page 1 is lista.htm and page 3 is lista2.htm.
TEST_F(HtmlTest, OldStyleGivesEachPageAFileWithANavigationBar)
{
    filter.DocumentStyle = dsOldStyle;
    // Puts the expected cells between the fixed lines of the bar and the end of the file. Without
    // cells the table cell is still written, just empty.
    const auto bar = [](std::vector<std::string> cells) {
        std::vector<std::string> lines = {"", R"(<div style="width:794px; height:20px">)", R"(<table width="100%" height="100%">)",
                                          "<tr>", R"(<td align="center">)"};
        lines.insert(lines.end(), cells.begin(), cells.end());
        lines.insert(lines.end(), {"</td>", "</tr>", "</table>", "</div>", "</body>", "", "</html>"});
        return lines;
    };
    // One page: a bar with neither links nor numbers.
    EXPECT_EQ(afterLastPage(write(numberedPages(1))), bar({}));
    EXPECT_EQ(outputFiles(), QStringList{"lista.htm"});

    const auto firstLines = write(numberedPages(3));
    EXPECT_EQ(outputFiles(), (QStringList{"lista.htm", "lista1.htm", "lista2.htm"}));
    struct Case {
        QString file;
        int page;
        std::vector<std::string> cells;
    };
    // The cells run first, previous, page numbers, next, last. The current page is a plain number,
    // page 1 has no links back and page 3 none forward. On page 2 both "first" and "previous" lead
    // to lista.htm, and both are still written.
    const Case cases[] = {
        {"lista.htm", 1,
         {"1", R"(<a href="lista1.htm">2</a>)", R"(<a href="lista2.htm">3</a>)", R"(<a href="lista1.htm">&gt;</a>)",
          R"(<a href="lista2.htm">&gt;|</a>)"}},
        {"lista1.htm", 2,
         {R"(<a href="lista.htm">|&lt;</a>)", R"(<a href="lista.htm">&lt;</a>)", R"(<a href="lista.htm">1</a>)", "2",
          R"(<a href="lista2.htm">3</a>)", R"(<a href="lista2.htm">&gt;</a>)", R"(<a href="lista2.htm">&gt;|</a>)"}},
        {"lista2.htm", 3,
         {R"(<a href="lista.htm">|&lt;</a>)", R"(<a href="lista1.htm">&lt;</a>)", R"(<a href="lista.htm">1</a>)",
          R"(<a href="lista1.htm">2</a>)", "3"}},
    };
    for (const Case& c : cases) {
        const auto lines = splitLines(readFile(path(c.file)));
        EXPECT_EQ(count(lines, "<html>"), 1) << c.page;
        EXPECT_EQ(count(lines, pageText(c.page)), 1) << c.page;
        EXPECT_EQ(count(lines, kPageBreak), 0) << c.page;
        EXPECT_EQ(afterLastPage(lines), bar(c.cells)) << c.page;
        // The head of a page file: no print rule.
        EXPECT_EQ(count(lines, "@media print"), 0) << c.page;
    }
    // Holds write to returning the first page's file when a document makes several.
    EXPECT_EQ(firstLines, splitLines(readFile(path("lista.htm"))));

    // Page 25 of 40 lists pages 15 to 34.
    write(numberedPages(40));
    const auto lines = afterLastPage(splitLines(readFile(path("lista24.htm"))));
    // Page 25 has index 24, so its own file is lista24.htm, the previous page is in lista23.htm,
    // the next in lista25.htm, and the last, page 40, in lista39.htm.
    std::vector<std::string> cells = {R"(<a href="lista.htm">|&lt;</a>)", R"(<a href="lista23.htm">&lt;</a>)"};
    for (int n = 15; n <= 34; ++n)
        cells.push_back(n == 25 ? "25" : "<a href=\"lista" + std::to_string(n - 1) + ".htm\">" + std::to_string(n) + "</a>");
    cells.insert(cells.end(), {R"(<a href="lista25.htm">&gt;</a>)", R"(<a href="lista39.htm">&gt;|</a>)"});
    EXPECT_EQ(lines, bar(cells));
}

// The filter keeps its font classes from one document to the next, so the order of the two writes
// matters. The first makes Arial 8 class f0; the second document lists it ahead of f1, although
// its own first text is in Times New Roman.
TEST_F(HtmlTest, TheTitleAndTheFontClassesOfEarlierDocumentsStandInTheHead)
{
    auto first = numberedPages(1);
    write(first);
    auto second = newPage();
    second->SetBrush(CanvasBrush{clWhite, BrushStyle::Clear});
    // Bold leaves no trace in the class: the rule expected for f1 has the font's name, size and
    // colour alone.
    setFont(*second, "Times New Roman", 12, fsBold, clBlue);
    second->TextRectEx({38, 30, 300, 41}, 38, 30, "x", 1, 1, 4);
    setFont(*second, "ARIAL", 8); // the same class as Arial
    second->TextRectEx({38, 50, 300, 61}, 38, 50, "y", 1, 1, 4);
    auto storage = storageOf({second});
    // In a title "<" is escaped, while ">" and the \xE7 byte pass unchanged; in page text all
    // three are replaced. Escaping "<" is what keeps a "</title>" inside the text from ending the
    // element early.
    storage->SetTitle("Lista de Pre\xE7os </title><script>");
    const auto lines = write(storage, "second.htm");
    const auto style = std::find(lines.begin(), lines.end(), "<style>");
    ASSERT_NE(style, lines.end());
    EXPECT_EQ(*(style - 1), "<title>Lista de Pre\xE7os &lt;/title>&lt;script></title>");
    // The print rule takes four lines after "<style>", so the font classes start five lines on
    // from it.
    EXPECT_EQ(std::vector<std::string>(style + 5, style + 8),
              (std::vector<std::string>{R"(font.f0 {font-family:"Arial"; font-size:8pt; color:#000000})",
                                        R"(font.f1 {font-family:"Times New Roman"; font-size:12pt; color:#0000FF})",
                                        "</style>"}));
    EXPECT_EQ(count(lines, R"(<div style="position:absolute;left:38px;top:50px;"><font class="f0">y</font></div>)"), 1);
}

// Pictures are shared by what they show, not by where they stand. The ellipses at left 100 and 300
// are both 60 x 40 and use lista-img1.bmp; the 40 x 40 ellipse gets lista-img2.bmp and the polygon
// lista-img3.bmp.
TEST_F(HtmlTest, EqualShapesShareOnePictureFile)
{
    auto page = newPage();
    for (const int left : {100, 300}) {
        auto& ellipse = TRLEllipseObject::Create(*page);
        ellipse.BoundsRect = {left, 100, left + 60, 140};
        ellipse.Brush.Color = {255, 255, 0};
    }
    auto& other = TRLEllipseObject::Create(*page);
    other.BoundsRect = {500, 100, 540, 140};
    auto& polygon = TRLPolygonObject::Create(*page);
    polygon.Points = {{10, 200}, {50, 200}, {30, 230}};
    polygon.BoundsRect = {9, 199, 51, 231};
    auto& empty = TRLPolylineObject::Create(*page); // no area: nothing
    empty.BoundsRect = {10, 10, 10, 40};
    const auto lines = write(storageOf({page}));
    EXPECT_EQ(outputFiles(), (QStringList{"lista-img1.bmp", "lista-img2.bmp", "lista-img3.bmp", "lista.htm"}));
    EXPECT_EQ(count(lines, R"(<div style="position:absolute;left:100px;top:100px;width:60px;height:40px;">)"
                           R"(<img src="lista-img1.bmp" width=60 height=40></div>)"),
              1);
    EXPECT_EQ(count(lines, R"(<div style="position:absolute;left:300px;top:100px;width:60px;height:40px;">)"
                           R"(<img src="lista-img1.bmp" width=60 height=40></div>)"),
              1);
    EXPECT_EQ(count(lines, R"(<div style="position:absolute;left:500px;top:100px;width:40px;height:40px;">)"
                           R"(<img src="lista-img2.bmp" width=40 height=40></div>)"),
              1);
    const auto picture = Graphic::LoadFromFile(path("lista-img1.bmp"));
    EXPECT_EQ(picture->width(), 60);
    Bitmap bitmap(60, 40);
    bitmap.canvas().StretchDraw({0, 0, 60, 40}, *picture);
    // Color holds red in its lowest byte, so yellow, which is full red and green without blue,
    // reads 0x00FFFF. The corner checked next lies outside the ellipse and has to stay white.
    EXPECT_EQ(bitmap.Pixel(30, 20), Color{0x00FFFF}) << "the ellipse's yellow brush";
    EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);
}

// A shape's picture is a new 32-bit bitmap saved in its own format: 32 bits
// a pixel, uncompressed, the fourth byte zero.
TEST_F(HtmlTest, ShapePicturesAre32BitBitmaps)
{
    auto page = newPage();
    auto& ellipse = TRLEllipseObject::Create(*page);
    ellipse.BoundsRect = {100, 100, 160, 140};
    ellipse.Brush.Color = {255, 255, 0};
    write(storageOf({page}));
    const std::string file = readFile(path("lista-img1.bmp"));
    // The pixels follow 54 bytes of headers, 14 for the file and 40 for the bitmap, so the size is
    // 54 + 9600 = 9654. Rows of 32-bit pixels need no padding.
    ASSERT_EQ(file.size(), 54u + 60 * 40 * 4);
    // In a bitmap file the bits per pixel stand at offset 28 and the compression follows directly,
    // so two reads in a row fetch both.
    ByteReader header(std::string_view(file).substr(28));
    EXPECT_EQ(header.readUInt16(), 32) << "bits per pixel";
    EXPECT_EQ(header.readUInt32(), 0u) << "uncompressed";
    // the middle of the ellipse, row 20 of 40 from the bottom: yellow, then the zero byte
    const std::size_t middle = 54 + (19 * 60 + 30) * 4;
    // Row 19 and column 30, counted from zero, lie at 54 + 1170 * 4 = 4734. The length 4 is passed
    // because the literal starts with a zero byte and would otherwise give an empty string.
    EXPECT_EQ(file.substr(middle, 4), std::string("\x00\xFF\xFF\x00", 4));
}

// A shape's picture, or a picture, beyond the page at four times its size
// shows nothing more: a few bytes of page file would otherwise make hundreds
// of megabytes of bitmaps. Refused, naming the file, the object and the page.
TEST_F(HtmlTest, ShapesAndPicturesLargerThanThePageCanShowAreRefused)
{
    struct Case {
        const char* name;
        Rect bounds;
        bool picture;
        const char* refusal; // none: written
    };
    // On a page of 100 x 50 the limit is 400 x 200, or 80000 pixels, and that size is still
    // written. One row more (400 x 201) or one column more (401 x 200) is refused. The shape from
    // -2000000000 to 2000000000 is wider than a 32-bit integer can hold, and the message still has
    // to give its true width.
    const Case cases[] = {
        {"shape of the page at four times", {0, 0, 400, 200}, false, nullptr},
        {"shape one row more", {-10, -10, 390, 191}, false, "the shape of object 1 on page 1 would need a picture of 400 x 201 pixels"},
        {"shape as wide as 32 bits allow", {-2000000000, 0, 2000000000, 2}, false,
         "the shape of object 1 on page 1 would need a picture of 4000000000 x 2 pixels"},
        {"picture of the page at four times", {0, 0, 400, 200}, true, nullptr},
        {"picture one column more", {0, 0, 401, 200}, true, "the picture of object 1 on page 1 has 401 x 200 pixels"},
    };
    for (const Case& c : cases) {
        auto page = newPage(100, 50);
        if (c.picture) {
            // The picture is drawn into 100 x 50 whatever its own size, so the refusal depends on
            // the pixels it holds and not on the area it covers.
            page->Draw(0, 0, runLengthBitmap(c.bounds.right - c.bounds.left, c.bounds.bottom - c.bounds.top), 100, 50,
                       false);
        } else {
            auto& ellipse = TRLEllipseObject::Create(*page);
            ellipse.BoundsRect = c.bounds;
        }
        try {
            write(storageOf({page}));
            // Getting here means nothing was thrown, so the case has to be one without a refusal.
            EXPECT_EQ(c.refusal, nullptr) << c.name << ": written";
            EXPECT_TRUE(QFileInfo::exists(path("lista-img1.bmp"))) << c.name;
        } catch (const GraphicError& error) {
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << error.what();
            // rfind from position 0 can match at the start alone, so the message has to begin with
            // the page file's path followed by the refusal. The limit may stand anywhere after
            // that.
            EXPECT_EQ(std::string(error.what()).rfind(path("lista.htm").toStdString() + ": " + c.refusal, 0), 0u)
                << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("(80000 pixels"), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

// A run-length picture whose codes leave most pixels unset gives the same
// page and picture file on every run, whatever the memory it was decoded
// into held.
TEST_F(HtmlTest, APictureWithPixelsItsCodesSkipIsWrittenTheSameEveryTime)
{
    auto page = newPage();
    page->Draw(0, 0, testing::sparseRunLengthBitmap(), 40, 30, false);
    const auto storage = storageOf({page});
    std::vector<std::string> runs[2];
    for (const char fill : {'\x01', '\x07'}) {
        // Has to come right before write, since the memory the picture is then decoded into is
        // what should hold the fill byte: 1 for the first run, 7 for the second.
        testing::dirtyTheHeap(40 * 30, fill);
        write(storage);
        std::vector<std::string>& files = runs[fill == '\x01' ? 0 : 1];
        for (const QString& name : outputFiles())
            files.push_back(name.toStdString() + ": " + readFile(path(name)));
    }
    ASSERT_EQ(outputFiles(), (QStringList{"lista-img1.bmp", "lista.htm"}));
    EXPECT_EQ(runs[0], runs[1]);
    // DecodeGraphic takes a kind tag followed by the file's bytes, so "BMP" is put in front of
    // what was read.
    const std::unique_ptr<Graphic> picture = DecodeGraphic("BMP" + readFile(path("lista-img1.bmp")));
    ASSERT_NE(picture, nullptr);
    // QImage::pixel returns alpha in the top byte, and the mask removes it. Rows count from the
    // top, so 29 is the bottom row of the 30.
    EXPECT_EQ(picture->image().pixel(0, 29) & 0xFFFFFF, 0xCC0000u);
    EXPECT_EQ(picture->image().pixel(5, 29) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(picture->image().pixel(20, 10) & 0xFFFFFF, 0x336699u);
}

// Shapes of the same size that differ in anything drawn (points, pen, brush,
// kind) are pictures of their own; a shape met again in a later document is
// stored again there.
TEST_F(HtmlTest, ShapesOfOneSizeThatDrawDifferentlyKeepTheirOwnPictures)
{
    auto page = newPage();
    const TRLMetaPointArray triangle{{10, 200}, {50, 200}, {30, 230}};
    const Rect bounds{9, 199, 51, 231};
    auto& polygon = TRLPolygonObject::Create(*page);
    polygon.Points = triangle;
    polygon.BoundsRect = bounds;
    // The next four shapes differ from the first polygon in one thing at a time: points, pen
    // colour, brush colour, kind. Their bounds are equal, so size cannot be what tells the
    // pictures apart.
    auto& flipped = TRLPolygonObject::Create(*page);
    flipped.Points = {{10, 230}, {50, 230}, {30, 200}};
    flipped.BoundsRect = bounds;
    auto& red = TRLPolygonObject::Create(*page);
    red.Points = triangle;
    red.BoundsRect = bounds;
    red.Pen.Color = {255, 0, 0};
    auto& yellow = TRLPolygonObject::Create(*page);
    yellow.Points = triangle;
    yellow.BoundsRect = bounds;
    yellow.Brush.Color = {255, 255, 0};
    auto& open = TRLPolylineObject::Create(*page);
    open.Points = triangle;
    open.BoundsRect = bounds;
    // Equal to the first polygon in everything, so it refers to that one's picture and no sixth
    // file is made.
    auto& again = TRLPolygonObject::Create(*page);
    again.Points = triangle;
    again.BoundsRect = bounds;
    for (const QString name : {"lista.htm", "outra.htm"}) {
        const auto lines = write(storageOf({page}), name);
        const std::string stem = name.chopped(4).toStdString();
        std::vector<std::string> sources;
        for (const std::string& line : lines) {
            if (const auto at = line.find("<img src=\""); at != std::string::npos)
                sources.push_back(line.substr(at + 10, line.find('"', at + 10) - at - 10));
        }
        std::vector<std::string> expected;
        // Numbering starts at 1 again for the second document, under that document's name.
        // Pictures are not carried over between documents as font classes are.
        for (const char* number : {"1", "2", "3", "4", "5", "1"})
            expected.push_back(stem + "-img" + number + ".bmp");
        EXPECT_EQ(sources, expected) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path(QString::fromStdString(stem) + "-img5.bmp"))) << name.toStdString();
    }
}

TEST_F(HtmlTest, TheApplicationCanStorePicturesItself)
{
    auto page = newPage();
    Bitmap logo(20, 10);
    page->Draw(40, 30, EncodeGraphic(logo.ToGraphic().get()), 20, 10, false);
    // The proposed name must still be the first one after the run, so this entry must not reach
    // the handler as a second picture.
    page->Draw(40, 60, "NIL", 20, 10, false);
    struct Case {
        bool saved;
        std::string expected;
    };
    // When the handler reports the picture as saved, the page refers to its file name without the
    // folder: "/elsewhere/logo.bmp" becomes "logo.bmp". When it reports false, the page gets no
    // img element.
    for (const Case& c : {Case{true, R"(<img src="logo.bmp" width=20 height=10>)"}, Case{false, ""}}) {
        QString proposed;
        // fileName and saved are references and work both ways: the name comes in as the writer's
        // full proposed path and goes back as the one to refer to.
        filter.OnSaveGraphic = [&](TRLHTMLFilter&, const Graphic& graphic, QString& fileName, bool& saved) {
            EXPECT_EQ(graphic.width(), 20);
            proposed = fileName;
            fileName = "/elsewhere/logo.bmp";
            saved = c.saved;
        };
        const auto lines = write(storageOf({page}));
        EXPECT_EQ(proposed, path("lista-img1.bmp"));
        EXPECT_EQ(outputFiles(), QStringList{"lista.htm"}) << "the writer writes no picture itself";
        const std::string all = readFile(path("lista.htm"));
        // Compares two truth values: the image tag is absent exactly when none is expected.
        EXPECT_EQ(all.find("<img") == std::string::npos, c.expected.empty()) << c.saved;
        if (!c.expected.empty()) {
            EXPECT_NE(all.find(c.expected), std::string::npos) << all;
        }
    }
}

// Cut short, a save writes no page file; cancelled as its last page is
// done, it writes the whole document.
TEST_F(HtmlTest, ACancelledRunWritesNothingAndOneOnTheLastPageTheWholeDocument)
{
    // The first step comes when page 1 is done. Of three pages that leaves two unwritten; in a
    // document of one page it is already the last.
    SetFilterProgressFactory([] { return std::make_unique<CancelOnFirstStep>(); });
    filter.ShowProgress = true;
    // Here page 1 has a file of its own, so a run that put files in place page by page would leave
    // lista.htm behind. The empty list below rules that out.
    filter.DocumentStyle = dsOldStyle;
    write(numberedPages(3));
    EXPECT_EQ(outputFiles(), QStringList{});
    write(numberedPages(1));
    // The factory is set by a free function and not on this filter, so it is taken out again
    // before other tests run with progress shown.
    SetFilterProgressFactory(nullptr);
    EXPECT_EQ(outputFiles(), QStringList{"lista.htm"});
    EXPECT_EQ(afterLastPage(splitLines(readFile(path("lista.htm")))).back(), "</html>");
}

TEST_F(HtmlTest, ABackgroundRunWritesTheSameFiles)
{
    const auto storage = numberedPages(2);
    // The two runs use different file names, yet their lines can be compared: these pages hold
    // text alone, with no link or picture that would carry the name.
    const auto foreground = write(storage);
    filter.FileName = path("background.htm");
    filter.ShowProgress = true;
    filter.ProcessPages(storage, 1, -1, true);
    // The run has to be over before its error and its file are read.
    filter.WaitForRun();
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);
    EXPECT_EQ(splitLines(readFile(path("background.htm"))), foreground);
}

TEST_F(HtmlTest, AFailedRunLeavesTheEarlierFilesAsTheyWereAndNothingElse)
{
    filter.DocumentStyle = dsOldStyle;
    for (const QString name : {"lista.htm", "lista1.htm", "lista-img1.bmp"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content names the file, so the checks below fail if a file is replaced, emptied or
        // swapped with another.
        file.write("old " + name.toLatin1());
    }
    auto withShape = numberedPages(3);
    // The sizes 40 x 40 and 50 x 40 make two pictures, so the second can be blocked while the
    // first has nothing in its way.
    for (const int size : {40, 50}) {
        auto& ellipse = TRLEllipseObject::Create(*withShape->GetPage(1));
        ellipse.BoundsRect = {10, 10, 10 + size, 50};
    }
    // The ellipses are filled in through references and not by a drawing call on the page, so the
    // page is marked as modified by hand before the flush.
    withShape->GetPage(1)->SetModified(true);
    withShape->FlushPages();
    auto damaged = numberedPages(2);
    // The tag announces a bitmap, but the bytes after it are none. GetPage counts from 0 and
    // messages from 1, so this is page 2; the page's text is object 1 and the picture object 2.
    damaged->GetPage(1)->Draw(0, 0, "BMPnot a bitmap at all", 10, 10, false);
    damaged->FlushPages();
    struct Case {
        const char* name;
        std::shared_ptr<TRLGraphicStorage> storage;
        QString target;
        QString blocker; // a folder that stands where a file must go
        std::string inMessage;
    };
    // The blocked names are the last picture and the last page file of their runs. A writer that
    // replaced files one at a time would have overwritten the earlier ones by then, and the checks
    // below would show it.
    const Case cases[] = {
        {"folder missing", numberedPages(2), path("no/such/folder/lista.htm"), {}, "no/such/folder/lista.htm"},
        {"picture cannot be written", withShape, path("lista.htm"), path("lista-img2.bmp"), "lista-img2.bmp"},
        {"page file cannot be written", numberedPages(3), path("lista.htm"), path("lista2.htm"), "lista2.htm"},
        {"picture damaged on page 2", damaged, path("lista.htm"), {}, "lista.htm: the picture of object 2 on page 2"},
    };
    // Both lists are taken after the storages are made, because the page caches of those are
    // temporary files as well and stay until the test ends.
    const QStringList temporaryFiles = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    const QStringList registered = RegisteredTempFiles();
    for (const Case& c : cases) {
        if (!c.blocker.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(c.blocker));
        }
        filter.FileName = c.target;
        try {
            filter.ProcessPages(c.storage, 1, -1, false);
            // Records the missing error without leaving the test, so the files are still checked
            // for this case.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << c.name << ": " << error.what();
        }
        if (!c.blocker.isEmpty()) {
            // rmdir removes empty folders alone, so it also shows that nothing was put inside. The
            // folder has to go before the next case runs.
            ASSERT_TRUE(QDir().rmdir(c.blocker));
        }
        EXPECT_EQ(readFile(path("lista.htm")), "old lista.htm") << c.name;
        EXPECT_EQ(readFile(path("lista1.htm")), "old lista1.htm") << c.name;
        EXPECT_EQ(readFile(path("lista-img1.bmp")), "old lista-img1.bmp") << c.name;
        EXPECT_EQ(outputFiles(), (QStringList{"lista-img1.bmp", "lista.htm", "lista1.htm"})) << c.name;
        // Beside the page caches of the storages, the working file is gone.
        EXPECT_EQ(RegisteredTempFiles(), registered) << c.name;
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), temporaryFiles) << c.name;
    }
}

TEST_F(HtmlTest, NamesEndingInHtmOrHtmlAreTheWebPageWritersAndSoIsItsDisplayName)
{
    EXPECT_EQ(filter.DefaultExtension, ".htm");
    EXPECT_EQ(filter.DocumentStyle, dsCSS2);
    EXPECT_EQ(filter.DisplayName(), LocaleWebPage());
    // Upper and lower case do not matter, and the dot in the folder "a.b" is not taken for the
    // start of the extension. Addresses are compared, so the registry has to return this very
    // filter.
    for (const char* name : {"lista.htm", "LISTA.HTML", "/tmp/a.b/lista.Html"})
        EXPECT_EQ(SaveFilterByExtension(name), &filter) << name;
    // The extension has to match as a whole: "xhtml" ends in a known one and "ht" is the start of
    // one, and neither is accepted.
    EXPECT_EQ(SaveFilterByExtension("lista.xhtml"), nullptr);
    EXPECT_EQ(SaveFilterByExtension("lista.ht"), nullptr);
}

// A page like the price list's, with every kind of object.
std::shared_ptr<TRLGraphicSurface> richPage(int number)
{
    auto page = newPage();
    page->SetClipRect({0, 0, 794, 1123});
    Bitmap logo(40, 20);
    logo.canvas().brush = CanvasBrush{clBlue, BrushStyle::Solid};
    logo.canvas().FillRect({0, 0, 20, 20});
    page->Draw(38, 30, EncodeGraphic(logo.ToGraphic().get()), 40, 20, false);
    setFont(*page, "Arial", 14, fsBold);
    // Quotes, an ampersand, angle brackets and a Latin-1 letter in one text, so that a missing
    // escape shows when the file is parsed.
    page->TextRectEx({90, 30, 500, 54}, 90, 30, "Loja \"Exemplo\" Com\xE9rcio & Cia <Ltda>", 1, 1, 4);
    setFont(*page, "Arial", 8, fsItalic | fsUnderline | fsStrikeOut);
    page->TextRectEx({600, 30, 756, 44}, 600, 30, "P\xE1gina " + std::to_string(number), 2, 1, 5);
    page->SetBrush(CanvasBrush{0xEAEAEA, BrushStyle::Solid});
    page->Polygon({{38, 70}, {755, 70}, {755, 84}, {38, 84}});
    // The clip ends at 400 while the box of the next text runs to 500, so that text gets a clip
    // rule.
    page->SetClipRect({38, 70, 400, 84});
    page->TextRectEx({40, 70, 500, 84}, 40, 70, "GRUPO \xBD \x80", 3, 1, 4);
    page->ResetClipRect();
    auto& line = TRLLineObject::Create(*page);
    line.BoundsRect = {38, 220, 756, 221};
    auto& ellipse = TRLEllipseObject::Create(*page);
    ellipse.BoundsRect = {600, 240, 700, 290};
    auto& polyline = TRLPolylineObject::Create(*page);
    polyline.Points = {{38, 300}, {100, 320}, {160, 300}};
    // The bounds lie one pixel outside the points: x from 38 to 160 gives 37 to 161, and y from
    // 300 to 320 gives 299 to 321.
    polyline.BoundsRect = {37, 299, 161, 321};
    auto& pixel = TRLPixelObject::Create(*page);
    pixel.BoundsRect = {10, 10, 11, 11};
    // Uses the solid brush set for the polygon above; with a clear brush the fill would write
    // nothing.
    page->FillRect({30, 400, 60, 420});
    page->ResetClipRect();
    return page;
}

TEST_F(HtmlTest, EveryFileMadeParsesAsHtml)
{
    const auto storage = storageOf({richPage(1), richPage(2), richPage(3)});
    storage->SetTitle("Lista de Pre\xE7os & mais");
    // The same pages go out in both styles to one folder. The names differ so that neither run
    // replaces the other's files: one file here, three in the old style.
    write(storage, "uma.htm");
    filter.DocumentStyle = dsOldStyle;
    write(storage, "pagina.htm");
    const QStringList files = QDir(folder.filePath("out")).entryList({"*.htm"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files, (QStringList{"pagina.htm", "pagina1.htm", "pagina2.htm", "uma.htm"}));
    QStringList paths;
    for (const QString& file : files)
        paths << path(file);
    const ToolRun python = runTool("python3", QStringList{HTML_CHECK_SCRIPT} + paths);
    // A missing python3 fails the test, while a missing tidy below merely ends the loop.
    ASSERT_TRUE(python.found) << "python3 is needed to read the files back";
    EXPECT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out, "");
    // tidy, where it is installed, finds no error (it warns of the old
    // elements the format uses, such as font).
    for (const QString& file : paths) {
        const ToolRun tidy = runTool("tidy", {"-q", "-e", "-latin1", file});
        if (!tidy.found)
            break;
        // tidy exits with 1 for warnings and 2 for errors, so anything below 2 passes.
        EXPECT_LT(tidy.exitCode, 2) << file.toStdString() << ":\n" << tidy.err;
    }
}

} // namespace
} // namespace relata
