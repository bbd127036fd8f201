// The window manager across processes: the staged system program owns the
// list ("YOMWindowManager"), two document_peer programs on the test's X
// server register real top-level windows, one arranged and one floating; one
// of them is killed by pid and its entries go at the next change. A floating
// window hidden and shown again while the owner is stopped is listed again.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "PeerAnswers.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
constexpr std::chrono::seconds kBusDeadline(120);
using yoreltest::ProcessPeer;

using canvastest::Ask;
using canvastest::AskUntil;

// The staged system program of the installation, or 0.
pid_t SystemProgramOf(const yoreltest::TestInstallation& installation)
{
    for (const auto& process : yoreltest::Processes())
    {
        const std::string line = yoreltest::CommandLineOf(process.first);
        if (line.find(installation.Dir()) != std::string::npos && line.find("yorel-tray") != std::string::npos)
            return process.first;
    }
    return 0;
}

TEST(WindowManagerBus, AnotherProgramsFloatingWindowMovesTheArrangedOneAndItsEndBringsItBack)
{
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer a(DOCUMENT_PEER, {});
        ASSERT_FALSE(a.WaitLine("ready", 0, kBusDeadline).empty()) << ::testing::PrintToString(a.Lines());
        auto b = std::make_unique<ProcessPeer>(DOCUMENT_PEER, std::vector<std::string>{});
        ASSERT_FALSE(b->WaitLine("ready", 0, kBusDeadline).empty()) << ::testing::PrintToString(b->Lines());

        // Registered hidden, A's window is not shared; another one, shown,
        // is; shown later, the first one is too.
        ASSERT_EQ(Ask(a, "window 100 100 600 400", "window"), "window 0");
        ASSERT_EQ(Ask(a, "register 0 arranged", "registered"), "registered 0");
        ASSERT_EQ(Ask(a, "window 900 500 100 100", "window"), "window 1");
        ASSERT_EQ(Ask(a, "show 1", "shown"), "shown 1");
        ASSERT_EQ(AskUntil(a, "geometry 1", "geometry 1 900,500,1000,600"), "geometry 1 900,500,1000,600");
        ASSERT_EQ(Ask(a, "register 1 arranged", "registered"), "registered 1");
        const std::string small = " 0:900,500,1000,600", large = " 0:100,100,700,500";
        EXPECT_EQ(AskUntil(*b, "globals", "globals 1" + small), "globals 1" + small);
        ASSERT_EQ(Ask(a, "show 0", "shown"), "shown 0");
        ASSERT_EQ(AskUntil(a, "geometry 0", "geometry 0 100,100,700,500"), "geometry 0 100,100,700,500");
        EXPECT_EQ(AskUntil(*b, "globals", "globals 2" + small + large), "globals 2" + small + large);

        // B's floating window over A's left edge: A moves to the right strip.
        ASSERT_EQ(Ask(*b, "window 50 50 150 500", "window"), "window 0");
        ASSERT_EQ(Ask(*b, "register 0 shared", "registered"), "registered 0");
        ASSERT_EQ(Ask(*b, "show 0", "shown"), "shown 0");
        const std::string floating = " 1:50,50,200,550";
        EXPECT_EQ(AskUntil(a, "globals", "globals 3" + small + large + floating), "globals 3" + small + large + floating);
        EXPECT_EQ(AskUntil(a, "geometry 0", "geometry 0 200,100,700,500"), "geometry 0 200,100,700,500");

        // Hidden, it is no longer shared: A goes back.
        ASSERT_EQ(Ask(*b, "hide 0", "hidden"), "hidden 0");
        EXPECT_EQ(AskUntil(a, "geometry 0", "geometry 0 100,100,700,500"), "geometry 0 100,100,700,500");
        EXPECT_EQ(AskUntil(a, "globals", "globals 2" + small + large), "globals 2" + small + large);

        // Shown again, then B is killed: its entry stays until the next
        // change, which drops it, and A goes back.
        ASSERT_EQ(Ask(*b, "show 0", "shown"), "shown 0");
        EXPECT_EQ(AskUntil(a, "geometry 0", "geometry 0 200,100,700,500"), "geometry 0 200,100,700,500");
        ASSERT_TRUE(b->Signal(SIGKILL));
        b->WaitExit(kBusDeadline);
        b.reset();
        ASSERT_EQ(Ask(a, "window 800 100 100 100", "window"), "window 2");
        ASSERT_EQ(Ask(a, "show 2", "shown"), "shown 2");
        ASSERT_EQ(AskUntil(a, "geometry 2", "geometry 2 800,100,900,200"), "geometry 2 800,100,900,200");
        ASSERT_EQ(Ask(a, "register 2 arranged", "registered"), "registered 2");
        const std::string third = " 0:800,100,900,200";
        EXPECT_EQ(AskUntil(a, "globals", "globals 3" + small + large + third), "globals 3" + small + large + third)
            << "B's entry went with A's next one";
        EXPECT_EQ(AskUntil(a, "geometry 0", "geometry 0 100,100,700,500"), "geometry 0 100,100,700,500");

        EXPECT_EQ(Ask(a, "unregister 0", "unregistered"), "unregistered 0 1");
        EXPECT_EQ(AskUntil(a, "globals", "globals 2" + small + third), "globals 2" + small + third);
        EXPECT_EQ(Ask(a, "quit", "bye"), "bye");
        EXPECT_EQ(a.WaitExit(kBusDeadline), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST(WindowManagerBus, AFloatingWindowShownAgainBeforeTheOwnerAnsweredIsListedAgain)
{
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer a(DOCUMENT_PEER, {});
        ASSERT_FALSE(a.WaitLine("ready", 0, kBusDeadline).empty()) << ::testing::PrintToString(a.Lines());
        ProcessPeer b(DOCUMENT_PEER, {});
        ASSERT_FALSE(b.WaitLine("ready", 0, kBusDeadline).empty()) << ::testing::PrintToString(b.Lines());
        ASSERT_EQ(Ask(a, "window 100 100 600 400", "window"), "window 0");
        ASSERT_EQ(Ask(a, "show 0", "shown"), "shown 0");
        ASSERT_EQ(AskUntil(a, "geometry 0", "geometry 0 100,100,700,500"), "geometry 0 100,100,700,500");
        ASSERT_EQ(Ask(a, "register 0 arranged", "registered"), "registered 0");
        // Listed before B's, so that the list's order is known.
        ASSERT_EQ(AskUntil(a, "globals", "globals 1 0:100,100,700,500"), "globals 1 0:100,100,700,500");
        ASSERT_EQ(Ask(b, "window 50 50 150 500", "window"), "window 0");
        ASSERT_EQ(Ask(b, "register 0 shared", "registered"), "registered 0");
        ASSERT_EQ(Ask(b, "show 0", "shown"), "shown 0");
        const std::string both = "globals 2 0:100,100,700,500 1:50,50,200,550";
        ASSERT_EQ(AskUntil(b, "globals", both), both);
        ASSERT_EQ(AskUntil(a, "geometry 0", "geometry 0 200,100,700,500"), "geometry 0 200,100,700,500");

        // With the owner stopped, B's list still holds its window when it
        // shows it again: both requests go all the same, in order.
        const pid_t owner = SystemProgramOf(installation);
        ASSERT_GT(owner, 0);
        ASSERT_EQ(::kill(owner, SIGSTOP), 0);
        const std::string hidden = Ask(b, "hide 0", "hidden"), shown = Ask(b, "show 0", "shown");
        // Time for B to hear of both from the X server; the list cannot
        // change meanwhile.
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(2));
        ::kill(owner, SIGCONT);
        ASSERT_EQ(hidden, "hidden 0");
        ASSERT_EQ(shown, "shown 0");
        EXPECT_EQ(AskUntil(a, "globals", both), both);
        EXPECT_EQ(AskUntil(a, "geometry 0", "geometry 0 200,100,700,500"), "geometry 0 200,100,700,500");

        EXPECT_EQ(Ask(b, "quit", "bye"), "bye");
        EXPECT_EQ(b.WaitExit(kBusDeadline), 0);
        EXPECT_EQ(Ask(a, "quit", "bye"), "bye");
        EXPECT_EQ(a.WaitExit(kBusDeadline), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
