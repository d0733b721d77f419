/*
 * Jobs pass through one queue: Post appends under the mutex, and doJobs takes them from the front
 * and runs each with the mutex released. Both sides wait on the same condition variable, each with
 * its own predicate. A job's error stays in error_, so each later Post or Finish raises it again.
 */
#include "filters/OrderedWork.h"

namespace relata {

OrderedWork::OrderedWork() : thread_([this](const std::stop_token& stop) { doJobs(stop); })
{
}

OrderedWork::~OrderedWork()
{
    {
        std::lock_guard lock(mutex_);
        // With the queue empty, the wait in doJobs returns false once stop is requested, which
        // ends the loop.
        jobs_.clear();
    }
    thread_.request_stop();
}

void OrderedWork::Post(std::function<void()> job)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.size() < kMostWaiting || error_; });
    raiseError();
    jobs_.push_back(std::move(job));
    if (jobs_.size() >= kBatch)
        changed_.notify_all();
}

void OrderedWork::Finish()
{
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return (jobs_.empty() && !busy_) || error_; });
    raiseError();
}

// With the lock held.
void OrderedWork::raiseError()
{
    if (error_)
        std::rethrow_exception(error_);
}

void OrderedWork::doJobs(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    // Once begun, a batch is worked through without waiting again.
    while (changed_.wait(lock, stop, [&] { return !jobs_.empty() && (busy_ || jobs_.size() >= kBatch || finishing_); })) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // Of two queued jobs one remains here; busy_ stays true so that the wait accepts it
        // although it is below kBatch.
        busy_ = !jobs_.empty(); // the batch goes on
        if (error) {
            error_ = error;
            jobs_.clear();
            busy_ = false;
        }
        changed_.notify_all();
    }
}

} // namespace relata
