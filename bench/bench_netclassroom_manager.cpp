// A class of 30 logging in to the classroom manager: 30 devices on the
// protocol engine, each from a loopback address of its own (127.0.0.2 to
// .31), connect, shake hands, log in as students of the active class (a
// fake class of 30), get the class list, pick their own student and get the
// acknowledgement; beside the same 30 devices' connect and handshake alone
// to a bare server of the transport, in the same run and turn by turn.
// Goals: at most 4 times the reference's median for the whole class, a
// class within 300 ms at the median and 1 s at the 99th percentile, and the
// server's I/O threads below half a core over the run (a class every 60 ms
// at most, the rate the server takes from one address); their share while
// a class logs in is reported beside it.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/make_shared.hpp>

#include "BenchLoopbackServer.h"
#include "BenchRanges.h"
#include "BenchTurn.h"
#include "FakeClassroom.h"
#include "LoopbackSocket.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPServer.h"
#include "YMPServiceFactory.h"
#include "YMPTCPConnection.h"

namespace
{
typedef std::chrono::steady_clock Clock;
constexpr int CLASS_SIZE = 30;
constexpr int TURNS = 50;
constexpr int32_t FIRST_ROW = 1000;
const char kClassName[] = "Class 30";
const char kClassCode[] = "24681357";

using benchturn::Done;

// The devices' I/O threads.
class DeviceThreads
{
public:
    DeviceThreads() : m_work(boost::asio::make_work_guard(m_io))
    {
        for (int i = 0; i < 2; ++i)
            m_threads.emplace_back([this]() { m_io.run(); });
    }
    ~DeviceThreads()
    {
        m_work.reset();
        m_io.stop();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    boost::asio::io_context& IO() { return m_io; }

private:
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::vector<std::thread> m_threads;
};

// One device: with `login` it logs in and picks student `index`, otherwise
// it only shakes hands; `done` counts its end.
YMPProtocolPtr Join(boost::asio::io_context& io, uint16_t port, int index, bool login, Done& done)
{
    const std::string source = "127.0.0." + std::to_string(2 + index);
    const int fd = ndtest::Connect(port, source.c_str());
    if (fd < 0)
        return YMPProtocolPtr();
    auto connection = YMPTCPConnection::Create(io, 0);
    boost::system::error_code error;
    connection->GetSocket().assign(boost::asio::ip::tcp::v4(), fd, error);
    if (error)
        return YMPProtocolPtr();
    auto protocol = boost::make_shared<YMPProtocol>(connection);
    protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
    protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
    const std::string id = std::to_string(FIRST_ROW + index);
    protocol->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [id, &done](YMPProtocolPtr from, YMPMessagePtr message) {
        if (auto list = boost::dynamic_pointer_cast<YMPClassroomMessage>(message))
        {
            for (const YMPStudentElementPtr& student : list->GetStudents())
                if (student->GetStudentID() == id)
                    from->Send(YMP_PROTOCOL_MANAGEMENT,
                               boost::make_shared<YMPStudentMessage>(kClassName, sizeof(kClassName) - 1,
                                                                     student->GetStudentName(), id));
        }
        else if (auto ack = boost::dynamic_pointer_cast<YMPStudentAckMessage>(message))
        {
            if (ack->GetErrorCode().GetErrorCode() == YND_CODE_OK)
                done.Add();
        }
    });
    protocol->ConnectValidated([login, index, &done](YMPProtocolPtr validated, const boost::system::error_code& code,
                                                     mobileprotocol::DEVICE_TYPE) {
        if (code)
            return;
        if (!login)
        {
            done.Add();
            return;
        }
        validated->Send(YMP_PROTOCOL_MANAGEMENT,
                        boost::make_shared<YMPAuthenticationMsg>("pad-" + std::to_string(index), "Pad", "17", "1.0",
                                                                 false, kClassName, kClassCode));
    });
    protocol->Start();
    return protocol;
}

// The threads of this process.
std::set<pid_t> Threads()
{
    std::set<pid_t> threads;
    if (DIR* folder = ::opendir("/proc/self/task"))
    {
        while (dirent* entry = ::readdir(folder))
            if (entry->d_name[0] != '.')
                threads.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
        ::closedir(folder);
    }
    return threads;
}

// CPU seconds the threads used so far (the kernel's clock of each thread).
double CpuSeconds(const std::set<pid_t>& threads)
{
    double seconds = 0;
    for (pid_t thread : threads)
    {
        timespec used = {};
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(thread) << 3) | 6);
        if (::clock_gettime(clock, &used) == 0)
            seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }
    return seconds;
}

void BM_ClassOfThirtyLogsIn(benchmark::State& state)
{
    char folder[] = "/tmp/bench-classroom-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("HOME", folder, 1);
    YTDNetworkDeviceManager* manager = ndfake::StartManager(folder, 0);
    YNDNetworkDeviceManagerProbe* probe = ndfake::ProbeOf(manager);
    // The threads the server's start adds are its I/O threads.
    const std::set<pid_t> before = Threads();
    uint32_t managerPort = 0;
    if (probe == nullptr || !manager->StartService(0) || !manager->GetPort(0, &managerPort) || managerPort == 0)
    {
        state.SkipWithError("no classroom server");
        return;
    }
    std::set<pid_t> serverThreads;
    for (pid_t thread : Threads())
        if (before.count(thread) == 0)
            serverThreads.insert(thread);
    auto* classObject = new ndfake::FakeClass(30, L"Class 30", L"24681357", false, FIRST_ROW, CLASS_SIZE);
    probe->SetActiveClassForTest(classObject);
    // The transport's bare server: every connection shakes hands, nothing else.
    benchserver::KeptServer bare;
    DeviceThreads threads;
    Done done;
    std::vector<YMPProtocolPtr> devices(CLASS_SIZE);
    auto leave = [&]() {
        for (YMPProtocolPtr& device : devices)
        {
            if (device)
                device->Close();
            device.reset();
        }
    };
    double cpu = 0, wall = 0;
    std::vector<double> oursUs, referenceUs;
    Clock::time_point lastClass;
    auto ours = [&]() {
        // The server takes 20 new connections a second from one address:
        // a class comes at most every 60 ms, each device from its address.
        std::this_thread::sleep_until(lastClass + std::chrono::milliseconds(60));
        lastClass = Clock::now();
        done.Reset();
        const double cpuStart = CpuSeconds(serverThreads);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < CLASS_SIZE; ++i)
            devices[i] = Join(threads.IO(), static_cast<uint16_t>(managerPort), i, true, done);
        const bool ok = done.Wait(CLASS_SIZE);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        oursUs.push_back(seconds * 1e6);
        wall += seconds;
        cpu += CpuSeconds(serverThreads) - cpuStart;
        leave();
        // The claims go with the devices before the next class comes.
        for (int i = 0; i < 10000 && (probe->GetDeviceCount(0, false) != 0 || probe->GetPendingCount(0) != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ok && probe->GetClaimCount() == 0;
    };
    auto reference = [&]() {
        done.Reset();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < CLASS_SIZE; ++i)
            devices[i] = Join(threads.IO(), bare.Port(), i, false, done);
        const bool ok = done.Wait(CLASS_SIZE);
        referenceUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        leave();
        bare.Forget(true);
        return ok;
    };
    const double runCpuStart = CpuSeconds(serverThreads);
    const Clock::time_point runStart = Clock::now();
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
            if (!((turn + side) % 2 == 0 ? ours() : reference()))
                state.SkipWithError("a class did not log in");
        ++turn;
    }
    benchranges::PutMedians(state, oursUs, referenceUs, 4.0);
    state.counters["goal_median_us"] = 300000;
    state.counters["goal_p99_us"] = 1000000;
    state.counters["server_io_threads"] = static_cast<double>(serverThreads.size());
    // While classes log in (the thread is the bottleneck then), and over the
    // whole run, with a class every 60 ms at most.
    state.counters["server_cpu_share_login"] = wall > 0 ? cpu / wall : 0;
    const double runWall = std::chrono::duration<double>(Clock::now() - runStart).count();
    state.counters["server_cpu_share_run"] = runWall > 0 ? (CpuSeconds(serverThreads) - runCpuStart) / runWall : 0;
    state.counters["goal_cpu_share"] = 0.5;
    probe->SetActiveClassForTest(nullptr);
    classObject->Release();
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}
} // namespace

BENCHMARK(BM_ClassOfThirtyLogsIn)->Iterations(TURNS)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    YMPServiceFactory().SetLogFunction([](const char*) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
