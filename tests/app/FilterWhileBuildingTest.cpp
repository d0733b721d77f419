// Printing while the pages are built: the spool filter takes each page and
// hands each job to the printer while the build still runs. The builds here
// wait, at a chosen point, for the printer to have done something, so that a
// run that only began after the build would never get there.

#include "app/FilterWhileBuilding.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PaperInfo.h"
#include "platform/Bitmap.h"
#include "core/Exception.h"
#include "tests/pagemodel/PageModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace relata {
namespace {

// A printer on a bitmap that writes down what it is asked, and lets a build
// wait until it has been asked for something.
class WatchedPrinter : public PrintTarget {
public:
    void SetPaperSize(bool landscape, double, double) override { record(landscape ? "landscape" : "portrait"); }
    PrinterMetrics GetPrinterMetrics() override { return {96, 96, 794, 1123, 0, 0, 0, 0, 794, 1123}; }
    void BeginPrintJob(const std::string&) override
    {
        bitmap_ = std::make_unique<Bitmap>(64, 64);
        record("begin");
    }
    void EndPrintJob() override { record("end"); }
    void DiscardPrintJob() override { record("discard"); }
    void NewPrintPage() override { record("sheet"); }
    Canvas& PrinterCanvas() override
    {
        record("draw");
        return bitmap_->canvas();
    }

    // Waits until call has been made count times. A run that never makes it
    // would leave the build waiting for ever; after a minute it is taken as
    // not coming, and the build goes on so that the test can fail.
    bool waitFor(const std::string& call, int count = 1)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
            return std::count(calls_.begin(), calls_.end(), call) >= count;
        });
    }
    std::vector<std::string> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(const std::string& call)
    {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::unique_ptr<Bitmap> bitmap_;
};

std::shared_ptr<TRLGraphicSurface> a4Page(int orientation)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(orientation == 2 ? 1123 : 794);
    page->SetHeight(orientation == 2 ? 794 : 1123);
    page->SetOrientation(orientation);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    TRLFillRectObject::Create(*page).BoundsRect = {10, 10, 50, 50};
    return page;
}

// The storage a build fills, its paper that of its first page, as a report gives it.
std::shared_ptr<TRLGraphicStorage> growingStorage(const PageStorageHook& hook)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetTitle("Lista");
    storage->SetOrientation(1);
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    hook(storage);
    return storage;
}

class FilterWhileBuildingTest : public testing::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        InitializePaperInfo();
        filter.ShowProgress = false;
    }

    WatchedPrinter printer;
    TRLSpoolFilter filter{printer};
};

TEST_F(FilterWhileBuildingTest, ThePrinterDrawsTheFirstPageWhileTheBuildWaitsForIt)
{
    bool drawnDuringBuild = false;
    const auto pages = RunFilterWhileBuilding(filter, [&](const PageStorageHook& hook) {
        auto storage = growingStorage(hook);
        storage->Add(a4Page(1));
        drawnDuringBuild = printer.waitFor("draw");
        storage->Add(a4Page(1));
        return storage;
    });
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(drawnDuringBuild);
    EXPECT_EQ(printer.calls(), (std::vector<std::string>{"portrait", "begin", "draw", "sheet", "draw", "end"}));
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);
    EXPECT_EQ(filter.FirstPage, 1);
    EXPECT_EQ(filter.LastPage, 2);
}

TEST_F(FilterWhileBuildingTest, AJobGoesToThePrinterWhenItsLastPageIsDrawnAndJobsKeepTheirOrder)
{
    bool firstJobEndedDuringBuild = false;
    const auto pages = RunFilterWhileBuilding(filter, [&](const PageStorageHook& hook) {
        auto storage = growingStorage(hook);
        storage->Add(a4Page(1));
        storage->Add(a4Page(2)); // another orientation: a second job
        firstJobEndedDuringBuild = printer.waitFor("end");
        storage->Add(a4Page(2));
        return storage;
    });
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(firstJobEndedDuringBuild);
    EXPECT_EQ(printer.calls(), (std::vector<std::string>{"portrait", "begin", "draw", "end", "landscape", "begin",
                                                        "draw", "sheet", "draw", "end"}));
}

TEST_F(FilterWhileBuildingTest, ABuildThatFailsAfterItsFirstPagesDropsTheJobUnderWay)
{
    struct Case {
        const char* name;
        bool throws; // else the build is cancelled
    };
    for (const Case c : {Case{"failed", true}, Case{"cancelled", false}}) {
        WatchedPrinter watched;
        TRLSpoolFilter spool(watched);
        spool.ShowProgress = false;
        std::shared_ptr<TRLGraphicStorage> pages;
        try {
            pages = RunFilterWhileBuilding(spool, [&](const PageStorageHook& hook) {
                auto storage = growingStorage(hook);
                storage->Add(a4Page(1));
                watched.waitFor("draw");
                if (c.throws)
                    throw std::runtime_error("the disk is full");
                return std::shared_ptr<TRLGraphicStorage>();
            });
            EXPECT_FALSE(c.throws) << c.name;
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(c.throws) << c.name;
        }
        EXPECT_EQ(pages, nullptr) << c.name;
        EXPECT_EQ(watched.calls(), (std::vector<std::string>{"portrait", "begin", "draw", "discard"})) << c.name;
        EXPECT_FALSE(spool.Running()) << c.name;
    }
}

} // namespace
} // namespace relata
