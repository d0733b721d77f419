// Printing the price list of a demo shop through the spool filter, counting
// our own process's CPU:
//   build/bench/SpoolFileBench PRODUCTS [RUNS [FOLDER]] [--queue NAME]
// Onto Qt's PDF printer writing files (the drawing surface Qt's CUPS printer
// hands CUPS, without a print server; the jobs' files go to FOLDER when one
// is given, else to a temporary folder), and with --queue onto the CUPS queue
// NAME of CUPS_SERVER as the program prints there: each job our own PDF,
// written into the queue a page at a time. For each, the best of RUNS
// (default 3) foreground prints of the built list (pages, CPU seconds, pages
// per CPU second), then one print that follows the build (the spool filter on
// its own thread, as listaprecos-export --print runs it) with the wall
// seconds from the build's start to the first sheet drawn (for the queue:
// handed to the server), to the build's end and to the last job handed on,
// and the process's peak memory. With --queue, last, the same list saved as
// a PDF with embedded fonts and handed to the queue by lp, for comparison.
// The queue's jobs are left to it (scripts/cups.sh's cups-pdf queue turns
// them into files at its own pace).

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/print/PrintTarget.h"
#include "filters/print/SpoolFilter.h"
#include "platform/PrinterWrapper.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "pagemodel/PaperInfo.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "PeakMemory.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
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
    void EndPrintJob() override { canvas_.reset(); }
    void DiscardPrintJob() override { canvas_.reset(); }
    void NewPrintPage() override { printer_.newPage(); }
    relata::Canvas& PrinterCanvas() override { return *canvas_; }

private:
    QString folder_;
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<relata::Canvas> canvas_;
    int jobs_ = 0;
};

// The spool filter with the moments its first page was done (drawn, or
// handed to the queue) and its last job handed on.
class TimedSpoolFilter : public relata::TRLSpoolFilter {
public:
    using relata::TRLSpoolFilter::TRLSpoolFilter;
    void DrawPage(relata::TRLGraphicSurface& page) override
    {
        relata::TRLSpoolFilter::DrawPage(page);
        if (!firstPageDone.exchange(true))
            firstPage = Clock::now();
    }
    void EndDocument() override
    {
        relata::TRLSpoolFilter::EndDocument();
        lastJobEnded = Clock::now();
    }

    std::atomic<bool> firstPageDone = false;
    Clock::time_point firstPage;
    Clock::time_point lastJobEnded;
};

struct Shop {
    relata::DatabaseAlias alias;
    QLocale locale{QLocale::Portuguese, QLocale::Brazil};
};

void printBuiltList(const std::shared_ptr<relata::TRLGraphicStorage>& storage, relata::PrintTarget& target,
                    int runs, const char* label)
{
    double bestCpu = 0;
    for (int run = 0; run < runs; ++run) {
        relata::TRLSpoolFilter filter(target);
        filter.ShowProgress = false;
        const double before = processCpuSeconds();
        filter.ProcessPages(storage, 1, -1, false);
        const double cpu = processCpuSeconds() - before;
        bestCpu = run == 0 ? cpu : std::min(bestCpu, cpu);
    }
    const int pages = storage->PageCount();
    std::printf("%s: printed %d pages: %.2f s of CPU, %.0f pages per CPU second (best of %d)\n", label, pages,
                bestCpu, pages / bestCpu, runs);
}

// Printing while the list is built, as the command-line tool does.
void printWhileBuilding(const Shop& shop, relata::PrintTarget& target, const char* label, const char* firstSheet)
{
    bench::resetPeak();
    TimedSpoolFilter filter(target);
    filter.ShowProgress = false;
    relata::PriceListData data(shop.locale);
    const Clock::time_point start = Clock::now();
    data.open(shop.alias);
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
    std::printf("%s, printing while building: first sheet %s at %.2f s, build done at %.2f s, last job handed on "
                "at %.2f s (%.2f s in all), peak %.1f MiB\n",
                label, firstSheet, since(filter.firstPage), built, since(filter.lastJobEnded), printed,
                bench::peakKiB() / 1024.0);
}

// The built list saved as a PDF with embedded fonts, as the queue gets it,
// and handed to the queue by lp.
void printWithLp(const std::shared_ptr<relata::TRLGraphicStorage>& storage, const QString& queue,
                 const QString& folder)
{
    relata::TRLPDFFilter writer;
    writer.EmbedFonts = true;
    writer.ShowProgress = false;
    writer.FileName = folder + QStringLiteral("/lista-lp.pdf");
    const double before = processCpuSeconds();
    writer.ProcessPages(storage, 1, -1, false);
    const double written = processCpuSeconds() - before;
    const double childrenBefore = childrenCpuSeconds();
    const Clock::time_point start = Clock::now();
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-s"), writer.FileName});
    lp.waitForFinished(-1);
    const double handed = secondsSince(start);
    const double lpCpu = childrenCpuSeconds() - childrenBefore;
    const int pages = storage->PageCount();
    std::printf("the same list as a PDF file (embedded fonts) and lp: written in %.2f s of CPU, lp %.2f s of CPU "
                "and %.2f s to hand it on (status %d), %.0f pages per CPU second in all\n",
                written, lpCpu, handed, lp.exitCode(), pages / (written + lpCpu));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QString queue;
    if (const int at = arguments.indexOf(QStringLiteral("--queue")); at >= 0 && at + 1 < arguments.size()) {
        queue = arguments[at + 1];
        arguments.remove(at, 2);
    }
    const long long products = arguments.size() > 0 ? arguments[0].toLongLong() : 10000;
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 3;
    QTemporaryDir work;
    const QString jobs = arguments.size() > 2 ? arguments[2] : work.path();
    qputenv("TMPDIR", work.path().toLocal8Bit());
    relata::LibraryScope library;
    relata::InitializePaperInfo();

    Shop shop;
    const QString database = work.filePath(QStringLiteral("loja.db"));
    relata::DemoShop({products}).write(database, relata::DemoShopFormat::Sqlite, true);
    shop.alias.name = QStringLiteral("LOJASYS");
    shop.alias.database = database;

    if (!queue.isEmpty()) {
        relata::PrinterWrapper().SelectPrinter(relata::PrinterWrapper().PrinterIndexOf(queue.toStdString()));
        if (relata::PrinterWrapper().PrinterName() != queue.toStdString()) {
            std::fprintf(stderr, "SpoolFileBench: no queue %s on the print server\n", queue.toLocal8Bit().constData());
            return 1;
        }
    }
    PdfFilePrinter files(jobs);
    const std::string queueLabel = "our PDF into the queue " + queue.toStdString();
    {
        relata::PriceListData data(shop.locale);
        data.open(shop.alias);
        relata::ConsoleBuildProgress progress;
        const auto storage = relata::BuildPriceList(data, progress);
        printBuiltList(storage, files, runs, "Qt's PDF printer");
        if (!queue.isEmpty())
            printBuiltList(storage, relata::SystemPrintTarget(), runs, queueLabel.c_str());
    }
    printWhileBuilding(shop, files, "Qt's PDF printer", "drawn");
    if (!queue.isEmpty()) {
        printWhileBuilding(shop, relata::SystemPrintTarget(), queueLabel.c_str(), "handed to the server");
        relata::PriceListData data(shop.locale);
        data.open(shop.alias);
        relata::ConsoleBuildProgress progress;
        printWithLp(relata::BuildPriceList(data, progress), queue, work.path());
    }
    return 0;
}
