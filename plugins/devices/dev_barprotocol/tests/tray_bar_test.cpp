// A capture bar through the real system program: yorel-tray runs in a test
// installation whose USB connection plug-in is dev_buslink_simbus, with a
// simulated bar on its bus and the device packages of the capture tests; a
// second program, a client of the bus, sees the bar's device as a proxy and
// gets its strokes. The test plays on the bar through the plug-in's FIFO.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

std::string Ask(ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    const size_t from = peer.LineCount();
    peer.Command(command);
    return peer.WaitLine(answer, from, kDeadline);
}

// The flags of device P:D in a client's "devices" answer; -1 when not listed.
long FlagsOf(const std::string& answer, const std::string& key)
{
    std::istringstream words(answer);
    for (std::string word; words >> word;)
        if (word.rfind(key + ":", 0) == 0)
            return std::stol(word.substr(word.rfind(':') + 1), nullptr, 16);
    return -1;
}

class BarThroughTheSystemProgram : public ::testing::Test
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

    // Writes lines into the FIFO once the plug-in reads it, and waits until
    // it has played them all.
    bool Play(const std::vector<std::string>& lines)
    {
        int fd = -1;
        yoreltest::WaitFor([&] {
            fd = ::open((m_simbus + "strokes").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        }, kDeadline);
        if (fd < 0)
            return false;
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        m_played += lines.size();
        return written && yoreltest::WaitFor([&] { return Played().size() >= m_played; }, kDeadline);
    }
    std::vector<std::string> Played() const
    {
        std::ifstream in(m_simbus + "played");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits until the client lists device 2:1 with flags that satisfy `want`.
    bool ClientSees(ProcessPeer& client, bool connected)
    {
        return yoreltest::WaitFor([&] {
            const long flags = FlagsOf(Ask(client, "devices", "devices"), "2:1:0");
            return connected ? flags >= 0 && (flags & 0x04) != 0 : flags < 0 || (flags & 0x04) == 0;
        }, kDeadline);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_simbus;
    size_t m_played = 0;
};

TEST_F(BarThroughTheSystemProgram, AStrokeOnTheBarReachesAClientAndPullingItDisconnects)
{
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray((m_installation.Dir() + "/yorel-tray").c_str(), {});
        ProcessPeer client(DEVICE_PEER, {});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(ClientSees(client, true)) << "the bar's device, connected, in the client's device manager";

        // The handshake went through the system program: its record is the
        // bar's answers, hello first.
        const std::string record = m_installation.Dir() + "/handshake.bin";
        ASSERT_TRUE(Play({"4 record " + record}));
        std::ifstream in(record, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x83\x21\x55\x74", 4));

        ASSERT_EQ(Ask(client, "listen 1", "listening"), "listening");
        const size_t mark = client.LineCount();
        ASSERT_TRUE(Play({"4 pen 1", "4 pos 1000 2000", "4 pos 1100 2050", "4 pos 1150 2100", "4 up"}));
        ASSERT_FALSE(client.WaitLine("point 1 up", mark, kDeadline).empty());
        std::string strokes;
        for (const std::string& line : client.Lines(mark))
            if (line.rfind("point 1", 0) == 0)
                strokes += line + "\n";
        // Product 2's wall style puts the bar 100 right and 200 down.
        EXPECT_EQ(strokes, "point 1 down 110 220 2\npoint 1 move 111 220.5 2\npoint 1 move 111.5 221 2\n"
                           "point 1 up 111.5 221 2\n");

        ASSERT_TRUE(Play({"4 unplug"}));
        EXPECT_TRUE(ClientSees(client, false)) << "the proxy is disconnected";
        for (const std::string& line : Played())
            EXPECT_EQ(line.rfind("refused", 0), std::string::npos) << line;

        EXPECT_EQ(client.Quit(), 0);
        ProcessPeer shutdown((m_installation.Dir() + "/yorel-tray").c_str(), {kShutdownWord});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
