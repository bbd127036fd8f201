// The hub protocol's ReadEvent over 10,000 data frames from 32 devices bound
// through a virtual hub, beside the transport's receive path alone
// (ReceiveFrame with the device records' checks) over the same frame bytes
// in the same run. Rounds alternate; the best of each side gives records
// per second and the ratio of the protocol's time per frame to the receive
// path's.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RadiolinkFakes.h"
#include "YBSHubProtocolImpl.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 10000;
constexpr uint32_t kDevices = 32;
constexpr uint32_t kFirstDevice = 0xB00;
constexpr uint8_t kDataGroup = 0x10;
// PAN 0x3412 and hub address 0x5600, as the transport's stand-in protocol
// has them, so that both sides read the very same bytes.
constexpr uint32_t kHubDevice = 0x00563412;

void BindThreadFactory()
{
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;
}

// The protocol on one end of a socketpair, a virtual hub with 32 pens on
// the other; the clock stands still, so no pen falls silent.
class ProtocolRoad
{
public:
    ProtocolRoad()
    {
        BindThreadFactory();
        ybstest::SocketPair pair;
        m_stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(m_stream));
        ybstest::VirtualHubConfig config;
        config.deviceId = kHubDevice;
        m_hub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), config);
        m_protocol.Attach(new YBSHubProtocolImpl(&m_clock));
        m_protocol->SetRandomSource([] { return 0u; });
        uint32_t product = 0, device = 0;
        m_ready = m_protocol->Setup(m_connection, &product, &device, nullptr, nullptr) && _BindAll();
    }
    ~ProtocolRoad()
    {
        m_protocol->Shutdown();
        m_hub.reset();
    }
    bool Ready() const { return m_ready; }

    // The next 10,000 frames of the 32 pens, each with its next sequence number.
    std::vector<ybstest::Frame> NextFrames()
    {
        std::vector<ybstest::Frame> frames;
        frames.reserve(kFrames);
        const std::vector<uint8_t> payload(16, 0x33);
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(m_hub->DeviceFrame(kFirstDevice + i % kDevices, kDataGroup, 0x01, payload));
        return frames;
    }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        const auto start = Clock::now();
        std::thread writer([&] { m_hub->Simulator().Send(frames); });
        int records = 0;
        const auto end = start + std::chrono::seconds(60);
        while (records < kFrames && Clock::now() < end)
        {
            YBS_HUB_RECORD* record = nullptr;
            records += m_protocol->ReadEvent(&record) == HUB_RECORD_DATA;
            if (record != nullptr)
                m_protocol->FreeRecord(record);
        }
        writer.join();
        if (records != kFrames)
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    bool _BindAll()
    {
        uint32_t connected = 0;
        const auto end = Clock::now() + std::chrono::seconds(60);
        for (uint32_t i = 0; i < kDevices; ++i)
        {
            ybstest::VirtualDevice pen;
            pen.product = 0x01020031;
            pen.deviceId = kFirstDevice + i;
            m_hub->AddDevice(pen);
            // Pens naming this hub are bound without asking the user.
            while (m_hub->RequestBindUntilBound(pen.deviceId, kHubDevice) || connected <= i)
            {
                if (Clock::now() >= end)
                    return false;
                for (int read = 0; read < 5 && connected <= i; ++read)
                {
                    YBS_HUB_RECORD* record = nullptr;
                    connected += m_protocol->ReadEvent(&record) == HUB_RECORD_DEVICE_CONNECTED;
                    if (record != nullptr)
                        m_protocol->FreeRecord(record);
                }
            }
        }
        return connected == kDevices;
    }

    ybstest::ManualClock m_clock;
    YDKPtr<ybstest::SocketIO> m_stream;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<ybstest::VirtualHub> m_hub;
    YDKPtr<YBSHubProtocolImpl> m_protocol;
    bool m_ready = false;
};

// The reference: the transport's receive path with the stand-in protocol's
// records of the same 32 addresses.
class ReceiveRoad
{
public:
    ReceiveRoad() : m_processor(&m_clock)
    {
        BindThreadFactory();
        for (uint32_t i = 1; i <= kDevices; ++i)
            m_protocol.AddDevice(static_cast<uint16_t>(ybstest::kHub | i));
        m_stream.Attach(new ybstest::SocketIO(m_pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(m_stream));
        m_started = m_processor.Start(m_connection, &m_protocol);
    }
    ~ReceiveRoad() { m_processor.Stop(); }
    bool Started() const { return m_started; }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        const int far = m_pair.Far();
        const auto start = Clock::now();
        std::thread writer([far, &frames] {
            for (const ybstest::Frame& frame : frames)
                for (size_t done = 0; done < frame.size();)
                {
                    const ssize_t put = ::send(far, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
                    if (put <= 0)
                        return;
                    done += size_t(put);
                }
        });
        int accepted = 0;
        const auto end = start + std::chrono::seconds(60);
        while (accepted < kFrames && Clock::now() < end)
        {
            YDKPtr<YBSMessage> frame;
            accepted += m_processor.ReceiveFrame(&frame, false) == YBS_RECEIVE_FRAME;
        }
        writer.join();
        if (accepted != kFrames)
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    ybstest::ManualClock m_clock;
    ybstest::SocketPair m_pair;
    YDKPtr<ybstest::SocketIO> m_stream;
    YDKPtr<ybstest::StreamConnection> m_connection;
    ybstest::FakeHubProtocol m_protocol{&m_clock};
    YBSMessageProcessor m_processor;
    bool m_started = false;
};

void BM_ReadEventAgainstReceivePath(benchmark::State& state)
{
    ProtocolRoad protocol;
    ReceiveRoad receive;
    if (!protocol.Ready() || !receive.Started())
    {
        state.SkipWithError("the 32 pens were not bound or the transport did not start");
        return;
    }
    double best = 1e18, bestReference = 1e18;
    for (auto _ : state)
    {
        const std::vector<ybstest::Frame> frames = protocol.NextFrames();
        const double seconds = protocol.Batch(frames);
        const double referenceSeconds = receive.Batch(frames);
        if (seconds < 0 || referenceSeconds < 0)
        {
            state.SkipWithError("a batch did not complete");
            return;
        }
        best = std::min(best, seconds);
        bestReference = std::min(bestReference, referenceSeconds);
    }
    state.counters["records_per_s"] = kFrames / best;
    state.counters["receive_per_s"] = kFrames / bestReference;
    // Protocol time per frame over the receive path's; the goal is at most 3.
    state.counters["ratio"] = best / bestReference;
}
} // namespace

BENCHMARK(BM_ReadEventAgainstReceivePath)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
