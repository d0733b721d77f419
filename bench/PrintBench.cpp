// Printing the price list of a demo shop on a printer in the foreground:
// pages per second of the spool filter (each job written into the queue as
// our own PDF, until the server has it all) and the growth of the peak memory
// meanwhile. The list is built before the clock starts.
//   CUPS_SERVER=127.0.0.1:6631 build/bench/PrintBench [--benchmark_filter=...]
// prints on the system's default printer, or on RELATA_BENCH_PRINTER; with
// scripts/cups.sh that is its cups-pdf queue, which then turns the job into
// a PDF file in build/cups/pdf at its own pace.

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "platform/PrinterWrapper.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "PeakMemory.h"

#include <iostream>

namespace {

using bench::peakKiB;
using bench::resetPeak;

QTemporaryDir& workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<relata::TRLGraphicStorage> priceListOf(std::int64_t products)
{
    const QString shop = workFolder().filePath(QStringLiteral("loja-%1.db").arg(products));
    relata::DemoShop({products}).write(shop, relata::DemoShopFormat::Sqlite, true);
    relata::DatabaseAlias alias;
    alias.name = QStringLiteral("LOJASYS");
    alias.database = shop;
    relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
    data.open(alias);
    relata::ConsoleBuildProgress progress;
    return relata::BuildPriceList(data, progress);
}

void PrintPriceList(benchmark::State& state)
{
    relata::TRLPrinterWrapper& printers = relata::PrinterWrapper();
    const QByteArray wanted = qgetenv("RELATA_BENCH_PRINTER");
    printers.SelectPrinter(wanted.isEmpty() ? -1 : printers.PrinterIndexOf(wanted.toStdString()));
    if (!printers.HasPrinter()) {
        state.SkipWithError("no printer: start scripts/cups.sh and set CUPS_SERVER");
        return;
    }
    const auto storage = priceListOf(state.range(0));
    relata::TRLSpoolFilter filter;
    filter.ShowProgress = false;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        filter.ProcessPages(storage, 1, -1, false);
        peak = std::max(peak, peakKiB() - before);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(storage->PageCount()) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["pages"] = storage->PageCount();
    state.counters["peak growth KiB"] = static_cast<double>(peak);
    std::cerr << "printed on " << printers.PrinterName() << '\n';
}
BENCHMARK(PrintPriceList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // fonts measure and draw text
    qputenv("TMPDIR", workFolder().path().toLocal8Bit()); // the page cache beside the shops
    relata::LibraryScope library;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
