// The test runner ctest starts every test through: it removes the test's log
// ring and temporary folder however the test ends, names, kills and fails
// processes the test leaves running, and stops a test that runs too long.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "ProcessTable.h"

namespace
{
struct Outcome
{
    pid_t runner = -1;
    int status = -1; // the runner's exit status
    std::string output;
    std::string errors;
};

// Runs the runner with its arguments, waits for it, and collects what it
// and the program printed.
Outcome RunRunner(const std::vector<std::string>& arguments)
{
    const std::string home = std::getenv("HOME");
    const std::string outPath = home + "/runner.out";
    const std::string errPath = home + "/runner.err";
    std::vector<char*> argv{const_cast<char*>(RUNNER)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Outcome run;
    run.runner = ::fork();
    if (run.runner == 0)
    {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(RUNNER, argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(run.runner, &status, 0) == run.runner && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.output = yoreltest::ReadFile(outPath);
    run.errors = yoreltest::ReadFile(errPath);
    return run;
}

// The text after "<key> " on its line of the output; empty when missing.
std::string Field(const std::string& output, const std::string& key)
{
    const size_t at = output.find(key + " ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size() + 1;
    return output.substr(start, output.find('\n', start) - start);
}

bool RingExists(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool Exists(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Whether the process still runs the probe with that command (its pid alone
// could have been taken again).
bool ProbeRuns(pid_t pid, const std::string& command)
{
    const std::string line = yoreltest::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    return line.find(PROBE) == 0 && line.find(command) != std::string::npos;
}

std::string RingOfRunner(pid_t runner)
{
    return "/yorelLogTest-" + std::to_string(runner) + "-" + std::to_string(::geteuid());
}
} // namespace

TEST(TestRunner, TheRingAndTemporaryFolderGoHoweverTheTestEnds)
{
    struct Case
    {
        const char* end;
        int status;
    };
    const Case cases[] = {{"exit", 0}, {"abort", 128 + SIGABRT}, {"kill", 128 + SIGKILL}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.end);
        const Outcome run = RunRunner({"--", PROBE, "ring", c.end});
        EXPECT_EQ(run.status, c.status) << run.errors;
        const std::string ring = Field(run.output, "ring");
        EXPECT_EQ(ring, RingOfRunner(run.runner)) << run.output << run.errors;
        EXPECT_FALSE(RingExists(ring));
        const std::string second = Field(run.output, "second");
        EXPECT_EQ(second, "/yorelLogTest-" + std::to_string(run.runner) + "-second-" + std::to_string(::geteuid()));
        EXPECT_FALSE(RingExists(second));
        const std::string tmp = Field(run.output, "tmp");
        EXPECT_FALSE(tmp.empty());
        EXPECT_FALSE(Exists(tmp)) << tmp;
    }
}

TEST(TestRunner, ARingWhoseRunnerDiedIsRemovedByTheNextRunner)
{
    // A pid that no process has any more, and one that is alive: this one.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = RingOfRunner(gone);
    const std::string derived = "/yorelLogTest-" + std::to_string(gone) + "-child-" + std::to_string(::geteuid());
    const std::string alive = RingOfRunner(::getpid());
    for (const std::string& ring : {dead, derived, alive})
    {
        const int fd = ::shm_open(ring.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0) << ring;
        ::close(fd);
    }
    const Outcome run = RunRunner({"--", PROBE, "status", "0"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(RingExists(dead));
    EXPECT_FALSE(RingExists(derived));
    EXPECT_TRUE(RingExists(alive));
    for (const std::string& ring : {dead, derived, alive})
        ::shm_unlink(ring.c_str());
}

TEST(TestRunner, AProcessLeftRunningIsNamedKilledAndFailsTheTest)
{
    // Without a grace period: the orphan would outlive any.
    const Outcome run = RunRunner({"--grace", "0", "--", PROBE, "orphan"});
    EXPECT_EQ(run.status, 1);
    const pid_t orphan = std::atoi(Field(run.output, "orphan").c_str());
    ASSERT_GT(orphan, 0) << run.output << run.errors;
    EXPECT_NE(run.errors.find("still running"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(std::to_string(orphan) + " " + PROBE + " sleep"), std::string::npos) << run.errors;
    EXPECT_FALSE(ProbeRuns(orphan, "sleep"));
}

TEST(TestRunner, ExitStatusesPassAndProcessesEndingLateAreNoLeftovers)
{
    EXPECT_EQ(RunRunner({"--", PROBE, "status", "3"}).status, 3);
    const Outcome lag = RunRunner({"--", PROBE, "lag"});
    EXPECT_EQ(lag.status, 0) << lag.errors;
    EXPECT_EQ(lag.errors, "");
    // The assignments reach the program; a missing program fails.
    const Outcome env = RunRunner({"YOREL_RUNNER_CHECK=yes", "--", "/bin/sh", "-c", "echo check $YOREL_RUNNER_CHECK"});
    EXPECT_EQ(Field(env.output, "check"), "yes");
    EXPECT_EQ(RunRunner({"--", "/nonexistent/program"}).status, 127);
    EXPECT_EQ(RunRunner({"NOT-AN-ASSIGNMENT"}).status, 2);
}

TEST(TestRunner, ATestPastItsTimeIsStoppedWithWhatItStarted)
{
    // Under load the probe may not have started its child within the time:
    // then the runs are repeated with more time.
    Outcome run;
    pid_t child = 0;
    for (int seconds = 1; seconds <= 64 && child <= 0; seconds *= 2)
    {
        run = RunRunner({"--timeout", std::to_string(seconds), "--", PROBE, "hang"});
        EXPECT_EQ(run.status, 124);
        EXPECT_NE(run.errors.find("ran past " + std::to_string(seconds) + " s"), std::string::npos) << run.errors;
        child = std::atoi(Field(run.output, "hang").c_str());
    }
    ASSERT_GT(child, 0) << run.output;
    // What was still running is named, with its stacks where gdb may attach
    // (or a line saying there are none).
    EXPECT_NE(run.errors.find("still running: " + std::to_string(child) + " "), std::string::npos) << run.errors;
    if (std::system("command -v gdb >/dev/null 2>&1") == 0)
    {
        EXPECT_TRUE(run.errors.find("SleepForever") != std::string::npos ||
                    run.errors.find("no stacks of " + std::to_string(child)) != std::string::npos)
            << run.errors;
    }
    EXPECT_FALSE(ProbeRuns(child, "hang"));
    EXPECT_FALSE(RingExists(RingOfRunner(run.runner)));
}

// Each thread of the probe has a block of a loaded library's thread-local
// storage on the heap, many of them 16 bytes into a page: the leak check at
// exit, with the options every test runs under, still ends cleanly.
TEST(TestRunner, TheLeakCheckAtExitSurvivesThreadBlocksOfLoadedLibraries)
{
    const Outcome run = RunRunner({"--", PROBE, "tls", PROBE_TLS});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
#if defined(__SANITIZE_ADDRESS__) || defined(YOREL_ASAN_RUNTIME)
    EXPECT_GT(std::atoi(Field(run.output, "at16").c_str()), 0) << run.output;
#endif
}

// A pid from a log is signalled only while it is one of the test's own
// processes: a child, not once it is reaped (its pid may be another's by
// then), and never a process outside the test, such as its runner.
TEST(TestRunner, OnlyTheTestsOwnProcessesAreSignalled)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(yoreltest::IsOwnProcess(child));
    EXPECT_TRUE(yoreltest::SignalOwnProcess(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(yoreltest::IsOwnProcess(child));
    EXPECT_FALSE(yoreltest::SignalOwnProcess(child, SIGTERM));
    const char* runner = std::getenv("YOREL_TEST_RUNNER");
    const pid_t above = runner != nullptr ? static_cast<pid_t>(std::atoi(runner)) : ::getppid();
    for (const pid_t outside : {pid_t(1), above})
        EXPECT_FALSE(yoreltest::SignalOwnProcess(outside, 0)) << outside;
}
