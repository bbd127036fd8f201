// A capture bar through the real system program: yorel-tray runs in a test
// installation whose USB connection plug-in is dev_buslink_simbus, with a
// simulated bar on its bus and the device packages of the capture tests; a
// second program, a client of the bus, sees the bar's device as a proxy and
// gets its strokes, and the ink stored in the bar's memory when it asks for
// a download. The test plays on the bar through the plug-in's FIFO.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BarInkEncoder.h"
#include "SimBusTray.h"

namespace
{
using yoreltest::ProcessPeer;

using simbustray::kDeadline;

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

class BarThroughTheSystemProgram : public simbustray::SimBusTrayTest
{
protected:
    // Waits until the client lists device 2:1 with flags that satisfy `want`.
    bool ClientSees(ProcessPeer& client, bool connected)
    {
        return yoreltest::WaitFor([&] {
            const long flags = FlagsOf(Ask(client, "devices", "devices"), "2:1:0");
            return connected ? flags >= 0 && (flags & 0x04) != 0 : flags < 0 || (flags & 0x04) == 0;
        }, kDeadline);
    }

};

TEST_F(BarThroughTheSystemProgram, AStrokeOnTheBarReachesAClientAndPullingItDisconnects)
{
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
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
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
// The client's download runs on the bar in the system program; the client's
// proxy gets the strokes in order, in board coordinates, and the end.
TEST_F(BarThroughTheSystemProgram, AClientsDownloadRunsOnTheBarAndItsProxyGetsTheStrokesInOrder)
{
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(DEVICE_PEER, {});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(ClientSees(client, true));

        ybstest::InkEncoder ink = ybstest::EncodeInk(ybstest::ReadInkText(YBS_BAR_FIXTURES "/ink/three_strokes.txt"));
        const std::vector<uint8_t> bytes = ink.Finish();
        const std::string memory = m_installation.Dir() + "/memory.bin";
        std::ofstream(memory, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        ASSERT_TRUE(Play({"4 memory " + memory}));

        ASSERT_EQ(Ask(client, "liststorage 1 points", "listening"), "listening");
        const size_t mark = client.LineCount();
        ASSERT_EQ(Ask(client, "download 1", "requested 1").rfind("requested 1", 0), 0u);
        ASSERT_FALSE(client.WaitLine("stored 1 770", mark, kDeadline).empty()) << "the decoding finished";
        std::string strokes;
        for (const std::string& line : client.Lines(mark))
            if (line.rfind("stored 1 257", 0) == 0)
                strokes += line + "\n";
        // Product 2's wall style puts the bar 100 right and 200 down.
        std::string expected;
        for (const ybstest::InkStroke& stroke : ink.Strokes())
        {
            expected += "stored 1 257 " + std::to_string(stroke.points.size());
            for (const auto& point : stroke.points)
            {
                char text[64];
                std::snprintf(text, sizeof(text), " %g,%g", point.first / 100.0 + 100, point.second / 100.0 + 200);
                expected += text;
            }
            expected += "\n";
        }
        EXPECT_EQ(strokes, expected);
        EXPECT_EQ(client.CountLines("stored 1 769", mark), 0u) << "no decoding error";

        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
