// A document camera through the real system program: yorel-tray runs in a
// test installation with dcm_simcamera beside aps_doccam and one simulated
// camera in its folder; a second program, the viewer stand-in camera_peer,
// takes the camera's stream over and gives it back. What the camera is told
// is read from its record of command words.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FifoScript.h"
#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);
// Product 12's words.
const std::string kStreamStart = "00010010";
const std::string kLightOn = "00020009";
const std::string kLightOff = "00000009";

class CameraThroughTheSystemProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string dir = m_installation.Dir();
        servicetest::LinkStagedSystem(m_installation, {});
        ASSERT_EQ(0, ::symlink(SIMCAMERA_PLUGIN, (dir + "/system/dcm_simcamera.so").c_str()));
        m_camera = dir + "/simcameras/camera0.camera";
        ASSERT_EQ(0, ::mkdir((dir + "/simcameras").c_str(), 0755));
        ASSERT_EQ(0, ::mkfifo((m_camera + ".fifo").c_str(), 0600));
        std::ofstream(m_camera) << "product 000c\nsize 160 120\n";
        m_unit = yoreltest::FifoScript(m_camera + ".fifo", m_camera + ".played");
    }
    void TearDown() override
    {
        ::unsetenv("APP_PEER_LAUNCHED_AS");
        ::unsetenv("APP_PEER_NOTE_RUNNING");
    }

    // A link to app_peer that runs as the viewer "bus:view".
    void InstallViewerStandIn()
    {
        ASSERT_EQ(::symlink(APP_PEER, (m_installation.Dir() + "/view_peer").c_str()), 0);
        yoreltest::WriteZip(m_installation.AppsDir() + "/view_peer.ymf",
                            {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION "
                                               "SYSNAME=\"bus:view\" NAME=\"View\" TARGET=\"%SYSTEM_OS%::view_peer\" "
                                               "SYSINSTANCE=\"yes\"></APPLICATION>"}});
        ::setenv("APP_PEER_LAUNCHED_AS", "view_peer=bus:view", 1);
        ::setenv("APP_PEER_NOTE_RUNNING", "1", 1);
    }
    // Whether the stand-in of that pid runs its main loop: a viewer still
    // starting does not yet end on a signal.
    static bool Running(const std::string& pid)
    {
        std::ifstream log(std::string(std::getenv("HOME")) + "/launches.log");
        for (std::string line; std::getline(log, line);)
            if (line == pid + " running")
                return true;
        return false;
    }
    // The pids the stand-in noted as started as the viewer.
    std::vector<std::string> Viewers() const
    {
        std::ifstream log(std::string(std::getenv("HOME")) + "/launches.log");
        std::vector<std::string> pids;
        for (std::string line; std::getline(log, line);)
            if (line.size() > 12 && line.compare(line.size() - 12, 12, " as bus:view") == 0)
                pids.push_back(line.substr(0, line.size() - 12));
        return pids;
    }
    // Whether the process runs (not ended, not a zombie).
    static bool Runs(const std::string& pid)
    {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    std::string Tray() const { return m_installation.Dir() + "/yorel-tray"; }
    // The command words the camera (the first unless named) got, in order.
    std::vector<std::string> Words(const std::string& camera = "") const
    {
        std::ifstream in((camera.empty() ? m_camera : camera) + ".commands");
        std::vector<std::string> words;
        for (std::string line; std::getline(in, line);)
            words.push_back(line);
        return words;
    }
    size_t Count(const std::string& word, const std::string& camera = "") const
    {
        const std::vector<std::string> words = Words(camera);
        return size_t(std::count(words.begin(), words.end(), word));
    }
    // The last lamp word the camera got.
    std::string Lamp() const
    {
        const std::vector<std::string> words = Words();
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            if (*it == kLightOn || *it == kLightOff)
                return *it;
        return "";
    }
    // The camera streams for the `times`-th time, with the lamp so.
    bool Streams(size_t times, const std::string& lamp) const
    {
        return yoreltest::WaitFor([&] { return Count(kStreamStart) >= times && Lamp() == lamp; }, kDeadline);
    }
    void ShutDown(yoreltest::ProcessPeer& tray)
    {
        yoreltest::ProcessPeer shutdown(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_camera;
    yoreltest::FifoScript m_unit;
};

TEST_F(CameraThroughTheSystemProgram, TheViewerTakesTheStreamAndGivesItBack)
{
    // A second camera, which stays with the system program throughout.
    const std::string other = m_installation.Dir() + "/simcameras/camera1.camera";
    ASSERT_EQ(0, ::mkfifo((other + ".fifo").c_str(), 0600));
    std::ofstream(other) << "product 000c\nsize 160 120\n";
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        ASSERT_TRUE(Streams(1, kLightOff)) << "the system program holds the camera, lamp off";
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Count(kStreamStart, other) == 1; }, kDeadline));

        yoreltest::ProcessPeer viewer(CAMERA_PEER, {});
        ASSERT_EQ(viewer.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(yoreltest::WaitFor([&] { return viewer.Ask("devices", "devices") == 2; }, kDeadline));
        const size_t mark = viewer.LineCount();
        viewer.Command("open");
        const std::string opened = viewer.WaitLine("open ", mark, kDeadline);
        ASSERT_EQ(opened.substr(0, 7), "open 1 ") << opened;
        EXPECT_LT(std::atol(opened.c_str() + 7), 2000) << "milliseconds to take the camera";
        EXPECT_EQ(viewer.Ask("streaming", "streaming"), 1) << "the viewer's frames flow";
        EXPECT_TRUE(Streams(2, kLightOn)) << "the viewer streams, lamp on";

        const size_t closing = viewer.LineCount();
        viewer.Command("close");
        ASSERT_EQ(viewer.WaitLine("closed", closing, kDeadline), "closed");
        EXPECT_TRUE(Streams(3, kLightOff)) << "the system program took the camera back";
        EXPECT_EQ(Count(kStreamStart, other), 1u) << "the other camera's stream was not touched";
        EXPECT_EQ(Count("00000010", other), 0u) << "the other camera's stream was stopped";

        // A system program that does not answer: the Open gives up after
        // its ten seconds.
        ASSERT_TRUE(tray.Signal(SIGSTOP));
        const size_t stopped = viewer.LineCount();
        viewer.Command("open");
        const std::string unanswered = viewer.WaitLine("open ", stopped, kDeadline);
        EXPECT_EQ(unanswered.substr(0, 7), "open 0 ") << unanswered;
        EXPECT_GE(std::atol(unanswered.c_str() + 7), 9900) << unanswered;
        EXPECT_EQ(viewer.Quit(), 0);
        ASSERT_TRUE(tray.Signal(SIGCONT));
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
TEST_F(CameraThroughTheSystemProgram, TheViewButtonStartsTheViewerAndEndsItAndUnpluggingLeavesTheProgram)
{
    InstallViewerStandIn();
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        ASSERT_TRUE(Streams(1, kLightOff));
        // The camera says its status is valid; then the teacher presses the
        // view button.
        ASSERT_TRUE(m_unit.Play({"status 16 1"}, kDeadline));
        ASSERT_TRUE(m_unit.Play({"press 17 1"}, kDeadline));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Viewers().size() == 1; }, kDeadline)) << "the viewer started";
        const std::string viewer = Viewers().front();
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Count("00000011") == 1; }, kDeadline)) << "the press answered";
        // Pressed again once the viewer is up, as a teacher sees it.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Running(viewer); }, kDeadline)) << "the viewer did not start";
        ASSERT_TRUE(m_unit.Play({"press 17 1"}, kDeadline));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !Runs(viewer); }, kDeadline)) << "pressed again, it ended";
        EXPECT_EQ(Viewers().size(), 1u);

        ASSERT_EQ(::unlink(m_camera.c_str()), 0);
        // Pulled out: the system program lets the camera go and runs on,
        // its log holding the removal and no error about the camera.
        const std::string removal = "Removing UVC device: '" + m_camera + "'";
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(20000).unread)
                    if (record.text == removal)
                        return true;
                return false;
            },
            kDeadline));
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(3)), -1) << "the system program ended";
        for (const char* error : {"attempting to", "extension control property", "select failed"})
            EXPECT_EQ(yoreltest::ErrorsHolding(error), std::vector<std::string>()) << error;
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
