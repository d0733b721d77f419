// Page storage throughput and memory: adds many price-list-like pages, reads
// them back in order and at random, saves them as a page file and reads that
// file back. Memory must stay flat as pages are added, since only five pages
// live in memory; the peak resident size is printed every tenth of the way.
//
//   pagestorage_bench [PAGES [OBJECTS-PER-PAGE]]     (default 10000 600)
// The cache file and the page file go to $TMPDIR (or /tmp).

#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/LibraryInit.h"
#include "core/TempFiles.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

using namespace relata;
using Clock = std::chrono::steady_clock;

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A page like the price list's: per product line a white background and a
// text for each of six columns; a heading with macros; band clipping.
std::shared_ptr<TRLGraphicSurface> pricePage(int number, int objects)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    page->SetOrientation(1);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->TextRectEx({19, 20, 400, 40}, 21, 20, "Lista de Pre\xE7os - p\xE1gina {PageNumber} de {LastPageNumber}", 1, 1,
                     5);
    int line = 0;
    while (page->ObjectCount() + 14 <= objects) {
        const int top = 100 + (line % 65) * 15;
        page->SetClipRect({19, top, 775, top + 15});
        for (int column = 0; column < 6; ++column) {
            const int left = 19 + column * 126;
            NewGroupId();
            page->FillRect({left, top, left + 120, top + 15});
            NewGroupId();
            page->TextRectEx({left, top, left + 120, top + 15}, left + 2, top,
                             "Produto " + std::to_string(number * 1000 + line * 6 + column), column == 5 ? 2 : 1, 1, 4);
        }
        page->ResetClipRect();
        ++line;
    }
    while (page->ObjectCount() < objects)
        page->FillRect({0, 0, 1, 1});
    return page;
}

void report(const char* what, int pages, double seconds)
{
    std::printf("%-28s %8d pages %8.2f s %10.0f pages/s\n", what, pages, seconds, pages / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int objects = argc > 2 ? std::atoi(argv[2]) : 600;
    if (pages <= 0 || objects <= 0) {
        std::fprintf(stderr, "usage: pagestorage_bench [PAGES [OBJECTS-PER-PAGE]]\n");
        return 2;
    }
    LibraryScope library;
    std::printf("%d pages of %d objects; cache in %s\n", pages, objects, TempFolder().toLocal8Bit().constData());

    auto storage = TRLGraphicStorage::Create();
    storage->SetFirstPageNumber(1);
    storage->SetLastPageNumber(pages);
    std::printf("peak memory after    0 pages: %7ld KiB\n", peakResidentKilobytes());
    auto start = Clock::now();
    for (int i = 0; i < pages; ++i) {
        storage->Add(pricePage(i, objects));
        if ((i + 1) % (pages / 10 > 0 ? pages / 10 : 1) == 0)
            std::printf("peak memory after %5d pages: %7ld KiB\n", i + 1, peakResidentKilobytes());
    }
    report("build and add", pages, secondsSince(start));
    const double cacheMiB = QFileInfo(storage->CacheFileName()).size() / 1048576.0;
    std::printf("cache file: %.1f MiB (%.0f bytes a page)\n", cacheMiB, cacheMiB * 1048576.0 / pages);

    long objectsSeen = 0;
    start = Clock::now();
    for (int i = 0; i < pages; ++i)
        objectsSeen += storage->GetPage(i)->ObjectCount();
    report("read in order", pages, secondsSince(start));

    std::mt19937 random(12345);
    start = Clock::now();
    for (int i = 0; i < pages; ++i)
        objectsSeen += storage->GetPage(static_cast<int>(random() % static_cast<unsigned>(pages)))->ObjectCount();
    report("read at random", pages, secondsSince(start));

    const QString pageFile = TempFolder() + QStringLiteral("/pagestorage_bench.rpf");
    start = Clock::now();
    storage->SaveToFile(pageFile);
    report("save page file", pages, secondsSince(start));

    auto reread = TRLGraphicStorage::Create();
    start = Clock::now();
    reread->LoadFromFile(pageFile);
    report("load page file (checked)", pages, secondsSince(start));
    QFile::remove(pageFile);

    std::printf("objects read: %ld\n", objectsSeen);
    std::printf("peak memory at the end:       %7ld KiB\n", peakResidentKilobytes());
    return 0;
}
