// Whole runs of the spreadsheet writer: other readers take its workbooks,
// cancelled and background runs, and runs that cannot write.

#include "XlsTestSupport.h"

#include "CancelOnFirstStep.h"
#include "filters/FilterProgress.h"
#include "core/Cp1252.h"
#include "core/Exception.h"

#include <QJsonArray>

#include <map>

namespace relata {
namespace {

using testing::CancelOnFirstStep;
using testing::XlrdReading;
using testing::XlsTest;
using testing::addText;
using testing::newPage;
using testing::readFile;
using testing::readCompound;
using testing::readWithXlrd;
using testing::xlrdMissing;
using testing::storageOf;

// A price-list page: heading, group caption and product lines with codes,
// names with accents, units and prices; lines, a frame and a fill beside them.
std::shared_ptr<TRLGraphicSurface> priceListPage(int number, int lines)
{
    auto page = newPage();
    // The frame is made first and so is the page's object 0; the heading that follows is object 1,
    // which the test with a damaged page relies on.
    TRLRectangleObject::Create(*page).BoundsRect = {30, 20, 764, 1100};
    addText(*page, {38, 30, 500, 54}, "Loja Exemplo Com\xE9rcio Ltda");
    addText(*page, {600, 30, 756, 44}, "P\xE1gina " + std::to_string(number), 2);
    // The literal is split after \xFA because the c and a that follow are hex digits too and would
    // be read as part of the escape.
    addText(*page, {38, 70, 500, 84}, "GRUPO (BEBIDAS) \\ 100% \"a\xE7\xFA""car\"");
    for (int line = 0; line < lines; ++line) {
        const int y = 90 + line * 14;
        const int product = number * 1000 + line;
        addText(*page, {38, y, 120, y + 12}, "000" + std::to_string(product));
        // The texts are Cp1252 bytes. \x80 is the euro sign there but has another code in Unicode,
        // so a plain widening of bytes would show up in the read-back.
        addText(*page, {130, y, 500, y + 12}, "Produto n\xBA " + std::to_string(product) + " \x80 caf\xE9");
        addText(*page, {510, y, 560, y + 12}, "UN");
        addText(*page, {600, y, 756, y + 12}, std::to_string(product % 97) + ",5" + std::to_string(line % 10), 2);
    }
    return page;
}

std::shared_ptr<TRLGraphicStorage> priceList(int pages, int lines = 20)
{
    // Page numbers start at 1, as ProcessPages counts them. With no pages the storage is empty,
    // which one case below needs.
    std::vector<std::shared_ptr<TRLGraphicSurface>> list;
    for (int i = 1; i <= pages; ++i)
        list.push_back(priceListPage(i, lines));
    return storageOf(list);
}

// Every text of the pages, by sheet and place: the model's ranges.
std::map<std::tuple<int, int, int>, std::string> modelTexts(const TRLXLSWorkbook& workbook)
{
    // Keyed by sheet, row and column, the same as in xlrdTexts, so the two maps can be compared
    // whole and a text in the wrong cell shows as well as a wrong text.
    std::map<std::tuple<int, int, int>, std::string> texts;
    for (int s = 0; s < workbook.SheetCount(); ++s) {
        for (const auto& range : workbook.Sheets(s).Ranges())
            texts[{s, range->FirstRow, range->FirstCol}] = range->Value;
    }
    return texts;
}

std::map<std::tuple<int, int, int>, std::string> xlrdTexts(const QJsonArray& sheets)
{
    std::map<std::tuple<int, int, int>, std::string> texts;
    for (int s = 0; s < sheets.size(); ++s) {
        for (const QJsonValue& cell : sheets[s].toObject()["cells"].toArray()) {
            const QJsonArray c = cell.toArray();
            // Numbers come back as doubles and are turned into text with 15 significant digits, so
            // 1000 gives 1000 without a decimal part.
            const QString value = c[2].toString() == "number" ? QString::number(c[3].toDouble(), 'g', 15)
                                                                : c[3].toString();
            texts[{s, c[0].toInt(), c[1].toInt()}] = toCp1252(value);
        }
    }
    return texts;
}

TEST_F(XlsTest, XlrdReadsEveryTextWhereThePageHasIt)
{
    if (xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    struct Case {
        const char* name;
        int pages;
        int first;
        int last;
        int sheets;
    };
    // A last page of -1 means up to the end of the storage. Pages 2 to 4 of five give three
    // sheets, the first of which is page 2.
    const Case cases[] = {{"no page", 0, 1, -1, 0}, {"one page", 1, 1, -1, 1}, {"a range", 5, 2, 4, 3}};
    for (const Case& c : cases) {
        const auto storage = priceList(c.pages);
        write(storage, c.first, c.last);
        // A second filter analyses the same pages without writing them, because the writing filter
        // drops a sheet's cells once they are written and has nothing left to compare. Its decimal
        // separator must match for the texts to come out alike.
        TRLXLSFilter analysis;
        analysis.DecimalSeparator = filter.DecimalSeparator;
        testing::analysePages(analysis, storage, c.first, c.last);
        const XlrdReading reading = readWithXlrd(path("out.xls"));
        if (c.sheets == 0) {
            // A workbook without sheets is what the Part makes; xlrd refuses none of it but has nothing to show.
            EXPECT_EQ(filter.Workbook().SheetCount(), 0) << c.name;
            continue;
        }
        // Both are ASSERTs because the lines below take sheet 0, which must exist.
        ASSERT_EQ(reading.error, "") << c.name;
        ASSERT_EQ(reading.sheets.size(), c.sheets) << c.name;
        EXPECT_EQ(reading.sheets[0].toObject()["name"].toString().toStdString(), filter.Workbook().Sheets(0).Title)
            << c.name;
        EXPECT_EQ(xlrdTexts(reading.sheets), modelTexts(analysis.Workbook())) << c.name;
        for (int s = 0; s < filter.Workbook().SheetCount(); ++s)
            EXPECT_TRUE(filter.Workbook().Sheets(s).Ranges().empty()) << c.name << ": a written sheet keeps no cells";
        // The heading spans columns: one merged area per sheet at least.
        EXPECT_FALSE(reading.sheets[0].toObject()["merged"].toArray().isEmpty()) << c.name;
    }
    // A page's texts, read back from the first sheet of the range.
    const auto texts = xlrdTexts(readWithXlrd(path("out.xls")).sheets);
    // The last case wrote pages 2 to 4, and its file is still there, so sheet 0 is page 2 and its
    // last product is 2 * 1000 + 19 = 2019.
    std::vector<std::string> first;
    for (const auto& [place, text] : texts) {
        if (std::get<0>(place) == 0)
            first.push_back(text);
    }
    EXPECT_NE(std::find(first.begin(), first.end(), "Loja Exemplo Com\xE9rcio Ltda"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "P\xE1gina 2"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "Produto n\xBA 2019 \x80 caf\xE9"), first.end());
}

TEST_F(XlsTest, XlrdReadsRecognisedNumbersAsNumbers)
{
    if (xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    // Set before the run: with it, texts that read as numbers are stored as number cells.
    filter.Options = foFindValueCells;
    write(priceList(1, 3));
    const XlrdReading reading = readWithXlrd(path("out.xls"));
    ASSERT_EQ(reading.error, "");
    // Texts are keyed by themselves, so the three UN cells become one entry. Numbers are keyed by
    // their cell, so two equal values would both be kept.
    std::map<std::string, std::pair<QString, double>> byText;
    for (const QJsonValue& cell : reading.sheets[0].toObject()["cells"].toArray()) {
        const QJsonArray c = cell.toArray();
        byText[c[2].toString() == "number" ? "n" + std::to_string(c[0].toInt()) + "," + std::to_string(c[1].toInt())
                                           : toCp1252(c[3].toString())] = {c[2].toString(), c[3].toDouble()};
    }
    // Line 0 of page 1: code 0001000, price 30,50.
    std::vector<double> numbers;
    for (const auto& [key, value] : byText) {
        if (value.first == "number")
            numbers.push_back(value.second);
    }
    // The map orders numbers by the text of their cell and not by value, so they are sorted before
    // comparing.
    std::sort(numbers.begin(), numbers.end());
    // Three prices and three codes: 30,50 becomes 30.5, and 0001000 becomes 1000, without its
    // leading zeros.
    EXPECT_EQ(numbers, (std::vector<double>{30.5, 31.51, 32.52, 1000, 1001, 1002}));
    EXPECT_EQ(byText.count("UN"), 1u);
}

TEST_F(XlsTest, AWorkbookPastTheHeadersFatListIsOneValidWorkbook)
{
    if (xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    // 140 pages of 60 products with long names: a stream of about 7.5 MB.
    std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
    // To need more than the 109 FAT sectors listed in the header, the stream must pass 13,842
    // sectors of 512 bytes, which is 7,087,104 bytes. The 140 * 60 = 8,400 names of 400 two-byte
    // characters are most of that.
    for (int p = 1; p <= 140; ++p) {
        // Asked for no lines, this gives the headings and the frame only; the product lines with
        // long names are added here.
        auto page = priceListPage(p, 0);
        for (int line = 0; line < 60; ++line) {
            const int y = 90 + line * 14;
            // Codes step by 100 a page and a page has 60 lines, so no two products share a code
            // and a swapped cell would show.
            addText(*page, {38, y, 120, y + 12}, std::to_string(p * 100 + line));
            addText(*page, {130, y, 560, y + 12}, std::string(400, static_cast<char>('A' + line % 26)));
        }
        pages.push_back(page);
    }
    const std::string file = write(storageOf(pages));
    TRLXLSFilter analysis;
    testing::analysePages(analysis, storageOf(pages));
    const testing::CompoundReading compound = readCompound(file);
    ASSERT_EQ(compound.problem, "");
    // Checked first on the container itself, so that a file too small to need a DIFAT sector
    // cannot pass for a test of one.
    EXPECT_GT(compound.fatSectors, 109u);
    EXPECT_GE(compound.difatSectors, 1u);
    const XlrdReading reading = readWithXlrd(path("out.xls"));
    ASSERT_EQ(reading.error, "");
    ASSERT_EQ(reading.sheets.size(), 140);
    EXPECT_EQ(xlrdTexts(reading.sheets), modelTexts(analysis.Workbook()));
}

// Cut short, a save writes no workbook and leaves no working file; cancelled
// as its last page is done, it writes the whole workbook.
TEST_F(XlsTest, ACancelledRunWritesNothingAndOneOnTheLastPageTheWholeWorkbook)
{
    // The factory is shared by all filters and stays set until it is replaced, so it is taken back
    // below as soon as both runs are done.
    SetFilterProgressFactory([] { return std::make_unique<CancelOnFirstStep>(); });
    filter.ShowProgress = true;
    const QStringList before = tempFiles(); // the page caches
    // Of three pages, two are still to do when the first step cancels the run, so neither a
    // workbook nor a working file may remain.
    write(priceList(3));
    EXPECT_FALSE(QFile::exists(path("out.xls")));
    EXPECT_EQ(tempFiles(), before);
    // With one page the first step is also the last. The cancel comes when no page is left to do,
    // and the workbook is finished as usual.
    const std::string bytes = write(priceList(1));
    SetFilterProgressFactory(nullptr);
    EXPECT_EQ(readCompound(bytes).problem, "");
    EXPECT_EQ(filter.Workbook().SheetCount(), 1);
    EXPECT_EQ(testing::recordsWithId(testing::biffRecords(readCompound(bytes).stream), biff::BoundSheet).size(), 1u);
}

TEST_F(XlsTest, ABackgroundRunWritesTheSameBytesAsAForegroundOne)
{
    auto storage = priceList(3);
    // Taken after the storage is made, so that its page cache is in the list and only files left
    // by the runs make a difference.
    const QStringList before = tempFiles(); // the page cache
    const std::string foreground = write(storage);
    // A name of its own keeps the second run from writing over the first file and passing by
    // comparing it with itself.
    filter.FileName = path("background.xls");
    filter.ShowProgress = true; // its steps go through the main thread
    filter.ProcessPages(storage, 1, -1, true);
    // The run goes on after ProcessPages returns, so its error and its file may be looked at only
    // after this wait.
    filter.WaitForRun();
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);
    EXPECT_EQ(readFile(path("background.xls")), foreground);
    EXPECT_EQ(tempFiles(), before) << "the workbook stream's temporary file is gone";
}

TEST_F(XlsTest, ARunThatCannotWriteSaysWhyAndKeepsTheUsersFile)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
    const QString outFolder = path("out");
    const QString existing = path("out/lista.xls");
    {
        // The block ends the QFile's life here, which closes it and puts the text on disk before a
        // run looks at the target.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's old list");
    }
    auto damaged = priceList(2);
    // Pages and objects count from 0, so this is the first text of page 2, behind the frame at
    // position 0. The cast on the next line holds only as long as that object is a text.
    damaged->GetPage(1)->Objects(1).BoundsRect = {0, 0, 10, 10};
    static_cast<TRLTextObject&>(damaged->GetPage(1)->Objects(1)).Font.NameIndex = 99; // no such font name
    struct Case {
        const char* name;
        std::shared_ptr<TRLGraphicStorage> storage;
        QString target;
        std::string inMessage;
    };
    // The damaged storage has a sound first page, so that run fails midway, with work already
    // done, and its target is a file that exists.
    const Case cases[] = {
        {"folder missing", priceList(1), path("out/no/such/folder/lista.xls"), "no/such/folder/lista.xls"},
        {"target is a folder", priceList(1), outFolder, "it is a folder"},
        {"page 2 cannot be read", damaged, existing, ""},
    };
    // Taken after the cases have made their storages, whose page caches would otherwise count as
    // files left behind.
    const QStringList before = tempFiles(); // the page caches
    for (const Case& c : cases) {
        filter.FileName = c.target;
        try {
            filter.ProcessPages(c.storage, 1, -1, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << c.name << ": " << error.what();
        }
        // Looked at after each case, also those with another target, since no failed run may touch
        // the file.
        EXPECT_EQ(readFile(existing), "the user's old list") << c.name;
        // Hidden files are listed too, so a working file beside the target is found whatever its
        // name.
        EXPECT_EQ(QDir(outFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.xls"})
            << c.name << ": no temporary file is left behind";
        EXPECT_EQ(tempFiles(), before) << c.name;
        // A failed run must let go of the storage as well, or the filter would keep the pages in
        // use until its next run.
        EXPECT_EQ(filter.Storage(), nullptr) << c.name;
    }
    // The temporary folder cannot take the workbook's working files, which
    // a workbook of more than a megabyte of strings needs.
    auto longTexts = newPage();
    // 40 texts of 30000 characters are 2.4 million bytes at 2 bytes each, well past a megabyte.
    // The storage is made before the temporary folder is changed, so that only the run meets the
    // missing folder.
    for (int line = 0; line < 40; ++line)
        addText(*longTexts, {0, line * 20, 90, line * 20 + 12}, std::string(30000, 'x'));
    const auto longStorage = storageOf({longTexts});
    qputenv("TMPDIR", path("no/such/folder").toLocal8Bit());
    // A changed TMPDIR takes effect with this call, so it follows both the change and the return
    // to the test's own folder below.
    InitializeTempFiles();
    filter.FileName = existing;
    EXPECT_THROW(filter.ProcessPages(longStorage, 1, -1, false), FileError);
    EXPECT_EQ(readFile(existing), "the user's old list");
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.xls"});
    qputenv("TMPDIR", folder.filePath("tmp").toLocal8Bit());
    InitializeTempFiles();

    // The same filter, after four failed runs, must still write a whole workbook, now in place of
    // the old list.
    filter.FileName = existing;
    filter.ProcessPages(priceList(1), 1, -1, false);
    EXPECT_EQ(readCompound(readFile(existing)).problem, "");
}

} // namespace
} // namespace relata
