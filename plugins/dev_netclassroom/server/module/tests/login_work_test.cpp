// The login worker's order: a choice's jobs in the order posted, attaches
// queued "behind" only once no answer waits, each job's captures gone before
// the next runs, and a stop that finishes what was queued.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YNDAsideThreads.h"
#include "YNDLoginWork.h"

namespace
{
struct Trace
{
    std::mutex lock;
    std::vector<std::string> order;
    void Add(const std::string& step)
    {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(step);
    }
};
} // namespace

TEST(LoginWork, AnswersRunInOrderAndJobsQueuedBehindOnlyWhenNoAnswerWaits)
{
    Trace trace;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    {
        YNDLoginWork work;
        ASSERT_TRUE(work.Post([&] {
            started.set_value();
            released.wait();
            trace.Add("first answer");
        }));
        started.get_future().wait();
        // Queued while the first runs: the attach behind, then two answers.
        ASSERT_TRUE(work.Post([&] { trace.Add("attach"); }, true));
        ASSERT_TRUE(work.Post([&] { trace.Add("second answer"); }));
        ASSERT_TRUE(work.Post([&] { trace.Add("third answer"); }));
        release.set_value();
        work.Stop();
        EXPECT_FALSE(work.Post([&] { trace.Add("after the stop"); }));
    }
    EXPECT_EQ(trace.order, (std::vector<std::string>{"first answer", "second answer", "third answer", "attach"}));
    // As the module's stop does: the stopped worker's thread ends.
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(60)).Total(), 0u);
}

TEST(LoginWork, WhatAJobHoldsIsGoneBeforeTheNextRuns)
{
    YNDLoginWork work;
    auto device = std::make_shared<int>(7);
    std::weak_ptr<int> watched = device;
    std::promise<bool> gone;
    ASSERT_TRUE(work.Post([held = std::move(device)] { EXPECT_EQ(*held, 7); }));
    ASSERT_TRUE(work.Post([&] { gone.set_value(watched.expired()); }));
    EXPECT_TRUE(gone.get_future().get());
    work.Stop();
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(60)).Total(), 0u);
}
