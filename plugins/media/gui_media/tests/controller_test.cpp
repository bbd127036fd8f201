// The slave-mode player's process controller with the real program under
// Xvfb: clips made at test time, sound to nowhere ("ao=null" in the test
// HOME's program settings), the line readers served by this thread's main
// loop. No program and no thread outlives a case.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "MediaTestSupport.h"
#include "YDKCounted.h"
#include "YorelTestSupport.h"
#include "clip/YMSMediaPictures.h"
#include "player/YMSAudioVideoLinuxImpl.h"
#include "player/YMSAudioVideoPlayerLinuxImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"
#include "ygs/YGSGraphics.h"
#include <gdk/gdk.h>
#include <sys/stat.h>

namespace controllertest
{
using yoreltest::WriteFile;

// A clip of a file, of the kind the test says.
class FileClip final : public YDKCounted<YMSMultimediaClip>
{
public:
    FileClip(const std::string& path, int32_t kind) : m_path(yoreltest::Wide(path)), m_nKind(kind) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // Hands out the same object with one more reference. Sharing is sound here because the path
    // and the kind do not change after construction.
    YOSBOOL Clone(YOSObject** out) override
    {
        Retain();
        *out = this;
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YOSInterface; }
    // The type follows from the kind given by the test and not from the path: audio is "wav",
    // anything else "avi".
    YOSBOOL GetType(YOSString** out) override
    {
        return g_oObjectFactory->CreateString(m_nKind == YMS_PLAYER_KIND_AUDIO ? L"wav" : L"avi", out);
    }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_path.c_str(), out); }
    // This clip has no preview: the image is set to null and the result is 2, not the 0 that
    // stands for success.
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }
    int32_t GetKind() override { return m_nKind; }

private:
    std::wstring m_path;
    int32_t m_nKind;
};

// Children of this process running the program.
int PlayerChildren()
{
    int count = 0;
    DIR* processes = ::opendir("/proc");
    // If /proc cannot be opened, the loop is not entered and the count stays 0.
    while (struct dirent* entry = processes != nullptr ? ::readdir(processes) : nullptr)
    {
        // Each process has a line "pid (name) state parent". Entries of /proc that are no process
        // have no such file, so the reading fails and they are passed over.
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, name, state;
        long parent = 0;
        // A child that has ended but was not waited for still has its entry and its name here. A
        // count of 0 therefore means that the program has both ended and been collected.
        if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(mplayer)")
            ++count;
    }
    if (processes != nullptr)
        ::closedir(processes);
    return count;
}

// The kernel keeps one folder per thread under /proc/self/task, so the number of folders is the
// number of threads, the calling one included.
int ThreadCount()
{
    return static_cast<int>(yoreltest::FolderNames("/proc/self/task").size());
}

// A stopped thread has told its end but leaves the process a little later
// (more so on a loaded machine): wait for the count.
bool ThreadsBackTo(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Sleeps without serving the main loop, so it suits threads that need nothing more from this
    // one. Where callbacks are still due, Until is the one to use. The count is read once more at
    // the end, so the last state decides.
    while (ThreadCount() != count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ThreadCount() == count;
}

// A pipe in place of the program's input: what the controller writes is
// read back.
struct CommandPipe
{
    CommandPipe() { EXPECT_EQ(::pipe(fds), 0); }
    // Closes the reading end alone, because the writing end belongs to the controller once it is
    // attached. The pipe has to stay until the controller has written its last command, since
    // writing to a pipe without a reader raises SIGPIPE.
    ~CommandPipe() { ::close(fds[0]); }
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;
    // Hands the writing end to the controller, which closes it.
    void Attach(YMSAudioVideoLinuxImpl& controller) { controller.UseInputForTests(fds[1]); }
    // The read blocks while the pipe is empty and its writing end is open, so call this just after
    // a step that must have written something. One call takes all that is waiting, up to 512
    // bytes, so two commands in a row come back as one text and nothing is seen twice.
    std::string Written()
    {
        char buffer[512];
        const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    int fds[2] = {-1, -1};
};

class ControllerTest : public mediatest::MediaGraphicsTest
{
protected:
    void PrepareInstallation() override
    {
        // HOME is kept here because the test clips are written below it too. The setting must be
        // in place before the first program starts, since the program reads it at its start.
        m_home = std::getenv("HOME");
        ::mkdir((m_home + "/.mplayer").c_str(), 0700);
        WriteFile(m_home + "/.mplayer/config", "ao=null\n");
    }
    void SetUp() override
    {
        mediatest::MediaGraphicsTest::SetUp();
        // Counted after the base class has started the module, so that threads the module brings
        // along belong to the baseline and a difference points to the test.
        m_threads = ThreadCount();
    }
    void TearDown() override
    {
        // Checked before the base class cleans up, so a program that is still running is reported
        // against the test that started it.
        EXPECT_EQ(PlayerChildren(), 0);
        mediatest::MediaGraphicsTest::TearDown();
    }

    // Serves the main loop until the condition holds; false after the
    // deadline.
    template <class Condition> bool Until(Condition condition, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tested before the time, so one that already holds succeeds even when
        // the deadline has passed.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Does not block when nothing is pending, so the condition and the deadline keep being
            // looked at. The pause of 2 milliseconds keeps the loop from taking a whole processor.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(2000);
        }
        return true;
    }

    // The picture starts red and turns blue, which lets the tests tell from one pixel where the
    // clip stands. The file name is the same for each length, so a second call replaces the first
    // clip.
    std::string MakeAvi(int blueSeconds = 1) { return mediatest::MakeTestAvi(m_home + "/clip.avi", blueSeconds); }
    std::string MakeWav(int milliseconds = 2000)
    {
        // The length is part of the name, so the short and the long sound can exist side by side:
        // 2000 gives tone-2000.wav.
        const std::string path = m_home + "/tone-" + std::to_string(milliseconds) + ".wav";
        WriteFile(path, mediatest::PythonWav(milliseconds, 440));
        return path;
    }
    // A pixel of the off-screen window near its corner (the program shows
    // its seek bar in the middle), 0xRRGGBB.
    static uint32_t Corner(YMSAudioVideoLinuxImpl& controller)
    {
        // The point is (20, 20), index 20 * 320 + 20 = 6420. Without a full frame of 320 x 240 the
        // result is 0xFFFFFFFF, which Near reads as white, so a missing frame matches neither the
        // red nor the blue part.
        std::vector<uint32_t> pixels;
        if (!controller.CopyFrame(&pixels) || pixels.size() != 320u * 240u)
            return 0xFFFFFFFFu;
        return pixels[20 * 320 + 20] & 0xFFFFFFu;
    }
    static bool Near(uint32_t pixel, uint32_t colour)
    {
        // Compares blue, green and red in turn and allows 8 steps each, because coding the video
        // shifts colours a little. 0xFB0400 passes for red, being 4 and 5 off, while 0xF00000 is
        // 15 off and fails.
        for (int shift : {0, 8, 16})
        {
            const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
            if (std::abs(a - b) > 8)
                return false;
        }
        return true;
    }

    std::string m_home;
    int m_threads = 0;
    std::atomic<int> m_redraws{0};
};

using Args = std::vector<std::string>;

TEST_F(ControllerTest, ASoundIsIdentifiedOncePlaysToItsEndAndLeavesNothing)
{
    YDKPtr<FileClip> clip;
    const std::string wav = MakeWav();
    clip.Attach(new FileClip(wav, YMS_PLAYER_KIND_AUDIO));
    YMSAudioVideoLinuxImpl controller([this] { ++m_redraws; });
    ASSERT_EQ(controller.Open(clip), 0u);
    // A sound has no picture to show, so opening takes one run. With "-frames 0" the program
    // reports what it knows of the file and ends without playing.
    ASSERT_EQ(controller.StartedRuns().size(), 1u);
    EXPECT_EQ(controller.StartedRuns()[0], (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc",
                                                 "-identify", "-frames", "0", wav}));
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);
    EXPECT_TRUE(controller.IsSeekable());

    ASSERT_TRUE(controller.Play());
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_PLAYING; }));
    // The sound was made 2000 milliseconds long, and this is the length the program reports for
    // it.
    EXPECT_TRUE(Until([&] { return controller.GetLength() == 2.0f; }));
    // Its end: the output's hang-up finishes the run and its thread.
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_FINISHED; }));
    // Holds before Close is called: a run that reaches its end clears away its own thread and
    // process.
    EXPECT_TRUE(Until([&] { return ThreadCount() == m_threads && PlayerChildren() == 0; }));
    EXPECT_EQ(controller.StartedRuns().back(),
              (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc", "-identify", wav}));
    EXPECT_TRUE(controller.Close());
}

TEST_F(ControllerTest, AVideoShowsItsFirstFrameOffScreenAndSeeks)
{
    YDKPtr<FileClip> clip;
    const std::string avi = MakeAvi();
    clip.Attach(new FileClip(avi, YMS_PLAYER_KIND_VIDEO));
    YMSAudioVideoLinuxImpl controller([this] { ++m_redraws; });
    ASSERT_EQ(controller.Open(clip), 0u);
    const auto& runs = controller.StartedRuns();
    // A video needs two runs. The first has no output and finds the size; the window can be made
    // after that, and the second run draws the first frames into it.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc", "-identify", "-vo",
                             "null", "-frames", "0", "-nosound", avi}));
    // Must hold before the next check, which builds the expected "-wid" argument from the window's
    // number.
    ASSERT_NE(controller.GetVideoWindow(), 0u);
    EXPECT_EQ(runs[1], (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc", "-identify", "-vo", "x11",
                             "-wid", std::to_string(controller.GetVideoWindow()), "-frames", "2", "-nosound", avi}));
    EXPECT_EQ(controller.GetVideoWidth(), 320);
    EXPECT_EQ(controller.GetVideoHeight(), 240);
    EXPECT_TRUE(controller.IsSeekable());
    EXPECT_TRUE(Near(Corner(controller), 0xFF0000u)) << std::hex << Corner(controller);

    ASSERT_TRUE(controller.Play());
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_PLAYING; }));
    EXPECT_TRUE(Until([&] { return m_redraws > 3; }));
    // At second 1 the clip has turned blue, so a blue corner afterwards shows that the seek took
    // effect and that the window got the new frame.
    EXPECT_TRUE(controller.SetPosition(1));
    EXPECT_TRUE(Until([&] { return Near(Corner(controller), 0x0000FFu); })) << std::hex << Corner(controller);
    // Its end: the output's hang-up finishes the run and its thread.
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_FINISHED; }));
    EXPECT_TRUE(Until([&] { return ThreadCount() == m_threads && PlayerChildren() == 0; }));
    EXPECT_TRUE(controller.Close());
}

TEST_F(ControllerTest, CloseDuringPlayQuitsTheProgramAndPauseHoldsThePosition)
{
    YDKPtr<FileClip> clip;
    clip.Attach(new FileClip(MakeWav(), YMS_PLAYER_KIND_AUDIO));
    YMSAudioVideoLinuxImpl controller([this] { ++m_redraws; });
    ASSERT_EQ(controller.Open(clip), 0u);
    ASSERT_TRUE(controller.Play());
    // Waits for the program itself as well as for the state, so that Pause and Close below act on
    // a running process.
    ASSERT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_PLAYING && PlayerChildren() == 1; }));
    ASSERT_TRUE(controller.Pause());
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);
    // Answers already on their way may still arrive; then nothing moves.
    Until([] { return false; }, 0);
    const uint32_t held = controller.GetPositionPercent();
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Keeps serving the main loop for 300 milliseconds instead of sleeping, so that an answer from
    // the program would be handled and a moving position noticed.
    Until([&] { return std::chrono::steady_clock::now() > later; });
    EXPECT_EQ(controller.GetPositionPercent(), held);
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);

    EXPECT_TRUE(controller.Close());
    // Checked without waiting, because Close must return after the program has gone. The reader's
    // thread may need a moment longer, hence the wait in the next line.
    EXPECT_EQ(PlayerChildren(), 0);
    EXPECT_TRUE(ThreadsBackTo(m_threads));
}

TEST_F(ControllerTest, AFileThatIsNoMediaOpensDrawsNothingAndEndsAtOnce)
{
    const std::string text = m_home + "/notes.avi";
    // An empty file with a video's name and kind: the identifying run reports no size, so no
    // window is made. Opening and starting still succeed, and the failure shows as a run that is
    // finished at once.
    WriteFile(text, "");
    YDKPtr<FileClip> clip;
    clip.Attach(new FileClip(text, YMS_PLAYER_KIND_VIDEO));
    YMSAudioVideoLinuxImpl controller(nullptr);
    EXPECT_EQ(controller.Open(clip), 0u);
    EXPECT_EQ(controller.GetVideoWindow(), 0u);
    ASSERT_TRUE(controller.Play());
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_FINISHED; }));
    EXPECT_TRUE(controller.Close());
    EXPECT_TRUE(ThreadsBackTo(m_threads));
}

// The line rules as the reader applies them, with the commands they write
// read back from a pipe in place of the program's input.
TEST_F(ControllerTest, LinesWriteTheirCommands)
{
    CommandPipe pipe;
    YMSAudioVideoLinuxImpl controller(nullptr);
    pipe.Attach(controller);
    auto written = [&] { return pipe.Written(); };
    // A status line tells the controller that the program is playing, and it answers by asking for
    // the length and the position. The prefix "pausing_keep" matters, because without it a command
    // would make a paused program play on.
    EXPECT_TRUE(controller.HandleOutputLine("A:   0.1 (00.1) of 2.0 (02.0)"));
    EXPECT_EQ(written(), "pausing_keep get_time_length\npausing_keep get_percent_pos\n");
    EXPECT_TRUE(controller.HandleOutputLine("ANS_LENGTH=120.0"));
    // The length given as an answer stands: the value from the identifying output comes later here
    // but does not replace 120.
    EXPECT_TRUE(controller.HandleOutputLine("ID_LENGTH=7.0"));
    EXPECT_EQ(controller.GetLength(), 120.0f);
    EXPECT_TRUE(controller.SetPosition(30));
    // 30 of 120 seconds are 25 percent. The position is set at once, without waiting for the
    // program to report it. In the command, the closing 2 means an absolute time in seconds.
    EXPECT_EQ(controller.GetPositionPercent(), 25u);
    EXPECT_EQ(written(), "pausing_keep seek 30 2\n");
    EXPECT_TRUE(controller.Pause());
    EXPECT_EQ(written(), "pause\n");
    // This error ends the run as far as the controller is concerned: the line is answered with
    // false, and from the finished state no further command is written.
    EXPECT_FALSE(controller.HandleErrorLine("Can't open audio device /dev/dsp: Device or resource busy"));
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_FINISHED);
    // Finished: nothing more is written.
    EXPECT_FALSE(controller.WriteCommand("pause\n"));
}

// ---- the drawn player over the controller

TEST(PlayerLayout, TheControlsSitAtTheFootOfThePicture)
{
    // Rectangles are left, top, right, bottom. The bar is 29 high and keeps 10 from the sides and
    // the foot; the 32 x 32 button is centred and starts 16 above it; the track lies 14 inside the
    // bar's ends and 18 below its top. For a height of 240 the bar runs from 201 to 230, the
    // button starts at 185 and the track at 219.
    const struct
    {
        float width, height;
        YMS_CONTROL_LAYOUT want;
    } cases[] = {
        // Nothing known yet: the smallest area that holds the controls.
        {0, 0, {60, 65, {10, 26, 50, 55}, {14, 10, 46, 42}, {24, 44, 36, 49}}},
        {100, 100, {100, 100, {10, 61, 90, 90}, {34, 45, 66, 77}, {24, 79, 76, 84}}},
        {320, 240, {320, 240, {10, 201, 310, 230}, {144, 185, 176, 217}, {24, 219, 296, 224}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const YMS_CONTROL_LAYOUT got = YMSLayOutControls(c.width, c.height);
        EXPECT_EQ(got.contentWidth, c.want.contentWidth);
        EXPECT_EQ(got.contentHeight, c.want.contentHeight);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(got.bar[i], c.want.bar[i]) << "bar " << i;
            EXPECT_EQ(got.button[i], c.want.button[i]) << "button " << i;
            EXPECT_EQ(got.track[i], c.want.track[i]) << "track " << i;
        }
    }
    // The artwork keeps its sizes; a strip is its ends around the middle.
    const uint32_t sizes[][2] = {{32, 32}, {32, 32}, {32, 32}, {32, 32}, {4, 29}, {1, 29},
                                 {4, 29},  {2, 5},   {1, 5},   {1, 5},   {2, 5},  {12, 12}};
    // The sizes above are indexed by the piece's number, so a new piece or another order needs the
    // table changed with it.
    for (int piece = 0; piece < YMS_CONTROL_PIECE_COUNT; ++piece)
    {
        const YMS_CONTROL_ART art = YMSControlArt(piece);
        EXPECT_EQ(art.width, sizes[piece][0]) << piece;
        EXPECT_EQ(art.height, sizes[piece][1]) << piece;
        EXPECT_EQ(art.pixels.size(), static_cast<size_t>(art.width) * art.height) << piece;
    }
    const YMS_CONTROL_ART left = YMSControlArt(YMS_CONTROL_TRACK_LEFT), right = YMSControlArt(YMS_CONTROL_TRACK_RIGHT);
    const YMS_CONTROL_ART middle = YMSControlArt(YMS_CONTROL_TRACK_PLAYED);
    // The ends are 2 wide and the middle 1, so a width of 10 takes the middle 6 times. The checks
    // below look at row 2: index 20 comes from the left end, 25 from the middle and 29 from the
    // right end. A width of 3 is less than the two ends together and gives no strip.
    const YMS_CONTROL_ART strip = YMSComposeStrip(left, middle, right, 10);
    ASSERT_EQ(strip.pixels.size(), 50u);
    EXPECT_EQ(strip.pixels[2 * 10 + 0], left.pixels[2 * 2 + 0]);
    EXPECT_EQ(strip.pixels[2 * 10 + 5], middle.pixels[2]);
    EXPECT_EQ(strip.pixels[2 * 10 + 9], right.pixels[2 * 2 + 1]);
    EXPECT_TRUE(YMSComposeStrip(left, middle, right, 3).pixels.empty()) << "narrower than its ends";
}

// Events a player's proxy posted, by group and code ("1/0" a state, "2/0" a
// redraw).
class ProxyEvents final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        const std::string code =
            std::to_string(YOSEventGroup(record->id)) + "/" + std::to_string(YOSEventCode(record->id));
        // Taken for the map alone, because events may be delivered while the test thread is asking
        // for a count.
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_counts[code];
    }
    int Count(const std::string& code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A code that has not been seen yet is entered with 0, so asking for it early does no
        // harm.
        return m_counts[code];
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_counts;
};

// Holds no reference: the proxy owns the player, and the pointer is good while the proxy keeps
// that player. TearDown clears it for the next test.
YMSAudioVideoPlayerLinuxImpl* g_madePlayer = nullptr;

// The built-in choice with the slave-mode switch on.
uint32_t SwitchedOnMaker(uint32_t kind, bool, bool flash, YMSMultimediaPlayerImpl* owner, YMSMultimediaPlayer** out)
{
    // The caller's own switch value is ignored and true passed in its place. The result is looked
    // at just when making it succeeded, and the cast gives null if another sort of player was
    // chosen, which the test then reports.
    const uint32_t made = YMSMakeRealPlayer(kind, true, flash, owner, out);
    g_madePlayer = made == YMS_OPEN_OK ? dynamic_cast<YMSAudioVideoPlayerLinuxImpl*>(*out) : nullptr;
    return made;
}

int OpenDescriptors()
{
    // The descriptor needed for listing the folder may be counted too. It is the same for each
    // call, so comparing two counts is still exact.
    return static_cast<int>(yoreltest::FolderNames("/proc/self/fd").size());
}

class DrawnPlayerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The programs that load the plug-in have GTK running.
        static const bool gdk = gdk_init_check(nullptr, nullptr) != FALSE;
        // GDK is started once for the whole process, as the variable is static. Without a display
        // it answers FALSE, and the fatal check keeps the test body from running.
        ASSERT_TRUE(gdk);
        ControllerTest::SetUp();
        m_proxy.Attach(new YMSMultimediaPlayerImpl(nullptr));
        g_oEventFactory->CreateEventListener(&m_events, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
        ASSERT_TRUE(m_proxy->GetEventSource(&m_source));
        ASSERT_TRUE(m_host->AddSource(m_source, m_listener));
        // Replaces the count taken by the base class, so that threads started for GDK or for the
        // event objects are part of the baseline.
        m_threads = ThreadCount();
    }
    void TearDown() override
    {
        // The listener is detached first, then the source and the proxy it came from are released.
        // The maker is reset so that the next test gets the built-in choice again, which the last
        // test of this file depends on.
        m_host->RemoveSource(m_source, m_listener);
        m_source.Release();
        m_proxy.Release();
        YMSSetRealPlayerMaker(nullptr);
        g_madePlayer = nullptr;
        ControllerTest::TearDown();
    }

    // The player drawn into an image of its content size, 0xRRGGBB pixels;
    // kept as a screenshot when named.
    std::vector<uint32_t> Drawn(YMSMultimediaPlayer* player, uint32_t width, uint32_t height,
                                const char* screenshot = nullptr)
    {
        YDKPtr<YGSGraphics> graphics;
        YGSBitmapImage* image = nullptr; // the graphics' own
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        if (!g_oGraphicsFactory->CreateBitmapImage(width, height, &graphics) || graphics.IsNull())
            return {};
        // Starts from opaque black, so places the player does not paint have a known colour. A
        // failed step returns an empty vector, which is why callers check the size before they
        // index into it.
        graphics->FillRectangle(0, 0, static_cast<float>(width), static_cast<float>(height), 0xFF000000u);
        EXPECT_TRUE(player->Draw(graphics));
        if (!graphics->GetImage(&image) || !image->GetPixelData(pixels.data()))
            return {};
        if (screenshot != nullptr)
            Keep(pixels, width, height, screenshot);
        // The alpha byte is cut off after the screenshot is saved, so that results can be compared
        // with plain 0xRRGGBB values.
        for (uint32_t& pixel : pixels)
            pixel &= 0xFFFFFFu;
        return pixels;
    }
    static void Keep(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, const char* name)
    {
        GdkPixbuf* shot = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(width),
                                         static_cast<int>(height));
        // A row in a pixbuf may be longer than width * 3 bytes because of padding, so each row is
        // found through the stride. Counting on the width would slant the picture.
        const int stride = gdk_pixbuf_get_rowstride(shot);
        guint8* rows = gdk_pixbuf_get_pixels(shot);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
                guint8* to = rows + static_cast<size_t>(y) * static_cast<size_t>(stride) + x * 3;
                // The pixbuf wants the bytes red, green, blue. The casts drop the higher bits, so
                // 0xFF102030 is stored as 10, 20, 30.
                to[0] = static_cast<guint8>(pixel >> 16);
                to[1] = static_cast<guint8>(pixel >> 8);
                to[2] = static_cast<guint8>(pixel);
            }
        ::mkdir(PLAYER_SCREENSHOT_DIR, 0755);
        EXPECT_TRUE(gdk_pixbuf_save(shot, (std::string(PLAYER_SCREENSHOT_DIR "/") + name).c_str(), "png", nullptr,
                                    nullptr));
        g_object_unref(shot);
    }
    YDKPtr<YMSAudioVideoPlayerLinuxImpl> OpenPlayer(const std::string& path, int32_t kind)
    {
        YDKPtr<FileClip> clip;
        clip.Attach(new FileClip(path, kind));
        YDKPtr<YMSAudioVideoPlayerLinuxImpl> player;
        player.Attach(new YMSAudioVideoPlayerLinuxImpl(m_proxy));
        // ASSERT cannot be used in a function that returns a value, so a failed Open is just
        // recorded here. Callers stop on it with ASSERT_FALSE(HasFailure()).
        EXPECT_EQ(player->Open(clip, nullptr), YMS_OPEN_OK);
        return player;
    }
    static void Click(YMSMultimediaPlayer* player, float x, float y)
    {
        player->OnMouseDown(1, x, y);
        player->OnMouseUp(1, x, y);
    }

    YDKPtr<YMSMultimediaPlayerImpl> m_proxy;
    ProxyEvents m_events;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
};

TEST_F(DrawnPlayerTest, AVideoShowsItsFrameUnderTheControlsThatFollowThePointer)
{
    // Long enough that it still plays however slow the machine.
    YDKPtr<YMSAudioVideoPlayerLinuxImpl> player = OpenPlayer(MakeAvi(30), YMS_PLAYER_KIND_VIDEO);
    ASSERT_FALSE(HasFailure());
    // Refusing a null clip leaves the open one in place: the size read next is still that of the
    // video.
    EXPECT_EQ(player->Open(nullptr, nullptr), YMS_OPEN_UNSUPPORTED);
    float width = 0, height = 0;
    player->GetSize(&width, &height);
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(height, 240.0f);
    EXPECT_TRUE(player->IsSeekable());
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PAUSED) << "an identified clip counts as paused";

    // The first frame under the start symbol.
    std::vector<uint32_t> shown = Drawn(player, 320, 240, "av_player_start.png");
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_TRUE(Near(shown[20 * 320 + 20], 0xFF0000u)) << std::hex << shown[20 * 320 + 20];
    EXPECT_FALSE(Near(shown[120 * 320 + 160], 0xFF0000u)) << "the start symbol in the middle";

    // The first press clears the symbol and plays; the controls stay hidden.
    Click(player, 160, 120);
    EXPECT_FALSE(player->StartSymbolShown());
    EXPECT_TRUE(Until([&] { return player->GetState() == YMS_PLAYER_PLAYING; }));
    EXPECT_TRUE(player->HasControlThread());
    EXPECT_FALSE(player->ControlsVisible());
    EXPECT_TRUE(Until([&] { return m_events.Count("2/0") > 3 && m_events.Count("1/0") > 0; }))
        << "redraws and a state change";

    // A press shows them; one on the button pauses, one outside the bar
    // hides them, the next shows them.
    const YMS_CONTROL_LAYOUT layout = player->Layout();
    // For 320 x 240 this is the button's centre, (160, 201). The presses at (160, 60) lie above
    // both the button and the bar, so they show or hide the controls without pausing.
    const float buttonX = (layout.button[0] + layout.button[2]) / 2, buttonY = (layout.button[1] + layout.button[3]) / 2;
    Click(player, 160, 60);
    EXPECT_TRUE(player->ControlsVisible());
    Click(player, buttonX, buttonY);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PAUSED);
    EXPECT_TRUE(player->ControlsVisible());
    shown = Drawn(player, 320, 240, "av_player_controls.png");
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_FALSE(Near(shown[225 * 320 + 40], shown[20 * 320 + 20])) << "the bar over the frame";
    // The point is 8 below the button's centre, still on the disc. The pixel at (40, 225) checked
    // before it lies on the bar, just under the track.
    EXPECT_TRUE(Near(shown[static_cast<size_t>(buttonY + 8) * 320 + static_cast<size_t>(buttonX)], 0x303030u))
        << "the play button's disc";
    Click(player, 160, 60);
    EXPECT_FALSE(player->ControlsVisible());
    Click(player, 160, 60);
    EXPECT_TRUE(player->ControlsVisible());

    // Playing again, with no pointer activity they hide after 3 seconds.
    const auto resumed = std::chrono::steady_clock::now();
    // The clock is read before this press, so the time measured below cannot come out shorter than
    // the real delay. The generous 60 seconds are for a slow machine; the lower bound is the
    // actual check.
    Click(player, buttonX, buttonY);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PLAYING);
    EXPECT_TRUE(Until([&] { return !player->ControlsVisible(); }, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - resumed, std::chrono::milliseconds(3000));

    // Shown again while the blue part plays: the frame follows, the knob
    // has moved on.
    Click(player, 160, 60);
    ASSERT_TRUE(player->ControlsVisible());
    EXPECT_TRUE(Until([&] {
        // Draws a new picture in each round, so the condition looks at what the player shows at
        // that moment and not at an earlier frame.
        const std::vector<uint32_t> frame = Drawn(player, 320, 240);
        return frame.size() == 320u * 240u && Near(frame[20 * 320 + 20], 0x0000FFu) && player->GetPosition() > 0;
    }));
    shown = Drawn(player, 320, 240, "av_player_playing.png");
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_TRUE(Near(shown[20 * 320 + 20], 0x0000FFu)) << std::hex << shown[20 * 320 + 20];

    // Closed while it plays: the program and both threads go.
    const int states = m_events.Count("1/0");
    EXPECT_TRUE(player->Close());
    EXPECT_EQ(PlayerChildren(), 0);
    EXPECT_FALSE(player->HasControlThread());
    // The event may arrive after Close has returned, so the test waits for the count to pass the
    // one taken before closing.
    EXPECT_TRUE(Until([&] { return m_events.Count("1/0") > states; })) << "told it stopped";
    EXPECT_TRUE(ThreadsBackTo(m_threads));
    EXPECT_EQ(player->GetDuration(), 0u) << "closed";
}

// The player's commands through its controller, with a pipe in place of
// the program's input.
TEST_F(DrawnPlayerTest, PlayAtTheEndSeeksBackAndAPausedClipOnlyResumes)
{
    YDKPtr<YMSAudioVideoPlayerLinuxImpl> player = OpenPlayer(MakeWav(), YMS_PLAYER_KIND_AUDIO);
    ASSERT_FALSE(HasFailure());
    // An open clip whose length is unknown answers 1, while a closed player answers 0.
    EXPECT_EQ(player->GetDuration(), 1u) << "a length never reported";
    CommandPipe pipe;
    YMSAudioVideoLinuxImpl* controller = player->Controller();
    pipe.Attach(*controller);
    auto written = [&] { return pipe.Written(); };
    controller->HandleOutputLine("ANS_LENGTH=2.0");
    // 100 percent of 2 seconds puts the position at 2, the end. That is the case in which Play
    // must go back to 0 first.
    controller->HandleOutputLine("ANS_PERCENT_POSITION=100");
    EXPECT_EQ(player->GetPosition(), 2u);
    EXPECT_EQ(player->GetDuration(), 2u);
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(written(), "pausing_keep seek 0 2\n") << "from the start again";
    EXPECT_TRUE(player->HasControlThread());

    EXPECT_TRUE(player->Pause());
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PAUSED);
    EXPECT_EQ(written(), "pause\n");
    // Moves the position away from the end, so that Play has a reason to resume and none to seek.
    // The program's "pause" works as a switch, so the same word pauses and resumes.
    controller->HandleOutputLine("ANS_PERCENT_POSITION=50");
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PLAYING);
    EXPECT_EQ(written(), "pause\n") << "resumed where it was";

    EXPECT_TRUE(player->SkipForward());
    // The closing 0 makes the seek relative, so the sign gives the direction; the 2 in the other
    // seeks means an absolute time.
    EXPECT_EQ(written(), "seek +10 0\n");
    EXPECT_TRUE(player->SkipBackward());
    EXPECT_EQ(written(), "seek -10 0\n");
    // A press on the track seeks to the time under the pointer.
    const YMS_CONTROL_LAYOUT layout = player->Layout();
    // The first press, in the middle, clears the start symbol, and the second, above the bar,
    // brings up the controls. Neither writes a command, as the next read finds nothing but the
    // seek.
    Click(player, 50, 50);
    Click(player, 50, 20);
    ASSERT_TRUE(player->ControlsVisible());
    // The right end of the track stands for the full length, so this press at (76, 81.5) asks for
    // second 2.
    Click(player, layout.track[2], (layout.track[1] + layout.track[3]) / 2);
    EXPECT_EQ(written(), "pausing_keep seek 2 2\n");
    EXPECT_TRUE(player->Stop());
    EXPECT_EQ(written(), "stop\n");
    EXPECT_TRUE(player->Close());
    EXPECT_TRUE(ThreadsBackTo(m_threads));
}

TEST_F(DrawnPlayerTest, ASoundDrawsTheLoudspeakerAndCyclesLeaveNothing)
{
    // Set before the clip is opened, because the proxy chooses its real player then.
    YMSSetRealPlayerMaker(&SwitchedOnMaker);
    YDKPtr<YMSMultimediaFactory> factory = Service<YMSMultimediaFactory>();
    YDKPtr<YMSMultimediaPlayer> proxy;
    ASSERT_TRUE(factory->CreatePlayer(&proxy));
    YDKPtr<FileClip> clip;
    clip.Attach(new FileClip(MakeWav(), YMS_PLAYER_KIND_AUDIO));
    ASSERT_EQ(proxy->Open(clip, nullptr), YMS_OPEN_OK);
    ASSERT_NE(g_madePlayer, nullptr) << "the switch chose the slave-mode player";
    float width = 0, height = 0;
    proxy->GetSize(&width, &height);
    EXPECT_EQ(width, 100.0f);
    EXPECT_EQ(height, 100.0f);
    const std::vector<uint32_t> speaker = YMSLoudspeakerPixels();
    Click(proxy, 50, 50);
    Click(proxy, 50, 20);
    EXPECT_TRUE(g_madePlayer->ControlsVisible());
    std::vector<uint32_t> shown = Drawn(proxy, 100, 100, "av_player_sound.png");
    ASSERT_EQ(shown.size(), 100u * 100u);
    // Both points, (5, 5) and (25, 50), lie outside the bar and the button, so the loudspeaker
    // must show there unchanged although the controls are visible.
    EXPECT_EQ(shown[5 * 100 + 5], speaker[5 * 100 + 5] & 0xFFFFFFu) << "the loudspeaker at (0, 0)";
    EXPECT_EQ(shown[50 * 100 + 25], speaker[50 * 100 + 25] & 0xFFFFFFu);
    EXPECT_TRUE(Until([&] { return proxy->GetDuration() == 2; }));
    EXPECT_TRUE(proxy->Close());
    EXPECT_EQ(PlayerChildren(), 0);

    // Open, play and close again and again: no process, thread or
    // descriptor stays. A sound long enough to play on when the machine is
    // slow.
    clip.Attach(new FileClip(MakeWav(30000), YMS_PLAYER_KIND_AUDIO));
    // Counted after one full round of open, play and close, so descriptors that are opened once
    // and then kept belong to the baseline. Any growth in the 20 rounds is then a leak.
    const int descriptors = OpenDescriptors();
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(proxy->Open(clip, nullptr), YMS_OPEN_OK);
        ASSERT_TRUE(proxy->Play());
        // Waits until the program is really running before closing, so that each round tests
        // ending a live process and not one that is still starting.
        ASSERT_TRUE(Until([&] { return proxy->GetState() == YMS_PLAYER_PLAYING && PlayerChildren() == 1; }));
        EXPECT_TRUE(proxy->Close());
        EXPECT_EQ(PlayerChildren(), 0);
    }
    EXPECT_TRUE(ThreadsBackTo(m_threads));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    proxy.Release();
    factory.Release();
}

TEST_F(DrawnPlayerTest, AsShippedTheSoundOpensInTheDefaultPlayer)
{
    YDKPtr<YMSMultimediaFactory> factory = Service<YMSMultimediaFactory>();
    YDKPtr<YMSMultimediaPlayer> proxy;
    ASSERT_TRUE(factory->CreatePlayer(&proxy));
    YDKPtr<FileClip> clip;
    clip.Attach(new FileClip(MakeWav(), YMS_PLAYER_KIND_AUDIO));
    ASSERT_EQ(proxy->Open(clip, nullptr), YMS_OPEN_OK);
    // The default player knows no length and seeks nothing.
    EXPECT_EQ(proxy->GetDuration(), 0u);
    EXPECT_FALSE(proxy->IsSeekable());
    EXPECT_EQ(PlayerChildren(), 0);
    EXPECT_TRUE(proxy->Close());
}
} // namespace controllertest
