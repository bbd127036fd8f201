// The slave-mode player's process controller with the real program under
// Xvfb: clips made at test time, sound to nowhere ("ao=null" in the test
// HOME's program settings), the line readers served by this thread's main
// loop. No program and no thread outlives a case.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "MediaTestSupport.h"
#include "YDKCounted.h"
#include "YorelTestSupport.h"
#include "player/YMSAudioVideoLinuxImpl.h"

namespace controllertest
{
using yoreltest::WriteFile;

// A clip of a file, of the kind the test says.
class FileClip final : public YDKCounted<YMSMultimediaClip>
{
public:
    FileClip(const std::string& path, int32_t kind) : m_path(yoreltest::Wide(path)), m_nKind(kind) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL Clone(YOSObject** out) override
    {
        Retain();
        *out = this;
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YOSInterface; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"avi", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_path.c_str(), out); }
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
    while (struct dirent* entry = processes != nullptr ? ::readdir(processes) : nullptr)
    {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, name, state;
        long parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(mplayer)")
            ++count;
    }
    if (processes != nullptr)
        ::closedir(processes);
    return count;
}

int ThreadCount()
{
    return static_cast<int>(yoreltest::FolderNames("/proc/self/task").size());
}

class ControllerTest : public mediatest::MediaModuleTest
{
protected:
    void PrepareInstallation() override
    {
        m_home = std::getenv("HOME");
        ::mkdir((m_home + "/.mplayer").c_str(), 0700);
        WriteFile(m_home + "/.mplayer/config", "ao=null\n");
    }
    void SetUp() override
    {
        mediatest::MediaModuleTest::SetUp();
        m_threads = ThreadCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(PlayerChildren(), 0);
        mediatest::MediaModuleTest::TearDown();
    }

    // Serves the main loop until the condition holds; false after the
    // deadline.
    template <class Condition> bool Until(Condition condition, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(2000);
        }
        return true;
    }

    std::string MakeAvi() { return mediatest::MakeTestAvi(m_home + "/clip.avi"); }
    std::string MakeWav()
    {
        const std::string path = m_home + "/tone.wav";
        WriteFile(path, mediatest::PythonWav(2000, 440));
        return path;
    }
    // A pixel of the off-screen window near its corner (the program shows
    // its seek bar in the middle), 0xRRGGBB.
    static uint32_t Corner(YMSAudioVideoLinuxImpl& controller)
    {
        std::vector<uint32_t> pixels;
        if (!controller.CopyFrame(&pixels) || pixels.size() != 320u * 240u)
            return 0xFFFFFFFFu;
        return pixels[20 * 320 + 20] & 0xFFFFFFu;
    }
    static bool Near(uint32_t pixel, uint32_t colour)
    {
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
    ASSERT_EQ(controller.StartedRuns().size(), 1u);
    EXPECT_EQ(controller.StartedRuns()[0], (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc",
                                                 "-identify", "-frames", "0", wav}));
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);
    EXPECT_TRUE(controller.IsSeekable());

    ASSERT_TRUE(controller.Play());
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_PLAYING; }));
    EXPECT_TRUE(Until([&] { return controller.GetLength() == 2.0f; }));
    // Its end: the output's hang-up finishes the run and its thread.
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_FINISHED; }));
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
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (Args{"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc", "-identify", "-vo",
                             "null", "-frames", "0", "-nosound", avi}));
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
    ASSERT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_PLAYING && PlayerChildren() == 1; }));
    ASSERT_TRUE(controller.Pause());
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);
    // Answers already on their way may still arrive; then nothing moves.
    Until([] { return false; }, 0);
    const uint32_t held = controller.GetPositionPercent();
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    Until([&] { return std::chrono::steady_clock::now() > later; });
    EXPECT_EQ(controller.GetPositionPercent(), held);
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_PAUSED);

    EXPECT_TRUE(controller.Close());
    EXPECT_EQ(PlayerChildren(), 0);
    EXPECT_EQ(ThreadCount(), m_threads);
}

TEST_F(ControllerTest, AFileThatIsNoMediaOpensDrawsNothingAndEndsAtOnce)
{
    const std::string text = m_home + "/notes.avi";
    WriteFile(text, "");
    YDKPtr<FileClip> clip;
    clip.Attach(new FileClip(text, YMS_PLAYER_KIND_VIDEO));
    YMSAudioVideoLinuxImpl controller(nullptr);
    EXPECT_EQ(controller.Open(clip), 0u);
    EXPECT_EQ(controller.GetVideoWindow(), 0u);
    ASSERT_TRUE(controller.Play());
    EXPECT_TRUE(Until([&] { return controller.GetProcessState() == YMS_PROCESS_FINISHED; }));
    EXPECT_TRUE(controller.Close());
    EXPECT_EQ(ThreadCount(), m_threads);
}

// The line rules as the reader applies them, with the commands they write
// read back from a pipe in place of the program's input.
TEST_F(ControllerTest, LinesWriteTheirCommands)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    YMSAudioVideoLinuxImpl controller(nullptr);
    controller.UseInputForTests(fds[1]);
    auto written = [&] {
        char buffer[512];
        const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    };
    EXPECT_TRUE(controller.HandleOutputLine("A:   0.1 (00.1) of 2.0 (02.0)"));
    EXPECT_EQ(written(), "pausing_keep get_time_length\npausing_keep get_percent_pos\n");
    EXPECT_TRUE(controller.HandleOutputLine("ANS_LENGTH=120.0"));
    EXPECT_TRUE(controller.HandleOutputLine("ID_LENGTH=7.0"));
    EXPECT_EQ(controller.GetLength(), 120.0f);
    EXPECT_TRUE(controller.SetPosition(30));
    EXPECT_EQ(controller.GetPositionPercent(), 25u);
    EXPECT_EQ(written(), "pausing_keep seek 30 2\n");
    EXPECT_TRUE(controller.Pause());
    EXPECT_EQ(written(), "pause\n");
    EXPECT_FALSE(controller.HandleErrorLine("Can't open audio device /dev/dsp: Device or resource busy"));
    EXPECT_EQ(controller.GetProcessState(), YMS_PROCESS_FINISHED);
    // Finished: nothing more is written.
    EXPECT_FALSE(controller.WriteCommand("pause\n"));
    ::close(fds[0]);
}
} // namespace controllertest
