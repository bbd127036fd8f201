// The selection manager without a window: a recording callback supplies a
// grid of 10 x 10 items, 12 units apart, three to a row; each case runs a
// script of pointer, key and modifier steps and checks the selection, the
// focus item and the callback's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "YOMCanvasViewFactoryImpl.h"
#include "YSASelectionManager.h"
#include "yws/YWSEvents.h"

namespace
{
// Logs the notifications whose order the cases compare. Redraws, colour requests, drop target
// drawing and plain queries leave no entry, so the expected lists don't depend on how often the
// manager repaints or asks for a rectangle.
class RecordingCallback final : public YOMSelectionManagerCallback
{
public:
    uint32_t count = 9;
    uint32_t columns = 3;
    std::vector<std::string> calls;

    uint32_t GetItemCount() override { return count; }
    // Item 4 with three columns gives column 1, row 1 and so the rectangle 12, 12 to 22, 22; with
    // one column it gives 0, 48 to 10, 58. An index past the end yields an empty rectangle at the
    // origin, not a place beyond the grid.
    YOSRECT GetItemRect(uint32_t index) override
    {
        if (index >= count)
            return YOSRECT{0, 0, 0, 0};
        const float x = static_cast<float>(index % columns) * 12;
        // The division must stay an integer one to give the row: 4 / 3 is 1. Casting before
        // dividing would place items of one row at different heights.
        const float y = static_cast<float>(index / columns) * 12;
        return YOSRECT{x, y, x + 10, y + 10};
    }
    void OnItemActivate(uint32_t index) override { calls.push_back("activate " + std::to_string(index)); }
    void OnContextMenu(float x, float y) override
    {
        // The cast to int keeps the log text short and comparable: 17.0f becomes "17", where
        // std::to_string on the float would give "17.000000".
        calls.push_back("menu " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    }
    void Redraw() override {}
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override { calls.push_back("changing"); }
    void OnSelectionChanged() override { calls.push_back("changed"); }
    // The 3 returned here is the value that the expected "drag 3" entries show arriving in
    // RunDrag.
    uint32_t BeginDrag(YWSDataObject*) override
    {
        calls.push_back("begin");
        return 3;
    }
    void EndDrag(YWSDataObject*) override { calls.push_back("end"); }
    void DeleteDraggedItems() override { calls.push_back("delete"); }
    void MoveSelectedItems(uint32_t index) override { calls.push_back("move " + std::to_string(index)); }
    // Records the index, the placement and the format, so "drop 4 onto 4" reads as index 4, onto
    // the item, format 4. The point, the data object and the pasted list are not checked.
    void DropItems(uint32_t index, YOSBOOL onto, float, float, YWSDataObject*, YOSList*, uint32_t format, uint32_t,
                   uint8_t) override
    {
        calls.push_back("drop " + std::to_string(index) + (onto ? " onto " : " before ") + std::to_string(format));
    }
    void DrawDropTarget(YGSGraphics*, uint32_t, float, float, YOSList*, uint32_t) override {}
    // The answer is the same for each drop, so the differing effects in the drop table come from
    // the keys, the allowed effects, the format and the arguments, not from here.
    int32_t ChooseDropEffect(YWSDataObject*, uint32_t, float, float) override { return -1; }
    uint32_t GetDropFormats() override { return 1; }
    uint32_t GetPasteOptions() override { return 256; }
    // In the drop table, 1 goes with drops before an item and 2 with drops onto one; with 2, a
    // point between items is expected to give effect 0.
    uint32_t dropTargets = 1;
    uint32_t GetDropTargets(uint32_t) override { return dropTargets; }
    // With no transform supplied, the pointer positions in the scripts are directly comparable
    // with the rectangles from GetItemRect.
    YOSBOOL GetPointTransform(YOSTransform** out) override
    {
        *out = nullptr;
        return 0;
    }
};

// The modifier keys and the drag loop are the test's.
class ScriptedManager final : public YSASelectionManager
{
public:
    // The callback is borrowed and doubles as the log, so it has to outlive the manager. The tests
    // declare it first and release the manager before leaving the scope.
    ScriptedManager(RecordingCallback* callback, const YSA_SELECTION_MANAGER_ARGS& args)
        : YSASelectionManager(nullptr, nullptr, callback, args), m_pLog(callback)
    {
    }
    bool ctrl = false;
    bool shift = false;
    // What RunDrag returns when no duringDrag function is set. With 2, a drag out of the items is
    // expected to be followed by "delete" and then "end".
    uint32_t dragEffect = 2;
    // Copied in RunDrag before the drop runs, so it shows what was selected when the drag began,
    // whatever the drop does afterwards.
    std::vector<uint32_t> selectedDuringDrag;
    std::function<uint32_t()> duringDrag; // the drop the drag ends in
    // Returned by FindDropFormat for any data object; the table uses 0 for data in no acceptable
    // format.
    uint32_t dropFormat = 1;
    // When false, the drop is expected to end with effect 0 and no "drop" entry, although
    // PasteDropped still reports success.
    bool dropHasObjects = true;
    bool menuMove = false;
    bool menuCopy = false;
    int32_t menuChoice = 1;
    // Wide enough not to limit the insertion mark until a test narrows it.
    float clientWidth = 1000;

    // Runs the real DragMenuItems to find out which entries would be offered, stores them for the
    // test, and answers with the scripted choice in place of a menu on screen.
    int32_t ShowDragDropMenu(uint32_t allowed, float, float) override
    {
        m_pLog->calls.push_back("drag menu");
        DragMenuItems(allowed, &menuMove, &menuCopy);
        return menuChoice;
    }

protected:
    // Code 79 reads the ctrl flag and 78 the shift flag; any other code counts as not held. The
    // real keyboard state therefore can't affect a test.
    bool IsKeyHeld(uint32_t code) override { return code == 79 ? ctrl : code == 78 ? shift : false; }
    // Reports success with a null object, so the drag goes ahead. The drop tests pass null data
    // objects too, which is why the overrides here never look at theirs.
    bool CreateDragData(YWSDataObject** out) override
    {
        *out = nullptr;
        return true;
    }
    // Stands in for the blocking drag loop. The log entry and the copy of the selection come first
    // because duringDrag may call back into this same manager and change its state.
    uint32_t RunDrag(YWSDataObject*, uint32_t allowed) override
    {
        m_pLog->calls.push_back("drag " + std::to_string(allowed));
        for (uint32_t i = 0; i < GetSelectedCount(); ++i)
            selectedDuringDrag.push_back(static_cast<uint32_t>(GetSelectedItem(i)));
        return duringDrag ? duringDrag() : dragEffect;
    }
    uint32_t FindDropFormat(YWSDataObject*, uint32_t) override { return dropFormat; }
    bool PasteDropped(YWSDataObject*, YOSList** out, uint8_t* flag) override
    {
        *out = nullptr;
        *flag = 0;
        return true;
    }
    bool HaveDroppedObjects() override { return dropHasObjects; }
    float ClientWidth() override { return clientWidth; }
    void ClearDragData(bool keepOwn) override { m_pLog->calls.push_back(keepOwn ? "clear keep" : "clear"); }

private:
    // Sharing one list with the callback puts the manager's own steps and the callback's in a
    // single order, as in "begin", "drag 3", "move 1", "clear", "end".
    RecordingCallback* m_pLog;
};

// Reads the selection through the public interface in the manager's own order, so comparing with a
// vector checks the order as well as the members.
std::vector<uint32_t> Selection(YOMSelectionManager& manager)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < manager.GetSelectedCount(); ++i)
        out.push_back(static_cast<uint32_t>(manager.GetSelectedItem(i)));
    return out;
}

// Steps: "select N", "press X Y", "rpress X Y" (right button), "move X Y",
// "release X Y", "keys ctrl|shift|both|none", "key K", "count N",
// "insertion N", "clear" (of the recorded calls).
void RunScript(ScriptedManager& manager, RecordingCallback& callback, const std::string& script)
{
    std::istringstream steps(script);
    std::string step;
    // An empty step, as between two semicolons, ends in the unknown step branch. FAIL returns from
    // this function alone: the remaining steps are skipped, but the caller still runs its checks.
    while (std::getline(steps, step, ';'))
    {
        std::istringstream in(step);
        std::string op;
        in >> op;
        // A step written without its coordinates runs at 0, 0, which is inside item 0, and is not
        // reported as a mistake.
        float x = 0, y = 0;
        if (op == "select")
        {
            uint32_t index = 0;
            in >> index;
            manager.Select(index);
        }
        else if (op == "press" || op == "rpress")
        {
            in >> x >> y;
            manager.OnPointerPress(op == "press" ? YWS_BUTTON_LEFT : YWS_BUTTON_RIGHT, x, y);
        }
        else if (op == "move")
        {
            in >> x >> y;
            manager.OnPointerMove(x, y);
        }
        else if (op == "release")
        {
            in >> x >> y;
            // Releases the left button whatever was pressed before, so "rpress" has no matching
            // release step.
            manager.OnPointerRelease(YWS_BUTTON_LEFT, x, y);
        }
        else if (op == "keys")
        {
            std::string which;
            in >> which;
            // Each "keys" step sets both flags afresh: "keys shift" after "keys ctrl" lets ctrl
            // go, and "none", like any other word, lets both go.
            manager.ctrl = which == "ctrl" || which == "both";
            manager.shift = which == "shift" || which == "both";
        }
        else if (op == "key")
        {
            // Read as an int because extracting into a uint8_t would take a single character:
            // "102" would give the code of '1'.
            int key = 0;
            in >> key;
            manager.OnKey(static_cast<uint8_t>(key));
        }
        else if (op == "count")
            in >> callback.count;
        else if (op == "insertion")
        {
            uint32_t index = 0;
            in >> index;
            manager.SetInsertionIndex(index);
        }
        else if (op == "clear")
            callback.calls.clear();
        else
            FAIL() << "unknown step " << step;
    }
}

struct SelectionCase
{
    const char* name;
    const char* script;
    std::vector<uint32_t> selection;
    // The expected focus item, or -1 for none. A selected index may remain while the focus is -1,
    // as with item 7 after the count drops to 5.
    int32_t focus;
    std::vector<std::string> expectedCalls; // in order, after the last "clear"
    // Also switches the callback to one column, so that the rectangles agree with the layout flag.
    bool listLayout = false;
    bool insertionMark = false;
};

// Item centres: 0 (5,5) 1 (17,5) 2 (29,5) / 3 (5,17) 4 (17,17) 5 (29,17) /
// 6 (5,29) 7 (17,29) 8 (29,29); (11,11) and (8,11) lie between items.
const SelectionCase kSelectionCases[] = {
    {"ClickInsideMultipleSelectionKeepsItOnPressAndCollapsesOnRelease",
     "select 0;select 1;select 2;clear;press 17 5", {0, 1, 2}, 2, {"changed"}},
    {"ClickReleaseOnSelectedItemLeavesThatItemAlone",
     "select 0;select 1;select 2;press 17 5;clear;release 17 5", {1}, 1, {"changed"}},
    {"DragOutOfTheItemsKeepsTheWholeSelection",
     "select 0;select 1;select 2;press 17 5;clear;move 40 40;release 40 40", {0, 1, 2}, 2,
     {"begin", "drag 3", "delete", "end"}},
    {"PressOnEmptySpaceClearsAndSmallBandLeavesItEmpty",
     "select 4;clear;press 11 11;move 11 11;release 11 11", {}, -1, {"changing", "changing", "changed", "changed"}},
    {"FiveByFiveBandOverTwoItemsSelectsThem",
     "select 0;press 8 11;clear;move 13 16;release 13 16", {3, 4}, 4, {"changing", "changed"}},
    {"CtrlBandRemovesPreviouslySelectedItemsUnderIt",
     "select 0;select 3;select 4;keys ctrl;press 8 11;move 13 16;release 13 16", {0}, 0, {}},
    {"CtrlBandAddsNewItemsAndKeepsTheOthers",
     "select 8;keys ctrl;press 8 11;move 13 16;release 13 16", {3, 4, 8}, 8, {}},
    {"CtrlClickTogglesOnRelease",
     "select 0;select 1;keys ctrl;press 17 5;release 17 5;press 29 5;release 29 5", {0, 2}, 2, {}},
    {"ShiftClickWithoutFocusExtendsFromItemZero",
     "keys shift;press 29 5;release 29 5", {0, 1, 2}, 0, {}},
    {"SecondShiftClickExtendsFromTheSameAnchor",
     "select 4;keys shift;press 29 29;release 29 29;press 5 5;release 5 5", {0, 1, 2, 3, 4}, 4, {}},
    {"RightPressOnUnselectedItemSelectsIt", "select 0;select 1;rpress 17 17", {4}, 4, {}},
    {"Key102AtTheEndWithTheInsertionMarkDoesNothing", "insertion 9;clear;key 102", {}, -1, {}, false, true},
    {"Key102WithoutSelectionOrMarkSelectsTheFirst", "key 102", {0}, 0, {"changed"}},
    {"Key102OnTheLastItemStops", "select 8;clear;key 102", {8}, 8, {}},
    {"Key103MovesOneRowDown", "select 1;key 103", {4}, 4, {}},
    {"Key101OnTheFirstRowStops", "select 1;key 101", {1}, 1, {}},
    {"ShiftKey102ExtendsFromTheFocus", "select 3;keys shift;key 102;key 102", {3, 4, 5}, 5, {}},
    {"ShiftKey100ShrinksTheRunFromTheFocusEnd", "select 3;select 4;select 5;keys shift;key 100", {3, 4}, 4, {}},
    {"Key92SelectsTheLast", "select 4;key 92", {8}, 8, {"changed"}},
    {"Key93SelectsTheFirst", "select 4;select 5;key 93", {0}, 0, {"changed"}},
    {"FocusIndexPastTheEndIsClampedToTheLastItem", "select 7;count 5;key 100", {3}, 3, {}},
    {"FocusIndexPastTheEndIsNotAFocusItem", "select 7;count 5", {7}, -1, {}},
    {"ListLayoutKey103StepsOneItem", "select 1;key 103", {2}, 2, {}, true},
    {"Key74ActivatesTheFocusItem", "select 2;clear;key 74", {2}, 2, {"activate 2"}},
};

class SelectionManagerCases : public ::testing::TestWithParam<SelectionCase>
{
};

// As an example, the band from 8, 11 to 13, 16 meets item 3 (0 to 10 across, 12 to 22 down) and
// item 4 (12 to 22 both ways) but starts below item 0, which ends at 10. With ctrl held and 0, 3
// and 4 selected, 3 and 4 drop out and 0 stays.
TEST_P(SelectionManagerCases, Script)
{
    const SelectionCase& c = GetParam();
    RecordingCallback callback;
    YSA_SELECTION_MANAGER_ARGS args;
    // Matches the callback's grid: a step of 12 less an item size of 10 leaves a gap of 2.
    args.horizontalSpacing = 2;
    args.verticalSpacing = 2;
    args.showInsertionMark = c.insertionMark;
    // The same key shows the difference between layouts: from item 1, key 103 goes to 4 in the
    // grid, one row down, and to 2 in the list.
    if (c.listLayout)
    {
        // One column.
        callback.columns = 1;
        args.layoutFlags = YSA_SELECTION_LIST_LAYOUT;
    }
    // The manager is reference counted, so it is ended with Release and not delete. The checks
    // below are EXPECTs, which carry on after a failure and so still reach that Release.
    auto* manager = new ScriptedManager(&callback, args);
    RunScript(*manager, callback, c.script);
    EXPECT_EQ(Selection(*manager), c.selection);
    EXPECT_EQ(manager->GetFocusItem(), c.focus);
    // A row with an empty list checks for silence only if its script contains "clear"; otherwise
    // an empty list means the calls are not compared. A row that lists calls without a "clear"
    // covers those from the start of the script.
    if (!c.expectedCalls.empty() || std::string(c.script).find("clear") != std::string::npos)
    {
        EXPECT_EQ(callback.calls, c.expectedCalls);
    }
    // Applies to scripts with a release step, after which no button may still count as down. Cases
    // that stop in the middle of a press are exempt.
    EXPECT_FALSE(manager->IsButtonDown() && std::string(c.script).find("release") != std::string::npos);
    manager->Release();
}

// The row names become test names, so they must be unique and consist of characters GoogleTest
// accepts; spaces or punctuation would be rejected.
INSTANTIATE_TEST_SUITE_P(Table, SelectionManagerCases, ::testing::ValuesIn(kSelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(SelectionManager, SelectKeepsOrderAndInsertionFollowsTheLargest)
{
    RecordingCallback callback;
    auto* manager = new ScriptedManager(&callback, YSA_SELECTION_MANAGER_ARGS());
    manager->Select(5);
    manager->Select(2);
    // A repeated Select must not add a second entry: the four calls leave three items, in index
    // order and not in the order of selection.
    manager->Select(5);
    manager->Select(7);
    EXPECT_EQ(Selection(*manager), (std::vector<uint32_t>{2, 5, 7}));
    // One past the largest selected index, 7, although 7 is neither the first nor the sole
    // selected item.
    EXPECT_EQ(manager->GetInsertionIndex(), 8u);
    // Three items are selected, so position 3 is the first one past the end.
    EXPECT_EQ(manager->GetSelectedItem(3), -1);
    manager->Deselect(5);
    // Item 7 was selected last and holds the focus; removing a different item must not move it.
    EXPECT_EQ(manager->GetFocusItem(), 7);
    manager->Deselect(2);
    manager->Deselect(7);
    EXPECT_EQ(manager->GetInsertionIndex(), 0u);
    // The insertion index is limited to the item count.
    manager->SetInsertionIndex(40);
    EXPECT_EQ(manager->GetInsertionIndex(), 9u);
    manager->Release();
}

TEST(SelectionManager, HitTestAndInsertionIndexInBothLayouts)
{
    RecordingCallback callback;
    YSA_SELECTION_MANAGER_ARGS args;
    args.horizontalSpacing = 2;
    args.verticalSpacing = 2;
    auto* grid = new ScriptedManager(&callback, args);
    EXPECT_EQ(grid->HitTest(10, 10), 0); // edges count
    EXPECT_EQ(grid->HitTest(11, 5), -1);
    // Item 0 spans 0 to 10: a point left of it inserts before it, and a point in the gap after it
    // inserts before item 1.
    EXPECT_EQ(grid->InsertionIndexAt(-1, 5), 0u);
    EXPECT_EQ(grid->InsertionIndexAt(11, 5), 1u);
    // The middle row ends at x = 34. A point beyond it gives the item count, 9, and not 6, the
    // start of the next row.
    EXPECT_EQ(grid->InsertionIndexAt(40, 17), 9u); // right of the row: nothing decides
    grid->Release();

    RecordingCallback column;
    column.columns = 1;
    args.layoutFlags = YSA_SELECTION_LIST_LAYOUT;
    auto* list = new ScriptedManager(&column, args);
    EXPECT_EQ(list->HitTest(-1.5f, 5), 0); // widened by the spacing
    // Items 0 and 1 span 0 to 10 and 12 to 22 down the column, so 11 falls between them. The last
    // item ends at 106, which puts 200 after all nine.
    EXPECT_EQ(list->InsertionIndexAt(5, 11), 1u);
    EXPECT_EQ(list->InsertionIndexAt(5, 200), 9u);
    // The count drops under an existing manager, so its answers must follow the callback's current
    // count and not one taken at construction.
    column.count = 0;
    EXPECT_EQ(list->InsertionIndexAt(5, 5), 0u);
    EXPECT_EQ(list->HitTest(5, 5), -1);
    list->OnKey(102); // no items: nothing
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    list->Release();
}

TEST(SelectionManager, NewPressCompletesThePendingOne)
{
    RecordingCallback callback;
    auto* manager = new ScriptedManager(&callback, YSA_SELECTION_MANAGER_ARGS());
    RunScript(*manager, callback, "select 0;select 1;press 5 5;press 29 29");
    // The pending press on 0 was released first (collapsing to 0), then 8 replaced it.
    EXPECT_EQ(Selection(*manager), (std::vector<uint32_t>{8}));
    // Arrow keys wait while a press is pending.
    manager->OnKey(100);
    // The press on item 8 has not been released. Without that wait, key 100 would step back to
    // item 7.
    EXPECT_EQ(Selection(*manager), (std::vector<uint32_t>{8}));
    manager->Release();
}

TEST(SelectionManager, KeyboardContextMenuWithoutWindowUsesTheFirstSelectedItemsCentre)
{
    RecordingCallback callback;
    auto* manager = new ScriptedManager(&callback, YSA_SELECTION_MANAGER_ARGS());
    manager->Select(4);
    // The pair -1, -1 marks a request that has no pointer position. Item 4 spans 12 to 22 both
    // ways, so its centre is 17, 17; the next request's point is passed on unchanged.
    manager->OnContextMenuRequest(-1, -1);
    manager->OnContextMenuRequest(3, 7);
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"menu 17 17", "menu 3 7"}));
    manager->Release();
}

TEST(SelectionManagerDrops, OwnItemsDroppedWithTheLeftButtonMoveAndReportNoEffect)
{
    RecordingCallback callback;
    auto* manager = new ScriptedManager(&callback, YSA_SELECTION_MANAGER_ARGS());
    uint32_t reported = 99;
    // Plays the target's side from inside RunDrag: the enter and the drop reach the manager while
    // its own drag is still running, which is how it can tell that the items are its own. The
    // drop's effect becomes the result of the drag.
    manager->duringDrag = [&]() {
        uint32_t effect = 99;
        manager->OnDropEnter(YWS_BUTTON_LEFT, 11, 5, nullptr, 3, &effect);
        EXPECT_EQ(effect, 2u);
        manager->OnDrop(YWS_BUTTON_LEFT, 11, 5, nullptr, 3, &reported);
        return reported;
    };
    RunScript(*manager, callback, "select 0;select 1;press 5 5;clear;move 5 40");
    // The drop has already moved the items through MoveSelectedItems. Reporting 0 and not 2 keeps
    // the source side from deleting them, hence no "delete" in the calls below.
    EXPECT_EQ(reported, 0u);
    // Between the first two items: index 1.
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"begin", "drag 3", "move 1", "clear", "end"}));
    EXPECT_EQ(manager->selectedDuringDrag, (std::vector<uint32_t>{0, 1}));
    EXPECT_FALSE(manager->IsDraggingOut());
    manager->Release();
}

struct DropCase
{
    const char* name;
    uint8_t button;
    uint32_t allowed;
    bool ctrl;
    bool copyOnlyFromOutside;
    uint32_t format;
    bool hasObjects;
    uint32_t dropTargets;
    float x, y;
    // 99 here means that OnDropEnter is expected to leave the caller's value untouched, as when no
    // format is acceptable.
    uint32_t enterEffect;
    uint32_t dropEffect;
    std::vector<std::string> calls; // after the drop enter
};

// Drops from another view at (17,17) (on item 4) or (11,5) (between items 0 and 1).
const DropCase kDropCases[] = {
    {"LeftMoveBetweenItems", YWS_BUTTON_LEFT, 3, false, false, 1, true, 1, 11, 5, 2, 2,
     {"drop 1 before 1", "clear"}},
    {"CtrlMakesACopy", YWS_BUTTON_LEFT, 3, true, false, 1, true, 1, 11, 5, 1, 1, {"drop 1 before 1", "clear"}},
    {"CopyOnlyFromOutsideNeverMoves", YWS_BUTTON_LEFT, 3, false, true, 1, true, 1, 11, 5, 1, 1,
     {"drop 1 before 1", "clear"}},
    {"OntoAnItem", YWS_BUTTON_LEFT, 2, false, false, 4, true, 2, 17, 17, 2, 2, {"drop 4 onto 4", "clear"}},
    {"NoPlaceBetweenItemsForOntoOnlyFormats", YWS_BUTTON_LEFT, 3, false, false, 1, true, 2, 11, 5, 0, 0,
     {"clear"}},
    {"NoAcceptableFormat", YWS_BUTTON_LEFT, 3, false, false, 0, true, 1, 11, 5, 99, 0, {"clear"}},
    {"NothingPasted", YWS_BUTTON_LEFT, 3, false, false, 1, false, 1, 11, 5, 0, 0, {"clear"}},
    {"RightButtonCopyOnlyShowsTheMenuWithCopy", YWS_BUTTON_RIGHT, 1, false, false, 1, true, 1, 11, 5, 1, 1,
     {"drag menu", "drop 1 before 1", "clear"}},
};

class SelectionManagerDropCases : public ::testing::TestWithParam<DropCase>
{
};

// Worked rows: with both effects allowed (3), a left-button drop yields 2; holding ctrl or setting
// copyOnlyFromOutside turns that into 1. Since no drag of the manager's own is running, accepted
// items arrive through DropItems and not MoveSelectedItems.
TEST_P(SelectionManagerDropCases, EnterThenDrop)
{
    const DropCase& c = GetParam();
    RecordingCallback callback;
    callback.dropTargets = c.dropTargets;
    YSA_SELECTION_MANAGER_ARGS args;
    args.horizontalSpacing = 2;
    args.copyOnlyFromOutside = c.copyOnlyFromOutside;
    auto* manager = new ScriptedManager(&callback, args);
    manager->ctrl = c.ctrl;
    manager->dropFormat = c.format;
    manager->dropHasObjects = c.hasObjects;
    uint32_t effect = 99;
    manager->OnDropEnter(c.button, c.x, c.y, nullptr, c.allowed, &effect);
    EXPECT_EQ(effect, c.enterEffect);
    callback.calls.clear();
    // Reset so that the drop has to write its own result; a value left from the enter step would
    // hide a missing write.
    effect = 99;
    manager->OnDrop(c.button, c.x, c.y, nullptr, c.allowed, &effect);
    EXPECT_EQ(effect, c.dropEffect);
    EXPECT_EQ(callback.calls, c.calls);
    // Only effect 1 is allowed in the right-button row, so the menu must offer copying without
    // moving. Both flags start false, so the first check also shows that the menu was reached.
    if (c.button == YWS_BUTTON_RIGHT)
    {
        EXPECT_TRUE(manager->menuCopy);
        EXPECT_FALSE(manager->menuMove);
    }
    // The stored effect must be back at 0 after the drop, even where OnDrop has just reported 1 or
    // 2.
    EXPECT_EQ(manager->GetDropEffect(), 0u);
    manager->Release();
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionManagerDropCases, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

TEST(SelectionManager, InsertionMarkInBothLayouts)
{
    RecordingCallback callback;
    YSA_SELECTION_MANAGER_ARGS args;
    args.horizontalSpacing = 2;
    args.verticalSpacing = 2;
    auto* grid = new ScriptedManager(&callback, args);
    YOSPOINT line[2];
    grid->SetInsertionIndex(4);
    ASSERT_TRUE(grid->GetInsertionMark(line));
    EXPECT_FLOAT_EQ(line[0].x, 11); // left of item 4, half the spacing
    EXPECT_FLOAT_EQ(line[0].y, 12);
    // The mark runs along the item's full height, from 12 to 22.
    EXPECT_FLOAT_EQ(line[1].y, 22);
    grid->SetInsertionIndex(9);
    ASSERT_TRUE(grid->GetInsertionMark(line));
    // Item 8 ends at 34, and half the spacing of 2 adds 1.
    EXPECT_FLOAT_EQ(line[0].x, 35); // right of the last item
    // A narrow client keeps the mark 4 units inside its right edge.
    grid->clientWidth = 37;
    ASSERT_TRUE(grid->GetInsertionMark(line));
    EXPECT_FLOAT_EQ(line[0].x, 33);
    callback.count = 0;
    // With no items there is nothing to place the mark against, so the call reports failure and
    // the points are not looked at.
    EXPECT_FALSE(grid->GetInsertionMark(line));
    grid->Release();

    RecordingCallback column;
    column.columns = 1;
    args.layoutFlags = YSA_SELECTION_LIST_LAYOUT;
    auto* list = new ScriptedManager(&column, args);
    // Index 0 lies 1 unit above the first item. Index 1 gives 10, which is 2 above item 1 at 12,
    // and index 9 gives 108, which is 2 below the last item's end at 106.
    const std::pair<uint32_t, float> marks[] = {{0, -1}, {1, 10}, {9, 108}};
    for (const auto& mark : marks)
    {
        list->SetInsertionIndex(mark.first);
        ASSERT_TRUE(list->GetInsertionMark(line));
        EXPECT_FLOAT_EQ(line[0].y, mark.second) << mark.first;
        // In the list the mark is horizontal and as wide as an item.
        EXPECT_FLOAT_EQ(line[1].x - line[0].x, 10);
    }
    list->Release();
}

TEST(SelectionManager, FactoryMakesAManagerAndRefusesNoCallback)
{
    auto* factory = new YOMCanvasViewFactoryImpl();
    RecordingCallback callback;
    YOMSelectionManager* manager = nullptr;
    ASSERT_TRUE(factory->CreateSelectionManager(nullptr, nullptr, &callback, 0, 20, 20, 4, 4, 10, 20, 1, 0,
                                                0x280000FF, 0xFF0000FF, 0x285C5C5C, 0xFF5C5C5C, &manager));
    ASSERT_NE(manager, nullptr);
    YOMSelectionManager* queried = nullptr;
    // A successful QueryInterface adds a reference, so the queried pointer needs its own Release;
    // the manager stays usable afterwards through the first one.
    EXPECT_TRUE(manager->QueryInterface(IID_YOMSelectionManager, reinterpret_cast<void**>(&queried)));
    EXPECT_EQ(queried, manager);
    queried->Release();
    manager->Select(3);
    EXPECT_TRUE(manager->IsSelected(3));
    manager->Release();

    // Starts as a non-null marker that is never dereferenced, so the null check below proves that
    // the failing call cleared the output.
    YOMSelectionManager* none = reinterpret_cast<YOMSelectionManager*>(&callback);
    EXPECT_FALSE(factory->CreateSelectionManager(nullptr, nullptr, nullptr, 0, 20, 20, 4, 4, 10, 20, 1, 0, 0, 0, 0,
                                                 0, &none));
    EXPECT_EQ(none, nullptr);
    factory->Release();
}
} // namespace
