#pragma once
// The page table of a storage and the pages it holds in memory.
//
// Each page has an entry: where its record starts in the cache file, and,
// while its newest form is not in the file yet, the page itself ("held"):
// the list owns a held page until it is stored, so that nobody finds it
// missing in between. A held page is stored by one thread at a time: it
// claims the entry, stores the page without the storage's lock, and
// finishes (or abandons) the claim.
//
// Apart from held pages, at most MaxCachedPages pages stay in memory, first
// in, first out; fetching a page already in memory does not renew it.
//
// Not thread-safe: the storage uses it under its lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace relata {

class TRLGraphicSurface;

class PageList {
public:
    static constexpr int MaxCachedPages = 5;
    static constexpr std::int64_t kNotStored = -1;
    // The page reached its only reader and left unstored: nobody can have it again.
    static constexpr std::int64_t kDropped = -2;

    int count() const { return static_cast<int>(entries_.size()); }
    bool contains(int index) const { return index >= 0 && index < count(); }

    // A new entry for a page stored at offset; its index.
    int addStored(std::int64_t offset);
    // A new entry holding page, not stored yet; its index.
    int addHeld(std::shared_ptr<TRLGraphicSurface> page);
    // The entry of index holds page (its newest form is not in the file).
    void hold(int index, std::shared_ptr<TRLGraphicSurface> page);

    // The entry's page is stored anew at offset (unless another thread is
    // storing it: that store's offset will follow).
    void setOffset(int index, std::int64_t offset);
    // Offset of the entry's record, kNotStored before the first store.
    std::int64_t offset(int index) const;
    std::vector<std::int64_t> offsets(int below) const;

    // The page of index in memory (held or among the cached pages), or none.
    std::shared_ptr<TRLGraphicSurface> find(int index) const;

    // Claims the held page of index for storing; none when it holds none,
    // holds one whose newest form is stored, or another thread stores it.
    std::shared_ptr<TRLGraphicSurface> claim(int index);
    // The claimed page is stored at offset: the entry holds it no more,
    // unless keepHeld (a page still on its way to the reader).
    void finishClaim(int index, std::int64_t offset, bool keepHeld = false);
    // The page of index has reached its reader: held no more once stored.
    void release(int index);
    // The page of index has reached a reader that takes it once and alone:
    // held no more, and when it was never stored it is kDropped, never to be
    // stored. False when another thread stores it meanwhile.
    bool drop(int index);
    // The store failed: the entry keeps holding the page.
    void abandonClaim(int index);
    // Whether a page with an index under below is being stored.
    bool storing(int below) const;
    // Indexes under below of held pages to store that nobody stores.
    std::vector<int> unclaimed(int below) const;

    // Adds page (of index) to memory. When that lets the oldest page go and
    // it changed since it was stored, its entry holds it and its index is
    // returned, for storing; -1 otherwise.
    int remember(const std::shared_ptr<TRLGraphicSurface>& page, int index);
    // Every page in memory that changed since it was stored becomes held.
    void holdChanged();
    // Lets page go from memory (not from the entries that hold it).
    void forget(const TRLGraphicSurface& page);
    void clear();

private:
    struct Entry {
        std::int64_t offset = kNotStored;
        std::shared_ptr<TRLGraphicSurface> held;
        bool claimed = false;
        // Held and its newest form not in the file.
        bool toStore() const;
    };
    struct Cached {
        std::shared_ptr<TRLGraphicSurface> page;
        int index = -1;
    };

    std::vector<Entry> entries_;
    std::deque<Cached> cached_; // oldest first
};

} // namespace relata
