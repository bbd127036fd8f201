// The device side's own services against the classroom server in the host
// process: a student's management service picking itself from the active
// class over TCP and WebSocket, a hundred rounds of it, a class whose
// devices answer an assessment through their vote services, and pen input
// through a device's tablet service reaching the tablet device system, and
// a class of thirty tablets drawing at once while the teacher types.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "VoteDeviceTestSupport.h"
#include "VoteLayerTestSupport.h"
#include "YDKGlobals.h"
#include "YMPTabletMessages.h"
#include "YNDManagerProbe.h"
#include "YMPTabletService.h"
#include "YMPVoteService.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"

// A named namespace: the module test's files share one unity build.
namespace deviceside
{
using namespace ndtest;

constexpr uint32_t kNetworkVoteProduct = 0x01060001;

bool NoDevices()
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    return probe->GetDeviceCount(0, true) + probe->GetDeviceCount(1, true) + probe->GetDeviceCount(0, false) +
               probe->GetDeviceCount(1, false) ==
           0;
}


std::string Row(int32_t row)
{
    return std::to_string(row);
}

// The first names prefix0, prefix1, ... of a class of `count`.
std::vector<std::wstring> Numbered(const std::wstring& prefix, int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_wstring(i));
    return names;
}

// A class of students with these first names.
YDKPtr<YVMClass> MakeClassOf(const wchar_t* name, const wchar_t* code, const std::vector<std::wstring>& names)
{
    std::vector<const wchar_t*> firsts;
    for (const std::wstring& each : names)
        firsts.push_back(each.c_str());
    return MakeClass(name, false, code, firsts);
}

// A device's management service on the test's main loop, as a program makes
// it on its main thread, with the protocols it offers.
class DeviceServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(ManagerProbe(), nullptr);
        ASSERT_TRUE(Eventually(NoDevices));
    }
    void TearDown() override
    {
        for (auto& each : m_services)
            loop.Invoke([&] { each->Disconnect(); });
        loop.Invoke([&] { m_services.clear(); });
        EXPECT_TRUE(Eventually(NoDevices));
    }
    boost::shared_ptr<YMPManagementServiceImpl> Make(bool web, uint32_t protocols, clienttest::Reports& reports)
    {
        auto service = loop.Invoke([&] {
            boost::shared_ptr<YMPManagementService> made;
            EXPECT_TRUE(YMPServiceFactory().CreateManagementService(protocols, made, loop.Dispatcher(), web));
            return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
        });
        reports.Watch(*service, loop.Id());
        m_services.push_back(service);
        return service;
    }
    bool JoinClass(const boost::shared_ptr<YMPManagementServiceImpl>& service, bool web, const std::string& id,
                   const std::string& className, const std::string& code)
    {
        PaceJoin();
        const std::string port = std::to_string(Port(web ? 1 : 0));
        return loop.Invoke([&] {
            service->SetDeviceInfo(id, id, 1, "1");
            return service->Connect("127.0.0.1", port, false, className, code);
        });
    }
    // The class list the service received, as "name=id" in list order.
    std::vector<std::string> Listed(const boost::shared_ptr<YMPManagementServiceImpl>& service)
    {
        return loop.Invoke([&] {
            std::vector<std::string> listed;
            YMPClassroomPtr classroom;
            std::vector<YMPStudentPtr> students;
            if (service->GetClassroom(classroom) && classroom)
                classroom->GetStudents(students);
            for (const YMPStudentPtr& student : students)
            {
                std::string name;
                student->GetName(name);
                listed.push_back(name);
            }
            return listed;
        });
    }
    bool Pick(const boost::shared_ptr<YMPManagementServiceImpl>& service, int32_t row)
    {
        return loop.Invoke([&] {
            YMPClassroomPtr classroom;
            std::vector<YMPStudentPtr> students;
            if (!service->GetClassroom(classroom) || !classroom)
                return false;
            classroom->GetStudents(students);
            for (const YMPStudentPtr& student : students)
                if (student->SelectWithID(Row(row)))
                    return true;
            return false;
        });
    }
    static bool WaitLast(clienttest::Reports& reports, const std::string& line)
    {
        return Eventually([&] {
            const auto lines = reports.Lines();
            return !lines.empty() && lines.back() == line;
        });
    }

    clienttest::MainLoop loop;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_services;
};

TEST_F(DeviceServices, AStudentsServicePicksItselfFromTheActiveClassOverEitherTransport)
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVMClass> period = MakeClass(L"Service period", false, L"2468", {L"Ada", L"Bo", L"Cy"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    const int32_t ada = RowOf(period, L"Ada");
    const int32_t bo = RowOf(period, L"Bo");
    const int32_t cy = RowOf(period, L"Cy");
    for (bool web : {false, true})
    {
        SCOPED_TRACE(web ? "WebSocket" : "TCP");
        const std::string id = web ? "svc-web" : "svc-tcp";
        clienttest::Reports reports;
        auto service = Make(web, 1, reports);
        ASSERT_TRUE(JoinClass(service, web, id, "Service period", "2468"));
        ASSERT_TRUE(reports.WaitCount(3));
        EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0"}));
        // The server lists the class by first name, in its order.
        EXPECT_EQ(Listed(service), (std::vector<std::string>{"Ada", "Bo", "Cy"}));
        ASSERT_TRUE(Pick(service, web ? cy : bo));
        ASSERT_TRUE(WaitLast(reports, "event 1 512"));
        EXPECT_EQ(probe->GetClaimedStudent(id.c_str()), web ? cy : bo);
        EXPECT_EQ(AttendanceToday(period, web ? cy : bo), YVM_ATTENDANCE_PRESENT);
        EXPECT_TRUE(reports.AllOnMainThread());
    }
    EXPECT_EQ(probe->GetClaimCount(), 2u);

    // A third device asking for a taken student is refused and may pick
    // again.
    clienttest::Reports third;
    auto late = Make(false, 1, third);
    ASSERT_TRUE(JoinClass(late, false, "svc-late", "", "2468"));
    ASSERT_TRUE(third.WaitCount(3));
    ASSERT_TRUE(Pick(late, bo));
    // The refusal, then the class list offered again.
    ASSERT_TRUE(third.WaitCount(5));
    const std::vector<std::string> refused = third.Lines();
    EXPECT_EQ(std::vector<std::string>(refused.begin() + 3, refused.end()),
              (std::vector<std::string>{"event 2 1041", "event 0 1041"}));
    ASSERT_TRUE(Pick(late, ada));
    ASSERT_TRUE(WaitLast(third, "event 1 512"));
    EXPECT_EQ(probe->GetClaimCount(), 3u);

    // Leaving frees the student; a wrong class code is a failed connection
    // with the server's code, never a granted one.
    loop.Invoke([&] { late->Disconnect(); });
    EXPECT_TRUE(Eventually([&] { return probe->GetClaimCount() == 2; }));
    clienttest::Reports wrong;
    auto stranger = Make(true, 1, wrong);
    ASSERT_TRUE(JoinClass(stranger, true, "svc-wrong", "Service period", "1357"));
    ASSERT_TRUE(WaitLast(wrong, "status 1 1056 0"));
    EXPECT_EQ(wrong.Lines(), std::vector<std::string>{"status 1 1056 0"});
    EXPECT_EQ(probe->GetClaimCount(), 2u);
}

TEST_F(DeviceServices, AHundredRoundsOfOneStudentsServiceLeaveNothingBehind)
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVMClass> period = MakeClass(L"Round period", false, L"1122", {L"Dee", L"Eli", L"Fay"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    const std::vector<int32_t> rows = {RowOf(period, L"Dee"), RowOf(period, L"Eli"), RowOf(period, L"Fay")};
    // A hundred rounds over TCP, and thirty over WebSocket, each with one
    // service. The third round is the baseline: the first rounds may still
    // see the earlier connections' descriptors closing.
    for (bool web : {false, true})
    {
        clienttest::Reports reports;
        auto service = Make(web, 1, reports);
        std::pair<size_t, size_t> baseline;
        const int rounds = web ? 30 : 100;
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE((web ? "WebSocket round " : "TCP round ") + std::to_string(round));
            reports.Clear();
            ASSERT_TRUE(JoinClass(service, web, "rounds", "Round period", "1122"));
            ASSERT_TRUE(reports.WaitCount(3));
            const int32_t row = rows[size_t(round % 3)];
            ASSERT_TRUE(Pick(service, row));
            ASSERT_TRUE(WaitLast(reports, "event 1 512"));
            EXPECT_EQ(probe->GetClaimedStudent("rounds"), row);
            loop.Invoke([&] { service->Disconnect(); });
            ASSERT_TRUE(Eventually([&] { return NoDevices() && probe->GetClaimCount() == 0; }));
            // One status a round: none after the disconnect.
            EXPECT_EQ(reports.Lines(), (std::vector<std::string>{"status 0 0 0", "role 1", "event 0 0", "event 1 512"}));
            if (round == 2)
                baseline = {clienttest::ThreadCount(), clienttest::DescriptorCount()};
        }
        EXPECT_TRUE(Eventually([&] {
            return clienttest::ThreadCount() <= baseline.first && clienttest::DescriptorCount() <= baseline.second;
        })) << (web ? "WebSocket" : "TCP") << ": threads " << clienttest::ThreadCount() << " (" << baseline.first
            << "), descriptors " << clienttest::DescriptorCount() << " (" << baseline.second << ")";
    }
}

// ---- the vote service





// A student device's vote service: the events it was told of, on which
// thread.
struct VoteWatch
{
    std::mutex lock;
    std::vector<int> events;
    bool onMain = true;
    bool Has(int event)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

TEST_F(DeviceServices, AClassAnswersThroughItsVoteServices)
{
    constexpr int kStudents = 12;
    const uint32_t kChoiceId = 8101;
    const uint32_t kWordId = 8102;
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    const std::vector<std::wstring> names = Numbered(L"Voter", kStudents);
    YDKPtr<YVMClass> period = MakeClassOf(L"Voting service period", L"3579", names);
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    std::vector<int32_t> rows;
    for (const std::wstring& name : names)
        rows.push_back(RowOf(period, name));

    // Half over TCP, half over WebSocket, each offering all three protocols.
    std::vector<std::unique_ptr<clienttest::Reports>> reports;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
    std::vector<std::unique_ptr<VoteWatch>> watches;
    for (int i = 0; i < kStudents; ++i)
    {
        const bool web = i % 2 == 1;
        reports.push_back(std::make_unique<clienttest::Reports>());
        devices.push_back(Make(web, 7, *reports.back()));
        ASSERT_TRUE(JoinClass(devices.back(), web, "voter-" + std::to_string(i), "", "3579")) << i;
        ASSERT_TRUE(reports.back()->WaitCount(3)) << i;
        ASSERT_TRUE(Pick(devices.back(), rows[i])) << i;
        ASSERT_TRUE(WaitLast(*reports.back(), "event 1 512")) << i;
        watches.push_back(std::make_unique<VoteWatch>());
        VoteWatch* watch = watches.back().get();
        const std::thread::id main = loop.Id();
        ASSERT_TRUE(loop.Invoke([&] {
            boost::shared_ptr<YMPVoteService> vote;
            if (!devices.back()->GetVoteService(vote) || !vote)
                return false;
            vote->SetEventCallback([watch, main](int event) {
                std::lock_guard<std::mutex> guard(watch->lock);
                watch->events.push_back(event);
                watch->onMain = watch->onMain && std::this_thread::get_id() == main;
            });
            return true;
        })) << i;
    }
    std::vector<YDKPtr<YVDDevice>> handsets;
    ASSERT_TRUE(Eventually([&] {
        handsets.clear();
        for (const YDKPtr<YVDDevice>& device : votetest::DevicesOf(voteDevices))
            if (device->GetProductID() == kNetworkVoteProduct && device->IsAttached())
                handsets.push_back(device);
        return handsets.size() == size_t(kStudents);
    }));
    ResponseRecorder heard;
    for (const YDKPtr<YVDDevice>& handset : handsets)
        heard.Listen(votetest::SourceOf(handset));

    // The vote layer's master device starts a choice and a word question.
    YDKPtr<YVDAssessment> assessment;
    ASSERT_TRUE(factory->CreateAssessment(&assessment));
    assessment->SetOptions(0x403C00);
    assessment->AddQuestion(Question(factory, YVD_QUESTION_CHOICE_1, kChoiceId, {L"a", L"b", L"c", L"d"}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_2, kWordId, {}));
    YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
    ASSERT_TRUE(master->StartAssessment(assessment));
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(Eventually([&] { return watches[i]->Has(YMP_VOTE_EVENT_STARTED); })) << i;

    // Each student answers through the question walk, as a program does, and
    // submits.
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        const std::string word = "word" + std::to_string(i);
        const std::vector<std::string> answered = loop.Invoke([&] {
            std::vector<std::string> failures;
            boost::shared_ptr<YMPVoteService> vote;
            YMPVoteAssessmentPtr walk;
            if (!devices[i]->GetVoteService(vote) || !vote || !vote->GetAssessment(walk) || !walk)
                return std::vector<std::string>{"no assessment"};
            if (walk->GetQuestionCount() != 2)
                failures.push_back("count " + std::to_string(walk->GetQuestionCount()));
            YMPVoteQuestionPtr choice = walk->GetFirstUnansweredQuestion();
            if (!choice || choice->GetType() != 2 || !choice->SetVoterResponse(uint32_t(i % 4 + 1)))
                failures.push_back("choice");
            YMPVoteQuestionPtr text = walk->GetNextQuestion();
            if (!text || text->GetType() != 3 || !text->SetVoterResponse(std::vector<std::string>{word}))
                failures.push_back("word");
            if (!walk->IsSubmitEnabled() || !walk->SendSubmit())
                failures.push_back("submit");
            return failures;
        });
        EXPECT_EQ(answered, std::vector<std::string>{});
    }
    ASSERT_TRUE(Eventually([&] { return heard.All().size() >= size_t(3 * kStudents); })) << heard.All().size();

    std::map<int32_t, std::vector<Heard>> byStudent;
    for (const Heard& each : heard.All())
        byStudent[each.student].push_back(each);
    ASSERT_EQ(byStudent.size(), size_t(kStudents));
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<Heard>& got = byStudent[rows[i]];
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].question, int32_t(kChoiceId));
        EXPECT_EQ(got[0].response, 1 << (i % 4));
        EXPECT_EQ(got[1].question, int32_t(kWordId));
        EXPECT_EQ(got[1].texts, std::vector<std::wstring>{L"word" + std::to_wstring(i)});
        EXPECT_EQ(got[2].response, 0x10000);
    }

    ASSERT_TRUE(master->StopAssessment());
    for (int i = 0; i < kStudents; ++i)
    {
        EXPECT_TRUE(Eventually([&] { return watches[i]->Has(YMP_VOTE_EVENT_STOPPED); })) << i;
        std::lock_guard<std::mutex> guard(watches[i]->lock);
        EXPECT_TRUE(watches[i]->onMain) << i;
    }
    EXPECT_EQ(heard.All().size(), size_t(3 * kStudents));
    heard.StopAll();
    EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
}

// ---- the tablet service

struct PenSeen
{
    uint32_t code;
    uint32_t buttons;
    float x;
    float y;
    YTDDevice* device;
};

// The pen events a tablet of the tablet device system posts.
class PenEvents final : public votetest::HostedListener
{
public:
    PenEvents() : m_type(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET)) {}
    ~PenEvents() override { StopAll(); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const YOS_EVENT_RECORD* record = event->GetData();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YTD_GROUP_PEN || YOSEventCode(id) > YTD_PEN_MOVE ||
            record == nullptr || record->size < sizeof(YTD_TABLET_PEN_RECORD))
            return;
        const auto* pen = reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record);
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back({YOSEventCode(id), pen->buttons, pen->x, pen->y, pen->device});
    }
    std::vector<PenSeen> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    uint32_t m_type;
    std::mutex m_lock;
    std::vector<PenSeen> m_seen;
};

// The mobile tablet of the tablet device system with this name.
YDKPtr<YTDDevice> MobileTablet(const std::wstring& name)
{
    YDKPtr<YTDDeviceManager> tablets = Service<YTDDeviceManager>(IID_YTDDeviceManager);
    YDKPtr<YOSList> list;
    if (tablets.IsNull() || !tablets->GetDevices(&list) || list.IsNull())
        return YDKPtr<YTDDevice>();
    for (const YDKPtr<YTDDevice>& device : YDKInterfacesOf<YTDDevice>(list, IID_YTDDevice))
    {
        YDKPtr<YOSString> text;
        if (device->GetProductID() == YTD_PRODUCT_MOBILE && device->GetName(&text) && !text.IsNull() &&
            name == text->GetBuffer())
            return device;
    }
    return YDKPtr<YTDDevice>();
}

// The tablet device system, letting a tablet go, waits for its event host,
// whose listener may be waiting for the GTK thread: the test's last
// reference goes on a worker while this (the GTK) thread serves.
void LetGo(YDKPtr<YTDDevice>& tablet)
{
    EXPECT_TRUE(yoreltest::RunOnWorker([&] { tablet.Release(); }));
}

struct ModeWatch
{
    std::mutex lock;
    std::vector<int> modes;
    bool onMain = true;
    int Last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return modes.empty() ? -1 : modes.back();
    }
};

TEST_F(DeviceServices, PenInputThroughTheTabletServiceReachesTheTabletDeviceSystem)
{
    YDKPtr<YVMClass> period = MakeClass(L"Tablet period", false, L"4826", {L"Penny", L"Quill"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    int pass = 0;
    for (bool web : {false, true})
    {
        SCOPED_TRACE(web ? "WebSocket" : "TCP");
        const std::wstring student = web ? L"Quill" : L"Penny";
        clienttest::Reports reports;
        auto service = Make(web, 7, reports);
        ASSERT_TRUE(JoinClass(service, web, web ? "pen-web" : "pen-tcp", "", "4826"));
        ASSERT_TRUE(reports.WaitCount(3));
        ASSERT_TRUE(Pick(service, RowOf(period, student)));
        ASSERT_TRUE(WaitLast(reports, "event 1 512"));
        ModeWatch modes;
        const std::thread::id main = loop.Id();
        boost::shared_ptr<YMPTabletService> pad = loop.Invoke([&] {
            boost::shared_ptr<YMPTabletService> tablet;
            service->GetTabletService(tablet);
            if (tablet)
                tablet->SetInteractiveCallback([&modes, main](int mode, bool) {
                    std::lock_guard<std::mutex> guard(modes.lock);
                    modes.modes.push_back(mode);
                    modes.onMain = modes.onMain && std::this_thread::get_id() == main;
                });
            return tablet;
        });
        ASSERT_TRUE(pad);

        // The accepted student's device is a mobile tablet by the student's
        // name; until the tablet device system enables it, pen input is
        // refused.
        YDKPtr<YTDDevice> tablet;
        ASSERT_TRUE(Eventually([&] { return !(tablet = MobileTablet(student)).IsNull() && tablet->IsConnected(); }));
        PenEvents pens;
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(tablet->GetEventSource(&source));
        pens.Listen(source);
        const size_t refusals = LogCount("Input refused in mode 0 (mouse)");
        loop.Invoke([&] { pad->SendMouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT, 5, 5); });
        EXPECT_TRUE(Eventually([&] { return LogCount("Input refused in mode 0 (mouse)") > refusals; }));

        // Made interactive, the device is told so and its stroke arrives as
        // the tablet's pen down, move and up.
        ASSERT_TRUE(tablet->SetEnabled(1, 1, 0, 1));
        ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_DESKTOP_CONTROL; }));
        loop.Invoke([&] {
            pad->SendMouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT, 10, 20);
            pad->SendMouse(YMP_MOUSE_MOVE, YMP_MOUSE_LEFT, 30, 40);
            pad->SendMouse(YMP_MOUSE_UP, YMP_MOUSE_LEFT, 30, 40);
        });
        ASSERT_TRUE(Eventually([&] { return pens.All().size() >= 3; }));
        const std::vector<PenSeen> seen = pens.All();
        ASSERT_EQ(seen.size(), 3u);
        const uint32_t codes[] = {YTD_PEN_DOWN, YTD_PEN_MOVE, YTD_PEN_UP};
        const uint32_t buttons[] = {2, 2, 0};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(seen[i].code, codes[i]) << i;
            EXPECT_EQ(seen[i].buttons, buttons[i]) << i;
            EXPECT_EQ(seen[i].device, tablet.Get()) << i;
            EXPECT_TRUE(std::isfinite(seen[i].x) && std::isfinite(seen[i].y)) << i;
        }
        EXPECT_EQ(seen[1].x, seen[2].x);
        EXPECT_EQ(seen[1].y, seen[2].y);

        // Disabled again, the device hears it and its input stops.
        ASSERT_TRUE(tablet->SetEnabled(0, 0, 0, 1));
        ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_OFF; }));
        loop.Invoke([&] { pad->SendMouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT, 10, 20); });
        loop.Invoke([&] { service->Disconnect(); });
        // The tablet device system keeps the tablet, no longer connected.
        EXPECT_TRUE(Eventually([&] { return tablet->IsConnected() == 0; }));
        EXPECT_EQ(pens.All().size(), 3u);
        pens.StopAll();
        LetGo(tablet);
        std::lock_guard<std::mutex> guard(modes.lock);
        EXPECT_TRUE(modes.onMain);
        ++pass;
    }
    EXPECT_EQ(pass, 2);
}

// The suite of its own: it draws for ten seconds.
class ClassroomTablets : public DeviceServices
{
protected:
    // The server's log of the tablets' mode changes.
    static std::string ModeChanges()
    {
        std::string lines;
        for (const std::string& text : LogTexts())
            if (text.find("Enabled=") != std::string::npos || text.find("Interactive State") != std::string::npos ||
                text.find("StartNativeCollaborate") != std::string::npos)
                lines += text + "\n";
        return lines;
    }
    // The interactive mode the device was last told.
    int ModeOf(const boost::shared_ptr<YMPTabletService>& pad)
    {
        return loop.Invoke([&] {
            int mode = -1;
            bool keyboard = false;
            pad->GetInteractiveState(mode, keyboard);
            return mode;
        });
    }
};

TEST_F(ClassroomTablets, ThirtyDevicesDrawAtOnceAndTheTeachersLineArrivesIntact)
{
    constexpr int kDevices = 30;
    constexpr int kMessages = 500;          // 50 a second for 10 s
    constexpr uint32_t kCollaborating = 0x04; // the flag of a pad taking part in a collaboration
    const std::string line = "The whole class draws; this line still arrives intact.";

    FocusedEntry typing(600);
    ASSERT_TRUE(typing.ready);
    auto typed = [&] { return typing.Text(); };

    const std::vector<std::wstring> names = Numbered(L"Drawer", kDevices);
    YDKPtr<YVMClass> period = MakeClassOf(L"Drawing period", L"5150", names);
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));

    // The teacher's device, switched to desktop control as the tablet device
    // system does (which waits for this, the GTK, thread meanwhile).
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    clienttest::Reports teacherReports;
    auto teacher = Make(false, 7, teacherReports);
    PaceJoin();
    const std::string port = std::to_string(Port(0));
    ASSERT_TRUE(loop.Invoke([&] {
        teacher->SetDeviceInfo("load-teacher", "load-teacher", 1, "1");
        return teacher->Connect("127.0.0.1", port, true, "", TeacherCode());
    }));
    boost::shared_ptr<YMPTabletService> teacherPad;
    ASSERT_TRUE(Eventually([&] {
        teacherPad = loop.Invoke([&] {
            boost::shared_ptr<YMPTabletService> tablet;
            teacher->GetTabletService(tablet);
            return tablet;
        });
        return teacherPad && probe->GetRefusedKeys("load-teacher") == 0;
    }));
    bool switched = false;
    ASSERT_TRUE(yoreltest::RunOnWorker(
        [&] { switched = probe->SetTabletEnabled("load-teacher", 1, 1, 0, YTD_ENABLE_INTERACTIVE); }));
    ASSERT_TRUE(switched);
    ASSERT_TRUE(Eventually([&] { return ModeOf(teacherPad) == YMP_MODE_DESKTOP_CONTROL; }));

    // Thirty students, half over TCP and half over WebSocket, each a mobile
    // tablet collaborating (mode 4).
    std::vector<std::unique_ptr<clienttest::Reports>> reports;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
    std::vector<boost::shared_ptr<YMPTabletService>> pads;
    std::vector<YDKPtr<YTDDevice>> tablets;
    std::vector<std::unique_ptr<PenEvents>> pens;
    for (int i = 0; i < kDevices; ++i)
    {
        SCOPED_TRACE(i);
        const bool web = i % 2 == 1;
        reports.push_back(std::make_unique<clienttest::Reports>());
        devices.push_back(Make(web, 7, *reports.back()));
        ASSERT_TRUE(JoinClass(devices.back(), web, "drawer-" + std::to_string(i), "", "5150"));
        ASSERT_TRUE(reports.back()->WaitCount(3));
        ASSERT_TRUE(Pick(devices.back(), RowOf(period, names[i])));
        ASSERT_TRUE(WaitLast(*reports.back(), "event 1 512"));
        pads.push_back(loop.Invoke([&] {
            boost::shared_ptr<YMPTabletService> tablet;
            devices.back()->GetTabletService(tablet);
            return tablet;
        }));
        ASSERT_TRUE(pads.back());
        YDKPtr<YTDDevice> tablet;
        ASSERT_TRUE(Eventually([&] { return !(tablet = MobileTablet(names[i])).IsNull() && tablet->IsConnected(); }));
        tablets.push_back(tablet);
        pens.push_back(std::make_unique<PenEvents>());
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(tablet->GetEventSource(&source));
        pens.back()->Listen(source);
        if (i == 0)
        {
            // The tablet device hands a lesson window's document on to the
            // network tablet: with the flag the device may change it.
            EXPECT_EQ(tablet->SupportsDocumentSync(), 1u);
            EXPECT_EQ(tablet->SetDocumentSync(nullptr, nullptr, 1), 1u);
            EXPECT_EQ(tablet->GetDocumentSyncState(), 1u);
            EXPECT_EQ(tablet->SetDocumentSync(nullptr, nullptr, 0), 1u);
            EXPECT_EQ(tablet->GetDocumentSyncState(), 0u);
        }
        ASSERT_TRUE(tablet->SetEnabled(1, 0, 1, kCollaborating));
    }
    for (int i = 0; i < kDevices; ++i)
        ASSERT_TRUE(Eventually([&] { return ModeOf(pads[i]) == YMP_MODE_COLLABORATE_NATIVE; }))
            << i << ", the server's mode changes:\n" << ModeChanges();

    // Every 20 ms each device sends its next position: a stroke of 500
    // points whose place tells the device and the point. Halfway the
    // teacher types.
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kMessages; ++k)
    {
        // This thread is the GTK thread: it serves the main loop meanwhile.
        const auto next = start + std::chrono::milliseconds(20 * k);
        while (std::chrono::steady_clock::now() < next)
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int type = k == 0 ? YMP_MOUSE_DOWN : k == kMessages - 1 ? YMP_MOUSE_UP : YMP_MOUSE_MOVE;
        loop.Invoke([&] {
            for (int i = 0; i < kDevices; ++i)
                pads[i]->SendMouse(type, YMP_MOUSE_LEFT, 100 + k, 10 + 20 * i + k % 7);
            if (k == kMessages / 2)
                teacherPad->SendKey(line);
        });
    }
    for (int i = 0; i < kDevices; ++i)
        EXPECT_TRUE(Eventually([&] { return pens[i]->All().size() >= size_t(kMessages); }))
            << i << ": " << pens[i]->All().size();
    EXPECT_TRUE(Eventually([&] { return typed() == line; })) << typed();
    yoreltest::PumpFor(std::chrono::milliseconds(300));

    // Each device's stroke whole and in order, on its own tablet.
    for (int i = 0; i < kDevices; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<PenSeen> seen = pens[i]->All();
        ASSERT_EQ(seen.size(), size_t(kMessages));
        for (int k = 0; k < kMessages; ++k)
        {
            const uint32_t code = k == 0 ? YTD_PEN_DOWN : k == kMessages - 1 ? YTD_PEN_UP : YTD_PEN_MOVE;
            ASSERT_EQ(seen[k].code, code) << k;
            ASSERT_EQ(seen[k].device, tablets[i].Get()) << k;
            ASSERT_EQ(seen[k].x, float(100 + k)) << k;
            ASSERT_EQ(seen[k].y, float(10 + 20 * i + k % 7)) << k;
        }
    }
    EXPECT_EQ(typed(), line);
    EXPECT_EQ(probe->GetRefusedKeys("load-teacher"), 0);

    for (auto& each : pens)
        each->StopAll();
    for (YDKPtr<YTDDevice>& tablet : tablets)
    {
        tablet->SetEnabled(0, 0, 0, kCollaborating);
        LetGo(tablet);
    }
}
} // namespace deviceside
