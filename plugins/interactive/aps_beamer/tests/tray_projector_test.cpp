// Projectors through the real system program: yorel-tray runs in a test
// installation whose projector plug-in is aps_beamer_simbus, with the
// projectors' device packages. A touch frame and a projector plugged through
// the plug-in's FIFO show behind the wired hub of the system program's hub
// model (read back through the FIFO: the hub model is the process's own),
// take a late version, go when pulled, and a projector plugged as the system
// program shuts down does not hold it up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FifoScript.h"
#include "ProcessPeer.h"
#include "ProjectorTestSupport.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class ProjectorsThroughTheSystemProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string dir = m_installation.Dir();
        servicetest::LinkStagedSystem(m_installation, {"aps_beamer.so"});
        ASSERT_EQ(0, ::symlink(SIMBUS_PLUGIN, (dir + "/system/aps_beamer_simbus.so").c_str()));
        ASSERT_EQ(0, ::mkdir((dir + "/devices").c_str(), 0755));
        ASSERT_TRUE(projectortest::WriteProjectorPackages(dir + "/devices"));
        m_beamer = dir + "/beamer/";
        ASSERT_EQ(0, ::mkdir(m_beamer.c_str(), 0755));
        std::ofstream(m_beamer + "devices") << "";
        ASSERT_EQ(0, ::mkfifo((m_beamer + "plugs").c_str(), 0600));
        m_script = yoreltest::FifoScript(m_beamer + "plugs", m_beamer + "played");
    }

    std::string Tray() const { return m_installation.Dir() + "/yorel-tray"; }

    bool Play(const std::vector<std::string>& lines) { return m_script.Play(lines, kDeadline); }
    std::vector<std::string> Played() const { return m_script.Played(); }
    // The devices behind the system program's wired hub, sorted.
    std::vector<std::string> Wired()
    {
        if (!Play({"wired"}))
            return {"no answer"};
        std::istringstream words(Played().back());
        std::vector<std::string> devices;
        std::string word;
        words >> word;
        while (words >> word)
            devices.push_back(word);
        std::sort(devices.begin(), devices.end());
        return devices;
    }
    bool WiredBecomes(const std::vector<std::string>& wanted)
    {
        return yoreltest::WaitFor([&] { return Wired() == wanted; }, kDeadline);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_beamer;
    yoreltest::FifoScript m_script;
};

TEST_F(ProjectorsThroughTheSystemProgram, ATouchFrameAndAProjectorShowBehindTheWiredHubAndGoWhenPulled)
{
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        ASSERT_TRUE(Play({"plug oem 1 3 1ff7 0001", "plug projector 1 4 0010"}));
        ASSERT_TRUE(WiredBecomes({"01070003:1:-", "030E0001:1:-"})) << "the frame and the projector, no version yet";
        ASSERT_TRUE(Play({"4 version 3 1 512"}));
        ASSERT_TRUE(WiredBecomes({"01070003:1:512", "030E0001:1:-"})) << "the projector's late version";

        ASSERT_TRUE(Play({"3 unplug", "4 unplug"}));
        ASSERT_TRUE(WiredBecomes({})) << "both gone";

        // Shut down as a projector that never answers its version comes: a
        // projector the system program waited on would hold the shutdown.
        ASSERT_TRUE(Play({"plug projector 1 5 0006"}));
        const auto start = std::chrono::steady_clock::now();
        yoreltest::ProcessPeer shutdown(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0);
        for (const std::string& line : Played())
            EXPECT_EQ(line.rfind("refused", 0), std::string::npos) << line;
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
