#pragma once
// A first-in, first-out queue between two threads that holds at most a fixed
// number of items: a producer that gets ahead waits for room, a consumer that
// gets ahead waits for an item. Closing it ends the producer's side (the
// consumer still takes what is left, then learns the end); aborting it ends
// both sides at once and leaves the items to whoever drains them.
//
// Every member may be called from any thread; the queue's lock is held only
// while an item is moved in or out, never while the caller works on one.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace relata {

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    std::size_t capacity() const { return capacity_; }

    // Appends item, waiting while the queue is full. False (item left as it
    // was) once the queue is closed or aborted, also when that happens during
    // the wait.
    bool push(T&& item)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return items_.size() < capacity_ || closed_; });
        return append(std::move(item), lock);
    }

    // Appends item if there is room at once; false otherwise (item left as it was).
    bool tryPush(T&& item)
    {
        std::unique_lock lock(mutex_);
        if (items_.size() >= capacity_ || closed_)
            return false;
        return append(std::move(item), lock);
    }

    // The oldest item, waiting while the queue is empty and open; none once
    // it is closed and empty, or aborted.
    std::optional<T> pop()
    {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return !items_.empty() || closed_; });
        return take(lock);
    }

    // The oldest item if there is one at once.
    std::optional<T> tryPop()
    {
        std::unique_lock lock(mutex_);
        return take(lock);
    }

    // The oldest item if there is one at once and it satisfies wanted; the
    // item stays in the queue otherwise.
    template <typename Predicate>
    std::optional<T> tryPopIf(Predicate wanted)
    {
        std::unique_lock lock(mutex_);
        if (items_.empty() || !wanted(static_cast<const T&>(items_.front())))
            return std::nullopt;
        return take(lock);
    }

    // No more items come in; those in the queue still go out.
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wakeAll();
    }

    // Ends both sides now: waiting producers and consumers return at once,
    // and no item goes out through pop any more; drain() takes them.
    void abort()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            aborted_ = true;
        }
        wakeAll();
    }

    // Every item still in the queue, oldest first, taken out of it.
    std::vector<T> drain()
    {
        std::vector<T> items;
        {
            std::lock_guard lock(mutex_);
            items.reserve(items_.size());
            for (T& item : items_)
                items.push_back(std::move(item));
            items_.clear();
        }
        room_.notify_all();
        return items;
    }

    // Empty and open again, for a new run. Nobody may wait on the queue then.
    void reopen()
    {
        std::lock_guard lock(mutex_);
        items_.clear();
        closed_ = false;
        aborted_ = false;
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    bool full() const
    {
        std::lock_guard lock(mutex_);
        return items_.size() >= capacity_;
    }

    bool closed() const
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    bool append(T&& item, std::unique_lock<std::mutex>& lock)
    {
        if (closed_)
            return false;
        items_.push_back(std::move(item));
        lock.unlock();
        filled_.notify_one();
        return true;
    }

    std::optional<T> take(std::unique_lock<std::mutex>& lock)
    {
        if (items_.empty() || aborted_)
            return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        lock.unlock();
        room_.notify_one();
        return item;
    }

    void wakeAll()
    {
        room_.notify_all();
        filled_.notify_all();
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable room_;   // a producer waits here for room
    std::condition_variable filled_; // a consumer waits here for an item
    std::deque<T> items_;
    bool closed_ = false;
    bool aborted_ = false;
};

} // namespace relata
