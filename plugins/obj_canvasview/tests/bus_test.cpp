// Three programs of one desktop on the real bus, in one temporary
// installation and HOME: the bus host and two clients (canvasview_peer),
// each with the object view's message manager. Recent files, options and
// the grid, device claims and the order of document managers reach every
// process; a killed client's devices are freed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSApplication.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);
using yoreltest::ProcessPeer;

std::string Ask(ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    const size_t from = peer.LineCount();
    peer.Command(command);
    return peer.WaitLine(answer, from, kDeadline);
}

// Asks again until the answer is the one expected.
bool AskUntil(ProcessPeer& peer, const std::string& command, const std::string& expected)
{
    return yoreltest::WaitFor(
        [&] { return Ask(peer, command, expected.substr(0, expected.find(' '))) == expected; }, kDeadline);
}

class CanvasBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_one.ymf");
        m_installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_two.ymf");
        m_host.reset(new ProcessPeer(CANVASVIEW_PEER, {"host"}));
        ASSERT_FALSE(m_host->WaitLine("ready", 0, kDeadline).empty());
        m_a.reset(new ProcessPeer(CANVASVIEW_PEER, {"client", "bus:peerone"}));
        m_b.reset(new ProcessPeer(CANVASVIEW_PEER, {"client", "bus:peertwo"}));
        ASSERT_FALSE(m_a->WaitLine("ready", 0, kDeadline).empty());
        ASSERT_FALSE(m_b->WaitLine("ready", 0, kDeadline).empty());
    }

    yoreltest::TestInstallation m_installation;
    std::unique_ptr<ProcessPeer> m_host;
    std::unique_ptr<ProcessPeer> m_a;
    std::unique_ptr<ProcessPeer> m_b;
};

TEST_F(CanvasBus, RecentFilesSettingsDevicesAndManagersReachEveryProcess)
{
    // A recent file added in A is stored (the host reads it) and B hears of it.
    size_t markB = m_b->LineCount();
    ASSERT_EQ(Ask(*m_a, "addrecent /d/lesson.ink", "added"), "added");
    EXPECT_TRUE(AskUntil(*m_host, "storedrecent", "storedrecent /d/lesson.ink"));
    EXPECT_FALSE(m_b->WaitLine("event 4/3/0", markB, kDeadline).empty());

    // Options changed in B reach A and the host once; B gets its own values
    // back and posts nothing for them.
    const size_t markA = m_a->LineCount();
    const size_t markHost = m_host->LineCount();
    markB = m_b->LineCount();
    ASSERT_EQ(Ask(*m_b, "options 10bcd", "options"), "options");
    EXPECT_TRUE(AskUntil(*m_a, "getoptions", "optionflags 10bcd"));
    EXPECT_TRUE(AskUntil(*m_host, "getoptions", "optionflags 10bcd"));
    ASSERT_EQ(Ask(*m_b, "grid 0 1 1 12", "grid"), "grid");
    EXPECT_TRUE(AskUntil(*m_a, "getgrid", "gridis 0 1 1 12"));
    EXPECT_TRUE(AskUntil(*m_host, "getgrid", "gridis 0 1 1 12"));
    // The host publishes after B's echoes: once B hears of this change, it
    // has had its own values back.
    ASSERT_EQ(Ask(*m_host, "addrecent /d/after.ink", "added"), "added");
    EXPECT_FALSE(m_b->WaitLine("event 4/3/0", markB, kDeadline).empty());
    EXPECT_FALSE(m_a->WaitLine("event 4/3/0", markA, kDeadline).empty());
    // The host prints its events on a thread of their own, in the order
    // posted: its own change comes after those it took from B.
    EXPECT_FALSE(m_host->WaitLine("event 4/3/0", markHost, kDeadline).empty());
    for (ProcessPeer* peer : {m_a.get(), m_b.get(), m_host.get()})
    {
        const size_t mark = peer == m_a.get() ? markA : (peer == m_b.get() ? markB : markHost);
        EXPECT_EQ(peer->CountLines("event 5/0/0", mark), 1u) << "options changed, once";
        EXPECT_EQ(peer->CountLines("event 4/3/2", mark), 1u);
        EXPECT_EQ(peer->CountLines("event 5/0/1", mark), 1u) << "grid changed, once";
        EXPECT_EQ(peer->CountLines("event 4/3/3", mark), 1u);
    }

    // A device claimed in A is held for B too.
    ASSERT_EQ(Ask(*m_a, "claim 1 2 7 0", "claimed"), "claimed");
    EXPECT_TRUE(AskUntil(*m_b, "assigned 2 7 0", "assigned 1"));
    EXPECT_TRUE(AskUntil(*m_host, "assigned 2 7 0", "assigned 1"));

    // Managers A1, B1, A2 activated in turn, A2 passing 0x1 on.
    ASSERT_EQ(Ask(*m_a, "activate 1", "activated"), "activated");
    EXPECT_TRUE(AskUntil(*m_b, "managers", "managers 1"));
    ASSERT_EQ(Ask(*m_b, "activate 1", "activated"), "activated");
    EXPECT_TRUE(AskUntil(*m_a, "managers", "managers 2"));
    ASSERT_EQ(Ask(*m_a, "activate 2 1", "activated"), "activated");
    EXPECT_TRUE(AskUntil(*m_b, "managers", "managers 3"));
    EXPECT_EQ(Ask(*m_b, "accepts 1 1", "accepts"), "accepts 1 1");
    EXPECT_EQ(Ask(*m_a, "accepts 2 1", "accepts"), "accepts 2 0");
    EXPECT_EQ(Ask(*m_a, "accepts 1 1", "accepts"), "accepts 1 0");
    EXPECT_EQ(Ask(*m_a, "accepts 2 1000", "accepts"), "accepts 2 1");
    EXPECT_EQ(Ask(*m_b, "accepts 1 1000", "accepts"), "accepts 1 0");

    // A is killed: the host frees its device and B hears of it.
    markB = m_b->LineCount();
    m_a->Signal(SIGKILL);
    EXPECT_EQ(m_a->WaitExit(), 128 + SIGKILL);
    EXPECT_FALSE(m_b->WaitLine("event 6/0/1", markB, kDeadline).empty());
    EXPECT_TRUE(AskUntil(*m_b, "assigned 2 7 0", "assigned 0"));
    EXPECT_TRUE(AskUntil(*m_host, "assigned 2 7 0", "assigned 0"));
    EXPECT_EQ(Ask(*m_b, "accepts 1 1", "accepts"), "accepts 1 1");

    EXPECT_EQ(m_b->Quit(), 0);
    EXPECT_EQ(m_host->Quit(), 0);
}

std::string Entry(const ProcessPeer& peer, int id)
{
    return std::to_string(peer.Pid()) + ":" + std::to_string(id);
}

// Asks until the list of managers begins with the entry.
bool ListStartsWith(ProcessPeer& peer, const std::string& entry)
{
    return yoreltest::WaitFor(
        [&] {
            const std::string list = Ask(peer, "managerlist", "managerlist");
            return list == "managerlist " + entry || list.rfind("managerlist " + entry + ",", 0) == 0;
        },
        kDeadline);
}

TEST_F(CanvasBus, TheListKeepsTheLatest32ManagersAndAnUnlistedProgramWhileItRuns)
{
    // 33 managers of A activated in turn: the first one is dropped.
    for (int id = 1; id <= 33; ++id)
        ASSERT_EQ(Ask(*m_a, "activate " + std::to_string(id), "activated"), "activated") << id;
    std::string expected = "managerlist";
    for (int id = 33; id >= 2; --id)
        expected += (id == 33 ? " " : ",") + Entry(*m_a, id);
    for (ProcessPeer* peer : {m_a.get(), m_b.get(), m_host.get()})
        EXPECT_TRUE(AskUntil(*peer, "managerlist", expected)) << Ask(*peer, "managerlist", "managerlist");

    // C runs without the application manager knowing it (no application of
    // the installation): its manager keeps its place after the application
    // manager has looked again (it reports A's end) ...
    ProcessPeer c(CANVASVIEW_PEER, {"client"});
    ASSERT_FALSE(c.WaitLine("ready", 0, kDeadline).empty());
    ASSERT_EQ(Ask(c, "activate 1", "activated"), "activated");
    for (ProcessPeer* peer : {m_b.get(), m_host.get()})
        EXPECT_TRUE(ListStartsWith(*peer, Entry(c, 1)));
    const size_t markHost = m_host->LineCount();
    m_a->Signal(SIGKILL);
    EXPECT_EQ(m_a->WaitExit(), 128 + SIGKILL);
    EXPECT_FALSE(m_host
                     ->WaitLine("application " + std::to_string(YOS_APPLICATION_EVENT_ENDED) + " " +
                                    std::to_string(m_a->Pid()),
                                markHost, kDeadline)
                     .empty());
    // A's managers are gone; C's is still first everywhere.
    EXPECT_EQ(Ask(*m_host, "accepts 9 1000", "accepts"), "accepts 9 0");
    EXPECT_EQ(Ask(*m_b, "accepts 5 1000", "accepts"), "accepts 5 0");
    EXPECT_EQ(Ask(c, "accepts 1 1000", "accepts"), "accepts 1 1");
    for (ProcessPeer* peer : {m_b.get(), m_host.get()})
        EXPECT_TRUE(AskUntil(*peer, "managerlist", "managerlist " + Entry(c, 1)));

    // ... and loses it once it is gone.
    c.Signal(SIGKILL);
    EXPECT_EQ(c.WaitExit(), 128 + SIGKILL);
    EXPECT_TRUE(AskUntil(*m_host, "accepts 9 1000", "accepts 9 1"));
    EXPECT_TRUE(AskUntil(*m_b, "accepts 5 1000", "accepts 5 1"));

    EXPECT_EQ(m_b->Quit(), 0);
    EXPECT_EQ(m_host->Quit(), 0);
}
} // namespace
