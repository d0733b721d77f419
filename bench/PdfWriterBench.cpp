// The PDF writer over a long price list: pages per second and peak memory,
// and beside it the time a plain buffered write of the same number of bytes
// takes on the same disk, so that the writer's own cost shows as a ratio.
//
// The pages are built synthetically, like the price list's: a heading, group
// bands and product lines of about 600 objects a page, 65 products a page
// (100,000 products make 1,539 pages). They sit in a page storage with its
// cache file, as after a report run, so the writer also pays for reading
// them back. --products N changes the size (default 100000); --keep FOLDER
// leaves the PDF and the page file there for a look.

#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/LibraryInit.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"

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
using bench::plainBufferedWrite;
using bench::seconds;

constexpr int kProductsPerPage = 65;
constexpr int kProductsPerGroup = 40;

int products = 100000;
QString keepFolder;

void setFont(TRLGraphicSurface& page, int size, std::uint8_t style)
{
    CanvasFont font;
    font.name = "Arial";
    font.style = style;
    font.setSize(size);
    page.SetFont(font);
}

std::string logo()
{
    Bitmap bitmap(48, 24);
    bitmap.canvas().brush = CanvasBrush{0x8B4513, BrushStyle::Solid};
    bitmap.canvas().FillRect({0, 0, 24, 24});
    return EncodeGraphic(bitmap.ToGraphic().get());
}

// One page of the list, products first to first + count - 1.
std::shared_ptr<TRLGraphicSurface> priceListPage(int pageNumber, int first, int count, const std::string& picture)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    page->SetClipRect({0, 0, 794, 1123});
    // Heading: a white box with its outline, logo, company, title, date, page.
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Solid});
    page->Polygon({{38, 30}, {755, 30}, {755, 90}, {38, 90}});
    page->Draw(44, 36, picture, 48, 24, false);
    // Texts have no background of their own; backgrounds are fill rectangles.
    const CanvasBrush noBackground{clWhite, BrushStyle::Clear};
    page->SetBrush(noBackground);
    setFont(*page, 14, fsBold);
    page->TextRectEx({100, 36, 500, 58}, 100, 36, "Loja Exemplo Com\xE9rcio Ltda", 1, 1, 4);
    page->TextRectEx({38, 60, 756, 82}, 38, 60, "Lista de Pre\xE7os", 3, 1, 4);
    setFont(*page, 8, 0);
    page->TextRectEx({600, 36, 750, 48}, 600, 36, "15/12/2026", 2, 1, 4);
    page->TextRectEx({600, 50, 750, 62}, 600, 50, "P\xE1gina " + std::to_string(pageNumber), 2, 1, 4);

    int y = 96;
    for (int product = first; product < first + count; ++product) {
        if (product == first || product % kProductsPerGroup == 0) {
            // Group heading on a grey band, with the column captions.
            page->SetBrush(CanvasBrush{0xEAEAEA, BrushStyle::Solid});
            page->Polygon({{38, y}, {755, y}, {755, y + 14}, {38, y + 14}});
            page->SetBrush(noBackground);
            setFont(*page, 8, fsBold);
            page->TextRectEx({40, y, 500, y + 14}, 40, y, "GRUPO " + std::to_string(product / kProductsPerGroup), 1,
                             3, 4);
            y += 15;
            const char* captions[] = {"C\xF3" "digo", "Descri\xE7\xE3o", "C\xF3" "d. barras", "Un.", "Refer\xEAncia",
                                      "Pre\xE7o"};
            const int columns[] = {38, 92, 402, 522, 562, 662, 756};
            for (int c = 0; c < 6; ++c)
                page->TextRectEx({columns[c], y, columns[c + 1] - 2, y + 12}, columns[c], y, captions[c],
                                 c == 5 ? 2 : 1, 1, 4);
            y += 13;
        }
        setFont(*page, 7, 0);
        const std::string code = std::to_string(100000 + product);
        page->SetBrush(CanvasBrush{clWhite, BrushStyle::Solid});
        page->FillRect({38, y, 756, y + 11});
        page->SetBrush(noBackground);
        page->TextRectEx({38, y, 90, y + 11}, 38, y, code, 1, 1, 4);
        page->TextRectEx({92, y, 400, y + 11}, 92, y, "Produto de exemplo n\xBA " + code + " (caixa c/ 12)", 1, 1, 4);
        page->TextRectEx({402, y, 520, y + 11}, 402, y, "789" + std::to_string(1000000000 + product), 1, 1, 4);
        page->TextRectEx({522, y, 560, y + 11}, 522, y, "UN", 3, 1, 4);
        page->TextRectEx({562, y, 660, y + 11}, 562, y, "REF-" + code, 1, 1, 4);
        page->TextRectEx({662, y, 756, y + 11}, 662, y, std::to_string(product % 9000) + ",90", 2, 1, 4);
        auto& rule = TRLLineObject::Create(*page);
        rule.FromPoint = {38, y + 11};
        rule.ToPoint = {756, y + 11};
        rule.Pen.Style = 3;
        rule.Pen.Color = {160, 160, 160};
        auto& separator = TRLLineObject::Create(*page);
        separator.FromPoint = {520, y};
        separator.ToPoint = {520, y + 11};
        y += 12;
    }
    page->ResetClipRect();
    return page;
}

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
        QFile::remove(QDir(keepFolder).filePath("lista.pdf"));
        QFile::copy(pdfName, QDir(keepFolder).filePath("lista.pdf"));
        list.storage->SaveToFile(QDir(keepFolder).filePath("lista.rpf"));
    }
}
BENCHMARK(BM_WritePriceListPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
