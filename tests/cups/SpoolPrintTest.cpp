#include "tests/cups/CupsTestSupport.h"

#include "filters/print/PrintJobTitle.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PaperInfo.h"
#include "core/Cp1252.h"
#include "tests/pagemodel/PageModelTestSupport.h"

#include <QElapsedTimer>
#include <QThread>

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
    const std::vector<PdfPage> pages = pagesOfOneJob(output);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[1].text.contains(QStringLiteral("Outra em segundo plano"))) << pages[1].text.toStdString();
}

// What the print queue lists for a job is the server's job-name: the list and
// the company, through the PDF queue and through Qt's drawing alike.
TEST_F(SpoolPrintTest, TheQueueListsTheJobAsTheListAndTheCompany)
{
    REQUIRE_CUPS_SERVER();
    if (qEnvironmentVariableIsEmpty("RELATA_TEST_CUPS_SPOOL"))
        GTEST_SKIP() << "RELATA_TEST_CUPS_SPOOL is not set: source build/cups/env of scripts/cups.sh";
    selectTestPrinter();
    const QString title = QStringLiteral("Lista de Preços - Loja do João");
    SetPrintJobTitle(toCp1252(title));
    for (const bool throughPdf : {true, false}) {
        SCOPED_TRACE(throughPdf ? "PDF queue" : "Qt's drawing");
        auto storage = a4Storage("");
        storage->Add(pageSaying("Titulo do trabalho", 1));
        const CupsOutput output;
        TRLSpoolFilter filter;
        filter.ShowProgress = false;
        filter.PrintThroughPdf = throughPdf;
        filter.ProcessPages(storage, 1, -1, false);
        const std::vector<QString> files = output.waitForFiles(1);
        ASSERT_EQ(files.size(), 1u);
        const QByteArray attributes = jobAttributes(jobNumberOf(files[0]));
        EXPECT_TRUE(attributes.contains(ippKeyword("job-name", title.toUtf8())))
            << "job " << jobNumberOf(files[0]) << ": " << attributes.toStdString();
    }
    SetPrintJobTitle({});
}

// The system's printer with the job settings a test chooses.
class QueueWithSettings : public PrintTarget {
public:
    explicit QueueWithSettings(std::function<void(CupsJobSettings&)> change) : change_(std::move(change)) {}
    void SetPaperSize(bool landscape, double width, double height) override
    {
        system().SetPaperSize(landscape, width, height);
    }
    PrinterMetrics GetPrinterMetrics() override { return system().GetPrinterMetrics(); }
    void BeginPrintJob(const std::string& title) override { system().BeginPrintJob(title); }
    void EndPrintJob() override { system().EndPrintJob(); }
    void DiscardPrintJob() override { system().DiscardPrintJob(); }
    void NewPrintPage() override { system().NewPrintPage(); }
    Canvas& PrinterCanvas() override { return system().PrinterCanvas(); }
    std::optional<CupsJobSettings> PdfQueue() override
    {
        std::optional<CupsJobSettings> settings = system().PdfQueue();
        if (settings)
            change_(*settings);
        return settings;
    }

private:
    static PrintTarget& system() { return SystemPrintTarget(); }
    std::function<void(CupsJobSettings&)> change_;
};

// The first words of each printed page, in the order they came out.
std::vector<QString> firstLines(const std::vector<PdfPage>& pages)
{
    std::vector<QString> lines;
    for (const PdfPage& page : pages)
        lines.push_back(page.text.trimmed().section(QLatin1Char('\n'), 0, 0));
    return lines;
}

TEST_F(SpoolPrintTest, CopiesComeOutAsSetsOrSheetBySheetAsTheJobAsks)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    // cups-pdf writes the copies of a collated job, as the server's filters
    // make them; the sheet-by-sheet copies of an uncollated one are left to
    // the printer, so there the job's own attributes tell.
    struct Case {
        bool collate;
        const char* handling;
        std::vector<QString> printed;
    };
    const QString one = QStringLiteral("Folha um"), two = QStringLiteral("Folha dois");
    const Case cases[] = {{true, "separate-documents-collated-copies", {one, two, one, two}},
                          {false, "separate-documents-uncollated-copies", {one, two}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collate ? "collated" : "uncollated");
        auto storage = a4Storage("copias");
        storage->Add(pageSaying(one.toStdString(), 1));
        storage->Add(pageSaying(two.toStdString(), 1));
        QueueWithSettings queue([&c](CupsJobSettings& settings) {
            settings.copies = 2;
            settings.collate = c.collate;
        });
        const CupsOutput output;
        TRLSpoolFilter filter(queue);
        filter.ShowProgress = false;
        filter.ProcessPages(storage, 1, -1, false);
        const std::vector<QString> files = output.waitForFiles(1);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(firstLines(readPdfPages(files[0])), c.printed);
        if (qEnvironmentVariableIsEmpty("RELATA_TEST_CUPS_SPOOL"))
            continue;
        const QByteArray attributes = jobAttributes(jobNumberOf(files[0]));
        EXPECT_TRUE(attributes.contains(ippInteger("copies", 2)));
        EXPECT_TRUE(attributes.contains(ippKeyword("multiple-document-handling", c.handling)));
    }
}

// Following a build, the job's first pages reach the print server while the
// build still has pages to go; a build that then completes prints them all,
// one that fails prints nothing.
TEST_F(SpoolPrintTest, AJobReachesTheServerWhileTheBuildGoesOnAndAFailedBuildPrintsNothing)
{
    REQUIRE_CUPS_SERVER();
    if (qEnvironmentVariableIsEmpty("RELATA_TEST_CUPS_SPOOL"))
        GTEST_SKIP() << "RELATA_TEST_CUPS_SPOOL is not set: source build/cups/env of scripts/cups.sh";
    selectTestPrinter();
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "build completes" : "build fails");
        auto storage = a4Storage("enquanto-constroi");
        storage->BeginGrowing();
        const CupsOutput output;
        TRLSpoolFilter filter;
        filter.ShowProgress = false;
        filter.ProcessPages(storage, 1, -1, true);
        storage->Add(pageSaying("Primeira construida", 1));
        storage->Add(pageSaying("Segunda construida", 1));
        // The build holds its last page back until the server has bytes of
        // the job: with a whole job handed over at its end, it never would.
        QElapsedTimer waited;
        waited.start();
        qint64 arrived = bytesArriving();
        while (arrived <= 0 && waited.elapsed() < 60000) {
            QThread::msleep(20);
            arrived = bytesArriving();
        }
        EXPECT_GT(arrived, 0) << "no bytes of the job reached the server while the build went on";
        if (complete)
            storage->Add(pageSaying("Terceira construida", 1));
        storage->EndGrowing(complete);
        filter.WaitForRun();
        if (complete) {
            EXPECT_EQ(filter.LastBackgroundError(), nullptr);
            const std::vector<PdfPage> pages = pagesOfOneJob(output);
            ASSERT_EQ(pages.size(), 3u);
            EXPECT_TRUE(pages[2].text.contains(QStringLiteral("Terceira construida"))) << pages[2].text.toStdString();
        } else {
            EXPECT_NE(filter.LastBackgroundError(), nullptr);
            EXPECT_TRUE(output.filesOnceDone().empty()) << "the job of a failed build was printed";
        }
    }
}

// A print server gone by the time the job starts: the job's error names the
// printer and says why the server cannot be reached.
TEST_F(SpoolPrintTest, AServerThatCannotBeReachedIsNamedWithTheReason)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    auto storage = a4Storage("sem-servidor");
    storage->Add(pageSaying("Nunca impressa", 1));
    const QByteArray server = qgetenv("CUPS_SERVER");
    // Port 1 on the loopback: nothing listens there. A run on a thread of its
    // own reads the server afresh.
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    TRLSpoolFilter filter;
    filter.ShowProgress = false;
    filter.ProcessPages(storage, 1, -1, true);
    filter.WaitForRun();
    qputenv("CUPS_SERVER", server);
    ASSERT_NE(filter.LastBackgroundError(), nullptr);
    try {
        std::rethrow_exception(filter.LastBackgroundError());
    } catch (const PrinterRefusedError& error) {
        EXPECT_EQ(error.printer(), cupsPrinter().toStdString());
        EXPECT_NE(error.reason().find("The print server 127.0.0.1:1 cannot be reached: Connection refused"),
                  std::string::npos)
            << error.reason();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not the printer's error: " << error.what();
    }
}

// A page that cannot be written (a damaged picture) after one that was: the
// document under way was cut in the middle of a page, so the job is dropped
// rather than closed as a whole document; nothing of it prints.
TEST_F(SpoolPrintTest, APageThatCannotBeWrittenDropsTheJobUnderWay)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    auto storage = a4Storage("pagina-danificada");
    storage->Add(pageSaying("Primeira inteira", 1));
    auto damaged = pageSaying("Segunda danificada", 1);
    damaged->Draw(0, 0, "BMPdamaged", 10, 10, false);
    storage->Add(damaged);
    const CupsOutput output;
    TRLSpoolFilter filter;
    filter.ShowProgress = false;
    EXPECT_ANY_THROW(filter.ProcessPages(storage, 1, -1, false));
    EXPECT_TRUE(output.filesOnceDone().empty()) << "the job cut short was printed";
}

// A page whose paper the queue has no name for goes as a size of its own.
TEST_F(SpoolPrintTest, APaperOfItsOwnPrintsOnThatSize)
{
    REQUIRE_CUPS_SERVER();
    selectTestPrinter();
    auto storage = a4Storage("papel-proprio");
    auto page = pageSaying("Papel de 150 por 200", 1);
    page->SetWidth(567); // 150 x 200 mm
    page->SetHeight(756);
    page->SetPaperWidth(150);
    page->SetPaperHeight(200);
    storage->SetPaperWidth(150);
    storage->SetPaperHeight(200);
    storage->Add(page);
    const CupsOutput output;
    TRLSpoolFilter filter;
    filter.ShowProgress = false;
    filter.ProcessPages(storage, 1, -1, false);
    const std::vector<PdfPage> pages = pagesOfOneJob(output);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, 150 / 25.4 * 72, 2);
    EXPECT_NEAR(pages[0].height, 200 / 25.4 * 72, 2);
    EXPECT_TRUE(pages[0].text.contains(QStringLiteral("Papel de 150 por 200"))) << pages[0].text.toStdString();
}

} // namespace
} // namespace relata::testing
