// Whole runs of the writer: the files it makes are valid for other readers,
// cancelled and background runs, and runs that cannot write.

#include "PdfTestSupport.h"

#include "CancelOnFirstStep.h"
#include "filters/FilterProgress.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "core/Exception.h"
#include "platform/Graphic.h"

#include <zlib.h>

namespace relata {
namespace {

using testing::CancelOnFirstStep;
using testing::PdfInspector;
using testing::PdfTest;
using testing::ToolRun;
using testing::newPage;
using testing::readFile;
using testing::runTool;
using testing::setFont;
using testing::storageOf;

// A 40 by 20 picture with only its left half painted blue, since the right edge 20 is exclusive.
// It is returned in encoded form, ready to hand to Draw as picture data.
std::string logo()
{
    Bitmap bitmap(40, 20);
    bitmap.canvas().brush = CanvasBrush{clBlue, BrushStyle::Solid};
    bitmap.canvas().FillRect({0, 0, 20, 20});
    return EncodeGraphic(bitmap.ToGraphic().get());
}

// A page like the price list's: heading, logo, group band, product lines
// with right-aligned prices, a frame, clipping, every kind of object.
std::shared_ptr<TRLGraphicSurface> priceListPage(int number)
{
    // The number goes into the page mark and the product lines, so each page's text tells which
    // page it is.
    auto page = newPage();
    // The clip takes in the whole 794 by 1123 page, so it cuts nothing off but still puts a clip
    // object around all the others until ResetClipRect at the end.
    page->SetClipRect({0, 0, 794, 1123});
    page->Draw(38, 30, logo(), 40, 20, false);
    setFont(*page, "Arial", 14, fsBold);
    // Text is Windows-1252, with accents as hex escapes. An escape swallows every hex digit after
    // it, so a literal whose next letter is a to f would have to be split there.
    page->TextRectEx({90, 30, 500, 54}, 90, 30, "Loja Exemplo Com\xE9rcio Ltda", 1, 1, 4);
    setFont(*page, "Arial", 8);
    page->TextRectEx({600, 30, 756, 44}, 600, 30, "P\xE1gina " + std::to_string(number), 2, 1, 5);
    page->SetBrush(CanvasBrush{0xEAEAEA, BrushStyle::Solid});
    page->Polygon({{38, 70}, {755, 70}, {755, 84}, {38, 84}});
    setFont(*page, "Times New Roman", 9, fsBold);
    // Parentheses and the backslash have a meaning of their own inside PDF strings, so this band
    // shows whether the writer escapes them.
    page->TextRectEx({40, 70, 500, 84}, 40, 70, "GRUPO (BEBIDAS) \\ 100%", 1, 3, 5);
    setFont(*page, "Courier New", 8);
    for (int line = 0; line < 10; ++line) {
        // Rows are 12 pixels apart and 11 high. The last starts at 198 and ends at 209, clear of
        // the line drawn at 220.
        const int y = 90 + line * 12;
        // Page 2 gets products 200 to 209, and the prices beside them end in 0 to 9. The text
        // checks look for the last row, product number * 100 + 9 at 1.234,59.
        page->TextRectEx({38, y, 300, y + 11}, 38, y, "Pre\xE7o do produto " + std::to_string(number * 100 + line), 1,
                         1, 4);
        page->TextRectEx({600, y, 756, y + 11}, 600, y, "1.234,5" + std::to_string(line), 2, 1, 4);
    }
    auto& line = TRLLineObject::Create(*page);
    line.FromPoint = {38, 220};
    line.ToPoint = {756, 220};
    line.Pen.Style = 2;
    auto& ellipse = TRLEllipseObject::Create(*page);
    ellipse.BoundsRect = {600, 240, 700, 290};
    ellipse.Brush.Color = {255, 255, 0};
    auto& polyline = TRLPolylineObject::Create(*page);
    polyline.Points = {{38, 300}, {100, 320}, {160, 300}};
    auto& pixel = TRLPixelObject::Create(*page);
    pixel.BoundsRect = {10, 10, 11, 11};
    auto& rectangle = TRLRectangleObject::Create(*page);
    rectangle.BoundsRect = {30, 20, 764, 340};
    // This rectangle is drawn last and spans everything but the pixel, so it must stay unfilled to
    // act as a frame.
    rectangle.Brush.Style = MetaBrushStyleClear;
    page->ResetClipRect();
    return page;
}

// Pages are numbered from 1 to match the writer's page range. With pages 0 the loop does nothing
// and the storage stays empty.
std::shared_ptr<TRLGraphicStorage> priceList(int pages)
{
    std::vector<std::shared_ptr<TRLGraphicSurface>> list;
    for (int i = 1; i <= pages; ++i)
        list.push_back(priceListPage(i));
    return storageOf(list);
}

// qpdf's verdict on a file: empty when it passes without a warning.
std::string qpdfProblems(const QString& file)
{
    // A missing program is reported as a problem too, so comparing the result with an empty string
    // can't pass unchecked. A run that times out keeps exit code -1 and is reported the same way.
    const ToolRun run = runTool("qpdf", {"--check", file});
    if (!run.found)
        return "qpdf is not installed";
    if (run.exitCode != 0 || run.out.find("WARNING") != std::string::npos || !run.err.empty())
        return "exit " + std::to_string(run.exitCode) + ": " + run.out + run.err;
    return {};
}

TEST_F(PdfTest, GeneratedDocumentsPassQpdfAndGiveTheirTextBack)
{
    // Both tools are looked up before anything is written, because every case below needs at least
    // qpdf.
    if (QStandardPaths::findExecutable("qpdf").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "qpdf and pdftotext (poppler-utils) are needed; scripts/setup.sh installs them";
    struct Case {
        const char* name;
        int pages;
        int first;
        int last;
        int expectedPages;
    };
    // A last page of -1 means up to the end. Pages 2 to 3 of 4 give a document of 2 pages, and an
    // empty storage still gives a valid file with none.
    const Case cases[] = {
        {"empty", 0, 1, -1, 0}, {"one page", 1, 1, -1, 1}, {"three pages", 3, 1, -1, 3}, {"a range", 4, 2, 3, 2}};
    for (const Case& c : cases) {
        const std::string bytes = write(priceList(c.pages), c.first, c.last);
        const PdfInspector pdf(bytes);
        EXPECT_EQ(pdf.problem(), "") << c.name;
        EXPECT_EQ(pdf.pages().size(), static_cast<std::size_t>(c.expectedPages)) << c.name;
        EXPECT_EQ(qpdfProblems(path("out.pdf")), "") << c.name;
        // A document without pages has no text to look for.
        if (c.expectedPages == 0)
            continue;
        // The final "-" sends the text to standard output, where runTool collects it.
        const ToolRun text = runTool("pdftotext", {"-enc", "UTF-8", "-layout", path("out.pdf"), "-"});
        EXPECT_EQ(text.exitCode, 0) << c.name << ": " << text.err;
        const QString unicode = QString::fromUtf8(text.out);
        EXPECT_TRUE(unicode.contains(QStringLiteral("Loja Exemplo Comércio Ltda"))) << c.name << ":\n" << text.out;
        EXPECT_TRUE(unicode.contains(QStringLiteral("GRUPO (BEBIDAS) \\ 100%"))) << c.name << ":\n" << text.out;
        // The range case starts at page 2, so its text must hold "Página 2" and "Preço do produto
        // 209".
        EXPECT_TRUE(unicode.contains(QStringLiteral("Página %1").arg(c.first))) << c.name;
        EXPECT_TRUE(unicode.contains(QStringLiteral("Preço do produto %1").arg(c.first * 100 + 9))) << c.name;
        EXPECT_TRUE(unicode.contains(QStringLiteral("1.234,59"))) << c.name;
    }
}

// Data deflated in the zlib format, inflated again; "<damaged>" when it is not.
std::string inflated(const std::string& data)
{
    // The inflated size isn't known beforehand, so the buffer is a generous guess: 1000 bytes get
    // room for 21024. Data that inflates to more than that also comes back as "<damaged>".
    std::string result(data.size() * 20 + 1024, '\0');
    // uncompress reads the room available from size and leaves the number of bytes written in it.
    auto size = static_cast<uLongf>(result.size());
    if (uncompress(reinterpret_cast<Bytef*>(result.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size()))
        != Z_OK)
        return "<damaged>";
    result.resize(size);
    return result;
}

// Compressed, each page's content stream holds exactly the plain one,
// deflated; everything else stays as it was, and readers take the file.
TEST_F(PdfTest, CompressedContentStreamsInflateToThePlainOnes)
{
    // One storage is written twice under the fixture's fixed clock, so compression is the only
    // thing that differs between the files.
    const auto storage = priceList(3);
    const PdfInspector plain(write(storage, 1, -1, "plain.pdf"));
    filter.CompressContentStreams = true;
    const PdfInspector compressed(write(storage, 1, -1, "compressed.pdf"));
    ASSERT_EQ(plain.problem(), "");
    ASSERT_EQ(compressed.problem(), "");
    ASSERT_EQ(compressed.pages(), plain.pages());
    std::size_t plainBytes = 0;
    std::size_t compressedBytes = 0;
    for (const int page : plain.pages()) {
        // Equal page objects also mean equal references, which is why the contents number taken
        // from the plain file can be used for both.
        EXPECT_EQ(compressed.object(page), plain.object(page));
        const int contents = PdfInspector::references(plain.lineStarting(page, "/Contents ")).at(0);
        EXPECT_EQ(compressed.lineStarting(contents, "/Filter"), "/Filter /FlateDecode");
        EXPECT_EQ(plain.lineStarting(contents, "/Filter"), "");
        EXPECT_EQ(inflated(compressed.stream(contents)), plain.stream(contents)) << "page object " << page;
        plainBytes += plain.stream(contents).size();
        compressedBytes += compressed.stream(contents).size();
    }
    // Summed over all pages, the deflated streams must take less than a third of the plain bytes.
    EXPECT_LT(compressedBytes * 3, plainBytes);
    // The checks above need no outside program. Skipping only here keeps them running on a machine
    // without the tools.
    if (QStandardPaths::findExecutable("qpdf").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "qpdf and pdftotext (poppler-utils) are needed; scripts/setup.sh installs them";
    EXPECT_EQ(qpdfProblems(path("compressed.pdf")), "");
    const auto text = [this](const char* name) {
        return runTool("pdftotext", {"-enc", "UTF-8", "-layout", path(name), "-"}).out;
    };
    EXPECT_EQ(text("compressed.pdf"), text("plain.pdf"));
}

// Cut short, a save writes no document; cancelled as its last page is done,
// it writes the whole one.
TEST_F(PdfTest, CancellingAfterTheFirstPageWritesNothingAndOnTheLastPageTheWholeDocument)
{
    // The fixture turns progress off, so ShowProgress has to be set as well for the run to use
    // this factory.
    SetFilterProgressFactory([] { return std::make_unique<CancelOnFirstStep>(); });
    filter.ShowProgress = true;
    write(priceList(3));
    // This must be checked before the next write, which uses the same file name.
    EXPECT_FALSE(QFile::exists(path("out.pdf")));
    // With a single page the first step is also the last, so the cancellation comes too late to
    // drop the document.
    const std::string bytes = write(priceList(1));
    // The factory is set outside the fixture and would otherwise stay in force for later tests.
    SetFilterProgressFactory(nullptr);
    const PdfInspector pdf(bytes);
    EXPECT_EQ(pdf.problem(), "");
    // Object 3 is the page tree, and its only kid is object 7.
    EXPECT_EQ(pdf.pages(), std::vector<int>{7});
    EXPECT_EQ(pdf.lineStarting(3, "/Count"), "/Count 1");
    EXPECT_EQ(qpdfProblems(path("out.pdf")), "");
}

TEST_F(PdfTest, ABackgroundRunWritesTheSameBytesAsAForegroundOne)
{
    auto storage = priceList(3);
    const std::string foreground = write(storage);
    filter.FileName = path("background.pdf");
    filter.ShowProgress = true; // its steps go through the main thread
    filter.ProcessPages(storage, 1, -1, true);
    // The file may be unfinished until the run is over, so waiting comes before both the error
    // check and the read.
    filter.WaitForRun();
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);
    EXPECT_EQ(readFile(path("background.pdf")), foreground);

    // With the real clock the documents differ in their creation date only.
    filter.Clock = nullptr;
    filter.ShowProgress = false;
    std::string now = write(storage, 1, -1, "now.pdf");
    const std::size_t date = now.find("/CreationDate(D:");
    // An assertion, because the replacement below counts from this position and would make no
    // sense without it.
    ASSERT_NE(date, std::string::npos);
    // The searched text is 16 characters long and 14 digits of date and time follow it. They are
    // swapped for the fixture's moment, 9:07:05 on 3 February 2026, without changing the length.
    EXPECT_EQ(now.replace(date + 16, 14, "20260203090705"), foreground);
}

TEST_F(PdfTest, ARunThatCannotWriteSaysWhyAndKeepsTheUsersFile)
{
    // Outputs go to a folder of their own: the page caches live in the test's temporary folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
    const QString outFolder = path("out");
    const QString existing = path("out/lista.pdf");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's old list");
    }
    // GetPage counts from 0, so this is page 2. Each page of the list holds 32 objects: 26 up to
    // the last price, then five shapes and the clip reset. The bad picture is therefore number 33,
    // as the expected message says, and a change to priceListPage moves that number.
    auto damaged = priceList(2);
    damaged->GetPage(1)->Draw(0, 0, "BMPnot a bitmap at all", 10, 10, false);
    damaged->FlushPages();
    struct Case {
        const char* name;
        std::shared_ptr<TRLGraphicStorage> storage;
        QString target;
        std::string inMessage;
    };
    // The first two cases fail because of where they write, the third because of what it draws.
    // Only the third aims at the existing file, and its first page is sound, so the old list must
    // survive a run that fails part-way.
    const Case cases[] = {
        {"folder missing", priceList(1), path("out/no/such/folder/lista.pdf"), "no/such/folder/lista.pdf"},
        {"target is a folder", priceList(1), outFolder, "it is a folder"},
        {"picture damaged on page 2", damaged, existing, "lista.pdf: the picture of object 33 on page 2 cannot be read"},
    };
    for (const Case& c : cases) {
        filter.FileName = c.target;
        try {
            filter.ProcessPages(c.storage, 1, -1, false);
            // Reached only when ProcessPages returns without throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_EQ(readFile(existing), "the user's old list") << c.name;
        // Hidden files are listed too, so a leftover with a leading dot would show up.
        EXPECT_EQ(QDir(outFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.pdf"})
            << c.name << ": no temporary file is left behind";
        // A failed run must let go of its storage as well.
        EXPECT_EQ(filter.Storage(), nullptr) << c.name;
    }

    // The next run writes normally and replaces the file.
    filter.FileName = existing;
    filter.ProcessPages(priceList(1), 1, -1, false);
    EXPECT_EQ(PdfInspector(readFile(existing)).problem(), "");
}

} // namespace
} // namespace relata
