// Shared pieces of the event, timer and service tests: a core per test, a
// recording listener callback and small factories for the objects.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "YDKPtr.h"
#include "YorelCounted.h"
#include "YOSCoreFunctions.h"
#include "YOSCoreImpl.h"
#include "YOSEvents.h"
#include "YorelTestSupport.h"

namespace eventstest
{
// One record of a listener call.
struct Call
{
    YOS_EVENT_ID id;
    void* sender;
    void* data;
    int32_t thread;
};

// Records its calls from any thread; `action` runs inside each call.
class Recorder final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back({event->GetCode(), YOSEventSender(record), YOSEventData(record), YOSGetThreadId()});
        }
        m_changed.notify_all();
        if (action)
            action(event);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls.size();
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    std::vector<YOS_EVENT_ID> Ids()
    {
        std::vector<YOS_EVENT_ID> ids;
        for (const Call& call : Calls())
            ids.push_back(call.id);
        return ids;
    }
    bool WaitForCount(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, deadline, [&] { return m_calls.size() >= count; });
    }

    std::function<void(YOSEvent*)> action;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

// A one-shot signal between threads, with generous deadlines.
class Gate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool IsOpen()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_open;
    }
    bool Wait(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, deadline, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Makes a recorder's first call block until let go, for removals racing a
// call in progress.
class BlockedCall
{
public:
    explicit BlockedCall(Recorder& recorder)
    {
        recorder.action = [this](YOSEvent*) {
            if (m_first.exchange(false))
            {
                m_entered.Open();
                m_proceed.Wait();
                m_finished = true;
            }
        };
    }
    // Runs `remove` once the call has begun, and lets the call go from
    // another thread once `removalBegun` answers true (the listener is no
    // longer registered) and 50 ms more; answers whether the call had ended
    // when `remove` returned. Waiting for the removal keeps the listener from
    // a later event however late `remove` gets to run.
    bool RemoveWhileBlocked(const std::function<void()>& remove, const std::function<bool()>& removalBegun)
    {
        if (!m_entered.Wait())
            return false;
        std::thread opener([&] {
            yoreltest::WaitFor(removalBegun);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_proceed.Open();
        });
        remove();
        const bool ended = m_finished;
        opener.join();
        return ended;
    }

private:
    std::atomic<bool> m_first{true};
    std::atomic<bool> m_finished{false};
    Gate m_entered, m_proceed;
};

// A counted object that tells when it is gone.
class GoneFlag final : public yoreldouble::Counted<YOSInterface>
{
public:
    explicit GoneFlag(std::atomic<bool>* gone) : m_pGone(gone) {}
    ~GoneFlag() override { *m_pGone = true; }

private:
    std::atomic<bool>* m_pGone;
};

// Holds a new object with its first reference.
template <class T, class... Args> YDKPtr<T> MakeNew(Args&&... args)
{
    YDKPtr<T> held;
    held.Attach(new T(std::forward<Args>(args)...));
    return held;
}

// The current count of an object, measured without changing it.
inline int32_t CountOf(YOSInterface* object)
{
    const int32_t count = object->Retain() - 1;
    object->Release();
    return count;
}

// A fresh core per test; its services started on request and stopped again.
class CoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        m_pEvents = g_pYOSEventFactory.Get();
    }
    void TearDown() override
    {
        if (m_bStarted)
            m_pCore->StopServices();
        EXPECT_EQ(m_pCore->Release(), 0);
    }
    void StartServices()
    {
        m_pCore->StartServices();
        m_bStarted = true;
    }
    void StopServices()
    {
        m_pCore->StopServices();
        m_bStarted = false;
    }

    YDKPtr<YOSEventSource> NewSource(YOSInterface* owner = nullptr, YOSEventSourceCallback* filter = nullptr)
    {
        YDKPtr<YOSEventSource> source;
        EXPECT_TRUE(m_pEvents->CreateEventSource(owner, filter, &source));
        return source;
    }
    YDKPtr<YOSEventHost> NewHost()
    {
        YDKPtr<YOSEventHost> host;
        EXPECT_TRUE(m_pEvents->CreateEventHost(&host));
        return host;
    }
    YDKPtr<YOSEventListener> NewListener(YOSEventListenerCallback* callback, uint32_t flags = 0)
    {
        YDKPtr<YOSEventListener> listener;
        EXPECT_TRUE(m_pEvents->CreateEventListener(callback, flags, &listener));
        return listener;
    }
    YDKPtr<YOSEventQueue> NewQueue()
    {
        YDKPtr<YOSEventQueue> queue;
        EXPECT_TRUE(m_pEvents->CreateEventQueue(&queue));
        return queue;
    }
    static YOS_EVENT_RECORD Record(YOSEventSource* sender, YOS_EVENT_ID id, void* data = nullptr)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = id;
        record.sender = sender;
        record.senderAccessor = &YOSEventValueAccessor;
        record.data = data;
        record.dataAccessor = &YOSEventValueAccessor;
        return record;
    }
    YDKPtr<YOSEvent> NewEvent(YOSEventSource* sender, YOS_EVENT_ID id, void* data = nullptr)
    {
        const YOS_EVENT_RECORD record = Record(sender, id, data);
        YDKPtr<YOSEvent> event;
        EXPECT_TRUE(m_pEvents->CreateEvent(&record, &event));
        return event;
    }
    // Posts a new event with this id through `source`; answers the post's result.
    YOSBOOL Post(YOSEventSource* source, YOS_EVENT_ID id)
    {
        return source->Post(NewEvent(source, id));
    }

    YOSCore* m_pCore = nullptr;
    YOSEventFactory* m_pEvents = nullptr;
    bool m_bStarted = false;
};
} // namespace eventstest
