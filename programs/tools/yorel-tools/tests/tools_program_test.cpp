// The staged tools program as a process among the staged system program
// (the bus host, whose object view owns every input's tool set) and a
// program holding editor tools, on this test's X server: one toolbox per
// tool set, clicks that change the tool, toolboxes that follow changes made
// elsewhere, second starts with and without command words, closing, and a
// start without an interactive system.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "PopupMenus.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace
{
using namespace toolstest;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using notebooktest::VisibleWindow;
using ToolsProgram = notebooktest::NotebookHomeTest;

constexpr std::chrono::seconds kShows(90);

std::string Images(const std::string& name)
{
    return std::string(TOOLS_IMAGES) + "/" + name + ".png";
}

// The log lines the process wrote from the function, oldest first.
std::vector<std::string> LinesOf(pid_t process, const std::string& part)
{
    std::vector<std::string> lines;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.processId == process && record.text.find(part) != std::string::npos)
            lines.push_back(record.text);
    return lines;
}

// Where the picture shows on the screen inside the window; x -1 when not.
Found OnScreen(const std::string& window, const std::string& picture, const std::string& name)
{
    ::mkdir(TOOLS_SCREENSHOTS, 0755);
    const std::string shot = std::string(TOOLS_SCREENSHOTS) + "/" + name + ".png";
    const std::string crop = std::string(TOOLS_SCREENSHOTS) + "/" + name + "_toolbox.png";
    const Geometry geometry = GeometryOf(window);
    Found found;
    if (!Screenshot(shot) || !Crop(shot, geometry, crop))
        return found;
    found = FindPicture(crop, picture);
    if (found.x >= 0)
    {
        found.x += geometry.x + 16;
        found.y += geometry.y + 16;
    }
    return found;
}

// The system program, the program holding the editor tools and the tools
// program, in a temporary installation.
class Suite
{
public:
    explicit Suite(TestInstallation& installation)
        : m_tray((installation.Dir() + "/yorel-tray").c_str(), {}),
          m_bus(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60))), m_peer(TOOLBOX_PEER, {})
    {
        EXPECT_TRUE(m_bus) << "the system program did not start its bus";
        const std::string ready = m_peer.WaitLine("ready ", 0, std::chrono::seconds(120));
        EXPECT_FALSE(ready.empty()) << "the program holding the editor tools did not start";
        m_uid = ready.empty() ? 0 : static_cast<uint32_t>(std::stoul(ready.substr(6)));
    }
    ~Suite() { m_peer.Command("quit"); }

    ProcessPeer& Peer() { return m_peer; }
    uint32_t DefaultUid() const { return m_uid; }
    std::string Ask(const std::string& command, const std::string& answer)
    {
        const size_t from = m_peer.LineCount();
        m_peer.Command(command);
        return m_peer.WaitLine(answer, from, std::chrono::seconds(60));
    }

private:
    ProcessPeer m_tray;
    bool m_bus;
    ProcessPeer m_peer;
    uint32_t m_uid = 0;
};

bool ShowsToolboxes(size_t count)
{
    return yoreltest::WaitFor([&] { return Toolboxes().size() == count; }, kShows);
}

TEST_F(ToolsProgram, TheMainToolboxDrivesItsToolSetAndFollowsChangesMadeElsewhere)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        const std::string toolbox = Toolboxes()[0];
        // The main one: its tool set keeps every mode.
        EXPECT_EQ(suite.Ask("mode " + std::to_string(suite.DefaultUid()), "mode "),
                  "mode " + std::to_string(suite.DefaultUid()) + " FFFFFFFF");
        // The pen group's button, found by its picture where a person sees it.
        Found pen;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            pen = OnScreen(toolbox, Images("pen"), "tools_program_start");
            return pen.x >= 0;
        })) << "the pen button does not show";
        const size_t from = suite.Peer().LineCount();
        ASSERT_TRUE(ClickAt(pen.x, pen.y));
        EXPECT_FALSE(suite.Peer().WaitLine("event 0 10001", from, std::chrono::seconds(60)).empty());
        EXPECT_EQ(suite.Ask("gettool", "tool "), "tool 10001");
        // The toolbox shows the pen once its tool set said so; the button
        // then shows the pen's own picture.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return !LinesOf(tools.Pid(), "Tool 0x10001 of input " + std::to_string(suite.DefaultUid())).empty(); },
            std::chrono::seconds(30)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return OnScreen(toolbox, Images("ink_pen"), "tools_program_pen").x >= 0; }));
        // The highlighter chosen by another program shows too.
        EXPECT_EQ(suite.Ask("tool 10002", "set"), "set");
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !LinesOf(tools.Pid(), "Tool 0x10002 of input").empty(); },
                                       std::chrono::seconds(30)));
        // "<CLOSE>" from a second start ends the program.
        ProcessPeer close((installation.Dir() + "/yorel-tools").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(ToolsProgram, EveryFurtherPenGetsAToolboxAndAToggleClosesThemAll)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        // The first pen shares the default input's tools; the second has its own.
        EXPECT_EQ(suite.Ask("pen 1", "pen "), "pen " + std::to_string(suite.DefaultUid()));
        const std::string second = suite.Ask("pen 2", "pen ");
        ASSERT_NE(second, "pen " + std::to_string(suite.DefaultUid()));
        ASSERT_TRUE(ShowsToolboxes(2));
        const std::string uid = second.substr(4);
        // Without zoom, text, pictures and the colour picker.
        std::string mode;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return (mode = suite.Ask("mode " + uid, "mode ")) == "mode " + uid + " FFFFF1BD"; }))
            << mode;
        // Every set has its toolbox: a toggle closes them all and the program
        // ends within 5 s of the second start handing its word over.
        ProcessPeer toggle((installation.Dir() + "/yorel-tools").c_str(), {"<TOGGLE>"});
        EXPECT_EQ(toggle.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(5)), 0);
        EXPECT_TRUE(Toolboxes().empty());
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(ToolsProgram, SecondStartsMakeOnlyTheMissingToolboxesAndClosingTheMainOneEndsIt)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        const std::string main = Toolboxes()[0];
        const Geometry mainAt = GeometryOf(main);
        suite.Ask("pen 1", "pen ");
        suite.Ask("pen 2", "pen ");
        ASSERT_TRUE(ShowsToolboxes(2));
        const auto other = [&] {
            for (const std::string& window : Toolboxes())
                if (window != main)
                    return window;
            return std::string();
        };
        for (const std::vector<std::string>& words : {std::vector<std::string>{"<TOGGLE>"}, std::vector<std::string>{}})
        {
            // A person closes the other toolbox: the program runs on.
            ASSERT_TRUE(AskToClose(other()));
            ASSERT_TRUE(ShowsToolboxes(1));
            EXPECT_EQ(Toolboxes()[0], main);
            // A toggle or a bare second start makes only the missing one.
            ProcessPeer again((installation.Dir() + "/yorel-tools").c_str(), words);
            EXPECT_EQ(again.WaitExit(std::chrono::seconds(60)), 0);
            ASSERT_TRUE(ShowsToolboxes(2)) << words.size();
            EXPECT_TRUE(GeometryOf(main) == mainAt);
        }
        // Words in another letter case, with blanks, and file names change nothing.
        ProcessPeer ignored((installation.Dir() + "/yorel-tools").c_str(), {"<close>", "<TOGGLE >", "lesson.ink"});
        EXPECT_EQ(ignored.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(2)), -1);
        EXPECT_EQ(Toolboxes().size(), 2u);
        // Closing the main toolbox ends the program, the other one still open.
        ASSERT_TRUE(AskToClose(main));
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// What launched stand-ins of the markup program and the gallery noted in
// $HOME/launches.log: "<pid> as <sysname>", then their arguments.
std::vector<std::string> LaunchNotes(const std::string& home)
{
    std::ifstream log(home + "/launches.log");
    std::vector<std::string> notes;
    for (std::string line; std::getline(log, line);)
        notes.push_back(line);
    return notes;
}

std::vector<pid_t> StartsAs(const std::string& home, const std::string& sysName)
{
    std::vector<pid_t> starts;
    for (const std::string& note : LaunchNotes(home))
        if (note.size() > sysName.size() + 4 && note.compare(note.size() - sysName.size() - 4, std::string::npos,
                                                             " as " + sysName) == 0)
            starts.push_back(static_cast<pid_t>(std::atoi(note.c_str())));
    return starts;
}

std::vector<std::string> ArgumentsOf(const std::string& home, pid_t pid)
{
    std::vector<std::string> arguments;
    const std::string prefix = std::to_string(pid) + " argument ";
    for (const std::string& note : LaunchNotes(home))
        if (note.rfind(prefix, 0) == 0)
            arguments.push_back(note.substr(prefix.size()));
    return arguments;
}

// Stand-ins of the markup program, the gallery and an application with a
// place in the applications menu, links to app_peer that run as those
// applications while the test lives.
class StandIns
{
public:
    static constexpr const char* kMenuSysName = "bus:spotlight";
    // The menu entry's command: blanks, '&' and quotes in its attribute.
    static constexpr const char* kMenuCommand =
        "<COMMAND NAME=\"YOS_OPEN\" FILE=\"lesson one &amp; &quot;two&quot;.ylf\"/>";
    // The same element as the toolbox's XML writer writes it out.
    static constexpr const char* kMenuCommandWritten =
        "<COMMAND NAME=\"YOS_OPEN\" FILE=\"lesson one &amp; &quot;two&quot;.ylf\" />";

    explicit StandIns(TestInstallation& installation)
    {
        // The stand-in takes the staged spotlight's name, and is the one
        // application that asks for a place in the menu.
        for (const char* archive :
             {"yorel-spotlight", "yorel-reveal", "yorel-gradebook", "yorel-notebook", "yorel-markup", "yorel-launch",
              "yorel-texttools", "yorel-quickvote", "yorel-gallery", "yorel-view",
              "yorel-coteach"})
            ::unlink((installation.AppsDir() + "/" + archive + ".ymf").c_str());
        ::setenv("APP_PEER_LAUNCHED_AS",
                 "markup_peer=bus:markup,gallery_peer=bus:gallery,spotlight_peer=bus:spotlight", 1);
        for (const char* name : {"markup", "gallery", "spotlight"})
        {
            const std::string program = std::string(name) + "_peer";
            const std::string params =
                std::string(name) == "spotlight"
                    ? std::string("<PARAM NAME=\"TOOL_MENU\"><MENU_LEVEL LEVEL=\"0x01\"/>") + kMenuCommand + "</PARAM>"
                    : "";
            EXPECT_EQ(::symlink(APP_PEER, (installation.Dir() + "/" + program).c_str()), 0);
            yoreltest::WriteZip(installation.AppsDir() + "/" + program + ".ymf",
                                {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION SYSNAME=\"bus:" +
                                                       std::string(name) + "\" NAME=\"" + name +
                                                       "\" TARGET=\"%SYSTEM_OS%::" + program +
                                                       "\" SYSINSTANCE=\"yes\">" + params + "</APPLICATION>"}});
        }
    }
    // Whatever the test asserted, no stand-in outlives it.
    ~StandIns()
    {
        ::unsetenv("APP_PEER_LAUNCHED_AS");
        for (const char* name : {"bus:markup", "bus:gallery", kMenuSysName})
            for (pid_t pid : StartsAs(std::getenv("HOME"), name))
                yoreltest::SignalOwnProcess(pid, SIGTERM);
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
};

// The gallery button starts the gallery without a command line; the screen
// markup button starts the markup program once however often it is pressed,
// the screen mouse button ends it, and the toolbox follows the program's
// start and end.
TEST_F(ToolsProgram, TheGalleryAndMarkupButtonsStartTheirProgramsAndScreenMouseEndsMarkup)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        StandIns standIns(installation);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        const std::string toolbox = Toolboxes()[0];
        // A button by its picture, as a person finds and clicks it.
        const auto press = [&](const char* picture) {
            Found at;
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                at = OnScreen(toolbox, Images(picture), std::string("tools_program_") + picture);
                return at.x >= 0;
            })) << picture << " does not show";
            return at.x >= 0 && ClickAt(at.x, at.y);
        };
        const auto markupLines = [&](const char* state) {
            return LinesOf(tools.Pid(), std::string("The markup program ") + state).size();
        };
        ASSERT_TRUE(press("gallery_browser"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return StartsAs(m_home, "bus:gallery").size() == 1; }));
        EXPECT_TRUE(ArgumentsOf(m_home, StartsAs(m_home, "bus:gallery")[0]).empty());

        const size_t off = markupLines("is off");
        ASSERT_TRUE(press("screen_markup"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return StartsAs(m_home, "bus:markup").size() == 1; }));
        const pid_t markup = StartsAs(m_home, "bus:markup")[0];
        // Checked once the program has joined; a second press then starts nothing.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return markupLines("runs") >= 1; }, std::chrono::seconds(60)));
        ASSERT_TRUE(press("screen_markup"));
        ASSERT_TRUE(press("screen_mouse"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::IsOwnProcess(markup); }, std::chrono::seconds(60)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return markupLines("is off") > off; }, std::chrono::seconds(60)));
        EXPECT_EQ(StartsAs(m_home, "bus:markup").size(), 1u);
        ASSERT_TRUE(AskToClose(toolbox));
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The applications button's drop-down arrow in the toolbox, found as a
// person sees it (x -1 while it does not show).
Found ApplicationsArrow(const std::string& toolbox, const std::string& name)
{
    Found arrow;
    yoreltest::WaitFor([&] {
        arrow = ArrowRightOf(toolbox, Images("applications"), TOOLS_SCREENSHOTS, name);
        return arrow.x >= 0;
    });
    return arrow;
}

// The applications menu opened with a click on the arrow, and its place; a
// click that opened nothing (the toolbox still settling) is made again, one
// that did leaves the menu open. An empty geometry when none opened.
Geometry OpenApplicationsMenu(const Found& arrow)
{
    Geometry menu;
    yoreltest::WaitFor([&] {
        if (OpenMenu().width == 0)
            std::system(("xdotool mousemove " + std::to_string(arrow.x) + " " + std::to_string(arrow.y) +
                         " sleep 0.1 click 1")
                            .c_str());
        return yoreltest::WaitFor([&] { return (menu = OpenMenu()).width > 0; }, std::chrono::seconds(5));
    });
    return menu;
}

// An installed application that asks for a place in the applications
// menu: its button shows the drop-down arrow, a person opens the menu from
// it and chooses the entry, and the application starts with the menu's
// command line, one argument that is the command element as written.
TEST_F(ToolsProgram, TheApplicationsMenuOffersAnInstalledApplicationAndChoosingItStartsIt)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        StandIns standIns(installation);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        const std::string toolbox = Toolboxes()[0];
        const Found arrow = ApplicationsArrow(toolbox, "tools_program_applications");
        ASSERT_GE(arrow.x, 0) << "the applications button shows no drop-down arrow";
        const Geometry menu = OpenApplicationsMenu(arrow);
        ASSERT_GT(menu.width, 0) << "no menu opens from the arrow";
        ASSERT_TRUE(Screenshot(std::string(TOOLS_SCREENSHOTS) + "/tools_program_applications_menu.png"));
        // Its one entry fills the menu.
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(menu.x + menu.width / 2) + " " +
                               std::to_string(menu.y + menu.height / 2) + " sleep 0.2 click 1")
                                  .c_str()),
                  0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return StartsAs(m_home, StandIns::kMenuSysName).size() == 1; }))
            << "choosing the entry started nothing";
        const pid_t started = StartsAs(m_home, StandIns::kMenuSysName)[0];
        // The started program notes its arguments after its start.
        const std::vector<std::string> expected{StandIns::kMenuCommandWritten};
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ArgumentsOf(m_home, started).size() >= expected.size(); }));
        EXPECT_EQ(ArgumentsOf(m_home, started), expected);
        ASSERT_TRUE(AskToClose(toolbox));
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The staged suite: the applications menu lists the programs whose archives
// ask for a place (the gradebook, the launchpad, the notebook and the text
// tools, then the quick vote, the screen shade and the spotlight), and a
// person starts the quick vote, the shade and then the spotlight from it
// with the keyboard.
TEST_F(ToolsProgram, TheApplicationsMenuListsTheSuitesProgramsAndStartsTheShadeAndTheSpotlight)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        Suite suite(installation);
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(ShowsToolboxes(1));
        const std::string toolbox = Toolboxes()[0];
        const Found arrow = ApplicationsArrow(toolbox, "tools_program_suite_applications");
        ASSERT_GE(arrow.x, 0) << "the applications button shows no drop-down arrow";
        // Opens the menu and takes its entry `downs` Downs from the top.
        const auto choose = [&](int downs, const std::string& shot) {
            const bool opened = OpenApplicationsMenu(arrow).width > 0;
            EXPECT_TRUE(opened) << "no menu opens from the arrow";
            if (!shot.empty())
            {
                EXPECT_TRUE(Screenshot(std::string(TOOLS_SCREENSHOTS) + "/" + shot));
            }
            std::string keys = "xdotool sleep 0.3";
            for (int i = 0; i < downs; ++i)
                keys += " key Down sleep 0.1";
            return opened && std::system((keys + " key Return").c_str()) == 0;
        };
        const auto close = [&](const char* program) {
            ProcessPeer closing((installation.Dir() + "/" + program).c_str(), {"<CLOSE>"});
            EXPECT_EQ(closing.WaitExit(std::chrono::seconds(30)), 0);
            return yoreltest::WaitFor([&] { return VisibleWindow(std::string("^") + program + "$").empty(); },
                                      std::chrono::seconds(60));
        };
        // Gradebook, Launchpad, Notebook, Text Tools, a separator,
        // Collaboration, Quick Vote, Screen Shade, Spotlight.
        ASSERT_TRUE(choose(6, "tools_program_suite_applications_menu.png"));
        EXPECT_TRUE(yoreltest::WaitFor([] { return !VisibleWindow("^Quick Vote$").empty(); },
                                       std::chrono::seconds(90)))
            << "the quick vote did not start";
        EXPECT_TRUE(Screenshot(std::string(TOOLS_SCREENSHOTS) + "/tools_program_suite_quickvote.png"));
        {
            ProcessPeer closing((installation.Dir() + "/yorel-quickvote").c_str(), {"<CLOSE>"});
            EXPECT_EQ(closing.WaitExit(std::chrono::seconds(30)), 0);
            EXPECT_TRUE(yoreltest::WaitFor([] { return VisibleWindow("^Quick Vote$").empty(); },
                                           std::chrono::seconds(60)));
        }
        ASSERT_TRUE(choose(7, ""));
        EXPECT_TRUE(yoreltest::WaitFor([] { return !VisibleWindow("^yorel-reveal$").empty(); },
                                       std::chrono::seconds(90)))
            << "the screen shade did not start";
        EXPECT_TRUE(Screenshot(std::string(TOOLS_SCREENSHOTS) + "/tools_program_suite_shade.png"));
        EXPECT_TRUE(close("yorel-reveal"));
        ASSERT_TRUE(choose(8, ""));
        EXPECT_TRUE(yoreltest::WaitFor([] { return !VisibleWindow("^yorel-spotlight$").empty(); },
                                       std::chrono::seconds(90)))
            << "the spotlight did not start";
        EXPECT_TRUE(Screenshot(std::string(TOOLS_SCREENSHOTS) + "/tools_program_suite_spotlight.png"));
        EXPECT_TRUE(close("yorel-spotlight"));
        ASSERT_TRUE(AskToClose(toolbox));
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(ToolsProgram, WithoutAnInteractiveSystemNothingShowsAndTheProgramEnds)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(notebooktest::ReplaceStagedPlugin(installation, "aps_touchmode.so"));
        // The system program runs first: one the tools program started
        // would hold its output open.
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(120)), 0);
        EXPECT_TRUE(Toolboxes().empty());
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
