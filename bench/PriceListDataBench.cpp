// Reading the price list's rows from an SQLite demo shop: every product's
// display texts and group key, as the page build reads them. Reports products
// per second and the peak memory of the read, which must not grow with the
// number of products.
//   build/bench/PriceListDataBench [--benchmark_filter=...]

#include "app/DemoShop.h"
#include "export/PriceListData.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "PeakMemory.h"

#include <fstream>
#include <map>
#include <string>

namespace {

using bench::peakKiB;
using bench::resetPeak;

const QString& shopWith(std::int64_t products)
{
    static QTemporaryDir dir;
    static std::map<std::int64_t, QString> shops;
    auto found = shops.find(products);
    if (found == shops.end()) {
        const QString path = dir.filePath(QStringLiteral("loja-%1.db").arg(products));
        relata::DemoShop({products}).write(path, relata::DemoShopFormat::Sqlite, true);
        found = shops.emplace(products, path).first;
    }
    return found->second;
}

void ReadPriceList(benchmark::State& state)
{
    relata::DatabaseAlias alias;
    alias.name = QStringLiteral("LOJASYS");
    alias.database = shopWith(state.range(0));
    std::int64_t rows = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        relata::PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
        data.open(alias);
        relata::Query& products = data.QryConsulta();
        benchmark::DoNotOptimize(products.recordCount());
        std::size_t bytes = 0;
        for (; !products.eof(); products.next(), ++rows) {
            bytes += data.groupKey().size();
            for (int i = 0; i < products.fieldCount(); ++i)
                bytes += data.displayText(products, i).size();
        }
        benchmark::DoNotOptimize(bytes);
        peak = std::max(peak, peakKiB() - before);
    }
    state.counters["products/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["peak growth KiB"] = static_cast<double>(peak);
}
BENCHMARK(ReadPriceList)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
