// Printing the price list of a demo shop through the spool filter onto a
// printer that writes its jobs to PDF files: the same drawing surface Qt
// hands CUPS (its CUPS printer is this PDF engine with a file it then sends),
// without a print server.
//   build/bench/SpoolFileBench PRODUCTS [RUNS [FOLDER]]
// prints, for the best of RUNS (default 3) foreground prints of the built
// list, the pages, the CPU seconds of our process and pages per CPU second;
// then one print that follows the build (the spool filter on its own thread,
// as listaprecos-export --print runs it) with the wall seconds from the
// build's start to the first sheet drawn, to the build's end and to the last
// job handed on, and the process's peak memory. The jobs' files go to FOLDER
// when one is given (to look at them), else to a temporary folder.

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "app/PriceListData.h"
#include "app/PriceListReport.h"
#include "filters/print/PrintTarget.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "pagemodel/PaperInfo.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include "PeakMemory.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A printer whose every job becomes a PDF file in folder (job-1.pdf, ...).
class PdfFilePrinter : public relata::PrintTarget {
public:
    explicit PdfFilePrinter(QString folder) : folder_(std::move(folder)) { printer_.setOutputFormat(QPrinter::PdfFormat); }

    void SetPaperSize(bool landscape, double width, double height) override
    {
        printer_.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Millimeter));
        printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    relata::PrinterMetrics GetPrinterMetrics() override
    {
        const int dpi = printer_.resolution();
        const QPageLayout layout = printer_.pageLayout();
        const QRect sheet = layout.fullRectPixels(dpi);
        const QRect printable = layout.paintRectPixels(dpi);
        relata::PrinterMetrics m;
        m.DotsPerInchX = m.DotsPerInchY = dpi;
        m.PaperWidthDots = sheet.width();
        m.PaperHeightDots = sheet.height();
        m.OffsetLeft = printable.left();
        m.OffsetTop = printable.top();
        m.PrintableWidth = printable.width();
        m.PrintableHeight = printable.height();
        m.OffsetRight = m.PaperWidthDots - m.OffsetLeft - m.PrintableWidth;
        m.OffsetBottom = m.PaperHeightDots - m.OffsetTop - m.PrintableHeight;
        return m;
    }
    void BeginPrintJob(const std::string&) override
    {
        printer_.setOutputFileName(folder_ + QStringLiteral("/job-%1.pdf").arg(++jobs_));
        canvas_ = std::make_unique<relata::Canvas>(printer_, printer_.resolution());
    }
    void EndPrintJob() override
    {
        canvas_.reset();
        lastJobEnded = Clock::now();
    }
    void DiscardPrintJob() override { canvas_.reset(); }
    void NewPrintPage() override { printer_.newPage(); }
    relata::Canvas& PrinterCanvas() override
    {
        if (!firstSheetDrawn.exchange(true))
            firstSheet = Clock::now();
        return *canvas_;
    }

    std::atomic<bool> firstSheetDrawn = false;
    Clock::time_point firstSheet;
    Clock::time_point lastJobEnded;

private:
    QString folder_;
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<relata::Canvas> canvas_;
    int jobs_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const long long products = argc > 1 ? std::atoll(argv[1]) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir work;
    const QString jobs = argc > 3 ? QString::fromLocal8Bit(argv[3]) : work.path();
    qputenv("TMPDIR", work.path().toLocal8Bit());
    relata::LibraryScope library;
    relata::InitializePaperInfo();

    const QString shop = work.filePath(QStringLiteral("loja.db"));
    relata::DemoShop({products}).write(shop, relata::DemoShopFormat::Sqlite, true);
    relata::DatabaseAlias alias;
    alias.name = QStringLiteral("LOJASYS");
    alias.database = shop;

    double bestCpu = 0;
    int pages = 0;
    {
        relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
        data.open(alias);
        relata::ConsoleBuildProgress progress;
        const auto storage = relata::BuildPriceList(data, progress);
        pages = storage->PageCount();
        for (int run = 0; run < runs; ++run) {
            PdfFilePrinter printer(jobs);
            relata::TRLSpoolFilter filter(printer);
            filter.ShowProgress = false;
            const double before = processCpuSeconds();
            filter.ProcessPages(storage, 1, -1, false);
            const double cpu = processCpuSeconds() - before;
            bestCpu = run == 0 ? cpu : std::min(bestCpu, cpu);
        }
    }
    std::printf("printed %d pages: %.2f s of CPU, %.0f pages per CPU second (best of %d)\n", pages, bestCpu,
                pages / bestCpu, runs);

    // Printing while the list is built, as the command-line tool does.
    bench::resetPeak();
    PdfFilePrinter printer(jobs);
    relata::TRLSpoolFilter filter(printer);
    filter.ShowProgress = false;
    relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const Clock::time_point start = Clock::now();
    data.open(alias);
    relata::ConsoleBuildProgress progress;
    std::shared_ptr<relata::TRLGraphicStorage> growing;
    const auto storage = relata::BuildPriceList(data, progress, std::nullopt, [&](const auto& pagesBuilt) {
        pagesBuilt->BeginGrowing();
        growing = pagesBuilt;
        filter.ProcessPages(pagesBuilt, 1, -1, true);
    });
    const double built = secondsSince(start);
    growing->EndGrowing(storage != nullptr);
    filter.WaitForRun();
    const double printed = secondsSince(start);
    auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
    std::printf("printing while building: first sheet drawn at %.2f s, build done at %.2f s, last job handed on "
                "at %.2f s (%.2f s in all), peak %.1f MiB\n",
                since(printer.firstSheet), built, since(printer.lastJobEnded), printed, bench::peakKiB() / 1024.0);
    return 0;
}
