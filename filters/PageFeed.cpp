/*
 * A producer thread fetches pages into a queue that Next empties from the front, both under one
 * mutex. A missing page or an error is queued like a page, so it reaches the caller after the
 * pages before it. After that ended_ makes Next return none.
 */
#include "filters/PageFeed.h"

#include "pagemodel/GraphicStorage.h"

#include <cstdint>

namespace relata {

PageFeed::PageFeed(std::shared_ptr<TRLGraphicStorage> storage, int first, int last)
    : storage_(std::move(storage)),
      first_(first),
      last_(last),
      thread_([this](const std::stop_token& stop) { fetchPages(stop); })
{
}

PageFeed::~PageFeed()
{
    thread_.request_stop();
    changed_.notify_all();
}

std::shared_ptr<TRLGraphicSurface> PageFeed::Next()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !fetched_.empty() || ended_; });
    if (fetched_.empty())
        return nullptr;
    Fetched next = std::move(fetched_.front());
    fetched_.pop_front();
    // Tested for equality, so the producer is woken once on the way down: from 4 waiting pages,
    // the third Next leaves 1.
    const bool resume = fetched_.size() == kResume;
    lock.unlock();
    if (resume)
        changed_.notify_all();
    if (next.error)
        std::rethrow_exception(next.error);
    return next.page;
}

void PageFeed::fetchPages(const std::stop_token& stop)
{
    // The 64-bit index can pass last_ even when that is the largest int.
    for (std::int64_t index = first_; index <= last_ && !stop.stop_requested(); ++index) {
        Fetched fetched;
        try {
            fetched.page = storage_->WaitForPage(static_cast<int>(index));
        } catch (...) {
            fetched.error = std::current_exception();
        }
        // A failed fetch leaves page null too, so errors also end the loop.
        const bool last = !fetched.page;
        std::unique_lock lock(mutex_);
        fetched_.push_back(std::move(fetched));
        changed_.notify_all();
        if (last)
            break;
        if (fetched_.size() >= kAhead)
            changed_.wait(lock, stop, [&] { return fetched_.size() <= kResume; });
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

} // namespace relata
