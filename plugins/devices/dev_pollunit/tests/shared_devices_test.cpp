// Two programs of one desktop in one temporary installation and HOME: the
// bus host owns vote devices on fake transports, a client sees them as
// proxies, and its master starts, renumbers and stops the vote on them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class SharedVoteDevices : public ::testing::Test
{
protected:
    static std::string Ask(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
    {
        const size_t from = peer.LineCount();
        peer.Command(command);
        return peer.WaitLine(answer, from, kDeadline);
    }
    // Asks again until the answer is the one expected.
    static bool AskUntil(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& expected)
    {
        const std::string answer = expected.substr(0, expected.find(' '));
        return yoreltest::WaitFor([&] { return Ask(peer, command, answer) == expected; }, kDeadline);
    }
    static std::unique_ptr<yoreltest::ProcessPeer> Start(bool host)
    {
        const std::vector<std::string> arguments = host ? std::vector<std::string>{"host"} : std::vector<std::string>{};
        std::unique_ptr<yoreltest::ProcessPeer> peer(new yoreltest::ProcessPeer(VOTE_PEER, arguments));
        EXPECT_EQ(peer->WaitLine("ready", 0, kDeadline), "ready");
        return peer;
    }
    // Waits a little past the last arrival so that a second copy would show.
    static void Settle(yoreltest::ProcessPeer& peer, const std::string& marker)
    {
        EXPECT_EQ(Ask(peer, "devices", "devices").rfind("devices", 0), 0u) << marker;
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(SharedVoteDevices, AClientsMasterRunsAVoteOnTheHostsReceivers)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    ASSERT_EQ(Ask(*host, "device 1", "device"), "device 1");
    ASSERT_EQ(Ask(*host, "device 2", "device"), "device 2");
    ASSERT_TRUE(AskUntil(*host, "devices", "devices 1:1:0 2:1:32"));

    std::unique_ptr<yoreltest::ProcessPeer> client = Start(false);
    ASSERT_TRUE(AskUntil(*client, "devices", "devices 1:1:0 2:1:32")) << "attached proxies with the owners' bases";
    ASSERT_EQ(Ask(*client, "listen", "listening"), "listening");
    ASSERT_EQ(Ask(*host, "listen", "listening"), "listening");

    // The client's master starts; each fake transport receives it (and
    // refuses, so each owner reports started itself).
    const size_t clientMark = client->LineCount();
    const size_t hostMark = host->LineCount();
    ASSERT_EQ(Ask(*client, "start", "started"), "started 1");
    ASSERT_TRUE(AskUntil(*host, "transport 1", "transport 1 1 0"));
    ASSERT_TRUE(AskUntil(*host, "transport 2", "transport 2 1 0"));
    ASSERT_FALSE(client->WaitLine("event master 2 0", clientMark, kDeadline).empty());

    // The second receiver's unit 3 is the client master's 35.
    ASSERT_EQ(Ask(*host, "respond 2 3", "responded"), "responded 2");
    EXPECT_EQ(client->WaitLine("event master 2 2", clientMark, kDeadline), "event master 2 2 35");

    // Stopping: one stopped per device in each process, one of the master.
    ASSERT_EQ(Ask(*client, "stop", "stopped"), "stopped 1");
    ASSERT_FALSE(client->WaitLine("event master 2 1", clientMark, kDeadline).empty());
    ASSERT_TRUE(AskUntil(*host, "transport 2", "transport 2 1 1"));
    // Each device's stop comes on its own: all of them arrive before counting.
    for (const char* line : {"event 1 2 1", "event 2 2 1"})
    {
        ASSERT_FALSE(host->WaitLine(line, hostMark, kDeadline).empty()) << line;
        ASSERT_FALSE(client->WaitLine(line, clientMark, kDeadline).empty()) << line;
    }
    Settle(*client, "client");
    Settle(*host, "host");
    for (const char* line : {"event master 2 0", "event master 2 1", "event 1 2 1", "event 2 2 1"})
        EXPECT_EQ(client->CountLines(line, clientMark), 1u) << line;
    for (const char* line : {"event 1 2 1", "event 2 2 1"})
        EXPECT_EQ(host->CountLines(line, hostMark), 1u) << line;
    EXPECT_EQ(Ask(*client, "stop", "stopped"), "stopped 0") << "nothing started on the client's master";

    // Removing the owner device removes its proxy.
    ASSERT_EQ(Ask(*host, "release 1", "released"), "released 1");
    // The second receiver now numbers its handsets from 0.
    EXPECT_TRUE(AskUntil(*client, "devices", "devices 2:1:0"));
}

TEST_F(SharedVoteDevices, AClientStartedWithoutHostBuildsItsProxiesWhenOneComes)
{
    std::unique_ptr<yoreltest::ProcessPeer> client = Start(false);
    EXPECT_EQ(Ask(*client, "devices", "devices"), "devices");
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    ASSERT_EQ(Ask(*host, "device 5", "device"), "device 5");
    EXPECT_TRUE(AskUntil(*client, "devices", "devices 5:1:0"));
}
} // namespace
