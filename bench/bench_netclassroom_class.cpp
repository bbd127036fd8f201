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
// device comes from 127.0.0.1. Two more in the same host: the class run
// without its waits (login, five questions answered by everyone, a class
// change) beside bare devices doing the same, and the teacher's frame round
// trip at 10 frames a second beside the host's own capture and encode of
// such a frame. Needs a bench or test build; an X server of its own when
// there is no display.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClassroomHost.h"
#include "BenchRanges.h"
#include "BenchTeacher.h"
#include "BenchRunHome.h"
#include "BenchOwnDisplay.h"
#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPClassroom.h"
#include "YMPManagementMessages.h"
#include "YMPWebClient.h"
#include "YMPClient.h"
#include "YMPVoteMessages.h"
#include "YMPVoteService.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YMSScreenFrame.h"
#include "WindowSystemSource.h"
#include "VoteDeviceTestSupport.h"
#include "VoteLayerTestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kStudents = 30;
constexpr int kTurns = 20;
constexpr uint32_t kNetworkVoteProduct = 0x01060001;
const wchar_t kCode[] = L"8642";

// The host tests' settings, with the connection gate raised: a class joins
// at once, not paced.
yoreltest::WindowSystemServices BenchHost()
{
    return benchclassroom::Host([] {
        return YDKRegistryKey(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND").SetInt(L"ConnectionsPerSecondPerAddress", 100000);
    });
}

// A bare device's five answers (true/false, choice, numeric, alphanumeric,
// essay) and its submit, as raw voter data.
void BareAnswers(const YMPProtocolPtr& to)
{
    auto send = [&](int16_t number, const boost::shared_ptr<YMPVoteResponseElement>& element) {
        to->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(
                                        number, boost::make_shared<YMPVoteResponseList>(YMPVoteResponseList{element}), 9));
    };
    send(1, boost::make_shared<YMPVoteResponseElement>(char(64)));
    send(2, boost::make_shared<YMPVoteResponseElement>(char(2)));
    send(3, boost::make_shared<YMPVoteResponseElement>(std::string("2.5")));
    send(4, boost::make_shared<YMPVoteResponseElement>(std::string("w2")));
    send(5, boost::make_shared<YMPVoteResponseElement>(std::string("An essay")));
    to->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(int16_t(5), YMP_VOTER_SUBMIT, 9));
}

// One bare device: connect, hand-shake, authenticate, pick the student of
// its index in the class list.
class BareStudent
{
public:
    // With `ended`, the device also takes part in assessments (it answers
    // the five questions and submits as soon as one starts) and counts the
    // server's end of its session.
    void Join(bool web, int index, std::atomic<int>& accepted, std::atomic<int>* ended = nullptr)
    {
        if (web)
            m_client = boost::make_shared<YMPWebClient>();
        else
            m_client = boost::make_shared<YMPTCPClient>();
        const std::string port = std::to_string(ndtest::Port(web ? 1 : 0));
        m_client->Connect("127.0.0.1", port, [this, index, &accepted, ended](boost::shared_ptr<YMPConnection> connection,
                                                                           const boost::system::error_code& error) {
            if (error || !connection)
                return;
            m_protocol = boost::make_shared<YMPProtocol>(connection);
            m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
            if (ended != nullptr)
            {
                m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_VOTE, 0));
                m_slots.emplace_back(m_protocol->ConnectMessageReceived(
                    YMP_PROTOCOL_VOTE, [](YMPProtocolPtr from, YMPMessagePtr message) {
                        if (message->GetMessageType() == YMP_MSG_VOTE_START_ASSESSMENT)
                            BareAnswers(from);
                    }));
            }
            m_protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
            m_slots.emplace_back(m_protocol->ConnectMessageReceived(
                YMP_PROTOCOL_MANAGEMENT, [index, &accepted, ended](YMPProtocolPtr from, YMPMessagePtr message) {
                    if (auto shutdown = boost::dynamic_pointer_cast<YMPShutdownMsg>(message))
                    {
                        if (ended != nullptr && shutdown->GetErrorCode().GetErrorCode() == 0x406)
                            ++*ended;
                        from->Close(); // as a device obeys the server
                        return;
                    }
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

// Our side and the bare side once a turn, in alternating order, each timed
// from its start to its end; between sides the class has left and `reset`
// has set the host up again (untimed). Reports the medians against the goal.
template <class Ours, class Reference, class Reset>
void AlternateTurns(benchmark::State& state, Ours ours, Reference reference, Reset reset)
{
    benchranges::MedianTurns(
        state, ours, reference,
        [&](bool) {
            if (!yoreltest::PumpUntil(ClassLeft, std::chrono::seconds(30)))
                state.SkipWithError("the class did not leave");
            if (!reset())
                state.SkipWithError("the host was not set up again");
        },
        1.3, "the services' class did not finish", "the bare class did not finish");
}

// As a program does when the class list comes: student i picks itself.
void PickOwnStudent(YMPManagementService& service, int i, int event)
{
    YMPClassroomPtr list;
    std::vector<YMPStudentPtr> students;
    if (event == YMP_CLASSROOM_CHOOSE && service.GetClassroom(list) && list)
    {
        list->GetStudents(students);
        if (size_t(i) < students.size())
            students[i]->Select();
    }
}

// The services join the active class, half over TCP and half over
// WebSocket; and leave it.
void ConnectAll(clienttest::MainLoop& loop, std::vector<boost::shared_ptr<YMPManagementService>>& services)
{
    const std::string ports[2] = {std::to_string(ndtest::Port(0)), std::to_string(ndtest::Port(1))};
    loop.Invoke([&] {
        for (size_t i = 0; i < services.size(); ++i)
            services[i]->Connect("127.0.0.1", ports[i % 2], false, "", "8642");
        return true;
    });
}
void DisconnectAll(clienttest::MainLoop& loop, std::vector<boost::shared_ptr<YMPManagementService>>& services)
{
    loop.Invoke([&] {
        for (auto& service : services)
            service->Disconnect();
        return true;
    });
}

// A class of 30 named prefix0, prefix1, ... with the bench's class code.
YDKPtr<YVMClass> ClassOfThirty(const wchar_t* title, const std::wstring& prefix)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < kStudents; ++i)
        names.push_back(prefix + std::to_wstring(i));
    std::vector<const wchar_t*> firsts;
    for (const std::wstring& name : names)
        firsts.push_back(name.c_str());
    return ndtest::MakeClass(title, false, kCode, firsts);
}

void BM_ClassOfThirtyJoinsTheHost(benchmark::State& state)
{
    YDKPtr<YVMClass> period = ClassOfThirty(L"Bench period", L"Pupil");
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
                PickOwnStudent(*service, i, event);
            });
        }
        return true;
    });
    auto ours = [&] {
        servicesAccepted = 0;
        ConnectAll(loop, services);
        const bool ok = yoreltest::PumpUntil([&] { return servicesAccepted.load() == kStudents; },
                                             std::chrono::seconds(30));
        DisconnectAll(loop, services);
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
    AlternateTurns(state, ours, reference, [] { return true; });
    loop.Invoke([&] {
        services.clear();
        return true;
    });
}

// The class run without its waits (login, the five questions answered and
// submitted by everyone, the class change ending everyone): the services'
// class walks the questions through its vote services as a program does,
// the bare class sends the same answers as raw voter data. A turn ends when
// the vote layer heard all 180 responses and every student was ended with
// 0x406; between turns the class is made active again.
void BM_ClassRunLogsInAnswersAndEnds(benchmark::State& state)
{
    YDKPtr<YVMClass> period = ClassOfThirty(L"Bench run period", L"Walker");
    YDKPtr<YVMClass> other = ndtest::MakeClass(L"Bench run next", false, L"8643", {L"Later"});
    YDKPtr<YVDDeviceManager> voteDevices = ndtest::Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = ndtest::Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    if (period.IsNull() || other.IsNull() || voteDevices.IsNull() || factory.IsNull() || !ndtest::Activate(period))
    {
        state.SkipWithError("no active class or vote layer");
        return;
    }
    const uint32_t ids[] = {9401, 9402, 9403, 9404, 9405};
    auto fiveQuestions = [&] {
        YDKPtr<YVDAssessment> assessment;
        factory->CreateAssessment(&assessment);
        assessment->SetOptions(0x403C00);
        assessment->AddQuestion(ndtest::Question(factory, YVD_QUESTION_TWO_KEY_1, ids[0], {}));
        assessment->AddQuestion(ndtest::Question(factory, YVD_QUESTION_CHOICE_1, ids[1], {L"a", L"b", L"c", L"d"}));
        assessment->AddQuestion(ndtest::Question(factory, YVD_QUESTION_ENTRY_1, ids[2], {L"1.5"}));
        assessment->AddQuestion(ndtest::Question(factory, YVD_QUESTION_ENTRY_2, ids[3], {}));
        assessment->AddQuestion(ndtest::Question(factory, YVD_QUESTION_ENTRY_3, ids[4], {}));
        return assessment;
    };
    // Steps 2 and 6 for whichever class has logged in.
    auto answerAndEnd = [&](std::atomic<int>& ended) {
        ndtest::ResponseRecorder heard;
        std::vector<YDKPtr<YVDDevice>> handsets;
        bool ok = yoreltest::PumpUntil(
            [&] {
                handsets.clear();
                for (const YDKPtr<YVDDevice>& device : votetest::DevicesOf(voteDevices))
                    if (device->GetProductID() == kNetworkVoteProduct && device->IsAttached())
                        handsets.push_back(device);
                return handsets.size() == size_t(kStudents);
            },
            std::chrono::seconds(30));
        for (const YDKPtr<YVDDevice>& handset : handsets)
            heard.Listen(votetest::SourceOf(handset));
        YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
        ok = ok && master->StartAssessment(fiveQuestions()) &&
             yoreltest::PumpUntil([&] { return heard.All().size() >= size_t(6 * kStudents); },
                                  std::chrono::seconds(30));
        ok = master->StopAssessment() && ok;
        heard.StopAll();
        ok = ok && ndtest::Activate(other) &&
             yoreltest::PumpUntil([&] { return ended.load() == kStudents; }, std::chrono::seconds(30));
        return ok;
    };

    clienttest::MainLoop loop;
    std::atomic<int> servicesAccepted{0}, servicesEnded{0}, walked{0};
    std::vector<boost::shared_ptr<YMPManagementService>> services(kStudents);
    const auto dispatch = loop.Dispatcher();
    loop.Invoke([&] {
        for (int i = 0; i < kStudents; ++i)
        {
            YMPServiceFactory().CreateManagementService(1 | 2, services[i], dispatch, i % 2 == 1);
            services[i]->SetDeviceInfo("Pad", "walker-" + std::to_string(i), mobileprotocol::DEVICE_IPAD, "17");
            YMPManagementService* service = services[i].get();
            services[i]->SetConnectionStatusHandler(
                [&servicesEnded](int status, const boost::system::error_code& code, int) {
                    if (status == 1 && code.value() == 0x406)
                        ++servicesEnded;
                });
            services[i]->SetClassroomHandler([service, i, dispatch, &servicesAccepted, &walked](
                                                 int event, const boost::system::error_code&) {
                PickOwnStudent(*service, i, event);
                boost::shared_ptr<YMPVoteService> vote;
                if (event != YMP_CLASSROOM_ACCEPTED || !service->GetVoteService(vote) || !vote)
                    return;
                // As a program does once the assessment starts: the walk
                // through the questions, each answered, and the submit.
                boost::weak_ptr<YMPVoteService> weak = vote;
                vote->SetEventCallback([weak, dispatch, &walked](int started) {
                    if (started != YMP_VOTE_EVENT_STARTED)
                        return;
                    dispatch([weak, &walked] {
                        boost::shared_ptr<YMPVoteService> self = weak.lock();
                        YMPVoteAssessmentPtr walk;
                        if (!self || !self->GetAssessment(walk) || !walk || walk->GetQuestionCount() != 5)
                            return;
                        YMPVoteQuestionPtr question = walk->GetFirstUnansweredQuestion();
                        bool ok = question && question->SetVoterResponse(7u);
                        ok = (question = walk->GetNextQuestion()) && question->SetVoterResponse(2u) && ok;
                        for (const char* text : {"2.5", "w2", "An essay"})
                            ok = (question = walk->GetNextQuestion()) &&
                                 question->SetVoterResponse(std::vector<std::string>{text}) && ok;
                        if (ok && walk->IsSubmitEnabled() && walk->SendSubmit())
                            ++walked;
                    });
                });
                ++servicesAccepted;
            });
        }
        return true;
    });
    auto ours = [&] {
        servicesAccepted = 0;
        servicesEnded = 0;
        ConnectAll(loop, services);
        bool ok = yoreltest::PumpUntil([&] { return servicesAccepted.load() == kStudents; },
                                       std::chrono::seconds(30)) &&
                  answerAndEnd(servicesEnded);
        DisconnectAll(loop, services);
        return ok;
    };
    std::vector<BareStudent> devices(kStudents);
    auto reference = [&] {
        std::atomic<int> accepted{0}, ended{0};
        for (int i = 0; i < kStudents; ++i)
            devices[i].Join(i % 2 == 1, i, accepted, &ended);
        const bool ok = yoreltest::PumpUntil([&] { return accepted.load() == kStudents; }, std::chrono::seconds(30)) &&
                        answerAndEnd(ended);
        for (BareStudent& device : devices)
            device.Leave();
        return ok;
    };
    walked = 0;
    AlternateTurns(state, ours, reference, [&] { return ndtest::Activate(period); });
    state.counters["walks"] = walked.load();
    loop.Invoke([&] {
        services.clear();
        return true;
    });
}

// The frame round trip at 10 frames a second: the teacher's tablet service
// in desktop control asks for a frame and times it until the decoded frame
// is in its callback, while a window on the host's screen changes colour
// before each frame. Beside it in the same run, before the next change,
// the host's own work for such a frame (the screen frame's capture and
// encode on this thread, as the server's worker does it). Counters: median
// and p95 of both and the ratio of the medians.
void BM_TeachersFrameRoundTrip(benchmark::State& state)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Frames");
    gtk_widget_set_size_request(window, 320, 200);
    gtk_window_move(GTK_WINDOW(window), 60, 60);
    gtk_widget_show_all(window);
    const GdkColor colours[] = {{0, 0xFFFF, 0, 0}, {0, 0, 0xC000, 0}, {0, 0x2000, 0x4000, 0xFFFF}, {0, 0xFFFF, 0xFFFF, 0}};
    int changes = 0;
    auto change = [&] {
        gtk_widget_modify_bg(window, GTK_STATE_NORMAL, &colours[changes++ % 4]);
        gdk_window_process_all_updates();
        gdk_display_sync(gdk_display_get_default());
    };

    clienttest::MainLoop loop;
    benchclassroom::Teacher teacher(loop);
    std::atomic<int> frames{0};
    std::atomic<int64_t> arrivedNs{0};
    teacher.Connect("bench-teacher", std::to_string(ndtest::Port(0)), ndtest::TeacherCode());
    if (!yoreltest::PumpUntil([&] { return teacher.InDesktopControl(); }, std::chrono::seconds(30)))
    {
        state.SkipWithError("the teacher's tablet is not in desktop control");
        teacher.Leave();
        gtk_widget_destroy(window);
        return;
    }
    teacher.OnFrame([&](boost::shared_ptr<YMPTabletFrame>) {
        arrivedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        ++frames;
    });
    // The first request may come before the host read its monitor.
    for (int tries = 0; tries < 12 && frames.load() == 0; ++tries)
    {
        teacher.AskForFrame();
        yoreltest::PumpUntil([&] { return frames.load() > 0; }, std::chrono::seconds(5));
    }
    YMSScreenFrame hostFrame;
    const YMSScreenSource source = mediatest::WindowSystemSource();
    std::vector<double> oursUs, referenceUs;
    Clock::time_point next = Clock::now();
    for (auto _ : state)
    {
        // 10 frames a second.
        next += std::chrono::milliseconds(100);
        yoreltest::PumpUntil([&] { return Clock::now() >= next; }, std::chrono::seconds(1));
        change();
        const int had = frames.load();
        const Clock::time_point asked = Clock::now();
        teacher.AskForFrame();
        if (!yoreltest::PumpUntil([&] { return frames.load() > had; }, std::chrono::seconds(5)))
        {
            state.SkipWithError("no frame came");
            break;
        }
        oursUs.push_back(double(arrivedNs.load() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       asked.time_since_epoch())
                                                       .count()) /
                         1000.0);
        // The same change, coded here as the worker codes it.
        change();
        const Clock::time_point start = Clock::now();
        const uint8_t* coded = nullptr;
        uint32_t size = 0;
        double seconds = 0;
        if (!hostFrame.GetScreenBuffer(source, &seconds) || !hostFrame.EncodeFrame(&coded, &size, &seconds))
        {
            state.SkipWithError("the host's frame was not coded");
            break;
        }
        referenceUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = benchranges::Percentile(oursUs, 0.5);
    state.counters["p95_us"] = benchranges::Percentile(oursUs, 0.95);
    state.counters["ref_median_us"] = benchranges::Percentile(referenceUs, 0.5);
    state.counters["ref_p95_us"] = benchranges::Percentile(referenceUs, 0.95);
    state.counters["ratio"] = state.counters["ref_median_us"] > 0
                                  ? double(state.counters["median_us"]) / double(state.counters["ref_median_us"])
                                  : 0;
    const auto latency = loop.Invoke([&] { return teacher.tablet->GetLatencyStats(); });
    // The service's statistics are in milliseconds.
    state.counters["latency_ms"] = latency.Average;
    teacher.Leave();
    yoreltest::PumpUntil(ClassLeft, std::chrono::seconds(30));
    gtk_widget_destroy(window);
}
} // namespace

BENCHMARK(BM_ClassOfThirtyJoinsTheHost)->Iterations(kTurns)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassRunLogsInAnswersAndEnds)->Iterations(kTurns)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeachersFrameRoundTrip)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// The installation, the gradebook and the bus files go into a HOME of the
// run's own.
int main(int argc, char** argv)
{
    const benchhome::RunHome home("bench-netclassroom-class");
    if (!home.Made())
        return 2;
    YMPServiceFactory().SetLogFunction([](const char*) {});
    return benchdisplay::RunOnOwnDisplay(
        argc, argv, BenchHost(), [] { return !ndtest::Manager().IsNull() && ndtest::ManagerProbe() != nullptr; },
        "the classroom server did not load");
}
