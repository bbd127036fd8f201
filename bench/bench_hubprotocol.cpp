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

#include "BenchHubRoad.h"
#include "RadiolinkFakes.h"

namespace
{
using namespace benchhub;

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
    ReadEventRoad protocol;
    ReceiveRoad receive;
    if (!protocol.Ready() || !receive.Started())
    {
        state.SkipWithError("the 32 pens were not bound or the transport did not start");
        return;
    }
    double best = 0, bestReference = 0;
    if (!BestBatches(
            state,
            [&] {
                const std::vector<ybstest::Frame> frames = protocol.NextFrames();
                return std::make_pair(protocol.Batch(frames), receive.Batch(frames));
            },
            &best, &bestReference))
        return;
    state.counters["records_per_s"] = kFrames / best;
    state.counters["receive_per_s"] = kFrames / bestReference;
    // Protocol time per frame over the receive path's; the goal is at most 3.
    state.counters["ratio"] = best / bestReference;
}
} // namespace

BENCHMARK(BM_ReadEventAgainstReceivePath)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
