// Two programs of one desktop in one temporary installation and HOME, each
// loading the tablet device system through the core's loader: the bus
// host's pads are numbered with the module's texts, a client's are not, and
// each manager posts the adding and removal of its own devices.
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

class TabletPrograms : public ::testing::Test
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
        std::unique_ptr<yoreltest::ProcessPeer> peer(new yoreltest::ProcessPeer(PAD_PEER, arguments));
        EXPECT_EQ(peer->WaitLine("ready", 0, kDeadline), "ready");
        return peer;
    }
    static void Quit(yoreltest::ProcessPeer& peer)
    {
        const size_t from = peer.LineCount();
        peer.Command("quit");
        EXPECT_EQ(peer.WaitLine("after-shutdown", from, kDeadline), "after-shutdown -") << "services taken back";
        EXPECT_EQ(peer.WaitLine("bye", from, kDeadline), "bye");
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(TabletPrograms, TheLoadedModuleNumbersPadsWithItsOwnTexts)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    const size_t from = host->LineCount();
    host->Command("modules");
    ASSERT_EQ(host->WaitLine("modules end", from, kDeadline), "modules end");
    EXPECT_EQ(host->CountLines("kept Tablet Device System", from), 1u);
    EXPECT_EQ(host->CountLines("kept Interactive System", from), 1u) << "the module it requires";

    EXPECT_EQ(Ask(*host, "pad 7", "pad 7"), "pad 7 0 1 1 Teacher Pad");
    EXPECT_EQ(Ask(*host, "pad 9", "pad 9"), "pad 9 1 0 0 Pad 01");
    EXPECT_EQ(Ask(*host, "pad 7", "pad 7"), "pad 7 0 1 1 Teacher Pad") << "the same device again";
    EXPECT_EQ(Ask(*host, "devices", "devices"), "devices 7 9");
    EXPECT_FALSE(host->WaitLine("event 0 0 9", from, kDeadline).empty());
    ASSERT_EQ(Ask(*host, "release 9", "released"), "released 9");
    EXPECT_FALSE(host->WaitLine("event 0 1 9", from, kDeadline).empty());
    EXPECT_TRUE(AskUntil(*host, "devices", "devices 7"));
    Quit(*host);
}

TEST_F(TabletPrograms, AClientKeepsItsPadsOutOfTheNumbering)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    std::unique_ptr<yoreltest::ProcessPeer> client = Start(false);
    const size_t hostMark = host->LineCount();
    const size_t clientMark = client->LineCount();
    ASSERT_EQ(Ask(*host, "pad 5", "pad 5"), "pad 5 0 1 1 Teacher Pad");
    // The client's pad of the same tablet stays out of the numbering.
    ASSERT_EQ(Ask(*client, "pad 5", "pad 5"), "pad 5 100 0 0 0x0000");
    EXPECT_EQ(Ask(*client, "devices", "devices"), "devices") << "a client lists none";
    EXPECT_EQ(Ask(*host, "devices", "devices"), "devices 5");

    // Each manager posts the adding and the removal of its own device.
    ASSERT_EQ(Ask(*client, "release 5", "released"), "released 5");
    ASSERT_EQ(Ask(*host, "release 5", "released"), "released 5");
    for (yoreltest::ProcessPeer* peer : {host.get(), client.get()})
    {
        const size_t mark = peer == host.get() ? hostMark : clientMark;
        EXPECT_FALSE(peer->WaitLine("event 0 0 5", mark, kDeadline).empty());
        EXPECT_FALSE(peer->WaitLine("event 0 1 5", mark, kDeadline).empty());
        EXPECT_EQ(peer->CountLines("event 0 0 5", mark), 1u);
    }
    Quit(*client);
    Quit(*host);
}
} // namespace
