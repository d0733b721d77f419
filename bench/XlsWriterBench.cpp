// The spreadsheet writer over a long price list: cells and sheets per second
// and peak memory, at 10,000 and 100,000 products; beside it, in the same
// run, python3-xlwt writing the same cells into one workbook
// (bench/xlwt_bench.py), so the ratio shows.
//
// The pages are the synthetic price list of SyntheticPriceList.h in a page
// storage with its cache file, as after a report run. --products N replaces
// the two sizes by one; --keep FOLDER leaves the last workbook there.

#include "PeakMemory.h"
#include "SyntheticPriceList.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "core/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

namespace {

using namespace relata;
using namespace relata::bench;

std::vector<int> sizes = {10000, 100000};
QString keepFolder;

std::shared_ptr<TRLGraphicStorage> priceList(int products)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    const std::string picture = logo();
    int pageNumber = 1;
    for (int first = 0; first < products; first += kProductsPerPage, ++pageNumber)
        storage->Add(priceListPage(pageNumber, first, std::min(kProductsPerPage, products - first), picture));
    return storage;
}

// The value cells of the workbook, one line each, for xlwt.
void writeCells(const TRLXLSWorkbook& workbook, const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    for (int s = 0; s < workbook.SheetCount(); ++s) {
        for (const auto& range : workbook.Sheets(s).Ranges())
            out << s << '\t' << range->FirstRow << '\t' << range->FirstCol << '\t' << fromCp1252(range->Value) << '\n';
    }
}

// Seconds xlwt took to write the cells, or -1 when it could not run.
double xlwtSeconds(const QString& cells, const QString& output)
{
    QProcess python;
    python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {QStringLiteral(RELATA_BENCH_SOURCE_DIR "/xlwt_bench.py"), cells, output});
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "xlwt: %s\n", python.readAllStandardError().constData());
        return -1;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
}

void BM_WritePriceListXls(benchmark::State& state)
{
    const int products = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    auto storage = priceList(products);
    const QString name = QDir(folder.path()).filePath("lista.xls");
    double writerSeconds = 0;
    double cpuSeconds = 0; // the machine is shared: what the run itself used
    double peak = 0;
    double before = 0;
    std::size_t cells = 0;
    int sheets = 0;
    TRLXLSFilter filter;
    for (auto _ : state) {
        filter.ShowProgress = false;
        filter.FileName = name;
        ::bench::resetPeak();
        before = ::bench::peakKiB() / 1024.0;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        filter.ProcessPages(storage, 1, -1, false);
        writerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        peak = ::bench::peakKiB() / 1024.0;
    }
    // A run keeps no sheet's cells: the same pages analysed outside a run give them.
    TRLXLSFilter analysis;
    for (int p = 0; p < storage->PageCount(); ++p)
        analysis.DrawPage(*storage->GetPage(p));
    sheets = analysis.Workbook().SheetCount();
    for (int s = 0; s < sheets; ++s)
        cells += analysis.Workbook().Sheets(s).Ranges().size();
    const QString cellsName = QDir(folder.path()).filePath("cells.txt");
    writeCells(analysis.Workbook(), cellsName);
    const double xlwt = xlwtSeconds(cellsName, QDir(folder.path()).filePath("xlwt.xls"));
    state.counters["products"] = products;
    state.counters["sheets"] = sheets;
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["MB"] = static_cast<double>(QFileInfo(name).size()) / 1e6;
    state.counters["cells/s"] = static_cast<double>(cells) / writerSeconds;
    state.counters["sheets/s"] = sheets / writerSeconds;
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["cells/cpu_s"] = static_cast<double>(cells) / cpuSeconds;
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_over_before_MiB"] = peak - before;
    state.counters["xlwt_s"] = xlwt;
    state.counters["xlwt_cells/s"] = xlwt > 0 ? static_cast<double>(cells) / xlwt : 0;
    state.counters["speed_vs_xlwt"] = xlwt > 0 ? xlwt / writerSeconds : 0;
    if (!keepFolder.isEmpty()) {
        QFile::remove(QDir(keepFolder).filePath("lista.xls"));
        QFile::copy(name, QDir(keepFolder).filePath("lista.xls"));
    }
}

// Takes --products N and --keep FOLDER off the command line.
void readOwnArguments(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--products") == 0 && i + 1 < argc)
            sizes = {std::max(1, std::atoi(argv[++i]))};
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keepFolder = QString::fromLocal8Bit(argv[++i]);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    readOwnArguments(argc, argv);
    QGuiApplication application(argc, argv);
    relata::LibraryScope library;
    auto* benchmark = benchmark::RegisterBenchmark("BM_WritePriceListXls", BM_WritePriceListXls);
    for (const int products : sizes)
        benchmark->Arg(products);
    benchmark->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else

int main()
{
    std::puts("XlsWriterBench: Google Benchmark was not found when this was built.");
    return 0;
}

#endif
