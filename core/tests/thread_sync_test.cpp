// Recursive locks, thread events and the exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "YOSThreadSyncImpl.h"
#include "YorelTestSupport.h"

using namespace std::chrono_literals;

TEST(ThreadSync, ObjectsKeepTheInterfaceContract)
{
    // Each object starts with one reference, owned by the test. The contract check has to leave
    // that count as it found it, or the final Release would not answer 0.
    YOSThreadSync* sync = new YOSThreadSyncImpl();
    YOSThreadEvent* event = new YOSThreadEventImpl(0, 0);
    YOSThreadExchange* exchange = new YOSThreadExchangeImpl();
    yoreltest::ExpectInterfaceContract(sync, {IID_YOSThreadSync});
    yoreltest::ExpectInterfaceContract(event, {IID_YOSThreadEvent});
    yoreltest::ExpectInterfaceContract(exchange, {IID_YOSThreadExchange});
    EXPECT_EQ(sync->Release(), 0);
    EXPECT_EQ(event->Release(), 0);
    EXPECT_EQ(exchange->Release(), 0);
}

TEST(ThreadSync, LockIsRecursiveAndExcludesOtherThreads)
{
    YOSThreadSync* sync = new YOSThreadSyncImpl();
    EXPECT_EQ(sync->Lock(), 0);
    // The second Lock on the same thread must not block. It only deepens the hold, so two Unlocks
    // are needed before the other thread can enter.
    EXPECT_EQ(sync->Lock(), 0);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        sync->Lock();
        entered = true;
        sync->Unlock();
    });
    // The pause gives the other thread time to reach its Lock; if the lock did not exclude it,
    // entered would be set by now.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(entered);
    EXPECT_EQ(sync->Unlock(), 0);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered) << "still held once";
    EXPECT_EQ(sync->Unlock(), 0);
    other.join();
    EXPECT_TRUE(entered);
    sync->Release();
}

TEST(ThreadSync, EventModes)
{
    struct Case
    {
        uint32_t mode;
        YOSBOOL initial;
        bool stillSetAfterWait;
    };
    // Mode 1 resets itself when a wait succeeds, so the second Wait times out. Modes 0 and 2 stay
    // set until Reset.
    const Case cases[] = {{1, 1, false}, {0, 1, true}, {2, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        YOSThreadEvent* e = new YOSThreadEventImpl(c.mode, c.initial);
        EXPECT_EQ(e->Wait(10), 1);
        EXPECT_EQ(e->Wait(10), c.stillSetAfterWait ? 1 : 0);
        e->Reset();
        EXPECT_EQ(e->Wait(10), 0);
        e->Pulse(); // wakes nobody: the state stays unset
        EXPECT_EQ(e->Wait(10), 0);
        e->Release();
    }
}

TEST(ThreadSync, TimedWaitRunsOutAndUnlimitedWaitEndsAtSet)
{
    YOSThreadEvent* e = new YOSThreadEventImpl(1, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(e->Wait(100), 0);
    // The limit is 95 ms for a wait of 100, which leaves room for a slightly early timeout.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 95ms);

    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        // A timeout of 0 means no limit, not an immediate return, so this thread stays blocked
        // until Set.
        EXPECT_EQ(e->Wait(0), 1);
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    e->Set();
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(e->Wait(10), 0) << "mode 1 consumes the state";
    e->Release();
}

TEST(ThreadSync, ManualEventReleasesEveryWaiter)
{
    YOSThreadEvent* e = new YOSThreadEventImpl(0, 0);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (e->Wait(0))
                ++woken;
        });
    // No start signal is needed. Mode 0 stays set, so a thread that reaches its Wait only after
    // this call returns at once as well.
    e->Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woken, 4);
    e->Release();
}

TEST(ThreadSync, ExchangeIsAtomic)
{
    YOSThreadExchange* x = new YOSThreadExchangeImpl();
    int32_t value = 5;
    // Exchange answers the old value, while Increment and Decrement answer the new one.
    EXPECT_EQ(x->Exchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(x->Increment(&value), 10);
    EXPECT_EQ(x->Decrement(&value), 9);

    int32_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each round adds one in total, so four threads with 100000 rounds give 400000. A
            // single lost update would change the sum. The counter is a plain int32_t, so it may
            // only be read after the threads are joined.
            for (int i = 0; i < 100000; ++i)
            {
                x->Increment(&counter);
                x->Decrement(&counter);
                x->Increment(&counter);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 400000);
    x->Release();
}
