// The web page writer over the real price list of a demo shop with 100,000
// products (built by the band engine, as the program builds it): pages per
// second, bytes, peak memory growth, and beside it a plain buffered write of
// the same number of bytes on the same disk, so that the writer's own cost
// shows as a ratio.
//   build/bench/HtmlWriterBench [--products N] [--benchmark_filter=...]

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "filters/html/HTMLFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "PeakMemory.h"
#include "PlainWrite.h"

#include <chrono>
#include <string_view>
#include <cstdlib>
#include <cstring>

namespace {

using bench::peakKiB;
using bench::plainBufferedWrite;
using bench::seconds;
using bench::resetPeak;

std::int64_t products = 100000;

QTemporaryDir& workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<relata::TRLGraphicStorage> priceList()
{
    static const auto storage = [] {
        const QString shop = workFolder().filePath(QStringLiteral("loja.db"));
        relata::DemoShop({products}).write(shop, relata::DemoShopFormat::Sqlite, true);
        relata::DatabaseAlias alias;
        alias.name = QStringLiteral("LOJASYS");
        alias.database = shop;
        relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
        data.open(alias);
        relata::ConsoleBuildProgress progress;
        return relata::BuildPriceList(data, progress);
    }();
    return storage;
}

// A line like the writer's, for the plain write.
constexpr std::string_view kPlainLine =
    "<div style=\"position:absolute;left:636px;top:1077px;\"><font class=\"f5\">REF-93633</font></div>\r\n";

void WritePriceListHtml(benchmark::State& state)
{
    const auto storage = priceList();
    const int pages = storage->PageCount();
    const QString name = workFolder().filePath(QStringLiteral("lista.htm"));
    const QString plainName = workFolder().filePath(QStringLiteral("plain.bin"));
    double writerSeconds = 0;
    double plainSeconds = 0;
    long peakGrowth = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        relata::TRLHTMLFilter filter;
        filter.ShowProgress = false;
        filter.FileName = name;
        filter.DocumentStyle = state.range(0) ? relata::dsOldStyle : relata::dsCSS2;
        resetPeak();
        const long before = peakKiB();
        const auto start = std::chrono::steady_clock::now();
        filter.ProcessPages(storage, 1, -1, false);
        writerSeconds = seconds(std::chrono::steady_clock::now() - start);
        peakGrowth = peakKiB() - before;
        state.PauseTiming();
        bytes = 0;
        for (const QFileInfo& file : QDir(workFolder().path()).entryInfoList({"lista*"}, QDir::Files)) {
            bytes += file.size();
            QFile::remove(file.filePath());
        }
        plainSeconds = plainBufferedWrite(plainName, bytes, kPlainLine);
        QFile::remove(plainName);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["pages/s"] = pages / writerSeconds;
    state.counters["peak growth MiB"] = static_cast<double>(peakGrowth) / 1024;
    state.counters["plain write s"] = plainSeconds;
    state.counters["writer/plain"] = writerSeconds / plainSeconds;
}
// 0: one file (dsCSS2); 1: one file per page (dsOldStyle).
BENCHMARK(WritePriceListHtml)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Takes --products N off the command line.
void readOwnArguments(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--products") == 0 && i + 1 < argc)
            products = std::max(1, std::atoi(argv[++i]));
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
    QGuiApplication application(argc, argv); // fonts measure text
    qputenv("TMPDIR", workFolder().path().toLocal8Bit()); // the page cache and working file beside the output
    relata::LibraryScope library;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
