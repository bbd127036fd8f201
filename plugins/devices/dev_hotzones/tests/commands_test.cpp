// Packages loaded by the module: a pen lifted in a region runs the region's
// commands; the rest goes to the package's handler library, which must be a
// library of the control-panel folder that only its owner may change.
#include <unistd.h>

#include <sstream>

#include "PanelTestSupport.h"

namespace
{
using hotzonestest::Command;
using hotzonestest::Panel;
using hotzonestest::Region;

// The board's top right corner holds the panel, 200 x 100 units for a form
// of 100 x 50.
const std::string kCornerPanel =
    "<FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"100,50\"/><FIXED><BOARD PRODUCTID=\"0x9\" TOPLEFT=\"800,0\" "
    "BOTTOMRIGHT=\"1000,100\"/></FIXED>";

// Each test writes its packages into the control-panel folder, starts the module over them, then
// looks panels up by system name and plays strokes on a board. What happened is read from three
// places: the commands the module executed, the log file a handler library appends to, and the
// module's own log messages. Libraries run inside this process, so two environment variables tell
// them which files to write.
class ControlPanelCommands : public hotzonestest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_handlerLog = m_installation.Dir() + "/handler.log";
        m_marker = m_installation.Dir() + "/marker";
        ::setenv("HOTZONES_HANDLER_LOG", m_handlerLog.c_str(), 1);
        ::setenv("HOTZONES_MARKER", m_marker.c_str(), 1);
    }
    void TearDown() override
    {
        // Note looks its variable up at each call, so the variables outlive the base tear-down: a
        // pen call made during it would still find its log.
        PanelTest::TearDown();
        ::unsetenv("HOTZONES_HANDLER_LOG");
        ::unsetenv("HOTZONES_MARKER");
    }
    // The package with HANDLER naming the library (none for empty).
    std::string Package(const std::string& sysName, const std::string& handler, const std::string& regions)
    {
        // The leading space parts the attribute from the tag: "buttons.so" gives <REGIONS
        // HANDLER="buttons.so">, an empty name plain <REGIONS>.
        const std::string attribute = handler.empty() ? "" : " HANDLER=\"" + handler + "\"";
        return WriteManifest(sysName + ".zip", Panel(sysName, kCornerPanel + "<REGIONS" + attribute + ">" + regions +
                                                                   "</REGIONS>"));
    }
    std::vector<std::string> HandlerCalls() const
    {
        std::vector<std::string> lines;
        // A log that was never written has to read as no lines; the test without a handler relies
        // on that.
        std::istringstream text(yoreltest::ReadFile(m_handlerLog));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    bool WaitHandlerCalls(size_t count) const
    {
        // Waits for at least this many, so a surplus call ends the wait too and shows up in the
        // exact comparison that follows.
        return yoreltest::WaitFor([&] { return HandlerCalls().size() >= count; });
    }
    // A tap at the panel point (board units twice the panel's).
    void Tap(YCSDevice* board, float x, float y)
    {
        // Undoes the panel's placement: the panel point (10, 10) is the board point (820, 20). Pen
        // down and up share it, so a tap starts and ends in one region.
        const std::string at = std::to_string(800 + 2 * x) + " " + std::to_string(2 * y);
        Play(board, "down " + at + ";up " + at);
    }

    std::string m_handlerLog;
    // The tests take the existence of this file as proof that the marker library was loaded.
    std::string m_marker;
};

TEST_F(ControlPanelCommands, APenLiftedInARegionRunsItsCommandsAndTheHandlerGetsTheRest)
{
    InstallLibrary(HOTZONES_HANDLER, "buttons.so");
    // Five regions, side by side: one with two commands and an XML comment between them, one with
    // an empty ACTION, two of the same name and rectangle, and one with no ACTION at all.
    Package("buttons", "buttons.so",
            Region("pen", "0,0", "20,50",
                   "<ACTION>" + Command("YOM_CHANGE_TOOL", "TOOL=\"PEN\"") + "<!-- a note -->" +
                       Command("YOM_SEND_COMMAND", "ID=\"UNDO\"") + "</ACTION>") +
                Region("empty", "20,0", "40,50", "<ACTION/>") +
                Region("twice", "40,0", "60,50", "<ACTION>" + Command("FIRST") + "</ACTION>") +
                Region("twice", "40,0", "60,50", "<ACTION>" + Command("SECOND") + "</ACTION>") +
                Region("free", "60,0", "100,50"));
    StartModule();
    ASSERT_EQ(m_pModule->GetDefinition().name, std::wstring(L"Control Panel"));
    YDKPtr<YCSDevice> board = Board(1);
    YDKPtr<YCSControlPanel> panel = PanelOf(L"buttons");
    ASSERT_FALSE(panel.IsNull());
    // The panel has to lie on the board before the first tap, or the tap would meet no region.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return panel->GetPlacementCount(board) == 1; }));

    Tap(board, 10, 10);
    // Each entry is the command's name, a space and its whole element; the order is that of the
    // ACTION, and the XML comment adds nothing.
    EXPECT_EQ(commands->WaitExecuted(2),
              (std::vector<std::wstring>{L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>",
                                         L"YOM_SEND_COMMAND <COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"UNDO\"/>"}));
    Tap(board, 30, 10);
    Tap(board, 50, 10);
    EXPECT_EQ(commands->WaitExecuted(3).back(), L"SECOND <COMMAND NAME=\"SECOND\"/>")
        << "the later region of a name gives the commands";
    // Board points (940, 20), (960, 40) and (980, 60) are the panel points (70, 10), (80, 20) and
    // (90, 30), all in "free". The trailing 2 must come back as the last number of the handler's
    // lines.
    Play(board, "down 940 20 0 2;move 960 40 0 2;up 980 60 0 2");
    ASSERT_TRUE(WaitHandlerCalls(7));
    // "pen" and "twice" show a down but no up: there the lift ran the commands instead. An empty
    // ACTION counts as no commands, so "empty" hands over both.
    EXPECT_EQ(HandlerCalls(), (std::vector<std::string>{"down 0 pen 0 10 10 0", "down 0 empty 0 30 10 0",
                                                        "up 0 empty 0 30 10 0", "down 0 twice 0 50 10 0",
                                                        "down 0 free 0 70 10 2", "move 0 free 0 80 20 2",
                                                        "up 0 free 0 90 30 2"}));
    // Two from "pen" and one from "twice"; what went to the handler ran no command.
    EXPECT_EQ(commands->Executed().size(), 3u);
    EXPECT_EQ(logger.Count(L"Error loading"), 0u);
}

TEST_F(ControlPanelCommands, APackageWithoutHandlerLoadsAndItsBareRegionsDoNothing)
{
    Package("plain", "", Region("free", "0,0", "100,50"));
    StartModule();
    YDKPtr<YCSDevice> board = Board(1);
    YDKPtr<YCSControlPanel> panel = PanelOf(L"plain");
    ASSERT_FALSE(panel.IsNull());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return panel->GetPlacementCount(board) == 1; }));
    hotzonestest::InkLog ink(board);
    Tap(board, 10, 10);
    // This stroke misses the panel and is played after the tap. Once its two lines are in the ink
    // log, the absence of others shows that the tap on the panel left no ink.
    Play(board, "down 10 200;up 12 200");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ink.Lines().size() == 2; }));
    EXPECT_EQ(ink.Lines(), (std::vector<std::string>{"down 10 200", "up 12 200"}));
    EXPECT_TRUE(commands->Executed().empty());
    EXPECT_TRUE(HandlerCalls().empty());
    // An object that never loaded a package still has to keep the interface contract.
    YDKPtr<YCSControlPanelImpl> unloaded;
    unloaded.Attach(new YCSControlPanelImpl());
    yoreltest::ExpectInterfaceContract(static_cast<YOSInterface*>(unloaded.Get()), {});
}

// A library without the handler entry is loaded and let go again, and its
// package leaves no panel behind; the other packages load.
TEST_F(ControlPanelCommands, AHandlerWithoutItsEntryFailsItsPackageOnly)
{
    InstallLibrary(HOTZONES_MARKER_LIBRARY, "noentry.so");
    const std::string refused = Package("noentry", "noentry.so", Region("free", "0,0", "100,50"));
    Package("plain", "", Region("free", "0,0", "100,50"));
    StartModule();
    EXPECT_TRUE(PanelOf(L"noentry").IsNull());
    EXPECT_FALSE(PanelOf(L"plain").IsNull());
    EXPECT_EQ(g_pYCSControlPanelManager->PackageCount(), 1u);
    // The package fails only after its library was opened, unlike the refusals in the next test.
    EXPECT_TRUE(::access(m_marker.c_str(), F_OK) == 0) << "the library was loaded";
    EXPECT_EQ(logger.Count(L"2 Error loading control panel: " + yoreltest::Wide(refused)), 1u);
}

// Only a plain file name of the control-panel folder, a file that nobody
// but its owner may change: each of these packages is refused, and the
// library is never loaded.
TEST_F(ControlPanelCommands, HandlerLibrariesOutsideTheFolderOrOpenToOthersAreNeverLoaded)
{
    // Real copies of the library stand behind the first five names below, so their refusal cannot
    // come from a missing file.
    const std::string outside = m_installation.Dir() + "/evil.so";
    yoreltest::WriteFile(outside, yoreltest::ReadFile(HOTZONES_MARKER_LIBRARY));
    // The link's own name is a plain one inside the folder; only its target lies outside.
    ASSERT_EQ(::symlink(outside.c_str(), (m_folder + "/link.so").c_str()), 0);
    ::mkdir((m_folder + "/sub").c_str(), 0755);
    InstallLibrary(HOTZONES_MARKER_LIBRARY, "sub/evil.so");
    InstallLibrary(HOTZONES_MARKER_LIBRARY, "../evil.so");
    // Also a plain name in the folder; the mode 0664 set next lets the group write, and that alone
    // must get it refused.
    InstallLibrary(HOTZONES_MARKER_LIBRARY, "open.so");
    ::chmod((m_folder + "/open.so").c_str(), 0664);
    const std::vector<std::string> names = {"../evil.so", outside, "sub/evil.so", "open.so", "link.so",
                                            "missing.so", ".hidden.so", "a/../evil.so"};
    for (size_t i = 0; i < names.size(); ++i)
        Package("bad" + std::to_string(i), names[i], Region("free", "0,0", "100,50"));
    // A good package beside the eight bad ones shows that a refusal does not stop the loading.
    Package("plain", "", Region("free", "0,0", "100,50"));
    StartModule();
    EXPECT_EQ(g_pYCSControlPanelManager->PackageCount(), 1u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(PanelOf(yoreltest::Wide("bad" + std::to_string(i)).c_str()).IsNull()) << names[i];
    EXPECT_EQ(logger.Count(L"2 Error loading control panel: "), names.size());
    // One refusal for each of the eight names, the missing library included, and none for "plain".
    EXPECT_EQ(logger.Count(L"refused"), names.size());
    EXPECT_NE(::access(m_marker.c_str(), F_OK), 0) << "a refused library was loaded";
}

// Two packages of one name: one panel, placed once.
TEST_F(ControlPanelCommands, PackagesOfOneNameLeaveOnePanel)
{
    Package("twin", "", Region("a", "0,0", "100,50"));
    // Written without Package, which would derive the file name from the system name and so
    // overwrite the first file.
    WriteManifest("twin2.zip", Panel("twin", kCornerPanel + "<REGIONS>" + Region("b", "0,0", "100,50") + "</REGIONS>"));
    StartModule();
    YDKPtr<YOSList> panels;
    ASSERT_TRUE(manager->GetControlPanels(&panels));
    EXPECT_EQ(panels->GetCount(), 1u);
    EXPECT_EQ(g_pYCSControlPanelManager->PackageCount(), 1u);
    YDKPtr<YCSDevice> board = Board(1);
    YDKPtr<YCSControlPanel> panel = PanelOf(L"twin");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return panel->GetPlacementCount(board) == 1; }));
    // Lets pending work run before the count, so that a second placement still on its way would be
    // seen.
    hotzonestest::DrainDefaultHost();
    EXPECT_EQ(Children(board).size(), 1u);
}
} // namespace
