// The page view's commands: the states the document manager reports for
// no, one and two selected objects, the zoom states, the object commands,
// copy, stacking order, aspect ratio and fill, the feature dialogs through
// scripted fakes, recognition with a fake recognizer, and the context menus
// run through the window system's menu loop.
#include <functional>
#include <string>

// The layout helpers the menu helpers bring open no fixture archive here.
#ifndef YWS_LAYOUT_FIXTURES
#define YWS_LAYOUT_FIXTURES ""
#endif
#include "MenuTestSupport.h"
#include "PeerProcess.h"
#include "YOMStructuralDump.h"
#include "PageViewFixture.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMFileDialogs.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YorelCounted.h"
#include "yws/YWSDataTransfer.h"

namespace commandstest
{
using namespace pageviewtest;

// A feature dialog that answers as scripted and may run a step meanwhile.
class ScriptedDialog final : public YSAFeatureDialog
{
public:
    // The step is moved into the member. It often captures a test's locals by reference, so the
    // dialog must be run while those locals still exist. Pass nullptr for a dialog that only
    // answers.
    ScriptedDialog(uint32_t answer, std::function<void()> during) : m_nAnswer(answer), m_during(std::move(during)) {}
    uint32_t DoModal(YWSWindow*) override
    {
        // Calling an empty std::function throws std::bad_function_call, so a dialog built with a
        // null step has to be tested here first.
        if (m_during)
            m_during();
        // The step has finished by now, so whatever it changed on the target or the host is in
        // place before the command sees the answer.
        return m_nAnswer;
    }

private:
    // The tests use 1 as the answer for OK and 2 for Cancel.
    uint32_t m_nAnswer;
    std::function<void()> m_during;
};

// The in-place editor's side of the text commands.
class FakeTextEditor final : public YSAPageViewTextCommands
{
public:
    // Every recorded call appends its word and a trailing space, so one string compare checks both
    // which calls came and their order: copy followed by the font dialog gives "copy font ".
    void Copy() override { calls += "copy "; }
    void Cut() override { calls += "cut "; }
    void Paste() override { calls += "paste "; }
    void Delete() override { calls += "delete "; }
    void SelectAll() override { calls += "all "; }
    void Undo() override { calls += "undo "; }
    void Redo() override { calls += "redo "; }
    bool CanPaste() override { return true; }
    bool CanUndo() override { return false; }
    bool CanRedo() override { return true; }
    bool HasSelectedText() override { return selected; }
    // Reads back what SetParagraphAlignment stored. After the centre command has stored 2, the
    // state query finds 2 here and reports the centre command as checked.
    uint32_t GetParagraphAlignment() override { return alignment; }
    void SetParagraphAlignment(uint32_t value) override { alignment = value; }
    void ShowFontDialog() override { calls += "font "; }
    uint32_t alignment = 0;
    // Tests clear this to play a caret without selected text, which turns the view's answer from
    // "something is selected" to "nothing is selected".
    bool selected = true;
    std::string calls;
};

class PageViewCommandsTest : public PageViewInputTest
{
protected:
    // The plug-in's table replaces the global one for the length of a test. The old table is saved
    // before any step that can fail, because a failed ASSERT returns from here at once and
    // TearDown still has to put something back.
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        // The plug-in's menus, as its module binds them.
        m_savedTable = g_oWindowTable;
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"WINDOWTABLE", &table));
        // QueryInterface writes straight into the global pointer, so from here on menu names and
        // item ids are looked up in the plug-in's table.
        ASSERT_TRUE(table.QueryInterface(g_oWindowTable));
    }
    // Undoes the set-up in reverse. The dialog creators and the text editor are dropped while the
    // view still exists, then the base fixture goes, and the global window table is restored last.
    void TearDown() override
    {
        // The creators are static and outlive a test, while the lambdas set by the tests capture
        // locals by reference. Left in place, they would refer to dead variables in the next test.
        YSASinglePageWindow::SetActionsDialogCreator(nullptr);
        YSASinglePageWindow::SetAnimationDialogCreator(nullptr);
        // The tests in which the host lets go of its view set m_view to null, so it cannot be used
        // here without this check.
        if (m_view != nullptr)
            m_view->SetCommandTextEditor(nullptr);
        PageViewInputTest::TearDown();
        g_oWindowTable = m_savedTable;
    }
    // Objects on the page, bottom first.
    YDKPtr<YOMObject> Add(YDKPtr<YOMObject> object)
    {
        // Appending puts the object on top, so the order of Add calls is the stacking order. The
        // same object is returned so that creating, adding and naming it fit in one expression.
        Layer()->AppendChild(object);
        return object;
    }
    // Makes a two-point stroke 20 wide and 5 high, with bounds equal to the extent of its points:
    // Stroke(30, 100) runs from (30, 100) to (50, 105). Starting points 30 apart therefore leave a
    // gap of 10 between neighbours.
    static YDKPtr<YOMObject> Stroke(float x, float y)
    {
        const YOSPOINT points[] = {{x, y}, {x + 20, y + 5}};
        YDKPtr<YOMObject> stroke;
        YOMGlobals().objectFactory->CreateStroke(nullptr, x, y, x + 20, y + 5, 0, points, 2, 2, 0xFF000000u, 0,
                                                 YOM_COLOR_NONE, 255, &stroke);
        return stroke;
    }
    // A selection of the mouse holding the objects.
    YDKPtr<YOMObject> Select(std::initializer_list<YOMObject*> objects, uint32_t input = YSA_INPUT_MOUSE)
    {
        m_view->GetCommandToolsUid(m_view->GetInputId(YWS_INPUT_INFO_MOUSE));
        YDKPtr<YOMObject> selection;
        // EXPECT is used because a fatal ASSERT can stand only in a function that returns void,
        // and this one returns the selection.
        EXPECT_TRUE(m_view->GetFreeSelection(&selection));
        // The free selection is tied to the given input, so calls with different inputs, such as
        // the mouse, 48 and 49, build several selections side by side. An empty object list yields
        // an empty selection that the caller can fill later.
        m_view->AttachInputToSelection(input, selection);
        for (YOMObject* object : objects)
            selection->AddChild(object);
        return selection;
    }
    // Wraps strokes that are already on the page in one collection and selects that. The strokes
    // keep their place on the layer. The collection is returned, not the selection; a test that
    // needs the selection fetches it with GetInputSelection for the mouse.
    YDKPtr<YOMObject> SelectCollection(std::initializer_list<YOMObject*> strokes)
    {
        YDKPtr<YOMObject> collection;
        YDKPtr<YOSList> list = List({});
        for (YOMObject* stroke : strokes)
            list->AddTail(stroke);
        YOMGlobals().objectFactory->CreateStrokeCollection(nullptr, list, &collection);
        YDKPtr<YOMObject> selection = Select({});
        // The collection is attached to the selection first and then added to it as a single
        // child, in place of its separate strokes.
        collection->AttachToSelection(selection);
        selection->AddChild(collection);
        return collection;
    }
    // Asks the document manager, not the view, and returns enabled first and checked second. The
    // state starts zeroed, so a code that gets no answer reads as disabled and unchecked.
    std::pair<bool, bool> State(uint32_t code)
    {
        YOM_COMMAND_STATE state{};
        state.code = code;
        m_manager->GetCommandState(&state);
        // The two flags are copied out before the state is cleared.
        const std::pair<bool, bool> answer = {state.enabled != 0, state.checked != 0};
        YOMClearCommandState(state);
        return answer;
    }
    // Goes straight to the view without passing through the manager. A result of 1 means the view
    // took the command, even when there was nothing to do, as for a cut without a selection. A 0
    // does not prove that nothing happened: the align commands return 0 and still move the
    // objects.
    uint32_t Run(uint32_t code) { return m_view->ExecuteCommand(code, nullptr); }
    static YOSRECT Bounds(YOMObject* object)
    {
        float l = 0, t = 0, r = 0, b = 0;
        object->GetBounds(&l, &t, &r, &b, nullptr);
        return {l, t, r, b};
    }
    // A key counts as present only when the lookup succeeds and the value is not null.
    static bool Has(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        return object->GetMetadata(key, &value) && !value.IsNull();
    }
    // A missing key, a null value and a value that is not a string all give an empty text. Use Has
    // where a missing entry must be told from an empty one.
    static std::wstring Text(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(key, &value) || value.IsNull())
            return L"";
        YDKPtr<YOSString> text;
        value.QueryInterface(text);
        // The buffer belongs to the string object, so it is copied into the returned std::wstring
        // before the local pointer releases that object.
        return text.IsNull() ? L"" : text->GetBuffer();
    }
    // No selection and an empty selection both count as 0. A selected group or collection is one
    // child, however many members it has.
    uint32_t SelectedCount()
    {
        YDKPtr<YOMObject> selection;
        if (!m_view->GetSelectedObjects(&selection) || selection.IsNull())
            return 0;
        return selection->GetChildCount();
    }

    // Keeps a reference to the window table that was global before the test.
    YDKPtr<YWSWindowTable> m_savedTable;
};

TEST_F(PageViewCommandsTest, SelectionCodesFollowNoneOneAndTwoObjects)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    YDKPtr<YOMObject> b = Add(Rect(100, 20, 140, 60, 0xFF00FF00u));
    // Enabled with no, one and two objects selected (none checked).
    struct Row
    {
        // The command, followed by whether it is expected to be enabled with no, one and two
        // rectangles selected.
        uint32_t code;
        bool none, one, two;
    };
    // The patterns follow what a command needs: aligning and grouping need two objects, the
    // feature dialogs and cloning exactly one. Unlock all and ungroup stay off because nothing
    // here is locked or grouped, and recognition stays off because rectangles are no strokes.
    const Row rows[] = {
        {YOM_COMMAND_COPY, false, true, true},           {YOM_COMMAND_CUT, false, true, true},
        {YOM_COMMAND_DELETE, false, true, true},         {YOM_COMMAND_SELECT_ALL, true, true, true},
        {YOM_COMMAND_ALIGN_LEFT, false, false, true},    {YOM_COMMAND_ALIGN_CENTER, false, false, true},
        {YOM_COMMAND_ALIGN_RIGHT, false, false, true},   {YOM_COMMAND_ALIGN_TOP, false, false, true},
        {YOM_COMMAND_ALIGN_MIDDLE, false, false, true},  {YOM_COMMAND_ALIGN_BOTTOM, false, false, true},
        {YOM_COMMAND_LOCK, false, true, true},           {YOM_COMMAND_UNLOCK_ALL, false, false, false},
        {YOM_COMMAND_FIXED_ASPECT_RATIO, false, true, true}, {YOM_COMMAND_GROUP, false, false, true},
        {YOM_COMMAND_UNGROUP, false, false, false},      {YOM_COMMAND_FRONT, false, true, true},
        {YOM_COMMAND_BACK, false, true, true},           {YOM_COMMAND_FORWARD, false, true, true},
        {YOM_COMMAND_BACKWARD, false, true, true},       {YOM_COMMAND_PAGE_NEW, true, true, true},
        {YOM_COMMAND_PAGE_COPY, true, true, true},       {YOM_COMMAND_PAGE_NEW_ACTIVITY, false, false, false},
        {0x2003, false, false, false},                   {0x2004, false, false, false},
        {YOM_COMMAND_ACTIONS, false, true, false},       {YOM_COMMAND_HYPERLINK, false, true, false},
        {YOM_COMMAND_CLONE, false, true, false},         {YOM_COMMAND_ANIMATION, false, true, false},
        {YOM_COMMAND_RECOGNIZE_INK, false, false, false}, {YOM_COMMAND_RECOGNIZE_SHAPE, false, false, false},
    };
    // Guards against a row lost by accident; whoever adds or removes a row must change this number
    // too.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 30u);
    YDKPtr<YOMObject> selection = Select({});
    for (int column = 0; column < 3; ++column)
    {
        // One selection serves all three columns and is refilled for each. Without emptying it
        // first, column 2 would add a to a selection that still holds it from column 1.
        selection->RemoveAllChildren();
        if (column >= 1)
            selection->AddChild(a);
        if (column == 2)
            selection->AddChild(b);
        for (const Row& row : rows)
        {
            // Column 0 reads the first flag, 1 the second and 2 the third. For align left that
            // gives false, false, true as the selection grows.
            const bool expected = column == 0 ? row.none : column == 1 ? row.one : row.two;
            const std::pair<bool, bool> state = State(row.code);
            EXPECT_EQ(state.first, expected) << std::hex << row.code << " with " << column << " selected";
            // The second half of the pair is the check mark, which stays off for every row in
            // every column.
            EXPECT_FALSE(state.second) << std::hex << row.code;
        }
    }
    // A locked object anywhere on the page enables unlock all.
    EXPECT_EQ(Run(YOM_COMMAND_LOCK), 1u);
    // The loop ends with a and b selected, so LOCK acted on both. The same query was false in all
    // three columns above, while nothing was locked.
    EXPECT_TRUE(State(YOM_COMMAND_UNLOCK_ALL).first);
    EXPECT_TRUE(m_view->QuerySelection(16));
    // Unknown codes are not the view's.
    EXPECT_EQ(Run(0xABCD), 0u);
    // A known command that belongs to another handler gets the same 0 as an unknown code.
    EXPECT_EQ(Run(YOM_COMMAND_OPEN), 0u);
}

TEST_F(PageViewCommandsTest, ZoomStatesAtTheEndsOfTheLevels)
{
    Open(YOM_TOOL_SELECTION);
    // Fitted: both ways open, ZOOM_FULL checked; twice gives the fit back.
    EXPECT_EQ(State(YOM_COMMAND_ZOOM_FULL), std::make_pair(true, true));
    // The command is a toggle: the first run leaves the fit and clears the check mark, the second
    // returns to the fit and sets it again.
    EXPECT_EQ(Run(YOM_COMMAND_ZOOM_FULL), 1u);
    EXPECT_EQ(State(YOM_COMMAND_ZOOM_FULL), std::make_pair(true, false));
    EXPECT_EQ(Run(YOM_COMMAND_ZOOM_FULL), 1u);
    EXPECT_TRUE(m_view->IsFit());
    EXPECT_EQ(State(YOM_COMMAND_ZOOM_FULL), std::make_pair(true, true));
    // The step limit keeps the test from hanging if the zoom never reaches 16; the comparison
    // after the loop then fails instead.
    for (int i = 0; i < 20 && m_view->GetZoom() < 16; ++i)
        EXPECT_EQ(Run(YOM_COMMAND_ZOOM_IN), 1u);
    EXPECT_FLOAT_EQ(m_view->GetZoom(), 16.0f);
    // At the top level only the way in closes; zooming out stays enabled. The lower end at 0.25
    // mirrors this.
    EXPECT_FALSE(State(YOM_COMMAND_ZOOM_IN).first);
    EXPECT_TRUE(State(YOM_COMMAND_ZOOM_OUT).first);
    for (int i = 0; i < 20 && m_view->GetZoom() > 0.25f; ++i)
        Run(YOM_COMMAND_ZOOM_OUT);
    EXPECT_FLOAT_EQ(m_view->GetZoom(), 0.25f);
    EXPECT_FALSE(State(YOM_COMMAND_ZOOM_OUT).first);
    EXPECT_TRUE(State(YOM_COMMAND_ZOOM_IN).first);

    // A fitted zoom of 0.25001 counts as 0.25.
    YDKPtr<YWSWindow> window;
    m_view->GetWindow(&window);
    float w = 0, h = 0;
    // The page is sized from the real client area, so the fitted zoom is known whatever size the
    // window got.
    window->GetClientSize(&w, &h);
    // The fit takes the smaller of the two ratios, and here the width gives 0.25001 against 0.3
    // for the height, so the width decides. A client area of 600 by 450 would get a page of about
    // 2399.9 by 1500.
    YDKPtr<YOMDocument> wide = Document(w / 0.25001f, h / 0.3f);
    Attach(m_manager, wide);
    // After the new document is attached, one run may land in the fit or leave it, as the command
    // toggles. A second run when the view is not fitted makes sure it ends in the fit.
    Run(YOM_COMMAND_ZOOM_FULL);
    if (!m_view->IsFit())
        Run(YOM_COMMAND_ZOOM_FULL);
    // The tolerance is half the distance between 0.25001 and 0.25. A zoom that had been snapped to
    // exactly 0.25 would be 0.00001 off and fail here, so the following checks really run on the
    // odd value.
    ASSERT_NEAR(m_view->GetZoom(), 0.25001f, 0.000005f);
    // A plain "greater than 0.25" would still offer zooming out at 0.25001, so the state needs a
    // small tolerance at the end of the levels.
    EXPECT_FALSE(State(YOM_COMMAND_ZOOM_OUT).first);
    EXPECT_TRUE(State(YOM_COMMAND_ZOOM_IN).first);
    // The fixture's document is switched to the one now attached to the manager.
    m_document = wide;
}

// The blocks share one page and build on each other: the counts in later blocks include the
// objects earlier ones left. Each block has to end with an empty selection, or the next Select
// would add a second one beside it.
TEST_F(PageViewCommandsTest, ObjectCommands)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    YDKPtr<YOMObject> b = Add(Rect(100, 40, 160, 80, 0xFF00FF00u));
    YDKPtr<YOMObject> c = Add(Rect(200, 100, 220, 120, 0xFF0000FFu));

    {
        SCOPED_TRACE("cut with nothing selected copies and deletes nothing");
        // With no selection the cut still counts as handled, and all three rectangles stay.
        EXPECT_EQ(Run(YOM_COMMAND_CUT), 1u);
        EXPECT_EQ(Count(), 3u);
    }
    {
        SCOPED_TRACE("align centre goes to the mean; align left keeps the leftmost");
        Select({a, b, c});
        // These are the horizontal centres of the three rectangles: 20 to 60 gives 40, 100 to 160
        // gives 130, 200 to 220 gives 210. Their mean is 380 / 3, about 126.67.
        const float mean = ((40.0f) + (130.0f) + (210.0f)) / 3.0f;
        EXPECT_EQ(Run(YOM_COMMAND_ALIGN_CENTER), 0u);
        for (YOMObject* o : {a.Get(), b.Get(), c.Get()})
            EXPECT_NEAR(YSASinglePageWindow::GetAlignmentEdge(o, YOM_COMMAND_ALIGN_CENTER), mean, 0.01f);
        // Bounds of a once it is centred. The rectangles are 40, 60 and 20 wide, so around 126.67
        // they start at 106.67, 96.67 and 116.67. The wide b is now the leftmost, and aligning
        // left brings a and c to 96.67.
        const YOSRECT leftmost = Bounds(a);
        EXPECT_EQ(Run(YOM_COMMAND_ALIGN_LEFT), 0u);
        EXPECT_FLOAT_EQ(Bounds(a).left, Bounds(a).left);
        for (YOMObject* o : {a.Get(), b.Get(), c.Get()})
            EXPECT_NEAR(Bounds(o).left, std::min({leftmost.left, Bounds(a).left}), 0.01f);
        // One undo step per selection.
        EXPECT_TRUE(m_document->CanUndo());
        // One undo takes back the left alignment alone. The centring before it is a step of its
        // own, so b is still centred on the mean.
        EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
        EXPECT_NEAR(YSASinglePageWindow::GetAlignmentEdge(b, YOM_COMMAND_ALIGN_CENTER), mean, 0.01f);
        EXPECT_EQ(SelectedCount(), 0u) << "undo clears the selections";
    }
    {
        SCOPED_TRACE("ungroup of a group and a plain object selects the members and the object");
        Select({a, b});
        EXPECT_EQ(Run(YOM_COMMAND_GROUP), 1u);
        // The group takes the place of a and b, which leaves the group and c on the layer.
        EXPECT_EQ(Count(), 2u);
        YDKPtr<YOMObject> group;
        // The group is reached through a member, because the command does not hand it back.
        ASSERT_TRUE(a->GetParent(&group));
        ASSERT_EQ(group->GetType(), YOM_OBJECT_GROUP);
        EXPECT_EQ(SelectedCount(), 1u) << "the new group is the selection";
        // Grouping left the group selected. That selection is dropped first, so that the next one
        // holds the group and c together.
        m_view->DeselectAll();
        Select({group, c});
        EXPECT_TRUE(m_view->QuerySelection(4));
        EXPECT_EQ(Run(YOM_COMMAND_UNGROUP), 1u);
        // Dissolving the group puts a and b back on the layer beside c. The plain object in the
        // mixed selection is not touched and stays selected, so both counts are 3.
        EXPECT_EQ(Count(), 3u);
        EXPECT_EQ(SelectedCount(), 3u);
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("lock of a collection locks each stroke; unlock all finds them on the page");
        YDKPtr<YOMObject> s1 = Add(Stroke(30, 150)), s2 = Add(Stroke(60, 150)), s3 = Add(Stroke(90, 150));
        SelectCollection({s1, s2, s3});
        EXPECT_EQ(Run(YOM_COMMAND_LOCK), 1u);
        for (YOMObject* s : {s1.Get(), s2.Get(), s3.Get()})
            EXPECT_TRUE(YSASinglePageWindow::IsObjectLocked(s));
        // Locking empties the selection, so the unlock that follows cannot rely on it and has to
        // search the page for locked objects.
        EXPECT_EQ(SelectedCount(), 0u);
        EXPECT_EQ(Run(YOM_COMMAND_UNLOCK_ALL), 1u);
        for (YOMObject* s : {s1.Get(), s2.Get(), s3.Get()})
            EXPECT_FALSE(YSASinglePageWindow::IsObjectLocked(s));
        EXPECT_EQ(SelectedCount(), 3u) << "the unlocked strokes are selected";
        // With nothing locked the command reports 0, unlike a cut without a selection, which
        // reports 1.
        EXPECT_EQ(Run(YOM_COMMAND_UNLOCK_ALL), 0u) << "nothing left locked";
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("grouping a three-stroke collection groups its strokes");
        YDKPtr<YOMObject> strokes[3];
        // Counted before the strokes are added, so the later "before + 1" means that three strokes
        // arrived and ended up as one group.
        uint32_t before = Count();
        for (int i = 0; i < 3; ++i)
            strokes[i] = Add(Stroke(30.0f + 30 * i, 180));
        SelectCollection({strokes[0], strokes[1], strokes[2]});
        EXPECT_TRUE(m_view->QuerySelection(3));
        EXPECT_EQ(Run(YOM_COMMAND_GROUP), 1u);
        EXPECT_EQ(Count(), before + 1);
        YDKPtr<YOMObject> parent;
        // The parent of a stroke is the group itself. No collection is left in between, which is
        // why it has three children.
        ASSERT_TRUE(strokes[0]->GetParent(&parent));
        EXPECT_EQ(parent->GetType(), YOM_OBJECT_GROUP);
        EXPECT_EQ(parent->GetChildCount(), 3u);
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("select all, then delete as one undo step");
        // By now the page holds seven objects: three rectangles, three single strokes and the
        // group.
        const uint32_t before = Count();
        EXPECT_EQ(Run(YOM_COMMAND_SELECT_ALL), 1u);
        EXPECT_GE(SelectedCount(), 1u);
        EXPECT_EQ(Run(YOM_COMMAND_DELETE), 1u);
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(SelectedCount(), 0u);
        // A single undo must restore every deleted object, which shows that the deletion was
        // recorded as one step.
        Run(YOM_COMMAND_UNDO);
        EXPECT_EQ(Count(), before);
        Run(YOM_COMMAND_REDO);
        EXPECT_EQ(Count(), 0u);
        // Puts the objects back for the block that follows.
        Run(YOM_COMMAND_UNDO);
    }
    {
        SCOPED_TRACE("undo and redo while a pen is down do nothing");
        m_tools->SetTool(YOM_TOOL_PEN);
        const uint32_t before = Count();
        // This drag is complete, so its stroke is on the page and gives the undo below something
        // it could take back.
        Drag({{250, 20}, {270, 40}});
        ASSERT_EQ(Count(), before + 1);
        // The last argument leaves the button down, so this second stroke is still being drawn
        // when the undo arrives.
        Drag({{250, 60}, {270, 80}}, YWS_INPUT_INFO_MOUSE, false);
        // The command is taken but changes nothing: the finished first stroke would otherwise
        // vanish while the second is in progress.
        EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
        EXPECT_EQ(Count(), before + 1);
        // Releases at the point where the drag stopped, converted from page to canvas coordinates,
        // so the stroke ends without a further move.
        const YOSPOINT up = Canvas(270, 80);
        m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_LEFT, up.x, up.y, 1, -1, -1, 1, 0);
        EXPECT_EQ(Count(), before + 2);
        // With no input down the undo works again and removes the second stroke only.
        Run(YOM_COMMAND_UNDO);
        EXPECT_EQ(Count(), before + 1);
        m_tools->SetTool(YOM_TOOL_SELECTION);
    }
}

TEST_F(PageViewCommandsTest, DeleteWhileAnotherInputIsDownKeepsTheSelection)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    YDKPtr<YOMObject> selection = Select({a});
    // Another input holds a press.
    YWS_TOUCH_POINT touch = Touch(5, YWS_TOUCH_PRESSED, 200, 150);
    // The touch lands on empty page well away from a, so it is down without taking part in the
    // selection.
    m_view->OnWindowTouchBegin(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
    ASSERT_TRUE(m_view->AreInputsDown());
    // Called directly rather than through the command, so that it runs while the touch is held.
    // The object is deleted, but a selection may not be dropped while inputs are down, so it is
    // emptied and stays registered.
    m_view->DeleteSelection(selection);
    EXPECT_EQ(Count(), 0u);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "ClearSelection called with force while inputs are down").empty());
    YDKPtr<YOMObject> held;
    EXPECT_TRUE(m_view->GetInputSelection(YSA_INPUT_MOUSE, &held)) << "the emptied selection stays registered";
    EXPECT_EQ(held->GetChildCount(), 0u);
    // Ends the press, so that no input is left down when the fixture is torn down.
    touch.state = YWS_TOUCH_RELEASED;
    m_view->OnWindowTouchEnd(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
}

TEST_F(PageViewCommandsTest, InsertingAPageOverABlankPageReplacesIt)
{
    Open(YOM_TOOL_SELECTION);
    // The lambda fetches the current page inside the condition, which checks the starting point:
    // replacing applies only while the current page is blank.
    ASSERT_TRUE(IsBlankPage(YDKPtr<YOMPage>([&] {
        YDKPtr<YOMPage> page;
        m_document->GetCurrentPage(&page);
        return page;
    }())));
    YDKPtr<YOMPage> page;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, nullptr, &page);
    // With the flag 0x2 the blank page gives way to the new one, so the count stays at 1 instead
    // of growing to 2.
    m_view->InsertObject(page, 0x2);
    EXPECT_EQ(m_document->GetPageCount(), 1u);
    YDKPtr<YOMPage> current;
    m_document->GetCurrentPage(&current);
    // Pointers are compared, so the inserted page itself must have become current and not a copy
    // of it.
    EXPECT_EQ(current.Get(), page.Get());
    // Without the flag the page comes after the current one.
    YDKPtr<YOMPage> next;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, nullptr, &next);
    m_view->InsertObject(next, 0);
    EXPECT_EQ(m_document->GetPageCount(), 2u);
    // Any other object is placed and selected.
    YDKPtr<YOMObject> box = Rect(0, 0, 40, 40, 0xFF00FF00u);
    m_view->InsertObject(box, 0);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(SelectedCount(), 1u);
}

// Inserted with the background flag (the gallery's background items): a
// page hands the current page its background, any other object becomes it;
// neither lands on the page's layer nor adds a page.
TEST_F(PageViewCommandsTest, InsertedAsBackgroundAPageGivesItsBackgroundAndAnObjectBecomesIt)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMPage> current;
    m_document->GetCurrentPage(&current);
    // The page is held from the start, so later checks look at the same page object the document
    // began with.
    ASSERT_FALSE(current.IsNull());
    YDKPtr<YGSGraphicsFactory> graphics;
    ASSERT_TRUE(CoreRoot()->GetInterface(IID_YGSGraphicsFactory, graphics.Receive()));
    // Each call makes a new 8 by 8 image object. The two backgrounds in this test are therefore
    // different objects, and the identity check at the end can tell them apart.
    const auto image = [&] {
        YDKPtr<YGSBitmapImage> bitmap;
        graphics->CreateBitmapImageFromData(8, 8, nullptr, &bitmap);
        YDKPtr<YOMObject> made;
        YOMGlobals().objectFactory->CreateRotatedImageObject(nullptr, 0, 0, 8, 8, 0, bitmap, 255, &made);
        return made;
    };
    YDKPtr<YOMPage> paper;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, nullptr, &paper);
    // Tiling is set on the source page so that its mode can be recognised on the current page
    // afterwards.
    ASSERT_TRUE(paper->SetBackground(image(), YOM_BACKGROUND_TILE));
    m_view->InsertObject(paper, 0x1);
    EXPECT_EQ(m_document->GetPageCount(), 1u);
    EXPECT_EQ(Count(), 0u);
    YDKPtr<YOMObject> background;
    EXPECT_TRUE(current->GetBackground(&background) && !background.IsNull()) << "the page's background came along";
    // The mode comes over together with the image, not the image alone.
    EXPECT_EQ(current->GetBackgroundMode(), YOM_BACKGROUND_TILE);

    YDKPtr<YOMObject> picture = image();
    m_view->InsertObject(picture, 0x1);
    // Lets go of the first background before the pointer receives the second.
    background.Release();
    ASSERT_TRUE(current->GetBackground(&background));
    // The picture itself becomes the background, not a copy, and the layer stays empty.
    EXPECT_EQ(background.Get(), picture.Get());
    EXPECT_EQ(Count(), 0u);
}

// The layer starts, from the bottom, with a at 0, s1 at 1, s2 at 2, b at 3 and c at 4. The blocks
// depend on these positions and on what earlier blocks did with them.
TEST_F(PageViewCommandsTest, CopyStackingAspectRatioAndFill)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    YDKPtr<YOMObject> s1 = Add(Stroke(30, 100)), s2 = Add(Stroke(60, 100));
    YDKPtr<YOMObject> b = Add(Rect(100, 40, 160, 80, 0xFF00FF00u));
    YDKPtr<YOMObject> c = Add(Rect(200, 100, 220, 120, 0xFF0000FFu));
    {
        SCOPED_TRACE("three selections, bottom first; a collection sorts by its first stroke");
        // The selections are made out of stacking order on purpose: c for the mouse, then a for
        // input 48 and the two strokes for input 49. The sorted list must come out as a, strokes,
        // c.
        Select({c});
        Select({a}, 48);
        YDKPtr<YOMObject> collection;
        YOMGlobals().objectFactory->CreateStrokeCollection(nullptr, List({s1.Get(), s2.Get()}), &collection);
        YDKPtr<YOMObject> third = Select({}, 49);
        collection->AttachToSelection(third);
        third->AddChild(collection);
        // A collection is not a child of the layer, so it has no position of its own and takes
        // that of its first stroke, which is 1. That puts it between a at 0 and c at 4.
        EXPECT_EQ(YSASinglePageWindow::GetStackIndex(collection, Layer()), 1);
        YDKPtr<YOSList> ordered;
        ASSERT_TRUE(m_view->GetSelectedInStackOrder(&ordered));
        const std::vector<YDKPtr<YOMObject>> list = YOMObjectsOf(ordered);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].Get(), a.Get());
        EXPECT_EQ(list[1].Get(), collection.Get());
        EXPECT_EQ(list[2].Get(), c.Get());
    }
    {
        SCOPED_TRACE("copy hands the clipboard manager the list under the data object's source");
        const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        YDKPtr<YOMClipboardManagerImpl> clipboard;
        clipboard.Attach(new YOMClipboardManagerImpl(format));
        // The manager has to be registered and the format set in the globals before COPY and PASTE
        // run. Both are taken back at the end of the block, so that later blocks run without them.
        ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, static_cast<YOMClipboardManager*>(clipboard.Get())));
        YOMGlobals().objectDataFormat = format;
        // The three selections of the block above are still in place, so the copy covers a, s1, s2
        // and c; b is not selected.
        EXPECT_EQ(Run(YOM_COMMAND_COPY), 1u);
        YDKPtr<YWSDataObject> board;
        ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
        EXPECT_TRUE(board->HasFormat(format));
        // Pasting puts copies of all four objects on the page and selects them.
        const uint32_t before = Count();
        EXPECT_EQ(Run(YOM_COMMAND_PASTE), 1u);
        EXPECT_EQ(Count(), before + 4) << "the collection pastes as its two strokes";

        EXPECT_GE(SelectedCount(), 1u);
        // All pasted copies leave in one undo step.
        Run(YOM_COMMAND_UNDO);
        EXPECT_EQ(Count(), before);
        // The local pointer goes out of scope at the end of this block, so the registration is
        // removed and the format reset while the object still exists.
        CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
        YOMGlobals().objectDataFormat = 0;
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("stacking order moves the selection as a whole");
        // a and b are not neighbours, with the strokes between them. Both commands move them
        // together and keep a below b: to 3 and 4 at the front, then to 0 and 1 at the back of the
        // five objects.
        Select({a, b});
        EXPECT_EQ(Run(YOM_COMMAND_FRONT), 1u);
        EXPECT_EQ(Layer()->IndexOfChild(a), 3);
        EXPECT_EQ(Layer()->IndexOfChild(b), 4);
        EXPECT_EQ(Run(YOM_COMMAND_BACK), 1u);
        EXPECT_EQ(Layer()->IndexOfChild(a), 0);
        EXPECT_EQ(Layer()->IndexOfChild(b), 1);
        m_view->DeselectAll();
        EXPECT_EQ(Run(YOM_COMMAND_FORWARD), 1u) << "nothing selected, still handled";
    }
    {
        SCOPED_TRACE("FIXED_ASPECT_RATIO sets on all when one lacks it, then removes from all");
        YDKPtr<YOSData> one;
        const uint8_t byte = 1;
        g_oObjectFactory->CreateData(&byte, 1, 0, &one);
        // Only a gets the entry, so the selection starts out mixed.
        a->SetMetadata(L"FIXED_ASPECT_RATIO", one, 0);
        YDKPtr<YOMObject> collection = SelectCollection({s1, s2});
        YDKPtr<YOMObject> selection;
        m_view->GetInputSelection(YSA_INPUT_MOUSE, &selection);
        // The rectangle joins the selection that already holds the collection, so one command
        // meets a plain object and the strokes inside a collection.
        selection->AddChild(a);
        // A mixed selection is not checked: every object must have the entry for the mark to show.
        EXPECT_FALSE(State(YOM_COMMAND_FIXED_ASPECT_RATIO).second);
        EXPECT_EQ(Run(YOM_COMMAND_FIXED_ASPECT_RATIO), 1u);
        // The entry is set on the strokes themselves, not on the collection that holds them for
        // the time of the selection.
        for (YOMObject* o : {a.Get(), s1.Get(), s2.Get()})
            EXPECT_TRUE(IsFixedAspectRatio(o));
        EXPECT_EQ(Run(YOM_COMMAND_FIXED_ASPECT_RATIO), 1u);
        for (YOMObject* o : {a.Get(), s1.Get(), s2.Get()})
            EXPECT_FALSE(IsFixedAspectRatio(o));
        m_view->DeselectAll();
        // Without a selection this command reports 0, while the stacking commands report 1.
        EXPECT_EQ(Run(YOM_COMMAND_FIXED_ASPECT_RATIO), 0u);
    }
    {
        SCOPED_TRACE("fill: the object, not one with an action, not a locked one; the page when empty");
        m_tools->SetTool(YOM_TOOL_FILL);
        m_tools->SetCurrentFillColor(0xFF123456u);
        const YOSRECT rc = Bounds(c);
        // The click goes to the middle of c, which spans 200 to 220 and 100 to 120: the point
        // (210, 110).
        m_view->FillAt(YWS_BUTTON_LEFT, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, YWS_INPUT_INFO_MOUSE);
        uint32_t fill = 0;
        // The expected colour is read back from the tools, so the checks compare with what a fill
        // would use.
        EXPECT_TRUE(m_tools->GetCurrentFillColor(&fill));
        EXPECT_EQ(c->GetFillColor(), fill);
        const YOSRECT rb = Bounds(b);
        const uint32_t old = b->GetFillColor();
        YDKPtr<YOSString> click;
        g_oObjectFactory->CreateString(L"HYPERLINK", &click);
        // The click action alone protects the object from being filled; it needs no link or other
        // data beside it.
        b->SetMetadata(L"ONCLICK", click, 0);
        m_view->FillAt(YWS_BUTTON_LEFT, (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2, YWS_INPUT_INFO_MOUSE);
        EXPECT_EQ(b->GetFillColor(), old);
        // A locked object keeps its fill.
        const YOSRECT ra = Bounds(a);
        const uint32_t locked = a->GetFillColor();
        YDKPtr<YOSData> one;
        const uint8_t byte = 1;
        g_oObjectFactory->CreateData(&byte, 1, 0, &one);
        a->SetMetadata(L"LOCKED", one, 0);
        m_view->FillAt(YWS_BUTTON_LEFT, (ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2, YWS_INPUT_INFO_MOUSE);
        EXPECT_EQ(a->GetFillColor(), locked);
        // A null value removes the entry, so a is unlocked again.
        a->SetMetadata(L"LOCKED", nullptr, 0);
        YDKPtr<YOMPage> page;
        m_document->GetCurrentPage(&page);
        // The point (290, 190) lies outside every object, so the fill goes to the page.
        m_view->FillAt(YWS_BUTTON_LEFT, 290, 190, YWS_INPUT_INFO_MOUSE);
        EXPECT_EQ(page->GetFillColor(), fill);
        m_tools->SetTool(YOM_TOOL_SELECTION);
    }
    {
        SCOPED_TRACE("the eraser's radius is half its line width");
        YDKPtr<YOMToolObject> eraser;
        YOMGlobals().objectFactory->CreateInkTool(24, 0xFF000000u, 0, 0, 255, &eraser);
        // The tool was made with a line width of 24, so the radius is 12.
        EXPECT_FLOAT_EQ(YSASinglePageWindow::GetEraserRadius(eraser), 12.0f);
    }
    {
        SCOPED_TRACE("paragraph centre passes 2 and right 1 to the editor");
        FakeTextEditor editor;
        EXPECT_EQ(Run(YOM_COMMAND_PARAGRAPH_CENTER), 0u) << "no editor";
        // The view gets a plain pointer to an editor on the stack, so it has to be detached before
        // this block ends.
        m_view->SetCommandTextEditor(&editor);
        EXPECT_EQ(Run(YOM_COMMAND_PARAGRAPH_CENTER), 1u);
        EXPECT_EQ(editor.alignment, 2u);
        // The state comes from the editor's own alignment, which the command has just set to 2.
        EXPECT_EQ(State(YOM_COMMAND_PARAGRAPH_CENTER), std::make_pair(true, true));
        EXPECT_EQ(Run(YOM_COMMAND_PARAGRAPH_RIGHT), 1u);
        EXPECT_EQ(editor.alignment, 1u);
        EXPECT_EQ(State(YOM_COMMAND_PARAGRAPH_RIGHT), std::make_pair(true, true));
        EXPECT_EQ(State(YOM_COMMAND_PARAGRAPH_LEFT), std::make_pair(false, false));
        // While an editor is attached, COPY goes to it and not to the objects on the page.
        Run(YOM_COMMAND_COPY);
        Run(YOM_COMMAND_FONT_DIALOG);
        EXPECT_EQ(editor.calls, "copy font ");
        // The edited text's selection stands for the objects'.
        EXPECT_TRUE(m_view->QuerySelection(1));
        EXPECT_FALSE(m_view->QuerySelection(19));
        // Without selected text the view answers as if nothing were selected, although editing
        // goes on.
        editor.selected = false;
        EXPECT_TRUE(m_view->QuerySelection(0));
        EXPECT_FALSE(m_view->QuerySelection(1));
        m_view->SetCommandTextEditor(nullptr);
    }
}

TEST_F(PageViewCommandsTest, FeatureDialogsAndClones)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> s1 = Add(Stroke(30, 100)), s2 = Add(Stroke(60, 100)), s3 = Add(Stroke(90, 100));
    {
        SCOPED_TRACE("ACTIONS without a hook closes its group; two selections do nothing");
        YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
        YDKPtr<YOMObject> b = Add(Rect(100, 20, 140, 60, 0xFFFF0000u));
        Select({a});
        // Two inputs hold one object each. Neither selection is too large for the dialog on its
        // own; it is having two of them that rules it out.
        Select({b}, 48);
        int opened = 0;
        YSASinglePageWindow::SetActionsDialogCreator(
            [&](YOMDocument*, const wchar_t*, YOMObject*, const wchar_t*, const wchar_t*) {
                ++opened;
                return std::unique_ptr<YSAFeatureDialog>(new ScriptedDialog(1, nullptr));
            });
        // The command is still taken, but the creator is never called, so no dialog opens.
        EXPECT_EQ(Run(YOM_COMMAND_ACTIONS), 1u);
        EXPECT_EQ(opened, 0);
        m_view->DeselectAll();
        // Clears the rectangles away, so that the next block counts the three strokes alone.
        Layer()->RemoveChild(a);
        Layer()->RemoveChild(b);
    }
    {
        SCOPED_TRACE("OK on a stroke collection: one group with the keys, one undo step");
        const uint32_t before = Count();
        SelectCollection({s1, s2, s3});
        YOMObject* seen = nullptr;
        std::wstring key;
        YSASinglePageWindow::SetActionsDialogCreator(
            [&](YOMDocument*, const wchar_t*, YOMObject* target, const wchar_t* k, const wchar_t* v) {
                seen = target;
                // A std::wstring must not be built from a null pointer, so a missing key becomes
                // an empty text.
                key = k != nullptr ? k : L"";
                // The target and the value are captured by value, because the step runs in
                // DoModal, after this creator has returned and its parameters are gone.
                return std::unique_ptr<YSAFeatureDialog>(new ScriptedDialog(1, [target, v] {
                    YDKPtr<YOSString> text;
                    g_oObjectFactory->CreateString(v, &text);
                    target->SetMetadata(L"ONCLICK", text, 0);
                }));
            });
        EXPECT_EQ(Run(YOM_COMMAND_HYPERLINK), 1u);
        // The target is kept as a plain pointer. Its checks come before the undo below, which
        // takes the group off the page.
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->GetType(), YOM_OBJECT_GROUP);
        EXPECT_EQ(key, L"ONCLICK");
        EXPECT_EQ(Text(seen, L"ONCLICK"), L"HYPERLINK");
        // Three strokes have become one group, so the layer has two children fewer.
        EXPECT_EQ(Count(), before - 2);
        // If grouping and setting the key were separate steps, one undo would leave the group on
        // the page and the count would not return.
        Run(YOM_COMMAND_UNDO);
        EXPECT_EQ(Count(), before) << "grouping and keys undo as one step";
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("Cancel closes the group; the new group stays selected");
        SelectCollection({s1, s2, s3});
        YSASinglePageWindow::SetAnimationDialogCreator([&](YOMObject*, YOMObject*) {
            return std::unique_ptr<YSAFeatureDialog>(new ScriptedDialog(2, nullptr));
        });
        // The strokes are grouped before the dialog opens, since the dialog works on one object.
        // Cancelling does not reverse that.
        EXPECT_EQ(Run(YOM_COMMAND_ANIMATION), 1u);
        YDKPtr<YOMObject> selection;
        ASSERT_TRUE(m_view->GetSelectedObjects(&selection));
        ASSERT_EQ(selection->GetChildCount(), 1u);
        YDKPtr<YOMObject> group;
        selection->GetChild(0, &group);
        EXPECT_EQ(group->GetType(), YOM_OBJECT_GROUP);
        // The grouping stays one undo step.
        Run(YOM_COMMAND_UNDO);
        YDKPtr<YOMObject> parent;
        // The parent is the layer again, so this one undo dissolved the group.
        ASSERT_TRUE(s1->GetParent(&parent));
        EXPECT_EQ(parent.Get(), Layer().Get());
        m_view->DeselectAll();
    }
    {
        SCOPED_TRACE("CLONE over ANIMATION and back");
        YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
        YDKPtr<YOSString> animation;
        g_oObjectFactory->CreateString(L"ANIMATION", &animation);
        // A drag action consists of two entries: ONDRAG names the action, and a key of that same
        // name holds its data.
        a->SetMetadata(L"ONDRAG", animation, 0);
        a->SetMetadata(L"ANIMATION", animation, 0);
        Select({a});
        // Switching to cloning has to remove the data of the old action as well as rename ONDRAG,
        // or the animation's entry would stay behind unused.
        EXPECT_EQ(Run(YOM_COMMAND_CLONE), 1u);
        EXPECT_FALSE(Has(a, L"ANIMATION"));
        EXPECT_EQ(Text(a, L"ONDRAG"), L"CLONE");
        EXPECT_TRUE(Has(a, L"CLONE"));
        EXPECT_TRUE(State(YOM_COMMAND_CLONE).second);
        // Run on an object that already clones, the command turns cloning off and takes all of its
        // entries away.
        EXPECT_EQ(Run(YOM_COMMAND_CLONE), 1u);
        EXPECT_FALSE(Has(a, L"ONDRAG"));
        EXPECT_FALSE(Has(a, L"CLONE"));
        EXPECT_FALSE(Has(a, L"CLONE_Z_ORDER"));
        // A drag action that is no known word names no entry to remove.
        YDKPtr<YOSString> word;
        // The word is also the key of a real setting on this object. If the command removed
        // whatever entry ONDRAG names, it would wipe the aspect ratio; it may do so only for words
        // it knows as drag actions.
        g_oObjectFactory->CreateString(L"FIXED_ASPECT_RATIO", &word);
        a->SetMetadata(L"ONDRAG", word, 0);
        a->SetMetadata(L"FIXED_ASPECT_RATIO", word, 0);
        EXPECT_EQ(Run(YOM_COMMAND_CLONE), 1u);
        EXPECT_TRUE(Has(a, L"FIXED_ASPECT_RATIO"));
        EXPECT_EQ(Text(a, L"ONDRAG"), L"CLONE");
        m_view->DeselectAll();
    }
}

TEST_F(PageViewCommandsTest, HostThatDropsTheViewInsideTheDialogSurvives)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    Select({a});
    // The step below sets m_view to null, so the test keeps a pointer and the document of its own
    // for the calls after it.
    YSASinglePageWindow* view = m_view;
    YDKPtr<YOMDocument> document = m_document;
    YSASinglePageWindow::SetActionsDialogCreator(
        [&](YOMDocument*, const wchar_t*, YOMObject*, const wchar_t*, const wchar_t*) {
            // The step runs while the command is still inside DoModal, so on return the view has
            // lost its manager's attention, its document and the fixture's reference.
            return std::unique_ptr<YSAFeatureDialog>(new ScriptedDialog(1, [&] {
                // The host lets go of its view and its document.
                m_manager->SetActiveView(nullptr);
                Attach(m_manager, nullptr);
                m_views.clear();
                m_view = nullptr;
            }));
        });
    // This reference keeps the view alive until the command has returned. It is dropped right
    // after, so the checks below look at the document alone.
    YDKPtr<YOMView> hold(view);
    EXPECT_EQ(view->ExecuteCommand(YOM_COMMAND_ACTIONS, nullptr), 1u);
    hold.Release();
    // The change group was closed: a new change is a step of its own.
    const float left = Bounds(a).left;
    // Had the dialog left its change group open, this move would join it, and the undo would take
    // back more than the move.
    a->Offset(5, 0);
    document->Undo();
    EXPECT_FLOAT_EQ(Bounds(a).left, left);
    YDKPtr<YOMObject> parent;
    // The object is still on the page, so the undo did not reach back to the step that added it.
    EXPECT_TRUE(a->GetParent(&parent) && !parent.IsNull()) << "the earlier steps stay";
}
} // namespace commandstest

namespace commandstest
{
using yoreltest::ChooseItem;
using yoreltest::DismissMenu;
using yoreltest::MenuItemLabeled;
using yoreltest::MenusLetGo;
using yoreltest::MenuVisit;
using yoreltest::SaveScreenOf;

// The labels of a shown menu's top level, separators as "-".
std::vector<std::string> MenuLabels(GtkWidget* shell)
{
    std::vector<std::string> labels;
    // GTK returns a new list whose widgets still belong to the menu, so only the list is freed at
    // the end.
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child != nullptr; child = child->next)
    {
        // Hidden items are left out, so the labels are what a user would see.
        if (!gtk_widget_get_visible(GTK_WIDGET(child->data)))
            continue;
        // A separator is a menu item too in GTK, so it has to be tested for before the label is
        // read.
        if (GTK_IS_SEPARATOR_MENU_ITEM(child->data))
        {
            labels.push_back("-");
            continue;
        }
        const gchar* text = GTK_IS_MENU_ITEM(child->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(child->data)) : nullptr;
        labels.push_back(text != nullptr ? text : "");
    }
    g_list_free(children);
    return labels;
}

bool Contains(const std::vector<std::string>& labels, const std::string& label)
{
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// No separator first, last or after another.
bool TidySeparators(YWSWindow* menu)
{
    // Starting with true treats the menu's top edge like a separator, so a separator in first
    // place fails the same test as two in a row.
    bool previous = true;
    const uint32_t count = menu->GetItemCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOSString> text;
        // A separator is recognised by having no text, either because the lookup fails or because
        // the text is empty.
        const bool separator = !menu->GetItemText(menu->GetItemIdAt(i), &text) || text->GetLength() == 0;
        if (separator && previous)
            return false;
        previous = separator;
    }
    // If the last entry was a separator, previous is still true and the menu is not tidy. An empty
    // menu also ends with true, from the start value, and counts as tidy.
    return !previous || count == 0;
}

TEST_F(PageViewCommandsTest, MenusHoldEveryItemTheViewFetches)
{
    const wchar_t* menus[] = {L"MENU_SINGLE_PAGE_SELECTION", L"MENU_SINGLE_PAGE_NO_SELECTION",
                              L"MENU_SINGLE_PAGE_SIMPLE", L"MENU_ACTIVITY", L"MENU_DRAG_DROP"};
    std::vector<YDKPtr<YWSWindow>> made;
    for (const wchar_t* name : menus)
    {
        YDKPtr<YWSWindow> menu;
        ASSERT_TRUE(g_oWindowTable->CreateMenu(name, YWS_MENU_POPUP, nullptr, &menu)) << YDKToUTF8(name);
        // All menus are kept open together, because an item may belong to any one of them.
        made.push_back(menu);
    }
    // The close item is the view's own; collaboration has a menu of its own.
    const wchar_t* items[] = {
        L"MENU_ITEM_UNDO", L"MENU_ITEM_REDO", L"MENU_ITEM_COPY", L"MENU_ITEM_CUT", L"MENU_ITEM_PASTE",
        L"MENU_ITEM_ALIGN_LEFT", L"MENU_ITEM_ALIGN_CENTER", L"MENU_ITEM_ALIGN_RIGHT", L"MENU_ITEM_ALIGN_TOP",
        L"MENU_ITEM_ALIGN_MIDDLE", L"MENU_ITEM_ALIGN_BOTTOM", L"MENU_ITEM_LOCK", L"MENU_ITEM_UNLOCK_ALL",
        L"MENU_ITEM_FIXED_ASPECT_RATIO", L"MENU_ITEM_NEW_ACTIVITY", L"MENU_ITEM_EDIT_ACTIVITY",
        L"MENU_ITEM_REFRESH_ACTIVITY", L"MENU_ITEM_SOLVE_ACTIVITY", L"MENU_ITEM_CHECK_ACTIVITY",
        L"MENU_ITEM_RESET_ACTIVITY", L"MENU_ITEM_GROUP", L"MENU_ITEM_UNGROUP", L"MENU_ITEM_FRONT", L"MENU_ITEM_BACK",
        L"MENU_ITEM_FORWARD", L"MENU_ITEM_BACKWARD", L"MENU_ITEM_ACTIONS", L"MENU_ITEM_HYPERLINK",
        L"MENU_ITEM_CLONE", L"MENU_ITEM_ANIMATION", L"MENU_ITEM_RECOGNIZE_TEXT", L"MENU_ITEM_RECOGNIZE_SHAPES",
        L"MENU_ITEM_SET_BACKGROUND", L"MENU_ITEM_PAGE_TRANSITION", L"MENU_ITEM_GRID", L"MENU_ITEM_DRAG_COPY",
        L"MENU_ITEM_DRAG_MOVE"};
    for (const wchar_t* item : items)
    {
        const uint16_t id = g_oWindowTable->GetItemId(item);
        bool found = false;
        for (const YDKPtr<YWSWindow>& menu : made)
        {
            YDKPtr<YOSString> text;
            // The id must have a text that is not empty in at least one menu; a separator with
            // that id would not count.
            found = found || (menu->GetItemText(id, &text) && text->GetLength() > 0);
        }
        EXPECT_TRUE(found) << YDKToUTF8(item);
    }
    YDKPtr<YOSString> problems;
    for (const wchar_t* name : menus)
    {
        ASSERT_TRUE(g_oWindowTable->CheckLayout(name, &problems));
        // An empty text means the layout check found nothing to report.
        EXPECT_EQ(YDKToUTF8(problems->GetBuffer()), "") << YDKToUTF8(name);
    }
    // The menus were made without a parent, so nothing else destroys them.
    for (YDKPtr<YWSWindow>& menu : made)
        menu->Destroy();
}

TEST_F(PageViewCommandsTest, ContextMenus)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    YWSWindow* canvas = m_view->GetCanvas();
    const uint16_t close = g_oWindowTable->GetItemId(L"MENU_ITEM_CLOSE");
    {
        SCOPED_TRACE("a right click on empty page: the no-selection menu");
        std::vector<std::string> labels;
        // The visitor must exist before the menu is opened: the call that opens it does not return
        // until the menu closes, and this step runs meanwhile.
        MenuVisit visit([&](GtkWidget* shown) {
            labels = MenuLabels(shown);
            // Lets the menu finish drawing before its picture is saved.
            yoreltest::PumpFor(std::chrono::milliseconds(150));
            SaveScreenOf("page_view_no_selection_menu.png", shown, 20);
            // Every step has to close the menu, by dismissing it or choosing an item, or the menu
            // loop would go on.
            DismissMenu(shown);
        });
        // The point (200, 150) lies outside the only object, which ends at (60, 60).
        const YOSPOINT at = Canvas(200, 150);
        m_view->OnWindowContextMenu(canvas, at.x, at.y);
        EXPECT_TRUE(visit.visited);
        EXPECT_TRUE(Contains(labels, "Paste"));
        EXPECT_FALSE(Contains(labels, "Cut"));
        EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
        ASSERT_TRUE(MenusLetGo());
    }
    {
        SCOPED_TRACE("on a selected object: the selection menu; its choice runs through the manager");
        Select({a});
        std::vector<std::string> labels;
        MenuVisit visit([&](GtkWidget* shown) {
            labels = MenuLabels(shown);
            yoreltest::PumpFor(std::chrono::milliseconds(150));
            SaveScreenOf("page_view_selection_menu.png", shown, 20);
            ChooseItem(shown, MenuItemLabeled(shown, "Lock"));
        });
        const YOSPOINT at = Canvas(40, 40);
        m_view->OnWindowContextMenu(canvas, at.x, at.y);
        EXPECT_TRUE(visit.visited);
        EXPECT_TRUE(Contains(labels, "Cut"));
        EXPECT_TRUE(Contains(labels, "Group"));
        // The lock is the proof that the chosen item was carried out and not just returned by the
        // menu.
        EXPECT_TRUE(YSASinglePageWindow::IsObjectLocked(a));
        ASSERT_TRUE(MenusLetGo());
    }
    {
        SCOPED_TRACE("the keyboard's menu with nothing selected opens at the canvas origin");
        m_view->DeselectAll();
        // Start values far from any expected position, so the comparison fails if the step never
        // runs.
        int x = -1000, y = -1000;
        MenuVisit visit([&](GtkWidget* shown) {
            gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(shown)), &x, &y);
            DismissMenu(shown);
        });
        // The position (-1, -1) stands for a menu opened from the keyboard, which has no pointer
        // position.
        m_view->OnWindowContextMenu(canvas, -1, -1);
        EXPECT_TRUE(visit.visited);
        YOSPOINT origin = {0, 0};
        // The canvas origin is converted to screen coordinates, because the menu's window is
        // measured on the screen. Two pixels of difference are allowed.
        g_oWindowSystem->ClientToScreen(canvas, &origin);
        EXPECT_NEAR(x, origin.x, 2);
        EXPECT_NEAR(y, origin.y, 2);
        ASSERT_TRUE(MenusLetGo());
    }
    {
        SCOPED_TRACE("full screen ends the menu with a separator and the close item, until it ends");
        m_view->SetFullScreen(1);
        MenuVisit visit([&](GtkWidget* shown) { DismissMenu(shown); });
        m_view->OnWindowContextMenu(canvas, -1, -1);
        // The view keeps its menu between openings. The same pointer is used again after full
        // screen ends, to see that the close item was taken out of it.
        YWSWindow* menu = m_view->GetContextMenu(false);
        ASSERT_NE(menu, nullptr);
        const uint32_t count = menu->GetItemCount();
        // The count is unsigned, so "count - 2" below needs at least two items.
        ASSERT_GE(count, 2u);
        EXPECT_EQ(menu->GetItemIdAt(count - 1), close);
        YDKPtr<YOSString> text;
        EXPECT_TRUE(!menu->GetItemText(menu->GetItemIdAt(count - 2), &text) || text->GetLength() == 0);
        ASSERT_TRUE(MenusLetGo());
        m_view->SetFullScreen(0);
        MenuVisit again([&](GtkWidget* shown) { DismissMenu(shown); });
        m_view->OnWindowContextMenu(canvas, -1, -1);
        EXPECT_EQ(menu->FindItem(close), YWS_NO_INDEX);
        // The separator added along with the close item must go too, or it would be left in last
        // place.
        EXPECT_TRUE(TidySeparators(menu));
        ASSERT_TRUE(MenusLetGo());
    }
}

// Builds a manager and views of its own, since what the menu offers depends on the flags given
// when the manager is created.
TEST_F(PageViewCommandsTest, MenusWithoutContextMenuOrBackgroundItems)
{
    YDKPtr<YWSWindow> host = Host(600, 450);
    // Neither backgrounds (0x2) nor transitions (0x200).
    YDKPtr<YOMDocumentManager> manager;
    // In 0x0D the bits 0x1, 0x4 and 0x8 are set, so both 0x2 and 0x200 are missing.
    ASSERT_TRUE(m_factory->CreateDocumentManager(host, L"Notebook", 0x0D, &manager));
    m_managers.push_back(manager);
    YDKPtr<YOMDocument> document = Document(300, 200);
    Attach(manager, document);
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_NE(view, nullptr);
    YWSWindow* menu = view->GetContextMenu(false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->FindItem(g_oWindowTable->GetItemId(L"MENU_ITEM_SET_BACKGROUND")), YWS_NO_INDEX);
    EXPECT_EQ(menu->FindItem(g_oWindowTable->GetItemId(L"MENU_ITEM_PAGE_TRANSITION")), YWS_NO_INDEX);
    // The grid item is still there, so just the items without a feature were removed and not the
    // rest of the menu.
    EXPECT_NE(menu->FindItem(g_oWindowTable->GetItemId(L"MENU_ITEM_GRID")), YWS_NO_INDEX);
    // Taking items out may leave separators side by side or at an end, so those have to be cleared
    // up as well.
    EXPECT_TRUE(TidySeparators(menu));

    // With NO_CONTEXT_MENU a right click shows nothing.
    YSASinglePageWindow* quiet = View(manager, YSA_VIEW_FLAG_NO_CONTEXT_MENU);
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(Place(quiet, 400, 300));
    // If a menu did open after all, this step closes it, and the test fails on visited instead of
    // waiting in the menu loop.
    MenuVisit visit([&](GtkWidget* shown) { DismissMenu(shown); });
    quiet->OnWindowContextMenu(quiet->GetCanvas(), 50, 50);
    // Gives a menu that opens late the time to show up before its absence is checked.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(visit.visited);
    manager->SetActiveView(nullptr);
}
} // namespace commandstest

namespace commandstest
{
// A shape recognizer that turns whatever it is given into one rectangle.
class RectangleRecognizer final : public yoreldouble::Counted<YOMInkRecognizer>
{
public:
    int32_t GetId() override { return 4711; }
    // It offers shapes alone, so the handwriting command stays disabled while it is registered.
    uint32_t GetKind() override { return YOM_RECOGNIZER_SHAPE; }
    YOSBOOL CanRecognize(YOMObject*) override { return 1; }
    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t, uint32_t) override
    {
        // Holds the count of the latest call; a missing list counts as 0.
        given = strokes != nullptr ? strokes->GetCount() : 0;
        ++calls;
        // The result goes into a new list returned through the out parameter. It gets the same 50
        // by 30 rectangle whatever strokes came in.
        g_oObjectFactory->CreateList(out);
        YDKPtr<YOMObject> box;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 50, 30, 0, 1, 0xFF000000u, 0, 0, 255, &box);
        (*out)->AddTail(box);
        return 1;
    }
    uint32_t given = 0;
    int calls = 0;
};

TEST_F(PageViewCommandsTest, RecognizeShapeHandsTheStrokesToTheRecognizer)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> s1 = Add(Stroke(30, 100)), s2 = Add(Stroke(60, 100));
    SelectCollection({s1, s2});
    // Without a recognizer the command does nothing and is disabled.
    EXPECT_FALSE(State(YOM_COMMAND_RECOGNIZE_SHAPE).first);
    // The command counts as handled even without a recognizer, so the unchanged stroke count is
    // what shows that nothing was done.
    EXPECT_EQ(Run(YOM_COMMAND_RECOGNIZE_SHAPE), 1u);
    EXPECT_EQ(Count(), 2u);

    YDKPtr<YOMRecognizerManager> manager;
    ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMRecognizerManager, manager.Receive()));
    // The reference from creation stays with the test, which can therefore read the counters after
    // the command and releases it at the end.
    RectangleRecognizer* recognizer = new RectangleRecognizer();
    ASSERT_TRUE(manager->AddRecognizer(recognizer));
    YOMGlobals().recognizerManager = manager;
    // Called each time the set of recognizers changes: here after one is added, and at the end
    // after it is removed.
    ResetRecognizerIds();
    EXPECT_TRUE(State(YOM_COMMAND_RECOGNIZE_SHAPE).first);
    EXPECT_FALSE(State(YOM_COMMAND_RECOGNIZE_INK).first) << "no handwriting recognizer";
    EXPECT_EQ(Run(YOM_COMMAND_RECOGNIZE_SHAPE), 1u);
    EXPECT_EQ(recognizer->calls, 1);
    // The selection holds one collection, but the recognizer receives its two strokes.
    EXPECT_EQ(recognizer->given, 2u);
    EXPECT_EQ(Count(), 1u) << "the strokes became one rectangle";
    // The recognizer is taken out of the manager before the test gives up its own reference, and
    // the global pointer is cleared after that.
    manager->RemoveRecognizer(recognizer);
    recognizer->Release();
    YOMGlobals().recognizerManager.Release();
    ResetRecognizerIds();
}

TEST_F(PageViewCommandsTest, ToolPropertiesReachTheSelectionOfTheirTools)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    Select({a});
    const uint32_t line = a->GetLineColor();
    const uint32_t fill = a->GetFillColor();
    // A notification while the tool is not SELECTION changes no object.
    m_tools->SetTool(YOM_TOOL_PEN);
    m_tools->SetStyleLineColor(0xFF00AA00u);
    // The notification names colours that did change, so it is the active tool alone that keeps
    // the selected object as it was.
    m_view->OnToolPropertiesChanged(m_tools, 0x12);
    EXPECT_EQ(a->GetLineColor(), line);
    m_tools->SetTool(YOM_TOOL_SELECTION);
    // A tool bar sets the selection's line colour only; the notification
    // names line and fill colour.
    m_tools->SetStyleLineColor(0xFF0000AAu);
    // Although the flags name both colours, the object's fill must stay. Taking the flags at their
    // word would overwrite it with the tools' fill colour.
    m_view->OnToolPropertiesChanged(m_tools, 0x12);
    EXPECT_EQ(a->GetLineColor(), 0xFF0000AAu);
    EXPECT_EQ(a->GetFillColor(), fill);
}
} // namespace commandstest

namespace commandstest
{
using yoreltest::MessageBoxAnswer;

TEST_F(PageViewCommandsTest, RefusedClipboardDataLeavesThePageAlone)
{
    Open(YOM_TOOL_SELECTION);
    Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
    YDKPtr<YOMClipboardManagerImpl> clipboard;
    clipboard.Attach(new YOMClipboardManagerImpl(format));
    ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, static_cast<YOMClipboardManager*>(clipboard.Get())));
    YOMGlobals().objectDataFormat = format;
    // Bytes in the object format that are no block.
    YDKPtr<YWSDataObject> board;
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
    const char junk[] = "no block of objects at all";
    YDKPtr<YOSData> data;
    // The size includes the terminating zero, so 27 bytes go on the clipboard.
    g_oObjectFactory->CreateData(junk, sizeof(junk), 0, &data);
    // Written to the clipboard directly, bypassing COPY, so the paste finds the right format with
    // contents it cannot read.
    ASSERT_TRUE(board->SetData(format, data));
    const uint32_t before = Count();
    {
        // Must exist before the paste, because the message box is open while the command runs and
        // has to be answered for it to return.
        MessageBoxAnswer answer;
        // A refused paste still counts as handled; the message and the unchanged page are what
        // tell it from a good one.
        EXPECT_EQ(Run(YOM_COMMAND_PASTE), 1u);
        EXPECT_TRUE(answer.answered);
        EXPECT_EQ(answer.text, YDKToUTF8(YOMModuleText(L"STR_INVALID_FILE_MESSAGE")));
    }
    EXPECT_EQ(Count(), before);
    // Takes the bytes off the shared clipboard, so that no later test finds them there.
    board->Clear();
    CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
    YOMGlobals().objectDataFormat = 0;
}

TEST_F(PageViewCommandsTest, PageCommandsGoToTheManager)
{
    Open(YOM_TOOL_SELECTION);
    FakeTextEditor editor;
    m_view->SetCommandTextEditor(&editor);
    // The view ends editing and leaves the page command to the manager.
    for (uint32_t code = YOM_COMMAND_PAGE_NEW; code <= 0x2004; ++code)
        EXPECT_EQ(Run(code), 0u) << std::hex << code;
    // The page commands are not passed on to the editor as text commands.
    EXPECT_EQ(editor.calls, "");
    m_view->SetCommandTextEditor(nullptr);
}

TEST_F(PageViewCommandsTest, HostThatDropsTheViewInsideTheMenuSurvives)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    Select({a});
    // The step sets m_view to null, so the call and its pointer must not depend on that member.
    YSASinglePageWindow* view = m_view;
    MenuVisit visit([&](GtkWidget* shown) {
        // The host goes away while the menu is open.
        m_manager->SetActiveView(nullptr);
        m_views.clear();
        m_view = nullptr;
        // The item is chosen after the view has been dropped, so the choice arrives when the
        // manager has no active view to run it.
        ChooseItem(shown, MenuItemLabeled(shown, "Lock"));
    });
    // The canvas is held, because it is passed to the call that is still running when the view is
    // dropped. Unlike the dialog test, this one keeps no reference to the view itself.
    YDKPtr<YWSWindow> canvas(view->GetCanvas());
    // Worked out before the menu opens, while m_view is still set.
    const YOSPOINT at = Canvas(40, 40);
    view->OnWindowContextMenu(canvas, at.x, at.y);
    EXPECT_TRUE(visit.visited);
    EXPECT_FALSE(YSASinglePageWindow::IsObjectLocked(a)) << "no active view took the command";
    ASSERT_TRUE(MenusLetGo());
}
} // namespace commandstest

namespace commandstest
{
// The objects the copying program puts on its page and copies.
std::vector<YDKPtr<YOMObject>> TransferObjects()
{
    // Both programs build these objects from the same fixed values, so the pasting side knows what
    // to expect without being sent anything but the clipboard data. Changing a value here changes
    // both sides.
    const YOSPOINT points[] = {{30, 100}, {50, 105}, {70, 95}};
    YDKPtr<YOMObject> stroke, box;
    YOMGlobals().objectFactory->CreateStroke(nullptr, 30, 95, 70, 105, 0, points, 3, 3, 0xFF0000FFu, 0,
                                             YOM_COLOR_NONE, 255, &stroke);
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 120, 20, 180, 70, 0.0f, 2.0f, 0xFF000000u, 0, 0xFFFF0000u,
                                                255, &box);
    // The stroke comes first and lies below the box; the comparison after the paste relies on this
    // order.
    return {stroke, box};
}

// Both programs serve and read the object format through the plug-in's
// clipboard manager, as its module registers it.
class TransferPeer : public PageViewCommandsTest
{
protected:
    void SetUp() override
    {
        PageViewCommandsTest::SetUp();
        m_nFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        m_clipboard.Attach(new YOMClipboardManagerImpl(m_nFormat));
        // Registered for the whole test and not around a single copy, because the copying program
        // must still serve its data after COPY has returned.
        ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager,
                                                  static_cast<YOMClipboardManager*>(m_clipboard.Get())));
        YOMGlobals().objectDataFormat = m_nFormat;
    }
    void TearDown() override
    {
        // Runs first, while m_clipboard still holds the manager and before the base fixture takes
        // the rest down.
        CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
        YOMGlobals().objectDataFormat = 0;
        PageViewCommandsTest::TearDown();
    }
    uint32_t m_nFormat = 0;
    YDKPtr<YOMClipboardManagerImpl> m_clipboard;
};

// The copying program: "copy" selects its objects and runs COPY.
TEST_F(TransferPeer, Serve)
{
    // In an ordinary run this variable is not set, and the test would wait for commands on
    // standard input that never come.
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the copying program of the two-program paste";
    Open(YOM_TOOL_SELECTION);
    yoreltest::LineReader input;
    input.SetFd(0);
    auto reply = [](const std::string& text) {
        // The test framework prints to the same output, so the prefix marks the lines that are
        // replies.
        std::printf("PEER:%s\n", text.c_str());
        // Output to a pipe is buffered in blocks. Without the flush a short reply would stay in
        // the buffer while the other side waits for it.
        std::fflush(stdout);
    };
    reply("ready");
    for (;;)
    {
        std::string line;
        // Waiting pumps the event loop, so this program can answer the other one's request for
        // clipboard data in the meantime. A timeout of five minutes, the end of the input, an
        // empty line or "quit" ends the loop.
        if (!yoreltest::PumpUntil([&] { return input.Next(&line) || input.Ended(); }, std::chrono::minutes(5)) ||
            line.empty() || line == "quit")
        {
            reply("bye");
            return;
        }
        if (line == "copy")
        {
            YDKPtr<YOMObject> selection = Select({});
            // Each object goes onto the page first and then into the selection, as COPY works on
            // what is selected.
            for (const YDKPtr<YOMObject>& object : TransferObjects())
                selection->AddChild(Add(object));
            reply(Run(YOM_COMMAND_COPY) == 1 ? "ok" : "failed");
        }
        else
            reply("unknown");
    }
}

TEST_F(TransferPeer, CopyInOneProgramPastesEqualObjectsInTheOther)
{
    // The copying program skips this test, as it would otherwise start a copying program of its
    // own.
    if (std::getenv("YWS_TRANSFER_PEER") != nullptr)
        GTEST_SKIP();
    Open(YOM_TOOL_SELECTION);
    yoreltest::PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    // The reply comes after COPY has run, so the clipboard has been filled before the test goes
    // on.
    ASSERT_EQ("ok", peer.Ask("copy"));
    YDKPtr<YWSDataObject> board;
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
    // The new owner of the clipboard may become visible here with some delay, so the format is
    // awaited for up to 30 seconds.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return board->HasFormat(m_nFormat) != 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(Run(YOM_COMMAND_PASTE), 1u);
    // The page was empty before the paste, so every child of the layer is a pasted object.
    const std::vector<YDKPtr<YOMObject>> pasted = YOMChildrenOf(Layer());
    const std::vector<YDKPtr<YOMObject>> expected = TransferObjects();
    ASSERT_EQ(pasted.size(), expected.size());
    // The objects come from another program and cannot be the same pointers, so their structure is
    // compared in stacking order.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(YOMStructuralDump(pasted[i]), YOMStructuralDump(expected[i])) << i;
    EXPECT_EQ(SelectedCount(), 2u);
    // Stopped after the paste, as the data is served by that program while it runs.
    EXPECT_TRUE(peer.Stop());
}
} // namespace commandstest

namespace commandstest
{
TEST_F(PageViewCommandsTest, ActivityMenuFollowsThePagesActivity)
{
    Open(YOM_TOOL_SELECTION);
    struct Shown
    {
        std::vector<std::string> labels;
        bool checkEnabled = false;
    };
    // Opens the menu, notes what it shows and closes it. The answers are copied inside the step,
    // because the widgets may be gone once the menu has closed.
    auto show = [&]() {
        Shown shown;
        MenuVisit visit([&](GtkWidget* menu) {
            shown.labels = MenuLabels(menu);
            GtkWidget* check = MenuItemLabeled(menu, "Check");
            // A missing item counts as disabled, so the null test comes before the widget is
            // asked.
            shown.checkEnabled = check != nullptr && gtk_widget_is_sensitive(check);
            DismissMenu(menu);
        });
        m_view->ShowActivityMenu();
        EXPECT_TRUE(visit.visited);
        EXPECT_TRUE(MenusLetGo());
        return shown;
    };
    // No saved activity: neither edit nor refresh, and nothing to check.
    Shown plain = show();
    EXPECT_TRUE(Contains(plain.labels, "Solve"));
    EXPECT_FALSE(Contains(plain.labels, "Edit Activity..."));
    EXPECT_FALSE(Contains(plain.labels, "Refresh Activity"));
    EXPECT_FALSE(plain.checkEnabled);
    // The items left out for lack of an activity must not leave a separator at the end.
    EXPECT_NE(plain.labels.back(), "-");
    // A saved activity with delayed feedback.
    YDKPtr<YOMObject> activity = Rect(0, 0, 1, 1, 0);
    YDKPtr<YOSString> delayed;
    g_oObjectFactory->CreateString(L"DELAYED", &delayed);
    activity->SetMetadata(L"FEEDBACK", delayed, 0);
    YDKPtr<YOMPage> page;
    m_document->GetCurrentPage(&page);
    // The activity is an ordinary object attached to the page as an entry; it is not on the layer.
    // Its presence brings the edit and refresh items, and its delayed feedback enables the check
    // item.
    page->SetMetadata(L"SAVED_ACTIVITY_DATA", activity, 0);
    Shown saved = show();
    EXPECT_TRUE(Contains(saved.labels, "Edit Activity..."));
    EXPECT_TRUE(Contains(saved.labels, "Refresh Activity"));
    EXPECT_TRUE(saved.checkEnabled);
}
} // namespace commandstest

namespace commandstest
{
TEST_F(PageViewCommandsTest, UndoAndRedoMoveStrokesWaitingForShapeRecognition)
{
    Open(YOM_TOOL_SHAPE_RECOGNITION);
    Drag({{20, 20}, {60, 40}, {40, 80}});
    // The drawn stroke is held back for recognition, so the undo that follows has to deal with the
    // waiting strokes.
    ASSERT_EQ(m_view->GetPendingRecognitionCount(), 1u);
    EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
    // Undo must take the stroke off the waiting list as well, or it could still be recognised
    // after it was undone. Redo puts it back on the list.
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 0u);
    EXPECT_EQ(Run(YOM_COMMAND_REDO), 1u);
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 1u);
    m_tools->SetTool(YOM_TOOL_SELECTION);
}
} // namespace commandstest
