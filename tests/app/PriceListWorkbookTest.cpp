// The demo shop's price list as a workbook: python3-xlrd reads every text of
// every page on that page's sheet.

#include "app/DemoShop.h"
#include "app/PriceListExport.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicObjects.h"
#include "core/Cp1252.h"
#include "tests/filters/XlsTestSupport.h"
#include "tests/support/PriceListTestSupport.h"

#include <QTextStream>

#include <algorithm>
#include <map>
#include <iterator>

namespace relata {
namespace {

using namespace testing;

// Checks a spreadsheet export against the pages it was made from. The fixture writes a demo shop
// into its folder and points RELATA_ALIASES at it, which has to happen before the test builds the
// pages. The test then exports those pages to one .xls file, reads it back through xlrd and
// compares each page twice: first the texts as sorted lists, then the text at each row and column.
class PriceListWorkbookTest : public PriceListFixture {
protected:
    void SetUp() override
    {
        PriceListFixture::SetUp();
        // Read before the next lines overwrite it: the environment belongs to the whole process,
        // so a changed value would reach later tests.
        previousAliases = qgetenv("RELATA_ALIASES");
        const QString aliases = folder.filePath("aliases.ini");
        qputenv("RELATA_ALIASES", aliases.toLocal8Bit());
        DemoShop().write(folder.filePath("loja.db"), DemoShopFormat::Sqlite, true);
        // Closed, and so flushed, when SetUp returns, before the test body needs it.
        QFile file(aliases);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("loja.db").toUtf8() + "\n");
    }
    void TearDown() override
    {
        qputenv("RELATA_ALIASES", previousAliases);
        PriceListFixture::TearDown();
    }

    QByteArray previousAliases;
};

TEST_F(PriceListWorkbookTest, EveryTextOfTheDemoPriceListIsOnItsPagesSheet)
{
    if (xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    const auto pages = BuildPriceListPages(out, err, true, QDate(2026, 12, 13));
    ASSERT_NE(pages, nullptr) << errText.toStdString();
    ASSERT_GT(pages->PageCount(), 5);

    TRLXLSFilter filter("rlxlsfltr1");
    filter.ShowProgress = false;
    filter.FileName = folder.filePath("lista.xls");
    filter.ProcessPages(pages, 1, -1, false);
    const XlrdReading reading = readWithXlrd(filter.FileName);
    ASSERT_EQ(reading.error, "");
    // Must hold before the loop, which pairs sheet p with page p; indexes start at 0 but sheet
    // names at 1, so page 0 is "Página1".
    ASSERT_EQ(reading.sheets.size(), pages->PageCount());
    for (int p = 0; p < pages->PageCount(); ++p) {
        const QJsonObject sheet = reading.sheets[p].toObject();
        EXPECT_EQ(sheet["name"].toString(), QStringLiteral("Página%1").arg(p + 1));
        std::vector<std::string> cells;
        for (const QJsonValue& cell : sheet["cells"].toArray()) {
            const QJsonArray c = cell.toArray();
            ASSERT_EQ(c[2].toString(), "text") << "without --xls-numbers every cell is text";
            // Back to Windows-1252 bytes, the form in which the page objects' texts are compared.
            cells.push_back(toCp1252(c[3].toString()));
        }
        std::vector<std::string> texts;
        const auto page = pages->GetPage(p);
        for (int i = 0; i < page->ObjectCount(); ++i) {
            if (const auto* text = dynamic_cast<const TRLTextObject*>(&page->Objects(i))) {
                if (!text->DisplayText().empty())
                    texts.push_back(text->DisplayText());
            }
        }
        // set_difference needs both lists sorted. It also counts repeats: a text three times on
        // the page but twice in the sheet is missing once.
        std::sort(cells.begin(), cells.end());
        std::sort(texts.begin(), texts.end());
        std::vector<std::string> missing;
        std::set_difference(texts.begin(), texts.end(), cells.begin(), cells.end(), std::back_inserter(missing));
        std::vector<std::string> extra;
        std::set_difference(cells.begin(), cells.end(), texts.begin(), texts.end(), std::back_inserter(extra));
        EXPECT_EQ(extra, std::vector<std::string>{}) << "page " << p + 1;
        // The heading's date and time sit inside the company name's band and
        // take cells of its merged area, which a later text replaces.
        EXPECT_EQ(missing, std::vector<std::string>{"Mercearia S\xE3o Jos\xE9 Ltda."}) << "page " << p + 1;
        // Each text in the cell the analysis gave it.
        std::map<std::pair<int, int>, std::string> placed;
        // A new filter for each page, so that Sheets(0) is this page's sheet whatever p is.
        TRLXLSFilter analysis;
        analysis.DrawPage(*page);
        for (const auto& range : analysis.Workbook().Sheets(0).Ranges())
            placed[{range->FirstRow, range->FirstCol}] = range->Value;
        std::map<std::pair<int, int>, std::string> read;
        for (const QJsonValue& cell : sheet["cells"].toArray()) {
            const QJsonArray c = cell.toArray();
            read[{c[0].toInt(), c[1].toInt()}] = toCp1252(c[3].toString());
        }
        // Catches what the sorted lists cannot: two texts that swapped cells leave both lists
        // equal but change these maps.
        EXPECT_EQ(read, placed) << "page " << p + 1;
    }
}

} // namespace
} // namespace relata
