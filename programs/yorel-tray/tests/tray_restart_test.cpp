// The restart program on its own: it waits for the system program that
// started it to end (its pipe and the bus's port file are held until then),
// applies a staged update and starts a new one, or, when the old one does
// not end in time, nothing. The system program applies an update left
// waiting at its own start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "HeldSystemFiles.h"
#include "ProcessPeer.h"
#include "TrayTestSupport.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;

using yoreltest::HeldSystemFiles;

std::string CommandLineOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

class RestartProgramTest : public ::testing::Test
{
protected:
    std::string UserFolder() const { return std::string(std::getenv("HOME")) + "/.yorel"; }
    std::string RestartProgram() const { return m_installation.Dir() + "/yorel-restart"; }
    // A staged update of one new file in a folder of its own.
    void StageUpdate()
    {
        ASSERT_EQ(0, ::mkdir((m_installation.Dir() + "/update").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir((m_installation.Dir() + "/update/extras").c_str(), 0755));
        std::ofstream(m_installation.Dir() + "/update/extras/new.txt") << "new";
    }
    bool UpdateApplied() const
    {
        std::ifstream file(m_installation.Dir() + "/extras/new.txt");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text == "new" && ::access((m_installation.Dir() + "/update").c_str(), F_OK) != 0;
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(RestartProgramTest, StartsTheSystemProgramOnceTheOldOneHasEndedAndPassesSilentOn)
{
    yoreltest::AdoptedPrograms adopted;
    HeldSystemFiles held(UserFolder());
    ASSERT_TRUE(held.Held());
    StageUpdate();
    const traytest::LogMark mark;
    ProcessPeer restart(RestartProgram().c_str(), {"-silent"});
    // Still waiting a while later, with nothing started nor applied.
    EXPECT_EQ(restart.WaitExit(std::chrono::milliseconds(1500)), -1);
    EXPECT_FALSE(UpdateApplied());
    held.Release();
    EXPECT_EQ(restart.WaitExit(), 0);
    EXPECT_TRUE(mark.WaitForText("The suite restarts", YOS_LOG_STATUS));
    EXPECT_TRUE(mark.WaitForText("The staged update was applied", YOS_LOG_STATUS));
    EXPECT_TRUE(UpdateApplied());

    // The new system program, started with "-silent", holds the pipe.
    pid_t started = 0;
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        for (const auto& process : yoreltest::Processes())
            if (process.second.parent == ::getpid() && process.second.state != 'Z')
                started = process.first;
        return started > 0 && CommandLineOf(started).find("yorel-tray") != std::string::npos;
    }));
    EXPECT_NE(CommandLineOf(started).find("-silent"), std::string::npos) << CommandLineOf(started);
    ProcessPeer stop((m_installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
    EXPECT_EQ(stop.WaitExit(), 0);
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGUSR1); }));
}

TEST_F(RestartProgramTest, AnUpdateLeftWaitingIsAppliedOnlyWhileNoSystemProgramRuns)
{
    StageUpdate();
    {
        HeldSystemFiles held(UserFolder());
        ASSERT_TRUE(held.Held());
        ProcessPeer apply(RestartProgram().c_str(), {"-apply"});
        EXPECT_EQ(apply.WaitExit(), 1);
        EXPECT_FALSE(UpdateApplied());
    }
    // The system program applies it at its start, before its core.
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    ProcessPeer tray((m_installation.Dir() + "/yorel-tray").c_str(), {"-silent"});
    EXPECT_TRUE(mark.WaitForText("The staged update was applied", YOS_LOG_STATUS));
    EXPECT_TRUE(UpdateApplied());
    ProcessPeer stop((m_installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
    EXPECT_EQ(stop.WaitExit(), 0);
    EXPECT_EQ(tray.WaitExit(), 0);
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGUSR1); }));
}

TEST_F(RestartProgramTest, StartsNothingWhenTheOldSystemProgramDoesNotEndInTime)
{
    yoreltest::AdoptedPrograms adopted;
    HeldSystemFiles held(UserFolder());
    ASSERT_TRUE(held.Held());
    const traytest::LogMark mark;
    const auto begin = std::chrono::steady_clock::now();
    ProcessPeer restart(RestartProgram().c_str(), {});
    EXPECT_EQ(restart.WaitExit(std::chrono::seconds(60)), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(29));
    const std::vector<std::string> errors = mark.Texts(YOS_LOG_ERROR);
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_TRUE(traytest::AnyContains(errors, "did not end within 30 s"));
    // Nothing was started.
    std::vector<pid_t> strays;
    EXPECT_TRUE(adopted.EndAll([&strays](pid_t pid) {
        strays.push_back(pid);
        ::kill(pid, SIGKILL);
    }));
    EXPECT_TRUE(strays.empty());
}
} // namespace
