// The file's structure: head, page objects and their numbering, page tree,
// cross-reference table and trailer.

#include "PdfTestSupport.h"

#include "filters/FilterRegistry.h"
#include "core/LocaleTexts.h"

namespace relata {
namespace {

using testing::PdfInspector;
using testing::PdfTest;
using testing::newPage;
using testing::splitLines;
using testing::storageOf;

const std::string kCreatorLine = std::string("/Creator(") + kDefaultPdfCreator + ")";

// Joins lines with CR LF and appends the table and trailer the writer must
// produce for them, the offsets taken from where each "n 0 obj" line stands.
std::string withTableAndTrailer(const std::vector<std::string>& lines, int objectCount)
{
    std::string text;
    // Object n has its offset at index n - 1, so the lines must hold each number from 1 to
    // objectCount and none above it.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(objectCount));
    for (const std::string& line : lines) {
        int number = 0;
        // sscanf returns 1 as soon as the number is read, whatever follows, so a line such as "39"
        // would pass; the search for " 0 obj" rules it out.
        if (std::sscanf(line.c_str(), "%d 0 obj", &number) == 1 && line.find(" 0 obj") != std::string::npos)
            offsets[static_cast<std::size_t>(number) - 1] = text.size();
        // Added after the offset is taken, so that the offset points at the object's first byte.
        text += line + "\r\n";
    }
    const std::size_t xref = text.size();
    // The count includes entry 0, the head of the free list, so four objects give "0 5".
    text += "xref\r\n0 " + std::to_string(objectCount + 1) + "\r\n0000000000 65535 f\r\n";
    char entry[32];
    for (const std::size_t offset : offsets) {
        // Ten digits, five digits, a letter, two spaces and CR LF make 20 bytes, the fixed length
        // that lets a reader go straight to an entry.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        text += entry;
    }
    text += "trailer\r\n<<\r\n/Size " + std::to_string(objectCount + 1) + "\r\n/Root 2 0 R\r\n/Info 1 0 R\r\n>>\r\n";
    text += "startxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
    return text;
}

TEST_F(PdfTest, AnEmptyRangeWritesObjectsOneToFourOnly)
{
    // Object 3 stands last in the file, after 4, yet the table lists the offsets by object number
    // and not by position.
    const std::vector<std::string> lines = {
        "%PDF-1.2",
        "1 0 obj <<", "/CreationDate(D:20260203090705)", kCreatorLine, ">> endobj",
        "2 0 obj <<", "/Type/Catalog", "/Pages 3 0 R", ">> endobj",
        "4 0 obj <<", "/ProcSet [ /PDF/Text/ImageB ]", "/Font <<", ">>", "/XObject <<", ">>", ">> endobj",
        "3 0 obj <<", "/Type/Pages", "/Count 0", "/MediaBox [ 0 0 595.5 842.25 ]", "/Kids [ ]", ">> endobj",
    };
    const std::string expected = withTableAndTrailer(lines, 4);

    struct Case {
        const char* name;
        int pages;
        int first;
        int last;
    };
    // A last page of -1 means up to the end, here of an empty storage. The second case has three
    // pages but a range from 3 to 2, which must give the same bytes and no error.
    const Case cases[] = {{"no pages", 0, 1, -1}, {"last one below first", 3, 3, 2}};
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
        for (int i = 0; i < c.pages; ++i)
            pages.push_back(newPage());
        const std::string pdf = write(storageOf(pages), c.first, c.last);
        EXPECT_EQ(pdf, expected) << c.name;
        EXPECT_EQ(PdfInspector(pdf).problem(), "") << c.name;
    }
}

TEST_F(PdfTest, PagesAreNumberedObjectByObjectInFileOrder)
{
    auto first = newPage();
    first->FillRect({10, 20, 110, 40});
    auto second = newPage();
    second->FillRect({0, 0, 5, 5});
    const PdfInspector pdf(write(storageOf({first, second})));
    ASSERT_EQ(pdf.problem(), "");
    // Objects 1 to 4 are fixed and each page adds three: the page, its content stream and the
    // stream's length. Page k, counted from 0, is object 5 + 3k, so two pages make 10 objects.
    EXPECT_EQ(pdf.objectCount(), 10);
    EXPECT_EQ(pdf.lineStarting(3, "/Kids"), "/Kids [ 5 0 R 8 0 R ]");
    EXPECT_EQ(pdf.lineStarting(3, "/Count"), "/Count 2");
    EXPECT_EQ(pdf.objectLines(5), (std::vector<std::string>{"5 0 obj <<", "/Type/Page", "/Parent 3 0 R",
                                                             "/Resources 4 0 R", "/MediaBox [ 0 0 595.5 842.25 ]",
                                                             "/Contents 6 0 R", ">> endobj"}));
    EXPECT_EQ(pdf.objectLines(6).at(1), "/Length 7 0 R");
    EXPECT_EQ(pdf.objectLines(7), (std::vector<std::string>{"7 0 obj", "39", "endobj"}));

    // In the file: 1, 2, the pages' 5 6 7 and 8 9 10, then 4 and 3.
    const std::string& bytes = pdf.bytes();
    std::vector<std::size_t> at;
    // The leading CR LF ties each match to the start of a line.
    for (const int number : {1, 2, 5, 6, 7, 8, 9, 10, 4, 3})
        at.push_back(bytes.find("\r\n" + std::to_string(number) + " 0 obj"));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

TEST_F(PdfTest, ContentStreamLengthCountsEveryByteUpToEndstream)
{
    auto page = newPage();
    page->FillRect({10, 20, 110, 40});
    const PdfInspector pdf(write(storageOf({page})));
    ASSERT_EQ(pdf.problem(), "");
    // With CR LF the four lines take 5 + 10 + 21 + 3 = 39 bytes, so the line end after "f" counts
    // as well.
    EXPECT_EQ(pdf.stream(6), "0 w\r\n1 1 1 rg\r\n7.5 812.25 75 15 re\r\nf\r\n");
    EXPECT_EQ(pdf.objectLines(7).at(1), "39");
}

TEST_F(PdfTest, APageOfItsOwnSizeHasItsOwnMediaBoxButFlipsAgainstTheStorage)
{
    auto landscape = newPage(1123, 794);
    landscape->FillRect({0, 0, 10, 10});
    const PdfInspector pdf(write(storageOf({newPage(), landscape})));
    ASSERT_EQ(pdf.problem(), "");
    EXPECT_EQ(pdf.lineStarting(8, "/MediaBox"), "/MediaBox [ 0 0 842.25 595.5 ]");
    EXPECT_EQ(pdf.lineStarting(3, "/MediaBox"), "/MediaBox [ 0 0 595.5 842.25 ]");
    // Flipping against the page's own height would give (794 - 10) * 0.75 = 588 instead.
    EXPECT_EQ(pdf.contentLines(1).at(2), "0 834.75 7.5 7.5 re") << "1123 - 10 pixels from the storage's height";
}

TEST_F(PdfTest, AStorageWithoutPaperTakesItsFirstPagesSize)
{
    // No paper size is set, so the first page's 600 by 400 pixels give 450 by 300 points, and y
    // becomes (400 - 10) * 0.75 = 292.5.
    auto storage = TRLGraphicStorage::Create();
    for (int i = 0; i < 2; ++i) {
        auto page = newPage(600, 400);
        page->FillRect({0, 0, 10, 10});
        storage->Add(page);
    }
    const PdfInspector pdf(write(storage));
    ASSERT_EQ(pdf.problem(), "");
    EXPECT_EQ(pdf.lineStarting(3, "/MediaBox"), "/MediaBox [ 0 0 450 300 ]");
    EXPECT_EQ(pdf.contentLines(1).at(2), "0 292.5 7.5 7.5 re");
}

TEST_F(PdfTest, InformationHoldsTheTextsThatAreSet)
{
    // The second and fifth texts are empty and leave no line, so even the default creator is gone.
    // Balanced parentheses and a ready-made octal escape are valid as they stand and pass
    // unchanged.
    filter.DocumentInfo = {"Lista (maio)", "", "Loja", "pre\\347os", "", "Relata"};
    const PdfInspector first(write(storageOf({})));
    EXPECT_EQ(first.objectLines(1),
              (std::vector<std::string>{"1 0 obj <<", "/CreationDate(D:20260203090705)", "/Title(Lista (maio))",
                                        "/Author(Loja)", "/Keywords(pre\\347os)", "/Producer(Relata)",
                                        ">> endobj"}));

    // A text that is not literal-string syntax would break the file: it is escaped instead.
    filter.DocumentInfo = {"Lista (maio", "", "", "", "", ""};
    const PdfInspector second(write(storageOf({})));
    EXPECT_EQ(second.lineStarting(1, "/Title"), "/Title(Lista \\(maio)");
    EXPECT_EQ(second.problem(), "");
}

TEST_F(PdfTest, OptionsGoBackToTheirDefaultsWhenADocumentBegins)
{
    // Values set here before writing are lost when the document begins, whereas DocumentInfo, set
    // the same way in the test above, is kept.
    filter.ViewerOptions = {};
    filter.PageMode = pmFullScreen;
    filter.FullPageMode = pmThumbs;
    filter.PageLayout = plTwoColumnLeft;
    filter.FontEncoding = feNoEncoding;
    filter.ForceASCII = true;
    const PdfInspector pdf(write(storageOf({})));
    EXPECT_EQ(filter.ViewerOptions, TRLPDFFilterViewerOptions{voRegular});
    EXPECT_EQ(filter.PageMode, pmRegular);
    EXPECT_EQ(filter.FullPageMode, pmRegular);
    EXPECT_EQ(filter.PageLayout, plRegular);
    EXPECT_EQ(filter.FontEncoding, feWinAnsiEncoding);
    EXPECT_FALSE(filter.ForceASCII);
    // The bare catalog shows that the values set above did not reach the file either.
    EXPECT_EQ(pdf.objectLines(2), (std::vector<std::string>{"2 0 obj <<", "/Type/Catalog", "/Pages 3 0 R", ">> endobj"}));
}

TEST(PdfFilter, IsASaveFilterForPdfFiles)
{
    ChooseLocaleTexts(22);
    {
        // The inner scope destroys the filter before the locale texts are released.
        TRLPDFFilter filter("RLPDFFilter1");
        EXPECT_EQ(filter.DisplayName(), "Documento PDF");
        EXPECT_EQ(filter.DefaultExtension, ".pdf");
        EXPECT_EQ(filter.DocumentInfo, DefaultPdfDocumentInfo());
        // The lookup ignores case and gives back this very object, so constructing a filter is
        // enough to register it.
        EXPECT_EQ(SaveFilterByExtension("LISTA.PDF"), &filter);
        EXPECT_EQ(SaveFilterDescription(filter), "Documento PDF (*.pdf)|*.pdf");
    }
    ReleaseLocaleTexts();
}

} // namespace
} // namespace relata
