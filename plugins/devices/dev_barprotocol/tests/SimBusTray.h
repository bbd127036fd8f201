// The staged system program in a test installation whose USB connection
// plug-in is dev_buslink_simbus (SIMBUS_PLUGIN), with the capture tests'
// device packages and a simulated bar at bus 1 address 4 (product 2,
// device 1). The test plays on the bar through the plug-in's FIFO.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "FifoScript.h"
#include "PackageFixtures.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace simbustray
{
constexpr std::chrono::seconds kDeadline(120);

class SimBusTrayTest : public ::testing::Test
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
        PlugBar(true);
        ASSERT_EQ(0, ::mkfifo((m_simbus + "strokes").c_str(), 0600));
        m_script = yoreltest::FifoScript(m_simbus + "strokes", m_simbus + "played");
    }

    // The plug-in reads the bars at its start.
    void PlugBar(bool plugged) { std::ofstream(m_simbus + "bars") << (plugged ? "bar 1 4 2 1\n" : ""); }

    std::string Tray() const { return m_installation.Dir() + "/yorel-tray"; }

    // Writes lines into the FIFO once the plug-in reads it, and waits until
    // it has played them all.
    bool Play(const std::vector<std::string>& lines) { return m_script.Play(lines, kDeadline); }
    std::vector<std::string> Played() const { return m_script.Played(); }

    // Shuts the running tray down through a second start with the word.
    void ShutDown(yoreltest::ProcessPeer& tray)
    {
        yoreltest::ProcessPeer shutdown(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_simbus;
    yoreltest::FifoScript m_script;
};
} // namespace simbustray
