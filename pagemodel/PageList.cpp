/*
 * Tracks each page from its arrival in memory to its place in the cache file. A page enters
 * through addHeld, hold or, when it leaves the short queue changed, through remember; claim then
 * hands it to one storing thread, and finishClaim or abandonClaim ends that. Entries are only
 * appended until clear, so an index stays good, and an entry's offset, held page and claimed flag
 * together decide what may happen to it next.
 */
#include "pagemodel/PageList.h"

#include "pagemodel/GraphicSurface.h"

#include <algorithm>

namespace relata {

bool PageList::Entry::toStore() const
{
    return held && (offset == kNotStored || held->Modified());
}

int PageList::addStored(std::int64_t offset)
{
    entries_.push_back({offset, nullptr, false});
    return count() - 1;
}

int PageList::addHeld(std::shared_ptr<TRLGraphicSurface> page)
{
    entries_.push_back({kNotStored, std::move(page), false});
    return count() - 1;
}

void PageList::hold(int index, std::shared_ptr<TRLGraphicSurface> page)
{
    entries_[static_cast<std::size_t>(index)].held = std::move(page);
}

void PageList::setOffset(int index, std::int64_t offset)
{
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    entry.offset = offset;
    if (!entry.claimed)
        entry.held.reset();
}

std::int64_t PageList::offset(int index) const
{
    return entries_[static_cast<std::size_t>(index)].offset;
}

// Copies kNotStored and kDropped as they are, and gives fewer than below when the list is shorter.
std::vector<std::int64_t> PageList::offsets(int below) const
{
    std::vector<std::int64_t> offsets;
    offsets.reserve(static_cast<std::size_t>(below));
    for (int i = 0; i < below && i < count(); ++i)
        offsets.push_back(offset(i));
    return offsets;
}

// None also stands for a page that is only in the file or was dropped; offset tells these apart.
std::shared_ptr<TRLGraphicSurface> PageList::find(int index) const
{
    for (const Cached& cached : cached_) {
        if (cached.index == index)
            return cached.page;
    }
    if (contains(index))
        return entries_[static_cast<std::size_t>(index)].held;
    return nullptr;
}

std::shared_ptr<TRLGraphicSurface> PageList::claim(int index)
{
    if (!contains(index))
        return nullptr;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (!entry.toStore() || entry.claimed)
        return nullptr;
    entry.claimed = true;
    return entry.held;
}

// Needs an index that claim accepted, as nothing is checked here.
void PageList::finishClaim(int index, std::int64_t offset, bool keepHeld)
{
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    entry.offset = offset;
    if (!keepHeld)
        entry.held.reset();
    entry.claimed = false;
}

void PageList::release(int index)
{
    if (!contains(index))
        return;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    // An unstored page stays, because the entry may be its last owner.
    if (entry.held && !entry.claimed && !entry.toStore())
        entry.held.reset();
}

bool PageList::drop(int index)
{
    if (!contains(index))
        return true;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.claimed)
        return false;
    // A page already stored keeps its offset and can be read again; only kNotStored turns into
    // kDropped.
    if (entry.offset == kNotStored)
        entry.offset = kDropped;
    entry.held.reset();
    return true;
}

// Offset and page stay as they were, so unclaimed lists the entry again while it still needs
// storing.
void PageList::abandonClaim(int index)
{
    entries_[static_cast<std::size_t>(index)].claimed = false;
}

bool PageList::storing(int below) const
{
    const auto end = entries_.begin() + std::min(below, count());
    return std::any_of(entries_.begin(), end, [](const Entry& entry) { return entry.claimed; });
}

std::vector<int> PageList::unclaimed(int below) const
{
    std::vector<int> indexes;
    for (int i = 0; i < below && i < count(); ++i) {
        const Entry& entry = entries_[static_cast<std::size_t>(i)];
        if (entry.toStore() && !entry.claimed)
            indexes.push_back(i);
    }
    return indexes;
}

int PageList::remember(const std::shared_ptr<TRLGraphicSurface>& page, int index)
{
    const bool known = std::any_of(cached_.begin(), cached_.end(),
                                   [&](const Cached& cached) { return cached.page == page; });
    if (known)
        return -1;
    int toStore = -1;
    // The oldest leaves before the new page joins, so the queue stays at 5: adding page 5 after
    // pages 0 to 4 lets page 0 go, and returns 0 if that page changed and its entry held nothing.
    if (static_cast<int>(cached_.size()) >= MaxCachedPages) {
        const Cached oldest = std::move(cached_.front());
        cached_.pop_front();
        // A page changed since it was stored must reach the file before
        // memory lets it go: its entry keeps it until then.
        if (oldest.page->Modified() && contains(oldest.index)) {
            Entry& entry = entries_[static_cast<std::size_t>(oldest.index)];
            if (!entry.held) {
                entry.held = oldest.page;
                toStore = oldest.index;
            }
        }
    }
    cached_.push_back({page, index});
    return toStore;
}

// Gives no indexes back; unclaimed lists what has to be stored afterwards.
void PageList::holdChanged()
{
    for (const Cached& cached : cached_) {
        if (cached.page->Modified() && contains(cached.index)) {
            Entry& entry = entries_[static_cast<std::size_t>(cached.index)];
            if (!entry.held)
                entry.held = cached.page;
        }
    }
}

void PageList::forget(const TRLGraphicSurface& page)
{
    std::erase_if(cached_, [&](const Cached& cached) { return cached.page.get() == &page; });
}

// No claim may be open here, since finishClaim would index an entry that is gone.
void PageList::clear()
{
    entries_.clear();
    cached_.clear();
}

} // namespace relata
