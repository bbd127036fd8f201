// Device logins against the classroom server in the host process: the
// device side's management service and a thin device on the protocol
// engine, over TCP and WebSocket on loopback, with the limits on wrong codes
// read against a test clock.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "DeviceJoinSupport.h"
#include "MediaTestSupport.h"
#include "MenuTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTCPConnection.h"
#include "YMPTabletMessages.h"
#include "YMPTabletFrame.h"
#include "YMPTabletService.h"
#include "YMSColorConvert.h"
#include "YDKInterfaces.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YNDManagerProbe.h"
#include "YOSSystem.h"
#include "YTDTablet.h"
#include "yws/YWSWindowSystem.h"
#include "YVMManager.h"

namespace
{
using namespace ndtest;

// Logs devices in to the running classroom server over real loopback connections and checks what
// each is told, what the server counts and what it logs. A ThinDevice sends single protocol
// messages and keeps the answers as text lines; the fixture's joins drive a complete device
// service on its own loop. Server state is read through a probe interface, and the login limits
// and deadlines follow a test clock shared by all cases. Each case must leave no device behind and
// its services running, because the server is shared too.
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

// Turns seconds into the steady clock's own ticks, the unit the installed clock reads back. The
// counter is atomic because the server may read it from other threads.
void MoveClock(std::chrono::seconds by)
{
    g_clockTicks += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by).count();
}

// Installs the clock once per process and leaves it in place. The function given to the server
// captures nothing, so it stays valid after the case that installed it ends.
void InstallClock()
{
    static bool installed = false;
    if (!installed)
    {
        // Set before the clock is handed over, so the server's time doesn't fall back to zero.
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
    // tablet: the tablet protocol is offered too.
    explicit ThinDevice(const char* source = "127.0.0.1", bool tablet = false)
        : m_work(boost::asio::make_work_guard(m_io)), m_thread([this] { m_io.run(); })
    {
        // On a failed connect m_protocol stays null. Validated then returns false, while the
        // sending methods use the pointer unchecked, so a case has to assert Validated first.
        const int fd = Connect(Port(0), source);
        if (fd < 0)
            return;
        auto connection = YMPTCPConnection::Create(m_io, 0);
        boost::system::error_code error;
        // The socket takes over the descriptor that is already connected; from here on the
        // connection closes it.
        connection->GetSocket().assign(boost::asio::ip::tcp::v4(), fd, error);
        if (error)
            return;
        m_protocol = boost::make_shared<YMPProtocol>(connection);
        m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
        if (tablet)
            m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_TABLET, 0));
        // Handlers, device type and callbacks are all set before Start, so the first answer can't
        // arrive unheard.
        m_protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_TABLET})
            m_protocol->ConnectMessageReceived(id, [this](YMPProtocolPtr, YMPMessagePtr message) {
                // Messages arrive on the device's own thread while the test reads from its own,
                // hence the lock here and in the readers.
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.push_back(message);
            });
        m_protocol->ConnectDisconnected([this](YMPProtocolPtr, const boost::system::error_code&) { m_bClosed = true; });
        m_protocol->Start();
    }
    // The thread is joined before any member goes, because its callbacks use this object.
    // Resetting the work guard and stopping the context make run return, so the join can't hang on
    // an idle context.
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
        // State 4 is what the cases take as a finished handshake. A device that never connected
        // fails at once instead of waiting.
        return m_protocol && Eventually([this] { return m_protocol->GetState() == 4; });
    }
    // Only sends; the server's answer is read later through Lines. The device id also fills the
    // second field of the message, and it is the name under which the probe finds the device.
    bool Authenticate(bool teacher, const std::string& code, const std::string& className = "",
                      const std::string& deviceId = "thin-1")
    {
        return m_protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                                boost::make_shared<YMPAuthenticationMsg>(deviceId, deviceId, "1", "1", teacher,
                                                                         className, code));
    }
    bool Send(const YMPMessagePtr& message)
    {
        // For management messages that have no method of their own here. Like the other senders it
        // needs a device that has connected.
        return m_protocol->Send(YMP_PROTOCOL_MANAGEMENT, message);
    }
    bool SendTablet(const YMPMessagePtr& message)
    {
        return m_protocol->Send(YMP_PROTOCOL_TABLET, message);
    }
    // The mode and keyboard flag of the last interactive message (-1: none).
    std::pair<int32_t, bool> LastMode()
    {
        // Searches from the newest message back, so an older mode doesn't hide a later switch.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
            if (auto mode = boost::dynamic_pointer_cast<YMPTabletInteractiveMsg>(*it))
                return {mode->GetInteractiveMode(), mode->GetKeyboard()};
        return {-1, false};
    }
    bool Choose(const std::string& id)
    {
        // The id goes out as the text given, so a case can send malformed ids as well.
        return m_protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPStudentMessage>("", 0, "", id));
    }
    // "role R CODE" and "shutdown CODE", in order.
    std::vector<std::string> Lines()
    {
        // Rebuilds the lines from all messages at each call. Kinds other than the four below are
        // left out, so WaitLines doesn't count them. Codes appear in decimal: 0x420 reads as 1056
        // and 0x200 as 512.
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> lines;
        for (const YMPMessagePtr& message : m_received)
        {
            if (auto role = boost::dynamic_pointer_cast<YMPRoleIdentityMsg>(message))
                lines.push_back("role " + std::to_string(role->GetRole()) + " " +
                                std::to_string(role->GetErrorCode().GetErrorCode()));
            else if (auto shutdown = boost::dynamic_pointer_cast<YMPShutdownMsg>(message))
                lines.push_back("shutdown " + std::to_string(shutdown->GetErrorCode().GetErrorCode()));
            else if (auto ack = boost::dynamic_pointer_cast<YMPStudentAckMessage>(message))
                lines.push_back("ack " + std::to_string(ack->GetErrorCode().GetErrorCode()));
            else if (auto list = boost::dynamic_pointer_cast<YMPClassroomMessage>(message))
            {
                std::string line = "class " + list->GetClassName();
                // Each student is written as name and id in the order received, so comparing the
                // line checks the list's order too.
                for (const YMPStudentElementPtr& student : list->GetStudents())
                    line += " " + student->GetStudentName() + "=" + student->GetStudentID();
                lines.push_back(line);
            }
        }
        return lines;
    }
    bool WaitLines(size_t count)
    {
        // Satisfied by more lines than asked for, so cases that allow no extra line compare the
        // whole list afterwards.
        return Eventually([&] { return Lines().size() >= count; });
    }
    bool WaitClosed()
    {
        return Eventually([&] { return m_bClosed.load(); });
    }

private:
    boost::asio::io_context m_io;
    // Keeps run from returning while the context has nothing to do, as between construction and
    // Start.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    // Started in the initialiser list, so the context and the guard it depends on are declared
    // before it.
    std::thread m_thread;
    YMPProtocolPtr m_protocol;
    std::mutex m_lock;
    std::vector<YMPMessagePtr> m_received;
    // Set on the device's thread and polled by the test, hence atomic.
    std::atomic<bool> m_bClosed{false};
};

// One authentication of a thin device; its lines afterwards.
std::vector<std::string> Attempt(const char* source, bool teacher, const std::string& code, size_t lines = 1)
{
    // The device lives only for this call, and its connection ends on return. The number of lines
    // must be the full answer expected: a refusal that also ends the connection has two, and
    // waiting for one could miss the shutdown.
    ThinDevice device(source);
    EXPECT_TRUE(device.Validated());
    EXPECT_TRUE(device.Authenticate(teacher, code));
    EXPECT_TRUE(device.WaitLines(lines));
    return device.Lines();
}

// Changes only the first character and keeps the length, so the refusal rests on content. A
// leading 3 becomes 4 and a leading 9 becomes 0. The code must not be empty.
std::string WrongCode()
{
    std::string code = TeacherCode();
    code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
    return code;
}

// Adds teachers and students of kind 0 (TCP) and kind 1 (WebSocket). Connections still waiting to
// log in are counted elsewhere and don't show here.
bool NoDevices()
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    return probe->GetDeviceCount(0, true) + probe->GetDeviceCount(1, true) + probe->GetDeviceCount(0, false) +
               probe->GetDeviceCount(1, false) ==
           0;
}

// Gives each case a loop for complete device services and a list of those it joined. Services are
// called on that loop, and the list is what TearDown disconnects.
class ClassroomLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before InstallClock, which uses the probe without a check.
        ASSERT_NE(LoginProbe(), nullptr);
        InstallClock();
        // WrongCode needs at least one character, and an empty code would turn every teacher login
        // below into a refusal.
        ASSERT_EQ(TeacherCode().size(), 8u);
    }
    // Cases also call this midway to start afresh. The list is emptied, so the later call finds
    // nothing left to disconnect.
    void TearDown() override
    {
        for (auto& each : m_services)
            loop.Invoke([&] { each->Disconnect(); });
        m_services.clear();
        // The server notices the ends in its own time. A teacher still counted would make the next
        // case's teacher a second one.
        EXPECT_TRUE(Eventually(NoDevices));
    }
    // A device's management service joining as the teacher; its reports.
    boost::shared_ptr<YMPManagementServiceImpl> Join(bool web, const std::string& code, clienttest::Reports& reports)
    {
        auto service = clienttest::MakeService(loop, web);
        // Watching begins before Connect, so the first status is not lost.
        reports.Watch(*service, loop.Id());
        const std::string port = std::to_string(Port(web ? 1 : 0));
        EXPECT_TRUE(loop.Invoke([&] {
            service->SetDeviceInfo("Teacher tablet", web ? "tablet-web" : "tablet-tcp", 1, "1");
            return service->Connect("127.0.0.1", port, true, "", code);
        }));
        // Kept so that TearDown can disconnect it; without this the server would still hold the
        // device at the next case.
        m_services.push_back(service);
        return service;
    }
    // A device's management service joining as a student of the named class.
    boost::shared_ptr<YMPManagementServiceImpl> JoinStudent(bool web, const std::string& id,
                                                             const std::string& className, const std::string& code,
                                                             clienttest::Reports& reports)
    {
        // Differs from Join in the student role and the class name; the id also serves as the
        // device's name.
        auto service = clienttest::MakeService(loop, web);
        reports.Watch(*service, loop.Id());
        const std::string port = std::to_string(Port(web ? 1 : 0));
        EXPECT_TRUE(loop.Invoke([&] {
            service->SetDeviceInfo(id, id, 1, "1");
            return service->Connect("127.0.0.1", port, false, className, code);
        }));
        m_services.push_back(service);
        return service;
    }
    // Looks only at the newest report, so a line that is followed by another before the poll is
    // missed. Use it for reports that end a sequence.
    bool WaitLast(clienttest::Reports& reports, const std::string& line)
    {
        return Eventually([&] {
            const auto lines = reports.Lines();
            return !lines.empty() && lines.back() == line;
        });
    }

    // Declared before the services, so it is destroyed after them.
    clienttest::MainLoop loop;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_services;
};

// Each round lets a first teacher in over one transport and tries a second over the other, which
// shows that the single teacher's place belongs to both kinds together. The second gets 1057,
// which is 0x421, although its code is right.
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
        // The teacher's device became a tablet of the suite, enabled by it.
        EXPECT_TRUE(Eventually([&] { return LogCount("Teacher Enabled=") >= (web ? 2u : 1u); }));

        // Another teacher with the right code, over the other transport.
        clienttest::Reports second;
        Join(!web, TeacherCode(), second);
        EXPECT_TRUE(WaitLast(second, "status 1 1057 0")) << web;

        // Once the first leaves, a teacher is accepted again.
        loop.Invoke([&] { teacher->Disconnect(); });
        // Without this wait the third teacher could arrive while the first is still counted and
        // get 0x421 as well.
        ASSERT_TRUE(Eventually(NoDevices));
        clienttest::Reports third;
        Join(!web, TeacherCode(), third);
        EXPECT_TRUE(WaitLast(third, "role 2")) << web;
        // The third teacher is still logged in; it has to go before the next round's first teacher
        // comes.
        TearDown();
    }
}

// The teacher's device types through the host into the focused entry of a
// window on the test's X server while its tablet is in desktop control with
// the keyboard on; in teacher idle and off its key messages are refused.
TEST_F(ClassroomLogin, KeyMessagesTypeIntoTheFocusedEntryInDesktopControlOnly)
{
    // Keys go to whatever holds the focus, so the entry must have it before the device sends any.
    FocusedEntry typing;
    ASSERT_TRUE(typing.Focus());
    auto text = [&] { return typing.Text(); };

    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    const char* name = "thin-typing";
    {
        ThinDevice device("127.0.0.1", true);
        ASSERT_TRUE(device.Validated());
        ASSERT_TRUE(device.Authenticate(true, TeacherCode(), "", name));
        ASSERT_TRUE(device.WaitLines(1));
        // A mode of 0 or more means the server has sent a first interactive message, so the tablet
        // exists and can be switched.
        ASSERT_TRUE(Eventually([&] { return probe->GetRefusedKeys(name) == 0 && device.LastMode().first >= 0; }));
        // The tablet device system switches the tablet; it waits for this
        // (the GTK) thread meanwhile.
        auto switchTo = [&](uint32_t set, uint32_t interactive, uint32_t mask, int32_t mode) {
            bool switched = false;
            EXPECT_TRUE(yoreltest::RunOnWorker([&] { switched = probe->SetTabletEnabled(name, set, interactive, 0, mask); }));
            EXPECT_TRUE(switched);
            // Returns only once the device has been told the new mode, so keys sent afterwards are
            // judged under it.
            return Eventually([&] { return device.LastMode().first == mode; });
        };

        // Mode 1 is desktop control; the steps further down lead to 3, teacher idle, and 0, off.
        ASSERT_TRUE(switchTo(1, 1, YTD_ENABLE_INTERACTIVE, 1));
        EXPECT_TRUE(device.LastMode().second) << "desktop control comes with the keyboard";
        ASSERT_TRUE(device.SendTablet(boost::make_shared<YMPTabletKeyMsg>("hi there")));
        EXPECT_TRUE(Eventually([&] { return text() == "hi there"; })) << text();
        yoreltest::SaveScreenOf("netclassroom-typing.png", typing.Window());

        // Teacher idle, then off: refused, and nothing reaches the entry.
        int64_t refused = 0;
        // Each step clears one enable flag: first the interactive one, then the teacher one, and
        // the mode follows from what is left.
        for (const auto& step : {std::make_tuple(0u, YTD_ENABLE_INTERACTIVE, 3), std::make_tuple(0u, YTD_ENABLE_TEACHER, 0)})
        {
            ASSERT_TRUE(switchTo(std::get<0>(step), 0, std::get<1>(step), std::get<2>(step)));
            EXPECT_FALSE(device.LastMode().second);
            ASSERT_TRUE(device.SendTablet(boost::make_shared<YMPTabletKeyMsg>("x")));
            // The probe's count goes on across both steps, so 1 is expected after the first and 2
            // after the second.
            ++refused;
            EXPECT_TRUE(Eventually([&] { return probe->GetRefusedKeys(name) == refused; })) << std::get<2>(step);
            // Gives the GTK loop time to deliver a key that had slipped through; checking the text
            // at once would prove nothing.
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_EQ(text(), "hi there") << std::get<2>(step);
        }
    }
    // The device ended with its block, and the entry stays alive until the server has let it go.
    EXPECT_TRUE(Eventually(NoDevices));
}

// The cap of 256 connections a server takes is on all of them: a device
// that logged in counts as one waiting to log in does.
TEST_F(ClassroomLogin, TheCapOfAServersConnectionsCountsTheDevicesLoggedIn)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    ThinDevice teacher("127.0.2.1");
    ASSERT_TRUE(teacher.Validated());
    ASSERT_TRUE(teacher.Authenticate(true, TeacherCode(), "", "thin-capped"));
    ASSERT_TRUE(teacher.WaitLines(1));
    ASSERT_TRUE(Eventually([&] { return probe->GetDeviceCount(0, true) == 1; }));
    // The waiting connections are bare sockets that send the handshake and no login, so they stay
    // in the pending count.
    const std::vector<uint8_t> handshake = ClientHandshake(mobileprotocol::DEVICE_ANDROID_PAD);
    // Closes the descriptors also when an assertion leaves the case early.
    struct Sockets
    {
        std::vector<int> fds;
        ~Sockets()
        {
            for (int fd : fds)
                ::close(fd);
        }
    } waiting;
    // 255 beside the teacher, no address near its own limit of 64; past
    // its first 20, an address may open 20 connections a second.
    constexpr size_t kWaiting = 256 - 1;
    // Four addresses fill up to 60 each, which makes 240, and the fifth adds the last 15.
    for (const char* source : {"127.0.2.2", "127.0.2.3", "127.0.2.4", "127.0.2.5", "127.0.2.6"})
        for (int n = 0; n < 60 && waiting.fds.size() < kWaiting; ++n)
        {
            // The first 19 of an address open without a pause. After that 55 ms each makes about
            // 18 a second, under the rate of 20.
            if (n >= 19)
                std::this_thread::sleep_for(std::chrono::milliseconds(55));
            const int fd = Connect(Port(0), source);
            ASSERT_GE(fd, 0);
            waiting.fds.push_back(fd);
            ASSERT_TRUE(SendAll(fd, handshake));
        }
    // All 255 must be counted before the next one connects, or there might still be a place for
    // it.
    ASSERT_TRUE(Eventually([&] { return probe->GetPendingCount(0) == kWaiting; })) << probe->GetPendingCount(0);
    // The teacher and the 255 waiting make 256, so this one is over the cap although its address
    // is new.
    const int over = Connect(Port(0), "127.0.2.7");
    ASSERT_GE(over, 0);
    // Listed before the checks, so it is closed with the others.
    waiting.fds.push_back(over);
    EXPECT_TRUE(ClosedByServer(over));
    EXPECT_EQ(probe->GetPendingCount(0), kWaiting);
    EXPECT_EQ(probe->GetDeviceCount(0, true), 1u) << "the teacher stays";
}

// Three guesses from one address stay below the five allowed in a minute, so it is the limit per
// connection that ends this one.
TEST_F(ClassroomLogin, TheThirdWrongCodeOnOneConnectionGetsTheShutdownAndTheClose)
{
    ThinDevice device("127.0.0.9");
    ASSERT_TRUE(device.Validated());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(device.Authenticate(true, WrongCode()));
    EXPECT_TRUE(device.WaitClosed());
    // The order matters: each guess gets its own answer, the third as well, and only then comes
    // the shutdown.
    EXPECT_EQ(device.Lines(), (std::vector<std::string>{"role 0 1056", "role 0 1056", "role 0 1056", "shutdown 1056"}));
    // A student of no class and other messages are no guesses and end nothing.
    ThinDevice other("127.0.0.9");
    ASSERT_TRUE(other.Validated());
    // These get 1058, which is 0x422, for the missing class. If they counted as wrong codes, the
    // connection would be closed before the right code below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(other.Authenticate(false, "4711", "Class"));
    ASSERT_TRUE(other.WaitLines(3));
    EXPECT_EQ(other.Lines(), (std::vector<std::string>{"role 0 1058", "role 0 1058", "role 0 1058"}));
    // The address has three failures from the first device, still short of five, so this login is
    // compared and accepted.
    ASSERT_TRUE(other.Authenticate(true, TeacherCode()));
    EXPECT_TRUE(other.WaitLines(4));
    EXPECT_EQ(other.Lines().back(), "role 2 512") << "two wrong codes are still allowed";
}

// Runs through the limit per address: five compared failures, two refusals without a comparison,
// another address that still gets in, and the first address again a minute later.
TEST_F(ClassroomLogin, OneAddressMayFailFiveTimesAMinuteAndOthersAreNotHeldBack)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    // The counter covers the whole run of the server, so the case checks only how far it rises.
    const uint64_t compared = probe->GetCodeComparisons();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Attempt("127.0.0.1", true, WrongCode()), (std::vector<std::string>{"role 0 1056"})) << i;
    // Beyond the limit the first try already ends the connection, with the same code as a wrong
    // one, so the answer doesn't tell whether the code was right.
    const std::vector<std::string> refused = {"role 0 1056", "shutdown 1056"};
    EXPECT_EQ(Attempt("127.0.0.1", true, WrongCode(), 2), refused);
    EXPECT_EQ(Attempt("127.0.0.1", true, TeacherCode(), 2), refused) << "beyond the limit nothing is compared";
    // Seven attempts but five comparisons: the last two were turned away before their codes were
    // looked at.
    EXPECT_EQ(probe->GetCodeComparisons(), compared + 5);
    EXPECT_EQ(LogCount("Login refused beyond the failure limit for 127.0.0.1"), 1u) << "once a minute";
    {
        ThinDevice teacher("127.0.0.2");
        ASSERT_TRUE(teacher.Validated());
        ASSERT_TRUE(teacher.Authenticate(true, TeacherCode()));
        ASSERT_TRUE(teacher.WaitLines(1));
        EXPECT_EQ(teacher.Lines(), (std::vector<std::string>{"role 2 512"}));
    }
    // The teacher from the other address must be gone, or the next login would be refused for its
    // presence.
    ASSERT_TRUE(Eventually(NoDevices));
    // The clock stood still during the failures, so all five leave the window together.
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
    // Each address fails once, far below its own five, so the refusal that follows can come only
    // from the server's total.
    for (int i = 0; i < 30; ++i)
    {
        const std::string source = "127.0.1." + std::to_string(i + 1);
        EXPECT_EQ(Attempt(source.c_str(), true, WrongCode()), (std::vector<std::string>{"role 0 1056"})) << i;
    }
    // A right code from an address with no failure behind it is refused as well: the total holds
    // everybody.
    EXPECT_EQ(Attempt("127.0.1.31", true, TeacherCode(), 2), (std::vector<std::string>{"role 0 1056", "shutdown 1056"}));
    MoveClock(std::chrono::seconds(60));
    EXPECT_EQ(Attempt("127.0.1.31", true, TeacherCode()), (std::vector<std::string>{"role 2 512"}));
}

// Steps over the deadline by hand. At 29 s the check must leave the connection alone, at 31 s it
// must end it with 1025, which is 0x401.
TEST_F(ClassroomLogin, AValidatedConnectionWithoutAuthenticationEndsAfterThirtySeconds)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    ThinDevice silent("127.0.0.5");
    ASSERT_TRUE(silent.Validated());
    // The deadline runs from the server's noting of the handshake.
    ASSERT_TRUE(Eventually([&] { return probe->GetValidatedPendingCount(0) == 1; }));
    EXPECT_EQ(probe->GetPendingCount(0), 1u);
    MoveClock(std::chrono::seconds(29));
    // Runs the check at once, so the case needn't wait for the connection's timer to come round.
    probe->CheckLoginDeadlines();
    EXPECT_EQ(probe->GetPendingCount(0), 1u);
    MoveClock(std::chrono::seconds(2));
    probe->CheckLoginDeadlines();
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_EQ(silent.Lines(), (std::vector<std::string>{"shutdown 1025"}));
    EXPECT_TRUE(Eventually([&] { return probe->GetPendingCount(0) == 0; }));
}

// Same deadline as in the case before, but the clock jumps once and nobody asks for the check, so
// only a timer in the server can end the connection.
TEST_F(ClassroomLogin, TheLoginDeadlineIsWatchedWhileNothingArrives)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    ThinDevice silent("127.0.0.8");
    ASSERT_TRUE(silent.Validated());
    // The deadline runs from the server's noting of the handshake.
    ASSERT_TRUE(Eventually([&] { return probe->GetValidatedPendingCount(0) == 1; }));
    EXPECT_EQ(probe->GetPendingCount(0), 1u);
    // No message and no probe call: the connection's own timer ends it.
    MoveClock(std::chrono::seconds(31));
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_EQ(silent.Lines(), (std::vector<std::string>{"shutdown 1025"}));
    EXPECT_TRUE(Eventually([&] { return probe->GetPendingCount(0) == 0; }));
}

// Stops one kind of service at a time: first with the teacher on the other kind, then with a
// teacher that obeys the shutdown, last with one that doesn't.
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
    // Read directly after the stop, without polling: StopService must not have touched the
    // WebSocket side.
    EXPECT_EQ(probe->GetDeviceCount(1, true), 1u);
    ASSERT_TRUE(manager->StartService(0));

    // Now the TCP kind's teacher: the stop sends 0x407 and returns once it drops.
    loop.Invoke([&] { m_services.back()->Disconnect(); });
    m_services.clear();
    ASSERT_TRUE(Eventually(NoDevices));
    clienttest::Reports tcp;
    Join(false, TeacherCode(), tcp);
    ASSERT_TRUE(WaitLast(tcp, "role 2"));
    // Measured in real time, since the test clock moves only when told. Staying under 4 s shows
    // that the stop didn't sit out its full wait.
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
    // Taken just before the stop, so forced ends from earlier cases don't count.
    const size_t begins = LogCount("Whack Devices BEGIN");
    ASSERT_TRUE(manager->StopService(0));
    EXPECT_EQ(LogCount("Whack Devices BEGIN"), begins + 1);
    EXPECT_GE(LogCount("Whack Devices END"), begins + 1);
    EXPECT_TRUE(deaf.WaitLines(2));
    EXPECT_EQ(deaf.Lines().back(), "shutdown 1031");
    EXPECT_TRUE(deaf.WaitClosed());
    EXPECT_TRUE(NoDevices());
    // The server is shared, and later cases connect over TCP.
    ASSERT_TRUE(manager->StartService(0));
}

// ---- students of the active class

std::string ClassCode(const YDKPtr<YVMClass>& owner)
{
    YDKPtr<YOSString> code;
    // A code that can't be read comes back as an empty string, so callers that need one must check
    // for that.
    return owner->GetPassword(&code) && !code.IsNull() ? YDKToUTF8(code->GetBuffer()) : std::string();
}

uint32_t StudentCount(const YDKPtr<YVMClass>& owner)
{
    YDKPtr<YOSList> list;
    // A list that can't be read counts as no students.
    return owner->GetStudents(&list) && !list.IsNull() ? list->GetCount() : 0;
}

// Follows several devices through one class: the list they get, exact ids, taken and freed
// students, attendance, and the end of all students when another class becomes active. The claim
// counts build on each other, so the order of the steps matters.
TEST_F(ClassroomLogin, StudentsOfTheActiveClassPickThemselvesOnceAndAreMarkedPresent)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    {
        // No active class yet: students are told so; the code is no guess.
        ThinDevice early("127.0.0.20");
        ASSERT_TRUE(early.Validated());
        ASSERT_TRUE(early.Authenticate(false, "4711"));
        ASSERT_TRUE(early.WaitLines(1));
        EXPECT_EQ(early.Lines(), (std::vector<std::string>{"role 0 1058"}));
    }
    // Given out of order on purpose of the list check below: the devices receive Ann, Ben, Cleo.
    YDKPtr<YVMClass> period = MakeClass(L"Period 9", false, L"4711", {L"Cleo", L"Ann", L"Ben"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    const int32_t ann = RowOf(period, L"Ann");
    const int32_t ben = RowOf(period, L"Ben");
    const int32_t cleo = RowOf(period, L"Cleo");
    // Ben was marked tardy today already: that stays.
    {
        YDKPtr<YVMStudent> student;
        ASSERT_TRUE(Model()->GetStudent(ben, &student));
        // Written before Ben's device logs in, so the check further down can show that a login
        // doesn't overwrite it.
        ASSERT_TRUE(student->SetAttendance(g_oSystem->GetLocalTime(), period, YVM_ATTENDANCE_TARDY));
    }

    ThinDevice first("127.0.0.21");
    ASSERT_TRUE(first.Validated());
    ASSERT_TRUE(first.Authenticate(false, "4711", "Period 9", "first"));
    ASSERT_TRUE(first.WaitLines(2));
    const std::string list = "class Period 9 Ann=" + std::to_string(ann) + " Ben=" + std::to_string(ben) +
                             " Cleo=" + std::to_string(cleo);
    EXPECT_EQ(first.Lines(), (std::vector<std::string>{"role 1 512", list}));
    // Only the exact decimal form of a row id picks it.
    for (const std::string& bad : {"0" + std::to_string(ann), "+" + std::to_string(ann), " " + std::to_string(ann),
                                   std::string(), std::string("-1")})
        ASSERT_TRUE(first.Choose(bad));
    // Sent without waiting for the five refusals, which also shows that they don't end the
    // connection.
    ASSERT_TRUE(first.Choose(std::to_string(ann)));
    // The role and the list make two lines, the five refused ids and the accepted one six more.
    ASSERT_TRUE(first.WaitLines(8));
    const std::vector<std::string> answers = first.Lines();
    // 1040, which is 0x410, answers an id that isn't one of the list's; 512 confirms the choice.
    EXPECT_EQ(std::vector<std::string>(answers.begin() + 2, answers.end()),
              (std::vector<std::string>{"ack 1040", "ack 1040", "ack 1040", "ack 1040", "ack 1040", "ack 512"}));
    EXPECT_EQ(AttendanceToday(period, ann), YVM_ATTENDANCE_PRESENT);

    ThinDevice second("127.0.0.22");
    ASSERT_TRUE(second.Validated());
    // An empty class name is accepted and means the active class.
    ASSERT_TRUE(second.Authenticate(false, "4711", "", "second"));
    ASSERT_TRUE(second.WaitLines(2));
    ASSERT_TRUE(second.Choose(std::to_string(ann)));
    ASSERT_TRUE(second.WaitLines(3));
    // 1041, which is 0x411, tells a taken student from an unknown id.
    EXPECT_EQ(second.Lines().back(), "ack 1041") << "Ann is taken";
    ASSERT_TRUE(second.Choose(std::to_string(ben)));
    ASSERT_TRUE(second.WaitLines(4));
    EXPECT_EQ(second.Lines().back(), "ack 512");
    // The choice was accepted, yet the earlier mark stands; Ann, who had none, became present.
    EXPECT_EQ(AttendanceToday(period, ben), YVM_ATTENDANCE_TARDY);
    // A second choice: refused keeps Ben, accepted frees him.
    ASSERT_TRUE(second.Choose(std::to_string(ann)));
    ASSERT_TRUE(second.WaitLines(5));
    EXPECT_EQ(second.Lines().back(), "ack 1041");
    // The refused choice must not release what the device already has.
    EXPECT_EQ(probe->GetClaimedStudent("second"), ben);
    ASSERT_TRUE(second.Choose(std::to_string(cleo)));
    ASSERT_TRUE(second.WaitLines(6));
    EXPECT_EQ(second.Lines().back(), "ack 512");
    EXPECT_EQ(probe->GetClaimedStudent("second"), cleo);
    // Ann belongs to the first device and Cleo to the second. Ben is free again.
    EXPECT_EQ(probe->GetClaimCount(), 2u);

    // The device side's own service, over WebSocket, with the class's name.
    clienttest::Reports reports;
    auto service = clienttest::MakeService(loop, true);
    reports.Watch(*service, loop.Id());
    const std::string port = std::to_string(Port(1));
    ASSERT_TRUE(loop.Invoke([&] {
        service->SetDeviceInfo("Web pupil", "web-pupil", 1, "1");
        return service->Connect("127.0.0.1", port, false, "Period 9", "4711");
    }));
    m_services.push_back(service);
    // The service reports its status, its role and one event. It picks no student, so the claims
    // stay at two.
    ASSERT_TRUE(reports.WaitCount(3));
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0"}));
    EXPECT_TRUE(Eventually([&] { return probe->GetDeviceCount(1, false) == 1; }));

    // A device that ends frees its student for the next.
    {
        ThinDevice ended("127.0.0.23");
        ASSERT_TRUE(ended.Validated());
        ASSERT_TRUE(ended.Authenticate(false, "4711", "", "ended"));
        ASSERT_TRUE(ended.WaitLines(2));
        ASSERT_TRUE(ended.Choose(std::to_string(ben)));
        ASSERT_TRUE(ended.WaitLines(3));
        EXPECT_EQ(ended.Lines().back(), "ack 512") << "the second choice let Ben go";
        // Ann, Cleo and now Ben. The count returns to two once this device ends with its block.
        EXPECT_EQ(probe->GetClaimCount(), 3u);
    }
    EXPECT_TRUE(Eventually([&] { return probe->GetClaimCount() == 2; }));

    // A class change ends every student of both kinds and keeps the teacher.
    ThinDevice teacher("127.0.0.24");
    ASSERT_TRUE(teacher.Validated());
    ASSERT_TRUE(teacher.Authenticate(true, TeacherCode()));
    ASSERT_TRUE(teacher.WaitLines(1));
    YDKPtr<YVMClass> next = MakeClass(L"Period 10", false, L"1", {L"Dora"});
    const auto start = std::chrono::steady_clock::now();
    // The old class's devices get 1030, which is 0x406, and not the 1031 of a service stop.
    ASSERT_TRUE(Activate(next));
    EXPECT_TRUE(first.WaitClosed());
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_EQ(first.Lines().back(), "shutdown 1030");
    EXPECT_EQ(second.Lines().back(), "shutdown 1030");
    EXPECT_TRUE(WaitLast(reports, "status 1 1030 0"));
    // Thin devices don't leave by themselves. One wait of 5 s fits under this bound, two in a row
    // would not, so the devices must be ended together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
    EXPECT_TRUE(Eventually([&] { return probe->GetClaimCount() == 0; }));
    EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
    // The teacher's only line is still its login, so no shutdown reached it.
    EXPECT_EQ(teacher.Lines(), (std::vector<std::string>{"role 2 512"}));
    // The freed students are there for the new class's devices.
    EXPECT_EQ(probe->GetDeviceCount(0, false) + probe->GetDeviceCount(1, false), 0u);
}

// All three devices use complete services that disconnect when told to. That sets this case apart
// from the stop with a device that ignores the shutdown.
TEST_F(ClassroomLogin, AStopSendsObedientStudentsAndTheTeacher0x407AndReturnsWhenTheLastDrops)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    YDKPtr<YVMClass> period = MakeClass(L"Period 7", false, L"7007", {L"Dora", L"Emil"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    clienttest::Reports teacher, dora, emil;
    Join(false, TeacherCode(), teacher);
    JoinStudent(false, "pupil-dora", "Period 7", "7007", dora);
    JoinStudent(false, "pupil-emil", "Period 7", "7007", emil);
    ASSERT_TRUE(WaitLast(teacher, "role 2"));
    // The stop must find both students logged in, or it would have fewer devices to wait for than
    // the case claims.
    ASSERT_TRUE(Eventually([&] { return probe->GetDeviceCount(0, false) == 2; }));
    // Earlier cases may have logged timeouts, so only a rise counts.
    const size_t timeouts = LogCount("Timeout occurred");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(manager->StopService(0));
    // All three obey, so the stop ends with the last drop, well before the 5 s wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // Teacher and students get the same code, 1031, which is 0x407.
    for (clienttest::Reports* each : {&teacher, &dora, &emil})
        EXPECT_TRUE(WaitLast(*each, "status 1 1031 0"));
    EXPECT_EQ(LogCount("Timeout occurred"), timeouts);
    EXPECT_TRUE(NoDevices());
    EXPECT_EQ(probe->GetClaimCount(), 0u);
    ASSERT_TRUE(manager->StartService(0));
}

// The device offers only the management protocol, so no tablet stands behind it, and the state
// must be kept with the login itself.
TEST_F(ClassroomLogin, TheAppStateIsStoredAndLoggedBeforeAnyTabletDevice)
{
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    ThinDevice device("127.0.0.10");
    ASSERT_TRUE(device.Validated());
    ASSERT_TRUE(device.Authenticate(true, TeacherCode(), "", "thin-state"));
    ASSERT_TRUE(device.WaitLines(1));
    ASSERT_EQ(device.Lines(), (std::vector<std::string>{"role 2 512"}));
    // Until the device reports a state it counts as being in the foreground, which is 0.
    EXPECT_EQ(probe->GetAppState("thin-state"), 0);
    // Read before the message goes out; the check wants exactly one line more, so a repeated line
    // would fail too.
    const size_t lines = LogCount("Application state: Background");
    ASSERT_TRUE(device.Send(boost::make_shared<YMPAppStateMsg>(YMP_APP_BACKGROUND)));
    EXPECT_TRUE(Eventually([&] { return probe->GetAppState("thin-state") == 1; }));
    EXPECT_TRUE(Eventually([&] { return LogCount("Application state: Background") == lines + 1; }));
    ASSERT_TRUE(device.Send(boost::make_shared<YMPAppStateMsg>(YMP_APP_FOREGROUND)));
    EXPECT_TRUE(Eventually([&] { return probe->GetAppState("thin-state") == 0; }));
    // An unknown device gives -1, distinct from both real states.
    EXPECT_EQ(probe->GetAppState("no-such-device"), -1);
}

// Puts four codes through the server, a right and a wrong one for each role, and then searches
// every logged line for each of them.
TEST_F(ClassroomLogin, NoLogLineShowsATeachersOrAClasssCode)
{
    YDKPtr<YVMClass> period = MakeClass(L"Period 5", false, L"Qx5vLm2k", {L"Fynn"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    const std::string classCode = ClassCode(period);
    // Confirms that the class still has the code given above. If activation had replaced it, the
    // search would look for text that was never used.
    ASSERT_EQ(classCode, "Qx5vLm2k");
    std::string wrongClassCode = classCode;
    // Differs in the first character only, so a log line with a refused code would be found by its
    // own search text.
    wrongClassCode[0] = 'R';
    // Right and wrong codes of both roles, accepted, refused and cut off.
    EXPECT_EQ(Attempt("127.0.0.11", true, TeacherCode()), (std::vector<std::string>{"role 2 512"}));
    EXPECT_EQ(Attempt("127.0.0.11", true, WrongCode()), (std::vector<std::string>{"role 0 1056"}));
    {
        ThinDevice pupil("127.0.0.12");
        ASSERT_TRUE(pupil.Validated());
        ASSERT_TRUE(pupil.Authenticate(false, classCode, "Period 5", "pupil-fynn"));
        ASSERT_TRUE(pupil.WaitLines(2));
        EXPECT_EQ(pupil.Lines()[0], "role 1 512");
    }
    {
        ThinDevice guesser("127.0.0.12");
        ASSERT_TRUE(guesser.Validated());
        ASSERT_TRUE(guesser.Authenticate(false, wrongClassCode, "Period 5", "pupil-guess"));
        ASSERT_TRUE(guesser.WaitLines(1));
        EXPECT_EQ(guesser.Lines(), (std::vector<std::string>{"role 0 1056"}));
    }
    // The devices' ends are logged as well, so the log is read only after they are gone.
    ASSERT_TRUE(Eventually(NoDevices));
    const std::vector<std::string> secrets = {TeacherCode(), WrongCode(), classCode, wrongClassCode};
    const std::vector<std::string> texts = LogTexts();
    // With an empty log the search below would pass without having checked anything.
    EXPECT_GT(texts.size(), 0u);
    for (const std::string& text : texts)
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

// Without a teacher code (a failed random source leaves none) no teacher gets
// in: not with an empty code, not with the code stored before, and nothing
// says which.
TEST_F(ClassroomLogin, WithoutATeacherCodeEveryTeacherIsRefused0x420)
{
    // Kept to try it after the server has forgotten it, and to put it back at the end.
    const std::string stored = TeacherCode();
    YNDNetworkDeviceManagerProbe* probe = LoginProbe();
    // Works through its destructor, so the code returns even when an assertion leaves the case
    // early. Without it later teacher logins would all fail.
    struct Restore
    {
        std::string code;
        ~Restore()
        {
            Manager()->SetTeacherPassword(YDKFromUTF8(code.c_str()).c_str());
        }
    } restore{stored};
    probe->ForgetTeacherCode();
    // Makes sure the code is really gone before the refusals are judged.
    ASSERT_EQ(TeacherCode(), "");
    const uint64_t compared = probe->GetCodeComparisons();
    // 0x420 each time; three tries on one connection end it as wrong codes do.
    EXPECT_EQ(Attempt("127.0.0.23", true, ""), (std::vector<std::string>{"role 0 1056"}));
    EXPECT_EQ(Attempt("127.0.0.23", true, stored), (std::vector<std::string>{"role 0 1056"}));
    {
        ThinDevice device("127.0.0.24");
        ASSERT_TRUE(device.Validated());
        // The empty code is among the three: with nothing stored it would equal the stored text
        // and must be refused all the same.
        for (const std::string& code : {std::string(), stored, std::string("0")})
            ASSERT_TRUE(device.Authenticate(true, code));
        EXPECT_TRUE(device.WaitClosed());
        EXPECT_EQ(device.Lines(),
                  (std::vector<std::string>{"role 0 1056", "role 0 1056", "role 0 1056", "shutdown 1056"}));
    }
    // Two single attempts and three on one connection. They count as comparisons just like wrong
    // codes, so this counter doesn't tell the two situations apart either.
    EXPECT_EQ(probe->GetCodeComparisons(), compared + 5);
    EXPECT_EQ(probe->GetDeviceCount(0, true), 0u);
    // Over WebSocket as well, through a device's own service.
    clienttest::Reports reports;
    Join(true, stored, reports);
    EXPECT_TRUE(WaitLast(reports, "status 1 1056 0"));
    // Ends the WebSocket service and waits, so the count and the log below are read when it is
    // gone.
    TearDown();
    EXPECT_EQ(probe->GetDeviceCount(1, true), 0u);
    for (const std::string& text : LogTexts())
        EXPECT_EQ(text.find(stored), std::string::npos) << text;
}

// Students of a hidden class don't choose: the server assigns one per device and makes another
// when none is left. The assignment goes by device id until the class changes.
TEST_F(ClassroomLogin, AHiddenClassHandsEachAcceptedDeviceItsOwnStudent)
{
    YDKPtr<YVMClass> hidden = MakeClass(L"Anonymous", true, L"2468", {L"1", L"2", L"3"});
    ASSERT_FALSE(hidden.IsNull());
    ASSERT_TRUE(Activate(hidden));
    // A hidden class gets a fresh access code each time it becomes active.
    std::string code = ClassCode(hidden);
    ASSERT_FALSE(code.empty());
    std::vector<std::unique_ptr<ThinDevice>> devices;
    std::vector<std::string> lists;
    // Four devices for three students, so the last one forces a new student.
    for (const char* id : {"d1", "d2", "d3", "d4"})
    {
        // Held by pointer because a ThinDevice can't be moved, and kept alive so that its student
        // stays in use while the others log in.
        devices.emplace_back(new ThinDevice("127.0.0.30"));
        ASSERT_TRUE(devices.back()->Validated());
        ASSERT_TRUE(devices.back()->Authenticate(false, code, "", id));
        ASSERT_TRUE(devices.back()->WaitLines(2)) << id;
        EXPECT_EQ(devices.back()->Lines()[0], "role 1 512");
        lists.push_back(devices.back()->Lines()[1]);
    }
    EXPECT_EQ(StudentCount(hidden), 4u);
    // The fourth device's list holds only its own student, named with the next number.
    EXPECT_EQ(lists[3], "class Anonymous 4=" + std::to_string(RowOf(hidden, L"4")));
    // Four different lines mean that no two devices were given the same student.
    EXPECT_EQ(std::set<std::string>(lists.begin(), lists.end()).size(), 4u);

    // A wrong code makes no student; a reconnect keeps its student.
    EXPECT_EQ(Attempt("127.0.0.31", false, code + "0"), (std::vector<std::string>{"role 0 1056"}));
    EXPECT_EQ(StudentCount(hidden), 4u);
    // The device goes, but its student must stay reserved for the id d1.
    devices[0].reset();
    ThinDevice again("127.0.0.32");
    ASSERT_TRUE(again.Validated());
    ASSERT_TRUE(again.Authenticate(false, code, "Anonymous", "d1"));
    ASSERT_TRUE(again.WaitLines(2));
    // Same id from another address and with the class named: the line equals the first one, so the
    // device id alone decides.
    EXPECT_EQ(again.Lines()[1], lists[0]);
    EXPECT_EQ(StudentCount(hidden), 4u);

    // A class change empties the hidden maps: the same device id is new.
    YDKPtr<YVMClass> other = MakeClass(L"Other", false, L"1", {L"Eve"});
    ASSERT_TRUE(Activate(other));
    EXPECT_TRUE(again.WaitClosed());
    ASSERT_TRUE(Activate(hidden));
    // The second activation made another code, and the one read earlier would be refused now.
    code = ClassCode(hidden);
    ThinDevice fresh("127.0.0.33");
    ASSERT_TRUE(fresh.Validated());
    ASSERT_TRUE(fresh.Authenticate(false, code, "", "d4"));
    ASSERT_TRUE(fresh.WaitLines(2));
    // The id d4 had student 4 before. Getting student 1 shows that the old assignment is forgotten
    // and counting starts with the first free one.
    EXPECT_EQ(fresh.Lines()[1], "class Anonymous 1=" + std::to_string(RowOf(hidden, L"1")));
}

} // namespace

// The teacher's device in desktop control asks the host for screen frames
// and decodes them with the device side's own decoder: the host's screen.
TEST_F(ClassroomLogin, TheTeachersDeviceAsksForScreenFramesAndDecodesTheHostsScreen)
{
    clienttest::Reports reports;
    // Management and tablet protocols.
    auto teacher = loop.Invoke([&]() {
        boost::shared_ptr<YMPManagementService> service;
        EXPECT_TRUE(YMPServiceFactory().CreateManagementService(1 | 4, service, loop.Dispatcher(), false));
        // The fixture's list and the reports need the implementation type, so it is cast here; a
        // failed cast gives null, which the assertion after the call catches.
        return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(service);
    });
    ASSERT_TRUE(teacher);
    reports.Watch(*teacher, loop.Id());
    const std::string port = std::to_string(Port(0));
    ASSERT_TRUE(loop.Invoke([&] {
        teacher->SetDeviceInfo("Teacher tablet", "tablet-frames", 1, "1");
        return teacher->Connect("127.0.0.1", port, true, "", TeacherCode());
    }));
    // Listed like the joined services, so TearDown disconnects it.
    m_services.push_back(teacher);
    ASSERT_TRUE(WaitLast(reports, "role 2"));
    const boost::shared_ptr<YMPTabletService> tablet = devicejoin::TabletInDesktopControl(loop, teacher);
    ASSERT_TRUE(tablet) << "the teacher's tablet is not in desktop control";

    // The callback holds a share of its own, so a frame that arrives late still finds somewhere to
    // go.
    auto seen = std::make_shared<devicejoin::FramesSeen>();
    loop.Invoke([&] {
        tablet->SetFrameCallback([seen](boost::shared_ptr<YMPTabletFrame> frame) { seen->Copy(*frame); });
        return true;
    });
    // Each answered request asks again: a device streaming as fast as it can.
    // A request that failed is answered by nothing, and the device asks again
    // (the first may come before the host has read the monitor).
    for (int want = 1; want <= 5; ++want)
    {
        // The outer wait sends a new request at each try, and the inner one gives it 500 ms to be
        // answered. The frame count is a running total, so an extra frame from a repeated request
        // only helps the next round.
        ASSERT_TRUE(Eventually([&] {
            loop.Invoke([&] {
                tablet->RequestFrameBuffer();
                return true;
            });
            return Eventually(
                [&] {
                    // The callback fills this record from elsewhere, so the count is read under
                    // its lock.
                    std::lock_guard<std::mutex> guard(seen->lock);
                    return seen->frames >= want;
                },
                std::chrono::milliseconds(500));
        })) << "frame " << want << ": " << [] {
            // Built only when the assertion fails: the log lines about frames, failures and
            // enabling, to show where the exchange stopped.
            std::string lines;
            for (const std::string& line : LogTexts())
                if (line.find("RFB") != std::string::npos || line.find("Fail") != std::string::npos ||
                    line.find("Enabled=") != std::string::npos || line.find("frame") != std::string::npos)
                    lines += line + "\n";
            return lines;
        }();
    }

    // The screen as the host sees it, in the frame's luma.
    YOSRECT monitor{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_WINDOW_MONITOR, &monitor));
    const int w = int(monitor.right - monitor.left), h = int(monitor.bottom - monitor.top);
    // The comparison below needs a frame of exactly the monitor's size, and a larger monitor ends
    // the case here with a clear message.
    ASSERT_LE(w, 1900);
    ASSERT_LE(h, 1900);
    // One 32-bit value per pixel, which makes a row w * 4 bytes in the conversion below.
    std::vector<uint32_t> screen(size_t(w) * size_t(h));
    ASSERT_TRUE(g_oWindowSystem->CaptureScreenPixels(monitor.left, monitor.top, monitor.right, monitor.bottom,
                                                     screen.data()));
    // The colour planes have half the width and height, rounded up: a width of 5 needs 3 samples.
    // Rounding down would make them too small for odd sizes.
    std::vector<uint8_t> y(size_t(w) * h), u(size_t((w + 1) / 2) * ((h + 1) / 2)), v(u.size());
    ASSERT_EQ(ConvertToI420(reinterpret_cast<const uint8_t*>(screen.data()), y.data(), u.data(), v.data(), w, h, w * 4,
                            w, (w + 1) / 2),
              0);
    // Held to the end of the case, so a frame that is still coming in can't change the picture
    // during the comparison.
    std::lock_guard<std::mutex> guard(seen->lock);
    // The sizes are asserted first, since the comparison walks both buffers with the monitor's
    // width and height.
    ASSERT_EQ(seen->width, uint32_t(w));
    ASSERT_EQ(seen->height, uint32_t(h));
    ASSERT_EQ(seen->luma.size(), y.size());
    // Measures closeness instead of equality, because a decoded frame needn't match the capture
    // bit for bit.
    EXPECT_GE(mediatest::LumaPsnr(seen->luma.data(), w, y.data(), w, w, h), 30.0);
    // Only a request before the host read the monitor may have failed.
    EXPECT_LE(LogCount("GetScreenBuffer Fail"), 1u);
}
