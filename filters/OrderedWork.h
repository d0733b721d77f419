#pragma once
// Work handed over in order and done in that order on a thread of its own,
// so that a writer can go on with the next page while the last one is being
// written out. At most a few jobs wait at a time: handing over one more waits
// until there is room, so that a fast producer cannot pile up pages.
//
// A job's error stops the work: the jobs after it are not done, and the error
// is raised from the next Post or Finish.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace relata {

class OrderedWork {
public:
    OrderedWork();
    // Drops the jobs not begun and waits for the one under way.
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job handed over is done.
    void Finish();

private:
    // The thread takes jobs up once kBatch wait (or Finish asks for them),
    // so that the threads meet once every few jobs, not at each.
    static constexpr std::size_t kMostWaiting = 4;
    static constexpr std::size_t kBatch = 2;

    void doJobs(const std::stop_token& stop);
    void raiseError();

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;      // a job is under way
    bool finishing_ = false; // Finish waits: every job is taken up at once
    std::exception_ptr error_;
    std::jthread thread_; // last: it starts once the rest is ready
};

} // namespace relata
