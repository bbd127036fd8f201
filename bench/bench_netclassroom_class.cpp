// A class of 30 joining the classroom server of a bus host, as the host tests
// run it (the device stack, the vote model and the gradebook of a temporary
// installation): 30 management services of this process, 15 over TCP and 15
// over WebSocket, log in as students of the active class of 30 and pick
// their student, reporting through a main loop as a program's do. Beside
// them, in alternating turns of the same run, 30 bare devices (a client and
// the protocol engine, as the host tests' student devices are) do the same.
// Each turn is timed from the first connect to the last acceptance; between
// turns everyone leaves and the server is back to no devices and no claims.
// Counters: the medians and p99 of the whole class, their ratio and the goal
// (at most 1.3). The connection gate is raised for the run, since every
// device comes from 127.0.0.1. Needs a bench or test build; an X server of
// its own when there is no display.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRanges.h"
#include "BenchXServer.h"
#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPClassroom.h"
#include "YMPManagementMessages.h"
#include "YMPWebClient.h"
#include "YMPClient.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kStudents = 30;
constexpr int kTurns = 20;
const wchar_t kCode[] = L"8642";

// The host tests' settings, with the connection gate raised: a class joins
// at once, not paced.
yoreltest::WindowSystemServices BenchHost()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YNDNetworkDeviceManager, IID_YVMVoteViewFactory};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [](yoreltest::TestInstallation&) {
        const std::string user = std::string(std::getenv("HOME")) + "/.yorel";
        ::mkdir(user.c_str(), 0755);
        ::chmod(user.c_str(), 0755);
        // In a core of its own in a child, so nothing of it stays here.
        const pid_t child = ::fork();
        if (child == 0)
        {
            bool ok = false;
            {
                yoreltest::TestCore seeding("en_US.UTF-8", 1);
                ok = YDKBindCoreServices(seeding.Root(), nullptr) && ndtest::SeedSettings() &&
                     YDKRegistryKey(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND")
                         .SetInt(L"ConnectionsPerSecondPerAddress", 100000);
                YDKReleaseCoreServices();
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = -1;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "the settings were not seeded\n");
    };
    return services;
}

// One bare device: connect, hand-shake, authenticate, pick the student of
// its index in the class list.
class BareStudent
{
public:
    void Join(bool web, int index, std::atomic<int>& accepted)
    {
        if (web)
            m_client = boost::make_shared<YMPWebClient>();
        else
            m_client = boost::make_shared<YMPTCPClient>();
        const std::string port = std::to_string(ndtest::Port(web ? 1 : 0));
        m_client->Connect("127.0.0.1", port, [this, index, &accepted](boost::shared_ptr<YMPConnection> connection,
                                                                    const boost::system::error_code& error) {
            if (error || !connection)
                return;
            m_protocol = boost::make_shared<YMPProtocol>(connection);
            m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
            m_protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
            m_slots.emplace_back(m_protocol->ConnectMessageReceived(
                YMP_PROTOCOL_MANAGEMENT, [index, &accepted](YMPProtocolPtr from, YMPMessagePtr message) {
                    if (auto list = boost::dynamic_pointer_cast<YMPClassroomMessage>(message))
                    {
                        const auto students = list->GetStudents();
                        if (size_t(index) < students.size())
                            from->Send(YMP_PROTOCOL_MANAGEMENT,
                                       boost::make_shared<YMPStudentMessage>("", 0, "",
                                                                             students[index]->GetStudentID()));
                    }
                    else if (auto ack = boost::dynamic_pointer_cast<YMPStudentAckMessage>(message))
                    {
                        if (ack->GetErrorCode().GetErrorCode() == 512)
                            ++accepted;
                    }
                }));
            const std::string id = "bare-" + std::to_string(index);
            m_slots.emplace_back(m_protocol->ConnectValidated(
                [id](YMPProtocolPtr validated, const boost::system::error_code& code, mobileprotocol::DEVICE_TYPE) {
                    if (!code)
                        validated->Send(YMP_PROTOCOL_MANAGEMENT,
                                        boost::make_shared<YMPAuthenticationMsg>(id, id, "1", "1", false, "", "8642"));
                }));
            m_protocol->Start();
        });
    }
    void Leave()
    {
        m_slots.clear();
        if (m_protocol)
            m_protocol->Close();
        m_protocol.reset();
        // The client's thread runs the slots: it ends before the members.
        m_client.reset();
    }

private:
    boost::shared_ptr<YMPClient> m_client;
    YMPProtocolPtr m_protocol;
    std::vector<boost::signals2::scoped_connection> m_slots;
};

bool ClassLeft()
{
    YNDNetworkDeviceManagerProbe* probe = ndtest::ManagerProbe();
    return probe->GetDeviceCount(0, false) + probe->GetDeviceCount(1, false) == 0 && probe->GetClaimCount() == 0;
}

void BM_ClassOfThirtyJoinsTheHost(benchmark::State& state)
{
    std::vector<const wchar_t*> firsts;
    std::vector<std::wstring> names;
    for (int i = 0; i < kStudents; ++i)
        names.push_back(L"Pupil" + std::to_wstring(i));
    for (const std::wstring& name : names)
        firsts.push_back(name.c_str());
    YDKPtr<YVMClass> period = ndtest::MakeClass(L"Bench period", false, kCode, firsts);
    if (period.IsNull() || !ndtest::Activate(period))
    {
        state.SkipWithError("no active class");
        return;
    }

    clienttest::MainLoop loop;
    std::atomic<int> servicesAccepted{0};
    std::vector<boost::shared_ptr<YMPManagementService>> services(kStudents);
    loop.Invoke([&] {
        for (int i = 0; i < kStudents; ++i)
        {
            YMPServiceFactory().CreateManagementService(1, services[i], loop.Dispatcher(), i % 2 == 1);
            services[i]->SetDeviceInfo("Pad", "pad-" + std::to_string(i), mobileprotocol::DEVICE_IPAD, "17");
            YMPManagementService* service = services[i].get();
            // As a program does: the list comes, the student picks itself.
            services[i]->SetClassroomHandler([service, i, &servicesAccepted](int event, const boost::system::error_code&) {
                if (event == YMP_CLASSROOM_ACCEPTED)
                    ++servicesAccepted;
                YMPClassroomPtr list;
                std::vector<YMPStudentPtr> students;
                if (event == YMP_CLASSROOM_CHOOSE && service->GetClassroom(list) && list)
                {
                    list->GetStudents(students);
                    if (size_t(i) < students.size())
                        students[i]->Select();
                }
            });
        }
        return true;
    });
    const std::string ports[2] = {std::to_string(ndtest::Port(0)), std::to_string(ndtest::Port(1))};

    auto ours = [&] {
        servicesAccepted = 0;
        loop.Invoke([&] {
            for (int i = 0; i < kStudents; ++i)
                services[i]->Connect("127.0.0.1", ports[i % 2], false, "", "8642");
            return true;
        });
        const bool ok = yoreltest::PumpUntil([&] { return servicesAccepted.load() == kStudents; },
                                             std::chrono::seconds(30));
        loop.Invoke([&] {
            for (auto& service : services)
                service->Disconnect();
            return true;
        });
        return ok;
    };
    std::vector<BareStudent> devices(kStudents);
    auto reference = [&] {
        std::atomic<int> accepted{0};
        for (int i = 0; i < kStudents; ++i)
            devices[i].Join(i % 2 == 1, i, accepted);
        const bool ok = yoreltest::PumpUntil([&] { return accepted.load() == kStudents; }, std::chrono::seconds(30));
        for (BareStudent& device : devices)
            device.Leave();
        return ok;
    };
    std::vector<double> oursUs, referenceUs;
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const bool mine = (turn + side) % 2 == 0;
            const Clock::time_point start = Clock::now();
            if (!(mine ? ours() : reference()))
                state.SkipWithError(mine ? "the services' class did not join" : "the bare class did not join");
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            (mine ? oursUs : referenceUs).push_back(us);
            if (!yoreltest::PumpUntil(ClassLeft, std::chrono::seconds(30)))
                state.SkipWithError("the class did not leave");
        }
        ++turn;
    }
    benchranges::PutMedians(state, oursUs, referenceUs, 1.3);
    loop.Invoke([&] {
        services.clear();
        return true;
    });
}
} // namespace

BENCHMARK(BM_ClassOfThirtyJoinsTheHost)->Iterations(kTurns)->UseRealTime()->Unit(benchmark::kMillisecond);

// The installation, the gradebook and the bus files go into a HOME of the
// run's own.
int main(int argc, char** argv)
{
    char home[] = "/tmp/bench-netclassroom-class-XXXXXX";
    if (::mkdtemp(home) == nullptr)
        return 2;
    ::setenv("HOME", home, 1);
    ::setenv("YOREL_STAGE", YOREL_STAGE_DIR, 0);
    ::setenv("YOREL_SOURCE_DIR", YOREL_SOURCE_DIR, 0);
    YMPServiceFactory().SetLogFunction([](const char*) {});
    const pid_t server = benchxserver::Start("1024x768x24");
    benchmark::Initialize(&argc, argv);
    {
        yoreltest::WindowSystemEnvironment environment(true, "en_US.UTF-8", BenchHost());
        environment.SetUp();
        if (ndtest::Manager().IsNull() || ndtest::ManagerProbe() == nullptr)
            std::fprintf(stderr, "the classroom server did not load\n");
        else
            benchmark::RunSpecifiedBenchmarks();
        environment.TearDown();
    }
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    std::system((std::string("rm -rf '") + home + "'").c_str());
    return 0;
}
