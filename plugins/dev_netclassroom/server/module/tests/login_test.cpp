// Device logins against the classroom server in the host process: the
// device side's management service and a thin device on the protocol
// engine, over TCP and WebSocket on loopback, with the limits on wrong codes
// read against a test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTCPConnection.h"
#include "YNDManagerProbe.h"

namespace
{
using namespace ndtest;

YNDNetworkDeviceManagerProbe* LoginProbe()
{
    void* probe = nullptr;
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    if (manager.IsNull() || !manager->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &probe))
        return nullptr;
    return static_cast<YNDNetworkDeviceManagerProbe*>(probe);
}

// The test clock: starts at the real time, moves only when told.
std::atomic<int64_t> g_clockTicks{0};

void MoveClock(std::chrono::seconds by)
{
    g_clockTicks += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by).count();
}

void InstallClock()
{
    static bool installed = false;
    if (!installed)
    {
        g_clockTicks = std::chrono::steady_clock::now().time_since_epoch().count();
        LoginProbe()->SetLoginClock([] {
            return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(g_clockTicks.load()));
        });
        installed = true;
    }
    // Counts of earlier cases leave the window.
    MoveClock(std::chrono::seconds(120));
}

// A device on the protocol engine over TCP from a chosen loopback address:
// it sends what the test says and keeps what the server answers.
class ThinDevice
{
public:
    explicit ThinDevice(const char* source = "127.0.0.1")
        : m_work(boost::asio::make_work_guard(m_io)), m_thread([this] { m_io.run(); })
    {
        const int fd = Connect(Port(0), source);
        if (fd < 0)
            return;
        auto connection = YMPTCPConnection::Create(m_io, 0);
        boost::system::error_code error;
        connection->GetSocket().assign(boost::asio::ip::tcp::v4(), fd, error);
        if (error)
            return;
        m_protocol = boost::make_shared<YMPProtocol>(connection);
        m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
        m_protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        m_protocol->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, [this](YMPProtocolPtr, YMPMessagePtr message) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_received.push_back(message);
        });
        m_protocol->ConnectDisconnected([this](YMPProtocolPtr, const boost::system::error_code&) { m_bClosed = true; });
        m_protocol->Start();
    }
    ~ThinDevice()
    {
        if (m_protocol)
            m_protocol->Close();
        m_work.reset();
        m_io.stop();
        m_thread.join();
    }
    bool Validated()
    {
        return m_protocol && Eventually([this] { return m_protocol->GetState() == 4; });
    }
    bool Authenticate(bool teacher, const std::string& code, const std::string& className = "")
    {
        return m_protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                                boost::make_shared<YMPAuthenticationMsg>("thin-1", "Thin", "1", "1", teacher,
                                                                         className, code));
    }
    // "role R CODE" and "shutdown CODE", in order.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> lines;
        for (const YMPMessagePtr& message : m_received)
        {
            if (auto role = boost::dynamic_pointer_cast<YMPRoleIdentityMsg>(message))
                lines.push_back("role " + std::to_string(role->GetRole()) + " " +
                                std::to_string(role->GetErrorCode().GetErrorCode()));
            else if (auto shutdown = boost::dynamic_pointer_cast<YMPShutdownMsg>(message))
                lines.push_back("shutdown " + std::to_string(shutdown->GetErrorCode().GetErrorCode()));
        }
        return lines;
    }
    bool WaitLines(size_t count)
    {
        return Eventually([&] { return Lines().size() >= count; });
    }
    bool WaitClosed()
    {
        return Eventually([&] { return m_bClosed.load(); });
    }

private:
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::thread m_thread;
    YMPProtocolPtr m_protocol;
    std::mutex m_lock;
    std::vector<YMPMessagePtr> m_received;
    std::atomic<bool> m_bClosed{false};
};

// One authentication of a thin device; its lines afterwards.
std::vector<std::string> Attempt(const char* source, bool teacher, const std::string& code, size_t lines = 1)
{
    ThinDevice device(source);
    EXPECT_TRUE(device.Validated());
    EXPECT_TRUE(device.Authenticate(teacher, code));
    EXPECT_TRUE(device.WaitLines(lines));
    return device.Lines();
}

std::string WrongCode()
{
    std::string code = TeacherCode();
    code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
    return code;
}

bool NoDevices()
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    return probe->GetDeviceCount(0, true) + probe->GetDeviceCount(1, true) + probe->GetDeviceCount(0, false) +
               probe->GetDeviceCount(1, false) ==
           0;
}

class ClassroomLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(LoginProbe(), nullptr);
        InstallClock();
        ASSERT_EQ(TeacherCode().size(), 8u);
    }
    void TearDown() override
    {
        for (auto& each : m_services)
            loop.Invoke([&] { each->Disconnect(); });
        m_services.clear();
        EXPECT_TRUE(Eventually(NoDevices));
    }
    // A device's management service joining as the teacher; its reports.
    boost::shared_ptr<YMPManagementServiceImpl> Join(bool web, const std::string& code, clienttest::Reports& reports)
    {
        auto service = clienttest::MakeService(loop, web);
        reports.Watch(*service, loop.Id());
        const std::string port = std::to_string(Port(web ? 1 : 0));
        EXPECT_TRUE(loop.Invoke([&] {
            service->SetDeviceInfo("Teacher tablet", web ? "tablet-web" : "tablet-tcp", 1, "1");
            return service->Connect("127.0.0.1", port, true, "", code);
        }));
        m_services.push_back(service);
        return service;
    }
    bool WaitLast(clienttest::Reports& reports, const std::string& line)
    {
        return Eventually([&] {
            const auto lines = reports.Lines();
            return !lines.empty() && lines.back() == line;
        });
    }

    clienttest::MainLoop loop;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_services;
};

TEST_F(ClassroomLogin, TheTeacherLogsInOverEitherTransportAndASecondIsTold0x421)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    for (bool web : {false, true})
    {
        clienttest::Reports first;
        auto teacher = Join(web, TeacherCode(), first);
        ASSERT_TRUE(WaitLast(first, "role 2")) << web;
        EXPECT_EQ(first.Lines(), (std::vector<std::string>{"status 0 0 0", "role 2"}));
        EXPECT_TRUE(Eventually([&] { return probe->GetDeviceCount(web ? 1 : 0, true) == 1; }));

        // Another teacher with the right code, over the other transport.
        clienttest::Reports second;
        Join(!web, TeacherCode(), second);
        EXPECT_TRUE(WaitLast(second, "status 1 1057 0")) << web;

        // Once the first leaves, a teacher is accepted again.
        loop.Invoke([&] { teacher->Disconnect(); });
        ASSERT_TRUE(Eventually(NoDevices));
        clienttest::Reports third;
        Join(!web, TeacherCode(), third);
        EXPECT_TRUE(WaitLast(third, "role 2")) << web;
        TearDown();
    }
}

TEST_F(ClassroomLogin, TheThirdWrongCodeOnOneConnectionGetsTheShutdownAndTheClose)
{
    ThinDevice device("127.0.0.9");
    ASSERT_TRUE(device.Validated());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(device.Authenticate(true, WrongCode()));
    EXPECT_TRUE(device.WaitClosed());
    EXPECT_EQ(device.Lines(), (std::vector<std::string>{"role 0 1056", "role 0 1056", "role 0 1056", "shutdown 1056"}));
    // A student of no class and other messages are no guesses and end nothing.
    ThinDevice other("127.0.0.9");
    ASSERT_TRUE(other.Validated());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(other.Authenticate(false, "4711", "Class"));
    ASSERT_TRUE(other.WaitLines(3));
    EXPECT_EQ(other.Lines(), (std::vector<std::string>{"role 0 1058", "role 0 1058", "role 0 1058"}));
    ASSERT_TRUE(other.Authenticate(true, TeacherCode()));
    EXPECT_TRUE(other.WaitLines(4));
    EXPECT_EQ(other.Lines().back(), "role 2 512") << "two wrong codes are still allowed";
}

TEST_F(ClassroomLogin, OneAddressMayFailFiveTimesAMinuteAndOthersAreNotHeldBack)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    const uint64_t compared = probe->GetCodeComparisons();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Attempt("127.0.0.1", true, WrongCode()), (std::vector<std::string>{"role 0 1056"})) << i;
    const std::vector<std::string> refused = {"role 0 1056", "shutdown 1056"};
    EXPECT_EQ(Attempt("127.0.0.1", true, WrongCode(), 2), refused);
    EXPECT_EQ(Attempt("127.0.0.1", true, TeacherCode(), 2), refused) << "beyond the limit nothing is compared";
    EXPECT_EQ(probe->GetCodeComparisons(), compared + 5);
    EXPECT_EQ(LogCount("Login refused beyond the failure limit for 127.0.0.1"), 1u) << "once a minute";
    {
        ThinDevice teacher("127.0.0.2");
        ASSERT_TRUE(teacher.Validated());
        ASSERT_TRUE(teacher.Authenticate(true, TeacherCode()));
        ASSERT_TRUE(teacher.WaitLines(1));
        EXPECT_EQ(teacher.Lines(), (std::vector<std::string>{"role 2 512"}));
    }
    ASSERT_TRUE(Eventually(NoDevices));
    MoveClock(std::chrono::seconds(60));
    {
        ThinDevice teacher("127.0.0.1");
        ASSERT_TRUE(teacher.Validated());
        ASSERT_TRUE(teacher.Authenticate(true, TeacherCode()));
        ASSERT_TRUE(teacher.WaitLines(1));
        EXPECT_EQ(teacher.Lines(), (std::vector<std::string>{"role 2 512"}));
    }
}

TEST_F(ClassroomLogin, ThirtyFailuresAMinuteHoldTheWholeServer)
{
    for (int i = 0; i < 30; ++i)
    {
        const std::string source = "127.0.1." + std::to_string(i + 1);
        EXPECT_EQ(Attempt(source.c_str(), true, WrongCode()), (std::vector<std::string>{"role 0 1056"})) << i;
    }
    EXPECT_EQ(Attempt("127.0.1.31", true, TeacherCode(), 2), (std::vector<std::string>{"role 0 1056", "shutdown 1056"}));
    MoveClock(std::chrono::seconds(60));
    EXPECT_EQ(Attempt("127.0.1.31", true, TeacherCode()), (std::vector<std::string>{"role 2 512"}));
}

TEST_F(ClassroomLogin, AValidatedConnectionWithoutAuthenticationEndsAfterThirtySeconds)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    ThinDevice silent("127.0.0.5");
    ASSERT_TRUE(silent.Validated());
    ASSERT_TRUE(Eventually([&] { return probe->GetPendingCount(0) == 1; }));
    MoveClock(std::chrono::seconds(29));
    probe->CheckLoginDeadlines();
    EXPECT_EQ(probe->GetPendingCount(0), 1u);
    MoveClock(std::chrono::seconds(2));
    probe->CheckLoginDeadlines();
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_EQ(silent.Lines(), (std::vector<std::string>{"shutdown 1025"}));
    EXPECT_TRUE(Eventually([&] { return probe->GetPendingCount(0) == 0; }));
}

TEST_F(ClassroomLogin, AStopEndsItsKindsTeacherAndKeepsTheOther)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    // The WebSocket teacher stays while the TCP service stops.
    clienttest::Reports web;
    Join(true, TeacherCode(), web);
    ASSERT_TRUE(WaitLast(web, "role 2"));
    {
        // A device that ignores the shutdown is forced off after the wait.
        ThinDevice deaf("127.0.0.6");
        ASSERT_TRUE(deaf.Validated());
        ASSERT_TRUE(deaf.Authenticate(false, "", ""));
        ASSERT_TRUE(deaf.WaitLines(1));
        EXPECT_EQ(deaf.Lines(), (std::vector<std::string>{"role 0 1058"}));
    }
    ASSERT_TRUE(manager->StopService(0));
    EXPECT_EQ(probe->GetDeviceCount(1, true), 1u);
    ASSERT_TRUE(manager->StartService(0));

    // Now the TCP kind's teacher: the stop sends 0x407 and returns once it drops.
    loop.Invoke([&] { m_services.back()->Disconnect(); });
    m_services.clear();
    ASSERT_TRUE(Eventually(NoDevices));
    clienttest::Reports tcp;
    Join(false, TeacherCode(), tcp);
    ASSERT_TRUE(WaitLast(tcp, "role 2"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(manager->StopService(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(WaitLast(tcp, "status 1 1031 0"));
    EXPECT_EQ(probe->GetDeviceCount(0, true), 0u);
    ASSERT_TRUE(manager->StartService(0));

    // A teacher that ignores the shutdown.
    ThinDevice deaf("127.0.0.7");
    ASSERT_TRUE(deaf.Validated());
    ASSERT_TRUE(deaf.Authenticate(true, TeacherCode()));
    ASSERT_TRUE(deaf.WaitLines(1));
    ASSERT_EQ(deaf.Lines(), (std::vector<std::string>{"role 2 512"}));
    const size_t begins = LogCount("Whack Devices BEGIN");
    ASSERT_TRUE(manager->StopService(0));
    EXPECT_EQ(LogCount("Whack Devices BEGIN"), begins + 1);
    EXPECT_GE(LogCount("Whack Devices END"), begins + 1);
    EXPECT_TRUE(deaf.WaitLines(2));
    EXPECT_EQ(deaf.Lines().back(), "shutdown 1031");
    EXPECT_TRUE(deaf.WaitClosed());
    EXPECT_TRUE(NoDevices());
    ASSERT_TRUE(manager->StartService(0));
}
} // namespace
