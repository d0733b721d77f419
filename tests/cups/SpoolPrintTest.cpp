#include "tests/cups/CupsTestSupport.h"

#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PaperInfo.h"
#include "tests/pagemodel/PageModelTestSupport.h"

namespace relata::testing {
namespace {

std::shared_ptr<TRLGraphicSurface> pageSaying(const std::string& text, int orientation)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(orientation == 2 ? 1123 : 794);
    page->SetHeight(orientation == 2 ? 794 : 1123);
    page->SetOrientation(orientation);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    TRLTextObject& object = TRLTextObject::Create(*page);
    object.BoundsRect = {100, 100, 700, 130};
    object.Origin = {100, 100};
    object.Text = text;
    object.SetFontName("Arial");
    object.Font.Size = 14;
    object.Font.PixelsPerInch = 96;
    object.Brush.Style = MetaBrushStyleClear;
    return page;
}

class SpoolPrintTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        InitializePaperInfo();
    }

    // A storage of A4 pages titled title; the title names the job.
    static std::shared_ptr<TRLGraphicStorage> a4Storage(const std::string& title)
    {
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle(title);
        storage->SetOrientation(1);
        storage->SetPaperWidth(210);
        storage->SetPaperHeight(297);
        return storage;
    }
};

TEST_F(SpoolPrintTest, ALandscapePageInTheMiddlePrintsAsThreeJobsWithTheirOrientations)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    auto storage = a4Storage("tres-trabalhos");
    storage->Add(pageSaying("Primeira em pe", 1));
    storage->Add(pageSaying("Segunda deitada", 2));
    storage->Add(pageSaying("Terceira em pe", 1));

    const CupsOutput output;
    TRLSpoolFilter filter;
    filter.ShowProgress = false;
    filter.ProcessPages(storage, 1, -1, false);

    const std::vector<QString> files = output.waitForFiles(3);
    ASSERT_EQ(files.size(), 3u);
    const char* texts[] = {"Primeira em pe", "Segunda deitada", "Terceira em pe"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<PdfPage> pages = readPdfPages(files[i]);
        ASSERT_EQ(pages.size(), 1u) << files[i].toStdString();
        EXPECT_TRUE(isA4(pages[0])) << files[i].toStdString() << ": " << pages[0].width << " x " << pages[0].height;
        EXPECT_EQ(isLandscape(pages[0]), i == 1) << files[i].toStdString();
        EXPECT_TRUE(pages[0].text.contains(QString::fromLatin1(texts[i]))) << pages[0].text.toStdString();
    }
}

TEST_F(SpoolPrintTest, PrintsOnABackgroundThread)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    auto storage = a4Storage("em-segundo-plano");
    storage->Add(pageSaying("Uma em segundo plano", 1));
    storage->Add(pageSaying("Outra em segundo plano", 1));

    const CupsOutput output;
    TRLSpoolFilter filter;
    filter.ShowProgress = false;
    filter.ProcessPages(storage, 1, -1, true);
    filter.WaitForRun();
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);
    const std::vector<QString> files = output.waitForFiles(1);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<PdfPage> pages = readPdfPages(files[0]);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[1].text.contains(QStringLiteral("Outra em segundo plano"))) << pages[1].text.toStdString();
}

} // namespace
} // namespace relata::testing
