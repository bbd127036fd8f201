// The management service against scripted classroom servers over TCP and
// WebSocket: host lists, authentication outcomes, the class list and the
// student choice, drops and shutdowns, every report on the test's main loop.
#include <atomic>
#include <cstdio>
#include <memory>

#include "ClientTestSupport.h"
#include "YMPClassroom.h"

namespace
{
using namespace clienttest;

// Drives the device's management service through whole sessions with scripted servers and compares
// its reports, as text lines, with the exact expected sequence. Most tests set the server's
// script, join, wait for a number of reports and then act on the class or the connection. Reports
// arrive through the main loop, so an empty Invoke serves as a barrier: once it returns, calls
// queued earlier have run and an unwanted extra report would be visible. The last two tests leave
// the fixture aside and measure the real five-second wait.
const std::string CLASS_PASS = "pass-9431";

// Runs each test over TCP and WebSocket with one server and one service. The service is built from
// the loop in the initializer list, which works because the loop is declared first; being declared
// last, the service is also the first member to go.
class ClassroomServiceTest : public ::testing::TestWithParam<bool>
{
protected:
    ClassroomServiceTest() : server(GetParam()), service(MakeService(loop, GetParam()))
    {
        reports.Watch(*service, loop.Id());
        service->SetDeviceInfo("Pad 3", "device-3", mobileprotocol::DEVICE_IPAD, "17.2");
    }
    ~ClassroomServiceTest() override
    {
        // Released on the main loop, as a program would.
        loop.Invoke([this]() { service.reset(); });
    }

    // True means only that the attempt has started. Its outcome comes later as reports:
    // AllHostsRefusingGiveOneFailure gets true here and a failure status afterwards.
    bool Join(bool teacher, const std::vector<std::string>& hosts = {"127.0.0.1"})
    {
        return service->Connect(hosts, server.Port(), teacher, "Class 7b", CLASS_PASS);
    }
    // A student server: the role, then a class of `names`; each choice is
    // refused while `refusals` lasts, then accepted. A valid `hold` keeps
    // the refusals back until it is ready.
    void StudentScript(const std::vector<std::string>& names, int refusals = 0,
                       std::shared_future<void> hold = std::shared_future<void>())
    {
        server.SetOnAuthentication([names](const YMPProtocolPtr& protocol, const auto&) {
            ScriptedServer::Grant(protocol, YMP_ROLE_STUDENT);
            ScriptedServer::SendClass(protocol, names);
        });
        // Shared, so that the count lives as long as the handler and runs on across connections.
        // With one refusal the first choice reads 1 and is refused, the second reads 0 and is
        // accepted, and later ones read negative values and are accepted too.
        auto left = std::make_shared<std::atomic<int>>(refusals);
        server.SetOnStudent([left, hold](const YMPProtocolPtr& protocol, const auto&) {
            const bool refuse = (*left)-- > 0;
            // The wait blocks the server's handler and is bounded, so a test that fails before
            // fulfilling its promise does not hang for ever.
            if (refuse && hold.valid())
                hold.wait_for(std::chrono::seconds(60));
            ScriptedServer::Acknowledge(protocol, refuse ? (YMP_SERVER_ERROR | YMP_INVALID_STUDENT_ID) : YMP_NO_ERROR);
        });
    }
    // Gives null when there is no class or the index is past its end. The index follows the order
    // in which the server listed the names.
    YMPStudentPtr Student(size_t index)
    {
        YMPClassroomPtr classroom;
        EXPECT_TRUE(service->GetClassroom(classroom));
        std::vector<YMPStudentPtr> students;
        if (classroom)
            classroom->GetStudents(students);
        return index < students.size() ? students[index] : nullptr;
    }
    // Selects on the main loop, as a program does from its classroom handler.
    bool Select(size_t index)
    {
        // A missing student gives false without a trip to the main loop; otherwise the result is
        // that of Select, which tells whether the choice was sent, not whether the server took it.
        YMPStudentPtr student = Student(index);
        return student && loop.Invoke([&]() { return student->Select(); });
    }

    LogCapture log;
    MainLoop loop;
    ScriptedServer server;
    Reports reports;
    boost::shared_ptr<YMPManagementServiceImpl> service;
};

// The parameter becomes part of the test's name, so a failure shows which transport it belongs to.
INSTANTIATE_TEST_SUITE_P(Device, ClassroomServiceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Web" : "TCP"; });

TEST_P(ClassroomServiceTest, FirstReachableHostAnswersAndStatusComesBeforeRole)
{
    server.SetOnAuthentication(
        [](const YMPProtocolPtr& protocol, const auto&) { ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER); });
    // Nothing listens on 127.0.0.3: the second host answers.
    ASSERT_TRUE(Join(true, {" 127.0.0.3 ", "127.0.0.1"}));
    ASSERT_TRUE(reports.WaitCount(2));
    // The last number follows the position in the host list: 1 here, where the second host
    // answered, and 0 in the tests that connect to a single host.
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 1", "role 2"}));
    EXPECT_TRUE(reports.AllOnMainThread());
    // One line for the host that refused; the host that answered adds none.
    EXPECT_EQ(log.Count("OnConnection: Connection error, resetting connection state to not in progress"), 1u);
    EXPECT_EQ(service->GetConnectionState(), 3);

    // Checks the message as the server received it, so the device details and the class data are
    // proved to have crossed the wire.
    boost::shared_ptr<YMPAuthenticationMsg> sent = server.LastAuthentication();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->GetDeviceID(), "device-3");
    EXPECT_EQ(sent->GetDeviceName(), "Pad 3");
    EXPECT_EQ(sent->GetOSVersion(), "17.2");
    EXPECT_EQ(sent->GetAppVersion().size(), 18u);
    EXPECT_TRUE(sent->IsTeacher());
    EXPECT_EQ(sent->GetClassName(), "Class 7b");
    EXPECT_EQ(sent->GetPasscode(), CLASS_PASS);
    // The pass code shows in no log line.
    EXPECT_EQ(log.CountContaining(CLASS_PASS), 0u);

    EXPECT_TRUE(service->SendAppState(YMP_APP_BACKGROUND));
    EXPECT_TRUE(WaitFor([&]() { return server.AppStates() == 1; }));
    boost::shared_ptr<YMPVoteService> vote;
    // The connection is validated, yet there is no vote service, because MakeService does not
    // offer that protocol.
    EXPECT_FALSE(service->GetVoteService(vote));
}

TEST_P(ClassroomServiceTest, AllHostsRefusingGiveOneFailure)
{
    ASSERT_TRUE(Join(false, {"127.0.0.3", "127.0.0.2"}));
    ASSERT_TRUE(reports.WaitCount(1));
    // Nothing else follows.
    ASSERT_TRUE(loop.Invoke([]() { return true; }));
    std::vector<std::string> lines = reports.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The middle number is the system's connection error, which may differ between platforms, so
    // only its being non-zero is checked. The prefix is nine characters long, the trailing space
    // included.
    EXPECT_EQ(lines[0].substr(0, 9), "status 1 ");
    EXPECT_NE(lines[0], "status 1 0 0");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 0");
    EXPECT_EQ(service->GetConnectionState(), 0);
    // Each of the two hosts logs its own error, while the program hears of one failure after the
    // last.
    EXPECT_EQ(log.Count("OnConnection: Connection error, resetting connection state to not in progress"), 2u);
}

TEST_P(ClassroomServiceTest, SilentServerTimesOut)
{
    // Shortens the reply wait to 300 ms so the test need not sit through the default one. No
    // script is set on the server, so the authentication goes unanswered.
    service->SetReplyTimeout(300);
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(1));
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 1 769 0"}));
    EXPECT_EQ(log.Count("OnAuthenticationTimerMainThread: Timer expired"), 1u);
    // The time-out also closes the connection: the server sees the drop without the test calling
    // Disconnect.
    EXPECT_TRUE(WaitFor([&]() { return server.Drops() == 1; }));
    EXPECT_EQ(service->GetConnectionState(), 0);
}

TEST_P(ClassroomServiceTest, RefusedRoleAndShutdownFailWithTheServersCode)
{
    const struct
    {
        bool shutdown;
        int16_t code;
    } cases[] = {{false, YMP_SERVER_ERROR | YMP_AUTHENTICATION_FAILED},
                 {true, YMP_SERVER_ERROR | YMP_DISCONNECTED_SERVICE_STOPPED}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.code);
        reports.Clear();
        // The server's count runs on through both cases, so each case compares with its own
        // starting value.
        const size_t drops = server.Drops();
        // The case is captured by value because the server keeps the handler beyond this pass of
        // the loop.
        server.SetOnAuthentication([test](const YMPProtocolPtr& protocol, const auto&) {
            if (test.shutdown)
            {
                ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER);
                protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                               boost::make_shared<YMPShutdownMsg>(YMPErrorCode::FromCategory(test.code)));
            }
            else
                ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER, test.code);
        });
        ASSERT_TRUE(Join(true));
        const std::string failure = "status 1 " + std::to_string(test.code) + " 0";
        // Waits for the expected last line instead of a count, as the cases differ: a shutdown
        // after the role gives three lines, a refused role gives one.
        ASSERT_TRUE(WaitFor([&]() {
            std::vector<std::string> lines = reports.Lines();
            return !lines.empty() && lines.back() == failure;
        }));
        if (test.shutdown)
            EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 2", failure}));
        else
            EXPECT_EQ(reports.Lines(), (std::vector<std::string>{failure}));
        EXPECT_TRUE(WaitFor([&]() { return server.Drops() == drops + 1; }));
        EXPECT_EQ(service->GetConnectionState(), 0);
    }
}

TEST_P(ClassroomServiceTest, StudentPicksAfterARefusal)
{
    // The refusal waits until the second choice has been tried.
    std::promise<void> tried;
    // One refusal, held back by the promise. Without the hold the server could answer the first
    // choice before the second was tried, and the check for an unanswered choice would depend on
    // timing.
    StudentScript({"Ann", "Ann", "Bob"}, 1, tried.get_future().share());
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(3));
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0"}));

    YMPClassroomPtr classroom;
    ASSERT_TRUE(service->GetClassroom(classroom));
    std::string name;
    classroom->GetName(name);
    EXPECT_EQ(name, "Class 7b");
    uint32_t value = 0;
    classroom->GetClassValue(value);
    EXPECT_EQ(value, 42u);
    EXPECT_TRUE(classroom->GetClassFlag());
    ASSERT_EQ(classroom->GetStudentCount(), 3u);
    // Two students of one name both stay, in message order.
    std::string first, second;
    Student(0)->GetName(first);
    Student(1)->GetName(second);
    EXPECT_EQ(first, "Ann");
    EXPECT_EQ(second, "Ann");

    // The id must match byte for byte.
    EXPECT_FALSE(loop.Invoke([&]() { return Student(2)->SelectWithID("10X"); }));
    // The ids follow the list order from 100, so the student at index 2 has 102. Sending it starts
    // the exchange that blocks the next Select.
    EXPECT_TRUE(loop.Invoke([&]() { return Student(2)->SelectWithID("102"); }));
    // A second choice while the first is unanswered.
    EXPECT_FALSE(Select(0));
    EXPECT_EQ(log.Count("SendStudentID: Not in Student ID Request state"), 1u);
    // Lets the server send its refusal now that the overlapping choice has been turned down.
    tried.set_value();
    const std::string refused = std::to_string(YMP_SERVER_ERROR | YMP_INVALID_STUDENT_ID);
    // A refusal in a class of three brings two reports: the refusal itself, then event 0 again
    // with the same code, which reopens the choice. The state is back at 1, so Select can succeed.
    ASSERT_TRUE(reports.WaitCount(5));
    EXPECT_EQ(reports.Lines()[3], "event 2 " + refused);
    EXPECT_EQ(reports.Lines()[4], "event 0 " + refused);
    EXPECT_EQ(service->GetStudentState(), 1);

    ASSERT_TRUE(Select(1));
    ASSERT_TRUE(reports.WaitCount(6));
    EXPECT_EQ(reports.Lines()[5], "event 1 512");
    EXPECT_EQ(service->GetStudentState(), 3);
    // The exchange is over.
    EXPECT_FALSE(Select(0));
    std::vector<boost::shared_ptr<YMPStudentMessage>> choices = server.Choices();
    // Four more attempts were made than were accepted by the service: the wrong id, the
    // overlapping choice and the one after acceptance stopped on the device, so the server saw
    // just 102 and 101.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0]->GetStudent()->GetStudentID(), "102");
    EXPECT_EQ(choices[1]->GetStudent()->GetStudentID(), "101");
    EXPECT_EQ(choices[1]->GetClassName(), "Class 7b");
    EXPECT_TRUE(reports.AllOnMainThread());
}

// With a single student there is nobody else to pick, so the refusal is not followed by the second
// event 0 that StudentPicksAfterARefusal expects.
TEST_P(ClassroomServiceTest, OneStudentRefusedGivesOnlyTheRefusal)
{
    StudentScript({"Cleo"}, 1);
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(3));
    ASSERT_TRUE(Select(0));
    ASSERT_TRUE(reports.WaitCount(4));
    // A barrier: a further event already queued would be in the list before it is compared.
    ASSERT_TRUE(loop.Invoke([]() { return true; }));
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0",
                                                         "event 2 " + std::to_string(YMP_SERVER_ERROR |
                                                                                     YMP_INVALID_STUDENT_ID)}));
}

TEST_P(ClassroomServiceTest, EmptyClassAndUnansweredChoice)
{
    server.SetOnAuthentication([](const YMPProtocolPtr& protocol, const auto&) {
        ScriptedServer::Grant(protocol, YMP_ROLE_STUDENT);
        ScriptedServer::SendClass(protocol, {}, "Empty", 2);
    });
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(3));
    YMPClassroomPtr classroom;
    ASSERT_TRUE(service->GetClassroom(classroom));
    EXPECT_EQ(classroom->GetStudentCount(), 0u);
    std::vector<YMPStudentPtr> students;
    classroom->GetStudents(students);
    EXPECT_TRUE(students.empty());
    // Flag byte 2 reads as set.
    EXPECT_TRUE(classroom->GetClassFlag());

    // A class of one, whose choice the server never answers.
    reports.Clear();
    // Replaces the script before the next connection. No student handler is set in this test, so
    // the server stays silent when a choice arrives.
    server.SetOnAuthentication([](const YMPProtocolPtr& protocol, const auto&) {
        ScriptedServer::Grant(protocol, YMP_ROLE_STUDENT);
        ScriptedServer::SendClass(protocol, {"Dan"});
    });
    service->Disconnect();
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(3));
    // Short only for the choice: a loaded machine may take longer for the role.
    service->SetReplyTimeout(300);
    ASSERT_TRUE(Select(0));
    ASSERT_TRUE(reports.WaitCount(4));
    EXPECT_EQ(reports.Lines().back(), "status 1 769 0");
    // The status line is the same as for an unanswered authentication; the log line is what shows
    // that the student timer ran out.
    EXPECT_EQ(log.Count("OnStudentIDTimerMainThread: Timer expired"), 1u);
    EXPECT_EQ(service->GetConnectionState(), 0);
}

TEST_P(ClassroomServiceTest, DropWhileValidatedAndDisconnectBeforeTheDrop)
{
    server.SetOnAuthentication(
        [](const YMPProtocolPtr& protocol, const auto&) { ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER); });
    ASSERT_TRUE(Join(true));
    ASSERT_TRUE(reports.WaitCount(2));
    // The server closes a validated connection, which gives status 2, unlike the status 1 of an
    // attempt that fails. The error number depends on the platform and is left unchecked.
    server.Last()->Close();
    ASSERT_TRUE(reports.WaitCount(3));
    EXPECT_EQ(reports.Lines()[2].substr(0, 9), "status 2 ");
    EXPECT_EQ(service->GetConnectionState(), 0);

    // Leaving first: the drop that follows reports nothing.
    reports.Clear();
    ASSERT_TRUE(Join(true));
    ASSERT_TRUE(reports.WaitCount(2));
    const size_t drops = server.Drops();
    service->Disconnect();
    EXPECT_TRUE(WaitFor([&]() { return server.Drops() == drops + 1; })) << drops;
    ASSERT_TRUE(loop.Invoke([]() { return true; }));
    // Only the two lines of the join remain, so a drop the program asked for itself is not
    // reported as a loss.
    EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 2"}));
    EXPECT_TRUE(reports.AllOnMainThread());
}

TEST_P(ClassroomServiceTest, RoleAtTheTimeOutGivesOneStatusPerAttempt)
{
    // The server answers about when the wait ends, a little before or after
    // it: either the role or the time-out wins, never both.
    const int wait = 30;
    service->SetReplyTimeout(wait);
    // Counted in microseconds. The starting value is never used, as the loop stores a new delay
    // before each connection.
    auto delay = std::make_shared<std::atomic<int>>(wait);
    server.SetOnAuthentication([delay](const YMPProtocolPtr& protocol, const auto&) {
        std::this_thread::sleep_for(std::chrono::microseconds(delay->load()));
        ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER);
    });
    size_t connected = 0;
    // The remainder runs from 0 to 28, so the delay sweeps 26,000 to 33,000 us about seven times.
    // Step 16 gives 26,000 + 4,000 = 30,000 us, exactly the length of the wait.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        reports.Clear();
        // 26 to 33 ms, in steps of 250 us.
        *delay = 26000 + (attempt % 29) * 250;
        ASSERT_TRUE(Join(true)) << attempt;
        ASSERT_TRUE(reports.WaitCount(1)) << attempt;
        // Whatever else is queued arrives first.
        loop.Invoke([]() { return true; });
        std::vector<std::string> lines = reports.Lines();
        // The first line tells which side won. The whole list is then compared, so a time-out
        // after the role, or a role after the time-out, fails the test.
        if (lines[0] == "status 0 0 0")
        {
            ++connected;
            EXPECT_EQ(lines, (std::vector<std::string>{"status 0 0 0", "role 2"})) << attempt;
        }
        else
            EXPECT_EQ(lines, (std::vector<std::string>{"status 1 769 0"})) << attempt;
        service->Disconnect();
        server.Forget();
    }
    // Which outcome wins is the timing's; both show without load.
    ::testing::Test::RecordProperty("connected", static_cast<int>(connected));
    loop.Invoke([]() { return true; });
    EXPECT_TRUE(reports.AllOnMainThread());
}

TEST_P(ClassroomServiceTest, ReleasingTheServiceClosesItsConnection)
{
    StudentScript({"Eve", "Finn"});
    ASSERT_TRUE(Join(false));
    ASSERT_TRUE(reports.WaitCount(3));
    // The student and the class are held on purpose beyond the life of the service, to be used
    // after it has gone.
    YMPStudentPtr kept = Student(0);
    YMPClassroomPtr classroom;
    ASSERT_TRUE(service->GetClassroom(classroom));
    boost::weak_ptr<YMPManagementServiceImpl> weak = service;

    // A report queued behind a blocked main loop, then the service goes.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Occupies the main loop until the promise is fulfilled, so the reports caused by the three
    // messages below pile up instead of running.
    loop.Queue([released]() { released.wait(); });
    server.Last()->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPStudentAckMessage>());
    server.Last()->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPShutdownMsg>());
    ScriptedServer::SendClass(server.Last(), {"Gus"});
    // The completion of the cancelled reply timer may come behind the
    // blocker too: a fourth call, which does nothing.
    ASSERT_TRUE(WaitFor([&]() { return loop.Pending() >= 3; })) << loop.Pending();
    // Drops the fixture's reference while those reports are still queued. They run after the
    // release, find no service to report for, and leave the count at 3.
    service.reset();
    release.set_value();
    loop.Invoke([]() { return true; });

    // Checked after the barrier, when the queued calls have run and can no longer be holding a
    // reference.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(WaitFor([&]() { return server.Drops() == 1; }));
    // The class list outlives its service and selects nothing.
    EXPECT_FALSE(kept->Select());
    EXPECT_EQ(classroom->GetStudentCount(), 2u);
    EXPECT_EQ(reports.Count(), 3u);
    loop.Invoke([this]() { service.reset(); });
}

TEST_P(ClassroomServiceTest, HandlersMayCallTheServiceAndReleaseIt)
{
    StudentScript({"Kim", "Lou"});
    // The classroom handler picks and the status handler leaves: the service
    // lock is not held while they run.
    YMPManagementServiceImpl* raw = service.get();
    service->SetClassroomHandler([raw](int event, const boost::system::error_code&) {
        YMPClassroomPtr classroom;
        std::vector<YMPStudentPtr> students;
        if (event == YMP_CLASSROOM_CHOOSE && raw->GetClassroom(classroom))
        {
            classroom->GetStudents(students);
            // The last of the two students, whose id is 101, as the server's record confirms
            // below.
            students.back()->Select();
        }
        if (event == YMP_CLASSROOM_ACCEPTED)
            raw->Disconnect();
    });
    ASSERT_TRUE(Join(false));
    // The drop can come only after the whole chain: class offered, student picked from the
    // handler, choice accepted, Disconnect called from the handler.
    ASSERT_TRUE(WaitFor([&]() { return server.Drops() == 1; }));
    ASSERT_EQ(server.Choices().size(), 1u);
    EXPECT_EQ(server.Choices()[0]->GetStudent()->GetStudentID(), "101");
    EXPECT_EQ(service->GetConnectionState(), 0);

    // A handler that drops the program's last reference.
    auto held = std::make_shared<boost::shared_ptr<YMPManagementServiceImpl>>(service);
    boost::weak_ptr<YMPManagementServiceImpl> weak = service;
    // The service stores this handler and the handler holds the service, a cycle that ends when
    // the role arrives and the reference is reset.
    service->SetRoleHandler([held](int) { held->reset(); });
    // Removes the handler that picks and disconnects, so the coming drop is due to the release
    // alone.
    service->SetClassroomHandler(YMPManagementService::ClassroomHandler());
    ASSERT_TRUE(Join(false));
    // This may run before or after the role handler. Whichever reference goes last frees the
    // service, so both orders must end with the weak pointer expired.
    loop.Invoke([this]() { service.reset(); });
    EXPECT_TRUE(WaitFor([&]() { return weak.expired(); }));
    EXPECT_TRUE(WaitFor([&]() { return server.Drops() == 2; }));
}

TEST_P(ClassroomServiceTest, HundredRoundsLeaveNothingBehind)
{
    StudentScript({"Hal", "Ida", "Jo"});
    size_t threads = 0;
    size_t descriptors = 0;
    for (int round = 0; round < 100; ++round)
    {
        reports.Clear();
        ASSERT_TRUE(Join(false)) << round;
        ASSERT_TRUE(reports.WaitCount(3)) << round;
        // Rounds 0, 1 and 2 pick students 0, 1 and 2, then the cycle repeats.
        ASSERT_TRUE(Select(static_cast<size_t>(round % 3))) << round;
        ASSERT_TRUE(reports.WaitCount(4)) << round;
        EXPECT_EQ(reports.Lines()[3], "event 1 512") << round;
        service->Disconnect();
        ASSERT_TRUE(WaitFor([&]() { return server.Drops() == static_cast<size_t>(round + 1); })) << round;
        server.Forget();
        // The baseline is taken after one full round, so whatever is set up once on first use is
        // already counted, and the other 99 rounds must add nothing to it.
        if (round == 0)
        {
            threads = ThreadCount();
            descriptors = DescriptorCount();
        }
    }
    // Polled, since threads and sockets may take a moment to go after the last drop.
    EXPECT_TRUE(WaitFor([&]() { return ThreadCount() <= threads && DescriptorCount() <= descriptors; }));
    EXPECT_TRUE(reports.AllOnMainThread());
}
} // namespace

namespace
{
TEST(ClassroomServiceWaitTest, SilentServerIsGivenFiveSeconds)
{
    LogCapture log;
    MainLoop loop;
    ScriptedServer server(false);
    boost::shared_ptr<YMPManagementServiceImpl> service = MakeService(loop, false);
    Reports reports;
    reports.Watch(*service, loop.Id());
    service->SetDeviceInfo("Pad", "pad-1", mobileprotocol::DEVICE_IPAD, "17");
    // Taken before Connect, so the measured time includes the whole wait. SetReplyTimeout is not
    // called, which leaves the default in force.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(service->Connect("127.0.0.1", server.Port(), false, "Class", "code"));
    ASSERT_TRUE(WaitFor([&]() { return reports.Count() == 1; }, std::chrono::seconds(60)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    // The server did read the authentication, so the status comes from its silence and not from a
    // failed connection.
    EXPECT_EQ(server.Authentications(), 1u);
    EXPECT_EQ(reports.Lines(), std::vector<std::string>{"status 1 769 0"});
    EXPECT_EQ(log.Count("OnAuthenticationTimerMainThread: Timer expired"), 1u);
    loop.Invoke([&]() { service.reset(); });
}
} // namespace

namespace
{
// The role identity sent 4,999 ms after the server read the authentication,
// against the real 5 s wait: 200 attempts, 40 at a time (half over TCP, half
// over WebSocket) so the run takes five waits, not two hundred. Whichever
// wins, each attempt reports one status.
TEST(ClassroomServiceWaitTest, RoleAtTheRealTimeOutGivesOneStatusPerAttempt)
{
    constexpr int kAtOnce = 40;
    constexpr int kBatches = 5;
    LogCapture log;
    MainLoop loop;
    ScriptedServer tcp(false);
    ScriptedServer web(true);
    std::mutex lock;
    std::vector<std::thread> answers;
    // The time is fixed as soon as the authentication is read, and a separate thread sleeps until
    // then. Sleeping in the handler itself could delay the reading of other connections and shift
    // their due times.
    auto script = [&](const YMPProtocolPtr& protocol, const auto&) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(4999);
        // Both servers share this script and the list of threads, and the test thread reads the
        // list too.
        std::lock_guard<std::mutex> guard(lock);
        answers.emplace_back([protocol, due]() {
            std::this_thread::sleep_until(due);
            ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER);
        });
    };
    tcp.SetOnAuthentication(script);
    web.SetOnAuthentication(script);
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> services;
    std::vector<std::unique_ptr<Reports>> reports;
    for (int i = 0; i < kAtOnce; ++i)
    {
        services.push_back(MakeService(loop, i % 2 == 1));
        reports.push_back(std::make_unique<Reports>());
        reports.back()->Watch(*services.back(), loop.Id());
        services.back()->SetDeviceInfo("Pad", "pad-" + std::to_string(i), mobileprotocol::DEVICE_IPAD, "17");
    }
    size_t connected = 0;
    size_t timedOut = 0;
    for (int batch = 0; batch < kBatches; ++batch)
    {
        SCOPED_TRACE("batch " + std::to_string(batch));
        for (int i = 0; i < kAtOnce; ++i)
        {
            reports[i]->Clear();
            ScriptedServer& server = i % 2 == 1 ? web : tcp;
            ASSERT_TRUE(services[i]->Connect("127.0.0.1", server.Port(), true, "", "code")) << i;
        }
        for (int i = 0; i < kAtOnce; ++i)
            ASSERT_TRUE(WaitFor([&]() { return reports[i]->Count() >= 1; }, std::chrono::seconds(60))) << i;
        // Every answer has gone out, and whatever it brought has reached the
        // main loop, before the reports are read.
        std::vector<std::thread> sent;
        // A client may already have timed out while its answer is still to come, so a report from
        // each service is not enough: all 40 answering threads must exist before they are joined.
        ASSERT_TRUE(WaitFor([&]() {
            std::lock_guard<std::mutex> guard(lock);
            return answers.size() == size_t(kAtOnce);
        }, std::chrono::seconds(60)));
        {
            std::lock_guard<std::mutex> guard(lock);
            // Moves the threads out, so the joins run without the lock and the next batch starts
            // with an empty list.
            sent.swap(answers);
        }
        for (std::thread& answer : sent)
            answer.join();
        // A joined thread has sent its role, but the bytes may still be on their way. The pause
        // lets them reach the client, and the Invoke then lets the main loop finish what they
        // queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loop.Invoke([]() { return true; });
        for (int i = 0; i < kAtOnce; ++i)
        {
            const std::vector<std::string> lines = reports[i]->Lines();
            if (lines.front() == "status 0 0 0")
            {
                ++connected;
                EXPECT_EQ(lines, (std::vector<std::string>{"status 0 0 0", "role 2"})) << i;
            }
            else
            {
                ++timedOut;
                EXPECT_EQ(lines, std::vector<std::string>{"status 1 769 0"}) << i;
            }
            services[i]->Disconnect();
        }
        tcp.Forget();
        web.Forget();
    }
    // 40 * 5 = 200 attempts, each counted on exactly one side. The split between the two depends
    // on timing and is only recorded.
    EXPECT_EQ(connected + timedOut, size_t(kAtOnce * kBatches));
    ::testing::Test::RecordProperty("connected", static_cast<int>(connected));
    std::printf("role at 4999 ms: %zu connected, %zu timed out\n", connected, timedOut);
    for (auto& each : reports)
        EXPECT_TRUE(each->AllOnMainThread());
    // The services are released on the main loop while the loop, the servers and the report
    // watchers are still alive.
    loop.Invoke([&]() {
        services.clear();
        return true;
    });
}
} // namespace
