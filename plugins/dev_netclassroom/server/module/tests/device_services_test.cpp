// The device side's own services against the classroom server in the host
// process: a student's management service picking itself from the active
// class over TCP and WebSocket, a hundred rounds of it, a class whose
// devices answer an assessment through their vote services, and pen input
// through a device's tablet service reaching the tablet device system;
// apart, thirty tablets drawing for ten seconds while the teacher types.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <set>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "DeviceJoinSupport.h"
#include "DeviceSideSupport.h"
#include "MediaTestSupport.h"
#include "MenuTestSupport.h"
#include "ModuleTestSupport.h"
#include "PenEventsSupport.h"
#include "VoteDeviceTestSupport.h"
#include "VoteLayerTestSupport.h"
#include "WindowTestSupport.h"
#include "YDKGlobals.h"
#include "YNDManagerProbe.h"
#include "YMPTabletFrame.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YMPVoteService.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"
#include "YMSColorConvert.h"
#include "yws/YWSWindowSystem.h"

// A named namespace: the module test's files share one unity build.
namespace deviceside
{
using namespace ndtest;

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
        ExpectBackTo(baseline, web ? "WebSocket: " : "TCP: ");
    }
}

// ---- the vote service

TEST_F(DeviceServices, AClassAnswersThroughItsVoteServices)
{
    constexpr int kStudents = 12;
    const uint32_t kChoiceId = 8101;
    const uint32_t kWordId = 8102;
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    const NamedClass voters = ActiveClassOf(L"Voting service period", L"3579", L"Voter", kStudents);
    ASSERT_EQ(voters.rows.size(), size_t(kStudents));
    const std::vector<int32_t>& rows = voters.rows;

    // Half over TCP, half over WebSocket, each offering all three protocols.
    std::vector<std::unique_ptr<clienttest::Reports>> reports;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
    std::vector<std::unique_ptr<VoteWatch>> watches;
    for (int i = 0; i < kStudents; ++i)
    {
        const bool web = i % 2 == 1;
        reports.push_back(std::make_unique<clienttest::Reports>());
        devices.push_back(Make(web, 7, *reports.back()));
        ASSERT_TRUE(JoinAndPick(devices.back(), web, "voter-" + std::to_string(i), "3579", rows[i], *reports.back()))
            << i;
        watches.push_back(std::make_unique<VoteWatch>());
        ASSERT_TRUE(devicejoin::WatchVotes(loop, devices.back(), *watches.back())) << i;
    }
    ResponseRecorder heard;
    ASSERT_TRUE(ListenToNetworkHandsets(voteDevices, size_t(kStudents), heard));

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
        ASSERT_TRUE(JoinAndPick(service, web, web ? "pen-web" : "pen-tcp", "4826", RowOf(period, student), reports));
        ModeWatch modes;
        boost::shared_ptr<YMPTabletService> pad = TabletOf(service, modes);
        ASSERT_TRUE(pad);

        // The accepted student's device is a mobile tablet by the student's
        // name; until the tablet device system enables it, pen input is
        // refused.
        PenEvents pens;
        YDKPtr<YTDDevice> tablet = ConnectedTablet(student, pens);
        ASSERT_FALSE(tablet.IsNull());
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
        std::vector<YDKPtr<YTDDevice>> held{tablet};
        tablet.Release();
        LetGoOfTablets(held);
        std::lock_guard<std::mutex> guard(modes.lock);
        EXPECT_TRUE(modes.onMain);
        ++pass;
    }
    EXPECT_EQ(pass, 2);
}

// ---- key, command and pen input by mode

// A student's device in desktop control types into the host's focused entry
// and presses tools and launches; in collaborate mode its keys and launches
// are refused while its pen and tools still reach the tablet.
TEST_F(DeviceServices, KeysCommandsAndPenFromAStudentsDeviceFollowItsMode)
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVMClass> period = MakeClass(L"Input period", false, L"5173", {L"Kit", L"Lux"});
    ASSERT_FALSE(period.IsNull());
    ASSERT_TRUE(Activate(period));
    FocusedEntry entry;
    ASSERT_TRUE(entry.Focus());
    for (bool web : {false, true})
    {
        SCOPED_TRACE(web ? "WebSocket" : "TCP");
        const std::wstring student = web ? L"Lux" : L"Kit";
        const std::string id = web ? "keys-web" : "keys-tcp";
        clienttest::Reports reports;
        auto service = Make(web, 7, reports);
        ASSERT_TRUE(JoinAndPick(service, web, id, "5173", RowOf(period, student), reports));
        ModeWatch modes;
        boost::shared_ptr<YMPTabletService> pad = TabletOf(service, modes);
        ASSERT_TRUE(pad);
        PenEvents pens;
        YDKPtr<YTDDevice> tablet = ConnectedTablet(student, pens);
        ASSERT_FALSE(tablet.IsNull());
        entry.Clear();

        // Desktop control comes with the keyboard: the text is typed, and a
        // tool command presses its button.
        ASSERT_TRUE(tablet->SetEnabled(1, 1, 0, 1));
        ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_DESKTOP_CONTROL; }));
        EXPECT_TRUE(modes.Keyboard());
        const std::string typed = web ? "web words" : "tcp words";
        loop.Invoke([&] { pad->SendKey(typed); });
        EXPECT_TRUE(Eventually([&] { return entry.Text() == typed; })) << entry.Text();
        yoreltest::SaveScreenOf(web ? "netclassroom-device-typing-web.png" : "netclassroom-device-typing-tcp.png",
                                entry.Window());
        loop.Invoke([&] { pad->SendCommand(3); });
        ASSERT_TRUE(Eventually([&] { return pens.Buttons().size() == 1; }));
        EXPECT_EQ(pens.Buttons()[0].buttons, 2u);
        EXPECT_EQ(pens.Buttons()[0].device, tablet.Get());

        // Collaborate mode: no keyboard; a key and a launch are refused, a
        // tool and the pen go through.
        ASSERT_TRUE(tablet->SetEnabled(1, 0, 0, 1));
        ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_COLLABORATE_NATIVE; }));
        EXPECT_FALSE(modes.Keyboard());
        const int64_t refused = probe->GetRefusedKeys(id.c_str());
        ASSERT_GE(refused, 0);
        loop.Invoke([&] {
            pad->SendKey("nope");
            pad->SendCommand(10);
            pad->SendCommand(2);
            pad->SendMouse(YMP_MOUSE_DOWN, YMP_MOUSE_LEFT, 10, 20);
            pad->SendMouse(YMP_MOUSE_MOVE, YMP_MOUSE_LEFT, 30, 40);
            pad->SendMouse(YMP_MOUSE_UP, YMP_MOUSE_LEFT, 30, 40);
        });
        EXPECT_TRUE(Eventually([&] { return probe->GetRefusedKeys(id.c_str()) == refused + 1; }));
        ASSERT_TRUE(Eventually([&] { return pens.All().size() >= 3 && pens.Buttons().size() >= 2; }));
        // Messages of one connection arrive in order: the launch before the
        // tool was dropped.
        const std::vector<PenSeen> buttons = pens.Buttons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[1].buttons, 1u);
        const std::vector<PenSeen> seen = pens.All();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].code, YTD_PEN_DOWN);
        EXPECT_EQ(seen[1].code, YTD_PEN_MOVE);
        EXPECT_EQ(seen[2].code, YTD_PEN_UP);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(entry.Text(), typed);
        // No lesson was shared: the device holds no activity file.
        EXPECT_FALSE(loop.Invoke([&] { return pad->GetActivityFile(); }));

        ASSERT_TRUE(tablet->SetEnabled(0, 0, 0, 1));
        ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_OFF; }));
        loop.Invoke([&] { service->Disconnect(); });
        EXPECT_TRUE(Eventually([&] { return tablet->IsConnected() == 0; }));
        pens.StopAll();
        std::vector<YDKPtr<YTDDevice>> held{tablet};
        tablet.Release();
        LetGoOfTablets(held);
        std::lock_guard<std::mutex> guard(modes.lock);
        EXPECT_TRUE(modes.onMain);
    }
}

// ---- reconnecting during an assessment

// Five students leave halfway and join again with the same services: their
// new vote services show the answers they gave from the resumed definition,
// and they finish with the same totals as the rest.
TEST_F(DeviceServices, StudentsWhoReconnectSeeTheirAnswersAndFinish)
{
    constexpr int kStudents = 10;
    const uint32_t ids[] = {8201, 8202, 8203};
    const std::set<int> leaving = {0, 1, 2, 5, 6};
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    const NamedClass backs = ActiveClassOf(L"Reconnect period", L"6240", L"Back", kStudents);
    ASSERT_EQ(backs.rows.size(), size_t(kStudents));
    const std::vector<int32_t>& rows = backs.rows;

    std::vector<std::unique_ptr<clienttest::Reports>> reports;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
    auto deviceId = [](int i) { return "back-" + std::to_string(i); };
    for (int i = 0; i < kStudents; ++i)
    {
        reports.push_back(std::make_unique<clienttest::Reports>());
        devices.push_back(Make(i % 2 == 1, 7, *reports.back()));
        ASSERT_TRUE(JoinAndPick(devices.back(), i % 2 == 1, deviceId(i), "6240", rows[i], *reports.back())) << i;
    }
    ResponseRecorder heard;
    ASSERT_TRUE(ListenToNetworkHandsets(voteDevices, size_t(kStudents), heard));

    YDKPtr<YVDAssessment> assessment;
    ASSERT_TRUE(factory->CreateAssessment(&assessment));
    assessment->SetOptions(0x403C00);
    assessment->AddQuestion(Question(factory, YVD_QUESTION_CHOICE_1, ids[0], {L"a", L"b", L"c", L"d"}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_2, ids[1], {}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_CHOICE_1, ids[2], {L"a", L"b", L"c"}));
    YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
    ASSERT_TRUE(master->StartAssessment(assessment));

    // The assessment of a device's current vote service, once it has three
    // questions.
    auto walkOf = [&](int i) { return AssessmentOf(loop, devices[i], 3); };
    // Everyone answers the first two questions.
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        YMPVoteAssessmentPtr walk = walkOf(i);
        ASSERT_TRUE(walk);
        EXPECT_TRUE(loop.Invoke([&] {
            YMPVoteQuestionPtr choice = walk->GetFirstUnansweredQuestion();
            YMPVoteQuestionPtr text = walk->GetNextQuestion();
            return choice && choice->SetVoterResponse(uint32_t(i % 4 + 1)) && text &&
                   text->SetVoterResponse(std::vector<std::string>{"back" + std::to_string(i)});
        }));
    }
    auto countOf = [&](int32_t row) {
        size_t count = 0;
        for (const Heard& each : heard.All())
            count += each.student == row;
        return count;
    };
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(Eventually([&] { return countOf(rows[i]) == 2; })) << i;

    // Five leave and come back with the same services.
    for (int i : leaving)
        loop.Invoke([&] { devices[i]->Disconnect(); });
    ASSERT_TRUE(Eventually([&] { return StudentDevices() == uint32_t(kStudents - int(leaving.size())); }));
    for (int i : leaving)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(JoinAndPick(devices[i], i % 2 == 1, deviceId(i), "6240", rows[i], *reports[i]));
        YMPVoteAssessmentPtr walk = walkOf(i);
        ASSERT_TRUE(walk);
        const std::vector<std::string> resumed = loop.Invoke([&] {
            std::vector<std::string> failures;
            YMPVoteQuestionPtr first = walk->GetFirstUnansweredQuestion();
            uint32_t choice = 0;
            std::vector<std::string> texts;
            // The first unanswered is the third; back to the first two.
            if (!first)
                failures.push_back("first unanswered");
            YMPVoteQuestionPtr second = walk->GetPreviousQuestion();
            YMPVoteQuestionPtr one = walk->GetPreviousQuestion();
            if (!second || !second->HasVoterResponse() || !second->GetVoterResponse(texts) ||
                texts != std::vector<std::string>{"back" + std::to_string(i)})
                failures.push_back("word");
            if (!one || !one->HasVoterResponse() || !one->GetVoterResponse(choice) || choice != uint32_t(i % 4 + 1))
                failures.push_back("choice " + std::to_string(choice));
            if (first && first->HasVoterResponse())
                failures.push_back("third answered");
            return failures;
        });
        EXPECT_EQ(resumed, std::vector<std::string>{});
    }

    // Everyone answers the third and submits.
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        YMPVoteAssessmentPtr walk = walkOf(i);
        ASSERT_TRUE(walk);
        EXPECT_TRUE(loop.Invoke([&] {
            YMPVoteQuestionPtr third = walk->GetFirstUnansweredQuestion();
            return third && third->SetVoterResponse(uint32_t(i % 3 + 1)) &&
                   walk->IsSubmitEnabled() && walk->SendSubmit();
        }));
    }
    ASSERT_TRUE(Eventually([&] { return heard.All().size() >= size_t(4 * kStudents); })) << heard.All().size();
    std::map<int32_t, std::vector<Heard>> byStudent;
    for (const Heard& each : heard.All())
        byStudent[each.student].push_back(each);
    ASSERT_EQ(byStudent.size(), size_t(kStudents));
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<Heard>& got = byStudent[rows[i]];
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].question, int32_t(ids[0]));
        EXPECT_EQ(got[0].response, 1 << (i % 4));
        EXPECT_EQ(got[1].texts, std::vector<std::wstring>{L"back" + std::to_wstring(i)});
        EXPECT_EQ(got[2].question, int32_t(ids[2]));
        EXPECT_EQ(got[2].response, 1 << (i % 3));
        EXPECT_EQ(got[3].response, 0x10000);
    }
    ASSERT_TRUE(master->StopAssessment());
    heard.StopAll();
}

// ---- the teacher's screen, decoded on the device

using devicejoin::FramesSeen;

// The teacher's device in desktop control streams the host's screen while a
// window moves and changes colour on it: every frame asked for after the
// screen settled decodes within 30 dB of the host's own capture, over either
// transport, and the statistics are kept.
TEST_F(DeviceServices, TheTeachersDeviceDecodesTheHostsChangingScreen)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drawing");
    gtk_widget_set_size_request(window, 240, 160);
    gtk_window_move(GTK_WINDOW(window), 40, 40);
    gtk_widget_show_all(window);
    ASSERT_TRUE(Eventually([&] { return gtk_widget_get_mapped(window) != FALSE; }));
    const GdkColor colours[] = {{0, 0xFFFF, 0, 0}, {0, 0, 0xC000, 0}, {0, 0x2000, 0x4000, 0xFFFF}, {0, 0xFFFF, 0xFFFF, 0}};
    // The screen has settled once two captures a moment apart agree.
    auto settle = [&](std::vector<uint8_t>& y, int& w, int& h) {
        std::vector<uint8_t> before;
        return Eventually([&] {
            gdk_display_sync(gdk_display_get_default());
            yoreltest::PumpFor(std::chrono::milliseconds(30));
            before.swap(y);
            return HostLuma(y, w, h) && y == before;
        });
    };
    for (bool web : {false, true})
    {
        SCOPED_TRACE(web ? "WebSocket" : "TCP");
        clienttest::Reports reports;
        auto teacher = Make(web, 1 | 4, reports);
        ASSERT_TRUE(devicejoin::Connect(loop, teacher, web, web ? "frames-web" : "frames-tcp", true, "", TeacherCode()));
        ASSERT_TRUE(WaitLast(reports, "role 2"));
        const boost::shared_ptr<YMPTabletService> tablet = devicejoin::TabletInDesktopControl(loop, teacher);
        ASSERT_TRUE(tablet) << "the teacher's tablet is not in desktop control";
        auto seen = std::make_shared<FramesSeen>();
        // While streaming, each decoded frame asks for the next one.
        auto streaming = std::make_shared<std::atomic<bool>>(false);
        boost::weak_ptr<YMPTabletService> weak = tablet;
        loop.Invoke([&] {
            tablet->SetFrameCallback([seen, streaming, weak](boost::shared_ptr<YMPTabletFrame> frame) {
                seen->Copy(*frame);
                if (boost::shared_ptr<YMPTabletService> self = weak.lock(); self && streaming->load())
                    self->RequestFrameBuffer();
            });
            return true;
        });
        auto nextFrame = [&] { return AskForAFrame(loop, tablet, [&] { return seen->Count(); }); };

        std::vector<uint8_t> previous;
        for (size_t step = 0; step < 4; ++step)
        {
            SCOPED_TRACE("step " + std::to_string(step));
            gtk_widget_modify_bg(window, GTK_STATE_NORMAL, &colours[step]);
            gtk_window_move(GTK_WINDOW(window), 40 + int(step) * 90, 40 + int(step) * 50);
            std::vector<uint8_t> y;
            int w = 0, h = 0;
            ASSERT_TRUE(settle(y, w, h));
            ASSERT_TRUE(nextFrame());
            std::lock_guard<std::mutex> guard(seen->lock);
            ASSERT_EQ(seen->width, uint32_t(w));
            ASSERT_EQ(seen->height, uint32_t(h));
            ASSERT_EQ(seen->luma.size(), y.size());
            const double psnr = mediatest::LumaPsnr(seen->luma.data(), w, y.data(), w, w, h);
            EXPECT_GE(psnr, 30.0);
            // A frame of the screen before the change would not pass.
            if (!previous.empty())
            {
                EXPECT_LT(mediatest::LumaPsnr(seen->luma.data(), w, previous.data(), w, w, h), 30.0);
            }
            std::printf("%s step %zu: %.1f dB\n", web ? "WebSocket" : "TCP", step, psnr);
            previous = y;
            if (step == 3)
                SaveLuma(web ? "netclassroom-device-decoded-web.png" : "netclassroom-device-decoded-tcp.png",
                         seen->luma, w, h);
        }
        yoreltest::SaveScreenOf(web ? "netclassroom-device-frames-web.png" : "netclassroom-device-frames-tcp.png",
                                    window, 120);

        // Streaming as fast as it can while the window moves, for two
        // seconds or, on a loaded machine, until more than ten frames came:
        // the frames keep coming, and the statistics say how fast.
        const int before = seen->Count();
        streaming->store(true);
        ASSERT_TRUE(nextFrame());
        const auto start = std::chrono::steady_clock::now();
        for (int move = 0; move < 10 || (seen->Count() - before <= 10 && move < 300); ++move)
        {
            gtk_window_move(GTK_WINDOW(window), 40 + (move % 5) * 70, 300 - (move % 4) * 40);
            yoreltest::PumpFor(std::chrono::milliseconds(200));
        }
        streaming->store(false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int streamed = seen->Count() - before;
        EXPECT_GT(streamed, 10);
        const auto stats = loop.Invoke([&] {
            return std::vector<YMP_TABLET_STATS>{tablet->GetLatencyStats(), tablet->GetDecodeTimeStats(),
                                                 tablet->GetFrameRateStats(), tablet->GetFrameSizeStats()};
        });
        std::printf("%s: %d frames in %.2f s (%.1f a second); latency %.1f ms (max %.1f), decode %.1f ms, rate %.1f, "
                    "size %.0f bytes\n",
                    web ? "WebSocket" : "TCP", streamed, seconds, streamed / seconds, stats[0].Average,
                    stats[0].Maximum, stats[1].Average, stats[2].Average, stats[3].Average);
        EXPECT_GT(stats[0].Average, 0.0);
        EXPECT_GT(stats[1].Average, 0.0);
        loop.Invoke([&] { teacher->Disconnect(); });
        ASSERT_TRUE(Eventually(NoDevices));
    }
    gtk_widget_destroy(window);
}

// ---- a class drawing at once

// Thirty students' devices in collaborate mode, half over TCP and half over
// WebSocket, draw a stroke each with their messages interleaved: every
// tablet of the tablet device system posts its own stroke, whole and in
// order, at the points its device sent.
TEST_F(DeviceServices, ThirtyStudentsDrawAtOnceInCollaborateMode)
{
    constexpr int kStudents = 30;
    constexpr int kPoints = 20;
    const NamedClass drawers = ActiveClassOf(L"Drawing period", L"7391", L"Drawer", kStudents);
    ASSERT_EQ(drawers.rows.size(), size_t(kStudents));
    const std::vector<std::wstring>& names = drawers.names;

    std::vector<std::unique_ptr<clienttest::Reports>> reports;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
    std::vector<boost::shared_ptr<YMPTabletService>> pads;
    std::vector<std::unique_ptr<ModeWatch>> modes;
    std::vector<YDKPtr<YTDDevice>> tablets;
    std::vector<std::unique_ptr<PenEvents>> pens;
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        const bool web = i % 2 == 1;
        reports.push_back(std::make_unique<clienttest::Reports>());
        devices.push_back(Make(web, 7, *reports.back()));
        ASSERT_TRUE(JoinAndPick(devices.back(), web, "drawer-" + std::to_string(i), "7391", drawers.rows[i],
                                *reports.back()));
        modes.push_back(std::make_unique<ModeWatch>());
        pads.push_back(TabletOf(devices.back(), *modes.back()));
        ASSERT_TRUE(pads.back());
        pens.push_back(std::make_unique<PenEvents>());
        tablets.push_back(ConnectedTablet(names[i], *pens.back()));
        ASSERT_FALSE(tablets.back().IsNull());
    }
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(tablets[i]->SetEnabled(1, 0, 0, 1)) << i;
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(Eventually([&] { return modes[i]->Last() == YMP_MODE_COLLABORATE_NATIVE; })) << i;

    // Point k of every stroke goes out before point k + 1 of any.
    loop.Invoke([&] {
        for (int k = 0; k < kPoints; ++k)
            for (int i = 0; i < kStudents; ++i)
                pads[i]->SendMouse(k == 0 ? YMP_MOUSE_DOWN : k + 1 == kPoints ? YMP_MOUSE_UP : YMP_MOUSE_MOVE,
                                   YMP_MOUSE_LEFT, 10 + 5 * k, 10 + 20 * i);
        return true;
    });
    for (int i = 0; i < kStudents; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Eventually([&] { return pens[i]->All().size() >= size_t(kPoints); }));
        const std::vector<PenSeen> seen = pens[i]->All();
        ASSERT_EQ(seen.size(), size_t(kPoints));
        for (int k = 0; k < kPoints; ++k)
        {
            const uint32_t code = k == 0 ? YTD_PEN_DOWN : k + 1 == kPoints ? YTD_PEN_UP : YTD_PEN_MOVE;
            EXPECT_EQ(seen[k].code, code) << k;
            EXPECT_EQ(seen[k].device, tablets[i].Get()) << k;
            EXPECT_EQ(seen[k].x, float(10 + 5 * k)) << k;
            EXPECT_EQ(seen[k].y, float(10 + 20 * i)) << k;
        }
    }
    EXPECT_EQ(StudentDevices(), uint32_t(kStudents));

    // The collaboration ends and the class leaves.
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(tablets[i]->SetEnabled(0, 0, 0, 1)) << i;
    for (int i = 0; i < kStudents; ++i)
        EXPECT_TRUE(Eventually([&] { return modes[i]->Last() == YMP_MODE_OFF; })) << i;
    for (int i = 0; i < kStudents; ++i)
    {
        loop.Invoke([&] { devices[i]->Disconnect(); });
        pens[i]->StopAll();
        std::lock_guard<std::mutex> guard(modes[i]->lock);
        EXPECT_TRUE(modes[i]->onMain) << i;
    }
    LetGoOfTablets(tablets);
}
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
    int ModeOf(const boost::shared_ptr<YMPTabletService>& pad) { return devicejoin::ModeOf(loop, pad); }
};

TEST_F(ClassroomTablets, ThirtyDevicesDrawAtOnceAndTheTeachersLineArrivesIntact)
{
    constexpr int kDevices = 30;
    constexpr int kMessages = 500;          // 50 a second for 10 s
    constexpr uint32_t kCollaborating = 0x04; // the flag of a pad taking part in a collaboration
    const std::string line = "The whole class draws; this line still arrives intact.";

    FocusedEntry typing;
    ASSERT_TRUE(typing.Focus());
    auto typed = [&] { return typing.Text(); };

    const NamedClass drawers = ActiveClassOf(L"Drawing period", L"5150", L"Drawer", kDevices);
    ASSERT_EQ(drawers.rows.size(), size_t(kDevices));
    const std::vector<std::wstring>& names = drawers.names;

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
        ASSERT_TRUE(JoinAndPick(devices.back(), web, "drawer-" + std::to_string(i), "5150", drawers.rows[i],
                                *reports.back()));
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
        pentest::ExpectStroke(pens[i]->All(), kMessages, tablets[i].Get(),
                              [i](int k) { return std::make_pair(float(100 + k), float(10 + 20 * i + k % 7)); });
    }
    EXPECT_EQ(typed(), line);
    EXPECT_EQ(probe->GetRefusedKeys("load-teacher"), 0);

    for (auto& each : pens)
        each->StopAll();
    for (YDKPtr<YTDDevice>& tablet : tablets)
        tablet->SetEnabled(0, 0, 0, kCollaborating);
    // Not let go on this (the GTK) thread: see LetGoOfTablets.
    EXPECT_TRUE(yoreltest::RunOnWorker([&] { tablets.clear(); }));
}

// ---- a class, start to end

// The teacher and thirty students' own services log in together, a class
// change ends every student with 0x406 while the teacher stays, and once all
// have left the host's tables are empty and the process is back to its
// counts. The first run is the warm-up whose counts are the baseline.
TEST_F(DeviceServices, AClassLogsInTogetherAndAClassChangeEndsItsStudents)
{
    constexpr int kStudents = 30;
    constexpr int kRuns = 3;
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    const NamedClass members = ActiveClassOf(L"Class run period", L"4680", L"Runner", kStudents);
    ASSERT_EQ(members.rows.size(), size_t(kStudents));
    YDKPtr<YVMClass> other = MakeClass(L"Class run next", false, L"4681", {L"Later"});
    ASSERT_FALSE(other.IsNull());
    std::pair<size_t, size_t> baseline;
    std::vector<double> logins;
    for (int run = 0; run <= kRuns; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(Activate(members.period));
        clienttest::Reports teaching;
        auto teacher = Make(false, 1, teaching);
        std::vector<std::unique_ptr<clienttest::Reports>> reports;
        std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
        for (int i = 0; i < kStudents; ++i)
        {
            reports.push_back(std::make_unique<clienttest::Reports>());
            devices.push_back(Make(i % 2 == 1, 1 | 2, *reports.back()));
        }
        // Everyone starts connecting before anyone picks, the joins paced
        // past the connection gate as a class arriving at once would be.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            devicejoin::JoinTogether(loop, teacher, "run-teacher", devices, reports, "run-", "4680", members.rows));
        logins.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ASSERT_TRUE(WaitLast(teaching, "role 2"));
        EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
        EXPECT_EQ(probe->GetClaimCount(), uint32_t(kStudents));

        // The class change: every student told 0x406, the teacher stays.
        ExpectAClassChangeToEndTheStudents(other, reports, teaching);

        devicejoin::LeaveAll(loop, m_services);
        EXPECT_TRUE(Eventually(HostTablesEmpty));
        if (run == 0)
        {
            baseline = {clienttest::ThreadCount(), clienttest::DescriptorCount()};
            continue;
        }
        ExpectBackTo(baseline);
    }
    // For the record only: speed goals belong to the bench.
    std::sort(logins.begin(), logins.end());
    std::printf("class of %d and a teacher through their services (first connect to the last acceptance): "
                "median %.1f ms, slowest %.1f ms over %zu runs\n",
                kStudents, logins[logins.size() / 2], logins.back(), logins.size());
}
} // namespace deviceside
