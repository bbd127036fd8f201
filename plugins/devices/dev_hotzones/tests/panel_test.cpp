// A live control panel on replayed boards: where it is placed, what its
// placements are and how they go, what it refuses to place, and which
// region a pen is in.
#include "PanelTestSupport.h"

namespace
{
using hotzonestest::RecordingCallback;

// Panels are made outside the manager's care, placed on replayed boards by hand and watched
// through a recording callback. A placement shows in three ways that the tests compare: the
// panel's own counts and keys, a child device on the board, and the callback's lines. Strokes
// played on the board then come back in panel units with the region they hit, or stay with the
// board when they fall outside. The last tests feed events straight to the panel and look up
// regions and panels by name.
class ControlPanelPlacements : public hotzonestest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        StartModule();
        // The factory is asked for only after the module has started.
        m_pRoot->GetInterface(&factory);
        ASSERT_FALSE(factory.IsNull());
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown has returned, so this reference is dropped by
        // hand before the base takes its setup down.
        factory.Release();
        PanelTest::TearDown();
    }
    // A panel of the outline that the manager does not follow, with two
    // overlapping regions: "first" on its left half, "second" from a
    // quarter to the right.
    YDKPtr<YCSControlPanel> Make(const wchar_t* sysName, float left, float top, float right, float bottom)
    {
        YDKPtr<YCSControlPanel> panel = LoosePanel(sysName, Rect(left, top, right, bottom), &callback);
        // For an outline from 0 to 100, "first" spans 0 to 50 and "second" 25 to 100, so both hold
        // the points from 25 to 50. The order of adding matters, as the first region added wins
        // there.
        const float width = right - left;
        panel->AddRegion(L"first", Rect(left, top, left + width / 2, bottom));
        panel->AddRegion(L"second", Rect(left + width / 4, top, right, bottom));
        return panel;
    }
    static YDKPtr<YOSShape> Rect(float left, float top, float right, float bottom)
    {
        YDKPtr<YOSRectShape> rect;
        g_oGeometryFactory->CreateRectShape(left, top, right, bottom, nullptr, &rect);
        return YDKPtr<YOSShape>(rect.Get());
    }
    // Where the panel point lands on the board through the placement of the
    // board's only child.
    static YOSPOINT Placed(YCSDevice* board, float x, float y)
    {
        std::vector<YDKPtr<YCSDevice>> children = Children(board);
        YOSPOINT point = {x, y};
        YDKPtr<YOSTransform> placement;
        // ADD_FAILURE marks the test as failed but does not leave the function, so the caller gets
        // the point back untransformed and goes on.
        if (children.size() == 1 && children[0]->GetPlacement(&placement) && !placement.IsNull())
            placement->TransformPoint(point);
        else
            ADD_FAILURE() << children.size() << " children";
        return point;
    }

    YDKPtr<YCSControlPanelFactory> factory;
    // Panels are given the address of this member. It outlives them, because the tests keep their
    // panels in local variables.
    RecordingCallback callback;
};

TEST_F(ControlPanelPlacements, ABoardGetsTheLocationKnownForItAsAChildThatTakesItsStrokes)
{
    YDKPtr<YCSControlPanel> panel = Make(L"buttons", 0, 0, 100, 50);
    YDKPtr<YCSDevice> first = Board(1);
    YDKPtr<YCSDevice> second = Board(2);
    EXPECT_EQ(panel->SetFixedLocation(hotzonestest::kBoardProduct, 800, 400, 1000, 500), 0);
    // The 0 is not a placement key: a panel without an outline also returns 0 here and places
    // nothing. Whether a placement was made is seen from the count.
    EXPECT_EQ(panel->AttachDevice(first), 0);
    ASSERT_EQ(panel->GetPlacementCount(first), 1u);
    std::vector<YDKPtr<YCSDevice>> children = Children(first);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->GetRelationship(), 13u);
    EXPECT_EQ(children[0]->GetFlags() & YCS_DEVICE_ENABLED, 0u) << "no board of its own";
    // The panel is 100 x 50 and the place 200 x 100, so the scale is 2: 100 * 2 + 800 is 1000 and
    // 50 * 2 + 400 is 500.
    const YOSPOINT corner = Placed(first, 100, 50);
    EXPECT_EQ(std::vector<float>({corner.x, corner.y}), std::vector<float>({1000, 500}));

    // A place of the second board's own beats the product's, also when the
    // board comes again; placing twice replaces, with a higher key.
    const int32_t key = panel->PlaceOnDevice(second, 10, 10, 110, 60);
    const int32_t again = panel->PlaceOnDevice(second, 20, 10, 120, 60);
    EXPECT_GT(again, key);
    // The second placing has already removed the old one, so its key no longer names anything.
    // Keys are not used again, and an old key cannot hit a newer placement.
    EXPECT_FALSE(panel->RemovePlacement(key));
    EXPECT_EQ(panel->GetPlacementCount(second), 1u);
    EXPECT_EQ(panel->GetPlacementCount(), 2u);
    EXPECT_EQ(panel->GetPlacementKey(second, 0), again);
    // An index equal to the count is one past the end and gives -1, for one board as well as for
    // the whole panel, which has two placements.
    EXPECT_EQ(panel->GetPlacementKey(second, 1), -1);
    EXPECT_EQ(panel->GetPlacementKey(2), -1);
    EXPECT_TRUE(panel->DetachDevice(second));
    EXPECT_EQ(panel->GetPlacementCount(second), 0u);
    EXPECT_EQ(panel->GetPlacementCount(first), 1u);
    EXPECT_TRUE(Children(second).empty());
    // Detaching removed the placement but not the place remembered for this board, so it returns
    // to (20, 10) and not to the product's (800, 400).
    panel->AttachDevice(second);
    const YOSPOINT origin = Placed(second, 0, 0);
    EXPECT_EQ(std::vector<float>({origin.x, origin.y}), std::vector<float>({20, 10}));
    // Key 0 is the first board's. The second board had 1, then 2 when placed again, then 3 after
    // coming back. The removal is reported before the placement that replaces it.
    EXPECT_EQ(callback.Lines(), (std::vector<std::string>{"added 0", "added 1", "removed 1", "added 2", "removed 2",
                                                          "added 3"}));

    // The board's strokes inside the panel are the panel's, in panel units.
    hotzonestest::InkLog ink(first);
    // Drops the lines about placements, so that the wait below counts only the three of the
    // stroke.
    callback.Clear();
    Play(first, "down 880 410 1 2;move 900 450 1 2;up 1000 500 1 2");
    // Board (880, 410) is panel (40, 5), since 80 / 2 is 40 and 10 / 2 is 5. Both regions hold it
    // and "first" wins. At x 50 the point lies on the right edge of "first", which still counts as
    // inside, and at x 100 only "second" is left.
    EXPECT_EQ(callback.WaitLines(3), (std::vector<std::string>{"down 0 first 3 40 5 2", "move 0 first 3 50 25 2",
                                                               "up 0 second 3 100 50 2"}))
        << "overlapping regions: the first added; edges are inside; the eraser's width rounded up";
    Play(first, "down 100 100;move 120 110;up 140 120");
    hotzonestest::DrainDefaultHost();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ink.Lines().size() >= 3; }));
    // The log was already listening during the stroke inside the panel, so any part of that stroke
    // reaching the board would show up as an extra line.
    EXPECT_EQ(ink.Lines(), (std::vector<std::string>{"down 100 100", "move 120 110", "up 140 120"}))
        << "the board keeps only the strokes outside the panel";

    panel.Release();
    EXPECT_TRUE(Children(first).empty()) << "a panel that goes takes its placements";
}

TEST_F(ControlPanelPlacements, TheOutlinesCornersLandOnThePlacesCorners)
{
    // The outline does not start at zero, so its own corner has to be taken off before scaling.
    // With scale 2 the offset is 200 - 10 * 2 = 180 across and 100 - 20 * 2 = 60 down.
    YDKPtr<YCSControlPanel> panel = Make(L"offset", 10, 20, 110, 70);
    YDKPtr<YCSDevice> board = Board(1);
    ASSERT_GE(panel->PlaceOnDevice(board, 200, 100, 400, 200), 0);
    const YOSPOINT topLeft = Placed(board, 10, 20);
    const YOSPOINT bottomRight = Placed(board, 110, 70);
    EXPECT_EQ(std::vector<float>({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}),
              std::vector<float>({200, 100, 400, 200}));
    Play(board, "down 202 102;up 202 102");
    // Back through the same placement, (202 - 180) / 2 is 11 and (102 - 60) / 2 is 21. The line
    // "added 0" is there because the callback was not cleared after placing.
    EXPECT_EQ(callback.WaitLines(3), (std::vector<std::string>{"added 0", "down 0 first 0 11 21 0",
                                                               "up 0 first 0 11 21 0"}));
}

// An outline or a place without area would make a transform that cannot be
// inverted: nothing is placed and the board's record stays as it was.
TEST_F(ControlPanelPlacements, NothingIsPlacedWhereAnOutlineOrAPlaceHasNoArea)
{
    YDKPtr<YCSDevice> board = Board(1);
    YDKPtr<YCSControlPanel> flat = Make(L"flat", 0, 0, 0, 50);
    YDKPtr<YCSControlPanel> panel = Make(L"buttons", 0, 0, 100, 50);
    YDKPtr<YCSControlPanel> bare = LoosePanel(L"bare", nullptr, &callback);
    // The place itself has an area, so it is the missing outline alone that keeps this panel off
    // the board.
    bare->SetFixedLocation(hotzonestest::kBoardProduct, 0, 0, 10, 10);
    YDKPtr<YOSShape> none;
    EXPECT_FALSE(bare->GetForm(&none));
    const std::string registry = m_installation.GlobalDir() + "/global.reg";
    // What the board's arrival saves is written by then.
    hotzonestest::DrainDefaultHost();
    hotzonestest::DrainDefaultHost();
    const std::string before = yoreltest::ReadFile(registry);
    // The place is good and the outline has no width: scaling would divide by zero.
    EXPECT_EQ(flat->PlaceOnDevice(board, 0, 0, 100, 50), -1);
    EXPECT_EQ(panel->PlaceOnDevice(board, 5, 5, 5, 5), -1) << "coinciding corners";
    // A height alone is not enough. The horizontal scale would be 0 / 100, which sends every x to
    // the same spot.
    EXPECT_EQ(panel->PlaceOnDevice(board, 5, 5, 5, 50), -1) << "no width";
    EXPECT_EQ(bare->PlaceOnDevice(board, 0, 0, 10, 10), -1);
    EXPECT_EQ(bare->AttachDevice(board), 0);
    EXPECT_TRUE(Children(board).empty());
    EXPECT_EQ(flat->GetPlacementCount() + panel->GetPlacementCount() + bare->GetPlacementCount(), 0u);
    hotzonestest::DrainDefaultHost();
    // The whole file is compared, so a place remembered for a refused placement would show.
    // Draining first lets work that is already queued finish before the file is read.
    EXPECT_EQ(yoreltest::ReadFile(registry), before);
    EXPECT_TRUE(callback.Lines().empty());
}

// Hit testing reads only pen points: a button does nothing, and a device
// that is not one of the panel's gets the key -1.
TEST_F(ControlPanelPlacements, OnlyPenPointsAreHitTested)
{
    YDKPtr<YCSControlPanel> panel = Make(L"buttons", 0, 0, 100, 50);
    YDKPtr<YCSDevice> board = Board(1);
    // The events go straight into OnEvent of the implementation, without a board playing them, so
    // records can be used that differ only in what they carry.
    auto* core = static_cast<YCSControlPanelCoreImpl*>(panel.Get());
    YDKPtr<YOSEventSource> source;
    board->GetEventSource(&source);
    YCS_DEVICE_BUTTON_RECORD button = {};
    button.header = {sizeof(button), YCSMakeEventId(g_nYCSControlPanelDeviceEventType, YCS_DEVICE_DATA_BUTTON),
                     source.Get(), YOSEventValueAccessor, board.Get(), YOSEventValueAccessor};
    // Even the location button, which means something elsewhere, must give no line here.
    button.value = YCS_CONTROL_PANEL_LOCATION_BUTTON;
    YCS_DEVICE_DATA_RECORD point = {};
    point.header = {sizeof(point), YCSMakeEventId(g_nYCSControlPanelDeviceEventType, YCS_DEVICE_DATA_DOWN),
                    source.Get(), YOSEventValueAccessor, board.Get(), YOSEventValueAccessor};
    // The point (10, 10) lies in "first" only, as "second" starts at 25. The panel was never
    // placed on this board, so there is no placement to convert through and the point is reported
    // as given.
    point.x = 10;
    point.y = 10;
    point.extra = 7;
    for (YOS_EVENT_RECORD* record : {&button.header, &point.header})
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(record, &event));
        core->OnEvent(event);
    }
    EXPECT_EQ(callback.Lines(), std::vector<std::string>{"down -1 first -1 10 10 7"});
    yoreltest::ExpectInterfaceContract(panel, {IID_YCSControlPanel});
}

TEST_F(ControlPanelPlacements, RegionsAreFoundByNameAndPosition)
{
    YDKPtr<YCSControlPanel> panel = Make(L"buttons", 0, 0, 100, 50);
    // A name may occur twice. The regions are now "first", "second" and "first" again, and the two
    // of the same name are told apart by their right edges, 50 and 1.
    panel->AddRegion(L"first", Rect(0, 0, 1, 1));
    EXPECT_EQ(panel->GetRegionCount(), 3u);
    YDKPtr<YOSShape> shape;
    ASSERT_TRUE(panel->GetRegionShape(L"first", &shape));
    EXPECT_EQ(shape->GetBounds().right, 50) << "the first of a name";
    YDKPtr<YOSString> name;
    ASSERT_TRUE(panel->GetRegionName(2, &name));
    EXPECT_STREQ(name->GetBuffer(), L"first");
    EXPECT_FALSE(panel->GetRegionName(3, &name));
    EXPECT_FALSE(panel->GetRegionShape(L"third", &shape));
    // Takes out only the earliest region of that name. The others move up, so "second" is now at
    // index 0 and the name finds the small rectangle.
    EXPECT_TRUE(panel->RemoveRegion(L"first"));
    ASSERT_TRUE(panel->GetRegionShape(L"first", &shape));
    EXPECT_EQ(shape->GetBounds().right, 1);
    ASSERT_TRUE(panel->GetRegionName(0, &name));
    EXPECT_STREQ(name->GetBuffer(), L"second");
    YDKPtr<YOSString> sysName;
    ASSERT_TRUE(panel->GetSysName(&sysName));
    EXPECT_STREQ(sysName->GetBuffer(), L"buttons");
    EXPECT_EQ(panel->GetStyle(), 3u);

    // The factory keeps the last panel of a name.
    YDKPtr<YCSControlPanel> earlier;
    YDKPtr<YCSControlPanel> later;
    ASSERT_TRUE(factory->CreateControlPanel(L"buttons", L"Earlier", 0, nullptr, nullptr, nullptr, &callback, &earlier));
    ASSERT_TRUE(factory->CreateControlPanel(L"buttons", L"Later", 0, nullptr, nullptr, nullptr, &callback, &later));
    YDKPtr<YCSControlPanel> found;
    ASSERT_TRUE(manager->GetControlPanel(L"buttons", &found));
    EXPECT_EQ(found.Get(), later.Get());
    // The lookup above holds a reference to the later panel too, so both have to go before the
    // panel does.
    later.Release();
    found.Release();
    EXPECT_FALSE(manager->GetControlPanel(L"buttons", &found)) << "the earlier panel is not entered again";
    earlier.Release();
    YDKPtr<YOSList> panels;
    // With no panel entered the call fails instead of giving an empty list. The panel from Make is
    // still alive, but it is not one the manager lists.
    EXPECT_FALSE(manager->GetControlPanels(&panels));
    yoreltest::ExpectInterfaceContract(manager, {IID_YCSControlPanelManager, IID_YCSControlPanelFactory});
}
} // namespace
