// The two cover programs as processes: the machine-wide presentation lock
// between them (one cover at a time, a planted link or folder at the lock's
// path, a holder killed, an orderly end), and the command words a second
// start of the same user hands to the first.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "CoverProgramSupport.h"
#include "LogRingReader.h"
#include "YOSDebugImpl.h"

namespace
{
using namespace covertest;
using CoverLock = CoverProgramTest;
using namespace std::chrono_literals;

struct Pair
{
    const char* first;
    const char* second;
};

// Whichever runs first keeps the screen; the other ends at once and shows nothing.
TEST_F(CoverLock, TheSecondCoverProgramEndsSilentlyWhileTheFirstRuns)
{
    for (const Pair& pair : {Pair{"yorel-spotlight", "yorel-reveal"}, Pair{"yorel-reveal", "yorel-spotlight"}})
    {
        SCOPED_TRACE(pair.first);
        ProcessPeer first(Program(pair.first).c_str(), {});
        ASSERT_NE(WaitCover(pair.first), 0u);
        struct stat made{};
        ASSERT_EQ(::lstat(LockPath().c_str(), &made), 0);
        EXPECT_TRUE(S_ISREG(made.st_mode));
        EXPECT_EQ(made.st_mode & 0777, 0666u);
        ProcessPeer second(Program(pair.second).c_str(), {});
        EXPECT_EQ(second.WaitExit(60s), 0);
        EXPECT_EQ(CoverOf(pair.second), 0u);
        EXPECT_NE(CoverOf(pair.first), 0u) << "the first cover stays";
        // "<CLOSE>" ends it in order: the lock file goes with it.
        ProcessPeer close(Program(pair.first).c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(60s), 0);
        EXPECT_EQ(first.WaitExit(60s), 0);
        struct stat gone{};
        EXPECT_NE(::lstat(LockPath().c_str(), &gone), 0);
    }
    // Then the other program starts.
    ProcessPeer shade(Program("yorel-reveal").c_str(), {});
    EXPECT_NE(WaitCover("yorel-reveal"), 0u);
    shade.Signal(SIGTERM);
    EXPECT_GE(shade.WaitExit(60s), 0);
}

// A link another user planted, or a folder, at the lock's path: the
// program ends silently and creates nothing at the link's target.
TEST_F(CoverLock, ALinkOrAFolderAtTheLockPathEndsTheProgramAndCreatesNothing)
{
    const std::string target = m_home + "/planted";
    ASSERT_EQ(::symlink(target.c_str(), LockPath().c_str()), 0);
    {
        ProcessPeer spotlight(Program("yorel-spotlight").c_str(), {});
        EXPECT_EQ(spotlight.WaitExit(60s), 0);
    }
    struct stat seen{};
    EXPECT_NE(::lstat(target.c_str(), &seen), 0) << "nothing made at the link's target";
    EXPECT_EQ(CoverOf("yorel-spotlight"), 0u);
    ASSERT_EQ(::unlink(LockPath().c_str()), 0);
    ASSERT_EQ(::mkdir(LockPath().c_str(), 0700), 0);
    {
        ProcessPeer shade(Program("yorel-reveal").c_str(), {});
        EXPECT_EQ(shade.WaitExit(60s), 0);
    }
    EXPECT_EQ(CoverOf("yorel-reveal"), 0u);
}

// A holder killed outright leaves its file but not its lock.
TEST_F(CoverLock, AKilledHolderLeavesTheFileButNotTheLock)
{
    {
        ProcessPeer spotlight(Program("yorel-spotlight").c_str(), {});
        ASSERT_NE(WaitCover("yorel-spotlight"), 0u);
        ASSERT_TRUE(spotlight.Signal(SIGKILL));
        EXPECT_EQ(spotlight.WaitExit(60s), 128 + SIGKILL);
    }
    struct stat left{};
    EXPECT_EQ(::lstat(LockPath().c_str(), &left), 0);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return CoverOf("yorel-spotlight") == 0; }, 30s));
    ProcessPeer shade(Program("yorel-reveal").c_str(), {});
    EXPECT_NE(WaitCover("yorel-reveal"), 0u);
    ProcessPeer close(Program("yorel-reveal").c_str(), {"<CLOSE>"});
    EXPECT_EQ(close.WaitExit(60s), 0);
    EXPECT_EQ(shade.WaitExit(60s), 0);
}

// A second start of the same user hands its words to the first: the
// spotlight logs each, "<close>" is no command, "<CLOSE>" ends it and
// the words after it are not looked at.
TEST_F(CoverLock, ASecondStartHandsItsWordsToTheFirst)
{
    const YOSDebugImpl ring;
    ProcessPeer spotlight(Program("yorel-spotlight").c_str(), {});
    ASSERT_NE(WaitCover("yorel-spotlight"), 0u);
    {
        ProcessPeer second(Program("yorel-spotlight").c_str(), {"<close>"});
        EXPECT_EQ(second.WaitExit(60s), 0);
    }
    const auto logged = [&](const std::string& text) {
        for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
            if (record.processId == spotlight.Pid() && record.text == text && record.function == "OnAppSubmit")
                return true;
        return false;
    };
    EXPECT_TRUE(yoreltest::WaitFor([&] { return logged("Spotlight received command <close>"); }, 60s));
    EXPECT_NE(CoverOf("yorel-spotlight"), 0u) << "the lower-case word is ignored";
    EXPECT_EQ(CoverOf("yorel-reveal"), 0u);
    ProcessPeer close(Program("yorel-spotlight").c_str(), {"<CLOSE>", "<AFTER>"});
    EXPECT_EQ(close.WaitExit(60s), 0);
    EXPECT_EQ(spotlight.WaitExit(60s), 0);
    EXPECT_TRUE(logged("Spotlight received command <CLOSE>"));
    EXPECT_FALSE(logged("Spotlight received command <AFTER>"));
}
} // namespace
