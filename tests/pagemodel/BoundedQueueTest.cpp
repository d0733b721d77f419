#include "pagemodel/BoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace relata {
namespace {

// Long enough for a thread that is not waiting to have got through; a thread
// that is still waiting afterwards shows nothing about speed.
void letOtherThreadRun()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::vector<int> popAll(BoundedQueue<int>& queue)
{
    std::vector<int> items;
    while (std::optional<int> item = queue.pop())
        items.push_back(*item);
    return items;
}

TEST(BoundedQueue, ItemsLeaveInTheOrderTheyCameAndNoMoreThanItHolds)
{
    BoundedQueue<int> queue(3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(queue.tryPush(int{i})) << "item " << i;
    int fourth = 4;
    EXPECT_FALSE(queue.tryPush(std::move(fourth))) << "a full queue takes no more";
    EXPECT_TRUE(queue.full());
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_TRUE(queue.tryPush(std::move(fourth)));
    queue.close();
    EXPECT_EQ(popAll(queue), (std::vector<int>{2, 3, 4}));
}

TEST(BoundedQueue, AnItemRefusedStaysWithTheCaller)
{
    BoundedQueue<std::string> queue(1);
    EXPECT_TRUE(queue.tryPush(std::string("first")));
    std::string second = "second";
    EXPECT_FALSE(queue.tryPush(std::move(second)));
    EXPECT_EQ(second, "second");
    queue.close();
    std::string third = "third";
    EXPECT_FALSE(queue.push(std::move(third)));
    EXPECT_EQ(third, "third");
}

TEST(BoundedQueue, ClosingAndAbortingEndEachSideAsTheySay)
{
    struct Case {
        const char* name;
        bool abort;
        std::vector<int> popped; // what pop gives after the end
        std::vector<int> drained;
    };
    const Case cases[] = {
        {"closed: the items left still go out", false, {1, 2}, {}},
        {"aborted: nothing goes out, drain takes the items", true, {}, {1, 2}},
    };
    for (const Case& c : cases) {
        BoundedQueue<int> queue(4);
        queue.tryPush(1);
        queue.tryPush(2);
        c.abort ? queue.abort() : queue.close();
        EXPECT_FALSE(queue.tryPush(3)) << c.name;
        EXPECT_EQ(popAll(queue), c.popped) << c.name;
        EXPECT_EQ(queue.drain(), c.drained) << c.name;
        queue.reopen();
        EXPECT_TRUE(queue.tryPush(5)) << c.name << ", reopened";
        EXPECT_EQ(queue.tryPop(), 5) << c.name << ", reopened";
    }
}

TEST(BoundedQueue, TakesTheOldestOnlyWhenItIsWanted)
{
    BoundedQueue<int> queue(4);
    for (int i : {1, 2, 7})
        queue.tryPush(int{i});
    std::vector<int> taken;
    while (std::optional<int> item = queue.tryPopIf([](int value) { return value <= 2; }))
        taken.push_back(*item);
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.size(), 1u) << "the unwanted item stays";
}

// A consumer on an empty queue waits for an item or for the end; a producer
// on a full queue waits for room or for the end.
TEST(BoundedQueue, EachSideWaitsForTheOtherUntilTheEnd)
{
    struct Case {
        const char* name;
        bool fullQueue; // the producer waits, else the consumer does
        bool ended;     // the other side ends the queue instead of serving
        bool expected;  // what the waiting side gets: an item, or room
    };
    const Case cases[] = {
        {"consumer on an empty queue, given an item", false, false, true},
        {"consumer on an empty queue, closed", false, true, false},
        {"producer on a full queue, given room", true, false, true},
        {"producer on a full queue, aborted", true, true, false},
    };
    for (const Case& c : cases) {
        BoundedQueue<int> queue(2);
        if (c.fullQueue) {
            queue.tryPush(1);
            queue.tryPush(2);
        }
        std::atomic<bool> returned = false;
        bool result = false;
        std::thread waiting([&] {
            result = c.fullQueue ? queue.push(3) : queue.pop().has_value();
            returned = true;
        });
        letOtherThreadRun();
        EXPECT_FALSE(returned.load()) << c.name << ": did not wait";
        if (c.ended)
            c.fullQueue ? queue.abort() : queue.close();
        else
            c.fullQueue ? static_cast<void>(queue.pop()) : static_cast<void>(queue.tryPush(9));
        waiting.join();
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

// However the two threads meet, every item arrives once and in order, and
// the queue never holds more than its bound.
TEST(BoundedQueue, AProducerAndAConsumerPassEveryItemInOrder)
{
    constexpr int kItems = 20000;
    BoundedQueue<int> queue(8);
    std::atomic<std::size_t> mostHeld = 0;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            queue.push(int{i});
            mostHeld = std::max(mostHeld.load(), queue.size());
        }
        queue.close();
    });
    const std::vector<int> items = popAll(queue);
    producer.join();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(items[static_cast<std::size_t>(i)], i) << "item " << i;
    EXPECT_LE(mostHeld.load(), 8u);
}

} // namespace
} // namespace relata
