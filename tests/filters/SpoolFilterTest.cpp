#include "filters/FilterProgress.h"
#include "filters/print/DeviceMapping.h"
#include "filters/print/PrintJobTitle.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "core/DocumentTitle.h"
#include "pagemodel/GraphicSurface.h"
#include "core/Cp1252.h"
#include "pagemodel/PaperInfo.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "core/Exception.h"
#include "platform/PrinterWrapper.h"
#include "tests/filters/CancelOnFirstStep.h"
#include "tests/pagemodel/PageModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace relata {
namespace {

// Color keeps red in its lowest byte, while TRLMetaColor lists red, green and blue in that order:
// {255, 0, 0} on a page reads back as 0x0000FF here.
constexpr Color kRed = 0x0000FF;
constexpr Color kBlue = 0xFF0000;
constexpr Color kWhite = 0xFFFFFF;

// Rectangles are compared as text so that a failure prints all four edges.
std::string describe(const Rect& r)
{
    std::ostringstream out;
    out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
    return out.str();
}

// A printer that draws into a bitmap and writes down what it was asked.
class RecordingTarget : public PrintTarget {
public:
    // The bitmap size is independent of the metrics, so tests that look only at the calls can use
    // a tiny one.
    explicit RecordingTarget(PrinterMetrics metrics, int width = 64, int height = 64)
        : metrics(metrics), width(width), height(height)
    {
    }

    // Default stream formatting drops needless decimals: 210 is logged as "210" and 215.9 as
    // "215.9".
    void SetPaperSize(bool landscape, double paperWidth, double paperHeight) override
    {
        std::ostringstream out;
        out << "paper " << paperWidth << 'x' << paperHeight << (landscape ? " landscape" : " portrait");
        calls.push_back(out.str());
    }
    // Not logged, so the expected call lists don't depend on how often the filter asks for the
    // metrics.
    PrinterMetrics GetPrinterMetrics() override { return metrics; }
    void BeginPrintJob(const std::string& title) override
    {
        calls.push_back("begin " + title);
        // Each job starts on a fresh bitmap. PrinterCanvas has nothing to return before the first
        // one.
        bitmap = std::make_unique<Bitmap>(width, height);
    }
    // The bitmap is kept after the job so that tests can read its pixels.
    void EndPrintJob() override { calls.push_back("end"); }
    void DiscardPrintJob() override { calls.push_back("discard"); }
    // The bitmap is not cleared for a new sheet, so the pages of one job draw over each other.
    void NewPrintPage() override { calls.push_back("sheet"); }
    Canvas& PrinterCanvas() override
    {
        // Logged on every request for the canvas, not for every object drawn.
        calls.push_back("draw");
        return bitmap->canvas();
    }

    PrinterMetrics metrics;
    int width;
    int height;
    // Null until a job begins.
    std::unique_ptr<Bitmap> bitmap;
    std::vector<std::string> calls;
};

// 96 dots per inch and no margins: an A4 page's pixels are the printer's dots.
constexpr PrinterMetrics kPagePixelPrinter{96, 96, 794, 1123, 0, 0, 0, 0, 794, 1123};

// Orientation 2 swaps the pixel size to 1123 by 794, but the paper stays 210 by 297. The filter
// has to turn the sheet by the orientation alone.
std::shared_ptr<TRLGraphicSurface> a4Page(int orientation = 1)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(orientation == 2 ? 1123 : 794);
    page->SetHeight(orientation == 2 ? 794 : 1123);
    page->SetOrientation(orientation);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    return page;
}

// Objects are drawn in the order they are created, so a later fill covers an earlier one.
TRLFillRectObject& fill(TRLGraphicSurface& page, const Rect& rect, const TRLMetaColor& color)
{
    TRLFillRectObject& object = TRLFillRectObject::Create(page);
    object.BoundsRect = rect;
    object.Brush.Color = color;
    return object;
}

class SpoolFilterTest : public testing::TempFolderTest {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, which therefore has to be called here.
        TempFolderTest::SetUp();
        InitializePaperInfo();
    }

    // Prints pages one after the other as a run does.
    void print(RecordingTarget& target, const std::vector<std::shared_ptr<TRLGraphicSurface>>& pages)
    {
        // The storage is portrait A4, whatever paper its pages name for themselves.
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle("Lista");
        storage->SetOrientation(1);
        storage->SetPaperWidth(210);
        storage->SetPaperHeight(297);
        for (const auto& page : pages)
            storage->Add(page);
        TRLSpoolFilter filter(target);
        filter.ShowProgress = false;
        // A foreground run, so an error while drawing reaches the calling test as an exception.
        filter.ProcessPages(storage, 1, -1, false);
    }
};

// The size comes from the paper asked for: 210 mm at 300 dots per inch is 2480 dots, and 297 mm is
// 3508. With no printer the result is still 2480 by 3508, although the fallback sheet is 2550 by
// 3300. The origin is then moved back by the margins, so 75 and 60 give -75 and -60 as the corner
// and 2405 and 3448 as the far edges.
TEST_F(SpoolFilterTest, PrinterRectCoversTheSheetFromTheCornerOfThePrintableArea)
{
    struct Case {
        const char* name;
        PrinterMetrics metrics;
        int orientation;
        Rect expected;
    };
    // The metrics list the resolution, the sheet size, the left, top, right and bottom margins,
    // and the printable size. In the second case 7016 - 30 - 40 leaves 6946 and 4961 - 20 - 50
    // leaves 4891.
    const Case cases[] = {
        {"landscape A4 at 600 dots", {600, 600, 7016, 4961, 0, 0, 0, 0, 7016, 4961}, 2, {0, 0, 7016, 4961}},
        // landscape moves by the bottom and left margins
        {"landscape A4 with margins", {600, 600, 7016, 4961, 30, 20, 40, 50, 6946, 4891}, 2, {-50, -30, 6966, 4931}},
        {"portrait A4 at 300 dots", {300, 300, 2480, 3508, 75, 60, 75, 60, 2330, 3388}, 1, {-75, -60, 2405, 3448}},
        {"no printer: the letter metrics", kFallbackPrinterMetrics, 1, {-75, -75, 2405, 3433}},
    };
    for (const Case& c : cases) {
        RecordingTarget target(c.metrics);
        TRLSpoolFilter filter(target);
        filter.SetupPaper(c.orientation, 210, 297);
        EXPECT_EQ(describe(filter.PrinterRect), describe(c.expected)) << c.name;
        // Setting up the paper also begins the job.
        EXPECT_TRUE(filter.DocumentStarted) << c.name;
    }
}

TEST_F(SpoolFilterTest, DeviceCoordinatesScaleAndRound)
{
    struct Case {
        const char* name;
        int pageWidth;
        int pageHeight;
        Rect bounds;
        Rect expected;
    };
    // A page of 800 by 1200 is doubled on this sheet: x = 5 lands at -10 + 5 * 2 = 0 and x = 105
    // at 200. In the last case the vertical scale is one half, so 1 and 3 fall 0.5 and 1.5 dots
    // below the top edge and round to 0 and 2, giving -20 and -18.
    const Rect sheet{-10, -20, 1590, 2380}; // 1600 x 2400 dots
    const Case cases[] = {
        {"double size, moved by the margins", 800, 1200, {5, 10, 105, 60}, {0, 0, 200, 100}},
        {"a page of width 0 is drawn at scale 1", 0, 1200, {5, 10, 105, 60}, {-5, 0, 95, 100}},
        {"a zero-size object covers one dot", 800, 1200, {50, 50, 50, 50}, {90, 80, 91, 81}},
        {"a reversed object covers one dot", 800, 1200, {50, 50, 40, 40}, {90, 80, 91, 81}},
        {"halves round to even", 1600, 4800, {1, 1, 3, 3}, {-9, -20, -7, -18}},
    };
    for (const Case& c : cases) {
        const DeviceMapping mapping = DeviceMapping::forPage(sheet, c.pageWidth, c.pageHeight);
        EXPECT_EQ(describe(mapping.deviceRect(c.bounds)), describe(c.expected)) << c.name;
    }
}

TEST_F(SpoolFilterTest, APageWithOtherPaperOrOrientationStartsANewJobWithoutABlankSheet)
{
    RecordingTarget target(kPagePixelPrinter, 8, 8);
    // Only the paper differs from the other pages. The pixel size stays that of A4.
    auto letter = a4Page();
    letter->SetPaperWidth(215.9);
    letter->SetPaperHeight(279.4);
    print(target, {a4Page(), a4Page(), a4Page(2), letter});
    // "sheet" appears only between two pages of the same job. On a change of paper the job ends
    // and a new one begins, and a "sheet" there would eject a blank page. An empty page still asks
    // for the canvas once.
    const std::vector<std::string> expected = {
        "paper 210x297 portrait", "begin Lista", "draw", "sheet", "draw", "end",  // pages 1 and 2: one job
        "paper 210x297 landscape", "begin Lista", "draw", "end",                // page 3 turned
        "paper 215.9x279.4 portrait", "begin Lista", "draw", "end",             // page 4 on letter paper
    };
    EXPECT_EQ(target.calls, expected);
}

// Sheets sent are on paper: a print cancelled part-way hands the printer the
// job of the pages sent, in the foreground and the background, and one
// cancelled as its last page is done prints every page.
TEST_F(SpoolFilterTest, ACancelledPrintPrintsThePagesSent)
{
    struct Case {
        int cancelAfterPage;
        bool inBackground;
        std::vector<std::string> calls;
    };
    // Each list closes with "end" and never "discard", because a discarded job would lose pages
    // already sent. "sheet" comes between pages, so two pages hold one and three pages hold two.
    const std::vector<std::string> onePage{"paper 210x297 portrait", "begin Lista", "end"};
    const std::vector<std::string> twoPages{"paper 210x297 portrait", "begin Lista", "sheet", "end"};
    const std::vector<std::string> threePages{"paper 210x297 portrait", "begin Lista", "sheet", "sheet", "end"};
    const Case cases[] = {
        {1, false, onePage}, {2, false, twoPages}, {3, false, threePages},
        {1, true, onePage},  {2, true, twoPages},  {3, true, threePages},
    };
    // One storage serves all six runs, so a cancelled run must leave it fit to be printed again.
    auto storage = TRLGraphicStorage::Create();
    storage->SetTitle("Lista");
    storage->SetOrientation(1);
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    for (int i = 0; i < 3; ++i) {
        auto page = a4Page();
        fill(*page, {10, 10, 20, 20}, {255, 0, 0});
        storage->Add(page);
    }
    for (const Case& c : cases) {
        const std::string name = "cancelled after page " + std::to_string(c.cancelAfterPage)
            + (c.inBackground ? ", background" : ", foreground");
        RecordingTarget target(kPagePixelPrinter);
        TRLSpoolFilter filter(target);
        filter.ShowProgress = true;
        // The factory refers to the current case, which outlives the run because WaitForRun comes
        // before the end of the loop body.
        SetFilterProgressFactory([&c] { return std::make_unique<testing::CancelOnStep>(c.cancelAfterPage); });
        filter.ProcessPages(storage, 1, -1, c.inBackground);
        // Until this returns, a background run may still be adding to target.calls or using the
        // factory, so both are left alone before it.
        filter.WaitForRun();
        SetFilterProgressFactory(nullptr);
        EXPECT_EQ(filter.LastBackgroundError(), nullptr) << name;
        std::vector<std::string> jobCalls;
        // Canvas requests are left out because only the job and sheet steps matter here.
        for (const std::string& call : target.calls) {
            if (call != "draw")
                jobCalls.push_back(call);
        }
        EXPECT_EQ(jobCalls, c.calls) << name;
    }
}

TEST_F(SpoolFilterTest, AJobIsTitledAfterTheListAndTheCompanyUnlessTheReportHasATitle)
{
    struct Case {
        const char* what;
        const char* reportTitle; // Windows-1252
        const char* company;     // UTF-8; nullptr: the program set no title
        const char* job;         // UTF-8
    };
    // The report's own title wins, then the one the program set, then a built-in fallback. Blanks
    // around the company are trimmed, and when nothing remains the dash goes too.
    const Case cases[] = {
        {"the price list of a shop", "", "Loja do João", "Lista de Preços - Loja do João"},
        {"blanks around the company", "", "  Loja do João ", "Lista de Preços - Loja do João"},
        {"no company", "", "", "Lista de Preços"},
        {"a company of blanks", "", "   ", "Lista de Preços"},
        {"a report with a title of its own", "Etiquetas", "Loja do João", "Etiquetas"},
        {"no title set by a program", "", nullptr, "Relata"},
    };
    for (const Case& c : cases) {
        // A null company stands for a program that set no title and becomes an empty string. An
        // empty company still goes through DocumentTitle and gives the list's name alone.
        SetPrintJobTitle(c.company ? toCp1252(DocumentTitle(QString::fromUtf8(c.company))) : std::string());
        RecordingTarget target(kPagePixelPrinter, 8, 8);
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle(c.reportTitle);
        storage->SetPaperWidth(210);
        storage->SetPaperHeight(297);
        storage->Add(a4Page());
        storage->Add(a4Page(2)); // a second job, titled the same
        TRLSpoolFilter filter(target);
        filter.ShowProgress = false;
        filter.ProcessPages(storage, 1, -1, false);
        std::vector<std::string> begun;
        for (const std::string& call : target.calls) {
            // rfind with position 0 tests for a prefix, and substr(6) then removes "begin " from
            // the title.
            if (call.rfind("begin ", 0) == 0)
                begun.push_back(fromCp1252(call.substr(6)).toStdString());
        }
        // The landscape page forces a second job, so the title must appear twice.
        EXPECT_EQ(begun, (std::vector<std::string>{c.job, c.job})) << c.what;
    }
    // Clears the title so that it doesn't carry over into later tests.
    SetPrintJobTitle({});
}

TEST_F(SpoolFilterTest, NestedClipsReplaceAndTheResetRestoresTheOuterOne)
{
    RecordingTarget target(kPagePixelPrinter, 794, 1123);
    auto page = a4Page();
    // The object order is the test: two clips, a red fill, a reset, a blue fill, a reset. Red is
    // limited by the inner clip alone and blue by the outer one.
    TRLSetClipRectObject::Create(*page).BoundsRect = {100, 100, 300, 300};
    TRLSetClipRectObject::Create(*page).BoundsRect = {250, 250, 400, 400}; // partly outside the outer one
    fill(*page, {0, 0, 794, 1123}, {255, 0, 0});
    TRLResetClipRectObject::Create(*page);
    fill(*page, {0, 0, 240, 240}, {0, 0, 255});
    TRLResetClipRectObject::Create(*page);
    print(target, {page});

    // A reference, so the pixel read at the end sees the fill made after the print.
    const Bitmap& image = *target.bitmap;
    EXPECT_EQ(image.Pixel(350, 350), kRed) << "the inner clip is not narrowed by the outer one";
    EXPECT_EQ(image.Pixel(260, 260), kRed);
    // (200, 200) lies inside the outer clip and the blue fill but outside the inner clip, so it
    // turns blue only if the reset brought the outer clip back.
    EXPECT_EQ(image.Pixel(200, 200), kBlue) << "the reset brings back the outer clip";
    EXPECT_EQ(image.Pixel(50, 50), kWhite) << "outside the outer clip";
    // After the page the surface is no longer clipped.
    target.bitmap->canvas().brush.color = kBlue;
    // Fills far beyond both clips. (700, 1000) turns blue only if no clip is left on the canvas.
    target.bitmap->canvas().FillRect(Rect{0, 0, 794, 1123});
    EXPECT_EQ(image.Pixel(700, 1000), kBlue);
}

TEST_F(SpoolFilterTest, TheClipIsResetWhenDrawingFails)
{
    RecordingTarget target(kPagePixelPrinter, 200, 200);
    auto page = a4Page();
    // No reset object follows this clip, and the picture after it can't be decoded. The clip can
    // therefore be lifted only by the filter itself as the error passes through.
    TRLSetClipRectObject::Create(*page).BoundsRect = {10, 10, 20, 20};
    TRLImageObject::Create(*page).Data = "BMPdamaged";
    EXPECT_ANY_THROW(print(target, {page}));
    target.bitmap->canvas().brush.color = kBlue;
    target.bitmap->canvas().FillRect(Rect{0, 0, 200, 200});
    // (150, 150) is well outside the clip of 10 to 20, so a clip left in place would keep it from
    // turning blue.
    EXPECT_EQ(target.bitmap->Pixel(150, 150), kBlue);
}

TEST_F(SpoolFilterTest, PensScaleHorizontallyAndFontsVertically)
{
    // 192 dots per inch across, 96 down, on paper 8 inches wide: twice as
    // wide, as high.
    RecordingTarget target({192, 96, 1536, 1123, 0, 0, 0, 0, 1536, 1123}, 1536, 1123);
    // 768 pixels at 96 per inch are 8 inches, or 203.2 mm, which is 1536 dots at 192 per inch:
    // scale 2 across. The height of 1123 pixels matches 1123 dots, so the scale down is 1.
    auto page = a4Page();
    page->SetPaperWidth(203.2);
    page->SetWidth(768);
    TRLLineObject& line = TRLLineObject::Create(*page);
    line.FromPoint = {100, 50};
    line.ToPoint = {100, 150};
    line.Pen.Width = 3;
    TRLTextObject& text = TRLTextObject::Create(*page);
    text.BoundsRect = {300, 300, 500, 330};
    text.Origin = {300, 300};
    text.Text = "Pre\xE7o";
    text.SetFontName("Arial");
    text.Font.Size = 10;
    text.Font.PixelsPerInch = 96;
    text.Brush.Style = MetaBrushStyleClear;
    print(target, {page});

    // A 3-pixel pen is 6 dots wide around x = 200.
    int dark = 0;
    // Counts across the middle of the line, with room on both sides of x = 200. An unscaled pen
    // would give 3.
    for (int x = 190; x < 210; ++x)
        dark += target.bitmap->Pixel(x, 100) != kWhite ? 1 : 0;
    EXPECT_EQ(dark, 6);
    // The canvas still holds the font of the text drawn last. Scaled across instead of down, its
    // size would have been 20.
    EXPECT_EQ(target.bitmap->canvas().font.size, 10);
}

TEST(PrinterWrapperTest, WithoutPrintersTheMetricsAreThoseOfALetterSheetAt300Dots)
{
    // The wrapper gets its printers from this function, so the test doesn't depend on those
    // installed on the machine.
    TRLPrinterWrapper wrapper([] { return std::vector<std::string>{}; });
    EXPECT_FALSE(wrapper.HasPrinter());
    EXPECT_EQ(wrapper.PrinterIndex(), -1);
    EXPECT_EQ(wrapper.PrinterName(), "");
    EXPECT_EQ(wrapper.GetPrinterMetrics(), kFallbackPrinterMetrics);
    // Spells out the constant's numbers, so a change to it is noticed: 8.5 by 11 inches at 300
    // dots is 2550 by 3300, and margins of 75 on each side leave 2400 by 3150.
    EXPECT_EQ(wrapper.GetPrinterMetrics(), (PrinterMetrics{300, 300, 2550, 3300, 75, 75, 75, 75, 2400, 3150}));
    // Metrics have a fallback but printing doesn't: beginning a job without a printer is an error.
    EXPECT_THROW(wrapper.BeginPrintJob("Lista"), PrinterError);
}

TEST(PrinterWrapperTest, EntriesSplitIntoNameAndPort)
{
    // The name ends at the first bar and the port at the second, so "laser|sala 2|x" gives "laser"
    // and "sala 2" and the rest is dropped. Without a bar, or with nothing after it, the port is
    // empty.
    TRLPrinterWrapper wrapper([] { return std::vector<std::string>{"laser|sala 2|x", "jato", "pdf|"}; });
    struct Case {
        int index;
        const char* name;
        const char* port;
    };
    // Indexes 3 and -1 lie outside the list of three and give empty strings instead of an error.
    const Case cases[] = {{0, "laser", "sala 2"}, {1, "jato", ""}, {2, "pdf", ""}, {3, "", ""}, {-1, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(wrapper.PrinterEntryName(c.index), c.name) << c.index;
        EXPECT_EQ(wrapper.PrinterEntryPort(c.index), c.port) << c.index;
    }
    EXPECT_EQ(wrapper.PrinterIndexOf("jato"), 1);
    // An unknown name gives -1, the same index PrinterIndex reports when there is no printer.
    EXPECT_EQ(wrapper.PrinterIndexOf("outra"), -1);
}

} // namespace
} // namespace relata
