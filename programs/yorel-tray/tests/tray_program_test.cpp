// The system program end to end, on this test's X server: each test runs
// the staged yorel-tray from a temporary installation with a HOME of its
// own, beside the peer programs and the probe program of the fixture
// applications, and ends every program it started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessPeer.h"
#include "StartupProbe.h"
#include "TrayTestSupport.h"
#include "XvfbProcess.h"
#include "YOSApplication.h"
#include "YOSSystem.h"
#include "YOSPrivateFolder.h"
#include "YorelTestSupport.h"

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

const char kShutdownWord[] = "<COMMAND NAME=\"YOS_SHUTDOWN\"/>";

// The probes of a set-up test, without the staged programs whose own set-up
// runs these tests do not count (the gallery's).
void InstallSetUpProbes(const TestInstallation& installation)
{
    traytest::InstallProbes(installation, false);
    ::unlink((installation.AppsDir() + "/yorel-gallery.ymf").c_str());
}

class TrayProgramTest : public ::testing::Test
{
protected:
    // The test's own display, for the screenshot.
    static void SetUpTestSuite() { gdk_init_check(nullptr, nullptr); }

    // Each test its own per-user folder, pipe, port file and probe log.
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME");
        m_home = m_savedHome + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_home.c_str(), 0700);
        ::setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override { ::setenv("HOME", m_savedHome.c_str(), 1); }

    std::string UserFolder() const { return m_home + "/.yorel"; }
    bool PortFileLocked() const { return YOSIsFileWriteLocked((UserFolder() + "/msgbus-lock").c_str()); }
    // The process that holds the system program's pipe, or 0.
    pid_t PipeHolder() const
    {
        const int fd = ::open((UserFolder() + "/bus:system").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return 0;
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        return held ? lock.l_pid : 0;
    }
    // Waits for a system program other than `old` that holds its pipe and,
    // when `bus`, the bus's port file; answers its process id or 0.
    pid_t WaitForSystemProgram(pid_t old = 0, bool bus = true) const
    {
        pid_t holder = 0;
        yoreltest::WaitFor([&] {
            holder = PipeHolder();
            return holder > 0 && holder != old && (!bus || PortFileLocked());
        }, std::chrono::seconds(40));
        return holder > 0 && holder != old && (!bus || PortFileLocked()) ? holder : 0;
    }

    static std::unique_ptr<ProcessPeer> StartTray(const TestInstallation& installation,
                                                   const std::vector<std::string>& arguments)
    {
        return std::make_unique<ProcessPeer>((installation.Dir() + "/yorel-tray").c_str(), arguments);
    }
    // A second launch: answers its exit status.
    static int Send(const TestInstallation& installation, const std::vector<std::string>& arguments)
    {
        ProcessPeer second((installation.Dir() + "/yorel-tray").c_str(), arguments);
        return second.WaitExit(std::chrono::seconds(20));
    }

    static std::string CommandLineOf(pid_t pid)
    {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        return line;
    }
    static std::string ProgramOf(pid_t pid)
    {
        char target[4096] = {};
        const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof(target) - 1);
        const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
        return path.substr(path.rfind('/') + 1);
    }

    // Asks a peer program for the running instances until one line starts
    // with each prefix.
    static bool Lists(ProcessPeer& peer, const std::vector<std::string>& prefixes)
    {
        return yoreltest::WaitFor([&] {
            const size_t from = peer.LineCount();
            peer.Command("list");
            if (peer.WaitLine("listed", from).empty())
                return false;
            const std::vector<std::string> lines = peer.Lines(from);
            return std::all_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            });
        });
    }

    // A peer program as the client "bus:peerone" (or two) of the installation.
    static void AddPeers(const TestInstallation& installation)
    {
        ::symlink(APP_PEER, (installation.Dir() + "/app_peer").c_str());
        installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_one.ymf");
        installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_two.ymf");
    }

    // Ends every program the test's programs started and answers which
    // were still there once those on their way out have had time to end:
    // the suite's end signals them and does not wait, and on a loaded
    // machine a program's exit takes seconds.
    static std::vector<pid_t> EndStrays(yoreltest::AdoptedPrograms& adopted)
    {
        OnlyChildrenLeft({});
        std::vector<pid_t> strays;
        EXPECT_TRUE(adopted.EndAll([&strays](pid_t pid) {
            if (std::find(strays.begin(), strays.end(), pid) == strays.end())
                strays.push_back(pid);
            ::kill(pid, SIGKILL);
        }));
        return strays;
    }

    // Waits until every running child of this process is one of `kept`.
    static bool OnlyChildrenLeft(const std::set<pid_t>& kept)
    {
        return yoreltest::WaitFor([&] {
            for (const auto& process : yoreltest::Processes())
                if (process.second.parent == ::getpid() && process.second.state != 'Z' &&
                    kept.count(process.first) == 0)
                    return false;
            return true;
        }, std::chrono::seconds(40));
    }

    // The progress texts the system program logged since the mark.
    static std::vector<std::string> ProgressTexts(const traytest::LogMark& mark)
    {
        std::vector<std::string> texts;
        for (const std::string& text : mark.Texts(YOS_LOG_STATUS))
            if (text.rfind("Set-up progress", 0) == 0)
                texts.push_back(text);
        return texts;
    }

    // Sets or removes an environment variable for the programs started
    // while it lives.
    class ScopedVariable
    {
    public:
        ScopedVariable(const char* name, const char* value) : m_name(name)
        {
            const char* old = std::getenv(name);
            m_bHad = old != nullptr;
            m_old = m_bHad ? old : "";
            if (value != nullptr)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        ~ScopedVariable()
        {
            if (m_bHad)
                ::setenv(m_name.c_str(), m_old.c_str(), 1);
            else
                ::unsetenv(m_name.c_str());
        }

    private:
        std::string m_name;
        std::string m_old;
        bool m_bHad = false;
    };

    std::string m_savedHome;
    std::string m_home;
};

TEST_F(TrayProgramTest, HostsTheBusAndItsShutdownWordEndsEveryProgram)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddPeers(installation);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        const pid_t system = WaitForSystemProgram();
        ASSERT_EQ(system, tray->Pid());

        ProcessPeer one(APP_PEER, {"client", "bus:peerone"});
        ProcessPeer two(APP_PEER, {"client", "bus:peertwo"});
        ASSERT_FALSE(one.WaitLine("ready").empty());
        ASSERT_FALSE(two.WaitLine("ready").empty());
        const std::vector<std::string> running = {"instance bus:system " + std::to_string(system) + " ",
                                                  "instance bus:peerone " + std::to_string(one.Pid()) + " ",
                                                  "instance bus:peertwo " + std::to_string(two.Pid()) + " "};
        EXPECT_TRUE(Lists(one, running));
        EXPECT_TRUE(Lists(two, running));

        // The second launch hands its word over and ends at once.
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_FALSE(one.WaitLine("sigusr1").empty());
        EXPECT_FALSE(two.WaitLine("sigusr1").empty());
        EXPECT_EQ(one.WaitExit(), 0);
        EXPECT_EQ(two.WaitExit(), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
        EXPECT_FALSE(PortFileLocked());
    }
    // No restart program and no new system program.
    EXPECT_TRUE(EndStrays(adopted).empty());
    EXPECT_FALSE(traytest::AnyContains(mark.Texts(), "restart"));
}

// The capture hardware is driven in the bus host's process: the system
// program owns the capture devices' message object, and another program's
// client of it gets the owner's device table.
TEST_F(TrayProgramTest, ItOwnsTheCaptureDevicesThatOtherProgramsMirror)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddPeers(installation);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        ProcessPeer peer(APP_PEER, {"client", "bus:peerone"});
        ASSERT_FALSE(peer.WaitLine("ready").empty());
        peer.Command("object client YCSMessageDevice");
        ASSERT_FALSE(peer.WaitLine("created").empty());
        // Whether the client came before the owner's start or after it.
        EXPECT_FALSE(peer.WaitLine("apply 0 ").empty()) << "the system program's device table";

        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_FALSE(peer.WaitLine("sigusr1").empty());
        EXPECT_EQ(peer.WaitExit(), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

// The plug-ins a process holds mapped, by file name.
std::set<std::string> MappedPlugIns(pid_t pid)
{
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.size() > 3 && line.compare(line.size() - 3, 3, ".so") == 0)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

TEST_F(TrayProgramTest, ItKeepsTheDeviceStackOfTheByteStreamSource)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        // The hub protocol's module fails its start unless the source took
        // its factory, and a module that fails is unloaded again.
        std::set<std::string> mapped;
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            mapped = MappedPlugIns(tray->Pid());
            return mapped.count("dev_bytesource.so") != 0 && mapped.count("dev_radiolink.so") != 0 &&
                   mapped.count("dev_capture.so") != 0;
        }, std::chrono::seconds(40)));
        for (const char* name : {"dev_bytesource.so", "dev_radiolink.so", "dev_capture.so"})
            EXPECT_EQ(1u, mapped.count(name)) << name;
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

TEST_F(TrayProgramTest, TheApplicationCommandStartsAnInstalledApplicationWithItsCommandLine)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        traytest::InstallProbes(installation, false);
        AddPeers(installation);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());

        // A command line another program sends through the bus arrives on
        // the application manager's thread and is handled all the same.
        ProcessPeer peer(APP_PEER, {"client", "bus:peerone"});
        ASSERT_FALSE(peer.WaitLine("ready").empty());
        ASSERT_TRUE(Lists(peer, {"instance bus:system " + std::to_string(tray->Pid()) + " "}));
        EXPECT_EQ(peer.Ask("send " + std::to_string(tray->Pid()) +
                               " <COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\"/>",
                           "sent"),
                  1);
        EXPECT_TRUE(traytest::WaitForEndedRuns(1));

        const traytest::LogMark mark;
        // Inner quotes of the word keep to its attributes: its own blanks
        // stay in it, as the start-up code joins and the core splits it.
        EXPECT_EQ(Send(installation, {"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probealpha\" "
                                      "COMMAND_LINE='lesson.ink notes.txt'/>"}),
                  0);
        EXPECT_TRUE(traytest::WaitForEndedRuns(2));
        EXPECT_EQ(Send(installation, {"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:nothere\"/>"}), 0);
        EXPECT_TRUE(mark.WaitForText("No application 'bus:nothere' is installed", YOS_LOG_ERROR));
        EXPECT_EQ(Send(installation, {"<COMMAND NAME=\"YOS_APPLICATION\"/>"}), 0);
        EXPECT_TRUE(mark.WaitForText("names no SYSNAME", YOS_LOG_ERROR));
        // The program keeps serving after bad input.
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_EQ(peer.WaitExit(), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].name, "probe_beta");
    EXPECT_TRUE(runs[0].arguments.empty());
    EXPECT_EQ(runs[1].name, "probe_alpha");
    EXPECT_EQ(runs[1].arguments, (std::vector<std::string>{"lesson.ink", "notes.txt"}));
    EXPECT_TRUE(EndStrays(adopted).empty());
}

TEST_F(TrayProgramTest, ARestartCommandFileEndsTheSuiteAndStartsANewSystemProgram)
{
    for (const bool silent : {false, true})
    {
        SCOPED_TRACE(silent ? "silent" : "with a user interface");
        yoreltest::AdoptedPrograms adopted;
        // Marked before any program starts, so this process holds the log
        // ring and it outlives the system program that restarts.
        const traytest::LogMark mark;
        {
            TestInstallation installation(yoreltest::SystemProgram::Staged);
            AddPeers(installation);
            std::unique_ptr<ProcessPeer> tray =
                StartTray(installation, silent ? std::vector<std::string>{"-silent"} : std::vector<std::string>{});
            // A silent system program hosts the bus as well.
            ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
            // Each peer lists the other once the host knows both.
            ProcessPeer one(APP_PEER, {"client", "bus:peerone"});
            ProcessPeer two(APP_PEER, {"client", "bus:peertwo"});
            ASSERT_FALSE(one.WaitLine("ready").empty());
            ASSERT_FALSE(two.WaitLine("ready").empty());
            EXPECT_TRUE(Lists(one, {"instance bus:peertwo " + std::to_string(two.Pid()) + " "}));
            EXPECT_TRUE(Lists(two, {"instance bus:peerone " + std::to_string(one.Pid()) + " "}));

            const std::string file = m_home + "/restart.YOS";
            yoreltest::WriteFile(file, "<COMMANDS><COMMAND NAME=\"YOS_RESTART\"/></COMMANDS>");
            EXPECT_EQ(Send(installation, {file}), 0);
            EXPECT_TRUE(mark.WaitForText("Restarting Suite from YOS file command", YOS_LOG_STATUS));
            for (ProcessPeer* peer : {&one, &two})
            {
                EXPECT_FALSE(peer->WaitLine("sigusr1").empty());
                EXPECT_EQ(peer->WaitExit(), 0);
            }
            EXPECT_EQ(tray->WaitExit(), 0);

            const pid_t restarted = WaitForSystemProgram(tray->Pid());
            ASSERT_GT(restarted, 0);
            EXPECT_EQ(ProgramOf(restarted), "yorel-tray");
            EXPECT_EQ(CommandLineOf(restarted).find("-silent") != std::string::npos, silent)
                << CommandLineOf(restarted);
            EXPECT_TRUE(mark.WaitForText("The suite restarts", YOS_LOG_STATUS));

            EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
            EXPECT_TRUE(yoreltest::WaitFor([&] { return PipeHolder() == 0; }));
            // The new system program holds the first one's output open.
            EndStrays(adopted);
        }
    }
}

TEST_F(TrayProgramTest, TheSetUpRunStartsEachApplicationInTurnUnderItsProgressWindow)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        InstallSetUpProbes(installation);
        const std::string hold = m_home + "/release";
        std::unique_ptr<ProcessPeer> tray;
        {
            ScopedVariable holding("TRAY_PROBE_HOLD", hold.c_str());
            tray = StartTray(installation, {"-install"});
        }
        // The first program runs: its item is on the screen.
        ASSERT_TRUE(yoreltest::WaitFor([] { return !traytest::ProbeRuns().empty(); }, std::chrono::seconds(90)));
        EXPECT_TRUE(mark.WaitForText("Set-up progress: Yorel - Setting up Probe Alpha...", YOS_LOG_STATUS));
        EXPECT_TRUE(traytest::KeepScreenshot("tray-install-progress.png"));
        yoreltest::WriteFile(hold, "");
        EXPECT_EQ(tray->WaitExit(std::chrono::seconds(60)), 0);
    }
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].name, "probe_alpha");
    EXPECT_EQ(runs[1].name, "probe_beta");
    for (const traytest::ProbeRun& run : runs)
        EXPECT_EQ(run.arguments, std::vector<std::string>{"-install"});
    EXPECT_LE(runs[0].endedMs, runs[1].startedMs);
    EXPECT_EQ(ProgressTexts(mark), (std::vector<std::string>{"Set-up progress: Yorel - Setting up Probe Alpha...",
                                                             "Set-up progress: Yorel - Setting up...",
                                                             "Set-up progress: Yorel - Setting up Probe Beta...",
                                                             "Set-up progress: Yorel - Setting up...",
                                                             "Set-up progress: Yorel - Set-up complete...",
                                                             "Set-up progress closed"}));
    EXPECT_TRUE(EndStrays(adopted).empty());
}

TEST_F(TrayProgramTest, SilentOrWithoutADisplayTheSetUpRunsWithoutAWindow)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool display;
        std::vector<std::string> passed;
    };
    const std::vector<Case> cases = {
        {"silent", {"-install", "-silent"}, true, {"-install", "-silent"}},
        {"without a display", {"-install"}, false, {"-install"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        yoreltest::AdoptedPrograms adopted;
        const traytest::LogMark mark;
        const size_t before = traytest::ProbeRuns().size();
        {
            TestInstallation installation(yoreltest::SystemProgram::Staged);
            InstallSetUpProbes(installation);
            std::unique_ptr<ProcessPeer> tray;
            {
                ScopedVariable display("DISPLAY", c.display ? std::getenv("DISPLAY") : nullptr);
                tray = StartTray(installation, c.arguments);
            }
            EXPECT_EQ(tray->WaitExit(std::chrono::seconds(60)), 0);
        }
        std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
        runs.erase(runs.begin(), runs.begin() + static_cast<long>(before));
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].arguments, c.passed);
        EXPECT_EQ(runs[1].arguments, c.passed);
        EXPECT_TRUE(ProgressTexts(mark).empty());
        EXPECT_TRUE(EndStrays(adopted).empty());
    }
}

TEST_F(TrayProgramTest, WithoutADisplayItHostsTheBusAndShutsDown)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray;
        {
            ScopedVariable display("DISPLAY", nullptr);
            tray = StartTray(installation, {});
        }
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
        EXPECT_FALSE(PortFileLocked());
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

// GDK ends the process with exit() when the X server goes; nothing the tray
// holds may be released after the core is gone (a sanitizer report would
// end it with 86 in place of GDK's 1).
TEST_F(TrayProgramTest, WhenItsXServerEndsItEndsWithGdksStatusAlone)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const yoreltest::XvfbProcess server = yoreltest::StartXvfb({"-screen", "0", "800x600x24"});
        ASSERT_GE(server.display, 0);
        std::unique_ptr<ProcessPeer> tray;
        {
            const char* options = std::getenv("ASAN_OPTIONS");
            const std::string display = ":" + std::to_string(server.display);
            ScopedVariable shown("DISPLAY", display.c_str());
            ScopedVariable sanitizer("ASAN_OPTIONS",
                                     ((options != nullptr ? std::string(options) + ":" : std::string()) + "exitcode=86")
                                         .c_str());
            tray = StartTray(installation, {});
        }
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        yoreltest::StopXvfb(server.pid);
        EXPECT_EQ(tray->WaitExit(), 1);
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

TEST_F(TrayProgramTest, AProgramThatFindsNoHostStartsTheSystemProgramAndConnects)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddPeers(installation);
        ProcessPeer peer(APP_PEER, {"client", "bus:peerone"});
        ASSERT_FALSE(peer.WaitLine("ready").empty());
        const pid_t system = WaitForSystemProgram();
        ASSERT_GT(system, 0);
        EXPECT_EQ(ProgramOf(system), "yorel-tray");
        EXPECT_TRUE(Lists(peer, {"instance bus:system " + std::to_string(system) + " "}));
        // Under load the client starts more copies while the first comes
        // up; each hands over to the running one and ends. Shut down before
        // they have, and a late one would host the bus anew.
        EXPECT_TRUE(OnlyChildrenLeft({peer.Pid(), system}));

        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_FALSE(peer.WaitLine("sigusr1").empty());
        EXPECT_EQ(peer.WaitExit(), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return PipeHolder() == 0; }));
        // The system program lets go of its pipe before it has ended: a busy
        // machine may still be running its exit.
        EXPECT_TRUE(OnlyChildrenLeft({}));
        // The programs the client started hold its output open.
        EXPECT_TRUE(EndStrays(adopted).empty());
    }
}

TEST_F(TrayProgramTest, WithoutTheCoreLibraryOrItsPipeTheProgramEndsWithAFailureStatus)
{
    const std::string tree = m_home + "/tree";
    startupprobe::MakeTree(yoreltest::StageDir(), yoreltest::StageDir() + "/yorel-tray", tree, false);
    {
        startupprobe::Process program(tree + "/yorel-tray", {"-silent"}, startupprobe::WithHome(m_home));
        int status = 0;
        ASSERT_TRUE(program.WaitForExit(&status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(program.Errors().find("YDKLoadLibrary('"), std::string::npos) << program.Errors();
        EXPECT_NE(program.Errors().find("/yorelsys.so') failed: "), std::string::npos) << program.Errors();
    }

    TestInstallation installation(yoreltest::SystemProgram::Staged);
    ::mkdir(UserFolder().c_str(), 0700);
    yoreltest::WriteFile(UserFolder() + "/bus:system", "not a pipe");
    startupprobe::Process program(installation.Dir() + "/yorel-tray", {}, startupprobe::WithHome(m_home));
    int status = 0;
    ASSERT_TRUE(program.WaitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    std::istringstream errors(program.Errors());
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << program.Errors();
    EXPECT_EQ(lines[0].rfind("Failed to open/create the FIFO '", 0), 0u) << lines[0];
    EXPECT_FALSE(PortFileLocked());
}
} // namespace

namespace
{
// The mapped top-level window of any program on the test's X server whose
// title is `title`, or 0.
Window ShownWindowTitled(const std::string& title)
{
    Display* display = gdk_x11_get_default_xdisplay();
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // A window may go between the listing and the questions about it: its
    // BadWindow is trapped, not fatal.
    gdk_error_trap_push();
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
    {
        gdk_error_trap_pop();
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name)
            found = children[i];
        if (name != nullptr)
            XFree(name);
    }
    if (children != nullptr)
        XFree(children);
    gdk_error_trap_pop();
    return found;
}

// What the close button of a window manager sends.
void AskToClose(Window window)
{
    Display* display = gdk_x11_get_default_xdisplay();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

const char kLanguageWord[] = "<SETTINGS LANGUAGE_DIALOG>";
} // namespace

TEST_F(TrayProgramTest, SettingsWordsFromASecondLaunchOrBusSettingsOpenTheLanguagePage)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        EXPECT_EQ(ShownWindowTitled("Settings"), 0u);

        EXPECT_EQ(Send(installation, {"<SETTINGS NO_SUCH_PAGE>"}), 0);
        EXPECT_TRUE(mark.WaitForText("The settings window has no page 'NO_SUCH_PAGE'", YOS_LOG_ERROR));
        EXPECT_EQ(ShownWindowTitled("Settings"), 0u) << "a page that does not exist opens nothing";

        EXPECT_EQ(Send(installation, {kLanguageWord}), 0);
        Window shown = 0;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return (shown = ShownWindowTitled("Settings")) != 0; }));
        AskToClose(shown);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ShownWindowTitled("Settings") == 0; }));

        // Another program launches "bus:settings" with the word: the system
        // program started for it hands the word over and ends.
        {
            yoreltest::TestCore client("en_US.UTF-8", 2);
            YDKPtr<YOSApplicationManager> applications = client.Get<YOSApplicationManager>();
            YDKPtr<YOSApplication> settings;
            ASSERT_TRUE(applications->FindApplication(L"bus:settings", &settings));
            YDKPtr<YOSApplicationInstance> instance;
            settings->Launch((L"\"" + yoreltest::Wide(kLanguageWord) + L"\"").c_str(), &instance);
            EXPECT_TRUE(yoreltest::WaitFor([&] { return ShownWindowTitled("Settings") != 0; }));
        }

        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    // The second system program ends by itself once it has handed the word
    // over, which on a loaded machine can come after the first one's exit.
    EXPECT_TRUE(OnlyChildrenLeft({}));
    EXPECT_TRUE(EndStrays(adopted).empty());
}

// A teacher on a desktop without a notification area asks the program for
// help in a terminal: it prints the command words of the menu's entries and
// the vote toolbar's class window, and those words, typed as printed, open
// the settings window, the screen shade and the class window.
TEST_F(TrayProgramTest, HelpPrintsTheCommandWordsThatOpenWhatTheMenuOpens)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer help((installation.Dir() + "/yorel-tray").c_str(), {"--help"});
        EXPECT_EQ(help.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(PipeHolder(), 0) << "--help started a system program";
        EXPECT_FALSE(PortFileLocked());
        ::mkdir(TRAY_SCREENSHOTS, 0755);
        std::ofstream printed(std::string(TRAY_SCREENSHOTS) + "/tray_help.txt");
        for (const std::string& line : help.Lines())
            printed << line << "\n";
        // The word of an entry: what the line shows between its quotes.
        const auto word = [&](const std::string& entry) {
            const std::string line = help.WaitLine("  " + entry + " ", 0, std::chrono::seconds(5));
            const size_t open = line.find('\''), close = line.rfind('\'');
            return open == std::string::npos || close <= open ? std::string()
                                                               : line.substr(open + 1, close - open - 1);
        };
        for (const char* entry : {"the settings window", "the gradebook", "the notebook", "the toolbox",
                                  "the spotlight", "the screen shade", "the class window", "the end of the suite"})
            EXPECT_FALSE(word(entry).empty()) << entry;
        EXPECT_EQ(word("the screen shade"), "<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:reveal\"/>");

        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        const std::pair<const char*, const char*> opened[] = {{"the settings window", "Settings"},
                                                              {"the screen shade", "yorel-reveal"},
                                                              {"the class window", "Attendance"}};
        for (const auto& entry : opened)
        {
            EXPECT_EQ(Send(installation, {word(entry.first)}), 0) << entry.first;
            EXPECT_TRUE(yoreltest::WaitFor([&] { return ShownWindowTitled(entry.second) != 0; },
                                           std::chrono::seconds(60)))
                << entry.first << " opened no window " << entry.second;
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
            EXPECT_TRUE(traytest::KeepScreenshot(std::string("tray_word_") + entry.second + ".png"));
        }
        EXPECT_EQ(Send(installation, {word("the end of the suite")}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

TEST_F(TrayProgramTest, ASilentRunOpensNoSettings)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {"-silent"});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        EXPECT_EQ(Send(installation, {kLanguageWord}), 0);
        EXPECT_TRUE(mark.WaitForText("No settings page 'LANGUAGE_DIALOG' to show", YOS_LOG_STATUS));
        EXPECT_EQ(Send(installation, {"<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/>"}), 0);
        EXPECT_TRUE(mark.WaitForText("No settings window to show", YOS_LOG_STATUS));
        EXPECT_EQ(ShownWindowTitled("Settings"), 0u);
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(), "The tray menu holds"));
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
    }
    EXPECT_TRUE(EndStrays(adopted).empty());
}

// The chosen language takes effect at the restart: the new system program
// builds its menu in German. The time from the restart's request to the
// new menu is printed.
TEST_F(TrayProgramTest, AfterARestartTheTrayReadsInTheStoredLanguage)
{
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation, {});
        ASSERT_EQ(WaitForSystemProgram(), tray->Pid());
        ASSERT_TRUE(mark.WaitForText("'Settings', 'Help' and 'Exit'", YOS_LOG_STATUS));
        {
            // What the language page stores on OK.
            yoreltest::TestCore store("en_US.UTF-8", 2);
            ASSERT_TRUE(store.Get<YOSSystem>()->SetLocale(L"de_de"));
        }
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(Send(installation, {"<COMMAND NAME=\"YOS_RESTART\"/>"}), 0);
        EXPECT_EQ(tray->WaitExit(), 0);
        const pid_t restarted = WaitForSystemProgram(tray->Pid());
        ASSERT_GT(restarted, 0);
        ASSERT_TRUE(mark.WaitForText("'Einstellungen', 'Hilfe' and 'Beenden'", YOS_LOG_STATUS));
        const auto built = std::chrono::steady_clock::now();
        std::printf("restart to the new tray menu: %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(built - asked).count()));

        EXPECT_EQ(Send(installation, {kLanguageWord}), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ShownWindowTitled("Einstellungen") != 0; }));
        EXPECT_EQ(Send(installation, {kShutdownWord}), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return PipeHolder() == 0; }));
        EndStrays(adopted);
    }
}
