// A program of the suite end to end: the test program starts from its own
// copy of the staged tree on this test's X server, with a HOME of its own,
// and reports its events on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StartupProbe.h"
#include "YorelTestSupport.h"

namespace
{
namespace fs = std::filesystem;

// The probe passes this same name to its YDKApplication, and the pipe in the per-user folder
// carries it, so the two must change together.
const char* const kPipeName = "bus:startupprobe";

// Gives each test a folder named after it, with one home shared by all programs the test starts.
// Sharing the home is what lets two launches find each other, since the pipe lies beneath it; the
// trees they run from may differ.
class StartupProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_home = (m_root / "home").string();
        fs::create_directories(m_home);
    }

    // The program's path in a new tree; a listed program has its
    // application archive there, so the core records its running instance.
    std::string Tree(bool withCore = true, bool listed = false)
    {
        // The counter goes up with every call, so each call yields a fresh tree: tree1, then
        // tree2. A test that wants two launches from the same tree must keep the returned path.
        const std::string tree = (m_root / ("tree" + std::to_string(++m_trees))).string();
        startupprobe::MakeTree(yoreltest::StageDir(), YSP_PROBE, tree, withCore);
        if (listed)
        {
            fs::create_directories(tree + "/apps");
            fs::copy_file(YSP_PROBE_ARCHIVE, tree + "/apps/startupprobe.ymf");
        }
        return tree + "/" + fs::path(YSP_PROBE).filename().string();
    }

    std::map<std::string, std::string> Environment(const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> environment{{"HOME", m_home}};
        // insert does not replace existing keys, so an extra HOME would be ignored and the test's
        // own home kept.
        environment.insert(extra.begin(), extra.end());
        return environment;
    }

    std::string PipePath() const { return m_home + "/.yorel/" + kPipeName; }

    // The program's exit status once it has ended; 1000 + the signal's
    // number when a signal ended it, -1 when it did not end.
    static int ExitCode(startupprobe::Process& program)
    {
        // WaitForExit also reads the rest of the output, so Lines() is complete after this
        // returns. A program ended by SIGKILL, signal 9, gives 1009, which cannot be confused with
        // an exit status of at most 255.
        int status = 0;
        if (!program.WaitForExit(&status))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

    // Ends the program with SIGUSR1 and answers its lines.
    static std::vector<std::string> Stop(startupprobe::Process& program)
    {
        // The signal may arrive at any point, so callers first wait for the last line they need.
        // The expected status 0 also proves that the program handled the signal, as dying from it
        // would give more than 1000.
        program.Signal(SIGUSR1);
        EXPECT_EQ(ExitCode(program), 0) << program.Errors();
        return program.Lines();
    }

    static size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Position of a line; fails the test when it is missing.
    static size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
    {
        // The failed expectation does not stop the test: a missing line yields lines.size(), one
        // past the last position, and the caller's comparison still runs.
        const auto found = std::find(lines.begin(), lines.end(), line);
        EXPECT_NE(found, lines.end()) << line;
        return static_cast<size_t>(found - lines.begin());
    }

    fs::path m_root;
    std::string m_home;
    int m_trees = 0;
};

TEST_F(StartupProgramTest, StartsWithItsParsedCommandLineAndEndsOnceOnSigusr1)
{
    // The tree gets its own copy of the program, and the arguments mix a plain word, one with a
    // blank, a command in angle brackets and a switch, so one start line shows how each kind is
    // sorted.
    startupprobe::Process program(Tree(), {"a", "b c", "<CMD>", "-d"}, Environment());
    ASSERT_TRUE(program.Started());
    // Plain words in order, the quoted blank kept, "-d" appended after them.
    ASSERT_TRUE(program.WaitForLine("start\tf:a\tf:b c\tf:-d\tc:<CMD>")) << program.Errors();

    // lstat does not follow a symbolic link, so the checks below are about the entry itself.
    struct stat info = {};
    ASSERT_EQ(::lstat(PipePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // SIGHUP does not end the program; two SIGUSR1 end it once.
    program.Signal(SIGHUP);
    // This is the first of the two; Stop sends the second and expects status 0. Had SIGHUP, signal
    // 1, ended the program, ExitCode would give 1001.
    program.Signal(SIGUSR1);
    const std::vector<std::string> lines = Stop(program);
    EXPECT_EQ(Count(lines, "exit"), 1u);
    EXPECT_EQ(Count(lines, "start\tf:a\tf:b c\tf:-d\tc:<CMD>"), 1u);
    // The exit event has to come before core notifications 1 and 11, so the callback still runs
    // ahead of the core's last messages.
    const std::vector<std::string> order = {"core\t0", "core\t10", "start\tf:a\tf:b c\tf:-d\tc:<CMD>", "exit",
                                            "core\t1", "core\t11"};
    // Only neighbours are compared, which is enough to fix the whole sequence. Lines not listed
    // may stand between them.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(IndexOf(lines, order[i - 1]), IndexOf(lines, order[i])) << order[i];
}

TEST_F(StartupProgramTest, SecondLaunchHandsItsCommandLineToTheRunningInstance)
{
    // The start line is awaited first, so the first program is surely the running instance before
    // a second one is launched.
    startupprobe::Process first(Tree(), {"one.ink"}, Environment());
    ASSERT_TRUE(first.WaitForLine("start\tf:one.ink")) << first.Errors();

    // The later launches share this tree while the first instance runs from another. What they
    // have in common is HOME and with it the pipe.
    const std::string program = Tree();
    startupprobe::Process second(program, {"x y.ink", "<OPEN>", "-silent"}, Environment());
    EXPECT_EQ(ExitCode(second), 0) << second.Errors();
    EXPECT_TRUE(second.Lines().empty()) << "the second instance never runs";
    // The switch -silent does not show up among the words that arrive, whereas the blank in "x
    // y.ink" survives the trip through the pipe.
    EXPECT_TRUE(first.WaitForLine("commandline\tf:x y.ink\tc:<OPEN>")) << first.Errors();

    // Several launches in a row reach the running instance whole and in order.
    for (const char* name : {"p.ink", "q.ink", "r.ink"})
    {
        // Each launch is waited for before the next begins, so the order of arrival is settled by
        // the launches and not by chance.
        startupprobe::Process next(program, {name}, Environment());
        EXPECT_EQ(ExitCode(next), 0);
    }
    // Waiting for the last of the three keeps Stop from ending the instance while messages are
    // still on their way.
    ASSERT_TRUE(first.WaitForLine("commandline\tf:r.ink"));
    const std::vector<std::string> lines = Stop(first);
    EXPECT_LT(IndexOf(lines, "commandline\tf:p.ink"), IndexOf(lines, "commandline\tf:q.ink"));
    EXPECT_LT(IndexOf(lines, "commandline\tf:q.ink"), IndexOf(lines, "commandline\tf:r.ink"));
}

TEST_F(StartupProgramTest, CommandLineArrivingBeforeTheStartEventJoinsIt)
{
    // The file does not exist yet. The probe looks for it in its handler for core notification 0
    // and stays there until it appears, or for 60 seconds at most.
    const std::string hold = (m_root / "release").string();
    startupprobe::Process first(Tree(), {"first.ink"}, Environment({{"YPROBE_HOLD", hold}}));
    // The probe prints this line just before it begins to hold, so from here on the start event
    // cannot come until the file is made.
    ASSERT_TRUE(first.WaitForLine("core\t0")) << first.Errors();

    startupprobe::Process second(Tree(), {"second.ink"}, Environment());
    // The second launch must finish while the first is still held, so handing over a command line
    // cannot depend on the start event having run.
    EXPECT_EQ(ExitCode(second), 0) << second.Errors();
    // Once the first instance has read the pipe empty, let its start go on.
    const int watcher = ::open(PipePath().c_str(), O_RDONLY | O_NONBLOCK);
    // Opened for reading without blocking, the watcher only asks how many bytes are unread. It
    // must not read, or it would take the message from the program.
    ASSERT_GE(watcher, 0);
    EXPECT_TRUE(yoreltest::WaitFor([watcher] {
        int unread = -1;
        return ::ioctl(watcher, FIONREAD, &unread) == 0 && unread == 0;
    }));
    ::close(watcher);
    // Creating the file is the release; its content does not matter. Done before the pipe was
    // empty, the second command line could miss the start event and arrive as a separate one.
    std::ofstream(hold).put('\n');

    ASSERT_TRUE(first.WaitForLine("start\tf:first.ink\tf:second.ink")) << first.Errors();
    const std::vector<std::string> lines = Stop(first);
    // Without this check a program that delivered second.ink twice, once in the start event and
    // once on its own, would pass.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("commandline", 0) == 0; }));
}

TEST_F(StartupProgramTest, SetUpRunGetsTheSetUpEventAndEndsByItself)
{
    // No signal is sent, so reaching status 0 shows that the run ends unaided.
    startupprobe::Process program(Tree(), {"-install"}, Environment());
    EXPECT_EQ(ExitCode(program), 0) << program.Errors();
    const std::vector<std::string> lines = program.Lines();
    // Comparing the whole list also proves what is absent: a set-up run gets neither a start nor
    // an exit event.
    EXPECT_EQ(lines, (std::vector<std::string>{"core\t0", "setup", "core\t10", "core\t1", "core\t11"}));
}

TEST_F(StartupProgramTest, MainThreadCallsAndAShutdownFromTheProgram)
{
    // One thread of the probe does both jobs in turn, the main-thread calls first. The shutdown
    // therefore comes from a thread other than the main one, and it is what ends the program, as
    // no signal is sent.
    startupprobe::Process program(Tree(), {"<MAINCALLS>", "<SHUTDOWN>"}, Environment());
    EXPECT_EQ(ExitCode(program), 0) << program.Errors();
    const std::vector<std::string> lines = program.Lines();
    // The probe prints ok only after three threads with five calls each, 15 in all, ran on the
    // main thread, returned their own results and kept their order within each thread.
    EXPECT_EQ(Count(lines, "maincalls\tok"), 1u) << ::testing::PrintToString(lines);
    // The first shutdown is carried out, the second does nothing.
    EXPECT_EQ(Count(lines, "shutdown\t1 1"), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "exit"), 1u);
    EXPECT_LT(IndexOf(lines, "exit"), IndexOf(lines, "core\t11"));
}

TEST_F(StartupProgramTest, RefusedStartEndsWithoutAnExitCall)
{
    // The probe looks only at whether the variable is set, so its start handler returns 0 after
    // printing the start line.
    startupprobe::Process program(Tree(), {}, Environment({{"YPROBE_REFUSE", "1"}}));
    // A refused start is not a failure to the caller: the status is still 0.
    EXPECT_EQ(ExitCode(program), 0) << program.Errors();
    const std::vector<std::string> lines = program.Lines();
    // An empty command line gives no argument record.
    EXPECT_EQ(lines, (std::vector<std::string>{"core\t0", "core\t10", "start", "core\t1", "core\t11"}));
}

TEST_F(StartupProgramTest, MissingCoreLibraryEndsWithAFailureStatus)
{
    // With false, MakeTree leaves yorelsys.so out of the tree.
    startupprobe::Process program(Tree(false), {"a"}, Environment());
    // The probe's own main function returns 0 even here. The 1 comes from YDKProgramMain, which
    // then answers with YDKApplication's exit status.
    EXPECT_EQ(ExitCode(program), 1) << program.Errors();
    // Not even core notification 0 is printed, so no callback ran.
    EXPECT_TRUE(program.Lines().empty());
    const std::string errors = program.Errors();
    EXPECT_NE(errors.find("YDKLoadLibrary('"), std::string::npos) << errors;
    EXPECT_NE(errors.find("/yorelsys.so') failed: "), std::string::npos) << errors;
}

TEST_F(StartupProgramTest, ClosingTheApplicationWindowEndsTheProgramAsAShutdownDoes)
{
    // The second true puts the archive into the tree's apps folder, which this test needs so that
    // the core records the running instance. The commands make the probe listen for system events
    // first and then close its window from an idle callback.
    startupprobe::Process program(Tree(true, true), {"<SYSTEMEVENTS>", "<DELETE>"}, Environment());
    EXPECT_EQ(ExitCode(program), 0) << program.Errors();
    const std::vector<std::string> lines = program.Lines();
    // The stop came from the window, not from the system service: terminating
    // the program's own instance still gives the exit event and the system
    // events, once each.
    const std::vector<std::string> order = {"start\tc:<SYSTEMEVENTS>\tc:<DELETE>",
                                            "delete\tsent",
                                            "system\t1",
                                            "system\t2",
                                            "exit",
                                            "core\t1",
                                            "core\t11"};
    // Each line must occur exactly once, which catches an end that is carried out twice, by the
    // window and again by the shutdown it sets off.
    for (const std::string& line : order)
        EXPECT_EQ(Count(lines, line), 1u) << line << "\n" << ::testing::PrintToString(lines);
    // The probe prints the delete line before it dispatches the event, so everything the closing
    // causes must follow it.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(IndexOf(lines, order[i - 1]), IndexOf(lines, order[i])) << order[i];
}

TEST_F(StartupProgramTest, PipeMessagesArriveWholeHoweverTheyAreWritten)
{
    startupprobe::Process program(Tree(), {"first.ink"}, Environment());
    ASSERT_TRUE(program.WaitForLine("start\tf:first.ink")) << program.Errors();
    // A non-blocking open for writing fails when no one has the pipe open for reading, so success
    // also shows that the program is listening.
    const int pipe = ::open(PipePath().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    // Opens the pipe afresh for each look and reads nothing, so no bytes are taken from the
    // program.
    const auto readEmpty = [this] {
        const int watcher = ::open(PipePath().c_str(), O_RDONLY | O_NONBLOCK);
        int unread = -1;
        const bool empty = watcher >= 0 && ::ioctl(watcher, FIONREAD, &unread) == 0 && unread == 0;
        ::close(watcher);
        return empty;
    };

    // Three messages in one write, so the program reads them in one go.
    static const char kThree[] = "a\0b\0c";
    // The size counts the literal's own terminator: six bytes, a, b and c each followed by a zero,
    // which is what ends a message.
    ASSERT_EQ(::write(pipe, kThree, sizeof(kThree)), static_cast<ssize_t>(sizeof(kThree)));
    ASSERT_TRUE(program.WaitForLine("commandline\tf:c")) << program.Errors();

    // One message in two writes: nothing until its end has come.
    ASSERT_EQ(::write(pipe, "spl", 3), 3);
    // The program must have taken the first part before the rest is written. Otherwise both parts
    // could lie in the pipe together and be read as one, and the split would go untested.
    ASSERT_TRUE(yoreltest::WaitFor(readEmpty));
    // Seven bytes are the six of "it.ink" and the zero that completes the message.
    ASSERT_EQ(::write(pipe, "it.ink", 7), 7);
    ASSERT_TRUE(program.WaitForLine("commandline\tf:split.ink")) << program.Errors();
    ::close(pipe);

    std::vector<std::string> commandLines;
    // Stop returns every line of the run, so the exact comparison below would also show a stray
    // "spl" or a message delivered twice.
    for (const std::string& line : Stop(program))
        if (line.rfind("commandline", 0) == 0)
            commandLines.push_back(line);
    EXPECT_EQ(commandLines, (std::vector<std::string>{"commandline\tf:a", "commandline\tf:b", "commandline\tf:c",
                                                      "commandline\tf:split.ink"}));
}

namespace
{
// A final newline adds no empty entry, so the size is the number of lines printed.
std::vector<std::string> ErrorLines(const std::string& errors)
{
    std::vector<std::string> lines;
    std::istringstream stream(errors);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Lists one level only and in no fixed order, which suffices for the emptiness check. A folder
// that does not exist makes the iterator throw.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}
} // namespace

TEST_F(StartupProgramTest, UnsafePipeOrFolderIsRefusedWithOneLineAndNothingMade)
{
    const std::string elsewhere = (m_root / "elsewhere").string();
    // Each prepare function receives the per-user folder, freshly made, empty and with mode 0700,
    // and spoils one thing about it. The refusal can then be traced to that one thing.
    struct Case
    {
        const char* name;
        std::function<void(const std::string& folder)> prepare;
        const char* error;   // the start of the one line on standard error
        std::string untouched; // a folder that must stay empty
    };
    // In the first case the link leads to a real FIFO with mode 0600, so being a link is the only
    // thing wrong with it.
    std::vector<Case> cases = {
        {"pipe that is a symbolic link",
         [](const std::string& folder) {
             ::mkfifo((folder + "/elsewhere").c_str(), 0600);
             ::symlink((folder + "/elsewhere").c_str(), (folder + "/" + kPipeName).c_str());
         },
         "Failed to open/create the FIFO '", ""},
        {"pipe that is a plain file",
         [](const std::string& folder) { std::ofstream(folder + "/" + kPipeName) << "x"; },
         "Failed to open/create the FIFO '", ""},
        {"per-user folder that is a symbolic link",
         [&](const std::string& folder) {
             // The empty folder has to go before a link can take its name. The target is a folder
             // of the same user with mode 0700, so again only the link is at fault, and the target
             // must stay empty.
             fs::remove(folder);
             fs::create_directories(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             ::symlink(elsewhere.c_str(), folder.c_str());
         },
         "The per-user folder '", elsewhere},
        {"per-user folder that is a plain file",
         [](const std::string& folder) {
             fs::remove(folder);
             std::ofstream(folder) << "x";
         },
         "The per-user folder '", ""},
    };
    // Changing an owner takes root's rights, so other users run the four cases above and skip this
    // one.
    if (::geteuid() == 0)
        cases.push_back({"per-user folder of another user",
                         [](const std::string& folder) {
                             ::chmod(folder.c_str(), 0755);
                             // A failed assertion inside the lambda leaves only the lambda; the
                             // loop below goes on with the case.
                             ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
                         },
                         "The per-user folder '", m_home + "/.yorel"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the home deletes a link but not the folder it points to, so the target is
        // cleared on its own. Without both steps one case would find the leftovers of the one
        // before.
        fs::remove_all(m_home);
        fs::remove_all(elsewhere);
        fs::create_directories(m_home + "/.yorel");
        ::chmod((m_home + "/.yorel").c_str(), 0700);
        c.prepare(m_home + "/.yorel");
        // Taken after prepare and with lstat, this records the mode of the spoiled entry itself,
        // even when it is a link.
        struct stat before = {};
        ::lstat((m_home + "/.yorel").c_str(), &before);
        startupprobe::Process program(Tree(), {"a"}, Environment());
        // Status 2 sets a refused folder or pipe apart from a missing core library, which gives 1.
        EXPECT_EQ(ExitCode(program), 2) << program.Errors();
        EXPECT_TRUE(program.Lines().empty());
        const std::vector<std::string> errors = ErrorLines(program.Errors());
        EXPECT_EQ(errors.size(), 1u) << program.Errors();
        // The count above does not stop the test, so an empty list must not be indexed.
        if (!errors.empty())
        {
            // rfind with position 0 can only match at the very start, so the result 0 means that
            // the line begins with the expected text.
            EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        }
        if (!c.untouched.empty())
        {
            EXPECT_TRUE(Entries(c.untouched).empty()) << ::testing::PrintToString(Entries(c.untouched));
        }
        struct stat after = {};
        ::lstat((m_home + "/.yorel").c_str(), &after);
        // For the other user's folder this means 0755 stays 0755: it is turned down before any
        // attempt to close it, unlike the user's own folder in the next test.
        EXPECT_EQ(after.st_mode, before.st_mode) << "a refused folder keeps its mode";
    }
}

TEST_F(StartupProgramTest, AFolderOthersMayEnterIsClosedBeforeItIsUsed)
{
    // The folder belongs to the user and only its mode is too wide, so it is put right and used
    // instead of refused.
    const std::string folder = m_home + "/.yorel";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    startupprobe::Process program(Tree(), {"a"}, Environment());
    ASSERT_TRUE(program.WaitForLine("start\tf:a")) << program.Errors();
    // The program is ended first, so the checks see the folder as a finished run leaves it.
    Stop(program);
    struct stat info = {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    // The mask also takes in the set-id and sticky bits, so nothing beyond 0700 may remain of the
    // 0777 set above.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The folder and the file show that the program went on to use the folder after closing it.
    EXPECT_TRUE(fs::is_directory(folder + "/tmp"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/user.reg"));
}
} // namespace
