// A device's mouse message to a tablet event on the tablet device's source,
// through the network tablet device, beside the raw delivery of the same
// message to a listener of the tablet protocol in the same run (both over
// the in-memory connection, so the transport is the same on both sides).
// Goal: median at most 1.5 times the raw delivery, p99 at most 2 ms.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/make_shared.hpp>
#include <thread>

#include "BenchRanges.h"
#include "FakeTabletSystem.h"
#include "MemoryConnection.h"
#include "YDKModule.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"
#include "YMPTabletMessages.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"
#include "YOSCore.h"

namespace
{
typedef std::chrono::steady_clock Clock;

// An I/O service run by one thread while the object lives.
class IOThread
{
public:
    IOThread() : m_work(boost::asio::make_work_guard(m_io)), m_thread([this]() { m_io.run(); }) {}
    ~IOThread()
    {
        m_work.reset();
        m_io.stop();
        m_thread.join();
    }
    boost::asio::io_context& IO() { return m_io; }

private:
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::thread m_thread;
};

// A validated server and device pair on one I/O thread.
struct Link
{
    YMPProtocolPtr server;
    YMPProtocolPtr client;
    std::vector<boost::signals2::scoped_connection> slots;

    explicit Link(boost::asio::io_context& io)
    {
        auto ends = MemoryConnection::Pair(io);
        server = boost::make_shared<YMPProtocol>(ends.first);
        client = boost::make_shared<YMPProtocol>(ends.second);
        client->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
        client->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        server->Start();
        client->Start();
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!(server->GetState() == 4 && client->GetState() == 4) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

void BM_MouseToTabletEvent(benchmark::State& state)
{
    YMPServiceFactory().SetLogFunction([](const char*) {});
    YOSCore* core = CreateCore(2);
    {
        YDKModule kit(core->GetRoot(), nullptr);
        YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        YDKPtr<ndtest::FakeNetTabletFactory> factory;
        factory.Attach(new ndtest::FakeNetTabletFactory);
        factory->enabled = 1;
        factory->interactive = 1;
        YNDGlobal().tabletFactory = YDKPtr<YTDDeviceFactory>(factory.Get());
        {
            IOThread io;
            Link ours(io.IO());
            Link raw(io.IO());
            auto device = boost::make_shared<YNDTabletDeviceImpl>(ours.server);
            device->Start(true, L"Teacher", -1);
            YDKPtr<ndtest::FakeNetTablet> tablet = factory->Last();

            std::mutex lock;
            std::condition_variable arrived;
            size_t rawCount = 0;
            raw.slots.emplace_back(raw.server->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [&](YMPProtocolPtr,
                                                                                                YMPMessagePtr) {
                std::lock_guard<std::mutex> guard(lock);
                ++rawCount;
                arrived.notify_all();
            }));
            std::vector<double> oursUs, rawUs;
            size_t sent = 0;
            for (auto _ : state)
            {
                ++sent;
                auto start = Clock::now();
                ours.client->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(2, 1, 10, 20));
                if (!tablet->WaitEvents(sent, std::chrono::seconds(10)))
                    state.SkipWithError("no tablet event");
                oursUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                start = Clock::now();
                raw.client->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(2, 1, 10, 20));
                {
                    std::unique_lock<std::mutex> wait(lock);
                    if (!arrived.wait_for(wait, std::chrono::seconds(10), [&] { return rawCount >= sent; }))
                        state.SkipWithError("no raw delivery");
                }
                rawUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            benchranges::PutMedians(state, oursUs, rawUs, 1.5);
            device->Stop();
            raw.slots.clear();
        }
        YNDGlobal().tabletFactory.Release();
        factory->Clear();
    }
    core->Release();
}
} // namespace

BENCHMARK(BM_MouseToTabletEvent)->Iterations(3000)->UseRealTime();
BENCHMARK_MAIN();
