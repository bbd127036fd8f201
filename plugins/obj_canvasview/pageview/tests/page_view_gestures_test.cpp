// Object gestures and features of the page view, driven by simulated
// mouse events, touch records and modifier keys sent to the canvas: click,
// toggle and add; drag, handles, rotation, the rubber band; locks and
// running animations; the trash can and drags out of the view; click and
// drag features (links through a recording opener, clones, sounds);
// multimedia players; two-finger object gestures and the long touch.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gdk/gdkkeysyms.h>

#include "OpenerTestSupport.h"
#include "FakeMultimedia.h"
#include "PageViewFixture.h"
#include "YOMPageObjects.h"
#include "YDKPlatform.h"
#include "YOMHyperlinks.h"
#include "yom/YOMFacets.h"
#include "yom/YOMInteraction.h"
#include "yms/YMSMultimedia.h"

namespace gesturestest
{
using namespace pageviewtest;

using fakemultimedia::FakeClip;
using fakemultimedia::FakeMultimediaFactory;
using fakemultimedia::FakePlayer;

using desktoptest::BoxAnswerer;
using desktoptest::MakeFolder;
using desktoptest::ReadFile;
using desktoptest::RecordingOpener;
using desktoptest::WriteFile;

// ---- the fixture

class PageViewGesturesTest : public PageViewInputTest
{
protected:
    // A message box nobody answers would stall the run.
    void SetUp() override
    {
        // Set up before the base fixture opens its window system and held as a member, so it
        // covers the base set-up, the case itself and the teardown. Three minutes is the limit for
        // one case.
        m_watchdog = std::make_unique<Watchdog>(std::chrono::minutes(3), "a gesture case");
        PageViewInputTest::SetUp();
    }
    void TearDown() override
    {
        // Has to come first: Key sends its events to the canvas of m_view, which the base teardown
        // may take away. A key whose release was not confirmed is still in m_held and gets another
        // release here, so that the next case does not start with Ctrl or Shift down.
        ReleaseKeys();
        // The flag decides, not m_keptFactory itself, because the factory kept may have been null
        // and a null must be put back too. The global outlives the case, so leaving the fake there
        // would hand it to the next one.
        if (m_savedFactory)
            g_oMultimediaFactory = m_keptFactory;
        PageViewInputTest::TearDown();
    }
    // Open with view flags of our own (the trash can).
    void OpenWith(uint32_t tool, uint32_t flags, YOMDocument* document = nullptr)
    {
        // The order matters: the manager needs the host, the view needs the manager with its
        // document attached, and the tools are taken once the view is placed and active. An ASSERT
        // that fails in here leaves this function alone and not the calling case, which then goes
        // on with what was set up so far.
        m_host = Host(600, 450);
        m_manager = Manager(m_host);
        // A document passed in replaces the default 300 x 200 one; the link cases use this for
        // their lesson of three pages.
        m_document = document != nullptr ? YDKPtr<YOMDocument>(document) : Document(300, 200);
        Attach(m_manager, m_document);
        m_view = View(m_manager, flags);
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(Place(m_view, 500, 375));
        m_manager->SetActiveView(m_view);
        ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &m_tools));
        m_tools->SetTool(tool);
        Flush(m_view);
    }
    YDKPtr<YOMObject> Add(YDKPtr<YOMObject> object)
    {
        // The object becomes the last child of the layer, which is the top of the z order. It is
        // handed back so that a case can create, insert and name an object in one expression.
        Layer()->AppendChild(object);
        return object;
    }
    // A stroke drawn with the pen.
    YDKPtr<YOMObject> Stroke(float x1, float y1, float x2, float y2)
    {
        // The tool in use is put back after the stroke, so a case that works with the selection
        // tool can call this at any point. The pen goes through the midpoint: Stroke(40, 40, 80,
        // 60) passes (60, 50).
        const uint32_t tool = m_tools->GetTool(nullptr);
        m_tools->SetTool(YOM_TOOL_PEN);
        Drag({{x1, y1}, {(x1 + x2) / 2, (y1 + y2) / 2}, {x2, y2}});
        m_tools->SetTool(tool);
        YDKPtr<YOMObject> stroke;
        // A stroke just drawn is the last child of the layer, so it is found by its position and
        // not by comparing the children before and after.
        Layer()->GetChild(Count() - 1, &stroke);
        return stroke;
    }
    void Move(float x, float y)
    {
        // Calls the view's handler directly with page coordinates turned into canvas ones, so the
        // point may lie far outside the window. It continues a Drag whose last argument was false,
        // which leaves the button down.
        const YOSPOINT p = Canvas(x, y);
        m_view->OnWindowMouseMove(m_view->GetCanvas(), YWS_BUTTON_LEFT, p.x, p.y, 1, -1, -1, 1, 0);
    }
    void Release(float x, float y)
    {
        // Ends a gesture that a Drag with a false last argument left open. The point should be the
        // one last moved to unless the case wants the release elsewhere.
        const YOSPOINT p = Canvas(x, y);
        m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_LEFT, p.x, p.y, 1, -1, -1, 1, 0);
    }
    // The ids of every selected object (stroke collections as theirs).
    std::vector<uint32_t> Selected()
    {
        std::vector<uint32_t> ids;
        YDKPtr<YOMObject> all;
        // A view that reports no selection reads the same as one with an empty selection: both
        // give an empty list.
        if (!m_view->GetSelectedObjects(&all))
            return ids;
        for (uint32_t i = 0; i < all->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            all->GetChild(i, &child);
            ids.push_back(child->GetId());
        }
        // Ids sorts in the same way, so comparing the two lists does not depend on the order in
        // which objects were selected. A stroke collection contributes its own id here, not those
        // of its strokes; the rubber band case therefore walks the collection itself.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<uint32_t> Ids(std::initializer_list<YOMObject*> objects)
    {
        std::vector<uint32_t> ids;
        for (YOMObject* object : objects)
            ids.push_back(object->GetId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static YOSRECT Box(YOMObject* object)
    {
        // The two corner points of the geometry as left, top, right and bottom, in page units. The
        // angle is not asked for; Angle reads it by passing null for the corners instead.
        YOSPOINT a{}, b{};
        object->GetGeometry(&a, &b, nullptr);
        return {a.x, a.y, b.x, b.y};
    }
    static float Angle(YOMObject* object)
    {
        // In degrees. The start value means that an object whose geometry cannot be read counts as
        // not turned.
        float angle = 0;
        object->GetGeometry(nullptr, nullptr, &angle);
        return angle;
    }
    static void SetText(YOMObject* object, const wchar_t* key, const wchar_t* text)
    {
        // Stores a string object, the kind used here for feature words, link targets and player
        // properties. Marks such as LOCKED and CLONE are one byte of data instead and go through
        // SetByte; the two are not interchangeable for the reader of a key.
        YDKPtr<YOSString> value;
        g_oObjectFactory->CreateString(text, &value);
        object->SetMetadata(key, value, 0);
    }
    static void SetByte(YOMObject* object, const wchar_t* key, uint8_t byte)
    {
        // One byte of binary data, the form in which the cases set LOCKED, CLONE and
        // FIXED_ASPECT_RATIO. CreateData gets the address of the parameter, which is valid for the
        // length of this call.
        YDKPtr<YOSData> value;
        g_oObjectFactory->CreateData(&byte, 1, 0, &value);
        object->SetMetadata(key, value, 0);
    }
    static std::wstring Text(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        YDKPtr<YOSString> text;
        // A missing key, a null value and a value that is no string all come back as an empty
        // text. The null test has to stand before QueryInterface, which is called through the
        // value. Use Has where a missing key must be told from an empty text.
        if (!object->GetMetadata(key, &value) || value.IsNull() ||
            !value->QueryInterface(IID_YOSString, text.Receive()))
            return L"";
        return text->GetBuffer();
    }
    static bool Has(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        // A key that is present with a null value counts as absent.
        return object->GetMetadata(key, &value) && !value.IsNull();
    }

    // Modifier keys as the desktop reports them: sent key events to the canvas.
    void Key(guint symbol, bool down, uint32_t code)
    {
        // Any point inside the canvas would do; (5, 5) lies near its corner. The event goes to the
        // GDK window found under that screen point, so another window covering the canvas there
        // would receive the key instead.
        YOSPOINT p = {5, 5};
        g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &p);
        int x = 0, y = 0;
        GdkWindow* window = yoreltest::WindowUnderPointer(static_cast<int>(p.x), static_cast<int>(p.y), &x, &y);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(gdk_test_simulate_key(window, x, y, symbol, static_cast<GdkModifierType>(0),
                                          down ? GDK_KEY_PRESS : GDK_KEY_RELEASE));
        // The simulated key travels through the display server and arrives some time later.
        // Without this wait the mouse events that follow, which are direct calls, would be handled
        // before the window system knows that the modifier is down or up.
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            return ((g_oWindowSystem->IsKeyDown(code) & YWS_KEY_HELD) != 0) == down;
        }));
        // Reached after the wait has confirmed the new state, so m_held lists keys the window
        // system really sees as held. Releasing removes every entry with that code, and releasing
        // a key that is not listed does no harm.
        if (down)
            m_held.push_back({symbol, code});
        else
            m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                        [&](const std::pair<guint, uint32_t>& k) { return k.second == code; }),
                         m_held.end());
    }
    void ReleaseKeys()
    {
        // Works on a copy because Key erases from m_held while this loop runs, which would
        // invalidate the iterators of the original.
        const auto held = m_held;
        for (const auto& key : held)
            Key(key.first, false, key.second);
    }
    // A drag of a single point: press and release at the same place with no movement between them,
    // which the view has to take as a click.
    void Click(float x, float y, YWS_INPUT_INFO in = YWS_INPUT_INFO_MOUSE) { Drag({{x, y}}, in); }
    void WithKey(uint32_t code, const std::function<void()>& action)
    {
        // YWS_KEY_SHIFT gives the left Shift key and any other code the left Ctrl key, so a new
        // modifier needs its own branch here. Key's ASSERTs return from Key alone: the action runs
        // and the release is sent even if the press was not confirmed.
        const guint symbol = code == YWS_KEY_SHIFT ? GDK_Shift_L : GDK_Control_L;
        Key(symbol, true, code);
        action();
        Key(symbol, false, code);
    }
    // The selection an input holds after its press.
    YDKPtr<YOMObject> Held(uint32_t input = YSA_INPUT_MOUSE)
    {
        // What the call returns is not looked at, so callers test the pointer. For a finger, pass
        // the id that GetTouchInputId gives.
        YDKPtr<YOMObject> selection;
        m_view->GetInputSelection(input, &selection);
        return selection;
    }
    // A handle of the selection showing the object, as the selection draws
    // it; (-1, -1) when none shows it.
    YOSPOINT HandleOf(YOMObject* object, uint32_t index)
    {
        YDKPtr<YOMObject> shown;
        YDKPtr<YOSTransform> transform;
        YOSPOINT handles[YOM_HANDLE_COUNT];
        // Evaluated from left to right: the selection must be found before it can be asked for its
        // handles, and the transform is needed for the same call. The points come back in page
        // coordinates, ready for Drag. Callers check that x is not negative to catch the (-1, -1)
        // result.
        if (!m_view->FindSelectionOf(object, &shown) || !m_view->GetViewTransform(3, &transform) ||
            !shown->GetHandlePoints(transform, handles) || index >= YOM_HANDLE_COUNT)
            return {-1, -1};
        return handles[index];
    }
    // Selects the box and turns its rotation knob 30 degrees about its centre.
    void TurnKnob(YOMObject* box)
    {
        // The box must not be turned yet, since its centre is taken from the plain corner points.
        // The click on the centre selects it, and without a selection there is no knob to find.
        const YOSRECT r = Box(box);
        const YOSPOINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        Click(centre.x, centre.y);
        // The last handle is the rotation knob; the corners and sides come before it.
        const YOSPOINT knob = HandleOf(box, YOM_HANDLE_COUNT - 1);
        ASSERT_GE(knob.x, 0.0f);
        // The knob moves along a circle about the centre, so the distance stays the same and the
        // angle alone changes. For a centre of (150, 100) and a knob at (150, 50), say, the radius
        // is 50, the angle goes from -90 to -60 degrees and the target is about (175, 56.7). With
        // y growing downwards, this is a clockwise turn.
        const float radius = GestureLength(centre, knob);
        const float base = std::atan2(knob.y - centre.y, knob.x - centre.x);
        const float turn = base + 30.0f * static_cast<float>(M_PI) / 180.0f;
        const YOSPOINT to = {centre.x + radius * std::cos(turn), centre.y + radius * std::sin(turn)};
        Drag({knob, {knob.x + 0.5f, knob.y}, to});
    }
    static float GestureLength(const YOSPOINT& a, const YOSPOINT& b) { return std::hypot(a.x - b.x, a.y - b.y); }
    FakeMultimediaFactory* UseFakeMultimedia()
    {
        // Call this once per case and before any player is made. A second call would keep the
        // first fake as the factory to restore, and OpenWithPlayer already makes a call of its
        // own.
        m_keptFactory = g_oMultimediaFactory;
        m_savedFactory = true;
        YDKPtr<FakeMultimediaFactory> fake;
        fake.Attach(new FakeMultimediaFactory());
        // The global now shares ownership, so the raw pointer returned stays valid after the local
        // one is gone, until TearDown puts the kept factory back.
        g_oMultimediaFactory = YDKPtr<YMSMultimediaFactory>(fake.Get());
        return fake.Get();
    }
    void Touches(void (YSASinglePageWindow::*handler)(YWSWindow*, uint32_t, uint8_t, uint32_t,
                                                      const YWS_TOUCH_POINT*, uint32_t),
                 std::vector<YWS_TOUCH_POINT> points)
    {
        (m_view->*handler)(m_view->GetCanvas(), 0, 0, static_cast<uint32_t>(points.size()), points.data(), 0);
    }
    // A touch moved from its page start point to a page point.
    YWS_TOUCH_POINT Moved(uint32_t id, uint32_t state, const YOSPOINT& from, const YOSPOINT& to)
    {
        YWS_TOUCH_POINT t = Touch(id, state, to.x, to.y);
        t.canvasStart = Canvas(from.x, from.y);
        return t;
    }

    std::unique_ptr<Watchdog> m_watchdog;
    // The GDK symbol to send and the window system's code to ask for, of the keys now held down.
    std::vector<std::pair<guint, uint32_t>> m_held;
    YDKPtr<YMSMultimediaFactory> m_keptFactory;
    bool m_savedFactory = false;
};

// ---- selecting

TEST_F(PageViewGesturesTest, ClickSelectsCtrlTogglesShiftAdds)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u)), b = Add(Rect(100, 20, 140, 60, 0xFF00FF00u)),
                      c = Add(Rect(180, 20, 220, 60, 0xFF0000FFu));
    struct Step
    {
        const char* what;
        uint32_t key; // 0, 79 or 78
        YOMObject* object;
        std::vector<uint32_t> expected;
    };
    // The steps build on each other: every expected list assumes the selection that the step
    // before left. Adding or moving one changes what the later ones must expect.
    const Step steps[] = {
        {"click a", 0, a, Ids({a})},
        {"click b replaces", 0, b, Ids({b})},
        {"ctrl adds a", YWS_KEY_CONTROL, a, Ids({a, b})},
        {"ctrl removes b", YWS_KEY_CONTROL, b, Ids({a})},
        {"shift adds c", YWS_KEY_SHIFT, c, Ids({a, c})},
        {"shift keeps a", YWS_KEY_SHIFT, a, Ids({a, c})},
        {"click empty space", 0, nullptr, {}},
    };
    for (const Step& step : steps)
    {
        // The step without an object gets a box of no size at (250, 150), whose centre is that
        // point. It is clear of the three rectangles, which end at x = 220 and y = 60.
        const YOSRECT box = step.object != nullptr ? Box(step.object) : YOSRECT{250, 150, 250, 150};
        const float x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
        if (step.key != 0)
            WithKey(step.key, [&] { Click(x, y); });
        else
            Click(x, y);
        EXPECT_EQ(Selected(), step.expected) << step.what;
        // A state of 0 means that the mouse input has no gesture left after its release, whatever
        // the click did to the selection.
        EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u) << step.what;
    }
    EXPECT_FALSE(m_view->AreInputsDown());
}

TEST_F(PageViewGesturesTest, DragMovesOneUndoStepAndLeavesNothingSelected)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    // The pointer travels 30 right and 20 down in all, so the box at (20, 20) must end at (50,
    // 40). The small first step must not get lost from the total.
    Drag({{40, 40}, {41, 41}, {55, 50}, {70, 60}});
    const YOSRECT moved = Box(a);
    EXPECT_NEAR(moved.left, 50, 0.01f);
    EXPECT_NEAR(moved.top, 40, 0.01f);
    EXPECT_TRUE(Selected().empty()) << "a press on an unselected object selects it only for the drag";
    // One undo brings back the start position, not the position of an earlier mouse move: the
    // three moves were recorded as one step.
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_NEAR(Box(a).left, 20, 0.01f);
    EXPECT_NEAR(Box(a).top, 20, 0.01f);
    // A selected object dragged stays selected.
    Click(40, 40);
    // After the undo the box is at 20 again and the click has selected it, so a drag of 20 to the
    // right ends at 40.
    Drag({{40, 40}, {60, 40}});
    EXPECT_NEAR(Box(a).left, 40, 0.01f);
    EXPECT_EQ(Selected(), Ids({a}));
}

TEST_F(PageViewGesturesTest, CornerHandleKeepsTheAspectWhenKeyAndSettingDiffer)
{
    struct Case
    {
        bool shift;
        bool fixed;
        float height; // of a 100 x 50 box pulled 40 right, 10 down
    };
    // The aspect is kept when exactly one of the two is set; Shift reverses what the object's own
    // mark says. The 100 x 50 box grows to a width of 140. Pulled freely it becomes 50 + 10 = 60
    // high, and with its 2:1 aspect 140 / 2 = 70.
    const Case cases[] = {{false, false, 60}, {true, false, 70}, {false, true, 70}, {true, true, 60}};
    Open(YOM_TOOL_SELECTION);
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> box = Add(Rect(50, 50, 150, 100, 0xFF00FF00u));
        if (c.fixed)
            SetByte(box, L"FIXED_ASPECT_RATIO", 1);
        Click(100, 75);
        YDKPtr<YOMObject> selection = Held();
        YDKPtr<YOMObject> all;
        m_view->GetSelectedObjects(&all);
        // The click must have selected this box alone. A leftover of the previous round would make
        // the handles those of a larger selection.
        ASSERT_EQ(all->GetChildCount(), 1u);
        // The bottom-right corner (handle 4).
        const YOSPOINT corner = HandleOf(box, 4);
        ASSERT_GE(corner.x, 0.0f);
        // Kept as a function so that the same pull runs with and without Shift. The modifier is
        // pressed after the selecting click, as Shift during that click would mean adding to the
        // selection.
        const auto pull = [&] { Drag({corner, {corner.x + 20, corner.y + 5}, {corner.x + 40, corner.y + 10}}); };
        if (c.shift)
            WithKey(YWS_KEY_SHIFT, pull);
        else
            pull();
        const YOSRECT r = Box(box);
        EXPECT_NEAR(r.right - r.left, 140, 0.5f) << c.shift << c.fixed;
        EXPECT_NEAR(r.bottom - r.top, c.height, 0.5f) << c.shift << c.fixed;
        // The corner opposite to the one pulled stays where it was, in both the free and the fixed
        // form.
        EXPECT_NEAR(r.left, 50, 0.5f);
        EXPECT_NEAR(r.top, 50, 0.5f);
        // Each round adds its box at the same place, so the old one has to go, and with it the
        // selection that showed it.
        Layer()->RemoveChild(box);
        m_view->DeselectAll();
    }
}

TEST_F(PageViewGesturesTest, RotationHandleSnapsTo45DegreesWithSnapToAngle)
{
    // The second argument is the snap to angle, the one value that differs from the next case.
    // Both cases set it themselves, so neither relies on what ran before.
    YOMGlobals().settingsManager->SetGridSettings(0, 1, 0, 5, nullptr);
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> box = Add(Rect(100, 80, 200, 120, 0xFF00FF00u));
    TurnKnob(box);
    // The knob is turned by 30 degrees, which is 15 away from 45 and 30 away from 0, so 45 is the
    // nearer step. The narrow tolerance shows that the angle was snapped and not merely followed.
    EXPECT_NEAR(Angle(box), 45.0f, 0.01f);
}

TEST_F(PageViewGesturesTest, RotationHandleFollowsThePointerWithoutSnapToAngle)
{
    YOMGlobals().settingsManager->SetGridSettings(0, 0, 0, 5, nullptr);
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> box = Add(Rect(100, 80, 200, 120, 0xFF00FF00u));
    TurnKnob(box);
    // The same turn as above stays at 30 degrees. The tolerance is a whole degree because the
    // angle follows the pointer position, not a fixed step.
    EXPECT_NEAR(Angle(box), 30.0f, 1.0f);
}

TEST_F(PageViewGesturesTest, RubberBandTakesPartlyCoveredObjectsAndWholeStrokesAsOneCollection)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> inside1 = Stroke(40, 40, 80, 60), inside2 = Stroke(50, 80, 90, 90),
                      partStroke = Stroke(100, 40, 160, 60), partRect = Add(Rect(110, 80, 170, 110, 0xFFFF0000u)),
                      outside = Add(Rect(200, 150, 240, 180, 0xFF0000FFu));
    // The band covers (30, 30) to (130, 100). Both inner strokes lie within it. The third stroke
    // runs on to x = 160 and is left out, while the rectangle from x = 110 to 170 is taken
    // although it is just as partly covered.
    Drag({{30, 30}, {35, 35}, {80, 70}, {130, 100}});
    YDKPtr<YOMObject> all;
    ASSERT_TRUE(m_view->GetSelectedObjects(&all));
    // Two children for three objects taken: the rectangle, and one collection that holds both
    // strokes.
    ASSERT_EQ(all->GetChildCount(), 2u);
    std::vector<uint32_t> strokes;
    bool rect = false;
    for (uint32_t i = 0; i < 2; ++i)
    {
        YDKPtr<YOMObject> child;
        all->GetChild(i, &child);
        if (child->GetId() == partRect->GetId())
            rect = true;
        else if (child->GetType() == YOM_OBJECT_STROKE_COLLECTION)
            for (uint32_t n = 0; n < child->GetChildCount(); ++n)
            {
                YDKPtr<YOMObject> stroke;
                child->GetChild(n, &stroke);
                strokes.push_back(stroke->GetId());
            }
    }
    EXPECT_TRUE(rect);
    std::sort(strokes.begin(), strokes.end());
    EXPECT_EQ(strokes, Ids({inside1, inside2}));
    // With Shift the band adds to what was selected before the press.
    WithKey(YWS_KEY_SHIFT, [&] { Drag({{190, 140}, {195, 145}, {250, 190}}); });
    ASSERT_TRUE(m_view->GetSelectedObjects(&all));
    EXPECT_EQ(all->GetChildCount(), 3u);
    (void)partStroke;
    (void)outside;
}

TEST_F(PageViewGesturesTest, LockedAndAnimatingObjectsAreNeverGrabbed)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> locked = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    SetByte(locked, L"LOCKED", 1);
    YDKPtr<YOMObject> inner = Rect(120, 20, 160, 60, 0xFF00FF00u), group;
    // The mark is set on the group while the inner rectangle has none of its own, so a lock has to
    // be looked up through the parents.
    YOMGlobals().objectFactory->CreateGroup(nullptr, 120, 20, 160, 60, 0, List({inner.Get()}), &group);
    ASSERT_FALSE(group.IsNull());
    Add(group);
    SetByte(group, L"LOCKED", 1);
    YDKPtr<YOMObject> animated = Add(Rect(200, 20, 240, 60, 0xFF0000FFu));
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(animated);
    ASSERT_FALSE(animation.IsNull());
    ASSERT_TRUE(animation->AddStep(4, 0, 1000, 0, 0));
    // The animation has to be running when the loop reaches its object, as a stopped one would not
    // keep the object from being grabbed; hence the check right after the start.
    ASSERT_TRUE(animation->Start(4, 0));
    ASSERT_TRUE(animation->IsRunning(0xFFFFFFFFu));
    EXPECT_TRUE(m_view->IsObjectLocked(inner)) << "a lock of the group holds inside it";
    // Three different reasons not to be grabbed: the object's own lock, the lock of a group and a
    // running animation. For each of them a click must select nothing, and a drag by 30 and 40
    // must leave the box in place.
    for (YOMObject* object : {locked.Get(), group.Get(), animated.Get()})
    {
        const YOSRECT before = Box(object);
        const float x = (before.left + before.right) / 2, y = (before.top + before.bottom) / 2;
        Click(x, y);
        EXPECT_TRUE(Selected().empty());
        Drag({{x, y}, {x + 10, y + 10}, {x + 30, y + 40}});
        EXPECT_NEAR(Box(object).left, before.left, 0.01f);
        EXPECT_NEAR(Box(object).top, before.top, 0.01f);
    }
}

// ---- leaving the view

TEST_F(PageViewGesturesTest, ReleaseOverTheTrashCanDoesNotMoveTheSelectionThere)
{
    OpenWith(YOM_TOOL_SELECTION, YSA_VIEW_FLAG_TRASHCAN);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    // The rectangle is in canvas coordinates, whereas Drag, Move and Release take page
    // coordinates. The centre is therefore taken back through the view transform below before it
    // is used.
    const YOSRECT can = m_view->GetTrashCanRect();
    ASSERT_GT(can.right, can.left);
    YDKPtr<YOSTransform> t;
    m_view->GetViewTransform(3, &t);
    YOSPOINT target = {(can.left + can.right) / 2, (can.top + can.bottom) / 2};
    t->InverseTransformPoint(target);
    // A point 30 page units up and to the left of the can's centre, from which the last move goes
    // onto the can with the button still down.
    YOSPOINT before = {target.x - 30, target.y - 30};
    Drag({{40, 40}, {45, 45}, before}, YWS_INPUT_INFO_MOUSE, false);
    const YOSRECT last = Box(a);
    Move(target.x, target.y);
    // Taken after the move onto the can and before the release, since the release is the step that
    // must not shift the object any more.
    const YOSRECT over = Box(a);
    Release(target.x, target.y);
    // The release over the can deletes (the object commands) instead of moving.
    if (Layer()->IndexOfChild(a) >= 0)
    {
        // Checked for an object that is still in the layer. One that the release has deleted has
        // no position to compare.
        EXPECT_NEAR(Box(a).left, over.left, 0.01f);
    }
    (void)last;
    EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u);
    EXPECT_FALSE(m_view->AreInputsDown());
}

TEST_F(PageViewGesturesTest, MouseDragOutOfTheViewEndsTheGestureAsOneUndoStep)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    Drag({{40, 40}, {50, 50}, {80, 70}}, YWS_INPUT_INFO_MOUSE, false);
    const YOSRECT inside = Box(a);
    // The pointer has moved by 40 and 30 with the button still down, so the box has gone from 20
    // to 60 on the left.
    EXPECT_NEAR(inside.left, 60, 0.01f);
    // The state the view reports while a drag is moving the selection; it drops to 0 when the
    // gesture ends.
    EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 8u);
    // Far beyond the window's right edge: a real drag and drop starts, which
    // the test's Escape (through XTest, as a user's key) cancels.
    struct Canceller
    {
        YSASinglePageWindow* view;
        int started = 0;
    } canceller{m_view};
    // The drag and drop runs its own event loop inside the Move below, which does not return until
    // the drag is over. A timer is served by that loop and so can act meanwhile. It stays active
    // and sends Escape again at every tick while the drag runs, in case one came too early. This
    // needs xdotool on the path.
    const guint timer = g_timeout_add(
        200,
        [](gpointer data) -> gboolean {
            auto* c = static_cast<Canceller*>(data);
            if (c->view->IsOwnDragRunning())
            {
                ++c->started;
                g_spawn_command_line_async("xdotool key Escape", nullptr);
            }
            return TRUE;
        },
        &canceller);
    Move(2000, 70);
    // The timer holds the address of a local variable, so it must be removed before this function
    // ends. For the same reason no ASSERT may stand between starting and removing it.
    g_source_remove(timer);
    EXPECT_GT(canceller.started, 0) << "the drag and drop ran";
    // The gesture has ended although no button release has reached the view yet: handing over to
    // the drag and drop closes it.
    EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u);
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    EXPECT_NEAR(Box(a).left, inside.left, 0.01f) << "the drag and drop takes over";
    // The late release finds no gesture and must not move the object to the far point.
    Release(2000, 70);
    EXPECT_NEAR(Box(a).left, inside.left, 0.01f);
    // The moves made inside the view, from 20 to 60, are undone together.
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_NEAR(Box(a).left, 20, 0.01f);
}
// ---- features: links

class PageViewGesturesLinkTest : public PageViewGesturesTest
{
protected:
    // Three pages, the last named "Third"; the lesson's file in the
    // opener's folder, with two attachments.
    void OpenLesson(RecordingOpener& opener)
    {
        // Builds a document by hand because the default one has a single page. The pages need
        // their layer first and the document needs its pages; FinishBuild and PrepareForUse come
        // before the document is given to the view.
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        std::vector<YDKPtr<YOMPage>> pages(3);
        for (auto& page : pages)
        {
            YDKPtr<YOMObject> layer;
            factory->CreateLayer(nullptr, List({}), &layer);
            factory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, List({layer.Get()}), &page);
        }
        SetText(pages[2], L"NAME", L"Third");
        YDKPtr<YOMDocument> document;
        factory->CreateDocument(nullptr, List({pages[0].Get(), pages[1].Get(), pages[2].Get()}), &document);
        document->FinishBuild();
        document->PrepareForUse();
        YDKPtr<YOSList> attachments = List({});
        for (const char* name : {"notes.txt", "evil.desktop"})
        {
            const std::string file = m_real + "/" + name;
            YDKPtr<YOSString> entry;
            g_oObjectFactory->CreateString(YDKFromUTF8(file.c_str()).c_str(), &entry);
            attachments->AddTail(entry);
        }
        document->SetMetadata(L"ATTACHMENT", attachments, 0);
        // Kept for the link that names the page by its id, which is not known until the page has
        // been created.
        m_thirdId = pages[2]->GetId();
        OpenWith(YOM_TOOL_SELECTION, 0, document);
        static_cast<YOMDocumentManagerImpl*>(m_manager.Get())
            ->SetDocument(m_document, YDKFromUTF8((m_real + "/lesson.ink").c_str()).c_str());
        // The centre is (150, 100), the point the cases click. The feature word is set here and
        // the target, HYPERLINK, by each case.
        m_link = Add(Rect(100, 60, 200, 140, 0xFF00FF00u));
        SetText(m_link, L"ONCLICK", L"HYPERLINK");
        (void)opener;
    }
    void SetUp() override
    {
        PageViewGesturesTest::SetUp();
        // The paths handed to the opener are compared as text with m_real, so symbolic links in
        // the temporary folder's path have to be resolved first. If that fails, the folder is used
        // as given; free accepts the null pointer.
        char* real = realpath(m_opener.Folder().c_str(), nullptr);
        m_real = real != nullptr ? real : m_opener.Folder();
        free(real);
        WriteFile(m_real + "/doc.pdf", "%PDF");
        WriteFile(m_real + "/notes.txt", "notes");
        WriteFile(m_real + "/evil.desktop", "[Desktop Entry]\nExec=xterm\n");
        // Executable by its mode, unlike the other files, and the next one has a mode of 0 so that
        // it cannot be read. The last name holds a space, both quote characters and a semicolon,
        // to see that a path reaches the opener whole.
        WriteFile(m_real + "/run.sh", "#!/bin/sh\n", 0755);
        WriteFile(m_real + "/secret.pdf", "%PDF", 0);
        WriteFile(m_real + "/a b'\";c.pdf", "%PDF");
    }
    RecordingOpener m_opener;
    std::string m_real;
    uint32_t m_thirdId = 0;
    YDKPtr<YOMObject> m_link;
};

TEST_F(PageViewGesturesLinkTest, LinksChangePagesOpenOnlySafeTargetsAndAskForFiles)
{
    OpenLesson(m_opener);
    char third[32];
    // The id in hexadecimal: 9 characters of prefix, at most 8 digits and the terminator make 18,
    // well within the 32 bytes.
    std::snprintf(third, sizeof third, "page://0x%X", m_thirdId);
    enum Outcome
    {
        PAGE,     // the current page becomes `page`
        OPENED,   // the opener gets exactly `argument`, after a question when `asked`
        REFUSED,  // the failure message, nothing opened
        DECLINED, // asked, answered No, nothing opened
        IGNORED   // nothing at all
    };
    struct Case
    {
        std::string link;
        Outcome outcome;
        int page;
        std::string argument;
        bool asked;
    };
    // Pages are named by position, by id and by name. An http link opens without a question and
    // the other schemes are refused with a message. Files and attachments are opened after a Yes,
    // and refused without a question if they are programs, launchers or unreadable. The link of
    // 3007 characters gets neither a message nor an opener.
    const std::vector<Case> cases = {
        {"page://next", PAGE, 1, "", false},
        {third, PAGE, 2, "", false},
        {"page://\"Third\"", PAGE, 2, "", false},
        {"http://x", OPENED, 0, "http://x", false},
        {"javascript:alert(1)", REFUSED, 0, "", false},
        {"smb://host/share", REFUSED, 0, "", false},
        {"foo:bar", REFUSED, 0, "", false},
        {"file://./doc.pdf", OPENED, 0, m_real + "/doc.pdf", true},
        {"file://./doc.pdf", DECLINED, 0, "", true},
        {"file://./a b'\";c.pdf", OPENED, 0, m_real + "/a b'\";c.pdf", true},
        {"file://../../../../usr/bin/xterm", REFUSED, 0, "", false},
        {"file://./run.sh", REFUSED, 0, "", false},
        {"file://./secret.pdf", REFUSED, 0, "", false},
        {"attach://notes.txt", OPENED, 0, m_real + "/notes.txt", true},
        {"attach://evil.desktop", REFUSED, 0, "", false},
        {"http://" + std::string(3000, 'x'), IGNORED, 0, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.link.substr(0, 60));
        // Root reads every file.
        if (c.link == "file://./secret.pdf" && ::geteuid() == 0)
            continue;
        m_opener.Reset();
        // Every round starts from the first page, since a page link of the round before may have
        // left another one current. The wait makes sure the change has arrived before the click,
        // so that the click lands on the link of page 0.
        m_document->SetCurrentPageIndex(0);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_document->GetCurrentPageIndex() == 0; }));
        SetText(m_link, L"HYPERLINK", YDKFromUTF8(c.link.c_str()).c_str());
        std::vector<std::string> boxes;
        {
            // The answer has to be in place before the click, because a box opened by the click
            // blocks until it is answered. DECLINED says No, a case with a question says Yes, and
            // the rest get OK for a failure message. The texts are copied out before the answerer
            // goes.
            BoxAnswerer answer(c.outcome == DECLINED ? YWS_MB_NO : (c.asked ? YWS_MB_YES : YWS_MB_OK));
            Click(150, 100);
            boxes = answer.texts;
        }
        EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u);
        switch (c.outcome)
        {
        case PAGE:
            EXPECT_EQ(m_document->GetCurrentPageIndex(), c.page);
            EXPECT_TRUE(boxes.empty());
            break;
        case OPENED:
        {
            // Waits, since the opener is a process of its own. Two entries are recorded, the first
            // compared with 1 and the second with the whole target. A path split at its space or
            // changed at its quotes would fail here.
            const std::vector<std::string> argv = m_opener.Wait();
            ASSERT_EQ(argv.size(), 2u);
            EXPECT_EQ(argv[0], "1");
            EXPECT_EQ(argv[1], c.argument);
            // Must stay an ASSERT: the next lines read boxes[0], which exists when there was a
            // question.
            ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
            if (c.asked)
            {
                // The question has to show the full path that is going to be opened, not the text
                // of the link.
                EXPECT_NE(boxes[0].find(c.argument), std::string::npos) << boxes[0];
            }
            break;
        }
        case REFUSED:
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_FALSE(m_opener.Ran());
            break;
        case DECLINED:
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_FALSE(m_opener.Ran());
            break;
        case IGNORED:
            EXPECT_TRUE(boxes.empty());
            EXPECT_FALSE(m_opener.Ran());
            break;
        }
        EXPECT_EQ(Selected(), std::vector<uint32_t>()) << "a link object is not selected by its click";
    }
}

TEST_F(PageViewGesturesLinkTest, ReleaseOffTheObjectFollowsNothing)
{
    OpenLesson(m_opener);
    SetText(m_link, L"HYPERLINK", L"page://next");
    // The press is on the link and the release at (260, 180) is beyond its edges at x = 200 and y
    // = 140, so the click feature must not fire.
    Drag({{150, 100}, {160, 100}, {260, 180}});
    EXPECT_EQ(m_document->GetCurrentPageIndex(), 0);
    // Words that are no feature do nothing.
    SetText(m_link, L"ONCLICK", L"NONSENSE");
    Click(150, 100);
    EXPECT_EQ(m_document->GetCurrentPageIndex(), 0);
    // A press that moves by one unit and is let go on the object, still with the unknown feature
    // word: nothing is followed here either.
    Drag({{150, 100}, {150, 101}});
    EXPECT_EQ(m_document->GetCurrentPageIndex(), 0);
}

// ---- features: clones

TEST_F(PageViewGesturesTest, CloneZOrderPlacesTheClone)
{
    struct Case
    {
        const wchar_t* order;
        int32_t index; // of the clone in [x, source, y]
    };
    // For the children [x, source, y], BELOW puts the clone at index 1 and so pushes the source to
    // 2. TOP appends it at 3 and BOTTOM puts it at 0. With no order, or with a word that is not
    // known, it goes right above the source, at 2.
    const Case cases[] = {{L"BELOW", 1}, {L"TOP", 3}, {L"BOTTOM", 0}, {nullptr, 2}, {L"SIDEWAYS", 2}};
    Open(YOM_TOOL_SELECTION);
    for (const Case& c : cases)
    {
        while (Count() > 0)
            Layer()->RemoveChildAt(0);
        YDKPtr<YOMObject> x = Add(Rect(10, 10, 50, 50, 0xFFFF0000u)), source = Add(Rect(100, 60, 160, 120, 0xFF00FF00u)),
                          y = Add(Rect(250, 150, 290, 190, 0xFF0000FFu));
        SetText(source, L"ONCLICK", L"CLONE");
        // The feature word needs this mark beside it; without it a click clones nothing. The lock
        // set next shows that a locked object can still be cloned by a click.
        SetByte(source, L"CLONE", 1);
        SetByte(source, L"LOCKED", 1);
        if (c.order != nullptr)
            SetText(source, L"CLONE_Z_ORDER", c.order);
        Click(130, 90);
        ASSERT_EQ(Count(), 4u);
        YDKPtr<YOMObject> clone;
        for (uint32_t i = 0; i < 4; ++i)
        {
            YDKPtr<YOMObject> child;
            Layer()->GetChild(i, &child);
            // The clone is recognised as the child that is none of the three objects added, so the
            // check does not assume the position it is about to verify.
            if (child.Get() != x.Get() && child.Get() != source.Get() && child.Get() != y.Get())
            {
                clone = child;
                EXPECT_EQ(static_cast<int32_t>(i), c.index) << (c.order ? "order" : "none");
            }
        }
        ASSERT_FALSE(clone.IsNull());
        // The clone must not carry these keys, or clicking it would clone it again and its lock
        // would keep the user from moving it. The source keeps its own.
        for (const wchar_t* key : {L"CLONE", L"CLONE_Z_ORDER", L"LOCKED", L"ONCLICK"})
            EXPECT_FALSE(Has(clone, key));
        EXPECT_TRUE(Has(source, L"CLONE"));
    }
}

TEST_F(PageViewGesturesTest, DragCloneDragsACloneWithoutTheCloneFeaturesAsOneUndoStep)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> source = Add(Rect(100, 60, 160, 120, 0xFF00FF00u));
    SetText(source, L"ONDRAG", L"CLONE");
    SetByte(source, L"CLONE", 1);
    SetByte(source, L"LOCKED", 1);
    // The pointer goes 100 right and 80 down. The clone takes the whole way, from (100, 60) to
    // (200, 140), while the locked source does not move.
    Drag({{130, 90}, {135, 95}, {200, 150}, {230, 170}});
    ASSERT_EQ(Count(), 2u);
    EXPECT_NEAR(Box(source).left, 100, 0.01f);
    YDKPtr<YOMObject> clone;
    // The clone stands right above its source, which is the only other child, hence index 1.
    Layer()->GetChild(1, &clone);
    EXPECT_NEAR(Box(clone).left, 200, 0.01f);
    EXPECT_NEAR(Box(clone).top, 140, 0.01f);
    for (const wchar_t* key : {L"CLONE", L"CLONE_Z_ORDER", L"LOCKED", L"ONDRAG"})
        EXPECT_FALSE(Has(clone, key));
    EXPECT_TRUE(Selected().empty());
    // Making the clone and moving it are undone together: one undo leaves just the source.
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Count(), 1u);
}

// ---- features: sounds, players and the edit-mode mark

TEST_F(PageViewGesturesTest, AudioClickTogglesPlayAndPause)
{
    // The fake has to be in place before the first click, as that is when the sound's player is
    // made.
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> speaker = Add(Rect(100, 60, 160, 120, 0xFF00FF00u));
    // The word in ONCLICK names the feature and the key AUDIO holds the clip it plays; both are
    // needed.
    SetText(speaker, L"ONCLICK", L"AUDIO");
    YDKPtr<FakeClip> clip;
    clip.Attach(new FakeClip());
    speaker->SetMetadata(L"AUDIO", clip, 0);
    Click(130, 90);
    ASSERT_EQ(factory->players.size(), 1u);
    EXPECT_EQ(factory->players[0]->state, YMS_PLAYER_PLAYING);
    Click(130, 90);
    EXPECT_EQ(factory->players[0]->state, YMS_PLAYER_PAUSED);
    Click(130, 90);
    EXPECT_EQ(factory->players[0]->state, YMS_PLAYER_PLAYING);
    // Still a single player after three clicks. A new one per click would play from the start
    // instead of resuming.
    EXPECT_EQ(factory->players.size(), 1u);
    EXPECT_EQ(m_view->GetSoundPlayerCount(), 1u);
}

class PageViewGesturesMediaTest : public PageViewGesturesTest
{
protected:
    YDKPtr<YOMObject> Media(float x1, float y1, float x2, float y2)
    {
        YDKPtr<FakeClip> clip;
        clip.Attach(new FakeClip());
        YDKPtr<YOMObject> media;
        // This makes the object alone. Its player comes later, when the case calls
        // PrepareMediaObject, so the fake's settings and the object's metadata can still be
        // changed in between.
        YOMGlobals().objectFactory->CreateRotatedMultimediaObject(x1, y1, x2, y2, 0, clip, nullptr, 255, &media);
        if (!media.IsNull())
            Add(media);
        return media;
    }
    // The selection tool over a medium of 100 x 100 with its fake player.
    YDKPtr<YOMObject> OpenWithPlayer(FakePlayer** player)
    {
        // Installs the fake itself, so a case using this must not call UseFakeMultimedia as well.
        // The player pointer is null unless exactly one player was made, and callers check it
        // before use.
        FakeMultimediaFactory* factory = UseFakeMultimedia();
        Open(YOM_TOOL_SELECTION);
        YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
        m_view->PrepareMediaObject(media);
        *player = factory->players.size() == 1 ? factory->players[0].Get() : nullptr;
        return media;
    }
};

TEST_F(PageViewGesturesMediaTest, PlayerGetsPressMoveAndReleaseInPictureCoordinates)
{
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    ASSERT_FALSE(media.IsNull());
    m_view->PrepareMediaObject(media);
    ASSERT_EQ(factory->players.size(), 1u);
    FakePlayer* player = factory->players[0];
    // The picture fills the box widened by half the line width on each side, and the fake's
    // picture is 50 wide. With a line width of 0 the scale is 0.5: the press at (150, 100) becomes
    // (25, 25) and the release at (170, 120) becomes (35, 35).
    const float grow = media->GetLineWidth() / 2;
    const float scale = 50.0f / (100 + 2 * grow);
    const auto picture = [&](float x, float y) { return YOSPOINT{(x - 100 + grow) * scale, (y - 50 + grow) * scale}; };
    Drag({{150, 100}, {160, 110}, {170, 120}});
    ASSERT_EQ(player->inputs.size(), 4u);
    const char kinds[] = {'d', 'm', 'm', 'u'};
    // One press, two moves and a release. The release repeats the place of the last move, as Drag
    // lets go where it ended.
    const YOSPOINT at[] = {picture(150, 100), picture(160, 110), picture(170, 120), picture(170, 120)};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(player->inputs[i].kind, kinds[i]);
        EXPECT_NEAR(player->inputs[i].x, at[i].x, 0.05f);
        EXPECT_NEAR(player->inputs[i].y, at[i].y, 0.05f);
    }
    EXPECT_NEAR(Box(media).left, 100, 0.01f) << "a player's press does not move its object";

    // A short pen click on the player is a click of the selection tool.
    m_tools->SetTool(YOM_TOOL_PEN);
    player->inputs.clear();
    // A move of one unit is short enough to count as a click. It must add no stroke beside the
    // medium, switch to the selection tool and reach the player as a press and a release without a
    // move.
    Drag({{150, 100}, {151, 100}});
    EXPECT_EQ(Count(), 1u) << "no stroke";
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    ASSERT_EQ(player->inputs.size(), 2u);
    EXPECT_EQ(player->inputs[0].kind, 'd');
    EXPECT_EQ(player->inputs[1].kind, 'u');
}

// A double click with the selection tool activates the medium under it and
// hands the click on in picture coordinates; characters go to the active
// player only.
TEST_F(PageViewGesturesMediaTest, DoubleClicksAndCharactersReachThePlayer)
{
    FakePlayer* player = nullptr;
    YDKPtr<YOMObject> media = OpenWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    const float grow = media->GetLineWidth() / 2;
    const float scale = 50.0f / (100 + 2 * grow);
    const auto doubleClick = [&](float x, float y) {
        const YOSPOINT p = Canvas(x, y);
        // The handler that takes the double click. It is called directly, with a canvas position
        // like the other mouse handlers.
        m_view->OnWindowGroup163Code4(m_view->GetCanvas(), YWS_BUTTON_LEFT, p.x, p.y, 1, -1, -1, 1, 0);
    };
    m_view->OnWindowGroup163Code7(m_view->GetCanvas(), 'a');
    EXPECT_TRUE(player->characters.empty()) << "no player is active";
    // Another tool's double click is none of the player's.
    m_tools->SetTool(YOM_TOOL_PEN);
    doubleClick(150, 100);
    EXPECT_TRUE(player->inputs.empty());
    m_tools->SetTool(YOM_TOOL_SELECTION);
    // The medium ends at (200, 150), so this point is on the page but beside it.
    doubleClick(250, 180);
    EXPECT_TRUE(player->inputs.empty()) << "off the medium";
    doubleClick(150, 100);
    ASSERT_EQ(player->inputs.size(), 1u);
    EXPECT_EQ(player->inputs[0].kind, 'c');
    EXPECT_NEAR(player->inputs[0].x, (150 - 100 + grow) * scale, 0.05f);
    EXPECT_NEAR(player->inputs[0].y, (100 - 50 + grow) * scale, 0.05f);
    // The double click has also made this the active player, which is what lets the characters
    // below through.
    EXPECT_TRUE(player->focused);
    m_view->OnWindowGroup163Code7(m_view->GetCanvas(), 'a');
    // A character beyond ASCII arrives as its code, not as separate bytes.
    m_view->OnWindowGroup163Code7(m_view->GetCanvas(), 0xE9);
    EXPECT_EQ(player->characters, (std::vector<uint32_t>{'a', 0xE9}));
    // From here on characters have no receiver: the list keeps its two entries.
    m_view->DeactivateMultimedia();
    m_view->OnWindowGroup163Code7(m_view->GetCanvas(), 'b');
    EXPECT_EQ(player->characters.size(), 2u);
}

// A medium resized by a handle takes a preview of its player's picture when
// the handle is let go, not while it moves.
TEST_F(PageViewGesturesMediaTest, ResizedMediumTakesANewPreview)
{
    FakePlayer* player = nullptr;
    YDKPtr<YOMObject> media = OpenWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    YDKPtr<YOMMultimediaObject> medium = YOMAs<YOMMultimediaObject>(media.Get());
    const auto preview = [&]() {
        YDKPtr<YGSImage> image;
        medium->GetPreviewImage(&image);
        return image;
    };
    ASSERT_TRUE(preview().IsNull());
    // The modifier key lets the click select the medium.
    WithKey(YWS_KEY_SHIFT, [&] { Click(150, 100); });
    const YOSPOINT corner = HandleOf(media, 4);
    ASSERT_GE(corner.x, 0.0f);
    // The button stays down after the last point, so that the preview can be checked before and
    // after the release.
    Drag({corner, {corner.x + 20, corner.y + 10}, {corner.x + 40, corner.y + 20}}, YWS_INPUT_INFO_MOUSE, false);
    EXPECT_TRUE(preview().IsNull()) << "none while the handle moves";
    Release(corner.x + 40, corner.y + 20);
    YDKPtr<YGSImage> taken = preview();
    ASSERT_FALSE(taken.IsNull());
    EXPECT_EQ(taken->GetWidth(), 50u) << "the player's picture at its own size";
    // The right edge began at 200 and was pulled by 40, so the resize really took place and the
    // preview is not due to a mere click.
    EXPECT_GT(Box(media).right, 230.0f);
    // A move is no resize.
    const YDKPtr<YGSImage> kept = taken;
    Drag({{160, 110}, {170, 120}, {180, 130}});
    // Compares the image objects, not their contents: a move must not even replace the preview
    // with an equal one.
    EXPECT_EQ(preview().Get(), kept.Get());
}

// An "swf" clip that no player plays asks whether to open the page of a
// Flash player at the release; other clips only say they cannot play.
TEST_F(PageViewGesturesMediaTest, UnplayableFlashClipOffersThePlayersPage)
{
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    // Makes opening the clip fail, so no player comes to exist for it; the count of 0 in the loop
    // confirms this.
    factory->nextOpenResult = 2;
    Open(YOM_TOOL_SELECTION);
    RecordingOpener opener;
    // The plug-in's texts, the page's address among them.
    YDKPtr<YOSResource> archive;
    YDKPtr<YOSResourceProperty> table;
    ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
    ASSERT_TRUE(archive->GetProperty(L"STRINGTABLE", &table));
    // The words looked for in the boxes come from the plug-in's own string table, so it takes the
    // place of the global one for the loop. The earlier table is kept to be put back afterwards.
    const YDKPtr<YOSStringTable> keptStrings = g_oStringTable;
    table.QueryInterface(g_oStringTable);
    const auto medium = [&](const wchar_t* type) {
        YDKPtr<FakeClip> clip;
        clip.Attach(new FakeClip());
        clip->type = type;
        YDKPtr<YOMObject> media;
        YOMGlobals().objectFactory->CreateRotatedMultimediaObject(100, 50, 200, 150, 0, clip, nullptr, 255, &media);
        Add(media);
        m_view->PrepareMediaObject(media);
        return media;
    };
    const struct
    {
        const wchar_t* type;
        int answer;
        size_t boxes;
        // The type is compared without regard to case, so SWF gets the second box as well. The mp4
        // clip gets the first one alone. Answering the second box with Cancel opens nothing.
        bool opened;
    } cases[] = {{L"swf", YWS_MB_OK, 2, true}, {L"SWF", YWS_MB_CANCEL, 2, false}, {L"mp4", YWS_MB_OK, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.type));
        YDKPtr<YOMObject> media = medium(c.type);
        EXPECT_EQ(m_view->GetPlayerCount(), 0u);
        opener.Reset();
        std::vector<std::string> boxes;
        {
            // The same answer is given to every box of the click: the message that the clip cannot
            // be played, then the question.
            BoxAnswerer answer(c.answer);
            Click(150, 100);
            boxes = answer.texts;
        }
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_NE(boxes[0].find("cannot be played"), std::string::npos) << boxes[0];
        if (c.boxes == 2)
        {
            EXPECT_NE(boxes[1].find("Flash"), std::string::npos) << boxes[1];
        }
        if (c.opened)
        {
            const std::vector<std::string> argv = opener.Wait();
            ASSERT_EQ(argv.size(), 2u);
            EXPECT_EQ(argv[1], "https://www.example.com/flash-player");
        }
        else
        {
            // That nothing was opened can only be shown by giving a process started by mistake
            // some time to leave its record.
            yoreltest::PumpFor(std::chrono::milliseconds(300));
            EXPECT_FALSE(opener.Ran());
        }
        EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u);
        // The next medium takes the same place, and the click must meet that one alone.
        Layer()->RemoveChild(media);
    }
    g_oStringTable = keptStrings;
}

TEST_F(PageViewGesturesMediaTest, PlayerWithoutAPictureTakesNoInput)
{
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    // The player opens but reports a picture of no size, so there is nothing a page position could
    // be mapped to. It has to be set before the player is made.
    factory->nextWidth = factory->nextHeight = 0;
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    m_view->PrepareMediaObject(media);
    ASSERT_EQ(factory->players.size(), 1u);
    Drag({{150, 100}, {160, 110}});
    EXPECT_TRUE(factory->players[0]->inputs.empty());
}

TEST_F(PageViewGesturesMediaTest, EditModeMarkTogglesEditMode)
{
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> media = Media(50, 40, 250, 180);
    // The mark depends on this property being there; it starts as FALSE so that the first click
    // must turn it to TRUE.
    SetText(media, L"YM_EDIT_MODE", L"FALSE");
    m_view->PrepareMediaObject(media);
    YOSRECT mark;
    float angle = 0;
    bool on = true;
    ASSERT_TRUE(m_view->GetEditModeMark(media, &mark, &angle, &on));
    EXPECT_FALSE(on);
    ASSERT_GT(mark.right, mark.left);
    // The middle of the mark as the view reports it, so the case does not depend on where the mark
    // is drawn. It lies over the medium, yet the player must not see these clicks.
    const float x = (mark.left + mark.right) / 2, y = (mark.top + mark.bottom) / 2;
    for (const wchar_t* expected : {L"TRUE", L"FALSE", L"TRUE"})
    {
        Click(x, y);
        EXPECT_EQ(Text(media, L"YM_EDIT_MODE"), expected);
    }
    EXPECT_TRUE(factory->players[0]->inputs.empty()) << "the mark is not the player's";
}

// ---- touch

TEST_F(PageViewGesturesTest, TwoFingersMoveTurnOrScalePastTheirThresholds)
{
    struct Case
    {
        const char* what;
        float dx, spread, turn; // canvas pixels, pixels, degrees
        uint32_t decided;
    };
    // Each motion comes once beyond its threshold and once below. The limits thus lie between 10
    // and 25 pixels for a move, 3 and 20 degrees for a turn, and 8 and 24 pixels for a spread. The
    // decided value is 1 for a move, 2 for scaling, 4 for a turn and 0 while nothing is decided.
    const Case cases[] = {
        {"move 25 px", 25, 0, 0, 1},    {"move 10 px", 10, 0, 0, 0}, {"turn 20 degrees", 0, 0, 20, 4},
        {"turn 3 degrees", 0, 0, 3, 0}, {"spread 24 px", 0, 24, 0, 2}, {"spread 8 px", 0, 8, 0, 0},
    };
    Open(YOM_TOOL_SELECTION);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        while (Count() > 0)
            Layer()->RemoveChildAt(0);
        m_view->DeselectAll();
        YDKPtr<YOMObject> box = Add(Rect(100, 60, 200, 140, 0xFF00FF00u));
        // Both fingers are inside the box and lie evenly about its centre (150, 100), so a turn or
        // a spread does not move it as well.
        const YOSPOINT a = {130, 100}, b = {170, 100};
        // The fingers arrive in two separate calls, as the second one joins an object that the
        // first already holds.
        Touches(&YSASinglePageWindow::OnWindowTouchBegin, {Touch(1, YWS_TOUCH_PRESSED, a.x, a.y)});
        Touches(&YSASinglePageWindow::OnWindowTouchBegin, {Touch(2, YWS_TOUCH_PRESSED, b.x, b.y)});
        // Canvas positions of the fingers after the motion.
        const YOSPOINT ca = Canvas(a.x, a.y), cb = Canvas(b.x, b.y);
        const YOSPOINT mid = {(ca.x + cb.x) / 2, (ca.y + cb.y) / 2};
        // Each finger takes half of the spread, so the distance grows by the full value: fingers
        // 60 pixels apart with a spread of 24 get a half distance of 30 + 12 = 42 and end 84
        // apart.
        const float half = (cb.x - ca.x) / 2 + c.spread / 2, turn = c.turn * static_cast<float>(M_PI) / 180.0f;
        const YOSPOINT na = {mid.x + c.dx - half * std::cos(turn), mid.y - half * std::sin(turn)};
        const YOSPOINT nb = {mid.x + c.dx + half * std::cos(turn), mid.y + half * std::sin(turn)};
        YWS_TOUCH_POINT moved[] = {Touch(1, YWS_TOUCH_MOVED, a.x, a.y), Touch(2, YWS_TOUCH_MOVED, b.x, b.y)};
        moved[0].canvasCurrent = na;
        moved[1].canvasCurrent = nb;
        // Over six steps, as fingers move.
        YOSPOINT last[] = {ca, cb};
        for (int step = 1; step <= 6; ++step)
        {
            for (int f = 0; f < 2; ++f)
            {
                const YOSPOINT from = f == 0 ? ca : cb, to = f == 0 ? na : nb;
                // The position of the step before has to travel with each record. For a move of 25
                // pixels, the third of the six steps goes from about 8.3 to 12.5.
                moved[f].canvasLast = last[f];
                moved[f].canvasCurrent = {from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6};
                last[f] = moved[f].canvasCurrent;
            }
            Touches(&YSASinglePageWindow::OnWindowTouchUpdate, {moved[0], moved[1]});
        }
        // Taken while the fingers are still down; after the release the input no longer holds a
        // selection to ask.
        YDKPtr<YOMObject> held = Held(m_view->GetTouchInputId(1, false));
        ASSERT_FALSE(held.IsNull());
        EXPECT_EQ(m_view->GetTwoFingerValue(held), c.decided);
        const YOSRECT r = Box(box);
        const float zoom = m_view->GetZoom();
        switch (c.decided)
        {
        // The motion is given in canvas pixels and the box in page units, so the distance is
        // divided by the zoom.
        case 1: EXPECT_NEAR(r.left, 100 + c.dx / zoom, 0.5f); break;
        case 4: EXPECT_NEAR(Angle(box), c.turn, 0.5f); break;
        case 2: EXPECT_GT(r.right - r.left, 100.5f); break;
        default:
            // Below the thresholds the box must not move at all, not even by the little the
            // fingers did; hence the narrow tolerance.
            EXPECT_NEAR(r.left, 100, 0.01f);
            EXPECT_NEAR(r.right - r.left, 100, 0.01f);
            EXPECT_NEAR(Angle(box), 0, 0.01f);
        }
        YWS_TOUCH_POINT up[] = {moved[0], moved[1]};
        for (YWS_TOUCH_POINT& t : up)
            t.state = YWS_TOUCH_RELEASED;
        // Both fingers leave in one call, at the places where they ended. No input may stay down,
        // or the next round would start with fingers left over.
        Touches(&YSASinglePageWindow::OnWindowTouchEnd, {up[0], up[1]});
        EXPECT_FALSE(m_view->AreInputsDown());
    }
}

TEST_F(PageViewGesturesTest, LongTouchAsksForTheContextMenuAndKeepsTheSelection)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u)), b = Add(Rect(100, 20, 140, 60, 0xFF00FF00u));
    // The band from (10, 10) to (150, 70) encloses both rectangles, so the touch below lands on an
    // object that is one of two selected.
    Drag({{10, 10}, {20, 20}, {150, 70}});
    ASSERT_EQ(Selected(), Ids({a, b}));
    Touches(&YSASinglePageWindow::OnWindowTouchBegin, {Touch(7, YWS_TOUCH_PRESSED, 40, 40)});
    // Asked for before the touch ends, since the id is looked up among the touches that are down.
    const uint32_t input = m_view->GetTouchInputId(7, false);
    // The finger rests for longer than the long touch needs while events are served, so that the
    // view's timer can run.
    yoreltest::PumpFor(std::chrono::milliseconds(750));
    Touches(&YSASinglePageWindow::OnWindowTouchEnd, {Touch(7, YWS_TOUCH_RELEASED, 40, 40)});
    EXPECT_EQ(m_view->GetContextMenuInput(), input);
    EXPECT_EQ(Selected(), Ids({a, b}));
    // A short touch selects the object alone.
    Touches(&YSASinglePageWindow::OnWindowTouchBegin, {Touch(8, YWS_TOUCH_PRESSED, 40, 40)});
    Touches(&YSASinglePageWindow::OnWindowTouchEnd, {Touch(8, YWS_TOUCH_RELEASED, 40, 40)});
    EXPECT_EQ(Selected(), Ids({a}));
}

TEST_F(PageViewGesturesTest, RightPressSelectsWhatIsUnderItUnlessASelectionIsThere)
{
    // Starts with the pen to show that a right press also changes to the selection tool.
    Open(YOM_TOOL_PEN);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u)), b = Add(Rect(100, 20, 140, 60, 0xFF00FF00u));
    const auto right = [&](float x, float y) {
        const YOSPOINT p = Canvas(x, y);
        m_view->OnWindowMouseDown(m_view->GetCanvas(), YWS_BUTTON_RIGHT, p.x, p.y, 1, -1, -1, 1, 0);
        m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_RIGHT, p.x, p.y, 1, -1, -1, 1, 0);
    };
    right(40, 40);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    EXPECT_EQ(Selected(), Ids({a}));
    Drag({{10, 10}, {20, 20}, {150, 70}});
    ASSERT_EQ(Selected(), Ids({a, b}));
    // The second rectangle is part of the selection, so the right press leaves both selected where
    // the first one selected just the object under it.
    right(120, 40);
    EXPECT_EQ(Selected(), Ids({a, b}));
    EXPECT_EQ(m_view->GetContextMenuInput(), YSA_INPUT_MOUSE);
}
TEST_F(PageViewGesturesMediaTest, PlayerPropertiesLoadByTheirDescription)
{
    FakeMultimediaFactory* factory = UseFakeMultimedia();
    Open(YOM_TOOL_SELECTION);
    // Used for the next player made, so it is set before PrepareMediaObject. YM_LOOP is described
    // with a lower case false, which does not count as FALSE. One entry has no name, and YM_DATA
    // has a type of its own; the others fall back to STRING.
    factory->nextProperties = {
        {L"YM_PROPERTIES", L"<PROPERTIES><PROPERTY NAME=\"YM_VOLUME\" READ_ONLY=\"FALSE\" SERIALIZE=\"TRUE\"/>"
                           L"<PROPERTY NAME=\"YM_LOOP\" READ_ONLY=\"false\"/><PROPERTY READ_ONLY=\"FALSE\"/>"
                           L"<PROPERTY NAME=\"YM_DATA\" TYPE=\"XML\"/></PROPERTIES>"},
        {L"YM_VOLUME", L"7"},
        {L"YM_LOOP", L"yes"},
        {L"YM_DATA", L"<a/>"}};
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    // Stored before the player exists. Its 3 must win over the 7 the player reports, because
    // YM_VOLUME is writable.
    SetText(media, L"YM_VOLUME", L"3");
    m_view->PrepareMediaObject(media);
    ASSERT_EQ(factory->players.size(), 1u);
    FakePlayer* player = factory->players[0];
    EXPECT_EQ(player->properties[L"YM_VOLUME"], L"3") << "a stored writable value goes to the player";
    // The other direction: a property that is not writable is read from the player and stored in
    // the object.
    EXPECT_EQ(Text(media, L"YM_LOOP"), L"yes");
    uint32_t flags = 0;
    ASSERT_TRUE(media->GetMetadataFlags(L"YM_LOOP", &flags));
    EXPECT_EQ(flags, 7u) << "not serialized";
    EXPECT_EQ(Text(media, L"_TYPE_YM_VOLUME"), L"STRING");
    EXPECT_EQ(Text(media, L"_TYPE_YM_DATA"), L"XML");
    const auto byte = [&](const wchar_t* key) {
        YDKPtr<YOSObject> value;
        YDKPtr<YOSData> data;
        // Gives -1 for a key that is missing, has no data or holds more than one byte, so that
        // none of these can pass for a 0.
        if (!media->GetMetadata(key, &value) || value.IsNull() || !value->QueryInterface(IID_YOSData, data.Receive()) ||
            data->GetSize() != 1)
            return -1;
        return static_cast<int>(data->GetData()[0]);
    };
    EXPECT_EQ(byte(L"_READ_ONLY_YM_VOLUME"), 0);
    EXPECT_EQ(byte(L"_SERIALIZE_YM_VOLUME"), 1);
    EXPECT_EQ(byte(L"_READ_ONLY_YM_LOOP"), 1) << "only FALSE makes a property writable";
    EXPECT_EQ(byte(L"_SERIALIZE_YM_LOOP"), 0);
    // An XML value is kept as its element, and given back as its text.
    YDKPtr<YOSObject> data;
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(media->GetMetadata(L"YM_DATA", &data));
    EXPECT_TRUE(data->QueryInterface(IID_YOSXMLElement, element.Receive()));
    // YM_DATA is writable this time, so the element stored in the new object goes to its player,
    // which takes texts.
    factory->nextProperties = {
        {L"YM_PROPERTIES", L"<PROPERTIES><PROPERTY NAME=\"YM_DATA\" READ_ONLY=\"FALSE\" TYPE=\"XML\"/></PROPERTIES>"}};
    YDKPtr<YOMObject> again = Media(20, 20, 80, 80);
    again->SetMetadata(L"YM_DATA", data, 0);
    m_view->PrepareMediaObject(again);
    ASSERT_EQ(factory->players.size(), 2u);
    EXPECT_NE(factory->players[1]->properties[L"YM_DATA"].find(L"<a"), std::wstring::npos);

    // A description that does not parse loads nothing.
    factory->nextProperties = {{L"YM_PROPERTIES", L"<PROPERTIES><PROPERTY NAME="}, {L"YM_SPEED", L"2"}};
    YDKPtr<YOMObject> broken = Media(10, 10, 90, 90);
    m_view->PrepareMediaObject(broken);
    EXPECT_FALSE(Has(broken, L"YM_SPEED"));
    EXPECT_FALSE(Has(broken, L"_TYPE_YM_SPEED"));
}

TEST_F(PageViewGesturesTest, ModifierKeysMakeAnActionObjectSelectable)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> link = Add(Rect(100, 60, 200, 140, 0xFF00FF00u));
    // A clone feature without its CLONE mark: the click fires nothing.
    SetText(link, L"ONCLICK", L"CLONE");
    // An object with a click feature is not selected by a plain click, even when the feature does
    // nothing. Shift, pressed below, passes the feature by and selects it.
    Click(150, 100);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Count(), 1u);
    WithKey(YWS_KEY_SHIFT, [&] { Click(150, 100); });
    EXPECT_EQ(Selected(), Ids({link}));
}
TEST_F(PageViewGesturesTest, ADocumentReplacedMidDragKeepsItsMoveAsOneUndoStep)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> a = Add(Rect(20, 20, 60, 60, 0xFFFF0000u));
    // Keeps the first document alive and within reach, since m_document is about to point to the
    // second one.
    YDKPtr<YOMDocument> first = m_document;
    Drag({{40, 40}, {50, 50}, {80, 70}}, YWS_INPUT_INFO_MOUSE, false);
    ASSERT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 8u);
    m_document = Document(300, 200);
    // Replacing the document has to end the drag by itself, while the button is still down. The
    // release that follows belongs to no gesture.
    Attach(m_manager, m_document);
    EXPECT_EQ(m_view->GetSelectionState(YSA_INPUT_MOUSE), 0u);
    Release(80, 70);
    // Undone on the document itself, because the manager now serves the other one. The drag had
    // moved the box by 40 and 30, and a single undo takes all of it back.
    ASSERT_TRUE(first->CanUndo());
    first->Undo();
    EXPECT_NEAR(Box(a).left, 20, 0.01f) << "the whole move in one step";
}
} // namespace gesturestest
