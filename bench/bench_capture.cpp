// The capture devices' pre-filter per point: a simple device that maps and
// clips, and a board of an extended surface of two boards (the board, the
// surface and the other board's refusal), each beside posting the same
// point record on a plain event source with one listener (every device's
// source has the device manager's) in the same run. Goal: a routed point
// costs at most 3 times a plain post.
//
// Also: pen points posted in a bus host at 200 per second reaching a
// listener of a client's proxy device in another process, beside the bus
// round trip (client to host to a second client and back) of the same run.
// Goals: median at most 1 ms, p99 at most 4 ms, none lost or reordered.
// The benchmark runs itself again for the other processes:
//   bench_capture --capture-host | --capture-client | --bus-echo
// Each says "ready ..." on its standard output and takes commands on its
// standard input.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchCaptureSystem.h"
#include "BenchRatio.h"
#include "PackageFixtures.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceCoreImpl.h"
#include "YCSDeviceManagerImpl.h"
#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace
{
constexpr int kPoints = 1000;

typedef benchcapture::Capture Capture;
using benchcapture::RemoveEntry;

// Built on the first call and then shared by the in-process benchmarks. The child modes never call
// it, because each of them creates a core of its own.
Capture& Get()
{
    static Capture capture;
    return capture;
}

// A stroke of kPoints points within (0, 0, 1000, 500) posted on the source,
// about `device`.
bool PostStroke(YOSEventSource* source, void* device)
{
    // One zeroed record serves the whole stroke, so pen stays null and only the id and position
    // change from point to point.
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.sender = source;
    point.header.senderAccessor = YOSEventValueAccessor;
    point.header.data = device;
    point.header.dataAccessor = YOSEventValueAccessor;
    point.penAccessor = YOSEventValueAccessor;
    bool ok = true;
    for (int i = 0; i < kPoints; ++i)
    {
        // Code 0 is the first point, 1 the last and 2 the rest. With 1000 points, i = 0 gives 0, i
        // = 999 gives 1 and 1 to 998 give 2.
        const uint32_t code = i == 0 ? 0 : i == kPoints - 1 ? 1 : 2;
        point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
        // The remainders keep x in 10 to 909 and y in 10 to 409, inside the rectangle however long
        // the stroke is. Point 950 lands at (60, 160).
        point.x = static_cast<float>(10 + (i % 900));
        point.y = static_cast<float>(10 + (i % 400));
        // The post stands before && so that one failure does not skip the posts after it; ok still
        // ends false.
        ok = YCSPostRecord(source, &point.header) && ok;
    }
    return ok;
}

// A plain source with one listener on the current host, as every device's
// source has the device manager's.
class ListenedSource final : public YOSEventListenerCallback
{
public:
    ListenedSource()
    {
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &source);
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
        g_oEventFactory->GetCurrentEventHost(&m_oHost);
        m_oHost->AddSource(source, m_oListener);
    }
    // Unregisters while the source, listener and host are still held. The listener was made with
    // this object as its callback, so the registration must not outlive it.
    ~ListenedSource() override { m_oHost->RemoveSource(source, m_oListener); }
    // Empty, so the reference side measures posting and delivery without handler work.
    void OnEvent(YOSEvent*) override {}

    YDKPtr<YOSEventSource> source;

private:
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventHost> m_oHost;
};

YDKPtr<YOSEventSource> SourceOf(YCSDevice* device)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    return source;
}

// Both sides run the same PostStroke loop, so the cost of filling records is in both and the ratio
// reflects what the device's source adds.
void BM_RoutedPointAgainstPlainPost(benchmark::State& state)
{
    // Called for its effect alone: the capture system has to exist before the factory global is
    // used below.
    Get();
    YDKPtr<YCSDevice> bar;
    g_pYCSDeviceFactory->CreateDevice(2, 1, 0, &bar);
    ListenedSource plain;
    YDKPtr<YOSEventSource> routed = SourceOf(bar);
    RunRatio(
        state, [&] { return PostStroke(routed, bar.Get()); }, [&] { return PostStroke(plain.source, nullptr); });
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_RoutedPointAgainstPlainPost)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ExtendedSurfacePointAgainstPlainPost(benchmark::State& state)
{
    Get();
    YDKPtr<YCSDevice> left;
    YDKPtr<YCSDevice> right;
    YDKPtr<YCSDevice> surface;
    g_pYCSDeviceFactory->CreateDevice(3, 11, 0, &left);
    g_pYCSDeviceFactory->CreateDevice(3, 12, 0, &right);
    YDKPtr<YOSRectShape> wide;
    // Wide enough for two boards of 1000 side by side. The right board's translation by 1000 takes
    // its x range of 10 to 909 to 1010 to 1909, still within the 2000.
    g_oGeometryFactory->CreateRectShape(0, 0, 2000, 500, nullptr, &wide);
    g_pYCSDeviceFactory->CreateVirtualDevice(L"Surface", L"", wide, 90, 0, 0x13, &surface);
    YDKPtr<YOSTransform> none;
    YDKPtr<YOSTransform> shifted;
    g_oGeometryFactory->CreateTranslation(0, 0, &none);
    g_oGeometryFactory->CreateTranslation(1000, 0, &shifted);
    left->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, none);
    right->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, shifted);
    ListenedSource plain;
    YDKPtr<YOSEventSource> routed = SourceOf(right);
    RunRatio(
        state, [&] { return PostStroke(routed, right.Get()); }, [&] { return PostStroke(plain.source, nullptr); });
    state.counters["points"] = kPoints;
    // Both boards leave the surface while all three devices are still held, so no parent relation
    // outlives this run.
    left->SetParent(nullptr, 0, nullptr);
    right->SetParent(nullptr, 0, nullptr);
}
BENCHMARK(BM_ExtendedSurfacePointAgainstPlainPost)->Iterations(50)->Unit(benchmark::kMillisecond);

// ---- across processes

using Clock = std::chrono::steady_clock;
// At one point every 5 ms, 10,000 points take about 50 s. The deadline for the host's answer must
// stay well above that if this number grows.
constexpr int kSharedPoints = 10000;
constexpr int kRoundTrips = 5000;
// Separate flags for the two directions let the echo client answer pings alone and the measuring
// client accept pongs alone.
constexpr int32_t kPingFlags = 0x7101;
constexpr int32_t kPongFlags = 0x7102;
// Path of the running executable, which Child passes to execl. main must fill it before any
// benchmark starts a child.
std::string g_self;

// On Linux the steady clock is the system-wide monotonic clock, so a time taken in the host can be
// subtracted from one taken in the client.
int64_t Nanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A process of this program, talked to through its standard input and
// output; killed when it has not ended 5 s after its input closed.
class Child
{
public:
    explicit Child(const std::string& mode)
    {
        // Close-on-exec keeps these ends out of children started later. If a later child inherited
        // the write end of this one's input, closing it here would not give this child an end of
        // file.
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            std::abort();
        // The child asks to be killed when its parent goes, then puts the pipes on descriptors 0
        // and 1; dup2 clears close-on-exec on the copies, so they survive execl. If execl fails,
        // _exit leaves without running the exit handlers copied from the parent.
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(g_self.c_str(), g_self.c_str(), mode.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps one end of each pipe. With its copies of the child's ends closed, a
        // read here reports end of file once the child is gone.
        m_input = in[1];
        m_output = out[0];
    }
    ~Child()
    {
        ::close(m_input);
        int status = 0;
        // 500 waits of 10 ms make the 5 s. Closing the input came first because end of file is
        // what ends the command loops in the child.
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Zero means the child is still running. If the loop above already reaped it, waitpid
        // returns -1 here and no signal is sent to a process number that may be in use again.
        if (::waitpid(m_pid, &status, WNOHANG) == 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        ::close(m_output);
    }
    // Each object owns a process and two descriptors; a copy would close and reap them a second
    // time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::abort();
    }
    // The next line, empty when none came within the deadline.
    std::string ReadLine(std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        // The result is also empty when the child closes its output or a read fails, so callers
        // treat an empty line as failure.
        const auto end = Clock::now() + deadline;
        for (;;)
        {
            // The buffer is searched before the deadline is checked, so a line that has already
            // arrived is returned even when time is up. Bytes after the newline stay for the next
            // call.
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos)
            {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            if (Clock::now() >= end)
                return std::string();
            pollfd ready{m_output, POLLIN, 0};
            // Waiting at most 100 ms at a time brings the loop back to the deadline check. A
            // timeout and an interrupted poll both just try again.
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::read(m_output, chunk, sizeof(chunk));
            if (got <= 0)
                return std::string();
            // A line may need many reads: the dump of 10,000 arrivals is larger than one chunk and
            // is pieced together here.
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

void Say(const std::string& line)
{
    // Standard output is a pipe in the child modes and therefore fully buffered. Without the flush
    // the parent would wait for a line still held in this process.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A core of this process with the capture device system as the module.
class CaptureProcess
{
public:
    explicit CaptureProcess(bool host)
    {
        // The module is added before the services start, and the destructor undoes the steps in
        // reverse: services stopped, module removed, then the references released with the core
        // last.
        m_pCore = CreateCore(host ? 1 : 2);
        m_pRoot = m_pCore->GetRoot();
        m_pModule = new YOSModuleDeviceImpl(m_pRoot);
        if (!m_pRoot->AddModule(m_pModule))
            std::abort();
        m_pCore->StartServices();
    }
    ~CaptureProcess()
    {
        m_pCore->StopServices();
        m_pRoot->RemoveModule(m_pModule);
        m_pModule->Release();
        m_pRoot->Release();
        m_pCore->Release();
    }
    CaptureProcess(const CaptureProcess&) = delete;
    CaptureProcess& operator=(const CaptureProcess&) = delete;

private:
    YOSCore* m_pCore;
    YOSRoot* m_pRoot;
    YOSModuleDeviceImpl* m_pModule;
};

YDKPtr<YCSDevice> FindDevice(uint32_t deviceId)
{
    // Returns a null pointer both when the device is not listed and when the manager does not
    // exist yet, so a caller can simply poll during start-up.
    YDKPtr<YOSList> list;
    YDKPtr<YOSEnumeration> walk;
    if (g_pYCSDeviceManager == nullptr || !g_pYCSDeviceManager->GetDevices(0, 0, &list) ||
        !list->CreateEnumeration(&walk))
        return YDKPtr<YCSDevice>();
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        walk->GetNext(&item);
        YCSDevice* device = static_cast<YCSDevice*>(item);
        if (device != nullptr && device->GetDeviceID() == deviceId)
            return YDKPtr<YCSDevice>(device);
    }
    return YDKPtr<YCSDevice>();
}

// The host: a connected bar; "post N" posts N points at 200 per second, the
// sequence number in each point's extra value, and then prints the post
// times.
int RunCaptureHost()
{
    std::vector<int64_t> posted;
    {
        // Declared before the device and pen handles in this block, so on every way out, early
        // returns included, those are released before the core is shut down.
        CaptureProcess process(true);
        YDKPtr<YCSDevice> bar;
        // The 7 is the device number the client looks for with FindDevice(7); the two must stay
        // equal.
        if (g_pYCSDeviceFactory == nullptr || !g_pYCSDeviceFactory->CreateDevice(2, 7, 0, &bar) ||
            !bar->Connect(nullptr))
        {
            Say("failed: no device");
            return 1;
        }
        YDKPtr<YCSDeviceClass> deviceClass;
        YDKPtr<YOSArray> pens;
        YOSInterface* pen = nullptr;
        if (!bar->GetOwner(&deviceClass) || !deviceClass->GetPens(&pens) || !pens->GetAt(0, &pen))
        {
            Say("failed: no pen");
            return 1;
        }
        // Said only once the device is connected and its pen found. The parent starts the other
        // processes after reading it.
        Say("ready");
        for (std::string line; std::getline(std::cin, line);)
        {
            int count = 0;
            if (std::sscanf(line.c_str(), "post %d", &count) != 1)
                continue;
            // Sized up front so that the timed loop only stores into it and never reallocates.
            posted.assign(static_cast<size_t>(count), 0);
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i)
            {
                // Each due time is counted from the start, point 200 at 1000 ms for example, so
                // delays do not add up. After a late post the next ones go out without sleeping
                // until the schedule is met again.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(5) * i);
                YCS_DEVICE_DATA_RECORD point = {};
                point.header.size = sizeof(point);
                const uint32_t code = i == 0 ? 0 : i == count - 1 ? 1 : 2;
                point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
                point.pen = pen;
                point.penAccessor = YOSEventValueAccessor;
                point.x = static_cast<float>(10 + (i % 900));
                point.y = static_cast<float>(10 + (i % 400));
                point.extra = static_cast<uint32_t>(i);
                // Taken before the post, so the latency includes the cost of posting itself.
                posted[static_cast<size_t>(i)] = Nanoseconds();
                YCSDeviceCoreImpl::FromDevice(bar)->PostEventRecord(&point.header);
            }
            // Printed only after the last post, so that formatting and output do not disturb the
            // pacing. Numbers drops the leading word.
            std::string times = "posted";
            for (int64_t at : posted)
                times += " " + std::to_string(at);
            Say(times);
        }
        bar->Disconnect();
    }
    return 0;
}

// What the client's proxy delivered: sequence numbers and arrival times.
class Arrivals final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        // Read before the filter and the lock, so time spent waiting for a running count or dump
        // is not added to the latency.
        const int64_t now = Nanoseconds();
        const YOS_EVENT_RECORD* header = event->GetData();
        // Passes data events with codes 0 to 2, the ones the host posts: low bytes 0x0201 pass,
        // 0x0203 do not. The cast to a data record below relies on this filter.
        if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType || ((header->id >> 8) & 0xFF) != 2 ||
            (header->id & 0xFF) > 2)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        sequence.push_back(reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header)->extra);
        times.push_back(now);
    }
    // Guards both vectors, which are parallel: entry i of each belongs to the same arrival. The
    // command loop of RunCaptureClient takes it too.
    std::mutex m_lock;
    std::vector<uint32_t> sequence;
    std::vector<int64_t> times;
};

// The client: listens to its proxy of the bar; "count" answers how many
// points arrived, "dump" prints them as SEQUENCE:TIME.
int RunCaptureClient()
{
    CaptureProcess process(false);
    YDKPtr<YCSDevice> proxy;
    // Polls every 10 ms for up to 20 s, since the proxy appears only some time after this process
    // has started and may not be connected at first.
    for (int i = 0; i < 2000 && (proxy.IsNull() || !proxy->IsConnected()); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        proxy = FindDevice(7);
    }
    if (proxy.IsNull())
        return 1;
    Arrivals arrivals;
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventSource> source;
    g_oEventFactory->CreateEventListener(&arrivals, 0, &listener);
    proxy->GetEventSource(&source);
    YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
    host->AddSource(source, listener);
    // Said after the listener is registered. The parent sends the post command only after this
    // line, so the first points cannot be missed.
    Say("ready");
    for (std::string line; std::getline(std::cin, line);)
    {
        // Held for one command and released while waiting for the next line, so points can arrive
        // in between.
        std::lock_guard<std::mutex> lock(arrivals.m_lock);
        if (line == "count")
            Say("count " + std::to_string(arrivals.sequence.size()));
        else if (line == "dump")
        {
            std::string text = "arrived";
            for (size_t i = 0; i < arrivals.sequence.size(); ++i)
                text += " " + std::to_string(arrivals.sequence[i]) + ":" + std::to_string(arrivals.times[i]);
            Say(text);
        }
    }
    // The listener was made with the local arrivals object as its callback, so it is unregistered
    // before that object goes.
    host->RemoveSource(source, listener);
    return 0;
}

// The caster is needed only for registering and is released at once. The queue's reference passes
// to the caller, who gives it back through StopListening.
YOSEventQueue* ListenToBus(YOSMessageBus* bus)
{
    YOSEventSource* caster = nullptr;
    YOSEventQueue* queue = nullptr;
    bus->GetEventCaster(&caster);
    g_pYOSEventFactory->CreateEventQueue(&queue);
    caster->AddListener(queue);
    caster->Release();
    return queue;
}

void StopListening(YOSMessageBus* bus, YOSEventQueue* queue)
{
    YOSEventSource* caster = nullptr;
    bus->GetEventCaster(&caster);
    caster->RemoveListener(queue);
    caster->Release();
    queue->Release();
}

// The id stays negative until the bus has assigned one. After about 20 s the negative value is
// returned and the caller gives up.
int32_t WaitForId(YOSMessageBus* bus)
{
    for (int i = 0; i < 2000 && bus->GetClientId() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return bus->GetClientId();
}

// A bus client that answers every ping with the same bytes ("ready ID"),
// or with "rounds N ID" measures N round trips to the client ID and prints
// their times in nanoseconds.
int RunBusClient(bool echo)
{
    YOSCore* core = CreateCore(2);
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    // Listening starts before the services do, so no message can arrive ahead of the queue.
    YOSEventQueue* queue = ListenToBus(bus);
    core->StartServices();
    const int32_t self = WaitForId(bus);
    if (self < 0)
        return 1;
    Say("ready " + std::to_string(self));
    if (echo)
    {
        // The main thread blocks in Pop, so this one watches the input. When the parent closes it,
        // the null event pushed here ends the loop below.
        std::thread quit([queue] {
            for (std::string line; std::getline(std::cin, line);)
            {
            }
            queue->Push(nullptr);
        });
        YOSEvent* event = nullptr;
        while (queue->Pop(&event) && event != nullptr)
        {
            const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
            if (message != nullptr && message->destination == self && message->flags == kPingFlags)
                bus->Send(YOSMessagePayload(message), message->payloadLength, YOS_MSGBUS_SELF_ID, message->source,
                          kPongFlags);
            // Released only after the reply is sent, because the payload pointer leads into the
            // event's record.
            event->Release();
        }
        quit.join();
    }
    else
    {
        for (std::string line; std::getline(std::cin, line);)
        {
            int rounds = 0;
            int32_t peer = -1;
            if (std::sscanf(line.c_str(), "rounds %d %d", &rounds, &peer) != 2)
                continue;
            std::string text = "rounds";
            for (uint32_t sequence = 0; sequence < static_cast<uint32_t>(rounds); ++sequence)
            {
                // The first four of the 64 bytes carry the sequence number, which identifies the
                // pong belonging to this ping.
                uint8_t payload[64] = {};
                std::memcpy(payload, &sequence, sizeof(sequence));
                const int64_t begin = Nanoseconds();
                // A failed send counts as done at once; otherwise the loop would wait for a pong
                // that cannot come.
                bool done = !bus->Send(payload, sizeof(payload), YOS_MSGBUS_SELF_ID, peer, kPingFlags);
                YOSEvent* event = nullptr;
                // Takes events off the queue until the matching pong arrives and drops the others.
                // One ping is under way at a time, so the times do not include queueing behind
                // other pings.
                while (!done && queue->Pop(&event) && event != nullptr)
                {
                    const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
                    done = message != nullptr && message->destination == self && message->flags == kPongFlags &&
                           std::memcmp(YOSMessagePayload(message), &sequence, sizeof(sequence)) == 0;
                    event->Release();
                }
                text += " " + std::to_string(Nanoseconds() - begin);
            }
            Say(text);
        }
    }
    StopListening(bus, queue);
    core->StopServices();
    core->Release();
    return 0;
}

std::vector<int64_t> Numbers(const std::string& line)
{
    std::vector<int64_t> numbers;
    // Skips the leading word: "rounds 12 15" gives 12 and 15. Without a space, npos + 1 wraps to 0
    // and the whole line is parsed, so an empty line or a lone word gives no numbers.
    std::istringstream words(line.substr(line.find(' ') + 1));
    for (int64_t value = 0; words >> value;)
        numbers.push_back(value);
    return numbers;
}

// Takes the values by copy because it sorts them. The index is share times size, cut to a whole
// number and capped at the last: of 4 values, 0.5 gives index 2 and 0.99 gives index 3.
double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// Starts four child processes, measures the bus alone, then has the host post its points and
// matches the client's arrivals to the post times by sequence number.
void BM_PenPointsToAnotherProcess(benchmark::State& state)
{
    // Host and clients in a HOME and installation of their own.
    char pattern[] = "/tmp/yorel-benchshared-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::abort();
    const std::string dir = pattern;
    ::mkdir((dir + "/home").c_str(), 0700);
    ::mkdir((dir + "/app").c_str(), 0755);
    ::mkdir((dir + "/app/devices").c_str(), 0755);
    if (!capturetest::WriteDevicePackages(dir + "/app/devices"))
        std::abort();
    // The module's string tables, as an installation has them.
    ::mkdir((dir + "/app/resources").c_str(), 0755);
    // Linked rather than copied; when there is no staged directory the step is skipped.
    if (DIR* staged = ::opendir(YOREL_STAGE_DIR "/resources"))
    {
        while (struct dirent* entry = ::readdir(staged))
        {
            const std::string file = entry->d_name;
            if (file != "." && file != ".." &&
                ::symlink((YOREL_STAGE_DIR "/resources/" + file).c_str(), (dir + "/app/resources/" + file).c_str()) != 0)
                std::abort();
        }
        ::closedir(staged);
    }
    // Kept as strings because setenv may invalidate what getenv returned. The children inherit the
    // changed values, so these are set before the first one starts.
    const std::string home = ::getenv("HOME") != nullptr ? ::getenv("HOME") : "";
    const std::string app = ::getenv("YOREL_APPLICATION_DIR") != nullptr ? ::getenv("YOREL_APPLICATION_DIR") : "";
    ::setenv("HOME", (dir + "/home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", (dir + "/app").c_str(), 1);
    // Reported only at the end, so that a failed start still passes through the restoring of the
    // environment and the removal of the directory.
    std::string failure;
    for (auto _ : state)
    {
        // Started first because the others connect to its bus. As the first declared it is also
        // the last destroyed, after its clients, and all four are gone before the directory is
        // removed.
        Child host("--capture-host");
        if (host.ReadLine() != "ready")
        {
            failure = "the capture host did not start";
            break;
        }
        Child client("--capture-client");
        Child echo("--bus-echo");
        Child pinger("--bus-ping");
        const std::string echoReady = echo.ReadLine();
        if (client.ReadLine() != "ready" || echoReady.rfind("ready ", 0) != 0 ||
            pinger.ReadLine().rfind("ready ", 0) != 0)
        {
            failure = "a client did not start";
            break;
        }
        // The bus reference first, then the points.
        pinger.Command("rounds " + std::to_string(kRoundTrips) + " " + echoReady.substr(6));
        std::vector<double> rounds;
        for (int64_t ns : Numbers(pinger.ReadLine(std::chrono::seconds(120))))
            rounds.push_back(static_cast<double>(ns) / 1000.0);
        host.Command("post " + std::to_string(kSharedPoints));
        const std::vector<int64_t> posted = Numbers(host.ReadLine(std::chrono::seconds(180)));
        std::string count;
        // Gives late points about 30 s and stops early once all have arrived. Whatever is still
        // missing then shows up as lost.
        for (int i = 0; i < 300; ++i)
        {
            client.Command("count");
            count = client.ReadLine();
            if (count == "count " + std::to_string(kSharedPoints))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        client.Command("dump");
        std::istringstream arrived(client.ReadLine());
        std::string word;
        arrived >> word;
        std::vector<double> latencies;
        int64_t expected = 0;
        int64_t outOfOrder = 0;
        for (std::string entry; arrived >> entry;)
        {
            // atoll stops at the colon, so "12:3456" gives sequence 12 and time 3456.
            const int64_t sequence = std::atoll(entry.c_str());
            const int64_t at = std::atoll(entry.c_str() + entry.find(':') + 1);
            // Counts each entry that does not follow its predecessor by one. Arrivals 0, 1, 3, 4
            // count one, at the 3, since the expected number then goes on from there.
            if (sequence != expected)
                ++outOfOrder;
            expected = sequence + 1;
            if (sequence >= 0 && static_cast<size_t>(sequence) < posted.size())
                latencies.push_back(static_cast<double>(at - posted[static_cast<size_t>(sequence)]) / 1000.0);
        }
        state.counters["points"] = static_cast<double>(posted.size());
        // Subtracted as signed numbers: a point delivered twice could make the result negative,
        // which would wrap around in size_t.
        state.counters["lost"] = static_cast<double>(static_cast<int64_t>(posted.size()) -
                                                     static_cast<int64_t>(latencies.size()));
        state.counters["reordered"] = static_cast<double>(outOfOrder);
        state.counters["median_us"] = Percentile(latencies, 0.5);
        state.counters["p99_us"] = Percentile(latencies, 0.99);
        state.counters["bus_median_us"] = Percentile(rounds, 0.5);
        state.counters["bus_p99_us"] = Percentile(rounds, 0.99);
        // Percentile gives 0 for an empty list, so the check avoids dividing by zero when no round
        // trip was measured.
        state.counters["ratio_to_bus"] =
            Percentile(rounds, 0.5) > 0 ? Percentile(latencies, 0.5) / Percentile(rounds, 0.5) : 0;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", app.c_str(), 1);
    ::nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}
// Real time, because the work happens in the child processes while this one mostly waits; its own
// CPU time would say little.
BENCHMARK(BM_PenPointsToAnotherProcess)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
    char self[4096];
    // readlink adds no terminating zero, so the string is assigned by length. The link gives the
    // full path whatever the working directory or argv[0].
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    g_self.assign(self, length > 0 ? static_cast<size_t>(length) : 0);
    // The child modes are handled before the benchmark library is initialized, so it never sees
    // their arguments and no benchmark runs in a child.
    if (argc >= 2 && std::strcmp(argv[1], "--capture-host") == 0)
        return RunCaptureHost();
    if (argc >= 2 && std::strcmp(argv[1], "--capture-client") == 0)
        return RunCaptureClient();
    if (argc >= 2 && std::strcmp(argv[1], "--bus-echo") == 0)
        return RunBusClient(true);
    if (argc >= 2 && std::strcmp(argv[1], "--bus-ping") == 0)
        return RunBusClient(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
