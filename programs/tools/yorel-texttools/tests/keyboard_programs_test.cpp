// The keyboard lookup: over process tables laid out in a temporary folder
// (names in arguments, zombies, other users, vanished and odd entries), and
// over the real one with stand-in keyboards copied onto the search path:
// what is started, what is seen running and what a stop signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "YSAKeyboardPrograms.h"
#include "YorelTestSupport.h"

namespace
{
// One process of a made-up table; Table turns it into a folder named after the number. The link
// target need not exist, and an empty status or command line still makes an empty file, unlike
// "-".
struct ENTRY
{
    std::string number;
    std::string executable; // empty: no link
    std::string commandLine;
    std::string status;     // "-": no file
};

// Puts the uid in the first two of the four Uid fields and 0 in the last two, so a lookup that
// read a later field would see root instead of the given user.
std::string Status(const char* state, unsigned uid)
{
    return std::string("Name:\tx\nState:\t") + state + "\nPid:\t1\nUid:\t" + std::to_string(uid) + "\t" +
           std::to_string(uid) + "\t0\t0\n";
}

std::string MakeFolder()
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/keyboard-table-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made != nullptr ? made : "";
}

void Write(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a lookup reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns the new folder, which the caller removes after the lookup.
std::string Table(const std::vector<ENTRY>& entries)
{
    const std::string root = MakeFolder();
    for (const ENTRY& entry : entries)
    {
        const std::string folder = root + "/" + entry.number;
        ::mkdir(folder.c_str(), 0700);
        if (!entry.executable.empty())
        {
            EXPECT_EQ(0, ::symlink(entry.executable.c_str(), (folder + "/exe").c_str()));
        }
        if (entry.commandLine != "-")
            Write(folder + "/cmdline", entry.commandLine);
        if (entry.status != "-")
            Write(folder + "/status", entry.status);
    }
    return root;
}

TEST(KeyboardTable, OnlyAKeyboardsOwnProgramOfThisUserThatIsNoZombieCounts)
{
    const unsigned me = ::getuid();
    const std::string running = Status("S (sleeping)", me);
    // The length is given because a plain C string would end at the NUL: 200000 letters, then NUL
    // and gok, with no NUL at the end.
    const std::string longLine = std::string(200000, 'a') + std::string("\0gok", 4);
    // Command lines carry their byte count to keep the inner and final NULs: vim, NUL, 13
    // characters and NUL make 18. In the sleep case the literal is split before 60, as otherwise
    // the backslash, 0 and 6 would read as one octal escape.
    const struct
    {
        const char* name;
        std::vector<ENTRY> entries;
        // The keyboard's place in the lookup order, here 0 onboard, 1 xvkbd, 2 gok and 3 kvkbd, or
        // -1 for none. That order outranks process numbers: in the last case xvkbd as 25 wins over
        // kvkbd as 24.
        int32_t keyboard;
        pid_t pid;
    } cases[] = {
        {"an editor of a file named gok",
         {{"10", "/usr/bin/vim", std::string("vim\0notes-gok.txt\0", 18), running}},
         -1,
         0},
        {"sleep 60 gok", {{"11", "/usr/bin/sleep", std::string("sleep\0" "60\0gok\0", 13), running}}, -1, 0},
        {"the program itself", {{"12", "/usr/bin/xvkbd", std::string("xvkbd\0", 6), running}}, 1, 12},
        {"a script under an interpreter",
         {{"13", "/usr/bin/python3.11", std::string("/usr/bin/python3\0/usr/bin/onboard\0", 34), running}},
         0,
         13},
        {"argv[0] when the executable cannot be read", {{"14", "", std::string("/opt/kvkbd\0", 11), running}}, 3, 14},
        {"another user's", {{"15", "/usr/bin/onboard", std::string("onboard\0", 8), Status("S", me + 1)}}, -1, 0},
        {"a zombie ahead of a live one",
         {{"16", "", std::string("onboard\0", 8), Status("Z (zombie)", me)},
          {"17", "/usr/bin/onboard", std::string("onboard\0", 8), running}},
         0,
         17},
        {"a status without State:",
         {{"18", "/usr/bin/onboard", std::string("onboard\0", 8), "Name:\tonboard\nUid:\t0\n"}},
         -1,
         0},
        {"a status without Uid:",
         {{"19", "/usr/bin/onboard", std::string("onboard\0", 8), "State:\tR\nPid:\t19\n"}},
         -1,
         0},
        {"gone between its command line and its status",
         {{"20", "/usr/bin/onboard", std::string("onboard\0", 8), "-"}},
         -1,
         0},
        {"gone altogether", {{"21", "", "-", "-"}}, -1, 0},
        {"a very long command line", {{"22", "/usr/bin/gok", longLine, running}}, 2, 22},
        {"an entry that is no process number", {{"x23", "/usr/bin/onboard", std::string("onboard\0", 8), running}},
         -1,
         0},
        {"the first keyboard in order wins",
         {{"24", "/usr/bin/kvkbd", std::string("kvkbd\0", 6), running},
          {"25", "/usr/bin/xvkbd", std::string("xvkbd\0", 6), running}},
         1,
         25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string root = Table(c.entries);
        // Cases that find nothing expect 0 here, so a failed lookup must not leave the number of a
        // rejected process behind.
        pid_t pid = 0;
        EXPECT_EQ(c.keyboard, YSAProcessTable(root).FindKeyboard(&pid));
        EXPECT_EQ(c.pid, pid);
        EXPECT_EQ(0, std::system(("rm -rf " + root).c_str()));
    }
    EXPECT_EQ(-1, YSAProcessTable("/nonexistent-proc").FindKeyboard(nullptr));
}

// Stand-ins copied under the keyboards' names, first on the search path.
class KeyboardProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bin = MakeFolder();
        ASSERT_FALSE(m_bin.empty());
        m_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (m_bin + ":" + m_path).c_str(), 1);
        // These tests read the real process table, where a keyboard the user has open would be
        // found and then signalled by StopKeyboard.
        ASSERT_FALSE(IsKeyboardRunning()) << "a keyboard runs already";
    }
    void TearDown() override
    {
        for (pid_t pid : m_children)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::setenv("PATH", m_path.c_str(), 1);
        // Needs the old PATH back first: the shell looks up rm there, and one test leaves only the
        // temporary folder on it.
        std::system(("rm -rf " + m_bin).c_str());
    }
    void Install(const std::string& name)
    {
        // A copy and not a symbolic link, because the exe link in /proc would name the link's
        // target instead of the keyboard.
        ASSERT_EQ(0, std::system(("cp " KEYBOARD_STANDIN " " + m_bin + "/" + name).c_str()));
    }
    // The stand-in under that name with those arguments, as that user.
    pid_t Start(const std::string& name, std::vector<std::string> arguments, uid_t user = ::getuid())
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            if (user != ::getuid() && ::setuid(user) != 0)
                ::_exit(127);
            std::vector<char*> argv;
            arguments.insert(arguments.begin(), name);
            // Pointers are taken only after the name is inserted as argv[0], since the insertion
            // moves the strings.
            for (std::string& argument : arguments)
                argv.push_back(&argument[0]);
            argv.push_back(nullptr);
            ::execv((m_bin + "/" + name).c_str(), argv.data());
            ::_exit(127);
        }
        m_children.push_back(pid);
        return pid;
    }
    // True while the child has not ended. Finding it ended also reaps it, after which Ended could
    // no longer succeed for that process.
    static bool Alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    static bool Ended(pid_t pid)
    {
        return yoreltest::WaitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
    }
    // The number of a keyboard seen once the stand-in has replaced the fork.
    static pid_t Seen()
    {
        // Until the exec the child still shows the test's own command line, hence the wait. Its
        // result is not checked; callers compare the number returned.
        pid_t pid = 0;
        yoreltest::WaitFor([&] { return YSAProcessTable().FindKeyboard(&pid) >= 0; });
        return pid;
    }

    std::string m_bin;
    std::string m_path;
    // Processes from Start only; one begun by LaunchKeyboard is not listed, so TearDown does not
    // end it.
    std::vector<pid_t> m_children;
};

TEST_F(KeyboardProcesses, TheFirstKeyboardOnThePathStartsAndAStopEndsIt)
{
    Install("xvkbd");
    Install("onboard");
    ASSERT_TRUE(LaunchKeyboard());
    ASSERT_TRUE(yoreltest::WaitFor([] { return IsKeyboardRunning(); }));
    pid_t pid = 0;
    // Onboard is expected although xvkbd was installed first: the order of the names decides.
    EXPECT_EQ(0, YSAProcessTable().FindKeyboard(&pid));
    EXPECT_TRUE(StopKeyboard());
    EXPECT_TRUE(yoreltest::WaitFor([] { return !IsKeyboardRunning(); }));
    // Signal 0 sends nothing but still succeeds on a zombie, so this holds only once the process
    // has been reaped as well as ended.
    EXPECT_TRUE(yoreltest::WaitFor([pid] { return ::kill(pid, 0) != 0; }));
}

TEST_F(KeyboardProcesses, NothingToStartIsAFailure)
{
    ::setenv("PATH", m_bin.c_str(), 1);
    EXPECT_FALSE(LaunchKeyboard());
}

TEST_F(KeyboardProcesses, ArgumentsNamingAKeyboardAreNeverSignalled)
{
    Install("sleep");
    const pid_t sleeper = Start("sleep", {"60", "gok"});
    // Waits for the exec, as before it the checks below would pass without the argument ever being
    // seen.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        std::string line;
        return ReadProcFile("/proc/" + std::to_string(sleeper) + "/cmdline", line) &&
               line.find("gok") != std::string::npos;
    }));
    EXPECT_FALSE(IsKeyboardRunning());
    // Having nothing to stop counts as success.
    EXPECT_TRUE(StopKeyboard());
    ::usleep(200 * 1000);
    EXPECT_TRUE(Alive(sleeper));
}

TEST_F(KeyboardProcesses, AZombieAheadOfALiveKeyboardDoesNotHideIt)
{
    Install("onboard");
    const pid_t zombie = Start("onboard", {});
    ASSERT_EQ(zombie, Seen());
    ::kill(zombie, SIGKILL);
    // The killed child stays a zombie because nothing waits for it before TearDown; calling Alive
    // or Ended on it here would reap it.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        std::string status;
        return ReadProcFile("/proc/" + std::to_string(zombie) + "/status", status) &&
               YSAParseProcessStatus(status).state == 'Z';
    }));
    EXPECT_FALSE(IsKeyboardRunning());
    const pid_t live = Start("onboard", {});
    EXPECT_EQ(live, Seen());
    EXPECT_TRUE(StopKeyboard());
    EXPECT_TRUE(Ended(live));
}

TEST_F(KeyboardProcesses, AnotherUsersKeyboardIsNeverSignalled)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root starts a process as another user";
    Install("onboard");
    ASSERT_EQ(0, ::chmod(m_bin.c_str(), 0755));
    const pid_t theirs = Start("onboard", {}, 65534);
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        std::string line;
        // The line begins with the bare name only after the exec, because Start passes that as
        // argv[0].
        return ReadProcFile("/proc/" + std::to_string(theirs) + "/cmdline", line) && line.rfind("onboard", 0) == 0;
    }));
    EXPECT_FALSE(IsKeyboardRunning());
    EXPECT_TRUE(StopKeyboard());
    ::usleep(200 * 1000);
    EXPECT_TRUE(Alive(theirs));
}
} // namespace
