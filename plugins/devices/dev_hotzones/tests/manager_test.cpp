// The module with a board's printed panel: replayed boards of the panel's
// product carry it while they are connected, its strokes are the panel's
// and not the board's, and the location button is recognised.
#include <ftw.h>

#include "PanelTestSupport.h"

namespace
{
using hotzonestest::Action;
using hotzonestest::Command;
using hotzonestest::Panel;
using hotzonestest::Region;

class ControlPanelManager : public hotzonestest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // "pen" and "eraser" printed at the board's top right, 200 x 100
        // board units for a form of 100 x 50.
        WriteManifest("buttons.zip",
                      Panel("buttons",
                            "<FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"100,50\"/><FIXED><BOARD "
                            "PRODUCTID=\"9\" TOPLEFT=\"800,0\" BOTTOMRIGHT=\"1000,100\"/></FIXED><REGIONS>" +
                                Region("pen", "0,0", "50,50", Action(Command("YOM_CHANGE_TOOL", "TOOL=\"PEN\""))) +
                                Region("eraser", "50,0", "100,50",
                                       Action(Command("YOM_CHANGE_TOOL", "TOOL=\"ERASER\""))) +
                                "</REGIONS>"));
    }
    YDKPtr<YCSControlPanel> Buttons() { return PanelOf(L"buttons"); }
    bool WaitPlaced(YCSDevice* board, uint32_t count)
    {
        YDKPtr<YCSControlPanel> panel = Buttons();
        return !panel.IsNull() && yoreltest::WaitFor([&] {
                   return panel->GetPlacementCount(board) == count && Children(board).size() == count;
               });
    }

};

TEST_F(ControlPanelManager, AConnectedBoardCarriesThePanelAndItsStrokesThereAreCommands)
{
    StartModule();
    YDKPtr<YCSDevice> board = Board(21);
    ASSERT_TRUE(WaitPlaced(board, 1));
    YDKPtr<YCSDevice> child = Children(board)[0];
    EXPECT_EQ(child->GetRelationship(),
              YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS | YCS_RELATION_EXCLUSIVE);
    YDKPtr<YOSShape> shape;
    ASSERT_TRUE(child->GetShape(&shape));
    EXPECT_EQ(shape->GetBounds().right, 100);

    // The region's own element goes to the command manager; the board draws
    // nothing of the stroke, and draws what lies outside as before.
    hotzonestest::InkLog ink(board);
    Play(board, "down 850 50;move 860 52;up 870 55");
    EXPECT_EQ(commands->WaitExecuted(1),
              std::vector<std::wstring>{L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"});
    Play(board, "down 300 300;move 320 310;up 340 320");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ink.Lines().size() >= 3; }));
    hotzonestest::DrainDefaultHost();
    EXPECT_EQ(ink.Lines(), (std::vector<std::string>{"down 300 300", "move 320 310", "up 340 320"}));
    EXPECT_EQ(commands->Executed().size(), 1u);

    // Unplugged, it loses the panel; plugged in again, it has it back.
    board->Disconnect();
    ASSERT_TRUE(WaitPlaced(board, 0));
    board->Connect(m_oConnection);
    ASSERT_TRUE(WaitPlaced(board, 1));
    Play(board, "down 950 50;up 950 50");
    EXPECT_EQ(commands->WaitExecuted(2).back(),
              L"YOM_CHANGE_TOOL <COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"ERASER\"/>");

    // The module's end takes its panels off the boards.
    StopModule();
    EXPECT_TRUE(Children(board).empty());
}

TEST_F(ControlPanelManager, BoardsThatCameFirstOrDoNotQualifyAreHandledAtStart)
{
    YDKPtr<YCSDevice> early = Board(21);
    YDKPtr<YCSDevice> unusable = Board(22);
    unusable->ClearFlags(YCS_DEVICE_ENABLED);
    YDKPtr<YCSDevice> idle;
    ASSERT_TRUE(m_oDeviceFactory->CreateDevice(hotzonestest::kBoardProduct, 23, 0, &idle));
    StartModule();
    EXPECT_TRUE(WaitPlaced(early, 1)) << "a board connected before the module started";
    hotzonestest::DrainDefaultHost();
    EXPECT_TRUE(Children(unusable).empty());
    EXPECT_TRUE(Children(idle).empty()) << "not connected";
    unusable->SetFlags(YCS_DEVICE_ENABLED);
    EXPECT_TRUE(WaitPlaced(unusable, 1)) << "usable again";
}

// A board the manager follows before a panel exists (a device change that
// reaches it while its packages still load at start, or a panel a client
// makes later) gets the panel at the next refresh, once.
TEST_F(ControlPanelManager, APanelMadeAfterABoardWasFollowedIsPlacedAtTheNextRefresh)
{
    ASSERT_EQ(::remove((m_folder + "/buttons.zip").c_str()), 0);
    YDKPtr<YCSDevice> board = Board(21);
    YDKPtr<YCSDevice> other = Board(22);
    StartModule();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return g_pYCSControlPanelManager->IsFollowing(board); }));
    YDKPtr<YCSControlPanelFactory> factory;
    ASSERT_TRUE(m_pRoot->GetInterface(&factory));
    YDKPtr<YOSRectShape> form;
    ASSERT_TRUE(g_oGeometryFactory->CreateRectShape(0, 0, 100, 50, nullptr, &form));
    YDKPtr<YCSControlPanel> late;
    ASSERT_TRUE(factory->CreateControlPanel(L"late", L"Late", 0x10, nullptr, nullptr, form, nullptr, &late));
    late->SetFixedLocation(hotzonestest::kBoardProduct, 800, 0, 1000, 100);

    // Any device change refreshes.
    other->ClearFlags(YCS_DEVICE_ENABLED);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return late->GetPlacementCount(board) == 1 && Children(board).size() == 1; }));
    std::vector<YDKPtr<YCSDevice>> placed = Children(board);
    other->SetFlags(YCS_DEVICE_ENABLED);
    EXPECT_TRUE(yoreltest::WaitFor([&] { return late->GetPlacementCount(other) == 1; }));
    hotzonestest::DrainDefaultHost();
    EXPECT_EQ(Children(board), placed) << "placed once, not again at each refresh";
}

// The location button opens the wizard (on the GTK thread, which the
// wizard tests run); the board's other buttons mean nothing to the panels.
TEST_F(ControlPanelManager, OtherButtonsOfABoardChangeNothing)
{
    StartModule();
    YDKPtr<YCSDevice> board = Board(21);
    ASSERT_TRUE(WaitPlaced(board, 1));
    Play(board, "button 5;button 2");
    hotzonestest::DrainDefaultHost();
    EXPECT_TRUE(commands->Executed().empty());
    EXPECT_EQ(Children(board).size(), 1u);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

TEST_F(ControlPanelManager, WithoutItsFolderTheModuleRunsWithoutPanels)
{
    ::nftw(m_folder.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    StartModule();
    YDKPtr<YOSList> panels;
    EXPECT_FALSE(manager->GetControlPanels(&panels));
    YDKPtr<YCSDevice> board = Board(21);
    hotzonestest::DrainDefaultHost();
    EXPECT_TRUE(Children(board).empty());
}
} // namespace
