// The application manager between real processes: app_peer programs that run
// as the fixture applications "bus:system", "bus:peerone" and "bus:peertwo"
// of a temporary installation, sharing this test's HOME.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileTestHelpers.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSApplicationImpl.h"

namespace
{
using Clock = std::chrono::steady_clock;

// An app_peer running as one application.
class AppPeer : public yoreltest::ProcessPeer
{
public:
    AppPeer(const char* kind, const char* sysName) : ProcessPeer(APP_PEER, {kind, sysName})
    {
        const std::string ready = WaitLine("ready ");
        EXPECT_FALSE(ready.empty()) << sysName;
        m_self = ready.empty() ? "?" : ready.substr(6);
    }
    // "<sysname> <pid>" as the events and lists name this program.
    std::string Self(const char* sysName) const { return std::string(sysName) + " " + m_self; }

private:
    std::string m_self;
};

std::string LaunchLog()
{
    return std::string(std::getenv("HOME")) + "/launches.log";
}

std::vector<std::string> Launches()
{
    std::vector<std::string> lines;
    std::ifstream file(LaunchLog());
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool Alive(pid_t pid)
{
    return YOSProcessIsAlive(pid);
}

// What a peer lists as instances ("<sysname> <pid> <kind>").
std::set<std::string> ListOf(AppPeer& peer)
{
    const size_t from = peer.LineCount();
    peer.Command("list");
    EXPECT_FALSE(peer.WaitLine("listed", from).empty());
    std::set<std::string> instances;
    for (const std::string& line : peer.Lines(from))
        if (line.rfind("instance ", 0) == 0)
            instances.insert(line.substr(9));
    return instances;
}

// Whether the peer comes to list exactly these instances. Programs that ran
// before a client's services started are known from its first
// synchronisation, without started events.
bool ComesToList(AppPeer& peer, const std::set<std::string>& expected)
{
    return yoreltest::WaitFor([&] {
        if (ListOf(peer) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    });
}

// A temporary installation with the fixture archives and app_peer as the
// program they name.
class ApplicationProcesses : public testing::Test
{
protected:
    void SetUp() override
    {
        m_apps = m_installation.AppsDir();
        for (const char* archive : {"peer_one.ymf", "peer_two.ymf"})
            m_installation.AddApplication(std::string(TEST_APPS_DIR) + "/" + archive);
        ::unlink(LaunchLog().c_str());
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Peer};
    std::string m_apps;
};
} // namespace

TEST_F(ApplicationProcesses, ProgramsListEachOtherTakeCommandLinesAndNoticeAKilledOne)
{
    AppPeer host("host", "bus:system");
    AppPeer one("client", "bus:peerone");
    AppPeer two("client", "bus:peertwo");
    const std::string system = host.Self("bus:system");
    const std::string peerOne = one.Self("bus:peerone");
    const std::string peerTwo = two.Self("bus:peertwo");

    // Every manager knows the other programs as remote instances (kind 0)
    // and its own as the self instance (kind 1); those that came later it
    // announced as started.
    EXPECT_TRUE(ComesToList(one, {peerOne + " 1", peerTwo + " 0", system + " 0"}));
    EXPECT_TRUE(ComesToList(two, {peerOne + " 0", peerTwo + " 1", system + " 0"}));
    EXPECT_TRUE(ComesToList(host, {peerOne + " 0", peerTwo + " 0", system + " 1"}));
    EXPECT_FALSE(host.WaitLine("started " + peerOne).empty());
    EXPECT_FALSE(host.WaitLine("started " + peerTwo).empty());
    EXPECT_FALSE(one.WaitLine("started " + peerTwo).empty());
    one.Command("current");
    EXPECT_FALSE(one.WaitLine("current " + peerOne).empty());

    // A command line from one client reaches the other once, as one word;
    // one from the host's process reaches a client as well.
    const std::string twoPid = std::to_string(two.Pid());
    EXPECT_EQ(one.Ask("send " + twoPid + " <COMMAND NAME=\"X\"/> and more", "sent"), 1);
    EXPECT_EQ(host.Ask("send " + std::to_string(one.Pid()) + " from-host", "sent"), 1);
    EXPECT_EQ(one.Ask("send " + twoPid + " sentinel", "sent"), 1);
    EXPECT_FALSE(two.WaitLine("command sentinel").empty());
    EXPECT_EQ(two.CountLines("command <COMMAND NAME=\"X\"/> and more"), 1u);
    EXPECT_FALSE(one.WaitLine("command from-host").empty());
    EXPECT_TRUE(host.WaitLine("command", 0, std::chrono::milliseconds(0)).empty()) << "nobody else hears them";
    EXPECT_EQ(one.CountLines("command from-host"), 1u);

    // kill -9: the owner's next tick drops the program from every list.
    const size_t hostFrom = host.LineCount();
    const size_t oneFrom = one.LineCount();
    const Clock::time_point killed = Clock::now();
    ASSERT_TRUE(two.Signal(SIGKILL));
    Clock::time_point seenByHost;
    Clock::time_point seenByOne;
    EXPECT_FALSE(host.WaitLine("ended " + peerTwo, hostFrom, std::chrono::seconds(3), &seenByHost).empty());
    EXPECT_FALSE(one.WaitLine("ended " + peerTwo, oneFrom, std::chrono::seconds(3), &seenByOne).empty());
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(seenByHost, seenByOne) - killed);
    std::cout << "A killed program left every list after " << delay.count() << " ms" << std::endl;
    RecordProperty("KilledProgramRemovedAfterMs", static_cast<int>(delay.count()));
    EXPECT_LT(delay.count(), 3000);
    EXPECT_EQ(ListOf(one), (std::set<std::string>{peerOne + " 1", system + " 0"}));
    EXPECT_EQ(two.WaitExit(), 128 + SIGKILL);
    EXPECT_EQ(one.Quit(), 0);
    EXPECT_EQ(host.Quit(), 0);
}

TEST_F(ApplicationProcesses, TerminateAllSignalsTheOtherProgramsAndNoOtherProcess)
{
    AppPeer host("host", "bus:system");
    AppPeer one("client", "bus:peerone");
    AppPeer two("client", "bus:peertwo");
    EXPECT_TRUE(ComesToList(one, {one.Self("bus:peerone") + " 1", two.Self("bus:peertwo") + " 0",
                                  host.Self("bus:system") + " 0"}));

    // A forged record names a process of this user that runs another program.
    const pid_t bystander = ::fork();
    if (bystander == 0)
    {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string forged = "bus:peertwo " + std::to_string(bystander);
    const size_t from = one.LineCount();
    one.Command("forge " + forged);
    EXPECT_FALSE(one.WaitLine("forged", from).empty());
    EXPECT_FALSE(host.WaitLine("started " + forged).empty());
    EXPECT_FALSE(one.WaitLine("started " + forged).empty());

    EXPECT_EQ(one.Ask("terminateall", "terminated"), 0) << "others were signalled";
    EXPECT_FALSE(one.WaitLine("shutdown").empty()) << "the calling program shuts down";
    EXPECT_FALSE(two.WaitLine("sigusr1").empty());
    EXPECT_FALSE(host.WaitLine("sigusr1").empty());
    EXPECT_EQ(two.WaitExit(), 0);
    EXPECT_EQ(host.WaitExit(), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0) << "the bystander was not signalled";
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
    EXPECT_EQ(one.Quit(), 0);
}

TEST_F(ApplicationProcesses, AClientWithoutHostStartsTheSystemProgramAndJoinsIt)
{
    // Copies started late may take the host's place once it is ended.
    yoreltest::AdoptedPrograms launches;
    AppPeer one("client", "bus:peerone");
    // A slow start may be followed by a second, which ends at once.
    std::string launched;
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        for (const std::string& start : Launches())
            if (start.size() > 5 && start.compare(start.size() - 5, 5, " host") == 0)
                launched = start.substr(0, start.size() - 5);
        return !launched.empty();
    })) << "bus:system was started";
    EXPECT_TRUE(ComesToList(one, {one.Self("bus:peerone") + " 1", "bus:system " + launched + " 0"}));
    EXPECT_EQ(one.Quit(), 0);
    EXPECT_TRUE(launches.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    for (const std::string& start : Launches())
    {
        const pid_t pid = static_cast<pid_t>(std::stoi(start));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !Alive(pid); })) << start;
    }
}

TEST_F(ApplicationProcesses, StartsOfAMissingHostFollowTheBusBackOff)
{
    // A system program that only notes when it was started and ends: the
    // time its process was made (in clock ticks since boot), which a slow
    // start under load does not shift.
    const std::string program = m_installation.Dir() + "/note-start";
    yoreltest::WriteFile(program, "#!/bin/sh\nread -r stat < /proc/$$/stat\nset -- $stat\n"
                                  "echo ${22} >> \"$HOME/launches.log\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ::unlink((m_apps + "/peer_system.ymf").c_str());
    yoreltest::WriteZip(m_apps + "/note.ymf",
                        {{L"manifest.xml", "<APPLICATION SYSNAME=\"bus:system\" NAME=\"Note\" "
                                           "TARGET=\"%SYSTEM_OS%::note-start\"/>"}});
    AppPeer one("client", "bus:peerone");
    ASSERT_TRUE(yoreltest::WaitFor([] { return Launches().size() >= 4; }));
    const std::vector<std::string> starts = Launches();
    const long long tick = 1000 / ::sysconf(_SC_CLK_TCK);
    std::vector<long long> at;
    for (size_t i = 0; i < 4; ++i)
        at.push_back(std::stoll(starts[i]) * tick);
    // The client waits 500, 1000 and 2000 ms from when it asks for each
    // launch, and a busy machine delays each start by a varying few hundred
    // ms. Over spans of several waits that noise stays well inside bounds
    // halfway between the waits meant and those a fault would give.
    EXPECT_GE(at[3] - at[0], 2500) << "a start counts as one: the next waits (every tick would give 1500)";
    EXPECT_GE(at[3] - at[1], 2000) << "and the wait grows (a constant wait would give 1000)";
    EXPECT_EQ(one.Quit(), 0);
}
