// Round trip of a 64-byte frame from client A through the bus host to
// client B and back, against a plain loopback TCP ping-pong of 64 bytes in
// the same run. The bus costs two hops and several thread hand-overs per
// direction; the counters give median and p99 in microseconds, round trips
// per second, and the bus median over the plain TCP median.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusImpl.h"

namespace
{
constexpr int32_t kPingFlags = 0x7001;
constexpr int32_t kPongFlags = 0x7002;
constexpr size_t kFrameBytes = 64;

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Summary
{
    double median = 0;
    double p99 = 0;
    double perSecond = 0;
};

Summary Summarise(std::vector<double> samples, Clock::duration total)
{
    Summary summary;
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    summary.median = samples[samples.size() / 2];
    summary.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    summary.perSecond = static_cast<double>(samples.size()) / std::chrono::duration<double>(total).count();
    return summary;
}

void Report(benchmark::State& state, const Summary& summary)
{
    state.counters["median_us"] = summary.median;
    state.counters["p99_us"] = summary.p99;
    state.counters["round_trips_per_s"] = summary.perSecond;
}

// ---- plain loopback TCP: one thread echoes what the other sends

struct TcpPair
{
    int client = -1;
    int server = -1;
    std::thread echo;

    TcpPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        echo = std::thread([this] {
            char buffer[kFrameBytes];
            while (ReadAll(server, buffer) && ::send(server, buffer, sizeof(buffer), MSG_NOSIGNAL) > 0)
            {
            }
        });
    }
    ~TcpPair()
    {
        ::shutdown(client, SHUT_RDWR);
        echo.join();
        ::close(client);
        ::close(server);
    }
    static bool ReadAll(int fd, char (&buffer)[kFrameBytes])
    {
        size_t done = 0;
        while (done < sizeof(buffer))
        {
            const ssize_t n = ::recv(fd, buffer + done, sizeof(buffer) - done, 0);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    Clock::duration RoundTrip()
    {
        char buffer[kFrameBytes] = {1};
        const auto start = Clock::now();
        ::send(client, buffer, sizeof(buffer), MSG_NOSIGNAL);
        ReadAll(client, buffer);
        return Clock::now() - start;
    }
};

Summary MeasureTcp(int rounds)
{
    TcpPair pair;
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        samples.push_back(Microseconds(pair.RoundTrip()));
    return Summarise(samples, Clock::now() - start);
}

// ---- the bus: a host and two clients in this process, over loopback TCP

class BusRig
{
public:
    BusRig()
    {
        m_pCore = CreateCore(1);
        m_pCore->StartServices();
        m_pA = _NewClient(&m_pQueueA);
        m_pB = _NewClient(&m_pQueueB);
        m_nA = m_pA->GetClientId();
        m_nB = m_pB->GetClientId();
        m_responder = std::thread([this] { _Respond(); });
    }
    ~BusRig()
    {
        m_pQueueB->Push(nullptr);
        m_responder.join();
        _Release(m_pA, m_pQueueA);
        _Release(m_pB, m_pQueueB);
        m_pCore->StopServices();
        m_pCore->Release();
    }
    bool IsReady() const { return m_nA >= 0 && m_nB >= 0; }

    // A to B through the host, and B's answer back to A.
    Clock::duration RoundTrip()
    {
        uint8_t payload[kFrameBytes] = {};
        std::memcpy(payload, &++m_nSequence, sizeof(m_nSequence));
        const auto start = Clock::now();
        m_pA->Send(payload, sizeof(payload), YOS_MSGBUS_SELF_ID, m_nB, kPingFlags);
        YOSEvent* event = nullptr;
        while (m_pQueueA->Pop(&event))
        {
            const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
            const bool done = message != nullptr && message->destination == m_nA && message->flags == kPongFlags &&
                              std::memcmp(YOSMessagePayload(message), &m_nSequence, sizeof(m_nSequence)) == 0;
            event->Release();
            if (done)
                break;
        }
        return Clock::now() - start;
    }

private:
    static YOSMessageBusClient* _NewClient(YOSEventQueue** queue)
    {
        YOSMessageBusClient* client = new YOSMessageBusClient();
        YOSEventSource* caster = nullptr;
        client->GetEventCaster(&caster);
        g_pYOSEventFactory->CreateEventQueue(queue);
        caster->AddListener(*queue);
        caster->Release();
        client->OnServiceStart();
        for (int i = 0; i < 200 && client->GetClientId() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return client;
    }
    static void _Release(YOSMessageBusClient* client, YOSEventQueue* queue)
    {
        YOSEventSource* caster = nullptr;
        client->GetEventCaster(&caster);
        caster->RemoveListener(queue);
        caster->Release();
        client->OnServiceStop();
        client->Release();
        queue->Release();
    }
    // B answers every ping addressed to it with the same bytes.
    void _Respond()
    {
        YOSEvent* event = nullptr;
        while (m_pQueueB->Pop(&event))
        {
            const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
            if (message != nullptr && message->destination == m_nB && message->flags == kPingFlags)
                m_pB->Send(YOSMessagePayload(message), message->payloadLength, YOS_MSGBUS_SELF_ID, message->source,
                           kPongFlags);
            event->Release();
        }
    }

    YOSCore* m_pCore = nullptr;
    YOSMessageBusClient* m_pA = nullptr;
    YOSMessageBusClient* m_pB = nullptr;
    YOSEventQueue* m_pQueueA = nullptr;
    YOSEventQueue* m_pQueueB = nullptr;
    int32_t m_nA = -1;
    int32_t m_nB = -1;
    uint32_t m_nSequence = 0;
    std::thread m_responder;
};

void BM_ReferencePlainTcpRoundTrip(benchmark::State& state)
{
    TcpPair pair;
    std::vector<double> samples;
    const auto start = Clock::now();
    for (auto _ : state)
        samples.push_back(Microseconds(pair.RoundTrip()));
    Report(state, Summarise(samples, Clock::now() - start));
}

void BM_BusRoundTripThroughTheHost(benchmark::State& state)
{
    // The reference of this very run, measured just before.
    const Summary tcp = MeasureTcp(5000);
    BusRig rig;
    if (!rig.IsReady())
    {
        state.SkipWithError("the clients found no host");
        return;
    }
    for (int i = 0; i < 500; ++i)
        rig.RoundTrip();
    std::vector<double> samples;
    const auto start = Clock::now();
    for (auto _ : state)
        samples.push_back(Microseconds(rig.RoundTrip()));
    const Summary bus = Summarise(samples, Clock::now() - start);
    Report(state, bus);
    state.counters["tcp_median_us"] = tcp.median;
    state.counters["ratio_to_tcp"] = tcp.median > 0 ? bus.median / tcp.median : 0;
}
} // namespace

BENCHMARK(BM_ReferencePlainTcpRoundTrip)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_BusRoundTripThroughTheHost)->Iterations(20000)->UseRealTime();

// The port file goes into a HOME of the run's own, never the user's.
int main(int argc, char** argv)
{
    char home[] = "/tmp/yorel-bench-XXXXXX";
    if (::mkdtemp(home) == nullptr)
        return 2;
    ::setenv("HOME", home, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string folder(home);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
