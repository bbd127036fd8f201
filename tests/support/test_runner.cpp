// Runs one test program for ctest and cleans up after it, however it ends:
//
//   yorel_test_runner [--timeout seconds] [--grace seconds] [NAME=VALUE ...] -- program [arguments]
//
// The program runs with the assignments, a log ring name, a temporary
// folder (TMPDIR) and, unless an assignment names one, a home folder (HOME,
// inside the temporary folder) of its own, so that no test touches the
// user's settings. The runner adopts every process the test
// leaves behind (it is their subreaper), so once the program has ended,
// whatever of the test still runs after a grace period is named on standard
// error, killed, and fails the run. The ring and the temporary folder go at
// the end, whether the program exited, aborted or was killed; rings of
// runners that were themselves killed are removed by the next runner.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ProcessTable.h"

namespace
{
typedef std::chrono::steady_clock Clock;

// Leftovers may still be on their way out when the program ends (a peer
// told to quit whose sanitizer report takes a moment): only what outlives
// the grace period is a leak.
constexpr long kGraceSeconds = 30;
// The name the core gives a ring is "/<YOREL_LOG_NAME>-<uid>".
const char kRingBase[] = "yorelLogTest-";

volatile sig_atomic_t g_child = 0;

void Forward(int signal)
{
    if (g_child > 0)
        ::kill(g_child, signal);
}

std::string RingBaseOf(pid_t runner)
{
    return kRingBase + std::to_string(runner);
}

// Removes this user's rings "yorelLogTest-<pid>-..." (the core's own name
// for the base, and names tests derive from it) whose pid `doomed` picks.
template <class Doomed> void RemoveRings(Doomed doomed)
{
    DIR* dir = ::opendir("/dev/shm");
    if (dir == nullptr)
        return;
    const size_t baseLength = sizeof(kRingBase) - 1;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        const size_t dash = name.find('-', baseLength);
        if (name.compare(0, baseLength, kRingBase) != 0 || dash == std::string::npos || dash == baseLength)
            continue;
        const std::string digits = name.substr(baseLength, dash - baseLength);
        struct stat info = {};
        if (digits.find_first_not_of("0123456789") != std::string::npos ||
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid())
            continue;
        if (doomed(static_cast<pid_t>(std::strtol(digits.c_str(), nullptr, 10))))
            ::shm_unlink(("/" + name).c_str());
    }
    ::closedir(dir);
}

// Rings whose process is gone: of a runner (or a test program run by hand)
// killed before it could remove its own.
void RemoveDeadRings()
{
    RemoveRings([](pid_t owner) { return owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH; });
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void ReapFinished()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0)
    {
    }
}

// Kills what is left below the runner and reaps it; orphans of the killed
// come to the runner and are reaped too.
void KillDescendants()
{
    for (int round = 0; round < 100; ++round)
    {
        const std::set<pid_t> left = yoreltest::DescendantsOf(::getpid(), true);
        if (left.empty())
            return;
        for (pid_t pid : left)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReapFinished();
    }
}

// What a test that ran past its deadline was doing: every process below the
// runner with its threads' stacks, when gdb is there, before it is killed.
void ReportHung()
{
    const bool gdb = std::system("command -v gdb >/dev/null 2>&1") == 0;
    for (pid_t pid : yoreltest::DescendantsOf(::getpid(), false))
    {
        std::fprintf(stderr, "yorel_test_runner: still running: %d %s\n", static_cast<int>(pid),
                     yoreltest::CommandLineOf(pid).c_str());
        std::fflush(stderr);
        const std::string dump = "timeout 60 gdb -p " + std::to_string(pid) +
                                 " -batch -nx -ex 'thread apply all bt' </dev/null 2>/dev/null | grep -E '^(Thread|#)' >&2";
        if (gdb && std::system(dump.c_str()) != 0)
            std::fprintf(stderr, "yorel_test_runner: no stacks of %d\n", static_cast<int>(pid));
    }
}

int StatusCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
    {
        std::fprintf(stderr, "yorel_test_runner: the test ended by signal %d (%s)\n", WTERMSIG(status),
                     ::strsignal(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
    }
    return 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: yorel_test_runner [--timeout seconds] [--grace seconds] [NAME=VALUE ...] -- program [arguments]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    long timeout = 0;
    long grace = kGraceSeconds;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0 && argv[first][2] != 0; first += 2)
    {
        if (std::strcmp(argv[first], "--timeout") == 0)
            timeout = std::strtol(argv[first + 1], nullptr, 10);
        else if (std::strcmp(argv[first], "--grace") == 0)
            grace = std::strtol(argv[first + 1], nullptr, 10);
        else
            return Usage();
    }
    bool homeAssigned = false;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first)
    {
        const char* equals = std::strchr(argv[first], '=');
        if (equals == nullptr || equals == argv[first])
            return Usage();
        const std::string name(argv[first], static_cast<size_t>(equals - argv[first]));
        homeAssigned = homeAssigned || name == "HOME";
        ::setenv(name.c_str(), equals + 1, 1);
    }
    if (first + 1 >= argc)
        return Usage();
    char** command = argv + first + 1;

    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        std::perror("yorel_test_runner: PR_SET_CHILD_SUBREAPER");
    RemoveDeadRings();

    const std::string ring = RingBaseOf(::getpid());
    ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    // What the test's programs leave comes to the runner: tests tell their
    // own processes from others' by it.
    ::setenv("YOREL_TEST_RUNNER", std::to_string(::getpid()).c_str(), 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/yorel-run-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back(0);
    const bool ownFolder = ::mkdtemp(folder.data()) != nullptr;
    if (ownFolder)
    {
        ::setenv("TMPDIR", folder.data(), 1);
        const std::string home = std::string(folder.data()) + "/home";
        if (!homeAssigned && ::mkdir(home.c_str(), 0700) == 0)
            ::setenv("HOME", home.c_str(), 1);
    }

    struct sigaction forward = {};
    forward.sa_handler = Forward;
    ::sigemptyset(&forward.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(signal, &forward, nullptr);

    const pid_t child = ::fork();
    if (child < 0)
    {
        std::perror("yorel_test_runner: fork");
        return 2;
    }
    if (child == 0)
    {
        ::execvp(command[0], command);
        std::fprintf(stderr, "yorel_test_runner: cannot run %s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    g_child = child;

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = timeout > 0 ? start + std::chrono::seconds(timeout) : Clock::time_point::max();
    int result = 1;
    bool timedOut = false;
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended == child)
        {
            result = StatusCode(status);
            break;
        }
        if (ended > 0)
            continue;
        if (ended < 0 && errno != EINTR && errno != ECHILD)
            break;
        if (Clock::now() >= deadline)
        {
            std::fprintf(stderr, "yorel_test_runner: %s ran past %ld s; stopping it\n", command[0], timeout);
            ReportHung();
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_child = 0;

    if (!timedOut)
    {
        const Clock::time_point graceEnd = std::min(deadline, Clock::now() + std::chrono::seconds(grace));
        while (!yoreltest::DescendantsOf(::getpid(), false).empty() && Clock::now() < graceEnd)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ReapFinished();
        }
    }
    const std::set<pid_t> left = yoreltest::DescendantsOf(::getpid(), false);
    if (!left.empty() && !timedOut)
    {
        std::fprintf(stderr, "yorel_test_runner: processes the test started are still running:\n");
        for (pid_t pid : left)
            std::fprintf(stderr, "  %d %s\n", static_cast<int>(pid), yoreltest::CommandLineOf(pid).c_str());
        if (result == 0)
            result = 1;
    }
    if (!left.empty() || timedOut)
        KillDescendants();
    ReapFinished();

    RemoveRings([](pid_t owner) { return owner == ::getpid(); });
    if (ownFolder)
        ::nftw(folder.data(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return timedOut ? 124 : result;
}
