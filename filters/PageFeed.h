#pragma once
// The pages of a filter run, fetched on a thread of their own a few pages
// ahead of the writer. Fetching a page may mean reading it back from the
// storage's cache file and rebuilding its objects, or storing a page just
// built: work that needs nothing of the writer, so the writer's thread spends
// its time on writing alone while the next pages are made ready.
//
// The pages are fetched in order, exactly as the writer would fetch them
// itself, and the fetching stops at the first page that is missing or fails.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace relata {

class TRLGraphicStorage;
class TRLGraphicSurface;

class PageFeed {
public:
    // Pages first to last (indexes from 0, inclusive) of storage.
    PageFeed(std::shared_ptr<TRLGraphicStorage> storage, int first, int last);
    // Stops the fetching; a fetch under way (a growing storage's wait for
    // its next page) is finished first.
    ~PageFeed();
    PageFeed(const PageFeed&) = delete;
    PageFeed& operator=(const PageFeed&) = delete;

    // The next page, or none when it is missing (or past last). An error the
    // fetch raised is raised here, in its place.
    std::shared_ptr<TRLGraphicSurface> Next();

private:
    struct Fetched {
        std::shared_ptr<TRLGraphicSurface> page;
        std::exception_ptr error;
    };
    // The fetching stops when kAhead pages wait and goes on when no more
    // than kResume do: the threads meet once every few pages, not at each.
    static constexpr std::size_t kAhead = 4;
    static constexpr std::size_t kResume = 1;

    void fetchPages(const std::stop_token& stop);

    std::shared_ptr<TRLGraphicStorage> storage_;
    const int first_;
    const int last_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Fetched> fetched_;
    bool ended_ = false; // no more pages will come
    std::jthread thread_; // last: it starts once the rest is ready
};

} // namespace relata
