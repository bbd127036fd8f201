// Two programs of one desktop in one temporary installation and HOME: the
// bus host drives capture devices, a client started later sees them as
// proxies that carry the same strokes, states and shapes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "CaptureReplay.h"
#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class SharedDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string devices = m_installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
    }
    static std::string Ask(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
    {
        const size_t from = peer.LineCount();
        peer.Command(command);
        return peer.WaitLine(answer, from, kDeadline);
    }
    // Asks again until the answer is the one expected.
    static bool AskUntil(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& expected)
    {
        return yoreltest::WaitFor([&] { return Ask(peer, command, expected.substr(0, expected.find(' '))) == expected; },
                                  kDeadline);
    }
    std::unique_ptr<yoreltest::ProcessPeer> StartHost()
    {
        std::unique_ptr<yoreltest::ProcessPeer> host(new yoreltest::ProcessPeer(DEVICE_PEER, {"host"}));
        EXPECT_EQ(host->WaitLine("ready", 0, kDeadline), "ready");
        EXPECT_EQ(Ask(*host, "device 2 7 0", "device"), "device 7");
        EXPECT_EQ(Ask(*host, "device 3 8 0", "device"), "device 8");
        return host;
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(SharedDevices, AClientStartedLaterSeesTheHostsDevicesAndStrokes)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_TRUE(AskUntil(client, "devices", "devices 2:7:0:17 3:8:0:17")) << "two connected proxies";

    // A stroke of the host arrives mapped and cut at the edge, with the
    // client's own pen of the same kind.
    ASSERT_EQ(Ask(client, "listen 7", "listening"), "listening");
    const size_t mark = client.LineCount();
    ASSERT_EQ(Ask(*host, "play 7 down 10 20 1;move 30 40 1;move 5000 40 1;up 5000 40 1;button 4", "played"), "played");
    ASSERT_FALSE(client.WaitLine("button 7 4", mark, kDeadline).empty());
    const std::vector<std::string> lines = client.Lines(mark);
    std::string strokes;
    for (const std::string& line : lines)
        if (line.rfind("point 7", 0) == 0 || line.rfind("button 7", 0) == 0)
            strokes += line + "\n";
    EXPECT_EQ(strokes, "point 7 down 110 220 2\npoint 7 move 130 240 2\npoint 7 up 130 240 2\nbutton 7 4\n");

    // A client's shape reaches the host exactly and comes back once.
    ASSERT_EQ(Ask(client, "shape 7 0 0 47.3 35.1", "shaped"), "shaped");
    EXPECT_TRUE(AskUntil(*host, "getshape 7", "shape 7 0 0 0 47.3 35.1"));
    // A host name change after it: by its arrival any echo of the shape has
    // arrived too.
    ASSERT_EQ(Ask(*host, "name 7 Renamed", "named"), "named");
    ASSERT_FALSE(client.WaitLine("changed 7 1", mark, kDeadline).empty());
    EXPECT_EQ(client.CountLines("changed 7 4", mark), 1u);

    // With the client running, a host ellipse stays an ellipse there.
    ASSERT_EQ(Ask(*host, "ellipse 8 0 0 47.3 35.1", "shaped"), "shaped");
    EXPECT_TRUE(AskUntil(client, "getshape 8", "shape 8 0 0 0 47.3 35.1")) << "the client has its bounds";
    EXPECT_EQ(Ask(*host, "getshape 8", "shape"), "shape 8 1 0 0 47.3 35.1");

    // The host killed: every proxy is disconnected and, with nobody else
    // holding it, leaves; a new host rebuilds them.
    const size_t beforeKill = client.LineCount();
    host->Signal(SIGKILL);
    host->WaitExit();
    EXPECT_FALSE(client.WaitLine("changed 7 3", beforeKill, kDeadline).empty());
    EXPECT_TRUE(AskUntil(client, "devices", "devices"));
    host = StartHost();
    EXPECT_TRUE(AskUntil(client, "devices", "devices 2:7:0:17 3:8:0:17"));
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}

TEST_F(SharedDevices, AClientWithoutHostStartsAndBuildsItsProxiesWhenOneAppears)
{
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_EQ(Ask(client, "devices", "devices"), "devices");
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    EXPECT_TRUE(AskUntil(client, "devices", "devices 2:7:0:17 3:8:0:17"));
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}

// The system program hosts the bus before its capture device system runs: a
// program started in between does not wait for the devices' owner, and
// takes the devices and their strokes once the owner is there.
TEST_F(SharedDevices, AClientStartedBeforeTheOwnerGoesOnAtOnceAndTakesTheDevicesWhenItComes)
{
    yoreltest::ProcessPeer host(DEVICE_PEER, {"host", "later"});
    ASSERT_EQ(host.WaitLine("bus", 0, kDeadline), "bus");
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_EQ(Ask(client, "devices", "devices"), "devices");
    bool wentOn = false;
    bool waited = false;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
    {
        wentOn = wentOn || record.text.find("'YCSMessageDevice' has no owner yet") != std::string::npos;
        waited = waited || record.text.find("'YCSMessageDevice' found no owner") != std::string::npos;
    }
    EXPECT_TRUE(wentOn) << "the client's start did not wait for the owner";
    EXPECT_FALSE(waited);

    ASSERT_EQ(Ask(host, "capture", "ready"), "ready");
    EXPECT_EQ(Ask(host, "device 2 7 0", "device"), "device 7");
    EXPECT_EQ(Ask(host, "device 3 8 0", "device"), "device 8");
    EXPECT_TRUE(AskUntil(client, "devices", "devices 2:7:0:17 3:8:0:17")) << "two connected proxies";
    ASSERT_EQ(Ask(client, "listen 7", "listening"), "listening");
    const size_t mark = client.LineCount();
    ASSERT_EQ(Ask(host, "play 7 down 10 20 1;up 10 20 1;button 4", "played"), "played");
    EXPECT_FALSE(client.WaitLine("button 7 4", mark, kDeadline).empty()) << "the host's strokes reach it";
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(host, "quit", "bye"), "bye");
}

TEST_F(SharedDevices, AClientsDownloadRunsInTheHostWhileOtherClientsAreServed)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    ASSERT_EQ(Ask(*host, "storage 2 9 65536 1200", "device"), "device 9");
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_TRUE(AskUntil(client, "devices", "devices 2:7:0:17 3:8:0:17 2:9:0:17"));
    // The bar's storage proxy comes with its connection message, which may
    // follow its entry in the table.
    EXPECT_TRUE(AskUntil(client, "storageinfo 9", "storage 9 65536 1200")) << "a storage proxy for the bar";
    EXPECT_EQ(Ask(client, "storageinfo 7", "storage"), "storage 7 none");

    // The host's download waits at its gate.
    ASSERT_EQ(Ask(client, "liststorage 9", "listening"), "listening");
    const size_t mark = client.LineCount();
    ASSERT_EQ(Ask(client, "download 9", "requested"), "requested 9 1200");
    EXPECT_TRUE(AskUntil(*host, "downloads 9", "downloads 9 1 0 0"));
    // Meanwhile a second client gets its table and its shape is applied.
    yoreltest::ProcessPeer second(DEVICE_PEER, {});
    ASSERT_EQ(second.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_TRUE(AskUntil(second, "devices", "devices 2:7:0:17 3:8:0:17 2:9:0:17"));
    ASSERT_EQ(Ask(second, "shape 7 0 0 47.3 35.1", "shaped"), "shaped");
    EXPECT_TRUE(AskUntil(*host, "getshape 7", "shape 7 0 0 0 47.3 35.1"));
    EXPECT_EQ(Ask(*host, "downloads 9", "downloads"), "downloads 9 1 0 0") << "still downloading";
    // An erase shows 0 used at once and runs after the download.
    EXPECT_EQ(Ask(client, "erase 9", "requested"), "requested 9 0");
    EXPECT_EQ(client.CountLines("stored 9", mark), 0u);

    ASSERT_EQ(Ask(*host, "open 9", "opened"), "opened");
    ASSERT_FALSE(client.WaitLine("stored 9 769", mark, kDeadline).empty());
    std::string stored;
    for (const std::string& line : client.Lines(mark))
        if (line.rfind("stored 9", 0) == 0)
            stored += line + "\n";
    EXPECT_EQ(stored, "stored 9 256 3\nstored 9 257 2\nstored 9 769\n");
    EXPECT_TRUE(AskUntil(*host, "downloads 9", "downloads 9 1 1 1"));
    EXPECT_EQ(Ask(second, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}

TEST_F(SharedDevices, AnEraserOfTheHostIsFoundByItsSizeWithinATolerance)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    ASSERT_EQ(Ask(*host, "eraser 77 0.25", "eraser"), "eraser 77");
    yoreltest::ProcessPeer near(DEVICE_PEER, {});
    yoreltest::ProcessPeer far(DEVICE_PEER, {});
    for (auto* client : {&near, &far})
    {
        ASSERT_EQ(client->WaitLine("ready", 0, kDeadline), "ready");
        EXPECT_TRUE(AskUntil(*client, "devices", "devices 2:7:0:17 3:8:0:17"));
        ASSERT_EQ(Ask(*client, "listen 7", "listening"), "listening");
    }
    ASSERT_EQ(Ask(near, "eraser 77 0.25003", "eraser"), "eraser 77");
    ASSERT_EQ(Ask(far, "eraser 77 0.2502", "eraser"), "eraser 77");
    const size_t nearMark = near.LineCount();
    const size_t farMark = far.LineCount();
    ASSERT_EQ(Ask(*host, "play 7 down 10 20 177;up 10 20 177;button 4", "played"), "played");
    ASSERT_FALSE(near.WaitLine("button 7 4", nearMark, kDeadline).empty());
    ASSERT_FALSE(far.WaitLine("button 7 4", farMark, kDeadline).empty());
    EXPECT_EQ(near.CountLines("point 7 down 110 220 2", nearMark), 1u) << "with its own eraser";
    EXPECT_EQ(near.CountLines("point 7 up 110 220 2", nearMark), 1u);
    EXPECT_EQ(far.CountLines("point 7", farMark), 0u) << "no eraser of that size there";
    EXPECT_EQ(Ask(far, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(near, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}

TEST_F(SharedDevices, AClientReadsTheLinksOfTheHostsExtendedSurface)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    ASSERT_EQ(Ask(*host, "device 2 9 0", "device"), "device 9");
    ASSERT_EQ(Ask(*host, "surface 90 7 9", "surface"), "surface 90");
    ASSERT_EQ(Ask(*host, "parent 9", "parent"), "parent 9 90 6");
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    EXPECT_TRUE(AskUntil(client, "parent 7", "parent 7 90 6"));
    EXPECT_TRUE(AskUntil(client, "parent 9", "parent 9 90 6"));
    EXPECT_EQ(Ask(client, "parent 8", "parent"), "parent 8 none");
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}

// A client already running when the host combines boards reads each link
// as the change reaches it: both boards of every new surface, round after
// round (a link stored only after the client was told stayed unread).
TEST_F(SharedDevices, AClientRunningWhileTheHostCombinesSeesBothBoardsOfEachSurface)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = StartHost();
    ASSERT_EQ(Ask(*host, "device 2 9 0", "device"), "device 9");
    yoreltest::ProcessPeer client(DEVICE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        const std::string devices = Ask(client, "devices", "devices");
        return devices.find("2:7:0:17") != std::string::npos && devices.find("2:9:0:17") != std::string::npos;
    }, kDeadline));
    for (int surface = 90; surface < 96; ++surface)
    {
        const std::string id = std::to_string(surface);
        ASSERT_EQ(Ask(*host, "surface " + id + " 7 9", "surface"), "surface " + id);
        ASSERT_TRUE(AskUntil(client, "parent 7", "parent 7 " + id + " 6"));
        ASSERT_TRUE(AskUntil(client, "parent 9", "parent 9 " + id + " 6"));
    }
    EXPECT_EQ(Ask(client, "parent 8", "parent"), "parent 8 none");
    EXPECT_EQ(Ask(client, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*host, "quit", "bye"), "bye");
}
} // namespace
