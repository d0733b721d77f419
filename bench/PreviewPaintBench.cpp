// The preview's cost per view on a long price list: opening a page view on
// every page, drawing the page in view, going to a far page (fetched from the
// cache file) and drawing it, and drawing a view of several pages. The list is
// built once from a demo shop of 200,000 products (some 3,000 pages).
//   build/bench/PreviewPaintBench [--benchmark_filter=...]

#include "app/ConsoleBuildProgress.h"
#include "app/DemoShop.h"
#include "windows/Preview.h"
#include "windows/PreviewDefaults.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

namespace {

using namespace relata;

constexpr std::int64_t kProducts = 200000;
const QSize kViewSize(1350, 700); // a maximised window on a laptop screen

QTemporaryDir& workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

const std::shared_ptr<TRLGraphicStorage>& priceList()
{
    static std::shared_ptr<TRLGraphicStorage> pages = [] {
        const QString shop = workFolder().filePath(QStringLiteral("loja.db"));
        DemoShop({kProducts}).write(shop, DemoShopFormat::Sqlite, true);
        DatabaseAlias alias;
        alias.name = QStringLiteral("LOJASYS");
        alias.database = shop;
        PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
        data.open(alias);
        ConsoleBuildProgress progress;
        return BuildPriceList(data, progress);
    }();
    return pages;
}

std::unique_ptr<TRLPreview> openView(double zoom)
{
    auto view = std::make_unique<TRLPreview>();
    view->resize(kViewSize);
    view->SetStorage(priceList());
    view->SetZoom(zoom);
    return view;
}

void paint(TRLPreview& view, QImage& image)
{
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.pixel(10, 10));
}

void BM_OpenViewOnEveryPage(benchmark::State& state)
{
    QImage image(kViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        auto view = openView(100);
        paint(*view, image);
    }
    state.counters["pages"] = priceList()->PageCount();
}
BENCHMARK(BM_OpenViewOnEveryPage)->Unit(benchmark::kMillisecond);

void BM_RepaintPageInView(benchmark::State& state)
{
    auto view = openView(state.range(0));
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        paint(*view, image);
}
BENCHMARK(BM_RepaintPageInView)->Arg(100)->Arg(200)->ArgName("zoom")->Unit(benchmark::kMillisecond);

// Every step lands on a page far from the last, so it comes from the cache file.
void BM_GoToFarPageAndPaint(benchmark::State& state)
{
    auto view = openView(100);
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    const int count = view->PageCount();
    int page = 0;
    for (auto _ : state) {
        page = (page + 997) % count;
        view->SetPageIndex(page);
        paint(*view, image);
    }
}
BENCHMARK(BM_GoToFarPageAndPaint)->Unit(benchmark::kMillisecond);

void BM_SeveralPagesNextAndPaint(benchmark::State& state)
{
    auto view = openView(kZoomSeveralPages);
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        if (view->PageIndex() + view->PagesInView() >= view->PageCount())
            view->FirstPage();
        else
            view->NextPage();
        paint(*view, image);
    }
    state.counters["pages in view"] = view->PagesInView();
}
BENCHMARK(BM_SeveralPagesNextAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TMPDIR", workFolder().path().toLocal8Bit()); // the page cache beside the shop
    relata::LibraryScope library;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    priceList(); // built before the clock starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else

int main()
{
    std::puts("PreviewPaintBench: Google Benchmark was not found when this was built.");
    return 0;
}

#endif
