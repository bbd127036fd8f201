// The presentation lock between real processes: each holder is a process of
// its own, as the spotlight and the screen shade are. The temporary folder is
// one of the test's (TMPDIR), so parallel tests do not meet.
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FileTestHelpers.h"
#include "ProcessPeer.h"

namespace
{
const char kLockName[] = "/24C8E150-C863-479b-8B3E-E3AB77357114";

class CoverLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cover-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Shared by every user, as the system's temporary folder is.
        ASSERT_EQ(::chmod(m_dir.c_str(), 01777), 0);
        m_path = m_dir + kLockName;
        ::setenv("TMPDIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    std::unique_ptr<yoreltest::ProcessPeer> Start()
    {
        return std::make_unique<yoreltest::ProcessPeer>(COVER_LOCK_HOLDER, std::vector<std::string>());
    }
    // A holder that must end at once, silently, without the lock.
    void ExpectRefused()
    {
        auto second = Start();
        EXPECT_EQ(second->WaitExit(), 3);
        EXPECT_TRUE(second->Lines().empty());
    }
    bool Exists(const std::string& path) const
    {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(CoverLockTest, OneHolderAtATimeAndAnOrderlyEndRemovesTheFile)
{
    auto first = Start();
    ASSERT_EQ(first->WaitLine("held"), "held created");
    ExpectRefused();
    ExpectRefused();
    // The first still holds it after the refusals.
    EXPECT_EQ(first->Quit(), 0);
    EXPECT_FALSE(Exists(m_path));
    auto next = Start();
    EXPECT_EQ(next->WaitLine("held"), "held created");
    EXPECT_EQ(next->Quit(), 0);
}

TEST_F(CoverLockTest, MadeFileIsOpenToEveryUserWhateverTheUmask)
{
    const mode_t previous = ::umask(077);
    auto holder = Start();
    ::umask(previous);
    ASSERT_EQ(holder->WaitLine("held"), "held created");
    EXPECT_EQ(yoreltest::ModeOf(m_path), 0666u);
    EXPECT_EQ(holder->Quit(), 0);
}

TEST_F(CoverLockTest, KilledHolderLeavesTheFileButNotTheLock)
{
    auto first = Start();
    ASSERT_EQ(first->WaitLine("held"), "held created");
    ASSERT_TRUE(first->Signal(SIGKILL));
    EXPECT_EQ(first->WaitExit(), 128 + SIGKILL);
    ASSERT_TRUE(Exists(m_path));
    auto next = Start();
    EXPECT_EQ(next->WaitLine("held"), "held existing");
    ExpectRefused();
    // Not made by this holder: it stays for whoever made it.
    EXPECT_EQ(next->Quit(), 0);
    EXPECT_TRUE(Exists(m_path));
}

// Whatever stands at the path in place of a regular file, nothing is made or
// changed through it and the holder ends silently.
TEST_F(CoverLockTest, PlantedLinksAndFoldersAreRefused)
{
    const std::string target = m_dir + "/victim";
    const std::string existing = m_dir + "/existing";
    yoreltest::WriteFile(existing, "keep");
    ASSERT_EQ(::chmod(existing.c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"dangling link", [&] { ASSERT_EQ(::symlink(target.c_str(), m_path.c_str()), 0); }},
        {"link to a file", [&] { ASSERT_EQ(::symlink(existing.c_str(), m_path.c_str()), 0); }},
        {"folder", [&] { ASSERT_EQ(::mkdir(m_path.c_str(), 0777), 0); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(m_path.c_str(), 0666), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.plant();
        ExpectRefused();
        EXPECT_FALSE(Exists(target));
        EXPECT_EQ(yoreltest::ModeOf(existing), 0600u);
        EXPECT_EQ(yoreltest::ReadFile(existing), "keep");
        ASSERT_EQ(::remove(m_path.c_str()), 0);
    }
}

TEST_F(CoverLockTest, FileReplacedUnderTheHolderIsNotRemoved)
{
    auto holder = Start();
    ASSERT_EQ(holder->WaitLine("held"), "held created");
    const std::string other = m_dir + "/other";
    yoreltest::WriteFile(other, "theirs");
    ASSERT_EQ(::rename(other.c_str(), m_path.c_str()), 0);
    EXPECT_EQ(holder->Quit(), 0);
    EXPECT_EQ(yoreltest::ReadFile(m_path), "theirs");
}

// Runs the holder under another user until it ends; its exit status. A copy
// runs, from a folder every user may enter: the build tree may lie in one
// only root can (a clone in a folder made by mktemp).
int RunAsNobody(const char* program)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return -1;
    char folder[] = "/tmp/cover-holder-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return -1;
    const std::string copy = std::string(folder) + "/cover_lock_holder";
    std::error_code error;
    std::filesystem::copy_file(program, copy, error);
    if (error || ::chmod(folder, 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0)
    {
        std::filesystem::remove_all(folder, error);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(126);
        ::execl(copy.c_str(), copy.c_str(), "--once", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(folder, error);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CoverLockTest, HolderOfAnotherUserExcludesAndIsExcluded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's process needs the test to run as root";
    auto holder = Start();
    ASSERT_EQ(holder->WaitLine("held"), "held created");
    EXPECT_EQ(RunAsNobody(COVER_LOCK_HOLDER), 3);
    EXPECT_EQ(holder->Quit(), 0);
    // The file a killed root holder leaves stays open to the other user.
    auto killed = Start();
    ASSERT_EQ(killed->WaitLine("held"), "held created");
    ASSERT_TRUE(killed->Signal(SIGKILL));
    killed->WaitExit();
    EXPECT_EQ(RunAsNobody(COVER_LOCK_HOLDER), 0);
}
} // namespace
