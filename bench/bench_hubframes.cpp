// The hub transport against a simulated hub that answers at once: 1,000
// data frames to 32 devices through the send thread (wake-ups, delivery
// reports, answers) and the receive path, beside a plain echo of the same
// 128-byte frames over the same kind of socketpair. And the receive path
// alone (reading, checksum, the device records' checks and the matcher)
// beside plain ReadFrame calls over the same frames. Each pair alternates
// within one run; the counters give frames per second and their ratio.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "RadiolinkFakes.h"
#include "YBSFrameIO.h"
#include "YBSHubSimulator.h"
#include "YBSMessageProcessor.h"
#include "YBSSocketConnection.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 1000;
constexpr uint16_t kDevices = 32;
constexpr uint16_t kBenchPan = ybstest::kPan;
constexpr uint16_t kBenchHub = ybstest::kHub;
constexpr uint8_t kDataGroup = 0x10;

// Frames written by the far end of a socketpair while the near end reads.
void WriteAll(int fd, const std::vector<ybstest::Frame>& frames)
{
    for (const ybstest::Frame& frame : frames)
    {
        size_t done = 0;
        while (done < frame.size())
        {
            const ssize_t put = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            done += size_t(put);
        }
    }
}

// A message processor started on one end of a socketpair, with 32 devices
// at 0x5601 onwards.
class Road
{
public:
    Road()
    {
        static const bool bound = [] {
            g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
            return true;
        }();
        (void)bound;
        for (uint16_t i = 1; i <= kDevices; ++i)
            m_protocol.AddDevice(kBenchHub | i);
        m_stream.Attach(new ybstest::SocketIO(m_pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(m_stream));
        m_started = m_processor.Start(m_connection, &m_protocol);
    }
    bool Started() const { return m_started; }

protected:
    ybstest::SocketPair m_pair;
    YDKPtr<ybstest::SocketIO> m_stream;
    YDKPtr<ybstest::StreamConnection> m_connection;
    ybstest::FakeHubProtocol m_protocol;
    YBSMessageProcessor m_processor;
    bool m_started = false;
};

// The simulated hub on the far end, and a thread reading as the hub
// device's thread does.
class TransportRoad : public Road
{
public:
    TransportRoad()
    {
        m_simulator = std::make_unique<ybstest::HubSimulator>(m_pair.TakeFar());
        m_simulator->SetResponder(ybstest::DeviceResponder(kBenchPan));
        m_reader = std::thread([this] {
            while (!m_stop)
            {
                YDKPtr<YBSMessage> frame;
                const uint32_t result = m_processor.ReceiveFrame(&frame, false);
                if (result == YBS_RECEIVE_FAILED)
                    return;
                if (result == YBS_RECEIVE_FRAME && frame->GetGroup() == kDataGroup)
                {
                    // Only the last answer of a batch wakes the bench's thread.
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (++m_answers == m_target)
                        m_answered.notify_all();
                }
            }
        });
    }
    ~TransportRoad()
    {
        m_stop = true;
        m_stream->Close();
        m_reader.join();
        m_processor.Stop();
    }

    // Seconds for 1,000 frames, from the first queued to the last answered.
    double Batch()
    {
        uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
        const uint8_t payload[16] = {};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_target = m_answers + kFrames;
        }
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i)
        {
            YBSComposeFrame(buffer, static_cast<uint16_t>(kBenchHub | (1 + i % kDevices)), kDataGroup, 0x81, payload,
                            sizeof(payload));
            m_processor.Send(buffer, 0);
        }
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_answered.wait_for(guard, std::chrono::seconds(60), [&] { return m_answers >= m_target; }))
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    std::unique_ptr<ybstest::HubSimulator> m_simulator;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_answered;
    size_t m_answers = 0;
    size_t m_target = 0;
    std::thread m_reader;
};

// The reference: the same 128-byte frames written and echoed back, one at
// a time, over a socketpair read and written through the same stream.
class EchoRoad
{
public:
    EchoRoad()
    {
        m_stream.Attach(new ybstest::SocketIO(m_pair.TakeHost()));
        const int far = m_pair.Far();
        m_echo = std::thread([far] {
            std::vector<ybstest::Frame> frame(1);
            for (;;)
            {
                size_t done = 0;
                while (done < YBS_FRAME_SIZE)
                {
                    const ssize_t got = ::recv(far, frame[0].data() + done, YBS_FRAME_SIZE - done, 0);
                    if (got <= 0)
                        return;
                    done += size_t(got);
                }
                WriteAll(far, frame);
            }
        });
    }
    ~EchoRoad()
    {
        ::shutdown(m_pair.Far(), SHUT_RDWR);
        m_echo.join();
    }

    double Batch()
    {
        ybstest::Frame frame = ybstest::MakeFrame(kDataGroup, 0x81, kBenchHub, kBenchHub | 1,
                                                  std::vector<uint8_t>(16, 0), kBenchPan);
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i)
        {
            if (!WriteFrame(m_stream, frame.data(), YBS_FRAME_SIZE, 2) ||
                ReadFrame(m_stream, frame.data(), YBS_FRAME_SIZE, 2) != YBS_READ_COMPLETE)
                return -1;
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    ybstest::SocketPair m_pair;
    YDKPtr<ybstest::SocketIO> m_stream;
    std::thread m_echo;
};

// Frames from the 32 devices, as the hub delivers them; each device's
// sequence numbers go on from batch to batch, so none repeats its last.
std::vector<ybstest::Frame> DeviceFrames(std::vector<uint8_t>* sequences)
{
    std::vector<ybstest::Frame> frames;
    for (int i = 0; i < kFrames; ++i)
    {
        const uint16_t index = static_cast<uint16_t>(i % kDevices);
        frames.push_back(ybstest::MakeFrame(kDataGroup, 0x01, static_cast<uint16_t>(kBenchHub | (1 + index)),
                                            kBenchHub, std::vector<uint8_t>(16, 0x33), kBenchPan, true,
                                            ++(*sequences)[index]));
    }
    return frames;
}

// The far end writes a batch of device frames while the near end reads them
// through the receive path, or with plain ReadFrame calls.
class ReceiveRoad : public Road
{
public:
    double Batch(bool transport)
    {
        const std::vector<ybstest::Frame> frames = DeviceFrames(&m_sequences);
        const int far = m_pair.Far();
        const auto start = Clock::now();
        std::thread writer([far, &frames] { WriteAll(far, frames); });
        int accepted = 0;
        for (int i = 0; i < kFrames; ++i)
        {
            if (transport)
            {
                YDKPtr<YBSMessage> frame;
                accepted += m_processor.ReceiveFrame(&frame, false) == YBS_RECEIVE_FRAME;
            }
            else
            {
                uint8_t frame[YBS_FRAME_SIZE];
                accepted += ReadFrame(m_stream, frame, YBS_FRAME_SIZE, 2) == YBS_READ_COMPLETE;
            }
        }
        writer.join();
        if (accepted != kFrames)
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    std::vector<uint8_t> m_sequences = std::vector<uint8_t>(kDevices, 0);
};

// The best of alternating rounds, so that other load on the machine weighs
// on neither side alone.
template <class Measured, class Reference>
void CompareBatches(benchmark::State& state, Measured measured, Reference reference, const char* name,
                    const char* referenceName)
{
    double best = 1e18, bestReference = 1e18;
    for (auto _ : state)
    {
        const double seconds = measured();
        const double referenceSeconds = reference();
        if (seconds < 0 || referenceSeconds < 0)
        {
            state.SkipWithError("a batch did not complete");
            return;
        }
        best = std::min(best, seconds);
        bestReference = std::min(bestReference, referenceSeconds);
    }
    state.counters[name] = kFrames / best;
    state.counters[referenceName] = kFrames / bestReference;
    state.counters["ratio"] = bestReference / best;
}

void BM_TransportAgainstPlainEcho(benchmark::State& state)
{
    TransportRoad transport;
    EchoRoad echo;
    if (!transport.Started())
    {
        state.SkipWithError("the transport did not start");
        return;
    }
    CompareBatches(
        state, [&] { return transport.Batch(); }, [&] { return echo.Batch(); }, "frames_per_s", "echo_per_s");
}

void BM_ReceivePathAgainstReadFrame(benchmark::State& state)
{
    ReceiveRoad road;
    if (!road.Started())
    {
        state.SkipWithError("the transport did not start");
        return;
    }
    CompareBatches(
        state, [&] { return road.Batch(true); }, [&] { return road.Batch(false); }, "frames_per_s",
        "read_frame_per_s");
}
} // namespace

BENCHMARK(BM_TransportAgainstPlainEcho)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivePathAgainstReadFrame)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
