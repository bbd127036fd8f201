// A class of student devices answering an assessment through the classroom
// server in the host process: students log in over TCP and WebSocket on
// loopback, pick themselves, and the vote layer's own master device starts,
// collects and stops the assessment; some devices drop and come back. A
// whole class logging in at once and ended by a class change, twenty times,
// leaves the host's tables, threads and descriptors as they were.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <boost/make_shared.hpp>

#include "ClassTestSupport.h"
#include "HostileTestSupport.h"
#include "LessonTestSupport.h"
#include "VoteLayerTestSupport.h"
#include "ProcessPeer.h"
#include "VoteDeviceTestSupport.h"
#include "VoteStudentSupport.h"
#include "YDKGlobals.h"
#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTCPConnection.h"
#include "YMPTabletMessages.h"
#include "PenEventsSupport.h"
#include "YMPVoteMessages.h"
#include "YMPWebClient.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"
#include "yws/YWSWindowSystem.h"

// The hostile clients' case bounds the host's growth in memory: under the
// address sanitizer the quarantine of freed blocks is kept small, so that
// the growth measures what the servers hold rather than what was freed.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=16:thread_local_quarantine_size_kb=256:allocator_release_to_os_interval_ms=100";
}

// The mobile tablet of the tablet device system by the student's name (in
// device_services_test.cpp).
namespace deviceside
{
YDKPtr<YTDDevice> MobileTablet(const std::wstring& name);
}

namespace
{
using namespace ndtest;

constexpr uint32_t kNetworkVoteProduct = 0x01060001;

// Student i's answers to the five questions, as the device sends them and as
// the vote layer should see them.
char TrueFalse(int i)
{
    return i % 2 == 0 ? 64 : 32;
}
char ChoiceOf(int i)
{
    return static_cast<char>(1 << (i % 4));
}
void AnswerFrom(VoteStudent& device, int i, int first, int last)
{
    for (int number = first; number <= last; ++number)
        switch (number)
        {
        case 1:
            device.Choice(1, TrueFalse(i));
            break;
        case 2:
            device.Choice(2, ChoiceOf(i));
            break;
        case 3:
        case 4:
        case 5:
            device.Text(int16_t(number), AnswerText(i, number));
            break;
        }
}

// An active class of `count` students named prefix0, prefix1...; their row
// ids.
std::vector<int32_t> ActiveClass(const std::wstring& name, const std::wstring& prefix, int count,
                                 YDKPtr<YVMClass>& made)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_wstring(i));
    std::vector<const wchar_t*> firsts;
    for (const std::wstring& first : names)
        firsts.push_back(first.c_str());
    made = MakeClass(name.c_str(), false, L"8642", firsts);
    std::vector<int32_t> rows;
    if (made.IsNull() || !Activate(made))
        return rows;
    for (const std::wstring& first : names)
        rows.push_back(RowOf(made, first));
    return rows;
}


const QuestionIds kQuestionIds = {7001, 7002, 7003, 7004, 7005};

// Waits for the class's handsets in the vote layer and listens to them.
bool ListenToHandsets(const YDKPtr<YVDDeviceManager>& voteDevices, int count, ResponseRecorder& recorder)
{
    std::vector<YDKPtr<YVDDevice>> handsets;
    if (!Eventually([&] {
            handsets.clear();
            for (const YDKPtr<YVDDevice>& device : votetest::DevicesOf(voteDevices))
                if (device->GetProductID() == kNetworkVoteProduct && device->IsAttached())
                    handsets.push_back(device);
            return handsets.size() == size_t(count);
        }))
        return false;
    for (const YDKPtr<YVDDevice>& handset : handsets)
        recorder.Listen(votetest::SourceOf(handset));
    return true;
}

TEST(ClassroomVote, AClassOfThirtyAnswersThroughTheServerWithDropsAndReconnects)
{
    constexpr int kStudents = 30;
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    YDKPtr<YVMClass> period;
    const std::vector<int32_t> rows = ActiveClass(L"Vote period", L"Pupil", kStudents, period);
    ASSERT_EQ(rows.size(), size_t(kStudents));

    std::vector<std::unique_ptr<VoteStudent>> devices;
    for (int i = 0; i < kStudents; ++i)
    {
        devices.push_back(std::make_unique<VoteStudent>(i >= kStudents / 2, "pupil-" + std::to_string(i)));
        ASSERT_TRUE(devices.back()->Join("8642", rows[i])) << i;
    }
    // Every student has a handset in the vote layer; the recorder hears them.
    ResponseRecorder recorder;
    ASSERT_TRUE(ListenToHandsets(voteDevices, kStudents, recorder));

    YDKPtr<YVDAssessment> assessment = FiveQuestions(factory, kQuestionIds);
    ASSERT_FALSE(assessment.IsNull());
    YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
    ASSERT_TRUE(master->StartAssessment(assessment));
    for (int i = 0; i < kStudents; ++i)
        ASSERT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_START_ASSESSMENT); })) << i;

    // Five devices (three TCP, two WebSocket) answer two questions, drop and
    // come back as the same students.
    const std::set<int> dropped = {0, 1, 2, 15, 16};
    for (int i = 0; i < kStudents; ++i)
        AnswerFrom(*devices[i], i, 1, dropped.count(i) != 0 ? 2 : 5);
    for (int i : dropped)
    {
        ASSERT_TRUE(Eventually([&] { return recorder.CountOf(rows[i]) == 2; })) << i;
        devices[i].reset();
    }
    ASSERT_TRUE(Eventually([&] { return StudentDevices() == uint32_t(kStudents) - 5; }));
    for (int i : dropped)
    {
        devices[i] = std::make_unique<VoteStudent>(i >= kStudents / 2, "pupil-" + std::to_string(i));
        ASSERT_TRUE(devices[i]->Join("8642", rows[i])) << i;
        ASSERT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_START_ASSESSMENT); })) << i;
        // The resumed definition carries the two answers given.
        auto define = devices[i]->Definition();
        ASSERT_TRUE(define);
        YMPVoteQuestionList sent;
        define->GetQuestions(sent);
        ASSERT_EQ(sent.size(), 5u);
        ASSERT_TRUE(sent[0]->GetResponses() && sent[0]->GetResponses()->size() == 1);
        EXPECT_EQ(sent[0]->GetResponses()->front()->GetResponse(), TrueFalse(i));
        ASSERT_TRUE(sent[1]->GetResponses() && sent[1]->GetResponses()->size() == 1);
        EXPECT_EQ(sent[1]->GetResponses()->front()->GetResponse(), ChoiceOf(i));
        EXPECT_TRUE(sent[2]->GetResponses()->empty());
        AnswerFrom(*devices[i], i, 3, 5);
    }
    for (int i = 0; i < kStudents; ++i)
        devices[i]->Submit(5);
    ASSERT_TRUE(Eventually([&] { return recorder.All().size() >= size_t(6 * kStudents); }))
        << recorder.All().size();

    ExpectEveryAnswer(recorder.All(), rows, kQuestionIds);
    ASSERT_TRUE(master->StopAssessment());
    for (int i = 0; i < kStudents; ++i)
        EXPECT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_STOP_ASSESSMENT); })) << i;
    EXPECT_EQ(recorder.All().size(), size_t(6 * kStudents));
    recorder.StopAll();
    devices.clear();
    EXPECT_TRUE(Eventually([] { return StudentDevices() == 0; }));
}

TEST(ClassroomVote, AClassChangeForgetsTheStoredAnswers)
{
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    YDKPtr<YVMClass> period;
    const std::vector<int32_t> rows = ActiveClass(L"Change period", L"Mover", 2, period);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::unique_ptr<VoteStudent>> devices;
    for (int i = 0; i < 2; ++i)
    {
        devices.push_back(std::make_unique<VoteStudent>(i == 1, "mover-" + std::to_string(i)));
        ASSERT_TRUE(devices.back()->Join("8642", rows[i]));
    }
    ASSERT_TRUE(Eventually([&] { return StudentDevices() == 2; }));
    YDKPtr<YVDAssessment> assessment;
    ASSERT_TRUE(factory->CreateAssessment(&assessment));
    assessment->SetOptions(0x20000);
    assessment->AddQuestion(Question(factory, YVD_QUESTION_TWO_KEY_1, 7101, {}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_3, 7102, {}));
    YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
    ASSERT_TRUE(master->StartAssessment(assessment));
    for (auto& device : devices)
    {
        ASSERT_TRUE(Eventually([&] { return device->HasVote(YMP_MSG_VOTE_START_ASSESSMENT); }));
        ASSERT_TRUE(device->Choice(1, 64));
    }
    // Bad answers are dropped with their lines at the server.
    const std::string lines[] = {"PROGRAM ERROR - Invalid question index",
                                 "PROGRAM ERROR - Invalid response for true/false or multi-choice question",
                                 "PROGRAM ERROR - Invalid response for text question"};
    size_t before[3];
    for (int k = 0; k < 3; ++k)
        before[k] = LogCount(lines[k]);
    ASSERT_TRUE(devices[1]->Choice(3, 1));
    ASSERT_TRUE(devices[1]->Choice(1, 3));
    ASSERT_TRUE(devices[1]->Answer(2, {}));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Eventually([&] { return LogCount(lines[k]) == before[k] + 1; })) << lines[k];

    // Both answers are in once a resumed device is told about them.
    devices[0].reset();
    ASSERT_TRUE(Eventually([] { return StudentDevices() == 1; }));
    devices[0] = std::make_unique<VoteStudent>(false, "mover-0");
    ASSERT_TRUE(devices[0]->Join("8642", rows[0]));
    ASSERT_TRUE(Eventually([&] { return devices[0]->Definition() != nullptr; }));
    YMPVoteQuestionList sent;
    devices[0]->Definition()->GetQuestions(sent);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetResponses()->size(), 1u);

    // Another class and back: the students' devices end and nothing is kept.
    YDKPtr<YVMClass> other = MakeClass(L"Other period", false, L"1", {L"Nobody"});
    ASSERT_TRUE(Activate(other));
    ASSERT_TRUE(Eventually([] { return StudentDevices() == 0; }));
    devices.clear();
    ASSERT_TRUE(Activate(period));
    for (int i = 0; i < 2; ++i)
    {
        devices.push_back(std::make_unique<VoteStudent>(i == 1, "mover-" + std::to_string(i)));
        ASSERT_TRUE(devices.back()->Join("8642", rows[i]));
        ASSERT_TRUE(Eventually([&] { return devices.back()->Definition() != nullptr; })) << i;
        sent.clear();
        devices.back()->Definition()->GetQuestions(sent);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[0]->GetResponses()->empty()) << i;
        EXPECT_TRUE(sent[1]->GetResponses()->empty()) << i;
    }
    ASSERT_TRUE(master->StopAssessment());
    devices.clear();
    EXPECT_TRUE(Eventually([] { return StudentDevices() == 0; }));
}

// Threads and open descriptors of this (the host) process.
size_t CountEntries(const char* folder)
{
    size_t count = 0;
    if (DIR* dir = opendir(folder))
    {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

std::pair<size_t, size_t> ThreadsAndDescriptors()
{
    // The listing's own descriptor counts in both.
    return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd")};
}

// No more threads or descriptors than the baseline: growth is the leak, and
// a baseline may still hold a thread on its way out (a tablet let go aside).
bool NoGrowthSince(const std::pair<size_t, size_t>& baseline)
{
    const auto now = ThreadsAndDescriptors();
    return now.first <= baseline.first && now.second <= baseline.second;
}

TEST(ClassroomLoginRush, AWholeClassLogsInAtOnceAndAClassChangeEndsItTwentyTimesOver)
{
    constexpr int kStudents = 30;
    constexpr int kRuns = 20;
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVMClass> period;
    const std::vector<int32_t> rows = ActiveClass(L"Full period", L"Member", kStudents, period);
    ASSERT_EQ(rows.size(), size_t(kStudents));
    YDKPtr<YVMClass> other = MakeClass(L"Next period", false, L"9753", {L"Later"});
    ASSERT_FALSE(other.IsNull());
    std::pair<size_t, size_t> baseline;
    std::vector<double> logins;
    // Run 0 warms up what the host makes once (the hub, the vote layer's
    // devices); its counts are the baseline of the twenty after it.
    for (int run = 0; run <= kRuns; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(Activate(period));
        {
            VoteStudent teacher(false, "full-teacher");
            ASSERT_TRUE(teacher.Teach(TeacherCode()));
            std::vector<std::unique_ptr<VoteStudent>> devices(kStudents);
            std::vector<std::thread> joins;
            std::atomic<int> joined{0};
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kStudents; ++i)
                joins.emplace_back([&, i] {
                    devices[i] = std::make_unique<VoteStudent>(i % 2 == 1, "member-" + std::to_string(i));
                    joined += devices[i]->Join("8642", rows[i]);
                });
            for (std::thread& join : joins)
                join.join();
            logins.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ASSERT_EQ(joined.load(), kStudents);
            EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
            EXPECT_EQ(probe->GetClaimCount(), uint32_t(kStudents));
            for (int i = 0; i < kStudents; ++i)
                EXPECT_EQ(AttendanceToday(period, rows[i]), YVM_ATTENDANCE_PRESENT) << i;

            // A class change ends every student with 0x406; the teacher stays.
            ASSERT_TRUE(Activate(other));
            for (int i = 0; i < kStudents; ++i)
                EXPECT_TRUE(Eventually([&] { return devices[i]->Shutdown() == 0x406; })) << i;
            EXPECT_TRUE(Eventually([&] { return StudentDevices() == 0 && probe->GetClaimCount() == 0; }));
            EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
            EXPECT_EQ(teacher.Shutdown(), 0);
        }
        EXPECT_TRUE(Eventually([&] {
            return probe->GetDeviceCount(0, true) + StudentDevices() == 0 && probe->GetPendingCount(0) == 0 &&
                   probe->GetPendingCount(1) == 0;
        }));
        if (run == 0)
        {
            baseline = ThreadsAndDescriptors();
            continue;
        }
        EXPECT_TRUE(Eventually([&] { return NoGrowthSince(baseline); }))
            << "threads " << ThreadsAndDescriptors().first << " (" << baseline.first << "), descriptors "
            << ThreadsAndDescriptors().second << " (" << baseline.second << ")";
    }
    // For the record only: speed goals belong to the bench.
    std::sort(logins.begin(), logins.end());
    std::printf("whole-class login (connect to acknowledgement): median %.1f ms, slowest %.1f ms over %zu runs; "
                "baseline %zu threads, %zu descriptors\n",
                logins[logins.size() / 2], logins.back(), logins.size(), baseline.first, baseline.second);
}

// ---- hostile clients

// The harness's arguments: the ports, the scenario file, a device's
// handshake and a wrong teacher login.
std::vector<std::string> HostileArguments()
{
    const std::string source = HOSTILE_SOURCE_DIR;
    return {source + "/server/tests/hostile/hostile.py", "--tcp", std::to_string(Port(0)), "--ws",
            std::to_string(Port(1)), "--scenarios", source + "/server/tests/hostile/scenarios.json", "--source", source,
            "--handshake", Hex(ClientHandshake(mobileprotocol::DEVICE_IPAD)), "--wrong_login",
            Hex(TeacherLoginFrame(WrongTeacherCode()))};
}

// Waits for the harness to end while pumping the main loop; its status, or
// -1 when it did not end in time. The peer's wait sleeps 20 ms between its
// looks, so it runs on a worker: asked on this thread it would hold the GTK
// thread, and the responsiveness probe would count the test's own waits.
int WaitExitPumping(yoreltest::ProcessPeer& peer, std::chrono::milliseconds within)
{
    int status = -1;
    yoreltest::RunOnWorker([&] { status = peer.WaitExit(within); }, within + std::chrono::seconds(5));
    return status;
}

YDKPtr<YTDDevice> SlowReaderTablet(int slow);

// Each student's tablet collaborating (mode 4) while the attack goes on:
// every device takes a 1 MiB lesson as the mode begins, byte for byte,
// then sends 50 mouse messages a second, each a pen event of its own
// tablet, whole and in order.
void LessonAndDrawingDuringAttack(std::vector<std::unique_ptr<VoteStudent>>& devices)
{
    constexpr uint32_t kCollaborating = 0x04;
    constexpr int kMessages = 250; // 5 s at 50 a second
    const int students = static_cast<int>(devices.size());
    const std::string lesson = lessontest::LessonBytes(1u << 20, 0x5EED146u);
    const std::filesystem::path source = std::filesystem::path(CoreHome()) / "attacked-lesson.ink";
    ASSERT_TRUE(lessontest::WriteFile(source, lesson));
    lessontest::LessonView view(source.wstring());
    std::vector<std::unique_ptr<lessontest::LessonCheck>> lessons;
    std::vector<YDKPtr<YTDDevice>> tablets;
    std::vector<std::unique_ptr<pentest::PenEvents>> pens;
    // However the case ends, no tablet keeps the view or a device the check.
    struct Detach
    {
        std::vector<YDKPtr<YTDDevice>>& tablets;
        std::vector<std::unique_ptr<VoteStudent>>& devices;
        ~Detach()
        {
            for (YDKPtr<YTDDevice>& tablet : tablets)
                if (!tablet.IsNull())
                    tablet->SetDocumentSync(nullptr, nullptr, 0);
            for (auto& device : devices)
                device->TakeLesson(nullptr);
        }
    } detach{tablets, devices};
    for (int i = 0; i < students; ++i)
    {
        YDKPtr<YTDDevice> tablet = SlowReaderTablet(i);
        ASSERT_FALSE(tablet.IsNull()) << i;
        pens.push_back(std::make_unique<pentest::PenEvents>());
        YDKPtr<YOSEventSource> events;
        ASSERT_TRUE(tablet->GetEventSource(&events)) << i;
        pens.back()->Listen(events);
        lessons.push_back(std::make_unique<lessontest::LessonCheck>(lesson));
        devices[i]->TakeLesson(lessons.back().get());
        tablets.push_back(tablet);
        ASSERT_TRUE(tablet->SetDocumentSync(&view, nullptr, 0)) << i;
        ASSERT_TRUE(tablet->SetEnabled(1, 0, 1, kCollaborating)) << i;
    }
    // The mode follows the lesson's last chunk.
    const auto sent = std::chrono::steady_clock::now();
    for (int i = 0; i < students; ++i)
        ASSERT_TRUE(Eventually([&] { return devices[i]->Mode() == YMP_MODE_COLLABORATE_NATIVE; })) << i;
    const double lessonMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    for (int i = 0; i < students; ++i)
        EXPECT_TRUE(lessons[i]->Whole()) << i << ": " << lessons[i]->Describe();
    std::cout << "a lesson of " << lesson.size() << " bytes reached all " << students << " devices in " << lessonMs
              << " ms\n";
    GtkDelayProbe whileDrawing;
    std::thread drawing([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kMessages; ++k)
        {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * k));
            const uint32_t type = k == 0 ? YMP_MOUSE_DOWN : k == kMessages - 1 ? YMP_MOUSE_UP : YMP_MOUSE_MOVE;
            for (int i = 0; i < students; ++i)
                devices[i]->Mouse(type, 100 + k, 10 + 20 * i);
        }
    });
    for (int i = 0; i < students; ++i)
        EXPECT_TRUE(Eventually([&] { return pens[i]->All().size() >= size_t(kMessages); }))
            << i << ": " << pens[i]->All().size();
    drawing.join();
    std::cout << "GTK delay p99 while the class draws: " << whileDrawing.StopP99() << " ms\n";
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    for (int i = 0; i < students; ++i)
    {
        SCOPED_TRACE(i);
        pentest::ExpectStroke(pens[i]->All(), kMessages, tablets[i].Get(),
                              [i](int k) { return std::make_pair(float(100 + k), float(10 + 20 * i)); });
    }
    for (int i = 0; i < students; ++i)
    {
        pens[i]->StopAll();
        tablets[i]->SetEnabled(0, 0, 0, kCollaborating);
        tablets[i]->SetDocumentSync(nullptr, nullptr, 0);
        ReleasePumping(tablets[i]);
    }
}

TEST(ClassroomAttack, HostileClientsLeaveTheHonestClassAndTheTeacherUntouched)
{
    constexpr int kStudents = 30;
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    // The login clock runs with the real one, and skips the minute in which
    // the guesses hold every login of the server.
    static std::atomic<int64_t> skipped{0};
    probe->SetLoginClock([] {
        return std::chrono::steady_clock::now() + std::chrono::steady_clock::duration(skipped.load());
    });
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    YDKPtr<YVMClass> period;
    const std::vector<int32_t> rows = ActiveClass(L"Attacked period", L"Honest", kStudents, period);
    ASSERT_EQ(rows.size(), size_t(kStudents));
    std::vector<std::unique_ptr<VoteStudent>> devices;
    auto joinClass = [&](const std::string& round) {
        for (int i = 0; i < kStudents; ++i)
        {
            // The first round's devices draw too.
            devices.push_back(std::make_unique<VoteStudent>(i >= kStudents / 2, round + std::to_string(i), round == "a"));
            EXPECT_TRUE(devices.back()->Join("8642", rows[i], "Honest" + std::to_string(i))) << round << i;
        }
    };
    joinClass("a");
    VoteStudent teacher(false, "teacher");
    ASSERT_TRUE(teacher.Teach(TeacherCode()));
    ResponseRecorder recorder;
    ASSERT_TRUE(ListenToHandsets(voteDevices, kStudents, recorder));

    // The same class without attackers, measured for a while.
    yoreltest::PumpFor(std::chrono::seconds(1));
    const auto baseline = ThreadsAndDescriptors();
    const long baseResident = ResidentKiB();
    double quietP99 = 0;
    {
        GtkDelayProbe quiet;
        yoreltest::PumpFor(std::chrono::seconds(8));
        quietP99 = quiet.StopP99();
    }
    // Log records of the attack are those after the newest one now.
    int64_t before = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        before = std::max(before, record.timeStamp);

    // The slow readers run in a case of their own.
    std::vector<std::string> arguments = HostileArguments();
    arguments.insert(arguments.end(), {"--skip", "slow reader"});
    std::atomic<long> peakResident{baseResident};
    std::atomic<uint32_t> peakPending{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling)
        {
            peakResident = std::max(peakResident.load(), ResidentKiB());
            peakPending = std::max({peakPending.load(), probe->GetPendingCount(0), probe->GetPendingCount(1)});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    double attackP99 = 0;
    std::string report;
    int status = -1;
    {
        GtkDelayProbe attacked;
        yoreltest::ProcessPeer harness(YMP_TEST_PYTHON, arguments);
        // A third of the way into the attack, the class answers.
        yoreltest::PumpFor(std::chrono::seconds(20));
        YDKPtr<YVDAssessment> assessment = FiveQuestions(factory, kQuestionIds);
        ASSERT_FALSE(assessment.IsNull());
        YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
        ASSERT_TRUE(master->StartAssessment(assessment));
        for (int i = 0; i < kStudents; ++i)
            ASSERT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_START_ASSESSMENT); })) << i;
        for (int i = 0; i < kStudents; ++i)
        {
            AnswerFrom(*devices[i], i, 1, 5);
            devices[i]->Submit(5);
        }
        EXPECT_TRUE(Eventually([&] { return recorder.All().size() >= size_t(6 * kStudents); }))
            << recorder.All().size();
        ExpectEveryAnswer(recorder.All(), rows, kQuestionIds);
        ASSERT_TRUE(master->StopAssessment());
        for (int i = 0; i < kStudents; ++i)
            EXPECT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_STOP_ASSESSMENT); })) << i;
        EXPECT_EQ(recorder.All().size(), size_t(6 * kStudents));
        LessonAndDrawingDuringAttack(devices);
        EXPECT_TRUE(harness.WaitExit(std::chrono::milliseconds(1)) < 0) << "the attack ended before the drawing";
        status = WaitExitPumping(harness, std::chrono::minutes(4));
        EXPECT_GE(status, 0) << "the attack did not end";
        attackP99 = attacked.StopP99();
        const std::vector<std::string> lines = harness.Lines();
        report = lines.empty() ? std::string() : lines.back();
    }
    sampling = false;
    sampler.join();
    EXPECT_EQ(status, 0) << report;
    std::cout << "hostile report: " << report << "\n";
    std::cout << "GTK delay p99: " << quietP99 << " ms without attackers, " << attackP99
              << " ms under attack; resident growth " << (peakResident - baseResident) / 1024 << " MiB at most\n";

    // The teacher program kept up and held no more than it may.
    EXPECT_LE(attackP99, std::max(50.0, 3 * quietP99));
    EXPECT_LE(peakResident - baseResident, 64 * 1024) << "KiB";
    EXPECT_LE(peakPending.load(), 256u) << "connections not logged in, of one kind";
    // Nobody honest was dropped.
    EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
    EXPECT_EQ(teacher.Shutdown(), 0);
    EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
    for (int i = 0; i < kStudents; ++i)
        EXPECT_EQ(devices[i]->Shutdown(), 0) << i;
    // What the attack opened is closed again.
    EXPECT_TRUE(Eventually([&] { return NoGrowthSince(baseline); }, std::chrono::seconds(10)))
        << ThreadsAndDescriptors().first << " threads, " << ThreadsAndDescriptors().second << " descriptors; "
        << baseline.first << " and " << baseline.second << " before";
    EXPECT_EQ(probe->GetPendingCount(0) + probe->GetPendingCount(1), 0u);

    // After the minute the guesses held, the class logs in again as at the
    // start; the log ring kept its summaries, at most ten accept lines a
    // minute per attacker and no pass code.
    recorder.StopAll();
    devices.clear();
    EXPECT_TRUE(Eventually([] { return StudentDevices() == 0; }));
    skipped += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(61)).count();
    joinClass("b");
    std::vector<std::string> texts;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        if (record.timeStamp > before)
            texts.push_back(record.text);
    for (int host = 2; host <= 9; ++host)
    {
        const std::string address = "127.0.0." + std::to_string(host);
        size_t accepted = 0;
        size_t summaries = 0;
        for (const std::string& text : texts)
        {
            accepted += text.find("Accepted connection from " + address) != std::string::npos;
            summaries += text.find(address + ": ") != std::string::npos &&
                         text.find("in the last minute") != std::string::npos;
        }
        // Ten a minute: a little over a minute of attack touches at most
        // three of an address's minutes.
        EXPECT_LE(accepted, 30u) << address;
        EXPECT_GE(summaries, 1u) << address;
    }
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        ASSERT_EQ(record.text.find(TeacherCode()), std::string::npos) << record.text;
    devices.clear();
    EXPECT_TRUE(Eventually([] { return StudentDevices() == 0; }));
}

// The host's tablet of the student picked as `name`, once it has logged in.
YDKPtr<YTDDevice> NamedTablet(const std::wstring& name)
{
    YDKPtr<YTDDevice> tablet;
    EXPECT_TRUE(Eventually([&] { return !(tablet = deviceside::MobileTablet(name)).IsNull() && tablet->IsConnected(); },
                           std::chrono::seconds(60)))
        << "no tablet of " << YDKToUTF8(name.c_str());
    return tablet;
}

// The tablet of slow reader `slow` (a student of the class past the honest
// ones), or of honest student `slow`.
YDKPtr<YTDDevice> SlowReaderTablet(int slow)
{
    return NamedTablet(L"Honest" + std::to_wstring(slow));
}

// Two students log in (TCP and WebSocket), ask for screen frames in desktop
// control and read nothing, one after the other (one device at a time has
// desktop control): the TCP one is dropped when its queue passes 4 MiB or
// the send limit passes, the WebSocket one closed with 1008 once its queue
// passes 4 MiB. Meanwhile the assessment's start reaches the class and each
// answer the vote layer within a second, the teacher program keeps up, and
// afterwards the host holds what it held before.
TEST(ClassroomSlowReaders, EachTransportsSlowReaderIsClosedAndDelaysNoOtherDevice)
{
    constexpr int kStudents = 30;
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    YDKPtr<YVMClass> period;
    // Two students more than the class: the slow readers, Honest30 and 31.
    const std::vector<int32_t> all = ActiveClass(L"Slow period", L"Honest", kStudents + 2, period);
    ASSERT_EQ(all.size(), size_t(kStudents + 2));
    const std::vector<int32_t> rows(all.begin(), all.begin() + kStudents);
    std::vector<std::unique_ptr<VoteStudent>> devices;
    for (int i = 0; i < kStudents; ++i)
    {
        devices.push_back(std::make_unique<VoteStudent>(i >= kStudents / 2, "slow-class" + std::to_string(i)));
        EXPECT_TRUE(devices.back()->Join("8642", rows[i])) << i;
    }
    VoteStudent teacher(false, "slow-teacher");
    ASSERT_TRUE(teacher.Teach(TeacherCode()));
    ResponseRecorder recorder;
    ASSERT_TRUE(ListenToHandsets(voteDevices, kStudents, recorder));

    std::vector<std::string> arguments = HostileArguments();
    arguments.insert(arguments.end(),
                     {"--frame", "student_login_tcp=" + Hex(StudentLoginFrame("8642", "slow-tcp")), "--frame",
                      "student_login_ws=" + Hex(StudentLoginFrame("8642", "slow-ws")), "--frame",
                      "pick_tcp=" + Hex(PickFrame(all[kStudents], "Honest30")), "--frame",
                      "pick_ws=" + Hex(PickFrame(all[kStudents + 1], "Honest31")), "--frame",
                      "frame_request=" + Hex(FrameRequestFrame())});
    // Screen frames of changing noise are large: a slow reader's queue
    // fills within seconds, or half a minute when the machine is loaded
    // (frames come slower); its row in the harness lasts until it is closed.
    constexpr auto kSlowDrop = std::chrono::minutes(3);
    NoiseWindow noise;
    ASSERT_TRUE(noise.Shown());
    // A screen share before the baseline, as the teacher's device would ask
    // for one: the WebSocket reader's row alone, once. What a share leaves
    // for good (the capture's display connection, the teacher's device out
    // of desktop control and its frame worker ended) is then in the baseline.
    {
        std::vector<std::string> alone = arguments;
        alone.insert(alone.end(), {"--only", "slow reader ws"});
        yoreltest::ProcessPeer warmUp(YMP_TEST_PYTHON, alone);
        YDKPtr<YTDDevice> tablet = SlowReaderTablet(kStudents + 1);
        ASSERT_FALSE(tablet.IsNull());
        ASSERT_TRUE(tablet->SetEnabled(1, 1, 0, 1));
        EXPECT_TRUE(Eventually([&] { return !tablet->IsConnected(); }, kSlowDrop));
        ReleasePumping(tablet);
        EXPECT_GE(WaitExitPumping(warmUp, kSlowDrop), 0);
    }
    yoreltest::PumpFor(std::chrono::seconds(1));
    // Resident sizes are compared with the allocator's free pages handed
    // back: what threads freed stays in their arenas otherwise.
    malloc_trim(0);
    const auto baseline = ThreadsAndDescriptors();
    const long baseResident = ResidentKiB();
    double quietP99 = 0;
    {
        GtkDelayProbe quiet;
        yoreltest::PumpFor(std::chrono::seconds(4));
        quietP99 = quiet.StopP99();
    }
    int64_t before = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        before = std::max(before, record.timeStamp);

    std::atomic<long> peakResident{baseResident};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling)
        {
            peakResident = std::max(peakResident.load(), ResidentKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    double slowP99 = 0;
    double startMs = 0;
    double slowestMs = 0;
    bool tcpAtStart = false;
    double tcpClosedMs = 0;
    std::string report;
    int status = -1;
    {
        GtkDelayProbe delays;
        std::vector<std::string> slow = arguments;
        slow.insert(slow.end(), {"--only", "slow reader"});
        yoreltest::ProcessPeer harness(YMP_TEST_PYTHON, slow);
        YDKPtr<YTDDevice> slowTcp = SlowReaderTablet(kStudents);
        ASSERT_FALSE(slowTcp.IsNull());
        ASSERT_TRUE(slowTcp->SetEnabled(1, 1, 0, 1));
        const auto tcpEnabled = std::chrono::steady_clock::now();
        yoreltest::PumpFor(std::chrono::seconds(2));

        // While the TCP reader's queue fills, the assessment starts and the
        // class answers a question a second; each answer's way to the vote
        // layer is timed.
        YDKPtr<YVDAssessment> assessment = FiveQuestions(factory, kQuestionIds);
        ASSERT_FALSE(assessment.IsNull());
        YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(master->StartAssessment(assessment));
        for (int i = 0; i < kStudents; ++i)
            ASSERT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_START_ASSESSMENT); })) << i;
        startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        tcpAtStart = slowTcp->IsConnected();
        std::vector<std::vector<std::chrono::steady_clock::time_point>> sentAt(kStudents);
        for (int number = 1; number <= 6; ++number)
        {
            for (int i = 0; i < kStudents; ++i)
            {
                sentAt[i].push_back(std::chrono::steady_clock::now());
                if (number <= 5)
                    AnswerFrom(*devices[i], i, number, number);
                else
                    devices[i]->Submit(5);
            }
            yoreltest::PumpFor(std::chrono::seconds(1));
        }
        EXPECT_TRUE(Eventually([&] { return recorder.All().size() >= size_t(6 * kStudents); }))
            << recorder.All().size();
        ExpectEveryAnswer(recorder.All(), rows, kQuestionIds);
        // A device's answers arrive in its order: the k-th heard is the
        // k-th sent.
        std::map<int32_t, int> indexOf;
        for (int i = 0; i < kStudents; ++i)
            indexOf[rows[i]] = i;
        std::map<int32_t, size_t> heardOf;
        for (const Heard& heard : recorder.All())
        {
            const int i = indexOf[heard.student];
            const size_t k = heardOf[heard.student]++;
            if (k < sentAt[i].size())
                slowestMs =
                    std::max(slowestMs, std::chrono::duration<double, std::milli>(heard.at - sentAt[i][k]).count());
        }
        ASSERT_TRUE(master->StopAssessment());
        for (int i = 0; i < kStudents; ++i)
            EXPECT_TRUE(Eventually([&] { return devices[i]->HasVote(YMP_MSG_VOTE_STOP_ASSESSMENT); })) << i;

        // The cap or the send limit ends the TCP reader; then the WebSocket
        // one takes desktop control until its queue passes the cap.
        EXPECT_TRUE(Eventually([&] { return !slowTcp->IsConnected(); }, kSlowDrop));
        tcpClosedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tcpEnabled).count();
        YDKPtr<YTDDevice> slowWeb = SlowReaderTablet(kStudents + 1);
        ASSERT_FALSE(slowWeb.IsNull());
        ASSERT_TRUE(slowWeb->SetEnabled(1, 1, 0, 1));
        EXPECT_TRUE(Eventually([&] { return !slowWeb->IsConnected(); }, kSlowDrop));
        ReleasePumping(slowTcp);
        ReleasePumping(slowWeb);
        status = WaitExitPumping(harness, kSlowDrop);
        slowP99 = delays.StopP99();
        const std::vector<std::string> lines = harness.Lines();
        report = lines.empty() ? std::string() : lines.back();
    }
    sampling = false;
    sampler.join();
    EXPECT_EQ(status, 0) << report;
    std::cout << "slow readers: " << report << "\n";
    const long afterResident = ResidentKiB();
    malloc_trim(0);
    const long trimmedResident = ResidentKiB();
    std::cout << "TCP reader connected at the start: " << tcpAtStart << ", dropped " << tcpClosedMs
              << " ms after it took desktop control\n";
    std::cout << "beside them: assessment start reached all in " << startMs << " ms, slowest answer " << slowestMs
              << " ms; GTK delay p99 " << quietP99 << " ms quiet, " << slowP99 << " ms with them; resident growth "
              << (peakResident - baseResident) / 1024 << " MiB at most, " << (afterResident - baseResident) / 1024
              << " MiB after, " << (trimmedResident - baseResident) / 1024 << " MiB with free pages handed back\n";
    // The frames a reader never read are gone with it; the peak is bounded
    // (without the WebSocket cap, 40 s of noise frames queue well past it).
    EXPECT_LE(trimmedResident - baseResident, 32 * 1024) << "KiB";
    EXPECT_LE(peakResident - baseResident, 128 * 1024) << "KiB";
    // The assessment's start went while the TCP reader's queue was filling:
    // its message to that reader's handset is queued behind the frames and
    // holds up no one after it.
    EXPECT_TRUE(tcpAtStart);
    EXPECT_LT(startMs, 1000.0);
    EXPECT_LT(slowestMs, 1000.0);
    EXPECT_LE(slowP99, std::max(50.0, 3 * quietP99));
    // Nobody else was dropped, and what the readers opened is closed again.
    EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
    EXPECT_EQ(teacher.Shutdown(), 0);
    EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
    for (int i = 0; i < kStudents; ++i)
        EXPECT_EQ(devices[i]->Shutdown(), 0) << i;
    EXPECT_TRUE(Eventually([&] { return NoGrowthSince(baseline); }, std::chrono::seconds(10)))
        << ThreadsAndDescriptors().first << " threads, " << ThreadsAndDescriptors().second << " descriptors; "
        << baseline.first << " and " << baseline.second << " before";
    // Each was closed as its transport closes a reader that reads nothing.
    size_t capped = 0;
    size_t tcpCapped = 0;
    size_t timedOut = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        if (record.timeStamp > before)
        {
            capped += record.text.find("the WebSocket is closed with 1008") != std::string::npos;
            tcpCapped += record.text.find("bytes: the connection is closed") != std::string::npos;
            timedOut += record.text.find("Exception: Connection timed out") != std::string::npos;
        }
    EXPECT_EQ(capped, 1u);
    // The TCP reader: its queue's cap or the send limit, once.
    EXPECT_GE(tcpCapped + timedOut, 1u);
    EXPECT_LE(tcpCapped, 1u);
    recorder.StopAll();
    devices.clear();
    EXPECT_TRUE(Eventually([] { return StudentDevices() == 0; }));
}
// A lesson larger than a connection's queue may hold (4 MiB) over TCP to
// two students in collaborate mode: one reads slowly (a small receive window
// and about 1.3 MB a second, so the kernel's buffers and the queue cannot
// hold what it has not read) and takes it whole without being dropped, as
// the lesson waits for room; the other stops reading at its first chunk and
// is dropped by the transport's own rule (its queue's cap or the send
// limit), while the slow one goes on.
TEST(ClassroomLesson, ALargeLessonReachesASlowTcpReaderWholeAndOneThatStopsIsDropped)
{
    constexpr uint32_t kCollaborating = 0x04;
    constexpr size_t kLessonBytes = 10u << 20; // unpaced, the slow reader is dropped at the cap
    YDKPtr<YVMClass> period;
    const std::vector<int32_t> rows = ActiveClass(L"Lesson period", L"Reader", 2, period);
    ASSERT_EQ(rows.size(), 2u);
    const std::string lesson = lessontest::LessonBytes(kLessonBytes, 0x1E550Bu);
    const std::filesystem::path source = std::filesystem::path(CoreHome()) / "large-lesson.ink";
    ASSERT_TRUE(lessontest::WriteFile(source, lesson));
    lessontest::LessonView view(source.wstring());
    int64_t before = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        before = std::max(before, record.timeStamp);

    lessontest::LessonCheck slowLesson(lesson);
    lessontest::LessonCheck stoppedLesson(lesson);
    std::atomic<bool> reading{false}; // the stopped device's, until the end
    VoteStudent slow(false, "reader-slow", true);
    VoteStudent stopped(false, "reader-stopped", true);
    ASSERT_TRUE(slow.Join("8642", rows[0], "Reader0"));
    ASSERT_TRUE(stopped.Join("8642", rows[1], "Reader1"));
    ASSERT_TRUE(slow.ShrinkReceiveWindow(64 * 1024));
    ASSERT_TRUE(stopped.ShrinkReceiveWindow(64 * 1024));
    slow.TakeLesson(&slowLesson, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    stopped.TakeLesson(&stoppedLesson, [&reading] {
        while (!reading)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    YDKPtr<YTDDevice> slowTablet = NamedTablet(L"Reader0");
    YDKPtr<YTDDevice> stoppedTablet = NamedTablet(L"Reader1");
    ASSERT_FALSE(slowTablet.IsNull());
    ASSERT_FALSE(stoppedTablet.IsNull());
    struct Detach
    {
        YDKPtr<YTDDevice>& a;
        YDKPtr<YTDDevice>& b;
        std::atomic<bool>& reading;
        ~Detach()
        {
            reading = true;
            for (YDKPtr<YTDDevice>* tablet : {std::addressof(a), std::addressof(b)})
                if (!tablet->IsNull())
                    (*tablet)->SetDocumentSync(nullptr, nullptr, 0);
        }
    } detach{slowTablet, stoppedTablet, reading};
    const auto started = std::chrono::steady_clock::now();
    for (YTDDevice* tablet : {slowTablet.Get(), stoppedTablet.Get()})
    {
        ASSERT_TRUE(tablet->SetDocumentSync(&view, nullptr, 0));
        ASSERT_TRUE(tablet->SetEnabled(1, 0, 1, kCollaborating));
    }

    // The mode follows the lesson's last chunk.
    EXPECT_TRUE(Eventually([&] { return slow.Mode() == YMP_MODE_COLLABORATE_NATIVE || !slowTablet->IsConnected(); },
                           std::chrono::seconds(90)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(slowLesson.Whole()) << slowLesson.Describe();
    EXPECT_TRUE(slowTablet->IsConnected());
    EXPECT_EQ(slow.Shutdown(), 0);
    EXPECT_TRUE(Eventually([&] { return !stoppedTablet->IsConnected(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(stoppedLesson.Whole());
    EXPECT_NE(stopped.Mode(), YMP_MODE_COLLABORATE_NATIVE);
    EXPECT_TRUE(slowTablet->IsConnected());
    std::printf("a lesson of %zu bytes reached the slow reader in %.1f s (%.0f KB a second); the stopped one had "
                "%zu when it was dropped\n",
                lesson.size(), seconds, lesson.size() / 1000.0 / seconds, stoppedLesson.Received());
    size_t capped = 0;
    size_t timedOut = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        if (record.timeStamp > before)
        {
            capped += record.text.find("bytes: the connection is closed") != std::string::npos;
            timedOut += record.text.find("Exception: Connection timed out") != std::string::npos;
        }
    // One drop, the stopped device's.
    EXPECT_EQ(capped + timedOut, 1u) << capped << " capped, " << timedOut << " timed out";

    reading = true;
    slowTablet->SetEnabled(0, 0, 0, kCollaborating);
    slowTablet->SetDocumentSync(nullptr, nullptr, 0);
    ReleasePumping(slowTablet);
    ReleasePumping(stoppedTablet);
}
} // namespace
