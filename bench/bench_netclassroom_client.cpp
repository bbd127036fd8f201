// A class of 30 joining: 30 management services of one process log in as
// students and pick their student, against bare devices (a client and the
// protocol engine, nothing else) doing the same in the same run, both to one
// classroom server on loopback that grants the role, sends the class and
// accepts every choice. The services report through a main loop, as a
// program's do. Goal: at most 1.3 times the bare devices' median time for
// the whole class.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include "BenchLoopbackServer.h"
#include "BenchRanges.h"
#include "BenchTurn.h"
#include "YMPClassroom.h"
#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPManagementServiceImpl.h"
#include "YMPProtocolHandlers.h"
#include "YMPServer.h"
#include "YMPServiceFactory.h"

namespace
{
typedef std::chrono::steady_clock Clock;
constexpr int CLASS_SIZE = 30;
constexpr int TURNS = 15;

using benchturn::Done;

// The classroom server: role, class list of 30, every choice accepted.
class Classroom : public benchserver::KeptServer
{
public:
    Classroom()
        : KeptServer([](const YMPProtocolPtr& protocol) {
              protocol->ConnectValidated([](YMPProtocolPtr validated, const boost::system::error_code& code,
                                            mobileprotocol::DEVICE_TYPE) {
                  if (!code)
                      validated->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, &Answer);
              });
          })
    {
    }

private:
    static void Answer(YMPProtocolPtr protocol, YMPMessagePtr message)
    {
        if (message->GetMessageType() == YMP_MSG_AUTHENTICATION)
        {
            protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPRoleIdentityMsg>(
                                                        YMP_ROLE_STUDENT, YMPErrorCode::FromCategory(YMP_NO_ERROR)));
            auto list = boost::make_shared<YMPClassroomMessage>("Class 30", 8, 30, 1);
            for (int i = 0; i < CLASS_SIZE; ++i)
                list->AddStudent("Student " + std::to_string(i), std::to_string(1000 + i));
            protocol->Send(YMP_PROTOCOL_MANAGEMENT, list);
        }
        else if (message->GetMessageType() == YMP_MSG_STUDENT)
            protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                           boost::make_shared<YMPStudentAckMessage>(YMPErrorCode::FromCategory(YMP_NO_ERROR)));
    }
};

// The program's main loop the services report through.
class MainLoop
{
public:
    MainLoop() : m_thread([this]() { Loop(); }) {}
    ~MainLoop()
    {
        Queue(nullptr);
        m_thread.join();
    }
    void Queue(const std::function<void()>& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
        m_changed.notify_all();
    }
    template <typename Call> void Invoke(Call call)
    {
        Done done;
        Queue([&]() {
            call();
            done.Add();
        });
        done.Wait(1);
    }

private:
    void Loop()
    {
        for (;;)
        {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_changed.wait(guard, [this]() { return !m_calls.empty(); });
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            if (!call)
                return;
            call();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
    std::thread m_thread;
};

// One bare device: connect, handshake, authenticate, pick student `index`.
struct BareDevice
{
    boost::shared_ptr<YMPClient> client;
    YMPProtocolPtr protocol;

    void Join(const std::string& port, int index, Done& done)
    {
        client = boost::make_shared<YMPTCPClient>();
        client->Connect("127.0.0.1", port, [this, index, &done](boost::shared_ptr<YMPConnection> connection,
                                                              const boost::system::error_code& error) {
            if (error)
                return;
            protocol = boost::make_shared<YMPProtocol>(connection);
            protocol->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
            protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
            protocol->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [index, &done](YMPProtocolPtr from,
                                                                                    YMPMessagePtr message) {
                if (auto list = boost::dynamic_pointer_cast<YMPClassroomMessage>(message))
                {
                    YMPStudentElementPtr student = list->GetStudents()[index];
                    const std::string name = list->GetClassName();
                    from->Send(YMP_PROTOCOL_MANAGEMENT,
                               boost::make_shared<YMPStudentMessage>(name.data(), name.size(),
                                                                     student->GetStudentName(),
                                                                     student->GetStudentID()));
                }
                else if (message->GetMessageType() == YMP_MSG_STUDENT_ACK)
                    done.Add();
            });
            protocol->ConnectValidated([index](YMPProtocolPtr validated, const boost::system::error_code& code,
                                               mobileprotocol::DEVICE_TYPE) {
                if (!code)
                    validated->Send(YMP_PROTOCOL_MANAGEMENT,
                                    boost::make_shared<YMPAuthenticationMsg>("pad-" + std::to_string(index), "Pad",
                                                                             "17", "YOR NET CLIENT 1.0", false,
                                                                             "Class 30", "code"));
            });
            protocol->Start();
        });
    }
    void Leave()
    {
        if (protocol)
            protocol->Close();
        protocol.reset();
        client.reset();
    }
};

void BM_ClassOfThirtyJoins(benchmark::State& state)
{
    Classroom classroom;
    const std::string port = std::to_string(classroom.Port());
    MainLoop loop;
    Done servicesDone;
    std::vector<boost::shared_ptr<YMPManagementService>> services(CLASS_SIZE);
    loop.Invoke([&]() {
        for (int i = 0; i < CLASS_SIZE; ++i)
        {
            YMPServiceFactory().CreateManagementService(
                1, services[i], [&loop](boost::function<void()> call) { loop.Queue(call); }, false);
            services[i]->SetDeviceInfo("Pad", "pad-" + std::to_string(i), mobileprotocol::DEVICE_IPAD, "17");
            YMPManagementService* service = services[i].get();
            services[i]->SetClassroomHandler([service, i, &servicesDone](int event, const boost::system::error_code&) {
                if (event == YMP_CLASSROOM_ACCEPTED)
                    servicesDone.Add();
                YMPClassroomPtr list;
                std::vector<YMPStudentPtr> students;
                if (event == YMP_CLASSROOM_CHOOSE && service->GetClassroom(list))
                {
                    list->GetStudents(students);
                    students[i]->Select();
                }
            });
        }
    });
    std::vector<BareDevice> devices(CLASS_SIZE);
    Done devicesDone;

    auto ours = [&]() {
        servicesDone.Reset();
        for (auto& service : services)
            service->Connect("127.0.0.1", port, false, "Class 30", "code");
        const bool ok = servicesDone.Wait(CLASS_SIZE);
        for (auto& service : services)
            service->Disconnect();
        return ok;
    };
    auto reference = [&]() {
        devicesDone.Reset();
        for (int i = 0; i < CLASS_SIZE; ++i)
            devices[i].Join(port, i, devicesDone);
        const bool ok = devicesDone.Wait(CLASS_SIZE);
        for (BareDevice& device : devices)
            device.Leave();
        return ok;
    };
    benchranges::MedianTurns(
        state, ours, reference, [&](bool) { classroom.Forget(); }, 1.3, "a class did not join",
        "a class did not join");
    loop.Invoke([&]() { services.clear(); });
}
} // namespace

BENCHMARK(BM_ClassOfThirtyJoins)->Iterations(TURNS)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    YMPServiceFactory().SetLogFunction([](const char*) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
