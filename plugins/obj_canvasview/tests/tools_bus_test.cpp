// Editor tools across three programs on the real bus (tools_peer as the host
// and two clients, one HOME): a change in one client reaches the others once
// and is not published back, the bus commands drive a client's pen and reach
// a listener there, a received table removes what it lacks, and a client
// applying a table whose new tool set waits for a stopped owner still serves
// the default input at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PeerAnswers.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);
using yoreltest::ProcessPeer;

using canvastest::Ask;
using canvastest::AskUntil;

class ToolsBus : public ::testing::Test
{
protected:
    void SetUp() override { Start("host", 2); }
    void TearDown() override
    {
        if (m_host)
            m_host->Signal(SIGCONT);
    }

    // The host in its mode and the clients, all known connected.
    void Start(const std::string& hostMode, int clients)
    {
        m_host.reset(new ProcessPeer(TOOLS_PEER, {hostMode}));
        ASSERT_FALSE(m_host->WaitLine("ready", 0, kDeadline).empty());
        m_a.reset(new ProcessPeer(TOOLS_PEER, {"client"}));
        if (clients > 1)
            m_b.reset(new ProcessPeer(TOOLS_PEER, {"client"}));
        std::vector<ProcessPeer*> clientPeers = {m_a.get()};
        if (m_b)
            clientPeers.push_back(m_b.get());
        for (ProcessPeer* peer : clientPeers)
            ASSERT_FALSE(peer->WaitLine("ready", 0, kDeadline).empty());
        ASSERT_EQ(Ask(*m_host, "tools", "tools"), "tools ffffffff");
        for (ProcessPeer* peer : clientPeers)
            ASSERT_EQ(Ask(*peer, "tools", "tools"), "tools ffffffff");
        // A client whose creation outlasted the connect limit on a loaded
        // machine joins later: once the owner's change reaches both, both
        // are connected.
        ASSERT_EQ(Ask(*m_host, "settool 10004", "settool"), "settool");
        for (ProcessPeer* peer : clientPeers)
            ASSERT_EQ(AskUntil(*peer, "gettool", "tool 10004"), "tool 10004");
        // Such a client applies the owner's values as they come but hears
        // the owner's events only once its synchronisation has ended, which
        // can be later still: the owner's "page home" goes out until each
        // client has heard one. A last "page end" heard means that every
        // one sent before is in (a source delivers in order).
        const auto send = [this](const std::string& id) {
            return Ask(*m_host, "command <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"" + id + "\"/>", "command");
        };
        for (ProcessPeer* peer : clientPeers)
        {
            const size_t mark = peer->LineCount();
            ASSERT_TRUE(yoreltest::WaitFor(
                [&] {
                    send("PAGE_HOME");
                    return !peer->WaitLine("event 4/4/0 3002", mark, std::chrono::seconds(2)).empty();
                },
                kDeadline));
        }
        const size_t marks[2] = {m_a->LineCount(), m_b ? m_b->LineCount() : 0};
        ASSERT_EQ(send("PAGE_END"), "command");
        for (size_t i = 0; i < clientPeers.size(); ++i)
            ASSERT_FALSE(clientPeers[i]->WaitLine("event 4/4/0 3003", marks[i], kDeadline).empty());
    }

    yoreltest::TestInstallation m_installation;
    std::unique_ptr<ProcessPeer> m_host;
    std::unique_ptr<ProcessPeer> m_a;
    std::unique_ptr<ProcessPeer> m_b;
};

TEST_F(ToolsBus, AColourReachesEveryProcessOnce)
{
    ASSERT_EQ(Ask(*m_a, "settool 10001", "settool"), "settool");
    for (ProcessPeer* peer : {m_host.get(), m_b.get()})
        ASSERT_EQ(AskUntil(*peer, "gettool", "tool 10001"), "tool 10001")
            << (peer == m_host.get() ? "the host" : "B") << "; A: " << Ask(*m_a, "gettool", "tool")
            << "\nA: " << ::testing::PrintToString(m_a->Lines()) << "\nhost: "
            << ::testing::PrintToString(m_host->Lines()) << "\nB: " << ::testing::PrintToString(m_b->Lines());
    const size_t markA = m_a->LineCount(), markB = m_b->LineCount(), markHost = m_host->LineCount();
    ASSERT_EQ(Ask(*m_a, "linecolor 10001 ffff0000", "linecolor"), "linecolor");
    for (ProcessPeer* peer : {m_host.get(), m_b.get()})
        EXPECT_EQ(AskUntil(*peer, "getcolor 10004", "color ffff0000"), "color ffff0000")
            << "the brush follows the pen";
    // A later change that has gone round: every echo of the colour is in.
    // Its event is printed after those of the colour (a source delivers in
    // order), so once it is there the colour's have all been counted.
    ASSERT_EQ(Ask(*m_a, "settool 10002", "settool"), "settool");
    for (ProcessPeer* peer : {m_host.get(), m_b.get()})
        ASSERT_EQ(AskUntil(*peer, "gettool", "tool 10002"), "tool 10002");
    EXPECT_FALSE(m_a->WaitLine("event 9/0/0", markA, kDeadline).empty());
    EXPECT_FALSE(m_b->WaitLine("event 9/0/0", markB, kDeadline).empty());
    EXPECT_FALSE(m_host->WaitLine("event 9/0/0", markHost, kDeadline).empty());
    EXPECT_EQ(m_a->CountLines("event 9/0/1", markA), 1u);
    EXPECT_EQ(m_b->CountLines("event 9/0/1", markB), 1u);
    EXPECT_EQ(m_host->CountLines("event 9/0/1", markHost), 1u);
}

TEST_F(ToolsBus, BusCommandsDriveAClientsPen)
{
    ASSERT_EQ(Ask(*m_host, "command <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\" LINE_COLOR=\"FFFF0000\"/>",
                  "command"),
              "command");
    EXPECT_EQ(AskUntil(*m_a, "gettool", "tool 10001"), "tool 10001");
    EXPECT_EQ(AskUntil(*m_a, "getcolor 10001", "color ffff0000"), "color ffff0000");
    // A lower-case tool is no tool: nothing changes.
    ASSERT_EQ(Ask(*m_host, "command <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"pen\"/>", "command"), "command");

    const size_t markA = m_a->LineCount();
    ASSERT_EQ(Ask(*m_host, "command <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"PAGE_FORWARD\"/>", "command"),
              "command");
    EXPECT_EQ(m_a->WaitLine("event 4/4/0", markA, kDeadline), "event 4/4/0 3000");
    ASSERT_EQ(Ask(*m_host, "command <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"page_forward\"/>", "command"),
              "command");
    ASSERT_EQ(Ask(*m_host, "command <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"PAGE_BACK\"/>", "command"), "command");
    EXPECT_EQ(m_a->WaitLine("event 4/4/0 3001", markA, kDeadline), "event 4/4/0 3001");
    EXPECT_EQ(m_a->CountLines("event 4/4/0 3000", markA) + m_a->CountLines("event 4/4/0 3001", markA), 2u)
        << "the unknown name sent nothing";
}

TEST_F(ToolsBus, AReceivedTableRemovesWhatItLacks)
{
    ASSERT_EQ(Ask(*m_b, "input 3 5 1 1", "input"), "input ffffffff");
    ASSERT_EQ(Ask(*m_b, "input 3 5 2 1", "input"), "input ffffffff");
    ASSERT_EQ(Ask(*m_b, "input 3 9 1 1", "input"), "input ffffffff");
    // A table that lacks one of the type-5 inputs removes both here; the
    // count is taken under the manager's lock, before other tables come in.
    EXPECT_EQ(Ask(*m_b, "lacking 5", "lacking"), "lacking 2");
}

TEST_F(ToolsBus, AStoppedOwnerDoesNotHoldUpTheDefaultInput)
{
    ASSERT_TRUE(m_host->Signal(SIGSTOP));
    const std::string stall = Ask(*m_b, "stall 4d", "stall");
    m_host->Signal(SIGCONT);
    ASSERT_FALSE(stall.empty());
    EXPECT_LT(std::stol(stall.substr(6)), 50000) << stall;
    EXPECT_EQ(AskUntil(*m_b, "inputs", "inputs 2"), "inputs 2");
}

// The system program as the host: a device button's COMMAND element handed
// to its command manager reaches the object view's module there, whose
// default tool set carries the change to a client.
class SystemToolsBus : public ToolsBus
{
protected:
    void SetUp() override { Start("system", 1); }
};

TEST_F(SystemToolsBus, AButtonsChangeToolThroughTheCommandManagerReachesAClient)
{
    EXPECT_EQ(Ask(*m_host,
                  "execute <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\" LINE_COLOR=\"FFFF0000\"/>", "execute"),
              "execute 1");
    EXPECT_EQ(AskUntil(*m_a, "gettool", "tool 10001"), "tool 10001");
    EXPECT_EQ(AskUntil(*m_a, "getcolor 10001", "color ffff0000"), "color ffff0000");
    EXPECT_EQ(Ask(*m_host, "gettool", "tool"), "tool 10001");

    const size_t markA = m_a->LineCount();
    EXPECT_EQ(Ask(*m_host, "execute <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"PAGE_FORWARD\"/>", "execute"),
              "execute 1");
    EXPECT_EQ(m_a->WaitLine("event 4/4/0", markA, kDeadline), "event 4/4/0 3000");
    // Names are matched in their own case: no handler, nothing changes.
    EXPECT_EQ(Ask(*m_host, "execute <COMMAND NAME=\"yom_change_tool\" TOOL=\"ERASER\"/>", "execute"),
              "execute 0");
    EXPECT_EQ(Ask(*m_host, "execute <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"HIGHLIGHTER\"/>", "execute"),
              "execute 1");
    EXPECT_EQ(AskUntil(*m_a, "gettool", "tool 10002"), "tool 10002");
}
} // namespace
