// Windows on an X server of their own: pointer, keys and wheel on an
// owner-drawn child, the window's own events (size, shown, enabled, focus),
// close requests and destruction while an event is being delivered.
#include <gdk/gdkkeysyms.h>

#include "WindowTestSupport.h"

namespace
{
using yoreltest::EventRecorder;
using yoreltest::HeardEvent;
using yoreltest::PumpUntil;

// Drives real windows with simulated input and direct calls, and compares what their listeners
// heard with exact lists or counts. The fixture makes windows through g_oWindowFactory and keeps
// them in m_windows; a test attaches an EventRecorder, acts, pumps the GTK loop until the awaited
// event has come, then reads the recording. Recorders are attached before the actions they check
// and cleared where earlier events would spoil an exact result. Inputs() flattens recorded input
// into comparable values. TearDown destroys the windows left over and fails the test if GTK has
// warned.
class WindowEventsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Destroying a parent destroys its children too, and parents stand before their children
        // in the list, so a child may already be gone when its turn comes.
        for (YDKPtr<YWSWindow>& window : m_windows)
            if (!window->IsDestroyed())
                window->Destroy();
        m_windows.clear();
        // Read last, so that warnings raised by the destruction above count as well.
        EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
    }

    // Returns a plain pointer; the entry in m_windows keeps the object usable until TearDown, even
    // after the window is destroyed. A child's position is relative to its parent: (20, 30) in a
    // top-level at (100, 100) starts at (120, 130) on the screen.
    YWSWindow* Make(const wchar_t* name, float x, float y, float width, float height, YWSWindow* parent = nullptr)
    {
        YDKPtr<YWSWindow> window;
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(name, x, y, width, height, 0x14000, 0, parent, &window));
        m_windows.push_back(window);
        return window;
    }
    // A shown top-level at (100, 100), 300 x 200, once it is on the screen.
    YWSWindow* ShownTopLevel(const wchar_t* name = L"Events")
    {
        YWSWindow* top = Make(name, 100, 100, 300, 200);
        top->Show(1);
        EXPECT_NE(yoreltest::WindowUnderPointer(110, 110), nullptr);
        return top;
    }

    std::vector<YDKPtr<YWSWindow>> m_windows;
};

// Input events of group 163 as (code, button or key, x, y).
struct Input
{
    uint32_t code;
    uint32_t value;
    float x;
    float y;
    // Exact comparison of floats works because the tests use whole pixels and steps, which a float
    // holds without rounding.
    bool operator==(const Input& o) const { return code == o.code && value == o.value && x == o.x && y == o.y; }
};
// Lets GoogleTest print an Input readably when a comparison fails; it is found because it stands
// in the same namespace as Input.
std::ostream& operator<<(std::ostream& out, const Input& i)
{
    return out << "163/" << i.code << " " << i.value << " (" << i.x << ", " << i.y << ")";
}

// Keeps the recorded order but only the codes asked for, so one recording can be checked in
// separate lists, such as 0, 1, 2 and 4 for the mouse and then 3 for the context menu.
std::vector<Input> Inputs(EventRecorder& recorder, std::initializer_list<uint32_t> codes)
{
    std::vector<Input> inputs;
    for (const HeardEvent& e : recorder.Events())
    {
        if (e.group != YWS_GROUP_INPUT || std::find(codes.begin(), codes.end(), e.code) == codes.end())
            continue;
        // The code decides which part of the record is read. Keys and characters get the position
        // 0, 0, and a wheel event carries its steps in y: direction 0 at x 10 by one step becomes
        // {8, 0, 10, 1}.
        if (e.code == YWS_EVENT_KEY_DOWN || e.code == YWS_EVENT_KEY_UP)
            inputs.push_back({e.code, e.record.key.key, 0, 0});
        else if (e.code == YWS_EVENT_CHARACTER)
            inputs.push_back({e.code, e.record.value.value, 0, 0});
        else if (e.code == YWS_EVENT_WHEEL)
            inputs.push_back({e.code, e.record.wheel.direction, e.record.wheel.x, float(e.record.wheel.steps)});
        else
            inputs.push_back({e.code, e.record.mouse.button, e.record.mouse.x, e.record.mouse.y});
    }
    return inputs;
}

TEST_F(WindowEventsTest, PointerKeysAndWheelOnAnOwnerDrawnChildArriveInChildCoordinates)
{
    YWSWindow* top = ShownTopLevel();
    YWSWindow* child = Make(L"WINDOW_CANVAS", 20, 30, 100, 80, top);
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(child));
    // The child's own GDK window, once it shows.
    int x = 0;
    int y = 0;
    GdkWindow* window = nullptr;
    // The child starts at 100 + 20, 100 + 30 on the screen, so (130, 140) is its (10, 10). Until
    // it is shown the same point would be (30, 40) of the top-level, which is why the local
    // coordinates are part of the condition.
    ASSERT_TRUE(PumpUntil([&] {
        window = yoreltest::WindowUnderPointer(130, 140, &x, &y);
        return window != nullptr && x == 10 && y == 10;
    }));
    // Lets events left from showing the windows arrive before the recording is cleared; the list
    // below is exact and a late one would break it.
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    recorder.Clear();

    const auto none = static_cast<GdkModifierType>(0);
    gdk_test_simulate_button(window, 10, 10, 1, none, GDK_BUTTON_PRESS);
    // Screen (150, 155) is (30, 25) in the child. The pointer moves while the left button is down,
    // so the move must report that button.
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), 150, 155);
    // The release must wait for this move, or the move could be recorded without the button or
    // after the release.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_MOVE) > 0; }));
    gdk_test_simulate_button(window, 30, 25, 1, none, GDK_BUTTON_RELEASE);
    // Two right clicks at one spot make one double click, reported after the second press and
    // before the second release.
    yoreltest::Click(window, 40, 40, 3);
    yoreltest::Click(window, 40, 40, 3);
    // Three releases are due, one left and two right; the last of them ends the sequence.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_DOUBLE_CLICK) == 1 &&
                                       recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_UP) == 3; }));
    const std::vector<Input> expected = {
        {YWS_EVENT_MOUSE_DOWN, YWS_BUTTON_LEFT, 10, 10},  {YWS_EVENT_MOUSE_MOVE, YWS_BUTTON_LEFT, 30, 25},
        {YWS_EVENT_MOUSE_UP, YWS_BUTTON_LEFT, 30, 25},    {YWS_EVENT_MOUSE_MOVE, 0, 40, 40},
        {YWS_EVENT_MOUSE_DOWN, YWS_BUTTON_RIGHT, 40, 40}, {YWS_EVENT_MOUSE_UP, YWS_BUTTON_RIGHT, 40, 40},
        {YWS_EVENT_MOUSE_DOWN, YWS_BUTTON_RIGHT, 40, 40}, {YWS_EVENT_DOUBLE_CLICK, YWS_BUTTON_RIGHT, 40, 40},
        {YWS_EVENT_MOUSE_UP, YWS_BUTTON_RIGHT, 40, 40}};
    // The right clicks are preceded by a move with button 0, since no button is held on the way
    // from (30, 25) to (40, 40).
    EXPECT_EQ(Inputs(recorder, {0, 1, 2, 4}), expected);
    // Each right release asks for the context menu there.
    EXPECT_EQ(Inputs(recorder, {3}), (std::vector<Input>{{YWS_EVENT_BUTTON, YWS_BUTTON_CONTEXT_MENU, 40, 40},
                                                          {YWS_EVENT_BUTTON, YWS_BUTTON_CONTEXT_MENU, 40, 40}}));
    for (const HeardEvent& e : recorder.Of(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN))
    {
        EXPECT_EQ(e.sender, child->GetId());
        EXPECT_EQ(e.record.mouse.input.kind, 1);
        EXPECT_EQ(e.record.mouse.input.id, -1);
    }
    // The click gave the child the keyboard.
    EXPECT_TRUE(child->HasFocus() || !top->IsActive());

    recorder.Clear();
    // Set explicitly, so that the keys below do not depend on what the click did to the focus.
    ASSERT_TRUE(child->SetFocus());
    for (guint key : {GDK_Escape, GDK_Return, GDK_c, GDK_F2})
    {
        gdk_test_simulate_key(window, 10, 10, key, none, GDK_KEY_PRESS);
        gdk_test_simulate_key(window, 10, 10, key, none, GDK_KEY_RELEASE);
    }
    // X reports the wheel as buttons 4 (up) and 5 (down). The two positions differ, 10 and 12, to
    // show that each event carries its own.
    gdk_test_simulate_button(window, 10, 10, 4, none, GDK_BUTTON_PRESS);
    gdk_test_simulate_button(window, 12, 10, 5, none, GDK_BUTTON_PRESS);
    // The wheel events were sent last, so the keys before them have been handled once both are
    // here.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_WHEEL) == 2; }));
    // Key codes count on from the first of their row: C is YWS_KEY_A + 2 and F2 is YWS_KEY_F1 + 1.
    EXPECT_EQ(Inputs(recorder, {5, 6}),
              (std::vector<Input>{{5, YWS_KEY_ESCAPE, 0, 0},
                                  {6, YWS_KEY_ESCAPE, 0, 0},
                                  {5, YWS_KEY_RETURN, 0, 0},
                                  {6, YWS_KEY_RETURN, 0, 0},
                                  {5, YWS_KEY_A + 2, 0, 0},
                                  {6, YWS_KEY_A + 2, 0, 0},
                                  {5, YWS_KEY_F1 + 1, 0, 0},
                                  {6, YWS_KEY_F1 + 1, 0, 0}}));
    // Only the letter types a character.
    EXPECT_EQ(Inputs(recorder, {7}), (std::vector<Input>{{7, 'c', 0, 0}}));
    // Button 4 gives direction 0 with +1 step, button 5 direction 1 with -1 step.
    EXPECT_EQ(Inputs(recorder, {8}), (std::vector<Input>{{8, 0, 10, 1}, {8, 1, 12, -1}}));
}

// The page of a window has the focus, the window turns its pages: a key of
// an owner-drawn child reaches the listeners of the windows around it, with
// the child as its sender, and a listener of several of them hears it once.
TEST_F(WindowEventsTest, AKeyOfAChildIsHeardOnceByEachListenerOfTheWindowsAroundIt)
{
    YWSWindow* top = ShownTopLevel(L"Keys");
    YWSWindow* frame = Make(L"WINDOW_FRAME", 10, 10, 250, 150, top);
    YWSWindow* child = Make(L"WINDOW_CANVAS", 20, 30, 100, 80, frame);
    // around sits two levels above the child and both listens at two levels, so a key passed
    // upwards could reach it twice; own hears the child alone.
    EventRecorder around, both, own;
    ASSERT_TRUE(around.Watch(top));
    ASSERT_TRUE(both.Watch(frame));
    ASSERT_TRUE(both.Watch(child));
    ASSERT_TRUE(own.Watch(child));
    GdkWindow* window = nullptr;
    int x = 0, y = 0;
    // The offsets add up through the frame: 100 + 10 + 20 and 100 + 10 + 30 put the child at (130,
    // 140), so (140, 150) is its (10, 10).
    ASSERT_TRUE(PumpUntil([&] {
        window = yoreltest::WindowUnderPointer(140, 150, &x, &y);
        return window != nullptr && x == 10 && y == 10;
    }));
    ASSERT_TRUE(child->SetFocus());
    // The key must not be sent before the child holds the focus, or another window could be its
    // sender.
    ASSERT_TRUE(PumpUntil([&] { return child->HasFocus() != 0; }));
    const auto none = static_cast<GdkModifierType>(0);
    gdk_test_simulate_key(window, 10, 10, GDK_Page_Down, none, GDK_KEY_PRESS);
    gdk_test_simulate_key(window, 10, 10, GDK_Page_Down, none, GDK_KEY_RELEASE);
    ASSERT_TRUE(PumpUntil([&] { return around.Count(YWS_GROUP_INPUT, YWS_EVENT_KEY_UP) == 1; }));
    // The wait above ends at the first release; this gives a second copy time to arrive and fail
    // the exact comparison.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    const std::vector<Input> pressed = {{5, YWS_KEY_PAGE_DOWN, 0, 0}, {6, YWS_KEY_PAGE_DOWN, 0, 0}};
    for (EventRecorder* recorder : {&around, &both, &own})
    {
        EXPECT_EQ(Inputs(*recorder, {5, 6}), pressed);
        for (const HeardEvent& e : recorder->Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN))
            EXPECT_EQ(e.sender, child->GetId());
    }
    // The character of a key stays the child's own.
    gdk_test_simulate_key(window, 10, 10, GDK_c, none, GDK_KEY_PRESS);
    gdk_test_simulate_key(window, 10, 10, GDK_c, none, GDK_KEY_RELEASE);
    ASSERT_TRUE(PumpUntil([&] { return own.Count(YWS_GROUP_INPUT, YWS_EVENT_CHARACTER) == 1; }));
    // An event that must not come can only be ruled out after some more pumping.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(around.Count(YWS_GROUP_INPUT, YWS_EVENT_CHARACTER), 0u);
}

// Counts state events per window: only a real change may raise one, while a repeated call still
// succeeds.
TEST_F(WindowEventsTest, SizeShownEnabledAndFocusChangesAreReported)
{
    YWSWindow* top = Make(L"State", 100, 100, 300, 200);
    YWSWindow* first = Make(L"WINDOW_FIRST", 10, 10, 50, 50, top);
    YWSWindow* second = Make(L"WINDOW_SECOND", 100, 10, 50, 50, top);
    EventRecorder topEvents, firstEvents, secondEvents;
    ASSERT_TRUE(topEvents.Watch(top));
    ASSERT_TRUE(firstEvents.Watch(first));
    ASSERT_TRUE(secondEvents.Watch(second));

    // Top-levels start hidden, children shown.
    EXPECT_FALSE(top->IsVisible());
    EXPECT_TRUE(first->IsVisible());
    ASSERT_TRUE(top->Show(1));
    // Counted without pumping, so Show must report the change before it returns.
    EXPECT_EQ(topEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
    ASSERT_NE(yoreltest::WindowUnderPointer(105, 105), nullptr);
    // The child gets its first size event through the layout of the shown top-level; later size
    // counts build on this one.
    ASSERT_TRUE(PumpUntil([&] { return firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED) == 1; }));

    ASSERT_TRUE(first->Show(0));
    EXPECT_FALSE(first->IsVisible());
    ASSERT_TRUE(first->Show(1));
    ASSERT_TRUE(first->Show(1));
    // Hiding and showing make two events; the second Show(1) changes nothing and adds none.
    EXPECT_EQ(firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 2u);

    ASSERT_TRUE(first->Enable(0));
    EXPECT_FALSE(first->IsEnabled());
    ASSERT_TRUE(first->Enable(0));
    ASSERT_TRUE(first->Enable(1));
    EXPECT_TRUE(first->IsEnabled());
    // Off, off again, on: two changes out of three calls.
    EXPECT_EQ(firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_ENABLED_CHANGED), 2u);

    ASSERT_TRUE(first->SetSize(80, 60));
    ASSERT_TRUE(first->Move(15, 20));
    ASSERT_TRUE(PumpUntil([&] { return firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED) == 2; }));
    float x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(first->GetPosition(&x, &y));
    ASSERT_TRUE(first->GetSize(&width, &height));
    EXPECT_EQ((std::vector<float>{x, y, width, height}), (std::vector<float>{15, 20, 80, 60}));
    int localX = 0, localY = 0;
    // Probes the last pixel of the moved and resized child: 79 = 80 - 1 and 59 = 60 - 1 from its
    // corner. A local x of 79 proves the child was hit, as the top-level would answer 94.
    EXPECT_NE(yoreltest::WindowUnderPointer(100 + 15 + 79, 100 + 20 + 59, &localX, &localY), nullptr);
    EXPECT_EQ(localX, 79);

    // The top-level may have had any number of size events by now, so the test waits for one more
    // than this count.
    const size_t topSizes = topEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED);
    ASSERT_TRUE(top->SetBounds(50, 60, 320, 240));
    ASSERT_TRUE(PumpUntil([&] { return topEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED) > topSizes; }));
    ASSERT_TRUE(top->GetClientSize(&width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // Polled because the position may settle later than the size.
    ASSERT_TRUE(PumpUntil([&] { return top->GetPosition(&x, &y) && x == 50 && y == 60; }));

    // Focus within an active top-level: in and out both report.
    ASSERT_TRUE(top->Activate());
    ASSERT_TRUE(PumpUntil([&] { return top->IsActive() != 0; }));
    // Starts the focus count at zero, whatever the activation reported.
    firstEvents.Clear();
    ASSERT_TRUE(first->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return first->HasFocus() && firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_FOCUS_CHANGED) == 1; }));
    ASSERT_TRUE(second->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return secondEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_FOCUS_CHANGED) == 1; }));
    // One event for gaining the focus and one for losing it to the second child.
    EXPECT_EQ(firstEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_FOCUS_CHANGED), 2u);
    EXPECT_FALSE(first->HasFocus());
    EXPECT_TRUE(second->HasFocus());

    // The title reaches GTK; the window's parent and children are known.
    ASSERT_TRUE(top->SetTitle(L"Zählung"));
    // The umlaut checks the conversion from wide characters to the UTF-8 that GTK holds.
    EXPECT_NE(yoreltest::TopLevelTitled("Zählung"), nullptr);
    YDKPtr<YOSString> title;
    ASSERT_TRUE(top->GetText(&title));
    EXPECT_STREQ(title->GetBuffer(), L"Zählung");
    YDKPtr<YWSWindow> parent;
    ASSERT_TRUE(second->GetParent(&parent));
    EXPECT_EQ(parent.Get(), top);
    // A top-level has no parent, so the call fails.
    EXPECT_FALSE(top->GetParent(&parent));
    EXPECT_EQ(top->GetChildCount(), 2u);
    YDKPtr<YWSWindow> child;
    // Children are indexed from 0 in the order of creation; with two of them, index 2 is refused.
    ASSERT_TRUE(top->GetChild(1, &child));
    EXPECT_EQ(child.Get(), second);
    EXPECT_FALSE(top->GetChild(2, &child));
    EXPECT_EQ(top->GetKind(), YWS_KIND_WINDOW);
    EXPECT_EQ(second->GetKind(), YWS_KIND_CHILD);
    // The style reads back as the value Make passed in.
    EXPECT_EQ(second->GetStyle(), 0x14000u);
    EXPECT_TRUE(top->RestoreCursor());
    EXPECT_TRUE(top->Update());
    EXPECT_TRUE(first->SetBusy(1, 0));
}

TEST_F(WindowEventsTest, ACloseRequestTheListenerAnswersKeepsTheWindowOtherwiseItIsDestroyed)
{
    YWSWindow* top = ShownTopLevel(L"Close");
    YWSWindow* child = Make(L"WINDOW_CHILD", 10, 10, 40, 40, top);
    EventRecorder topEvents, childEvents;
    std::vector<std::string> order;
    uint8_t keep = 1;
    // The listener answers through a pointer in the record while the event is delivered: 1 keeps
    // the window, 0 lets it go. keep is captured by reference, so the test can change the answer
    // between requests.
    topEvents.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_CLOSE)
            *e.record.close.answer = keep;
        if (e.group == YWS_GROUP_WINDOW && e.code == YWS_EVENT_DESTROYED)
            order.push_back("top");
    };
    childEvents.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_WINDOW && e.code == YWS_EVENT_DESTROYED)
            order.push_back("child");
    };
    ASSERT_TRUE(topEvents.Watch(top));
    ASSERT_TRUE(childEvents.Watch(child));
    // The child covers 110 to 149 on the screen, so (150, 150) falls just outside it, on the
    // top-level's own area.
    GdkWindow* client = yoreltest::WindowUnderPointer(150, 150);
    ASSERT_NE(client, nullptr);

    // What a window manager sends when the user closes the window.
    const auto askToClose = [&] {
        GdkEvent* request = gdk_event_new(GDK_DELETE);
        // gdk_event_free drops a reference to the event's window, so the event needs one of its
        // own. gdk_event_put queues a copy, which is why the request can be freed at once.
        request->any.window = GDK_WINDOW(g_object_ref(gdk_window_get_toplevel(client)));
        gdk_event_put(request);
        gdk_event_free(request);
    };
    askToClose();
    ASSERT_TRUE(PumpUntil([&] { return topEvents.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST) == 1; }));
    // Gives a destruction that follows the answer time to show before the window is declared kept.
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(top->IsDestroyed());
    EXPECT_TRUE(top->IsVisible());

    keep = 0;
    askToClose();
    ASSERT_TRUE(PumpUntil([&] { return top->IsDestroyed() != 0; }));
    EXPECT_EQ(topEvents.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST), 2u);
    // The parent reports its destruction before its child does.
    EXPECT_EQ(order, (std::vector<std::string>{"top", "child"}));
    EXPECT_TRUE(child->IsDestroyed());
    // Nothing may reach the listener after the destroyed event.
    EXPECT_EQ(topEvents.Events().back().code, YWS_EVENT_DESTROYED);

    // Close asks nobody.
    YWSWindow* other = ShownTopLevel(L"Closed");
    EventRecorder otherEvents;
    ASSERT_TRUE(otherEvents.Watch(other));
    ASSERT_TRUE(other->Close());
    // Close takes effect before it returns, so no pumping is needed here.
    EXPECT_TRUE(other->IsDestroyed());
    EXPECT_EQ(otherEvents.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST), 0u);
    EXPECT_EQ(otherEvents.Count(YWS_GROUP_WINDOW, YWS_EVENT_DESTROYED), 1u);
    EXPECT_EQ(yoreltest::TopLevelTitled("Closed"), nullptr);

    // A close from code that asks first, as the user's does.
    YWSWindow* asked = ShownTopLevel(L"Asked");
    EventRecorder askedEvents;
    uint8_t kept = 1;
    askedEvents.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_CLOSE)
            *e.record.close.answer = kept;
    };
    ASSERT_TRUE(askedEvents.Watch(asked));
    // The result tells whether the window agreed to close: false while the listener keeps it, true
    // once it lets go.
    EXPECT_FALSE(asked->RequestClose());
    EXPECT_FALSE(asked->IsDestroyed());
    kept = 0;
    EXPECT_TRUE(asked->RequestClose());
    // Agreement and destruction are separate steps; the window may still exist when RequestClose
    // returns.
    ASSERT_TRUE(PumpUntil([&] { return asked->IsDestroyed() != 0; }));
    EXPECT_EQ(askedEvents.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST), 2u);
}

TEST_F(WindowEventsTest, DestroyingAWindowWhileItDeliversWaitsAndThenItHearsNothingMore)
{
    YWSWindow* top = ShownTopLevel(L"Destroyed while delivering");
    EventRecorder first, second;
    // Starts as true so that the check below also fails if the hook never ran.
    bool destroyedInside = true;
    first.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_PAINT && e.code == YWS_EVENT_COMMAND && e.record.command.command == 12)
        {
            // Destroy accepts the request during delivery, but the window counts as destroyed only
            // after the delivery has ended.
            EXPECT_TRUE(top->Destroy());
            destroyedInside = top->IsDestroyed() != 0;
        }
    };
    // The order of the two calls matters: first must hear command 12 before second for the
    // expected lists to hold.
    ASSERT_TRUE(first.Watch(top));
    ASSERT_TRUE(second.Watch(top));
    // Posts commands 10 to 19. Number 12 triggers the destruction, so 13 to 19 must reach neither
    // listener.
    for (uint16_t id = 10; id < 20; ++id)
        ASSERT_TRUE(g_oWindowSystem->PostCommand(top, id, 3));
    ASSERT_TRUE(PumpUntil([&] { return top->IsDestroyed() != 0; }));
    // Gives the commands still waiting a chance to arrive wrongly.
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyedInside);

    // Reduces a recording to command numbers with 255 for the destroyed event; the posted numbers
    // stop at 19, so the two cannot be confused.
    const auto codes = [](EventRecorder& recorder) {
        std::vector<uint32_t> seen;
        for (const HeardEvent& e : recorder.Events())
            if (e.group == YWS_GROUP_PAINT && e.code == YWS_EVENT_COMMAND)
                seen.push_back(e.record.command.command);
            else if (e.group == YWS_GROUP_WINDOW && e.code == YWS_EVENT_DESTROYED)
                seen.push_back(255);
        return seen;
    };
    // The second listener does not hear the command whose delivery asked
    // for the destruction; both hear 160/255 once it has returned, then nothing.
    EXPECT_EQ(codes(first), (std::vector<uint32_t>{10, 11, 12, 255}));
    EXPECT_EQ(codes(second), (std::vector<uint32_t>{10, 11, 255}));

    // Calls on the destroyed window are refused without a GTK warning.
    EXPECT_FALSE(top->Show(1));
    EXPECT_FALSE(top->Invalidate(1, nullptr));
    EXPECT_FALSE(top->SetFocus());
    EXPECT_FALSE(top->IsVisible());
    YDKPtr<YWSWindow> orphan;
    // A destroyed window is refused as a parent as well.
    EXPECT_FALSE(g_oWindowFactory->CreateWindow(L"WINDOW_ORPHAN", 0, 0, 10, 10, 0, 0, top, &orphan));
    // The refused Show must leave a line in the status log.
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "Show on window").empty());
}
} // namespace
