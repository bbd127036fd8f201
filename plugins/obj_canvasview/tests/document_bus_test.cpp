// Two programs with a document manager each (document_peer) under the
// system program (tools_peer "system") on one bus and one X server: a page
// command the system program sends through the editor tools turns a page in
// the most recently activated manager only, and in the other once that one
// passes the command on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "PeerAnswers.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"

namespace
{
constexpr std::chrono::seconds kBusDeadline(120);
using yoreltest::ProcessPeer;

using canvastest::Ask;
using canvastest::AskUntil;

const char kPageForward[] = "command <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"PAGE_FORWARD\"/>";

class DocumentBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.reset(new ProcessPeer(TOOLS_PEER, {"system"}));
        ASSERT_FALSE(m_host->WaitLine("ready", 0, kBusDeadline).empty());
        m_a.reset(new ProcessPeer(DOCUMENT_PEER, {}));
        m_b.reset(new ProcessPeer(DOCUMENT_PEER, {}));
        for (ProcessPeer* peer : {m_a.get(), m_b.get()})
            ASSERT_FALSE(peer->WaitLine("ready", 0, kBusDeadline).empty())
                << ::testing::PrintToString(peer->Lines());
        ASSERT_EQ(Ask(*m_host, "tools", "tools"), "tools ffffffff");
        // Both clients are connected once the host's change reaches them.
        ASSERT_EQ(Ask(*m_host, "settool 10004", "settool"), "settool");
        for (ProcessPeer* peer : {m_a.get(), m_b.get()})
            ASSERT_EQ(AskUntil(*peer, "gettool", "tool 10004"), "tool 10004");
    }

    // Activates the peer's window and waits until both programs agree on
    // who takes PAGE_FORWARD.
    void Activate(ProcessPeer& peer, ProcessPeer& takes, ProcessPeer& leaves)
    {
        ASSERT_EQ(Ask(peer, "activate", "activated"), "activated 1");
        ASSERT_EQ(AskUntil(takes, "accepts 3000", "accepts 1"), "accepts 1");
        ASSERT_EQ(AskUntil(leaves, "accepts 3000", "accepts 0"), "accepts 0");
    }

    // Sends PAGE_FORWARD from the host and waits until both programs have
    // had it (the nth time each).
    void PageForward(size_t nth)
    {
        ASSERT_EQ(Ask(*m_host, kPageForward, "command"), "command");
        for (ProcessPeer* peer : {m_a.get(), m_b.get()})
            ASSERT_TRUE(yoreltest::WaitFor([&] { return peer->CountLines("seen 3000") >= nth; }, kBusDeadline))
                << (peer == m_a.get() ? "A" : "B") << ": " << ::testing::PrintToString(peer->Lines());
    }

    yoreltest::TestInstallation m_installation;
    std::unique_ptr<ProcessPeer> m_host;
    std::unique_ptr<ProcessPeer> m_a;
    std::unique_ptr<ProcessPeer> m_b;
};

TEST_F(DocumentBus, PageForwardTurnsTheMostRecentManagersPageThenThePassedOnOnes)
{
    ASSERT_EQ(Ask(*m_a, "page", "page"), "page 0");
    ASSERT_EQ(Ask(*m_b, "page", "page"), "page 0");
    Activate(*m_a, *m_a, *m_b);
    Activate(*m_b, *m_b, *m_a);

    PageForward(1);
    EXPECT_EQ(Ask(*m_b, "page", "page"), "page 1") << "the most recently activated manager";
    EXPECT_EQ(Ask(*m_a, "page", "page"), "page 0") << "the other had the command and left it";

    // B passes the command on; activated again, the list carries its codes.
    ASSERT_EQ(Ask(*m_b, "passon 3000", "passon"), "passon");
    Activate(*m_a, *m_a, *m_b);
    Activate(*m_b, *m_a, *m_b);

    PageForward(2);
    EXPECT_EQ(Ask(*m_a, "page", "page"), "page 1") << "the next manager, once B passes it on";
    EXPECT_EQ(Ask(*m_b, "page", "page"), "page 1") << "B left it";

    // Each program lets go of its manager and ends cleanly (the sanitizers
    // would end it otherwise).
    for (ProcessPeer* peer : {m_a.get(), m_b.get(), m_host.get()})
    {
        EXPECT_EQ(Ask(*peer, "quit", "bye"), "bye");
        EXPECT_EQ(peer->WaitExit(kBusDeadline), 0);
    }
}
} // namespace
