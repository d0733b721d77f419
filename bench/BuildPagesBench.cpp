// Building the price list from an SQLite demo shop and saving it as a page
// file: products per second, pages, and the growth of the peak memory during
// the build, which must not depend on the number of products (five pages in
// memory, the rest in the cache file).
//   build/bench/BuildPagesBench [--benchmark_filter=...]

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "PeakMemory.h"

#include <fstream>
#include <map>
#include <string>

namespace {

using bench::peakKiB;
using bench::resetPeak;

QTemporaryDir& workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& shopWith(std::int64_t products)
{
    static std::map<std::int64_t, QString> shops;
    auto found = shops.find(products);
    if (found == shops.end()) {
        const QString path = workFolder().filePath(QStringLiteral("loja-%1.db").arg(products));
        relata::DemoShop({products}).write(path, relata::DemoShopFormat::Sqlite, true);
        found = shops.emplace(products, path).first;
    }
    return found->second;
}

void BuildPriceList(benchmark::State& state)
{
    relata::DatabaseAlias alias;
    alias.name = QStringLiteral("LOJASYS");
    alias.database = shopWith(state.range(0));
    const QString output = workFolder().filePath(QStringLiteral("lista.rpf"));
    std::int64_t products = 0;
    long peak = 0;
    int pages = 0;
    qint64 fileSize = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
        data.open(alias);
        products += data.QryConsulta().recordCount();
        relata::ConsoleBuildProgress progress;
        const auto storage = relata::BuildPriceList(data, progress);
        storage->SaveToFile(output);
        pages = storage->PageCount();
        fileSize = QFile(output).size();
        peak = std::max(peak, peakKiB() - before);
    }
    state.counters["products/s"] = benchmark::Counter(static_cast<double>(products), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
    state.counters["file MiB"] = static_cast<double>(fileSize) / (1024.0 * 1024.0);
    state.counters["peak growth KiB"] = static_cast<double>(peak);
}
BENCHMARK(BuildPriceList)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // fonts measure text
    qputenv("TMPDIR", workFolder().path().toLocal8Bit()); // the page cache beside the shops
    relata::LibraryScope library;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
