#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace relata {
namespace {

std::shared_ptr<TRLGraphicSurface> page()
{
    return std::make_shared<TRLGraphicSurface>();
}

// Five pages in memory, first in, first out; fetching one does not renew it.
TEST(PageList, MemoryHoldsTheFiveNewestPagesRemembered)
{
    PageList list;
    std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
    for (int i = 0; i < 7; ++i) {
        pages.push_back(page());
        list.addStored(100 * i);
        EXPECT_EQ(list.remember(pages.back(), i), -1) << "page " << i << ": nothing to store";
        EXPECT_EQ(list.find(0) != nullptr, i < PageList::MaxCachedPages) << "page 0 after page " << i;
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list.find(i), i >= 2 ? pages[static_cast<std::size_t>(i)] : nullptr) << "page " << i;
    EXPECT_EQ(list.offsets(7), (std::vector<std::int64_t>{0, 100, 200, 300, 400, 500, 600}));
}

// A page whose newest form is not in the file is never let go: a changed
// page leaving memory is handed back for storing, and stays findable.
TEST(PageList, AChangedPageLeavingMemoryIsHeldForStoring)
{
    PageList list;
    std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
    for (int i = 0; i < 5; ++i) {
        pages.push_back(page());
        list.remember(pages.back(), list.addStored(10 * i));
    }
    pages[0]->SetModified(true);
    EXPECT_EQ(list.remember(page(), list.addStored(50)), 0) << "page 0 changed: to be stored";
    EXPECT_EQ(list.find(0), pages[0]);
    EXPECT_EQ(list.unclaimed(6), (std::vector<int>{0}));
}

// A held page is stored by one thread: the first claim wins until it is
// finished or abandoned.
TEST(PageList, AHeldPageIsClaimedByOneStorerAtATime)
{
    PageList list;
    const auto held = page();
    const int index = list.addHeld(held);
    EXPECT_EQ(list.offset(index), PageList::kNotStored);
    EXPECT_EQ(list.find(index), held);
    EXPECT_EQ(list.claim(index), held);
    EXPECT_EQ(list.claim(index), nullptr) << "claimed twice";
    EXPECT_TRUE(list.storing(1));
    list.abandonClaim(index);
    EXPECT_FALSE(list.storing(1));
    EXPECT_EQ(list.claim(index), held) << "a failed store leaves the page held";
    list.finishClaim(index, 77);
    EXPECT_EQ(list.offset(index), 77);
    EXPECT_EQ(list.find(index), nullptr) << "stored and not remembered: gone from memory";
    EXPECT_EQ(list.claim(index), nullptr) << "nothing left to store";
}

} // namespace
} // namespace relata
