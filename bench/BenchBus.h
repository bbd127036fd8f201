// What the benchmarks that measure across processes share: samples summed
// up as median and p99, another process on two pipes, and a bus client
// that echoes pings (the other end of a bare bus round trip).
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"

namespace benchbus
{
constexpr int32_t kPingFlags = 0x7001;
constexpr int32_t kPongFlags = 0x7002;
constexpr size_t kFrameBytes = 64;
constexpr int kWarmUp = 500;

using Clock = std::chrono::steady_clock;

inline double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Summary
{
    double median = 0;
    double p99 = 0;
    double perSecond = 0;
};

inline Summary Summarise(std::vector<double> samples, Clock::duration total)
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

inline void Report(benchmark::State& state, const Summary& summary)
{
    state.counters["median_us"] = summary.median;
    state.counters["p99_us"] = summary.p99;
    state.counters["round_trips_per_s"] = summary.perSecond;
}

template <typename RoundTrip>
Summary Measure(int rounds, RoundTrip roundTrip)
{
    for (int i = 0; i < kWarmUp; ++i)
        roundTrip();
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
    {
        const auto begin = Clock::now();
        if (!roundTrip())
            return Summary();
        samples.push_back(Microseconds(Clock::now() - begin));
    }
    return Summarise(samples, Clock::now() - start);
}

// ---- another process of this benchmark, or a program, on two pipes

class Child
{
public:
    // `endBySignal`: a program that does not read its input is ended with
    // SIGTERM.
    explicit Child(const std::vector<std::string>& arguments, bool endBySignal = false) : m_bEndBySignal(endBySignal)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0)
        {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~Child()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0)
        {
            if (m_bEndBySignal)
                ::kill(m_pid, SIGTERM);
            // A child that does not end once its input closed is ended.
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(m_pid, &status, WNOHANG) == 0)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // A line to the child's input.
    bool WriteLine(const std::string& line)
    {
        const std::string text = line + "\n";
        return m_input >= 0 && ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line of the child's output, empty when none came in 10 s.
    std::string ReadLine()
    {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline)
        {
            pollfd ready{m_output, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char ch = 0;
            if (::read(m_output, &ch, 1) != 1)
                break;
            if (ch == '\n')
                return line;
            line += ch;
        }
        return std::string();
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    const bool m_bEndBySignal;
};

inline void SayReady(const std::string& what)
{
    std::printf("ready%s%s\n", what.empty() ? "" : " ", what.c_str());
    std::fflush(stdout);
}

// Blocks until standard input closes.
inline void WaitForEndOfInput()
{
    char buffer[64];
    while (::read(0, buffer, sizeof(buffer)) > 0)
    {
    }
}

// ---- the bus: host, A and B each a process of its own

inline YOSEventQueue* ListenToBus(YOSMessageBus* bus)
{
    YOSEventSource* caster = nullptr;
    YOSEventQueue* queue = nullptr;
    bus->GetEventCaster(&caster);
    g_pYOSEventFactory->CreateEventQueue(&queue);
    caster->AddListener(queue);
    caster->Release();
    return queue;
}

// Before the services stop: the bus waits until its closing status event
// has reached every listening queue.
inline void StopListening(YOSMessageBus* bus, YOSEventQueue* queue)
{
    YOSEventSource* caster = nullptr;
    bus->GetEventCaster(&caster);
    caster->RemoveListener(queue);
    caster->Release();
    queue->Release();
}

// The client's id, -1 when it found no host in 10 s.
inline int32_t WaitForId(YOSMessageBus* bus)
{
    for (int i = 0; i < 1000 && bus->GetClientId() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return bus->GetClientId();
}

// One ping from this process (`self` on the bus, its messages in `queue`)
// to the echo and its pong back.
inline bool PingEcho(YOSMessageBus* bus, YOSEventQueue* queue, int32_t self, int32_t echo, uint32_t* sequence)
{
    uint8_t payload[kFrameBytes] = {};
    ++*sequence;
    std::memcpy(payload, sequence, sizeof(*sequence));
    if (!bus->Send(payload, sizeof(payload), YOS_MSGBUS_SELF_ID, echo, kPingFlags))
        return false;
    YOSEvent* event = nullptr;
    while (queue->Pop(&event))
    {
        const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
        const bool done = message != nullptr && message->destination == self && message->flags == kPongFlags &&
                          std::memcmp(YOSMessagePayload(message), sequence, sizeof(*sequence)) == 0;
        event->Release();
        if (done)
            return true;
    }
    return false;
}

// B of the bus: answers every ping addressed to it with the same bytes.
inline int RunBusEcho()
{
    YOSCore* core = CreateCore(2);
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    YOSEventQueue* queue = ListenToBus(bus);
    core->StartServices();
    const int32_t self = WaitForId(bus);
    if (self < 0)
        return 1;
    std::thread quit([queue] {
        WaitForEndOfInput();
        queue->Push(nullptr);
    });
    SayReady(std::to_string(self));
    YOSEvent* event = nullptr;
    while (queue->Pop(&event))
    {
        const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
        if (message != nullptr && message->destination == self && message->flags == kPingFlags)
            bus->Send(YOSMessagePayload(message), message->payloadLength, YOS_MSGBUS_SELF_ID, message->source,
                      kPongFlags);
        event->Release();
    }
    quit.join();
    StopListening(bus, queue);
    core->StopServices();
    core->Release();
    return 0;
}
} // namespace benchbus
