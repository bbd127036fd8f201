// The object properties panel on the real window system, graphics and object
// model of the test's X server, in a strip window beside a page view of the
// same document manager (as the notebook's tab view holds it): what it shows
// for lines, boxes, groups and selections of one, following the page view's
// clicks and drags, OK as one undo step, the refusals with their message
// boxes, and a kept screenshot.
#include <cmath>
#include <string>
#include <vector>

#include "PageDialogTestSupport.h"
#include "PageViewFixture.h"
#include "YOMPageObjects.h"
#include "YSAObjectPropertiesWindow.h"
#include "dialogs/YSAPageDialogBase.h"

namespace
{
using namespace pageviewtest;

// The German program (PROPERTIES_LANG) runs its own cases: the locale is
// fixed for a core's life.
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, PROPERTIES_LANG));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// The screenshot case masks off the top byte before it compares this with a screen pixel, so the
// value it looks for is 0x3573D7.
constexpr uint32_t kStripColor = 0xFF3573D7;

// The strip the panel sits in paints itself blue, as the tab view does: the
// panel must cover it with its own background.
class Strip final : public YDKWindow<YWSWindow>
{
public:
    // A constructor cannot return a failure, so the window may be null afterwards. SetUp therefore
    // checks Window() before it uses the strip as a parent.
    explicit Strip(YWSWindow* host)
    {
        g_oWindowFactory->CreateWindow(L"TAB_VIEW_WINDOW", 500, 0, 300, 375, 0, 0, host, &m_pWindow);
        if (m_pWindow != nullptr)
            m_pWindow->AddCallback(m_pListener);
    }
    ~Strip() override
    {
        if (m_pWindow == nullptr)
            return;
        // The callback goes first, so that destroying the window cannot call back into a strip
        // that is already being torn down. The reference held since CreateWindow is dropped last,
        // because Destroy still needs the window.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    YWSWindow* Window() const { return m_pWindow; }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override
    {
        // Fills the whole 300 by 375 window whatever part was asked for. The panel is placed at
        // (3, 19) with a size of 294 by 300, so blue stays visible 3 wide at each side, 19 high
        // above it and 56 high below it.
        graphics->FillRectangle(0, 0, 300, 375, kStripColor);
    }
};

// What the panel displays, as the user would read it. The tables of expected results fill this by
// position, so the order of the fields matters to them.
struct Shown
{
    std::vector<std::string> labels;
    std::vector<std::string> values;
    std::string name;
    // Kept apart from the other fields' state because a line shows a rotation that cannot be
    // edited while its other fields are enabled.
    bool rotationEnabled;
};

class ObjectPropertiesTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        // The globals are kept before the canvas view's archive is bound, so that TearDown can put
        // back what was there and the next test does not inherit this one's tables.
        m_savedResource = g_oResource;
        m_savedStrings = g_oStringTable;
        m_savedTable = g_oWindowTable;
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        Open(YOM_TOOL_SELECTION);
        // Wide enough for the strip beside the page view: it starts at 500 and is 300 wide, so it
        // ends at 800, and its height of 375 fits into 450.
        m_host->SetSize(820, 450);
        m_strip = std::make_unique<Strip>(m_host);
        ASSERT_NE(m_strip->Window(), nullptr);
        YDKPtr<YOSInterface> made;
        // Made through the factory, as a host would make it, which hands out a plain interface.
        // The view is then asked for from that, and the cast to the panel's class after it is
        // unchecked: it relies on this factory method making exactly that class.
        ASSERT_TRUE(m_factory->CreateObjectPropertiesView(m_manager, m_strip->Window(), &made));
        ASSERT_TRUE(made.QueryInterface(m_panelView));
        m_panel = static_cast<YSAObjectPropertiesWindow*>(m_panelView.Get());
        YDKPtr<YWSWindow> window;
        ASSERT_TRUE(m_panel->GetWindow(&window));
        window->SetBounds(3, 19, 294, 300);
        // Sizes and the top-level window settle only while the event loop runs. The tests type and
        // press through Top(), so nothing may start before the panel has a client area and that
        // window can be found.
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            window->GetClientSize(&w, &h);
            return w > 0 && h > 0 && Top() != nullptr;
        }));
    }
    void TearDown() override
    {
        // Goes down in the reverse order of SetUp: the bare pointer before the reference that
        // keeps it valid, the panel before the strip that is its parent, the strip before the
        // fixture's host. The globals are put back once the panel and the strip have been let go.
        m_panel = nullptr;
        m_panelView.Release();
        m_strip.reset();
        g_oResource = m_savedResource;
        g_oStringTable = m_savedStrings;
        g_oWindowTable = m_savedTable;
        PageViewInputTest::TearDown();
    }

    static GtkWindow* Top() { return yoreltest::TopLevelTitled("Notebook"); }
    YWSWindow* Control(const wchar_t* name) const { return m_panel->GetPanelControl(name); }
    // A missing control, a failed query and a null string all read as the empty string. An
    // expected "" therefore does not prove that the control exists; the cases that expect real
    // text do.
    static std::string TextOf(YWSWindow* window)
    {
        YDKPtr<YOSString> text;
        if (window == nullptr || !window->GetText(&text) || text.IsNull())
            return std::string();
        return YDKToUTF8(text->GetBuffer());
    }
    // Reads the controls afresh at each call, so a result is a snapshot that later edits do not
    // alter. Labels come as X, Y, width, height; values in the same order with the rotation as the
    // fifth.
    Shown Read() const
    {
        Shown shown;
        for (const wchar_t* name : {L"TEXT_X", L"TEXT_Y", L"TEXT_WIDTH", L"TEXT_HEIGHT"})
            shown.labels.push_back(TextOf(Control(name)));
        for (const wchar_t* name : {L"EDIT_LOCATION_X", L"EDIT_LOCATION_Y", L"EDIT_LOCATION_WIDTH",
                                    L"EDIT_LOCATION_HEIGHT", L"EDIT_ROTATION"})
            shown.values.push_back(TextOf(Control(name)));
        shown.name = TextOf(Control(L"EDIT_NAME"));
        shown.rotationEnabled = Control(L"EDIT_ROTATION")->IsEnabled() != 0;
        return shown;
    }
    // The name and X stand for the whole set. The rotation is left out on purpose, since it is
    // disabled for a line even while the others can be edited.
    bool FieldsEnabled() const
    {
        return Control(L"EDIT_NAME")->IsEnabled() && Control(L"EDIT_LOCATION_X")->IsEnabled();
    }
    bool OkEnabled() const { return Control(L"BUTTON_OK")->IsEnabled() != 0; }
    // Typed as the user types it: the edit's change reaches the panel.
    void Type(const wchar_t* field, const std::string& text)
    {
        // A fatal assertion leaves only this helper, not the test that called it, so the test runs
        // on after a failed edit and may report further failures that follow from it.
        ASSERT_TRUE(pagedialogs::Type(Top(), Control(field), text)) << YDKToUTF8(field);
    }
    // Types into the first fields only, as many as there are values, and leaves the rest as shown:
    // {"1", "12abc"} changes X and Y and keeps width, height and rotation. No more than five
    // values may be passed.
    void TypeBox(const std::vector<std::string>& values)
    {
        const wchar_t* fields[] = {L"EDIT_LOCATION_X", L"EDIT_LOCATION_Y", L"EDIT_LOCATION_WIDTH",
                                   L"EDIT_LOCATION_HEIGHT", L"EDIT_ROTATION"};
        for (size_t i = 0; i < values.size(); ++i)
            Type(fields[i], values[i]);
    }
    static void PressOk() { ASSERT_TRUE(pagedialogs::Press(Top(), "OK")); }
    // OK with a message box expected: its text.
    static std::string PressOkRefused()
    {
        // Stays empty if the step that answers the box never runs, so a comparison with the
        // expected message then fails.
        std::string answer;
        pagedialogs::Script script;
        // The box runs a nested loop, so the press does not return until it is answered. The
        // answer has to be scripted beforehand and given from inside that loop; code after the
        // press would come too late.
        script.Then("the message box", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                    [&] { answer = pagedialogs::AnswerMessageBox(); });
        script.Run([] {
            pagedialogs::Press(Top(), "OK");
            return 0u;
        });
        return answer;
    }
    static std::string Text(const wchar_t* key) { return YDKToUTF8(YSAModuleText(key).c_str()); }

    YDKPtr<YOMObject> Add(YOMObject* object, YOMObject* layer = nullptr)
    {
        (layer != nullptr ? layer : Layer().Get())->AddChild(object);
        return YDKPtr<YOMObject>(object);
    }
    // A selection of the mouse in the page view holding the objects.
    YDKPtr<YOMObject> Select(std::initializer_list<YOMObject*> objects)
    {
        m_view->GetCommandToolsUid(m_view->GetInputId(YWS_INPUT_INFO_MOUSE));
        YDKPtr<YOMObject> selection;
        // A non-fatal check, because the fatal ones return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(m_view->GetFreeSelection(&selection));
        // Attached while still empty, so that each object added below is a change of a selection
        // in use and reaches the panel through the manager, with no call of ShowObject by the
        // test.
        m_view->AttachInputToSelection(YSA_INPUT_MOUSE, selection);
        for (YOMObject* object : objects)
            selection->AddChild(object);
        return selection;
    }
    static YDKPtr<YOMObject> Line(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> line;
        YOMGlobals().objectFactory->CreateLine(nullptr, x1, y1, x2, y2, 2, 0xFF000000u, 0, 0, 255, &line);
        return line;
    }
    // The corners are those of the box before it is turned. (10, 20) to (110, 70) at 30 degrees is
    // still shown as X 10, Y 20, width 100 and height 50, with the 30 only in the rotation.
    static YDKPtr<YOMObject> Turned(float x1, float y1, float x2, float y2, float angle)
    {
        YDKPtr<YOMObject> rect;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, x1, y1, x2, y2, angle, 2, 0xFF000000u, 0, 0xFF00FF00u,
                                                   255, &rect);
        return rect;
    }
    static YDKPtr<YOMObject> Group(float angle, std::initializer_list<YOSInterface*> members)
    {
        YDKPtr<YOMObject> group;
        YOMGlobals().objectFactory->CreateContainer(nullptr, List(members), &group);
        if (angle != 0)
        {
            // Turned as a whole, its members with it.
            YOSPOINT a{}, b{};
            group->GetRect(&a, &b, nullptr);
            // The same corners with a new angle, so the group turns in place and keeps its size.
            group->SetRect(a.x, a.y, b.x, b.y, angle);
        }
        return group;
    }
    static void Name(YOMObject* object, const wchar_t* name)
    {
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(name, &text);
        object->SetMetadata(L"OBJECT_NAME", text, 0);
    }
    // The two markers keep different states apart: no name stored, and a value that is not text. A
    // stored but empty name comes back as "", so a test expecting "(none)" proves that the name
    // was removed and not merely emptied.
    static std::wstring NameOf(YOMObject* object)
    {
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(L"OBJECT_NAME", &value) || value.IsNull())
            return L"(none)";
        YDKPtr<YOSString> text;
        value.QueryInterface(text);
        return text.IsNull() ? L"(not text)" : text->GetBuffer();
    }
    // Two corners and the angle in the object's own coordinates, unlike the panel, which shows a
    // width and a height. A member of a group gives values relative to the group here; PageBoxOf
    // gives those on the page.
    static std::vector<float> BoxOf(YOMObject* object)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetRect(&a, &b, &angle);
        return {a.x, a.y, b.x, b.y, angle};
    }
    // The member's box on the page.
    static std::vector<float> PageBoxOf(YOMObject* group, YOMObject* member)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        group->GetChildBounds(member->GetId(), &a, &b, &angle);
        return {a.x, a.y, b.x, b.y, angle};
    }
    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
    {
        // Fatal, because the loop indexes both lists by the length of the first.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        // The panel shows three decimals, so each number read back may be off by 0.0005, and a
        // right or bottom edge adds two of them. The tolerance leaves room for that and for float
        // arithmetic.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 0.002) << what << " value " << i;
    }

    std::unique_ptr<Strip> m_strip;
    YDKPtr<YOMView> m_panelView;
    // Borrowed: m_panelView holds the reference, so this is valid only as long as that is set.
    YSAObjectPropertiesWindow* m_panel = nullptr;
    YDKPtr<YOSResource> m_savedResource;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YWSWindowTable> m_savedTable;
};

const std::vector<std::string> kBoxLabels = {"X:", "Y:", "Width:", "Height:"};
const std::vector<std::string> kPointLabels = {"X1:", "Y1:", "X2:", "Y2:"};

#if PROPERTIES_ALL
TEST_F(ObjectPropertiesTest, TheFactoryMakesAViewOfTheManagerThatAnswersNeutrally)
{
    yoreltest::ExpectInterfaceContract(m_panelView, {IID_YOMView});
    YDKPtr<YWSWindow> window, parent;
    ASSERT_TRUE(m_panelView->GetWindow(&window));
    ASSERT_TRUE(window->GetParent(&parent));
    EXPECT_EQ(parent.Get(), m_strip->Window());
    YDKPtr<YOMDocumentManager> manager;
    ASSERT_TRUE(m_panelView->GetDocumentManager(&manager));
    EXPECT_EQ(manager.Get(), m_manager.Get());
    // The selection query answers true and hands out nothing.
    YOMObject* selection = reinterpret_cast<YOMObject*>(0x1);
    // The pointer starts as a non-null value that is never followed, so finding null afterwards
    // proves that the call wrote to it.
    EXPECT_TRUE(m_panelView->GetSelectedObjects(&selection));
    EXPECT_EQ(selection, nullptr);
    YOM_COMMAND_STATE state{};
    state.code = YOM_COMMAND_COPY;
    EXPECT_FALSE(m_panelView->GetCommandState(&state));
    EXPECT_EQ(m_panelView->ExecuteCommand(YOM_COMMAND_COPY, nullptr), 0u);
    EXPECT_EQ(m_panelView->GetCommandSupport(0), 0u);

    // Before any object: empty and disabled.
    EXPECT_EQ(Read().values, std::vector<std::string>(5, ""));
    EXPECT_FALSE(FieldsEnabled());
    EXPECT_FALSE(OkEnabled());

    // Without a document the panel hears no window events: typing enables
    // nothing until the document is back.
    YDKPtr<YOMObject> box = Add(Rect(10, 20, 110, 70, 0xFF00FF00u));
    m_panelView->SetDocument(nullptr);
    m_panel->ShowObject(box);
    Type(L"EDIT_LOCATION_X", "12");
    EXPECT_FALSE(OkEnabled());
    m_panelView->SetDocument(m_document);
    // Shown again so that the next edit starts from a freshly filled panel with OK disabled. What
    // enables OK is then the edit alone, heard again now that a document is set.
    m_panel->ShowObject(box);
    Type(L"EDIT_LOCATION_X", "13");
    EXPECT_TRUE(OkEnabled());
}

TEST_F(ObjectPropertiesTest, ShowsWhatTheSelectionComesDownTo)
{
    YDKPtr<YOMObject> line = Add(Line(10, 20, 110, 70));
    YDKPtr<YOMObject> turned = Add(Turned(10, 20, 110, 70, 30));
    Name(turned, L"Turned");
    YDKPtr<YOMObject> member = Turned(40, 50, 90, 80, 0);
    YDKPtr<YOMObject> group = Add(Group(0, {member.Get()}));
    // The rectangles are temporaries that live until the end of this statement, which is long
    // enough for the group to be built from their bare pointers.
    YDKPtr<YOMObject> pair = Add(Group(0, {Rect(0, 0, 10, 10, 0).Get(), Rect(20, 20, 30, 30, 0).Get()}));
    // Starts empty; the cases below fill and clear this one selection and never call the panel for
    // the object they test.
    YDKPtr<YOMObject> selection = Select({});
    struct Case
    {
        const char* what;
        YOMObject* selected;
        YOMObject* current;
        Shown shown;
    };
    const Case cases[] = {
        {"a line shows its end points, rotation disabled", line, line,
         {kPointLabels, {"10.000", "20.000", "110.000", "70.000", "0.000"}, "", false}},
        {"any other object its box", turned, turned,
         {kBoxLabels, {"10.000", "20.000", "100.000", "50.000", "30.000"}, "Turned", true}},
        // The member keeps its corners relative to the group: shown on the page.
        {"a group of one shows its member", group, member,
         {kBoxLabels, {"40.000", "50.000", "50.000", "30.000", "0.000"}, "", true}},
        {"an unnamed object after a named one shows no name", line, line,
         {kPointLabels, {"10.000", "20.000", "110.000", "70.000", "0.000"}, "", false}},
    };
    for (const Case& c : cases)
    {
        selection->RemoveAllChildren();
        // Puts a named object with an editable rotation into the panel before each case, so that a
        // name or an enabled rotation left over from it would show up in the cases that expect
        // neither.
        m_panel->ShowObject(turned);
        selection->AddChild(c.selected);
        const Shown shown = Read();
        EXPECT_EQ(m_panel->GetCurrentObject(), c.current) << c.what;
        EXPECT_EQ(shown.labels, c.shown.labels) << c.what;
        EXPECT_EQ(shown.values, c.shown.values) << c.what;
        EXPECT_EQ(shown.name, c.shown.name) << c.what;
        EXPECT_EQ(shown.rotationEnabled, c.shown.rotationEnabled) << c.what;
        EXPECT_TRUE(FieldsEnabled()) << c.what;
        EXPECT_FALSE(OkEnabled()) << c.what;
    }

    // A group of two, and a selection of two, clear and disable the fields
    // and keep the object last shown.
    for (const std::vector<YOMObject*>& members : {std::vector<YOMObject*>{pair}, {line, turned}})
    {
        selection->RemoveAllChildren();
        // Makes the line the object last shown in both rounds, so the check at the end has a known
        // answer. For the group of two nothing else would have set it.
        selection->AddChild(line);
        selection->RemoveAllChildren();
        for (YOMObject* object : members)
            selection->AddChild(object);
        EXPECT_EQ(Read().values, std::vector<std::string>(5, ""));
        EXPECT_EQ(Read().name, "");
        EXPECT_FALSE(FieldsEnabled());
        EXPECT_FALSE(OkEnabled());
        EXPECT_EQ(m_panel->GetCurrentObject(), line.Get());
    }
}

TEST_F(ObjectPropertiesTest, FollowsClicksAndDragsInThePageView)
{
    YDKPtr<YOMObject> box = Add(Rect(50, 50, 100, 90, 0xFF00FF00u));
    Flush(m_view);
    // A single point is a click without movement. (75, 70) lies inside the box, which spans 50 to
    // 100 across and 50 to 90 down.
    Drag({{75, 70}});
    EXPECT_EQ(m_panel->GetCurrentObject(), box.Get());
    EXPECT_EQ(Read().values, (std::vector<std::string>{"50.000", "50.000", "50.000", "40.000", "0.000"}));
    // Dragged by (30, 10): the panel shows where it went.
    Drag({{75, 70}, {90, 75}, {105, 80}});
    EXPECT_EQ(Read().values, (std::vector<std::string>{"80.000", "60.000", "50.000", "40.000", "0.000"}));
    // A click on the empty page clears the selection and the panel.
    Drag({{250, 180}});
    EXPECT_FALSE(FieldsEnabled());
    EXPECT_EQ(Read().values, std::vector<std::string>(5, ""));
}

TEST_F(ObjectPropertiesTest, OkAppliesNameAndGeometryAsOneUndoStep)
{
    YDKPtr<YOMObject> box = Add(Rect(10, 20, 110, 70, 0xFF00FF00u));
    Name(box, L"Old");
    YDKPtr<YOMObject> selection = Select({box});
    ASSERT_EQ(Read().name, "Old");

    // The name enables OK only once it differs; any geometry edit at once.
    Type(L"EDIT_NAME", "Old");
    EXPECT_FALSE(OkEnabled());
    Type(L"EDIT_NAME", " \tBox  ");
    EXPECT_TRUE(OkEnabled());
    // The fields hold a position and a size, the model two corners: 15 + 120.5 gives the right
    // edge 135.5 and -5 + 40 the bottom edge 35.
    TypeBox({"15", "-5", "120.5", "40", "45"});
    PressOk();
    ExpectNear(BoxOf(box), {15, -5, 135.5f, 35, 45}, "applied");
    EXPECT_EQ(NameOf(box), L"Box") << "the blanks around it are not kept";
    EXPECT_FALSE(OkEnabled());
    // Typed as "15" and read back as "15.000": after OK the panel shows the object again in its
    // own format instead of leaving the typed text.
    EXPECT_EQ(Read().values, (std::vector<std::string>{"15.000", "-5.000", "120.500", "40.000", "45.000"}));
    EXPECT_EQ(Read().name, "Box");

    // One undo step takes back both, and leaves the object on the page.
    ASSERT_TRUE(m_document->Undo());
    ExpectNear(BoxOf(box), {10, 20, 110, 70, 0}, "undone");
    EXPECT_EQ(NameOf(box), L"Old");
    EXPECT_EQ(Layer()->IndexOfChild(box), 0);
    ASSERT_TRUE(m_document->Redo());
    ExpectNear(BoxOf(box), {15, -5, 135.5f, 35, 45}, "redone");
    EXPECT_EQ(NameOf(box), L"Box");

    // Blanks only, or nothing, remove the name; 256 characters are taken.
    for (const std::string& name : {std::string("   "), std::string(), std::string(256, 'n')})
    {
        // Named anew in each round, so that a missing name afterwards is the work of OK and not
        // left from the round before. The panel then has to be shown the object again to start
        // from that name.
        Name(box, L"Named");
        m_panel->ShowObject(box);
        Type(L"EDIT_NAME", name);
        // The redo left the box at X 15, so this moves nothing, but as a geometry edit it enables
        // OK whatever the name is.
        Type(L"EDIT_LOCATION_X", "15");
        PressOk();
        EXPECT_EQ(NameOf(box), name.size() == 256 ? std::wstring(256, L'n') : L"(none)") << name.size();
    }

    // A line's end points move; its angle cannot be edited.
    YDKPtr<YOMObject> line = Add(Line(10, 20, 110, 70));
    selection->RemoveAllChildren();
    selection->AddChild(line);
    // For a line the third and fourth fields are the second end point, not a size, so 50 and 60
    // arrive unchanged as its corner. No fifth value is typed, as the rotation is disabled.
    TypeBox({"0", "0", "50", "60"});
    PressOk();
    ExpectNear(BoxOf(line), {0, 0, 50, 60, 0}, "line");
}

TEST_F(ObjectPropertiesTest, AMemberOfATurnedGroupMovesOnThePage)
{
    YDKPtr<YOMObject> member = Turned(40, 50, 90, 80, 10);
    YDKPtr<YOMObject> other = Rect(120, 50, 160, 90, 0);
    YDKPtr<YOMObject> inner = Group(0, {member.Get()});
    // Two levels of groups with the turn on the outer one: the member's page angle and position
    // depend on both, so converting through the inner group alone would give wrong values.
    YDKPtr<YOMObject> outer = Add(Group(90, {inner.Get(), other.Get()}));
    const std::vector<float> ownBefore = BoxOf(member);
    const std::vector<float> pageBefore = PageBoxOf(inner, member);
    m_panel->ShowObject(inner);
    ASSERT_EQ(m_panel->GetCurrentObject(), member.Get());
    const std::vector<std::string> shown = Read().values;
    EXPECT_NEAR(std::stod(shown[0]), pageBefore[0], 0.001);
    EXPECT_NEAR(std::stod(shown[4]), pageBefore[4], 0.001);

    // Applied as shown, the member stays where it was.
    Type(L"EDIT_LOCATION_X", shown[0] + "0");
    PressOk();
    ExpectNear(BoxOf(member), ownBefore, "unchanged");
    // Ten units to the right on the page, the same size and angle there.
    Type(L"EDIT_LOCATION_X", std::to_string(std::stod(shown[0]) + 10));
    PressOk();
    const std::vector<float> pageAfter = PageBoxOf(inner, member);
    // Both X values grow by 10, since the panel keeps the width when only the position is edited.
    // On a group turned by 90 degrees a shift applied in the group's own axes would change Y
    // instead.
    ExpectNear(pageAfter, {pageBefore[0] + 10, pageBefore[1], pageBefore[2] + 10, pageBefore[3], pageBefore[4]},
               "moved");
    EXPECT_EQ(outer->IndexOfChild(inner), 0);
}

TEST_F(ObjectPropertiesTest, RefusedInputShowsTheMessageBoxAndChangesNothing)
{
    // Two layers: names are unique over the page's layers and their objects.
    YDKPtr<YOMPage> page;
    m_document->GetCurrentPage(&page);
    YDKPtr<YOMObject> second;
    YOMGlobals().objectFactory->CreateLayer(nullptr, List({}), &second);
    page->AddChild(second);
    YDKPtr<YOMObject> box = Add(Rect(10, 20, 110, 70, 0xFF00FF00u));
    Name(box, L"Box");
    Name(Add(Rect(200, 20, 240, 60, 0)), L"Taken");
    Name(Add(Rect(200, 100, 240, 140, 0), second), L"Elsewhere");
    // A copy equal to the object in all but its id, name included.
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(box->Clone(&copy));
    // Not on the page yet. It carries the name "Box" too, so its presence would turn every other
    // case with that name into a duplicate.
    YDKPtr<YOMObject> twin = YOMAs<YOMObject>(copy);
    YDKPtr<YOMObject> selection = Select({box});

    const std::string duplicate = Text(L"STR_OBJECT_PROPERTIES_ERROR_MSG");
    const std::string tooLong = Text(L"STR_OBJECT_PROPERTIES_NAME_TOO_LONG");
    const std::string notANumber = Text(L"STR_OBJECT_PROPERTIES_NOT_A_NUMBER");
    struct Case
    {
        const char* what;
        std::string name;
        std::vector<std::string> box;
        std::string message;
        const wchar_t* focused;
    };
    // In the number cases the fields before the bad one hold valid numbers, so the focus shows
    // which field was refused. Forty nines are close to 1e40, beyond the largest float of about
    // 3.4e38, and so no usable number even though each character is a digit.
    const Case cases[] = {
        {"a name of the same layer, blanks around it", "  Taken ", {}, duplicate, L"EDIT_NAME"},
        {"a name of another layer", "Elsewhere", {}, duplicate, L"EDIT_NAME"},
        {"a name of its own copy", "Box", {"10"}, duplicate, L"EDIT_NAME"},
        {"257 characters", std::string(257, 'n'), {}, tooLong, L"EDIT_NAME"},
        {"letters", "Box", {"abc"}, notANumber, L"EDIT_LOCATION_X"},
        {"a number and more", "Box", {"1", "12abc"}, notANumber, L"EDIT_LOCATION_Y"},
        {"nothing", "Box", {"1", "2", ""}, notANumber, L"EDIT_LOCATION_WIDTH"},
        {"two signs", "Box", {"1", "2", "3", "--4"}, notANumber, L"EDIT_LOCATION_HEIGHT"},
        {"infinity", "Box", {"1", "2", "3", "4", "inf"}, notANumber, L"EDIT_ROTATION"},
        {"not a number", "Box", {"nan"}, notANumber, L"EDIT_LOCATION_X"},
        {"beyond any page", "Box", {std::string(40, '9')}, notANumber, L"EDIT_LOCATION_X"},
    };
    for (const Case& c : cases)
    {
        // The case is recognised by its description, so that text has to stay the same here and in
        // the table.
        const bool withTwin = std::string(c.what) == "a name of its own copy";
        if (withTwin)
            Layer()->AddChild(twin);
        // Fills the fields from the object again, which clears the refused input of the case
        // before.
        m_panel->ShowObject(box);
        // Taken after the twin is added and before anything is typed, so only a change made by OK
        // could alter it.
        const uint64_t changes = m_document->GetChangeCount();
        Type(L"EDIT_NAME", c.name);
        TypeBox(c.box);
        ASSERT_TRUE(OkEnabled()) << c.what;
        EXPECT_EQ(PressOkRefused(), c.message) << c.what;
        EXPECT_EQ(m_document->GetChangeCount(), changes) << c.what;
        ExpectNear(BoxOf(box), {10, 20, 110, 70, 0}, c.what);
        EXPECT_EQ(NameOf(box), L"Box") << c.what;
        // The user can mend the field and press OK again.
        EXPECT_TRUE(OkEnabled()) << c.what;
        EXPECT_TRUE(Control(c.focused)->HasFocus()) << c.what;
        if (withTwin)
            Layer()->RemoveChild(twin);
    }
}

TEST_F(ObjectPropertiesTest, AnObjectThatLeftTheDocumentIsNotChanged)
{
    YDKPtr<YOMObject> box = Add(Rect(10, 20, 110, 70, 0xFF00FF00u));
    // The test's own reference keeps the box alive, so the panel can still show it although it
    // belongs to no page any more.
    ASSERT_TRUE(Layer()->RemoveChild(box));
    m_panel->ShowObject(box);
    const uint64_t changes = m_document->GetChangeCount();
    Type(L"EDIT_LOCATION_X", "99");
    PressOk();
    ExpectNear(BoxOf(box), {10, 20, 110, 70, 0}, "detached");
    EXPECT_EQ(m_document->GetChangeCount(), changes);
    // The panel clears itself after such an OK instead of offering the detached object for further
    // edits.
    EXPECT_FALSE(FieldsEnabled());
}

TEST_F(ObjectPropertiesTest, ScreenshotOfThePanel)
{
    YDKPtr<YOMObject> box = Add(Turned(12.5f, 20, 162.25f, 95, 15));
    Name(box, L"Sun");
    Select({box});
    // The panel's border shows its own background over the strip's blue.
    int x = 0, y = 0;
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        gdk_window_process_all_updates();
        YOSPOINT origin{0, 0};
        if (!g_oWindowSystem->ClientToScreen(m_strip->Window(), &origin))
            return false;
        x = static_cast<int>(origin.x);
        y = static_cast<int>(origin.y);
        // The first point lies 2 inside the panel's corner at (3, 19), on its bare border; the
        // second lies outside the panel on the strip. Both must match, so the wait ends only when
        // panel and strip are both painted.
        return yoreltest::ScreenPixel(x + 5, y + 21) == (YSA_PROPERTIES_BACKGROUND & 0xFFFFFF) &&
               yoreltest::ScreenPixel(x + 1, y + 1) == (kStripColor & 0xFFFFFF);
    })) << std::hex << yoreltest::ScreenPixel(x + 5, y + 21) << " " << yoreltest::ScreenPixel(x + 1, y + 1);
    yoreltest::SaveScreen("object_properties_panel.png", x, y, 300, 375);
}
#else
using GermanObjectPropertiesTest = ObjectPropertiesTest;

// Labels in German, numbers with the decimal comma both ways; a point is
// no decimal mark there.
TEST_F(GermanObjectPropertiesTest, LabelsAndNumbersFollowTheLocale)
{
    YDKPtr<YOMObject> box = Add(Rect(10.5f, 20, 110, 70.25f, 0xFF00FF00u));
    Select({box});
    const Shown shown = Read();
    EXPECT_EQ(shown.labels, (std::vector<std::string>{"X:", "Y:", "Breite:", "H\u00f6he:"}));
    EXPECT_EQ(shown.values, (std::vector<std::string>{"10,500", "20,000", "99,500", "50,250", "0,000"}));
    // Width and height stay as shown, so the new corner follows from them: 12.25 + 99.5 is 111.75
    // and -3.5 + 50.25 is 46.75.
    TypeBox({"12,25", "-3,5"});
    PressOk();
    ExpectNear(BoxOf(box), {12.25f, -3.5f, 111.75f, 46.75f, 0}, "comma");
    Type(L"EDIT_LOCATION_X", "1.5");
    EXPECT_EQ(PressOkRefused(), Text(L"STR_OBJECT_PROPERTIES_NOT_A_NUMBER"));
    // The check before compares the box with the string table, which would also pass with English
    // text in both. This one pins the table itself to German.
    EXPECT_EQ(Text(L"STR_OBJECT_PROPERTIES_NOT_A_NUMBER"), "Geben Sie hier eine Zahl ein.");
    ExpectNear(BoxOf(box), {12.25f, -3.5f, 111.75f, 46.75f, 0}, "refused");
}
#endif
} // namespace
