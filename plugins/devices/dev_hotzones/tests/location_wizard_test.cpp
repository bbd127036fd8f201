// The control-panel location wizard as a teacher uses it, in this process on
// its X server: the process hosts the bus with the capture device system,
// the module runs as a core starts it over two panel packages, and a board
// of the fixture product is fed strokes and buttons on a worker, as a device
// thread posts them. The wizard's buttons are clicked through XTest.
//
// The panels: a form of 200 x 100 with the check mark (0, 80)-(20, 100) and
// one button (60, 30)-(80, 50), so the tolerance is 20.
//
// Kept: location_wizard_top_left.png (the first panel's top-left step).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <sys/stat.h>

#include <ftw.h>

#include "PanelTestSupport.h"
#include "WindowTestSupport.h"
#include "YCSHotzonesModule.h"
#include "XTestHand.h"

namespace
{
using hotzonestest::InkLog;

// A local static is built on first use, so the window environment, itself made during static
// initialization, can rely on it. The environment's prepare step fills it once, and each test's
// SetUp reads it.
std::string& InstallationDir()
{
    static std::string dir;
    return dir;
}

yoreltest::WindowSystemServices BoardHost()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YCSDeviceManager};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    // The predicate answers false for every plugin name, since the fixture creates the module
    // itself. The directory is noted here for the fixture, and the board package is written so
    // that boards of the fixture product can be created.
    services.prepare = [](yoreltest::TestInstallation& installation) {
        ASSERT_TRUE(yoreltest::LeaveStagedPlugins(installation, [](const std::string&) { return false; }));
        InstallationDir() = installation.Dir();
        const std::string devices = installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(hotzonestest::WriteBoardPackage(devices));
    };
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", BoardHost()));

// A panel's printed picture: white with a grey frame and a dark mark in its
// bottom-left corner.
std::string PanelPicture()
{
    // Twice the form's 200 x 100, so the dark square at (0, 160) of 40 x 40 pixels falls on the
    // form's check mark (0, 80)-(20, 100).
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 200);
    gdk_pixbuf_fill(pixbuf, 0xF0F0F0FF);
    // A sub-pixbuf shares its parent's pixels: filling it paints into the picture itself.
    GdkPixbuf* mark = gdk_pixbuf_new_subpixbuf(pixbuf, 0, 160, 40, 40);
    gdk_pixbuf_fill(mark, 0x2B3A55FF);
    g_object_unref(mark);
    gchar* bytes = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", nullptr, nullptr);
    // Copied with its length, because PNG data holds zero bytes and the buffer is freed next.
    std::string png(bytes, size);
    g_free(bytes);
    g_object_unref(pixbuf);
    return png;
}

// Without the mark only the CHECK region is left out; the printed picture still shows one.
std::string PanelManifest(const std::string& sysName, bool withMark = true)
{
    return hotzonestest::Manifest(
        "NAME=\"Panel " + sysName + "\" SYSNAME=\"" + sysName + "\" STYLE=\"0x10\"",
        "<IMAGES ICON=\"icon.png\" DISPLAY=\"display.png\"/><FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" "
        "BOTTOMRIGHT=\"200,100\"/><REGIONS>" +
            (withMark ? hotzonestest::Region("CHECK", "0,80", "20,100") : std::string()) +
            hotzonestest::Region("pen", "60,30", "80,50") + "</REGIONS>");
}

// Callback for nftw: a result other than 0 ends the walk. remove takes a directory only when it is
// empty, so the walk has to visit contents before their directory, as FTW_DEPTH makes it do.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Taps that place a panel at (80, 80)-(320, 220) of the board: the corner
// marks lie a mark's size inside the panel's corners.
const char* const kFourCorners = "down 100 100;up 100 100;down 300 100;up 300 100;down 300 200;up 300 200";
// The string above holds three taps, top left, top right and bottom right; this is the fourth,
// completing the rectangle (100, 100)-(300, 200). Moved out by the mark's 20 units, its sides give
// the placement: 100 - 20 = 80, 300 + 20 = 320, 200 + 20 = 220.
const char* const kCheckTap = "down 100 200;up 100 200";

// The window system and the installation are shared by all tests of the process, while each test
// gets an emptied panel folder and a module of its own. The order is fixed: write the packages,
// start the module, connect a board, then press its location button. Strokes and buttons are
// posted from a worker, and their effects appear only as this thread pumps, so the tests wait for
// a state instead of reading it at once.
class LocationWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = InstallationDir() + "/system/dev_hotzones";
        ::nftw(m_folder.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
        // Fails if the wipe left the folder behind. The umask may cut down the mode given here, so
        // it is set again next.
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0);
        ::chmod(m_folder.c_str(), 0755);
        // The log runs on from test to test, so TearDown compares with this starting count.
        m_carried = Carried();
    }
    void TearDown() override
    {
        // Compared first, before the tear-down's own calls could add to the count.
        EXPECT_EQ(Carried(), m_carried) << "a window call was carried to the GTK thread";
        // The ink log goes before the boards it listens to.
        m_ink.reset();
        // A test may have pulled its board already; such a board is not disconnected twice.
        for (YDKPtr<YCSDevice>& board : m_boards)
            if (board->IsConnected())
                board->Disconnect();
        m_boards.clear();
        // Null when the test ended before the module was created. The steps undo StartModule in
        // reverse: stop, shut down, release.
        if (m_pModule != nullptr)
        {
            m_pModule->OnServiceStop();
            m_pModule->Shutdown();
            m_pModule->Release();
            m_pModule = nullptr;
            // The module's kit teardown let go of the kit's bindings.
            ASSERT_TRUE(YDKBindCoreServices(g_oRoot.IsNull() ? m_pRoot : g_oRoot.Get(), nullptr));
            // These are loaded again as well, for the next test in this process.
            ASSERT_TRUE(LoadWindowSystemFacility());
            ASSERT_TRUE(LoadImageTableFacility());
        }
    }
    static size_t Carried()
    {
        return yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").size();
    }

    // Panels "alpha" and "beta" (the second without its mark, when asked).
    void WritePanels(bool betaMark = true)
    {
        // The tests rely on this order: the wizard shows "alpha" at index 0 and "beta" at index 1.
        for (const char* name : {"alpha", "beta"})
            ASSERT_TRUE(capturetest::WritePackage(
                m_folder + "/" + name + ".zip",
                {{"manifest.xml", PanelManifest(name, betaMark || std::string(name) == "alpha")},
                 {"icon.png", hotzonestest::Png()},
                 {"display.png", PanelPicture()}}));
    }
    // The module as the core starts it, over the packages written so far.
    void StartModule()
    {
        // Kept for TearDown, which falls back on it when the global root is null by then.
        m_pRoot = g_oRoot.Get();
        m_pModule = new YCSHotzonesModule(m_pRoot);
        ASSERT_TRUE(m_pModule->Initialize());
        m_pModule->OnServiceStart();
        // Borrowed from the module, and read only after the service start.
        manager = g_pYCSControlPanelManager;
        ASSERT_NE(manager, nullptr);
    }
    // A connected board of the fixture product whose own listeners' ink is logged.
    YCSDevice* Board(uint32_t deviceId)
    {
        YDKPtr<YCSDevice> board;
        EXPECT_TRUE(g_oDeviceFactory->CreateDevice(hotzonestest::kBoardProduct, deviceId, 0, &board));
        if (board.IsNull())
            return nullptr;
        // One queue, made for the first board, serves all boards of a test.
        if (m_connection.IsNull())
            g_oEventFactory->CreateEventQueue(&m_connection);
        board->Connect(m_connection);
        // This reference keeps the board alive until TearDown, so callers may use the plain
        // pointer returned.
        m_boards.push_back(board);
        // Only the latest board is logged: a second call replaces the log of the first.
        m_ink = std::make_unique<InkLog>(board);
        // The manager hears its location button from now on.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return manager->IsFollowing(board); }));
        return board;
    }
    // Posts the records on a worker, as the board's device thread does.
    void Play(YCSDevice* board, const std::string& strokes)
    {
        const uint32_t type = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
        ASSERT_TRUE(yoreltest::RunOnWorker([&] { capturetest::PlayStrokes(g_oEventFactory, type, board, strokes); }));
    }
    void Button(YCSDevice* board, uint32_t value) { Play(board, "button " + std::to_string(value)); }
    // The wizard once it shows (null when it does not within the wait).
    YCSControlPanelLocationWindow* ShownWizard()
    {
        YCSControlPanelLocationWindow* wizard = nullptr;
        // The wizard comes into being while this thread pumps, so it is fetched anew at each turn.
        // Shown means two things here: its own flag, and a top-level window of its title.
        yoreltest::PumpUntil([&] {
            wizard = manager->GetWizard();
            return wizard != nullptr && wizard->IsShown() &&
                   yoreltest::TopLevelTitled("Control Panel Location") != nullptr;
        });
        // The wait may also have run out, perhaps with a wizard that exists but is hidden, so the
        // flag is asked again.
        return wizard != nullptr && wizard->IsShown() ? wizard : nullptr;
    }
    bool WizardGone()
    {
        // Thirty seconds, because the exit and removal pages count down ten seconds before the
        // wizard closes.
        return yoreltest::PumpUntil([&] { return manager->GetWizard() == nullptr; }, std::chrono::seconds(30));
    }
    bool StepIs(YCSControlPanelLocationWindow* wizard, uint16_t step)
    {
        // The pointers are compared first, so that a wizard that has closed meanwhile is not asked
        // for its step.
        return yoreltest::PumpUntil([&] { return manager->GetWizard() == wizard && wizard->GetStep() == step; });
    }
    // A click of the X server's pointer on one of the wizard's buttons.
    void ClickButton(YWSWindow* button)
    {
        ASSERT_NE(button, nullptr);
        // A point inside the button, in its own coordinates; the pointer moves in screen
        // coordinates, hence the conversion.
        YOSPOINT at = {32, 32};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(button, &at));
        ASSERT_TRUE(m_hand.Ok());
        m_hand.MoveTo(static_cast<int>(at.x), static_cast<int>(at.y));
        // Lets the window take in the pointer's arrival before the press.
        yoreltest::PumpFor(std::chrono::milliseconds(50));
        m_hand.Button(true);
        yoreltest::PumpFor(std::chrono::milliseconds(20));
        m_hand.Button(false);
    }
    YDKPtr<YCSControlPanel> Panel(const wchar_t* sysName)
    {
        YDKPtr<YCSControlPanel> panel;
        manager->GetControlPanel(sysName, &panel);
        return panel;
    }
    static std::string Text(YCSControlPanelLocationWindow* wizard)
    {
        return YDKToUTF8(wizard->GetInstruction().c_str());
    }

    YCSControlPanelManagerImpl* manager = nullptr;
    std::unique_ptr<InkLog> m_ink;

private:
    std::string m_folder;
    YOSRoot* m_pRoot = nullptr;
    YCSHotzonesModule* m_pModule = nullptr;
    YDKPtr<YOSEventQueue> m_connection;
    std::vector<YDKPtr<YCSDevice>> m_boards;
    yoreltest::XTestHand m_hand;
    size_t m_carried = 0;
};

TEST_F(LocationWizard, TheLocationButtonOpensItOverTheBoardsInkAndASecondPressClosesIt)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(31);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    // While hooked, the board's pen belongs to the wizard and draws no ink.
    EXPECT_TRUE(manager->IsHooked());
    EXPECT_EQ(wizard->GetCount(), 2u);
    EXPECT_EQ(wizard->GetStep(), YCS_LOCATION_TOP_LEFT);
    EXPECT_EQ(Text(wizard), "Tap the top-left corner of the control panel on the board.");
    // Gives the window time to paint before its picture is kept.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    yoreltest::SaveScreen("location_wizard_top_left.png", 0, 0, 1024, 768);

    // A tap is a corner, and no ink of the board's.
    Play(board, "down 100 100;move 101 101;up 100 100");
    EXPECT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_RIGHT));
    EXPECT_EQ(Text(wizard), "Tap the top-right corner of the control panel on the board.");
    // Ink still on its way would arrive here, so the empty log below means that none was made.
    hotzonestest::DrainDefaultHost();
    EXPECT_TRUE(m_ink->Lines().empty());

    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    EXPECT_TRUE(WizardGone());
    EXPECT_FALSE(manager->IsHooked());
    Play(board, "down 500 400;up 500 400");
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_ink->Lines().size() == 2; })) << "the board draws again";
    // One corner was tapped before the wizard closed, and an unfinished sequence places nothing.
    EXPECT_EQ(Panel(L"alpha")->GetPlacementCount(), 0u);
}

TEST_F(LocationWizard, PreviousFromTheFirstPanelIsTheExitPageAndNextComesRoundAgain)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(32);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    ClickButton(wizard->GetPreviousButton());
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_EXIT));
    // One past the last panel: the two panels have the indices 0 and 1, and 2 is the exit page.
    EXPECT_EQ(wizard->GetIndex(), 2u);
    EXPECT_NE(Text(wizard).find(" 10 "), std::string::npos) << Text(wizard);
    // A tap on the last page changes nothing.
    Play(board, "down 100 100;up 100 100");
    // Nothing is expected to change, so there is no state to wait for, only a fixed time.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(wizard->GetStep(), YCS_LOCATION_EXIT);
    EXPECT_EQ(wizard->GetIndex(), 2u);
    // The board's next button turns the page as the window's does.
    Button(board, YCS_CONTROL_PANEL_NEXT_BUTTON);
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_LEFT));
    // Next on the exit page wraps from index 2 to 0.
    EXPECT_EQ(wizard->GetIndex(), 0u);
}

TEST_F(LocationWizard, NextTwiceReachesTheExitPageWhichCountsDownAndEnds)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(33);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    ClickButton(wizard->GetNextButton());
    // Both panels' pages start at the top-left step, so only the index tells that the page has
    // turned.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return wizard->GetIndex() == 1; }));
    EXPECT_EQ(wizard->GetStep(), YCS_LOCATION_TOP_LEFT);
    ClickButton(wizard->GetNextButton());
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_EXIT));
    EXPECT_EQ(Text(wizard), "Press Next to locate the control panels again. The wizard closes in 10 seconds.");
    // The ticks count it down, second by second, and it ends.
    for (const char* left : {" 9 ", " 8 "})
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&] { return manager->GetWizard() == wizard && Text(wizard).find(left) != std::string::npos; }))
            << left;
    // With " 8 " seen, the rest of the countdown fits well within the thirty seconds.
    EXPECT_TRUE(WizardGone());
    EXPECT_FALSE(manager->IsHooked());
}

TEST_F(LocationWizard, FourCornersAndTheCheckTapPlaceThePanelWhereTheyLie)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(34);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    Play(board, kFourCorners);
    // Three taps have been taken, and the last corner asks for the printed check mark instead of a
    // bare corner.
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_BOTTOM_LEFT));
    EXPECT_EQ(Text(wizard), "Tap the check mark in the bottom-left corner of the control panel.");
    Play(board, kCheckTap);
    ASSERT_TRUE(WizardGone());
    YDKPtr<YCSControlPanel> alpha = Panel(L"alpha");
    EXPECT_EQ(alpha->GetPlacementCount(board), 1u);
    EXPECT_EQ(Panel(L"beta")->GetPlacementCount(), 0u);
    EXPECT_FALSE(manager->IsHooked());
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "Angles = ").empty());
    // The panel's corner (0, 0) lies at (80, 80) of the board, its far
    // corner at (320, 220): a tap on its button runs on the panel.
    std::vector<YDKPtr<YCSDevice>> children = hotzonestest::ChildrenOf(board);
    ASSERT_EQ(children.size(), 1u);
    // The child's placement maps form units to board units. Here x is scaled by 240 / 200 = 1.2
    // and y by 140 / 100 = 1.4, so the form's (200, 100) becomes 80 + 240 = 320 and 80 + 140 =
    // 220.
    YDKPtr<YOSTransform> placement;
    ASSERT_TRUE(children[0]->GetPlacement(&placement));
    YOSPOINT origin = {0, 0};
    YOSPOINT far = {200, 100};
    placement->TransformPoint(origin);
    placement->TransformPoint(far);
    EXPECT_NEAR(origin.x, 80, 0.01);
    EXPECT_NEAR(origin.y, 80, 0.01);
    EXPECT_NEAR(far.x, 320, 0.01);
    EXPECT_NEAR(far.y, 220, 0.01);
}

TEST_F(LocationWizard, AFourthCornerOffTheMarkAndCoincidingTapsStartOverAndATapOffTheBoardIsNoCorner)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(35);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    // Each row is a full set of four taps that must not place a panel. The first ends at (250,
    // 150), which is 150 and 50 away from the expected (100, 200) with a tolerance of 20. The
    // second spans no area. The third taps the right rectangle from the opposite corner, so its
    // top left lies to the right of and below its bottom right.
    const struct
    {
        const char* name;
        std::string taps;
    } cases[] = {
        {"beyond the tolerance", std::string(kFourCorners) + ";down 250 150;up 250 150"},
        {"coinciding",
         "down 100 100;up 100 100;down 100 100;up 100 100;down 100 100;up 100 100;down 100 100;up 100 100"},
        {"mirrored", "down 300 200;up 300 200;down 100 200;up 100 200;down 100 100;up 100 100;down 300 100;up 300 100"},
    };
    for (const auto& each : cases)
    {
        // The rows share one wizard: each needs the one before it to have gone back to the first
        // corner.
        Play(board, each.taps);
        EXPECT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_LEFT)) << each.name;
        EXPECT_EQ(Text(wizard), "Tap the top-left corner of the control panel on the board.") << each.name;
        EXPECT_EQ(Panel(L"alpha")->GetPlacementCount(), 0u) << each.name;
    }
    // A tap off the board is no corner: the sequence it interrupts goes on
    // and places the panel.
    Play(board, "down 100 100;up 100 100;down 1300 100;up 1300 100");
    // One corner counted, not two: the tap at x = 1300 did not move the step on.
    EXPECT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_RIGHT));
    Play(board, "down 300 100;up 300 100;down 300 200;up 300 200;" + std::string(kCheckTap));
    ASSERT_TRUE(WizardGone());
    EXPECT_EQ(Panel(L"alpha")->GetPlacementCount(), 1u);
}

TEST_F(LocationWizard, APanelWithoutACheckMarkOrReplacedMeanwhileIsNotPlaced)
{
    // "beta" gets no CHECK region, "alpha" keeps its own.
    WritePanels(false);
    StartModule();
    YCSDevice* board = Board(36);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    Button(board, YCS_CONTROL_PANEL_NEXT_BUTTON);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return wizard->GetIndex() == 1; }));
    Play(board, std::string(kFourCorners) + ";" + kCheckTap);
    // The same taps place "alpha" in another test; here the form has no mark to measure by, so the
    // sequence starts over.
    EXPECT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_LEFT)) << "no mark";
    EXPECT_EQ(Panel(L"beta")->GetPlacementCount(), 0u);

    // Another panel of the name takes the table's place mid-sequence.
    ClickButton(wizard->GetPreviousButton());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return wizard->GetIndex() == 0; }));
    Play(board, kFourCorners);
    // Three corners now belong to the "alpha" that is about to be replaced.
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_BOTTOM_LEFT));
    YDKPtr<YOSShape> form;
    ASSERT_TRUE(Panel(L"alpha")->GetForm(&form));
    hotzonestest::RecordingCallback callback;
    YDKPtr<YCSControlPanel> replacement;
    // The same system name and form, so nothing but the panel's identity differs when the last tap
    // comes.
    ASSERT_TRUE(manager->CreateControlPanel(L"alpha", L"Panel alpha", 0x10, nullptr, nullptr, form, &callback,
                                            &replacement));
    Play(board, kCheckTap);
    EXPECT_TRUE(StepIs(wizard, YCS_LOCATION_TOP_LEFT)) << "replaced";
    // The corners tapped for the old panel are not carried over to the new one.
    EXPECT_EQ(replacement->GetPlacementCount(), 0u);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    EXPECT_TRUE(WizardGone());
    // Let go while the callback, a local of this test, still exists.
    replacement.Release();
}

TEST_F(LocationWizard, APlacedPanelsPageOffersItsRemovalAndTenSecondsLaterItIsGone)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(37);
    YDKPtr<YCSControlPanel> alpha = Panel(L"alpha");
    // A negative result would mean that the panel was not placed.
    ASSERT_GE(alpha->PlaceOnDevice(board, 80, 80, 320, 220), 0);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    // The page of a panel that already lies on the board opens at the removal step instead of the
    // first corner.
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_REMOVING));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Text(wizard).find("This control panel is placed.") == 0; }))
        << Text(wizard);
    // Still placed while the countdown runs; only its end takes the panel away.
    EXPECT_EQ(alpha->GetPlacementCount(), 1u);
    ASSERT_TRUE(WizardGone());
    EXPECT_EQ(alpha->GetPlacementCount(), 0u);
    EXPECT_TRUE(hotzonestest::ChildrenOf(board).empty());
}

TEST_F(LocationWizard, WithoutAPanelItStaysHiddenAndTheBoardKeepsItsPen)
{
    // No packages are written, so the module starts over an empty folder.
    StartModule();
    YCSDevice* board = Board(38);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    // ShownWizard would wait in vain here: the wizard exists but does not show itself.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return manager->GetWizard() != nullptr; }));
    YCSControlPanelLocationWindow* wizard = manager->GetWizard();
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_FALSE(manager->IsHooked());
    EXPECT_EQ(yoreltest::TopLevelTitled("Control Panel Location"), nullptr);
    Play(board, "down 100 100;up 100 100");
    // Both records of the tap become ink, as the hidden wizard has not hooked the pen.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_ink->Lines().size() == 2; }));
    EXPECT_EQ(wizard->GetStep(), YCS_LOCATION_TOP_LEFT);
}

TEST_F(LocationWizard, ABoardPulledMidSequenceEndsItWithoutAPlacement)
{
    WritePanels();
    StartModule();
    YCSDevice* board = Board(39);
    Button(board, YCS_CONTROL_PANEL_LOCATION_BUTTON);
    YCSControlPanelLocationWindow* wizard = ShownWizard();
    ASSERT_NE(wizard, nullptr);
    Play(board, kFourCorners);
    // Waits until the three taps are taken, so that the board really goes in the middle of a
    // sequence.
    ASSERT_TRUE(StepIs(wizard, YCS_LOCATION_BOTTOM_LEFT));
    board->Disconnect();
    // The wizard closes by itself here; no button is pressed and no countdown page is open.
    EXPECT_TRUE(WizardGone());
    EXPECT_FALSE(manager->IsHooked());
    EXPECT_EQ(Panel(L"alpha")->GetPlacementCount(), 0u);
}
} // namespace
