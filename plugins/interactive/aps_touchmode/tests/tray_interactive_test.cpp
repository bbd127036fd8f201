// The interactive system in the real system program: yorel-tray runs in a
// test installation whose USB connection plug-in is dev_buslink_simbus, with
// a simulated bar on its bus. A bus client (interactive_peer) asks for a
// calibration; the targets show in the tray and a person cancels them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <algorithm>
#include <cstdio>

#include "PackageFixtures.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;

constexpr std::chrono::seconds kDeadline(120);
const char kShutdownWord[] = "<COMMAND NAME=\"YOS_SHUTDOWN\"/>";

// The calibration window's first target, 32 pixels in from the top left.
constexpr int kFirstTarget = 32;

class TrayInteractive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string dir = m_installation.Dir();
        servicetest::LinkStagedSystem(m_installation, {"dev_buslink.so"});
        ASSERT_EQ(0, ::symlink(SIMBUS_PLUGIN, (dir + "/system/dev_buslink_simbus.so").c_str()));
        ASSERT_EQ(0, ::mkdir((dir + "/devices").c_str(), 0755));
        ASSERT_TRUE(capturetest::WriteDevicePackages(dir + "/devices"));
        m_simbus = dir + "/simbus/";
        ASSERT_EQ(0, ::mkdir(m_simbus.c_str(), 0755));
        // Product 2 of the packages, device 1, at bus 1 address 4.
        std::ofstream(m_simbus + "bars") << "bar 1 4 2 1\n";
        ASSERT_EQ(0, ::mkfifo((m_simbus + "strokes").c_str(), 0600));
    }

    // Waits until the screen around the point holds a drawn target: more
    // than the background's one colour.
    static bool TargetShownAt(int x, int y)
    {
        const std::string crop = "40x40+" + std::to_string(std::max(x - 20, 0)) + "+" + std::to_string(std::max(y - 20, 0));
        return yoreltest::WaitFor(
            [&] {
                FILE* pipe = ::popen(("import -window root -crop " + crop + " -format '%k' info: 2>/dev/null").c_str(), "r");
                if (pipe == nullptr)
                    return false;
                char text[32] = {};
                const bool read = std::fgets(text, sizeof(text), pipe) != nullptr;
                ::pclose(pipe);
                return read && std::atoi(text) > 2;
            },
            kDeadline);
    }
    static bool Shoot(const std::string& name)
    {
        const std::string shot = std::string(YWS_SCREENSHOT_DIR) + "/" + name;
        return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0;
    }
    void ShutDown(ProcessPeer& tray)
    {
        ProcessPeer shutdown((m_installation.Dir() + "/yorel-tray").c_str(), {kShutdownWord});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_simbus;
};

TEST_F(TrayInteractive, AClientsCalibrationRequestShowsTheTargetsInTheTrayAndEscapeCancelsIt)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray((m_installation.Dir() + "/yorel-tray").c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");

        // Asked by a client of the bus once the tray knows the bar, the one
        // board there is: the run starts in the tray.
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const size_t from = client.LineCount();
                client.Command("calibrate");
                return !client.WaitLine("notify 1 0", from, std::chrono::seconds(5)).empty();
            },
            kDeadline));
        // The first target, full screen on the monitor.
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        EXPECT_TRUE(Shoot("tray_calibration_window.png"));

        // A person presses Escape: cancelled, and the client hears it.
        const size_t mark = client.LineCount();
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 2", mark, kDeadline).empty()) << "cancelled";
        EXPECT_EQ(client.CountLines("notify 1 1", mark), 0u) << "nothing completed";
        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
