// Event delivery through one event host against a plain mutex-and-condition
// queue drained by its own thread: post-to-listener latency (one event in
// flight) and events per second from four posting threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "YOSCoreImpl.h"
#include "YOSEvents.h"

namespace
{
constexpr int kPosters = 4;
constexpr int kEventsPerPoster = 20000;

// Counts deliveries; the poster of the latency run spins on the count.
struct Counter final : YOSEventListenerCallback
{
    // The release here pairs with the acquire load in WaitForDelivered.
    void OnEvent(YOSEvent*) override { delivered.fetch_add(1, std::memory_order_release); }
    std::atomic<int64_t> delivered{0};
};

// The core with its services (and so the hosts' threads) running, one host,
// one source and a listener.
class EventRoad
{
public:
    // The services are started before the host, source and listener are made, and the destructor
    // undoes the steps in reverse. The listener is given the address of counter, so an EventRoad
    // must stay where it was built.
    EventRoad()
    {
        m_pCore = CreateCore(2);
        m_pCore->StartServices();
        m_pEvents = g_pYOSEventFactory.Get();
        m_pEvents->CreateEventHost(&m_pHost);
        m_pEvents->CreateEventSource(nullptr, nullptr, &m_pSource);
        m_pEvents->CreateEventListener(&counter, 0, &m_pListener);
        m_pHost->AddSource(m_pSource, m_pListener);
    }
    ~EventRoad()
    {
        m_pHost->RemoveSource(m_pSource, m_pListener);
        m_pListener->Release();
        m_pSource->Release();
        m_pHost->Release();
        m_pCore->StopServices();
        m_pCore->Release();
    }
    // Reads the members without changing them and keeps the rest in locals, as four threads call
    // it on one road. The reference from CreateEvent is dropped here once the event is posted.
    void Post()
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = 1;
        record.sender = m_pSource;
        record.senderAccessor = &YOSEventValueAccessor;
        YOSEvent* event = nullptr;
        m_pEvents->CreateEvent(&record, &event);
        m_pSource->Post(event);
        event->Release();
    }

    Counter counter;

private:
    YOSCore* m_pCore = nullptr;
    YOSEventFactory* m_pEvents = nullptr;
    YOSEventHost* m_pHost = nullptr;
    YOSEventSource* m_pSource = nullptr;
    YOSEventListener* m_pListener = nullptr;
};

// The reference: a heap item per post through a deque under a mutex, one
// consumer thread woken by a condition variable.
class PlainRoad
{
public:
    PlainRoad()
        : m_consumer([this] {
              for (;;)
              {
                  std::unique_lock<std::mutex> guard(m_lock);
                  // The predicate covers spurious wake-ups and items pushed before the consumer
                  // began to wait.
                  m_filled.wait(guard, [this] { return !m_items.empty(); });
                  int* item = m_items.front();
                  m_items.pop_front();
                  // Unlocked before the delete and the count, so posters are not held up by them.
                  guard.unlock();
                  if (item == nullptr)
                      return;
                  delete item;
                  delivered.fetch_add(1, std::memory_order_release);
              }
          })
    {
    }
    ~PlainRoad()
    {
        // A null item is the stop signal. The queue is first in, first out, so items pushed
        // earlier are still deleted and counted before the thread returns.
        Push(nullptr);
        m_consumer.join();
    }
    void Post() { Push(new int(1)); }

    std::atomic<int64_t> delivered{0};

private:
    void Push(int* item)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_items.push_back(item);
        }
        // Notified after the lock is released, so the woken consumer does not run straight into a
        // mutex still held here.
        m_filled.notify_one();
    }

    std::mutex m_lock;
    std::condition_variable m_filled;
    std::deque<int*> m_items;
    // Must stay the last member: members are built in declaration order and the thread starts
    // running at once, using the lock, the condition, the queue and the count.
    std::thread m_consumer;
};

// Has no time limit, so a delivery that never comes would hang the run.
void WaitForDelivered(std::atomic<int64_t>& delivered, int64_t count)
{
    while (delivered.load(std::memory_order_acquire) < count)
        std::this_thread::yield();
}

// Posts the next event only after the previous one was counted, so the queue never builds up.
// Counting begins from the current total, not from zero.
template <class Road> void Latency(benchmark::State& state, Road& road, std::atomic<int64_t>& delivered)
{
    int64_t posted = delivered.load();
    for (auto _ : state)
    {
        road.Post();
        WaitForDelivered(delivered, ++posted);
    }
    state.SetItemsProcessed(state.iterations());
}

// One iteration is 4 x 20000 = 80000 events, timed from starting the threads until the last
// delivery. The joins only show that everything was posted, hence the wait that follows them.
template <class Road> void Throughput(benchmark::State& state, Road& road, std::atomic<int64_t>& delivered)
{
    for (auto _ : state)
    {
        const int64_t start = delivered.load();
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&road] {
                for (int n = 0; n < kEventsPerPoster; ++n)
                    road.Post();
            });
        for (std::thread& poster : posters)
            poster.join();
        WaitForDelivered(delivered, start + int64_t(kPosters) * kEventsPerPoster);
    }
    state.SetItemsProcessed(state.iterations() * kPosters * kEventsPerPoster);
}

// The road is built and torn down outside the timed loop, so starting and stopping the services is
// not measured.
void BM_HostPostToListenerLatency(benchmark::State& state)
{
    EventRoad road;
    Latency(state, road, road.counter.delivered);
}

void BM_PlainQueueLatency(benchmark::State& state)
{
    PlainRoad road;
    Latency(state, road, road.delivered);
}

void BM_HostEventsPerSecondFrom4Posters(benchmark::State& state)
{
    EventRoad road;
    Throughput(state, road, road.counter.delivered);
}

void BM_PlainQueueEventsPerSecondFrom4Posters(benchmark::State& state)
{
    PlainRoad road;
    Throughput(state, road, road.delivered);
}
} // namespace

// Real time is used because delivery happens on another thread, whose work the benchmark thread's
// CPU time would leave out.
BENCHMARK(BM_HostPostToListenerLatency)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainQueueLatency)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_HostEventsPerSecondFrom4Posters)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQueueEventsPerSecondFrom4Posters)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
