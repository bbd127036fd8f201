// Round trip of a 64-byte frame from client A through the bus host to
// client B and back, with host, A and B in three processes as programs run
// them. References in the same run: a plain loopback TCP ping-pong of 64
// bytes, and a 64-byte method call and reply between two libdbus clients
// through a private dbus-daemon on a socket of the run's own. The counters
// give median and p99 in microseconds, round trips per second, and the bus
// median over each reference's median.
//
// Also: a class of the vote model renamed in this process, to the listener
// of the manager's events in the process that owns the manager's shared
// state (and hosts the bus), beside the bus round trip of the same run. The
// gradebook lies on /dev/shm when there is one: each rename is a committed
// write with a full sync, which on a disk is the disk's time, not the
// model's (write_median_us gives the write alone).
//
// Also: 1,000 responses of a 32-handset receiver, each from its owner (the
// bus host) to the master device of a client process, renumbered and posted
// there, beside the bus round trip of the same run; the counters give the
// one-way median and p99, and responses lost or out of order.
//
// The benchmark runs itself again for the other processes:
//   bench_bus --bus-host | --bus-echo | --dbus-echo <address> | --vote-owner <folder> | --vote-devices-owner
// Each says "ready ..." on its standard output and ends when its standard
// input closes.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchBus.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDValues.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
using namespace benchbus;
constexpr int kReferenceRounds = 5000;
const char* const kEchoName = "org.yorel.BenchEcho";
const char* const kEchoInterface = "org.yorel.BenchEcho";
const char* const kEchoMethod = "Echo";

std::string g_self;

// ---- plain loopback TCP: one thread echoes what the other sends

bool ReadAll(int fd, char (&buffer)[kFrameBytes])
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
    bool RoundTrip()
    {
        char buffer[kFrameBytes] = {1};
        return ::send(client, buffer, sizeof(buffer), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(buffer)) &&
               ReadAll(client, buffer);
    }
};

Summary MeasureTcp(int rounds)
{
    TcpPair pair;
    return Measure(rounds, [&pair] { return pair.RoundTrip(); });
}

// ---- D-Bus: a private daemon, an echoing client in another process

// Sends a 64-byte array and waits for the reply that carries it back.
bool DBusCall(DBusConnection* connection, uint32_t sequence)
{
    uint8_t payload[kFrameBytes] = {};
    std::memcpy(payload, &sequence, sizeof(sequence));
    DBusMessage* call = dbus_message_new_method_call(kEchoName, "/", kEchoInterface, kEchoMethod);
    const uint8_t* bytes = payload;
    dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, static_cast<int>(kFrameBytes),
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 5000, &error);
    dbus_message_unref(call);
    if (reply == nullptr)
    {
        dbus_error_free(&error);
        return false;
    }
    const uint8_t* answer = nullptr;
    int length = 0;
    const bool ok = dbus_message_get_args(reply, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &answer, &length,
                                          DBUS_TYPE_INVALID) &&
                    length == static_cast<int>(kFrameBytes) && std::memcmp(answer, &sequence, sizeof(sequence)) == 0;
    dbus_error_free(&error);
    dbus_message_unref(reply);
    return ok;
}

DBusConnection* DBusConnect(const std::string& address)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection != nullptr && !dbus_bus_register(connection, &error))
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    return connection;
}

void DBusDisconnect(DBusConnection* connection)
{
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

// B of the D-Bus reference: answers every Echo call with its bytes.
int RunDBusEcho(const std::string& address)
{
    DBusConnection* connection = DBusConnect(address);
    if (connection == nullptr)
        return 1;
    DBusError error;
    dbus_error_init(&error);
    if (dbus_bus_request_name(connection, kEchoName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    std::thread quit([] {
        WaitForEndOfInput();
        std::_Exit(0);
    });
    quit.detach();
    SayReady("");
    while (dbus_connection_read_write(connection, -1))
    {
        while (DBusMessage* message = dbus_connection_pop_message(connection))
        {
            if (dbus_message_is_method_call(message, kEchoInterface, kEchoMethod))
            {
                const uint8_t* bytes = nullptr;
                int length = 0;
                DBusMessage* reply = dbus_message_new_method_return(message);
                if (dbus_message_get_args(message, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, &length,
                                          DBUS_TYPE_INVALID))
                    dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, length,
                                             DBUS_TYPE_INVALID);
                dbus_error_free(&error);
                dbus_connection_send(connection, reply, nullptr);
                dbus_connection_flush(connection);
                dbus_message_unref(reply);
            }
            dbus_message_unref(message);
        }
    }
    DBusDisconnect(connection);
    return 0;
}

// D-Bus round trips through a private dbus-daemon listening on a socket in
// `folder`; `failure` tells why there are none.
Summary MeasureDBus(const std::string& folder, int rounds, std::string& failure)
{
    const std::string config = folder + "/dbus-bench.conf";
    FILE* file = std::fopen(config.c_str(), "w");
    if (file == nullptr)
    {
        failure = "no room for the dbus-daemon configuration";
        return Summary();
    }
    std::fprintf(file,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path=%s/dbus-bench-socket</listen>\n"
                 "<auth>EXTERNAL</auth>\n"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                 folder.c_str());
    std::fclose(file);
    Child daemon({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                  "--config-file=" + config},
                 true);
    const std::string address = daemon.ReadLine();
    if (address.empty())
    {
        failure = "dbus-daemon did not start";
        return Summary();
    }
    Child echo({g_self, "--dbus-echo", address});
    if (echo.ReadLine() != "ready")
    {
        failure = "the D-Bus echo client did not start";
        return Summary();
    }
    DBusConnection* connection = DBusConnect(address);
    if (connection == nullptr)
    {
        failure = "no connection to dbus-daemon";
        return Summary();
    }
    uint32_t sequence = 0;
    const Summary summary = Measure(rounds, [&] { return DBusCall(connection, ++sequence); });
    DBusDisconnect(connection);
    if (summary.median == 0)
        failure = "a D-Bus call failed";
    return summary;
}


int RunBusHost()
{
    YOSCore* core = CreateCore(1);
    core->StartServices();
    SayReady("");
    WaitForEndOfInput();
    core->StopServices();
    core->Release();
    return 0;
}


// A of the bus, in the benchmark's own process.
class BusClient
{
public:
    explicit BusClient(int32_t echo) : m_nEcho(echo)
    {
        m_pCore = CreateCore(2);
        m_pBus = g_pYOSMessageBus.Get();
        m_pQueue = ListenToBus(m_pBus);
        m_pCore->StartServices();
        m_nSelf = WaitForId(m_pBus);
    }
    ~BusClient()
    {
        StopListening(m_pBus, m_pQueue);
        m_pCore->StopServices();
        m_pCore->Release();
    }
    bool IsReady() const { return m_nSelf >= 0; }

    bool RoundTrip() { return PingEcho(m_pBus, m_pQueue, m_nSelf, m_nEcho, &m_nSequence); }

private:
    YOSCore* m_pCore = nullptr;
    YOSMessageBus* m_pBus = nullptr;
    YOSEventQueue* m_pQueue = nullptr;
    int32_t m_nSelf = -1;
    int32_t m_nEcho = -1;
    uint32_t m_nSequence = 0;
};

std::string g_home;

void BM_ReferencePlainTcpRoundTrip(benchmark::State& state)
{
    TcpPair pair;
    std::vector<double> samples;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const auto begin = Clock::now();
        pair.RoundTrip();
        samples.push_back(Microseconds(Clock::now() - begin));
    }
    Report(state, Summarise(samples, Clock::now() - start));
}

void BM_ReferenceDBusMethodCall(benchmark::State& state)
{
    std::string failure;
    Summary summary;
    for (auto _ : state)
        summary = MeasureDBus(g_home, kReferenceRounds, failure);
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    Report(state, summary);
}

// Host, echo and client A of one bus; empty with `failure` set when any of
// them did not come up or a round trip failed.
Summary MeasureBusThroughTheHost(int rounds, std::string& failure)
{
    Child host({g_self, "--bus-host"});
    if (host.ReadLine() != "ready")
    {
        failure = "the bus host did not start";
        return Summary();
    }
    Child echo({g_self, "--bus-echo"});
    const std::string ready = echo.ReadLine();
    if (ready.compare(0, 6, "ready ") != 0)
    {
        failure = "client B found no host";
        return Summary();
    }
    BusClient client(std::atoi(ready.c_str() + 6));
    if (!client.IsReady())
    {
        failure = "client A found no host";
        return Summary();
    }
    const Summary bus = Measure(rounds, [&client] { return client.RoundTrip(); });
    if (bus.median == 0)
        failure = "a round trip failed";
    return bus;
}

void BM_BusRoundTripThroughTheHost(benchmark::State& state)
{
    const int rounds = static_cast<int>(state.range(0));
    // The references of this very run, measured just before.
    const Summary tcp = MeasureTcp(kReferenceRounds);
    std::string failure;
    const Summary dbus = MeasureDBus(g_home, kReferenceRounds, failure);
    Summary bus;
    for (auto _ : state)
    {
        failure.clear();
        bus = MeasureBusThroughTheHost(rounds, failure);
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    Report(state, bus);
    state.counters["tcp_median_us"] = tcp.median;
    state.counters["ratio_to_tcp"] = tcp.median > 0 ? bus.median / tcp.median : 0;
    state.counters["dbus_median_us"] = dbus.median;
    state.counters["ratio_to_dbus"] = dbus.median > 0 ? bus.median / dbus.median : 0;
}

// ---- the vote model across two processes

int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Says "renamed <ns>" with the steady clock (one clock for every process of
// the machine) as each class-name event reaches the owner's listener.
class RenameWitness final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const uint32_t id = event->GetCode();
        if (YOSEventGroup(id) == YVM_GROUP_CLASS && YOSEventCode(id) == YVM_CLASS_NAME)
        {
            std::printf("renamed %lld\n", static_cast<long long>(MonotonicNanoseconds()));
            std::fflush(stdout);
        }
    }
};

// The vote model's core and manager in this process; the owner side when
// the core hosts the bus.
class VoteProcess
{
public:
    VoteProcess(bool owner, const std::string& folder)
    {
        m_pCore = CreateCore(owner ? 1 : 2);
        m_pCore->StartServices();
        m_bReady = YDKBindCoreServices(m_pCore->GetRoot(), nullptr) &&
                   YVMStartModel(YDKFromUTF8((folder + "/gradebook.db").c_str()).c_str()) && g_pYVMManager->Start();
    }
    ~VoteProcess()
    {
        YVMStopModel();
        YDKReleaseCoreServices();
        m_pCore->StopServices();
        m_pCore->Release();
    }
    VoteProcess(const VoteProcess&) = delete;
    VoteProcess& operator=(const VoteProcess&) = delete;
    bool IsReady() const { return m_bReady; }

private:
    YOSCore* m_pCore = nullptr;
    bool m_bReady = false;
};

int RunVoteOwner(const std::string& folder)
{
    VoteProcess owner(true, folder);
    YDKPtr<YOSEventSource> source;
    if (!owner.IsReady() || !g_pYVMManager->GetEventSource(&source))
        return 1;
    RenameWitness witness;
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventHost> host;
    g_oEventFactory->CreateEventListener(&witness, 0, &listener);
    g_oEventFactory->CreateEventHost(&host);
    host->AddSource(source, listener);
    SayReady("");
    WaitForEndOfInput();
    host->RemoveSource(source, listener);
    return 0;
}

// The folder of the run's gradebook: on tmpfs when the machine has one.
std::string VoteFolder()
{
    char shm[] = "/dev/shm/yorel-bench-vote-XXXXXX";
    return ::mkdtemp(shm) != nullptr ? std::string(shm) : g_home;
}

Summary MeasureVoteRename(int rounds, const std::string& folder, Summary* write, std::string& failure)
{
    Child owner({g_self, "--vote-owner", folder});
    if (owner.ReadLine() != "ready")
    {
        failure = "the vote model's owner did not start";
        return Summary();
    }
    VoteProcess client(false, folder);
    YDKPtr<YVMClass> renamed;
    if (!client.IsReady() || !g_pYVMManager->CreateClass(L"Bench", 0, &renamed))
    {
        failure = "the vote model's client did not start";
        return Summary();
    }
    std::vector<double> samples;
    std::vector<double> writes;
    const auto start = Clock::now();
    for (int i = 0; i < kWarmUp + rounds; ++i)
    {
        const int64_t sent = MonotonicNanoseconds();
        const std::wstring name = L"Bench " + std::to_wstring(i);
        const bool written = renamed->SetName(name.c_str());
        if (i >= kWarmUp)
            writes.push_back(static_cast<double>(MonotonicNanoseconds() - sent) / 1000.0);
        const std::string line = written ? owner.ReadLine() : std::string();
        if (line.compare(0, 8, "renamed ") != 0)
        {
            failure = "a rename did not arrive";
            return Summary();
        }
        if (i >= kWarmUp)
            samples.push_back(static_cast<double>(std::atoll(line.c_str() + 8) - sent) / 1000.0);
    }
    *write = Summarise(writes, Clock::now() - start);
    return Summarise(samples, Clock::now() - start);
}

void BM_VoteClassRenameToAnotherProcess(benchmark::State& state)
{
    const int rounds = static_cast<int>(state.range(0));
    std::string failure;
    // The bus round trip of this very run, measured just before.
    const Summary bus = MeasureBusThroughTheHost(kReferenceRounds, failure);
    const std::string folder = VoteFolder();
    Summary vote;
    Summary write;
    for (auto _ : state)
        vote = MeasureVoteRename(rounds, folder, &write, failure);
    if (folder != g_home)
        std::system(("rm -rf '" + folder + "'").c_str());
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["median_us"] = vote.median;
    state.counters["p99_us"] = vote.p99;
    state.counters["write_median_us"] = write.median;
    state.counters["bus_median_us"] = bus.median;
    state.counters["ratio_to_bus"] = bus.median > 0 ? vote.median / bus.median : 0;
}

// ---- vote devices across two processes

// The vote device system of one process, without its module.
class VoteDeviceProcess
{
public:
    explicit VoteDeviceProcess(bool host)
    {
        m_pCore = CreateCore(host ? 1 : 2);
        m_pCore->StartServices();
        m_bReady = YDKBindCoreServices(m_pCore->GetRoot(), nullptr);
        if (!m_bReady)
            return;
        g_nYVDEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
        g_pYVDDeviceManager = new YVDDeviceManagerImpl(host);
        g_pYVDDeviceManager->Start();
    }
    ~VoteDeviceProcess()
    {
        if (g_pYVDDeviceManager != nullptr)
        {
            g_pYVDDeviceManager->Stop();
            g_pYVDDeviceManager->Release();
            g_pYVDDeviceManager = nullptr;
        }
        if (m_bReady)
            YDKReleaseCoreServices();
        m_pCore->StopServices();
        m_pCore->Release();
    }
    VoteDeviceProcess(const VoteDeviceProcess&) = delete;
    VoteDeviceProcess& operator=(const VoteDeviceProcess&) = delete;
    bool IsReady() const { return m_bReady; }

private:
    YOSCore* m_pCore = nullptr;
    bool m_bReady = false;
};

class IdleTransport final : public YVDDeviceCallback
{
public:
    YOSBOOL SetUnitBase(int32_t) override { return 1; }
    YOSBOOL Reset() override { return 1; }
    YOSBOOL StartAssessment(YVDAssessment*, YOSBOOL) override { return 0; }
    YOSBOOL StopAssessment() override { return 0; }
    YOSBOOL SendFeedback(YOSList*, uint32_t) override { return 1; }
};

// The owner: one attached receiver of 32 handsets; "respond N" posts N
// responses (handsets in turn, the sequence as value, the sending time as
// text), 200 us apart, then says "sent".
int RunVoteDevicesOwner()
{
    IdleTransport transport;
    YDKPtr<YVDDevice> device;
    {
        VoteDeviceProcess owner(true);
        const YVD_DEVICE_CAPS caps = {0, 5, 32};
        if (!owner.IsReady() || !g_pYVDDeviceManager->CreateDevice(L"Bench", 7, 1, &caps, &device) ||
            !device->Attach(&transport, nullptr))
            return 1;
        YDKPtr<YOSEventSource> source;
        device->GetEventSource(&source);
        SayReady("");
        char line[64];
        int sequence = 0;
        while (std::fgets(line, sizeof(line), stdin) != nullptr)
        {
            const int count = std::strncmp(line, "respond ", 8) == 0 ? std::atoi(line + 8) : 0;
            for (int i = 0; i < count; ++i, ++sequence)
            {
                YDKPtr<YVDResponse> response;
                YDKPtr<YOSArray> texts;
                YVDNewResponse(&response);
                response->SetUnit(sequence % 32);
                response->SetValue(sequence);
                response->SetResponse(YVD_RESPONSE_KEY_1 << (sequence % 5));
                YVDMakeStringArray({std::to_wstring(MonotonicNanoseconds())}, &texts);
                response->SetTexts(texts);
                YVDPostResponseEvent(source, g_nYVDEventType, device, response.Detach());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            std::printf("sent\n");
            std::fflush(stdout);
        }
        device->Detach();
        device.Release();
    }
    return 0;
}

// What the client's master hands out: each response's sequence and its
// time from the owner's post.
class ResponseWitness final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr)
            return;
        const int64_t now = MonotonicNanoseconds();
        YDKPtr<YOSArray> texts;
        // Elements are lent, not handed out.
        YOSInterface* first = nullptr;
        if (!response->GetTexts(&texts) || texts.IsNull() || !texts->GetAt(0, &first) || first == nullptr)
            return;
        const int64_t sent = std::atoll(YDKToUTF8(static_cast<YOSString*>(first)->GetBuffer()).c_str());
        std::lock_guard<std::mutex> guard(m_lock);
        m_arrivals.push_back({response->GetValue(), static_cast<double>(now - sent) / 1000.0});
        m_changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_arrivals.size() >= count; });
    }
    std::vector<std::pair<int32_t, double>> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::pair<int32_t, double>> arrivals;
        arrivals.swap(m_arrivals);
        return arrivals;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int32_t, double>> m_arrivals;
};

Summary MeasureVoteResponses(int responses, int* lost, int* reordered, std::string& failure)
{
    Child owner({g_self, "--vote-devices-owner"});
    if (owner.ReadLine() != "ready")
    {
        failure = "the vote devices' owner did not start";
        return Summary();
    }
    VoteDeviceProcess client(false);
    YDKPtr<YVDDevice> master;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (client.IsReady() && master.IsNull() && Clock::now() < deadline)
    {
        YDKPtr<YOSList> list;
        if (g_pYVDDeviceManager->GetDevices(&list) && list->GetCount() == 2)
        {
            YOSInterface* head = nullptr;
            list->GetHead(&head);
            YDKPtr<YVDDevice> candidate(static_cast<YVDDevice*>(head));
            if (candidate->IsAttached())
                master = candidate;
        }
        if (master.IsNull())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (master.IsNull())
    {
        failure = "no proxy of the owner's receiver in the client";
        return Summary();
    }
    ResponseWitness witness;
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventHost> host;
    YDKPtr<YOSEventSource> source;
    g_oEventFactory->CreateEventListener(&witness, 0, &listener);
    g_oEventFactory->CreateEventHost(&host);
    master->GetEventSource(&source);
    host->AddSource(source, listener);
    const int warmUp = 100;
    Summary summary;
    if (!owner.WriteLine("respond " + std::to_string(warmUp)) || owner.ReadLine() != "sent" ||
        !witness.WaitFor(warmUp))
        failure = "the warm-up responses did not arrive";
    else
    {
        witness.Take();
        const auto start = Clock::now();
        owner.WriteLine("respond " + std::to_string(responses));
        owner.ReadLine();
        witness.WaitFor(static_cast<size_t>(responses));
        const std::vector<std::pair<int32_t, double>> arrivals = witness.Take();
        std::vector<double> samples;
        int32_t expected = warmUp;
        *reordered = 0;
        for (const auto& [sequence, latency] : arrivals)
        {
            *reordered += sequence < expected ? 1 : 0;
            expected = std::max(expected, sequence + 1);
            samples.push_back(latency);
        }
        *lost = responses - static_cast<int>(arrivals.size());
        summary = Summarise(samples, Clock::now() - start);
    }
    host->RemoveSource(source, listener);
    master.Release();
    return summary;
}

void BM_VoteResponsesToAClientsMaster(benchmark::State& state)
{
    const int responses = static_cast<int>(state.range(0));
    std::string failure;
    // The bus round trip of this very run, measured just before.
    const Summary bus = MeasureBusThroughTheHost(kReferenceRounds, failure);
    Summary vote;
    int lost = 0;
    int reordered = 0;
    for (auto _ : state)
        vote = MeasureVoteResponses(responses, &lost, &reordered, failure);
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["median_us"] = vote.median;
    state.counters["p99_us"] = vote.p99;
    state.counters["lost"] = lost;
    state.counters["reordered"] = reordered;
    state.counters["bus_median_us"] = bus.median;
    state.counters["ratio_to_bus"] = bus.median > 0 ? vote.median / bus.median : 0;
}
} // namespace

BENCHMARK(BM_ReferencePlainTcpRoundTrip)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_ReferenceDBusMethodCall)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BusRoundTripThroughTheHost)->Arg(20000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoteClassRenameToAnotherProcess)->Arg(2000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoteResponsesToAClientsMaster)->Arg(1000)->Iterations(1)->UseRealTime();

// The port file and the D-Bus socket go into a HOME of the run's own, never
// the user's; the other processes inherit it.
int main(int argc, char** argv)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    g_self.assign(self, length > 0 ? static_cast<size_t>(length) : 0);
    if (argc >= 2 && std::strcmp(argv[1], "--bus-host") == 0)
        return RunBusHost();
    if (argc >= 2 && std::strcmp(argv[1], "--bus-echo") == 0)
        return RunBusEcho();
    if (argc >= 3 && std::strcmp(argv[1], "--dbus-echo") == 0)
        return RunDBusEcho(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--vote-owner") == 0)
        return RunVoteOwner(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--vote-devices-owner") == 0)
        return RunVoteDevicesOwner();

    char home[] = "/tmp/yorel-bench-XXXXXX";
    if (::mkdtemp(home) == nullptr)
        return 2;
    g_home = home;
    ::setenv("HOME", home, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("rm -rf '" + g_home + "'").c_str());
    return 0;
}
