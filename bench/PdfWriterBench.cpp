// The PDF writer over a long price list: pages per second and peak memory,
// and beside it the time a plain buffered write of the same number of bytes
// takes on the same disk, so that the writer's own cost shows as a ratio.
//
// The pages are built synthetically, like the price list's: a heading, group
// bands and product lines of about 600 objects a page, 65 products a page
// (100,000 products make 1,539 pages). They sit in a page storage with its
// cache file, as after a report run, so the writer also pays for reading
// them back. --products N changes the size (default 100000); --keep FOLDER
// leaves the PDF and the page file there for a look. The second run writes
// the content streams compressed (--compress of the command-line tool).

#include "SyntheticPriceList.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/LibraryInit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

#include "PlainWrite.h"

namespace {

using namespace relata;
using namespace relata::bench;
using ::bench::plainBufferedWrite;
using ::bench::seconds;

int products = 100000;
QString keepFolder;

struct PriceList {
    QTemporaryDir folder;
    std::shared_ptr<TRLGraphicStorage> storage;
    int objects = 0;
};

PriceList& priceList()
{
    static PriceList list = [] {
        PriceList made;
        made.storage = TRLGraphicStorage::Create();
        made.storage->SetPaperWidth(210);
        made.storage->SetPaperHeight(297);
        const std::string picture = logo();
        int pageNumber = 1;
        for (int first = 0; first < products; first += kProductsPerPage, ++pageNumber) {
            auto page = priceListPage(pageNumber, first, std::min(kProductsPerPage, products - first), picture);
            made.objects += page->ObjectCount();
            made.storage->Add(page);
        }
        return made;
    }();
    return list;
}

// Peak resident memory since the last reset, in MiB; the reset is Linux's
// "clear_refs 5", which starts the peak again from what is resident now.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A "VmHWM" (peak) or "VmRSS" (now) line of /proc/self/status, in MiB.
double memoryMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024;
    }
    return 0;
}

// A line like the writer's, for the plain write.
constexpr std::string_view kPlainLine =
    "0.75 w\r\n0 J\r\n[1] 0 d\r\n0.6275 0.6275 0.6275 RG\r\n28.5 286.5 m\r\n567 286.5 l\r\nS\r\n";

void BM_WritePriceListPdf(benchmark::State& state)
{
    PriceList& list = priceList();
    const int pages = list.storage->PageCount();
    const QString pdfName = QDir(list.folder.path()).filePath("lista.pdf");
    const QString plainName = QDir(list.folder.path()).filePath("plain.bin");
    double writerSeconds = 0;
    double plainSeconds = 0;
    double peak = 0;
    double before = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TRLPDFFilter filter;
        filter.ShowProgress = false;
        filter.FileName = pdfName;
        filter.CompressContentStreams = state.range(0) != 0;
        resetPeakMemory();
        before = memoryMiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        filter.ProcessPages(list.storage, 1, -1, false);
        writerSeconds = seconds(std::chrono::steady_clock::now() - start);
        peak = memoryMiB("VmHWM");
        state.PauseTiming();
        bytes = QFileInfo(pdfName).size();
        plainSeconds = plainBufferedWrite(plainName, bytes, kPlainLine);
        QFile::remove(plainName);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["objects/page"] = static_cast<double>(list.objects) / pages;
    state.counters["MB"] = bytes / 1e6;
    state.counters["pages/s"] = pages / writerSeconds;
    state.counters["MB/s"] = bytes / 1e6 / writerSeconds;
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["plain_write_s"] = plainSeconds;
    state.counters["writer/plain"] = writerSeconds / plainSeconds;
    if (!keepFolder.isEmpty()) {
        const QString kept = QDir(keepFolder).filePath(state.range(0) != 0 ? "lista-compressed.pdf" : "lista.pdf");
        QFile::remove(kept);
        QFile::copy(pdfName, kept);
        list.storage->SaveToFile(QDir(keepFolder).filePath("lista.rpf"));
    }
}
BENCHMARK(BM_WritePriceListPdf)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// What reading the pages back from the storage costs alone: the writer's floor.
void BM_FetchPagesOnly(benchmark::State& state)
{
    PriceList& list = priceList();
    const int pages = list.storage->PageCount();
    for (auto _ : state) {
        for (int i = 0; i < pages; ++i)
            benchmark::DoNotOptimize(list.storage->GetPage(i));
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FetchPagesOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Takes --products N and --keep FOLDER off the command line.
void readOwnArguments(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--products") == 0 && i + 1 < argc)
            products = std::max(1, std::atoi(argv[++i]));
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    priceList().storage.reset();
    return 0;
}

#else

int main()
{
    std::puts("PdfWriterBench: Google Benchmark was not found when this was built.");
    return 0;
}

#endif
