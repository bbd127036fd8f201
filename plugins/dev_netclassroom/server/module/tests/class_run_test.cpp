// A whole class through the devices' own services against the host, one
// lesson from login to the end, each step checked before the next: the
// teacher and thirty students log in, the class walks a five-question
// assessment (five of them dropping halfway and coming back), a score
// reaches every device, the teacher's device streams the host's screen
// while it is drawn on, a student in collaborate mode receives a lesson and
// draws, a class change ends the students, and once all have left the host
// and the process are back where they were.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DeviceSideSupport.h"
#include "LessonTestSupport.h"
#include "MediaTestSupport.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteService.h"

// A named namespace: the module test's files share one unity build.
namespace classrun
{
using namespace ndtest;
using namespace deviceside;

constexpr int kStudents = 30;
// The whole run, five times in one process: each ends back at the counts
// the warm-up left.
constexpr int kRuns = 5;
// Twenty seconds of frames while the screen is drawn on, as a lesson has them.
constexpr auto kStreamTime = std::chrono::seconds(20);
// Each decoded frame asks for the next, so the rate is what the machine
// gives (55 to 134 a second on a quiet one, printed with the run, under one
// on a machine loaded many times over); the check is that the stream never
// starves: frames come in each half of the time.
constexpr double kMinPsnr = 30.0;
constexpr size_t kLessonBytes = 1u << 20;
// The students who drop halfway through the assessment, and the one who
// collaborates on the lesson.
const std::set<int> kLeaving = {0, 3, 8, 17, 24};
constexpr int kCollaborator = 6;
const QuestionIds kIds = {9301, 9302, 9303, 9304, 9305};

// Student i's answer to question `number` (1 to 5) as the device gives it.
// True/false: choice 7 (bit 0x40, true) for even students, 6 (0x20, false)
// for odd ones.
uint32_t ChoiceOf(int i, int number)
{
    return number == 1 ? (i % 2 == 0 ? 7u : 6u) : uint32_t(i % 4 + 1);
}
// The device's question type of question `number`.
int TypeOf(int number)
{
    const int types[] = {1, 2, 4, 3, 5};
    return types[number - 1];
}

// Answers question `number` (the walk's current one) as student i;
// failures as text.
std::string Answer(const YMPVoteQuestionPtr& question, int i, int number)
{
    if (!question)
        return "no question " + std::to_string(number);
    if (question->GetType() != TypeOf(number))
        return "question " + std::to_string(number) + " of type " + std::to_string(question->GetType());
    const bool given = number <= 2 ? question->SetVoterResponse(ChoiceOf(i, number))
                                   : question->SetVoterResponse(std::vector<std::string>{AnswerText(i, number)});
    return given ? "" : "answer " + std::to_string(number);
}

// Whether the walk's question `number` holds student i's answer.
bool Holds(const YMPVoteQuestionPtr& question, int i, int number)
{
    if (!question || !question->HasVoterResponse())
        return false;
    uint32_t choice = 0;
    std::vector<std::string> texts;
    return number <= 2 ? question->GetVoterResponse(choice) && choice == ChoiceOf(i, number)
                       : question->GetVoterResponse(texts) && texts == std::vector<std::string>{AnswerText(i, number)};
}

// A window the test draws on as a pen would: small squares, one at a
// time, on white.
struct Canvas
{
    GtkWidget* window = nullptr;
    std::vector<GdkRectangle> squares;
    static constexpr int kSide = 24;
    static constexpr int kWidth = 700, kHeight = 480;

    static gboolean Paint(GtkWidget* widget, GdkEventExpose*, gpointer data)
    {
        const Canvas& canvas = *static_cast<Canvas*>(data);
        cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(widget));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (size_t k = 0; k < canvas.squares.size(); ++k)
        {
            // Mid greys and colours: one square changes little of the
            // screen, many change much of it.
            const double shades[][3] = {{0.5, 0.5, 0.5}, {0.8, 0.3, 0.3}, {0.3, 0.6, 0.3}, {0.4, 0.4, 0.9}};
            const double* shade = shades[k % 4];
            cairo_set_source_rgb(cr, shade[0], shade[1], shade[2]);
            const GdkRectangle& r = canvas.squares[k];
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        return TRUE;
    }
    void Show()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Class run drawing");
        gtk_window_move(GTK_WINDOW(window), 200, 200);
        GtkWidget* area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, kWidth, kHeight);
        g_signal_connect(area, "expose-event", G_CALLBACK(Paint), this);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
    }
    // The next square, painted before this returns.
    void Draw()
    {
        const int perRow = kWidth / (kSide + 4);
        const int k = int(squares.size());
        const GdkRectangle square{(k % perRow) * (kSide + 4), ((k / perRow) * (kSide + 4)) % kHeight, kSide, kSide};
        squares.push_back(square);
        GtkWidget* area = gtk_bin_get_child(GTK_BIN(window));
        gtk_widget_queue_draw_area(area, square.x, square.y, square.width, square.height);
        gdk_window_process_all_updates();
        gdk_display_sync(gdk_display_get_default());
    }
    ~Canvas()
    {
        if (window != nullptr)
            gtk_widget_destroy(window);
    }
};

// The teacher's stream: every decoded frame checked against the last two
// screens the test saw settle (a frame may show the screen a square behind
// or ahead), and the next asked for while streaming. Written on the
// device's main loop, read by the test under the lock.
struct StreamCheck
{
    std::mutex lock;
    std::vector<std::vector<uint8_t>> screens; // the last two settled
    int w = 0, h = 0;
    int frames = 0, wrongSize = 0, below = 0;
    double worst = std::numeric_limits<double>::infinity();
    double sum = 0;
    std::vector<uint8_t> last;
    std::atomic<bool> streaming{false};

    void Publish(std::vector<uint8_t> screen, int width, int height)
    {
        std::lock_guard<std::mutex> guard(lock);
        w = width;
        h = height;
        screens.push_back(std::move(screen));
        if (screens.size() > 2)
            screens.erase(screens.begin());
    }
    void Check(YMPTabletFrame& frame)
    {
        frame.Lock();
        {
            std::lock_guard<std::mutex> guard(lock);
            ++frames;
            if (int(frame.GetWidth()) != w || int(frame.GetHeight()) != h || frame.GetYPlane() == nullptr)
                ++wrongSize;
            else
            {
                double best = 0;
                for (const std::vector<uint8_t>& screen : screens)
                    best = std::max(best, mediatest::LumaPsnr(frame.GetYPlane(), int(frame.GetYStride()),
                                                              screen.data(), w, w, h));
                worst = std::min(worst, best);
                sum += std::min(best, 99.0);
                below += best < kMinPsnr;
                last.resize(size_t(w) * size_t(h));
                for (int row = 0; row < h; ++row)
                    std::copy_n(frame.GetYPlane() + size_t(row) * size_t(frame.GetYStride()), size_t(w),
                                last.begin() + ptrdiff_t(row) * w);
            }
        }
        frame.Unlock();
    }
    int Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
};

// The tablets of the tablet device system the run held.
class ClassRun : public DeviceServices
{
protected:
    std::vector<YDKPtr<YTDDevice>> m_tablets;
};

TEST_F(ClassRun, ThirtyDevicesAndATeacherFromLoginToTheEndOfTheLesson)
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    YDKPtr<YVDDeviceManager> voteDevices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YVDDeviceFactory> factory = Service<YVDDeviceFactory>(IID_YVDDeviceFactory);
    ASSERT_FALSE(voteDevices.IsNull());
    ASSERT_FALSE(factory.IsNull());
    const NamedClass members = ActiveClassOf(L"Whole class period", L"5791", L"Member", kStudents);
    ASSERT_EQ(members.rows.size(), size_t(kStudents));
    const std::vector<int32_t>& rows = members.rows;
    YDKPtr<YVMClass> other = MakeClass(L"Whole class next", false, L"5792", {L"Later"});
    ASSERT_FALSE(other.IsNull());
    FocusedEntry entry;
    ASSERT_TRUE(entry.Focus());
    const std::filesystem::path home = g_get_home_dir();
    // The program's folder of lesson folders, one for each device.
    const std::filesystem::path activities = home / "class-run-activities";
    std::filesystem::create_directories(activities);
    // The baseline once the host has streamed a frame and a student's
    // services have joined: the screen share and the device's executor
    // start what they keep for the process's life the first time.
    {
        clienttest::Reports warming;
        auto warm = Make(false, 1 | 4, warming);
        ASSERT_TRUE(devicejoin::Connect(loop, warm, false, "warm-teacher", true, "", TeacherCode()));
        ASSERT_TRUE(WaitLast(warming, "role 2"));
        auto frames = std::make_shared<std::atomic<int>>(0);
        boost::shared_ptr<YMPTabletService> warmScreen;
        ASSERT_TRUE(Eventually(
            [&] { return loop.Invoke([&] { return warm->GetTabletService(warmScreen) && warmScreen; }); }));
        loop.Invoke([&] {
            warmScreen->SetFrameCallback([frames](boost::shared_ptr<YMPTabletFrame>) { ++*frames; });
            return true;
        });
        ASSERT_TRUE(AskForAFrame(loop, warmScreen, [&] { return frames->load(); }));
        warmScreen.reset();
        clienttest::Reports joining;
        auto student = Make(true, 7, joining);
        ASSERT_TRUE(JoinAndPick(student, true, "warm-student", "5791", rows[0], joining));
        devicejoin::LeaveAll(loop, m_services);
        ASSERT_TRUE(Eventually(deviceside::NoDevices));
    }
    const std::pair<size_t, size_t> baseline{clienttest::ThreadCount(), clienttest::DescriptorCount()};

    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(Activate(members.period));
        // ---- 1. The teacher (TCP) and thirty students (half TCP, half
        // WebSocket) log in together; each picks its own student.
        clienttest::Reports teaching;
        auto teacher = Make(false, 1 | 4, teaching);
        std::vector<std::unique_ptr<clienttest::Reports>> reports;
        std::vector<boost::shared_ptr<YMPManagementServiceImpl>> devices;
        auto web = [](int i) { return i % 2 == 1; };
        auto id = [](int i) { return "member-" + std::to_string(i); };
        for (int i = 0; i < kStudents; ++i)
        {
            reports.push_back(std::make_unique<clienttest::Reports>());
            devices.push_back(Make(web(i), 7, *reports.back()));
            ASSERT_TRUE(devices.back());
            YMPTabletServiceOptions options;
            options.activityFolder = activities / std::to_string(i);
            loop.Invoke([&] {
                devices.back()->SetTabletOptions(options);
                return true;
            });
        }
        const auto loginStart = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            devicejoin::JoinTogether(loop, teacher, "whole-teacher", devices, reports, "member-", "5791", rows));
        const double loginMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loginStart).count();
        ASSERT_TRUE(WaitLast(teaching, "role 2"));
        EXPECT_EQ(StudentDevices(), uint32_t(kStudents));
        EXPECT_EQ(probe->GetClaimCount(), uint32_t(kStudents));
        EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
        std::printf("step 1: the class logged in in %.0f ms (first connect to the last acceptance)\n", loginMs);

        // ---- 2. The vote layer starts the five questions; every student walks
        // them, those leaving only halfway.
        // The recorder (and its event host) is gone before step 7 counts threads.
        {
            ResponseRecorder heard;
            ASSERT_TRUE(ListenToNetworkHandsets(voteDevices, size_t(kStudents), heard));
            // The events of a device's current vote service.
            std::vector<std::unique_ptr<VoteWatch>> watches;
            for (int i = 0; i < kStudents; ++i)
                watches.push_back(std::make_unique<VoteWatch>());
            auto watchVotes = [&](int i) { return devicejoin::WatchVotes(loop, devices[i], *watches[i]); };
            for (int i = 0; i < kStudents; ++i)
                ASSERT_TRUE(watchVotes(i)) << i;
            YDKPtr<YVDAssessment> assessment = FiveQuestions(factory, kIds);
            ASSERT_FALSE(assessment.IsNull());
            YDKPtr<YVDDevice> master = votetest::DevicesOf(voteDevices).front();
            ASSERT_TRUE(master->StartAssessment(assessment));
            for (int i = 0; i < kStudents; ++i)
                ASSERT_TRUE(Eventually([&] { return watches[i]->Has(YMP_VOTE_EVENT_STARTED); })) << i;
            // The assessment of a device's current vote service once it holds the
            // five questions.
            auto walkOf = [&](int i) { return AssessmentOf(loop, devices[i], 5); };
            for (int i = 0; i < kStudents; ++i)
            {
                SCOPED_TRACE("student " + std::to_string(i));
                YMPVoteAssessmentPtr walk = walkOf(i);
                ASSERT_TRUE(walk);
                const int answering = kLeaving.count(i) ? 3 : 5;
                const std::vector<std::string> failures = loop.Invoke([&] {
                    std::vector<std::string> failed;
                    for (int number = 1; number <= answering; ++number)
                    {
                        const YMPVoteQuestionPtr question =
                            number == 1 ? walk->GetFirstUnansweredQuestion() : walk->GetNextQuestion();
                        const std::string answer = Answer(question, i, number);
                        if (!answer.empty())
                            failed.push_back(answer);
                    }
                    if (answering == 5 && !(walk->IsSubmitEnabled() && walk->SendSubmit()))
                        failed.push_back("submit");
                    return failed;
                });
                EXPECT_EQ(failures, std::vector<std::string>{});
            }
            const size_t halfway = size_t(kStudents - int(kLeaving.size())) * 6 + kLeaving.size() * 3;
            ASSERT_TRUE(Eventually([&] { return heard.All().size() >= halfway; })) << heard.All().size();
            for (int i = 0; i < kStudents; ++i)
                EXPECT_EQ(heard.CountOf(rows[i]), kLeaving.count(i) ? 3u : 6u) << i;

            // ---- 3. Five students drop and log in again with the same services:
            // their new vote services hold their three answers from the resumed
            // definition, and they finish.
            for (int i : kLeaving)
                loop.Invoke([&] {
                    devices[i]->Disconnect();
                    return true;
                });
            ASSERT_TRUE(Eventually([&] { return StudentDevices() == uint32_t(kStudents - int(kLeaving.size())); }));
            for (int i : kLeaving)
            {
                SCOPED_TRACE("student " + std::to_string(i));
                ASSERT_TRUE(JoinAndPick(devices[i], web(i), id(i), "5791", rows[i], *reports[i]));
                YMPVoteAssessmentPtr walk = walkOf(i);
                ASSERT_TRUE(walk);
                ASSERT_TRUE(watchVotes(i));
                const std::vector<std::string> failures = loop.Invoke([&] {
                    std::vector<std::string> failed;
                    YMPVoteQuestionPtr fourth = walk->GetFirstUnansweredQuestion();
                    if (!fourth || fourth->GetType() != TypeOf(4) || fourth->HasVoterResponse())
                        failed.push_back("first unanswered");
                    for (int number = 3; number >= 1; --number)
                        if (!Holds(walk->GetPreviousQuestion(), i, number))
                            failed.push_back("answer " + std::to_string(number) + " not held");
                    for (int number = 4; number <= 5; ++number)
                    {
                        const YMPVoteQuestionPtr question =
                            number == 4 ? walk->GetFirstUnansweredQuestion() : walk->GetNextQuestion();
                        const std::string answer = Answer(question, i, number);
                        if (!answer.empty())
                            failed.push_back(answer);
                    }
                    if (!(walk->IsSubmitEnabled() && walk->SendSubmit()))
                        failed.push_back("submit");
                    return failed;
                });
                EXPECT_EQ(failures, std::vector<std::string>{});
            }
            ASSERT_TRUE(Eventually([&] { return heard.All().size() >= size_t(6 * kStudents); })) << heard.All().size();
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_EQ(heard.All().size(), size_t(6 * kStudents));
            ExpectEveryAnswer(heard.All(), rows, kIds);

            // Step 2's feedback, once all have finished: a score of 7 through every
            // handset reaches all thirty devices.
            {
                YDKPtr<YOSList> feedback;
                ASSERT_TRUE(g_oObjectFactory->CreateList(&feedback));
                YDKPtr<YVDFeedback> score;
                ASSERT_TRUE(factory->CreateFeedback(&score));
                score->SetKind(0x04000000);
                score->SetValue(7);
                feedback->AddTail(score.Get());
                size_t sent = 0;
                for (const YDKPtr<YVDDevice>& handset : votetest::DevicesOf(voteDevices))
                    if (handset->GetProductID() == deviceside::kNetworkVoteProduct && handset->IsAttached())
                        sent += handset->SendFeedback(feedback, 1) ? 1 : 0;
                EXPECT_EQ(sent, size_t(kStudents));
            }
            for (int i = 0; i < kStudents; ++i)
                EXPECT_TRUE(Eventually([&] {
                    return loop.Invoke([&] {
                        boost::shared_ptr<YMPVoteService> vote;
                        uint8_t score = 0;
                        return devices[i]->GetVoteService(vote) && vote && vote->GetFeedbackScore(score) && score == 7;
                    });
                })) << i;
            ASSERT_TRUE(master->StopAssessment());
            for (int i = 0; i < kStudents; ++i)
                EXPECT_TRUE(Eventually([&] { return watches[i]->Has(YMP_VOTE_EVENT_STOPPED); })) << i;
            heard.StopAll();
            std::printf("steps 2 and 3: %zu responses, score 7 on all %d devices\n", heard.All().size(), kStudents);
        }

        // ---- 4. The teacher in desktop control streams the screen for twenty
        // seconds while the test draws on it.
        boost::shared_ptr<YMPTabletService> screen = devicejoin::TabletInDesktopControl(loop, teacher);
        ASSERT_TRUE(screen) << "the teacher's tablet is not in desktop control";
        Canvas canvas;
        canvas.Show();
        ASSERT_TRUE(Eventually([&] { return gtk_widget_get_mapped(canvas.window) != FALSE; }));
        // The screen has settled once two captures a moment apart agree.
        auto settled = [&](std::vector<uint8_t>& y, int& w, int& h) {
            std::vector<uint8_t> before;
            return Eventually([&] {
                gdk_display_sync(gdk_display_get_default());
                yoreltest::PumpFor(std::chrono::milliseconds(20));
                before.swap(y);
                return HostLuma(y, w, h) && y == before;
            });
        };
        auto stream = std::make_shared<StreamCheck>();
        std::vector<uint8_t> first;
        int w = 0, h = 0;
        ASSERT_TRUE(settled(first, w, h));
        stream->Publish(first, w, h);
        boost::weak_ptr<YMPTabletService> weak = screen;
        loop.Invoke([&] {
            screen->SetFrameCallback([stream, weak](boost::shared_ptr<YMPTabletFrame> frame) {
                stream->Check(*frame);
                if (boost::shared_ptr<YMPTabletService> self = weak.lock(); self && stream->streaming.load())
                    self->RequestFrameBuffer();
            });
            return true;
        });
        ASSERT_TRUE(AskForAFrame(loop, screen, [&] { return stream->Count(); }));
        const int framesBefore = stream->Count();
        stream->streaming.store(true);
        loop.Invoke([&] {
            screen->RequestFrameBuffer();
            return true;
        });
        const auto streamStart = std::chrono::steady_clock::now();
        int atHalf = -1;
        while (std::chrono::steady_clock::now() - streamStart < kStreamTime)
        {
            if (atHalf < 0 && std::chrono::steady_clock::now() - streamStart >= kStreamTime / 2)
                atHalf = stream->Count();
            canvas.Draw();
            std::vector<uint8_t> y;
            ASSERT_TRUE(settled(y, w, h));
            stream->Publish(std::move(y), w, h);
            yoreltest::PumpFor(std::chrono::milliseconds(150));
        }
        const int atEnd = stream->Count();
        stream->streaming.store(false);
        const double streamSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - streamStart).count();
        // The screen as it ends: one more frame, against it and against the
        // screen before the drawing.
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        std::vector<uint8_t> ending;
        ASSERT_TRUE(settled(ending, w, h));
        stream->Publish(ending, w, h);
        stream->Publish(ending, w, h);
        const int streamed = stream->Count() - framesBefore;
        ASSERT_TRUE(AskForAFrame(loop, screen, [&] { return stream->Count(); }));
        {
            std::lock_guard<std::mutex> guard(stream->lock);
            EXPECT_EQ(stream->wrongSize, 0);
            EXPECT_EQ(stream->below, 0) << "worst " << stream->worst << " dB";
            EXPECT_GT(atHalf, framesBefore) << "no frame in the first half";
            EXPECT_GT(atEnd, atHalf) << "no frame in the second half";
            ASSERT_EQ(stream->last.size(), ending.size());
            EXPECT_GE(mediatest::LumaPsnr(stream->last.data(), w, ending.data(), w, w, h), kMinPsnr);
            EXPECT_LT(mediatest::LumaPsnr(stream->last.data(), w, first.data(), w, w, h), kMinPsnr);
            SaveLuma("netclassroom-class-run-decoded.png", stream->last, w, h);
        }
        yoreltest::SaveScreenOf("netclassroom-class-run-drawing.png", canvas.window, 120);
        const auto stats = loop.Invoke([&] {
            return std::vector<YMP_TABLET_STATS>{screen->GetLatencyStats(), screen->GetDecodeTimeStats(),
                                                 screen->GetFrameRateStats(), screen->GetFrameSizeStats()};
        });
        EXPECT_GT(stats[0].Average, 0.0);
        EXPECT_GT(stats[1].Average, 0.0);
        std::printf("step 4: %d frames of %d x %d in %.1f s (%.1f a second) while %zu squares were drawn; "
                    "worst %.1f dB, mean %.1f dB; latency %.2f ms (max %.2f), decode %.2f ms, rate %.1f, "
                    "size %.0f bytes\n",
                    streamed, w, h, streamSeconds, streamed / streamSeconds, canvas.squares.size(), stream->worst,
                    stream->sum / std::max(1, stream->Count()), stats[0].Average, stats[0].Maximum, stats[1].Average,
                    stats[2].Average, stats[3].Average);

        // ---- 5. A student in collaborate mode receives the lesson, its keys
        // type nothing, its mouse draws.
        {
            const int i = kCollaborator;
            const std::string lesson = lessontest::LessonBytes(kLessonBytes);
            const std::filesystem::path source = home / "class-run-lesson.ink";
            ASSERT_TRUE(lessontest::WriteFile(source, lesson));
            ModeWatch modes;
            boost::shared_ptr<YMPTabletService> pad = TabletOf(devices[i], modes);
            ASSERT_TRUE(pad);
            PenEvents pens;
            YDKPtr<YTDDevice> tablet = ConnectedTablet(members.names[i], pens);
            ASSERT_FALSE(tablet.IsNull());
            lessontest::LessonView view(source.wstring());
            ASSERT_TRUE(tablet->SetDocumentSync(&view, nullptr, 0));
            ASSERT_TRUE(entry.Focus());
            entry.Clear();
            ASSERT_TRUE(tablet->SetEnabled(1, 0, 0, 1));
            ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_COLLABORATE_NATIVE; }));
            EXPECT_FALSE(modes.Keyboard());
            // Complete (state 2), then the file.
            auto padImpl = boost::dynamic_pointer_cast<YMPTabletServiceImpl>(pad);
            ASSERT_TRUE(padImpl);
            ASSERT_TRUE(Eventually([&] { return loop.Invoke([&] { return padImpl->GetActivityState() == 2; }); }));
            const boost::shared_ptr<std::filesystem::path> received =
                loop.Invoke([&] { return pad->GetActivityFile(); });
            ASSERT_TRUE(received);
            EXPECT_EQ(received->parent_path(), activities / std::to_string(i));
            EXPECT_EQ(received->extension(), ".ink");
            EXPECT_TRUE(lessontest::ReadAll(*received) == lesson) << *received;

            const int64_t refused = probe->GetRefusedKeys(id(i).c_str());
            ASSERT_GE(refused, 0);
            loop.Invoke([&] {
                pad->SendKey("typed in collaborate");
                for (int k = 0; k < 10; ++k)
                    pad->SendMouse(k == 0 ? YMP_MOUSE_DOWN : k == 9 ? YMP_MOUSE_UP : YMP_MOUSE_MOVE, YMP_MOUSE_LEFT,
                                   30 + 7 * k, 40 + 3 * k);
                return true;
            });
            EXPECT_TRUE(Eventually([&] { return probe->GetRefusedKeys(id(i).c_str()) == refused + 1; }));
            ASSERT_TRUE(Eventually([&] { return pens.All().size() >= 10; }));
            const std::vector<PenSeen> seen = pens.All();
            ASSERT_EQ(seen.size(), 10u);
            for (int k = 0; k < 10; ++k)
            {
                EXPECT_EQ(seen[k].code, k == 0 ? YTD_PEN_DOWN : k == 9 ? YTD_PEN_UP : YTD_PEN_MOVE) << k;
                EXPECT_EQ(seen[k].device, tablet.Get()) << k;
                EXPECT_EQ(seen[k].x, float(30 + 7 * k)) << k;
                EXPECT_EQ(seen[k].y, float(40 + 3 * k)) << k;
            }
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_EQ(entry.Text(), "");
            yoreltest::SaveScreenOf("netclassroom-class-run-entry.png", entry.Window());

            ASSERT_TRUE(tablet->SetEnabled(0, 0, 0, 1));
            ASSERT_TRUE(Eventually([&] { return modes.Last() == YMP_MODE_OFF; }));
            tablet->SetDocumentSync(nullptr, nullptr, 0);
            pens.StopAll();
            std::lock_guard<std::mutex> guard(modes.lock);
            EXPECT_TRUE(modes.onMain);
            std::printf("step 5: a lesson of %zu bytes arrived as %s\n", lesson.size(), received->c_str());
            // The tablet is let go of once its device has left (step 7).
            m_tablets.push_back(tablet);
        }

        // ---- 6. A class change ends every student with 0x406; the teacher
        // stays.
        ExpectAClassChangeToEndTheStudents(other, reports, teaching);

        // ---- 7. Everyone leaves: the host's tables are empty and the process
        // is back to its counts.
        devicejoin::LeaveAll(loop, m_services);
        teacher.reset();
        devices.clear();
        screen.reset();
        LetGoOfTablets(m_tablets);
        EXPECT_TRUE(Eventually(HostTablesEmpty));
        EXPECT_EQ(probe->GetClaimCount(), 0u);
        ExpectBackTo(baseline);
    }
}
} // namespace classrun
