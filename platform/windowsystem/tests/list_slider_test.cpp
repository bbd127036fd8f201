// Lists, sliders, read-only text, layouts their owner places, and windows
// kept on top.
#include "ControlsTestSupport.h"

// After the test framework: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None

using namespace yoreltest;

namespace
{
// Opens the dialog LAYOUT_PUPILS and finds the same controls twice: as window-system interfaces
// (list, slider) and as the GTK widgets behind them (view, scale). The tests set state through the
// first pair and check or drive it through the second. The constructor returns early on failure
// and leaves the remaining members null, so a test has to assert the ones it uses before touching
// them.
struct PupilsDialog
{
    PupilsDialog()
    {
        resource = OpenFixture("ws_controls");
        table = TableOf(resource);
        EXPECT_FALSE(table.IsNull());
        if (table.IsNull())
            return;
        EXPECT_TRUE(table->CreateDialog(L"LAYOUT_PUPILS", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
        if (dialog.IsNull())
            return;
        // One pointer serves both lookups, so it is released before it is filled a second time.
        // QueryInterface then gives the typed pointer that the members keep.
        YDKPtr<YWSWindow> control;
        if (dialog->GetControl(L"LIST_PUPILS", 1, &control))
            control.QueryInterface(list);
        control.Release();
        if (dialog->GetControl(L"SLIDER_VOLUME", 1, &control))
            control.QueryInterface(slider);
        dialog->Show(1);
        // The top-level is looked up by its title while the main loop runs, and the predicate
        // stores the result in top. The two widget searches start from top, so they have to come
        // after this wait and yield null if it timed out.
        PumpUntil([&] { return (top = TopLevelTitled("Pupils")) != nullptr; });
        view = top != nullptr ? FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) != FALSE; })
                              : nullptr;
        scale = top != nullptr ? FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_SCALE(w) != FALSE; })
                               : nullptr;
    }
    ~PupilsDialog()
    {
        if (!dialog.IsNull())
            dialog->Destroy();
    }
    // Reads the list back in display order, going from index to id to text because texts are
    // looked up by id. It dereferences list without a check, so the caller must have asserted it.
    // For the untouched fixture it gives Ada, Ben, Cy.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < list->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            list->GetItemText(list->GetItemIdAt(i), &text);
            texts.push_back(StringOf(text));
        }
        return texts;
    }

    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
    YDKPtr<YWSWindow> dialog;
    YDKPtr<YWSListWindow> list;
    YDKPtr<YWSSliderWindow> slider;
    GtkWindow* top = nullptr;
    GtkWidget* view = nullptr;
    GtkWidget* scale = nullptr;
};

// Makes a 16 by 16 picture with the same value in all 256 pixels. A failure is recorded as a test
// failure and gives null. The caller takes over the returned raw pointer, which the list test does
// with Attach.
YGSBitmapImage* SolidImage(uint32_t argb)
{
    std::vector<uint32_t> pixels(16 * 16, argb);
    YGSBitmapImage* image = nullptr;
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, pixels.data(), &image));
    return image;
}

// Asks the X server, not GTK, which states the window carries, and returns their atom names. The
// result is empty when the widget has no GDK window yet or the property is not set, so an empty
// list does not tell these cases apart.
std::vector<std::string> NetWmState(GtkWindow* window)
{
    std::vector<std::string> names;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk == nullptr)
        return names;
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length of 64 counts 32-bit units, so up to 64 atoms are read. Property memory is
    // allocated by Xlib and has to go back through XFree.
    if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk), gdk_x11_get_xatom_by_name("_NET_WM_STATE"), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        for (unsigned long i = 0; i < count; ++i)
            names.push_back(gdk_x11_get_xatom_name(reinterpret_cast<Atom*>(data)[i]));
        XFree(data);
    }
    return names;
}

// True when the state is present on the X window itself. The window manager takes part in setting
// it, so the change arrives with a delay and callers poll this through PumpUntil.
bool KeptAbove(GtkWindow* window)
{
    const std::vector<std::string> names = NetWmState(window);
    return std::find(names.begin(), names.end(), "_NET_WM_STATE_ABOVE") != names.end();
}
} // namespace

TEST(ListWindow, ItemsMoveSelectByUserOnlyAndReadBack)
{
    PupilsDialog pupils;
    ASSERT_FALSE(pupils.list.IsNull());
    ASSERT_NE(pupils.view, nullptr);
    EventRecorder events;
    events.Watch(pupils.list);
    EXPECT_EQ(pupils.Texts(), (std::vector<std::string>{"Ada", "Ben", "Cy"}));
    // The id is fetched while Cy is still at index 2. It stays the handle for the item through the
    // move, while the index changes from 2 to 0.
    const uint16_t cy = pupils.list->GetItemIdAt(2);
    // A move: out, then in again at the top with another picture.
    YDKPtr<YGSBitmapImage> picture;
    picture.Attach(SolidImage(0xFF3366CC));
    // The removal has to come first: an id that is already in the list is refused, as the second
    // use of dee further down shows.
    ASSERT_TRUE(pupils.list->RemoveItem(cy));
    ASSERT_TRUE(pupils.list->InsertItem(0, cy, L"Cy", picture));
    EXPECT_EQ(pupils.Texts(), (std::vector<std::string>{"Cy", "Ada", "Ben"}));
    EXPECT_EQ(pupils.list->GetItemIndex(cy), 0u);
    // A position past the end appends; a known id or an unknown one is refused.
    const uint16_t dee = g_oWindowSystem->CreateId();
    // The list holds three items here, so position 99 is past the end and Dee lands at index 3.
    ASSERT_TRUE(pupils.list->InsertItem(99, dee, L"Dee", nullptr));
    EXPECT_EQ(pupils.Texts().back(), "Dee");
    EXPECT_FALSE(pupils.list->AddItem(dee, L"Dee again", nullptr));
    EXPECT_FALSE(pupils.list->RemoveItem(0x7777));
    EXPECT_FALSE(pupils.list->SelectItem(0x7777));

    // The program's choice raises nothing; the user's does.
    ASSERT_TRUE(pupils.list->SelectItem(cy));
    EXPECT_EQ(pupils.list->GetSelectedItem(), cy);
    // Running the loop for a while gives a wrongly queued event time to arrive; without it the
    // zero count would prove little.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events.Count(YWS_GROUP_LIST, 0), 0u);
    GdkRectangle cell{};
    // Row 1 is Ada now, since the rows read Cy, Ada, Ben, Dee. Cy at row 0 is already selected, so
    // a click there would not show a change.
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(pupils.view), path, nullptr, &cell);
    gtk_tree_path_free(path);
    // The cell area is given in coordinates of the tree view's bin window, which lies below the
    // header. The click therefore goes to that window; sent to the widget's own window it would be
    // off by the header's height.
    Click(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(pupils.view)), cell.x + 20, cell.y + cell.height / 2, 1);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_LIST, 0) >= 1; }));
    const uint16_t ada = pupils.list->GetItemIdAt(1);
    EXPECT_EQ(pupils.list->GetSelectedItem(), ada);
    // Removing the chosen item leaves none chosen, quietly.
    events.Clear();
    ASSERT_TRUE(pupils.list->RemoveItem(ada));
    EXPECT_EQ(pupils.list->GetSelectedItem(), YWS_ID_NONE);
    EXPECT_EQ(events.Count(YWS_GROUP_LIST, 0), 0u);
    pupils.list->SelectItem(cy);
    ASSERT_TRUE(pupils.list->ClearSelection());
    EXPECT_EQ(pupils.list->GetSelectedItem(), YWS_ID_NONE);
    EXPECT_TRUE(pupils.list->SetHeaderText(L"Class 4B"));
    g_oWindowSystem->ReleaseId(dee);

    // Lets the last changes reach the screen before the picture is taken. The position comes from
    // the widget on screen and the size from the window.
    PumpFor(std::chrono::milliseconds(200));
    gdk_window_process_all_updates();
    const GdkRectangle rect = ScreenRect(GTK_WIDGET(pupils.top));
    int width = 0, height = 0;
    gtk_window_get_size(pupils.top, &width, &height);
    SaveScreen("list.png", rect.x, rect.y, width, height);
}

TEST(SliderWindow, DragReportsMovesThenOneEndAndCallsClampQuietly)
{
    PupilsDialog pupils;
    ASSERT_FALSE(pupils.slider.IsNull());
    ASSERT_NE(pupils.scale, nullptr);
    EventRecorder events;
    // Two recorders hear the same drag, one on the slider and one on its dialog, and their counts
    // are compared at the end. Both are attached before the first call, so the silence check
    // covers the calls to SetPosition.
    events.Watch(pupils.slider);
    // The dialog hears its slider as it hears its other controls.
    EventRecorder dialogEvents;
    dialogEvents.Watch(pupils.dialog);
    // Calls: clamped, silent.
    ASSERT_TRUE(pupils.slider->SetPosition(12));
    EXPECT_EQ(pupils.slider->GetPosition(), 10);
    ASSERT_TRUE(pupils.slider->SetPosition(-3));
    EXPECT_EQ(pupils.slider->GetPosition(), 0);
    EXPECT_EQ(pupils.slider->GetValue(), 0u);
    EXPECT_EQ(events.Events().size(), 0u);
    // Ends in the wrong order, 5 above 1, are refused instead of being clamped or swapped.
    EXPECT_FALSE(pupils.slider->SetRange(5, 1, 1));

    // A drag of the knob from the left end to the right.
    PumpFor(std::chrono::milliseconds(100));
    // The pointer events are injected through the X server with XTest, so they take the same way
    // as a real mouse and need root window coordinates. The position is 0 at this point, which
    // puts the knob at the left end, where the press 6 pixels in from the edge is meant to hit it.
    const GdkRectangle rect = ScreenRect(pupils.scale);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const int y = rect.y + rect.height / 2;
    XTestFakeMotionEvent(display, -1, rect.x + 6, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    PumpFor(std::chrono::milliseconds(50));
    // Moves in steps of 15 pixels and runs the loop after each, so that motions are handled one by
    // one and not merged into a single jump. With a width of 200 the offsets run 6, 21, up to 186,
    // as 201 would be past the edge.
    for (int x = rect.x + 6; x <= rect.x + rect.width; x += 15)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
        PumpFor(std::chrono::milliseconds(20));
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    // In this group event 1 reports a move and event 2 the end of the drag. After the first end
    // has arrived the loop runs on for 100 ms, so that a second one would be caught by the exact
    // count below.
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_POSITION, 2) >= 1; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_GE(events.Count(YWS_GROUP_POSITION, 1), 1u);
    ASSERT_EQ(events.Count(YWS_GROUP_POSITION, 2), 1u);
    const int32_t final = pupils.slider->GetPosition();
    EXPECT_GT(final, 0);
    // The end event carries the position the slider is left with, so a listener need not ask for
    // it again.
    EXPECT_EQ(static_cast<int32_t>(events.Of(YWS_GROUP_POSITION, 2)[0].record.value.value), final);
    for (const HeardEvent& heard : events.Of(YWS_GROUP_POSITION, 1))
        EXPECT_LE(heard.record.value.value, 10u);
    EXPECT_EQ(dialogEvents.Count(YWS_GROUP_POSITION, 2), 1u);
    EXPECT_EQ(dialogEvents.Count(YWS_GROUP_POSITION, 1), events.Count(YWS_GROUP_POSITION, 1));

    // Made by the factory: min above max is refused.
    ShownWindow host(L"Slider host", 300, 100);
    YDKPtr<YWSSliderWindow> made;
    EXPECT_FALSE(g_oWindowFactory->CreateSlider(L"SLIDER_X", 10, 10, 200, 30, 0, host.window, 10, 0, 1, &made));
    ASSERT_TRUE(g_oWindowFactory->CreateSlider(L"SLIDER_X", 10, 10, 200, 30, 0, host.window, 0, 10, 0, &made));
    EXPECT_EQ(made->GetKind(), YWS_KIND_SLIDER);
    // The position 7 lies between the ends 0 and 10 and comes back unchanged, unlike the clamped
    // values above.
    made->SetPosition(7);
    EXPECT_EQ(made->GetPosition(), 7);
}

namespace
{
// The trough's width once the slider is laid out: what the value text
// beside it leaves.
int TroughWidth(GtkWidget* scale)
{
    // GTK lays out on a later turn of the main loop, so a width read straight after a change could
    // be the old one. range_rect holds the trough's area without the value text.
    PumpFor(std::chrono::milliseconds(50));
    return GTK_RANGE(scale)->range_rect.width;
}

// A slider (0-7, whole steps) in a host window and, below it in the same
// layout, the same scale as GTK makes it; both null when either is missing.
struct SliderBesidePlain
{
    // Gives up by returning early, which leaves scale null. The caller picks plainY so that the
    // two do not overlap: a slider of height 30 ends at y 40 and its twin starts at 60.
    SliderBesidePlain(const wchar_t* title, const wchar_t* name, int height, int plainY) : host(title, 300, 140)
    {
        if (!g_oWindowFactory->CreateSlider(name, 10, 10, 240, static_cast<float>(height), 0, host.window, 0, 7, 1,
                                            &slider))
            return;
        slider->Show(1);
        GtkWidget* found = FindWidget(GTK_WIDGET(host.top), [](GtkWidget* w) { return GTK_IS_SCALE(w) != FALSE; });
        GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(host.top));
        // Walks down through single-child containers to the one that places children by
        // coordinates. The loop also ends at a null child or at a widget of another kind, which
        // the check below turns into an early return.
        while (fixed != nullptr && !GTK_IS_FIXED(fixed) && !GTK_IS_LAYOUT(fixed) && GTK_IS_BIN(fixed))
            fixed = gtk_bin_get_child(GTK_BIN(fixed));
        if (found == nullptr || fixed == nullptr || !(GTK_IS_FIXED(fixed) || GTK_IS_LAYOUT(fixed)))
            return;
        // Everything that affects the size or the drawing has to match the slider: ends, step, no
        // decimals, value on the right, and the same requested size. A difference here would make
        // the comparisons fail for reasons unrelated to the slider.
        plain = gtk_hscale_new_with_range(0, 7, 1);
        gtk_scale_set_digits(GTK_SCALE(plain), 0);
        gtk_scale_set_value_pos(GTK_SCALE(plain), GTK_POS_RIGHT);
        gtk_widget_set_size_request(plain, 240, height);
        // The container takes over the new widget's floating reference, so the struct does not
        // release plain itself.
        if (GTK_IS_FIXED(fixed))
            gtk_fixed_put(GTK_FIXED(fixed), plain, 10, plainY);
        else
            gtk_layout_put(GTK_LAYOUT(fixed), plain, 10, plainY);
        gtk_widget_show(plain);
        // Set last, once the plain scale is in place. A non-null scale therefore means both are
        // ready, and the tests check just this one.
        scale = found;
    }

    ShownWindow host;
    YDKPtr<YWSSliderWindow> slider;
    GtkWidget* scale = nullptr;
    GtkWidget* plain = nullptr;
};
} // namespace

// The slider keeps the room of its value text between changes of its
// value; the room follows the ends, the font and the value's side, and is
// what a plain GTK scale of the same ends and font leaves.
TEST(SliderWindow, TheValueTextsRoomFollowsTheEndsAndTheFontButNotTheValue)
{
    // The same scale as GTK makes it, beside ours.
    SliderBesidePlain scales(L"Slider room", L"SLIDER_ROOM", 30, 60);
    ASSERT_NE(scales.scale, nullptr);
    YWSSliderWindow* const slider = scales.slider;
    GtkWidget* const scale = scales.scale;
    GtkWidget* const plain = scales.plain;
    // Gives the plain scale new ends and returns the trough width GTK arrives at, which serves as
    // the expected value. The page size is 0, because a page would keep the value from reaching
    // the upper end.
    const auto same = [&](double lower, double upper) {
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(plain));
        gtk_adjustment_configure(adjustment, gtk_adjustment_get_value(adjustment), lower, upper, 1, 1, 0);
        return TroughWidth(plain);
    };

    const int small = TroughWidth(scale);
    ASSERT_GT(small, 0);
    EXPECT_EQ(small, same(0, 7));
    // Visits a middle value and both ends, and expects the trough to stay as it was for the first
    // layout.
    for (int32_t position : {3, 7, 0})
    {
        ASSERT_TRUE(slider->SetPosition(position));
        EXPECT_EQ(TroughWidth(scale), small) << position;
    }
    // Wider ends leave a narrower trough, and back.
    ASSERT_TRUE(slider->SetRange(0, 100000, 1));
    const int wide = TroughWidth(scale);
    EXPECT_LT(wide, small);
    EXPECT_EQ(wide, same(0, 100000));
    ASSERT_TRUE(slider->SetRange(0, 7, 1));
    EXPECT_EQ(TroughWidth(scale), small);
    // A larger font: a new style.
    PangoFontDescription* font = pango_font_description_from_string("Sans 30");
    gtk_widget_modify_font(scale, font);
    gtk_widget_modify_font(plain, font);
    pango_font_description_free(font);
    const int large = TroughWidth(scale);
    EXPECT_LT(large, small);
    EXPECT_EQ(large, same(0, 7));
    // The value above the trough takes no room beside it.
    gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_TOP);
    gtk_scale_set_value_pos(GTK_SCALE(plain), GTK_POS_TOP);
    // Compared with the width under the same large font, so the gain comes from the text leaving
    // the side of the trough.
    EXPECT_GT(TroughWidth(scale), large);
    EXPECT_EQ(TroughWidth(scale), TroughWidth(plain));
}

namespace
{
// The scale's pixels as the X server shows them, drawn afresh.
std::vector<guchar> ScalePixels(GtkWidget* scale)
{
    // The order matters: the redraw is requested, carried out at once, and then flushed so that
    // the server has handled it before the pixels are read back. Skipping a step could capture the
    // previous value.
    gtk_widget_queue_draw(scale);
    gdk_window_process_all_updates();
    gdk_flush();
    PumpFor(std::chrono::milliseconds(20));
    GtkAllocation box;
    gtk_widget_get_allocation(scale, &box);
    std::vector<guchar> pixels;
    // A scale has no drawing window of its own and paints on its parent's, so its allocation gives
    // the offset to copy from.
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gtk_widget_get_window(scale), nullptr, box.x, box.y, 0, 0,
                                                   box.width, box.height);
    if (shot == nullptr)
        return pixels;
    // Rows in a pixbuf can be padded, and the padding is not picture data. With 3 channels and a
    // width of 5, 15 bytes are copied per row even if the stride is 16, so two equal pictures give
    // equal vectors.
    const int rowBytes = gdk_pixbuf_get_width(shot) * gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
    {
        const guchar* row = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot);
        pixels.insert(pixels.end(), row, row + rowBytes);
    }
    g_object_unref(shot);
    return pixels;
}
} // namespace

// The slider draws its value from layouts it keeps: what it shows is what a
// plain GTK scale shows, through values coming back and new ones, greyed,
// in a new font and with the value above the trough.
TEST(SliderWindow, DrawsItsValueAsAPlainScaleDoes)
{
    SliderBesidePlain scales(L"Slider value", L"SLIDER_VALUE", 40, 80);
    ASSERT_NE(scales.scale, nullptr);
    YWSSliderWindow* const slider = scales.slider;
    GtkWidget* const scale = scales.scale;
    GtkWidget* const plain = scales.plain;
    PumpFor(std::chrono::milliseconds(50));
    // Takes both pictures in the same state and compares them byte for byte. The check for an
    // empty result matters, since two failed captures would compare equal. A failed ASSERT leaves
    // just this lambda, and the test goes on with the next step; the step text tells which one it
    // was.
    const auto sameAsPlain = [&](const char* step) {
        const std::vector<guchar> ours = ScalePixels(scale);
        ASSERT_FALSE(ours.empty()) << step;
        EXPECT_TRUE(ours == ScalePixels(plain)) << step;
    };
    // More values than the slider keeps, some of them twice.
    for (int32_t position : {3, 7, 0, 5, 1, 2, 6, 3, 7})
    {
        ASSERT_TRUE(slider->SetPosition(position));
        gtk_range_set_value(GTK_RANGE(plain), position);
        sameAsPlain(("position " + std::to_string(position)).c_str());
    }
    // Compares the slider with itself at 7 and at 4. Equality with the plain scale would not by
    // itself show that the picture changes with the value.
    const std::vector<guchar> atSeven = ScalePixels(scale);
    ASSERT_TRUE(slider->SetPosition(4));
    gtk_range_set_value(GTK_RANGE(plain), 4);
    EXPECT_FALSE(ScalePixels(scale) == atSeven) << "the value shown does not follow the position";
    // Both are made insensitive together and restored before the font step, so each step differs
    // from the first state in one respect.
    gtk_widget_set_sensitive(scale, FALSE);
    gtk_widget_set_sensitive(plain, FALSE);
    sameAsPlain("greyed");
    gtk_widget_set_sensitive(scale, TRUE);
    gtk_widget_set_sensitive(plain, TRUE);
    PangoFontDescription* font = pango_font_description_from_string("Sans 16");
    gtk_widget_modify_font(scale, font);
    gtk_widget_modify_font(plain, font);
    pango_font_description_free(font);
    sameAsPlain("a larger font");
    // The value started on the right, so these are the three remaining sides.
    for (GtkPositionType side : {GTK_POS_TOP, GTK_POS_LEFT, GTK_POS_BOTTOM})
    {
        gtk_scale_set_value_pos(GTK_SCALE(scale), side);
        gtk_scale_set_value_pos(GTK_SCALE(plain), side);
        sameAsPlain(("value side " + std::to_string(side)).c_str());
    }
}

TEST(SliderWindow, LintRefusesMinAboveMax)
{
    YDKPtr<YOSResource> resource = OpenFixture("ws_controls");
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YOSString> problems;
    // The call succeeds although the layout is bad: the return value says that the check ran, and
    // the findings are in the text. A layout without problems gives an empty text, as the second
    // check shows.
    ASSERT_TRUE(table->CheckLayout(L"LAYOUT_BAD_SLIDER", &problems));
    EXPECT_NE(StringOf(problems).find("MIN above MAX"), std::string::npos) << StringOf(problems);
    problems.Release();
    ASSERT_TRUE(table->CheckLayout(L"LAYOUT_PUPILS", &problems));
    EXPECT_EQ(StringOf(problems), "");
}

namespace
{
// LAYOUT_PLACED shown: three buttons in a column, and where GTK put them.
struct PlacedLayout
{
    PlacedLayout()
    {
        resource = OpenFixture("ws_controls");
        table = TableOf(resource);
        EXPECT_FALSE(table.IsNull());
        // The conditions run in order and stop at the first failure, which leaves layout null. The
        // tests therefore assert layout before they use anything else here.
        if (table.IsNull() ||
            !table->CreateLayoutWindow(L"LAYOUT_PLACED", 50, 50, 200, 200, 0, 0, nullptr, &window) ||
            !window.QueryInterface(layout))
            return;
        const wchar_t* names[] = {L"BUTTON_FIRST", L"BUTTON_SECOND", L"BUTTON_THIRD"};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(window->GetControl(names[i], 1, &buttons[i]));
    }
    ~PlacedLayout()
    {
        if (!window.IsNull())
            window->Destroy();
    }
    // Kept apart from the constructor so that a test can call into the layout before the window is
    // shown. It also fills top, which Places needs.
    bool Show()
    {
        window->Show(1);
        return PumpUntil([&] { return (top = TopLevelTitled("Placed")) != nullptr; });
    }
    // Each button's x, y, width and height.
    std::vector<std::vector<int>> Places()
    {
        std::vector<std::vector<int>> at;
        for (const char* label : {"First", "Second", "Third"})
        {
            GtkAllocation a{};
            gtk_widget_get_allocation(FindButton(GTK_WIDGET(top), label), &a);
            at.push_back({a.x, a.y, a.width, a.height});
        }
        return at;
    }
    // Into a row at y 20, 90 apart.
    bool MoveIntoARow()
    {
        for (int i = 0; i < 3; ++i)
            if (!buttons[i]->Move(10.0f + 90.0f * i, 20))
                return false;
        return true;
    }

    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
    YDKPtr<YWSWindow> window;
    YDKPtr<YWSLayoutWindow> layout;
    YDKPtr<YWSWindow> buttons[3];
    GtkWindow* top = nullptr;
};

// Formats places for failure messages: a button at 10, 20 of size 80 by 25 becomes "10,20 80x25;
// ". Each entry must have four numbers.
std::string PlacesText(const std::vector<std::vector<int>>& at)
{
    std::string out;
    for (const auto& one : at)
        out += std::to_string(one[0]) + "," + std::to_string(one[1]) + " " + std::to_string(one[2]) + "x" +
               std::to_string(one[3]) + "; ";
    return out;
}
} // namespace

TEST(LayoutWindow, OwnerPlacedChildrenKeepSizeAndPlaceOnResize)
{
    PlacedLayout placed;
    ASSERT_FALSE(placed.layout.IsNull());
    ASSERT_TRUE(placed.Show());
    PumpFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(placed.layout->SetOption(1));
    ASSERT_TRUE(placed.MoveIntoARow());
    std::vector<std::vector<int>> before;
    // Polls because moves take effect with the next layout. The predicate fills before, which is
    // both the message on failure and the reference for the comparison after the resize.
    ASSERT_TRUE(PumpUntil([&] {
        before = placed.Places();
        return before[1][0] == 100 && before[2][0] == 190 && before[0][1] == 20;
    })) << before[1][0] << " " << before[2][0];
    float width = 0, height = 0;
    placed.buttons[0]->GetSize(&width, &height);
    EXPECT_EQ(static_cast<int>(width), before[0][2]);
    // The window grows and the loop runs long enough for a new layout. Comparing whole rows checks
    // that neither place nor size of a button follows the window.
    placed.window->SetSize(420, 260);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(placed.Places(), before);
}

TEST(LayoutWindow, SwitchedOffTheBoxesArrangeTheChildrenAgain)
{
    PlacedLayout placed;
    ASSERT_FALSE(placed.layout.IsNull());
    EXPECT_TRUE(placed.layout->SetLayoutFlag(0)) << "off already";
    ASSERT_TRUE(placed.Show());
    // A column, as the boxes put it.
    std::vector<std::vector<int>> column;
    // Waits for strictly growing y values and a width above 1, since GTK gives a widget that has
    // not been laid out a width of 1. The places are read again after a pause, so that the
    // reference is the settled column.
    ASSERT_TRUE(PumpUntil([&] {
        column = placed.Places();
        return column[0][1] < column[1][1] && column[1][1] < column[2][1] && column[0][2] > 1;
    }));
    PumpFor(std::chrono::milliseconds(100));
    column = placed.Places();

    ASSERT_TRUE(placed.layout->SetLayoutFlag(1));
    ASSERT_TRUE(placed.MoveIntoARow());
    ASSERT_TRUE(PumpUntil([&] { return placed.Places()[2][0] == 190 && placed.Places()[2][1] == 20; }));

    // Off: the column again (as wide as the row made the window), and the
    // boxes follow the window's size.
    ASSERT_TRUE(placed.layout->SetLayoutFlag(0));
    // A match needs the same x, y and height as in the first column, while the width is compared
    // with the one passed in. The boxes stretch the buttons to the window's width, so the old
    // width would be wrong after a resize.
    auto stacked = [&](const std::vector<std::vector<int>>& at, int width) {
        for (size_t i = 0; i < at.size(); ++i)
            if (at[i][0] != column[i][0] || at[i][1] != column[i][1] || at[i][3] != column[i][3] || at[i][2] != width)
                return false;
        return true;
    };
    auto topWidth = [&] {
        GtkAllocation a{};
        gtk_widget_get_allocation(GTK_WIDGET(placed.top), &a);
        return a.width;
    };
    std::vector<std::vector<int>> now;
    // The window's width is read anew in each round, because the window itself may still be
    // changing while the boxes settle.
    EXPECT_TRUE(PumpUntil([&] { return stacked(now = placed.Places(), topWidth()); }))
        << PlacesText(now) << " against " << PlacesText(column);
    gtk_window_resize(placed.top, 420, 260);
    EXPECT_TRUE(PumpUntil([&] { return stacked(now = placed.Places(), 420); })) << PlacesText(now);
    PumpFor(std::chrono::milliseconds(100));
    gdk_window_process_all_updates();
    const GdkRectangle rect = ScreenRect(GTK_WIDGET(placed.top));
    SaveScreen("layout_arranged_again.png", rect.x, rect.y, rect.width, rect.height);
    // Moves while arranged change nothing; clicks still reach the layout.
    placed.buttons[0]->Move(300, 5);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(placed.Places()[0][0], now[0][0]);
    EventRecorder events;
    events.Watch(placed.window);
    gtk_button_clicked(GTK_BUTTON(FindButton(GTK_WIDGET(placed.top), "Second")));
    EXPECT_EQ(events.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 1u);

    // On again, then a window of the owner's own: it has no place in the
    // boxes, so they stay off until it goes.
    ASSERT_TRUE(placed.layout->SetLayoutFlag(1));
    ASSERT_TRUE(placed.buttons[0]->Move(200, 5));
    EXPECT_TRUE(PumpUntil([&] { return placed.Places()[0][0] == 200 && placed.Places()[0][1] == 5; }));
    YDKPtr<YWSRichEditWindow> own;
    ASSERT_TRUE(
        g_oWindowFactory->CreateRichEdit(L"WINDOW_OWN", 5, 120, 100, 30, 0, 0, placed.window, nullptr, nullptr, &own));
    EXPECT_FALSE(placed.layout->SetLayoutFlag(0));
    EXPECT_FALSE(placed.layout->SetLayoutFlag(2));
    // Destroying the extra window removes the obstacle, and the same call that was refused above
    // now succeeds.
    own->Destroy();
    EXPECT_TRUE(placed.layout->SetLayoutFlag(0));
    EXPECT_TRUE(PumpUntil([&] { return stacked(now = placed.Places(), topWidth()); })) << PlacesText(now);
}

TEST(ReadOnlyText, ScrollsKeepsItsTextAndCopies)
{
    YDKPtr<YOSResource> resource = OpenFixture("ws_controls");
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(table->CreateDialog(L"LAYOUT_READ_ONLY", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    YDKPtr<YWSWindow> edit;
    ASSERT_TRUE(dialog->GetControl(L"EDIT_REPORT", 1, &edit));
    std::wstring report;
    while (report.size() < 40000)
        report += L"Line " + std::to_wstring(report.size()) + L" of the class report, long enough to wrap here.\n";
    ASSERT_TRUE(edit->SetText(report.c_str()));
    dialog->Show(1);
    GtkWindow* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (top = TopLevelTitled("Read only")) != nullptr; }));
    GtkWidget* scrolled =
        FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_SCROLLED_WINDOW(w) != FALSE; });
    GtkWidget* view = FindTextView(top);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled));
        return bar != nullptr && gtk_widget_get_visible(bar);
    }));
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_WORD_CHAR);
    // Keys go to the focused widget, so without the focus an unchanged text would say nothing
    // about being read-only.
    gtk_widget_grab_focus(view);
    HitKey(view, GDK_x);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(TextOf(edit), YDKToUTF8(report.c_str()));
    ASSERT_TRUE(edit->SetSelection(0, 6));
    HitKey(view, GDK_c, GDK_CONTROL_MASK);
    std::string copied;
    // The copy is handled by the main loop, so the clipboard is asked repeatedly. The pointers are
    // declared inside the predicate and start out null in each round.
    EXPECT_TRUE(PumpUntil([&] {
        YDKPtr<YWSDataObject> clipboard;
        YDKPtr<YOSInterface> data;
        YDKPtr<YOSString> text;
        if (g_oWindowSystem->GetClipboard(&clipboard) && clipboard->GetData(YWS_DATA_TEXT, &data) &&
            data.QueryInterface(text))
            copied = StringOf(text);
        return copied == "Line 0";
    })) << copied;
    dialog->Destroy();
}

TEST(TopMost, KeepAboveIsSetClearedAndKeptAcrossMinimise)
{
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Kept on top", 60, 60, 200, 120, 0, 0, nullptr, &window));
    EventRecorder events;
    events.Watch(window);
    // An unknown area value is refused even though the request to go on top is itself valid.
    EXPECT_FALSE(window->SetTopMost(1, 0xFFFF0099));
    // Set before the window is shown, so the state has to be kept and applied when the window
    // appears on screen.
    ASSERT_TRUE(window->SetTopMost(1, YWS_AREA_CURRENT_MONITOR));
    EXPECT_TRUE(window->IsTopMost());
    window->Show(1);
    GtkWindow* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (top = TopLevelTitled("Kept on top")) != nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return KeptAbove(top); }));

    ASSERT_TRUE(window->Minimize());
    ASSERT_TRUE(window->SetShowState(YWS_SHOW_RESTORE));
    // One event for minimising and one for restoring. They are counted without running the loop in
    // between, so both have to be raised during the calls themselves.
    EXPECT_EQ(events.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOW_STATE_CHANGED), 2u);
    // Waits for both conditions at once, as the window has to be back on screen and still carry
    // the state.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(top)) && KeptAbove(top); }));
    EXPECT_TRUE(window->IsTopMost());

    ASSERT_TRUE(window->SetTopMost(0, YWS_AREA_WINDOW_MONITOR));
    EXPECT_FALSE(window->IsTopMost());
    EXPECT_TRUE(PumpUntil([&] { return !KeptAbove(top); }));
    // Children have no such state.
    YDKPtr<YWSWindow> child;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"child", 0, 0, 20, 20, 0x5002, 0, window, &child));
    EXPECT_FALSE(child->SetTopMost(1, YWS_AREA_WINDOW_MONITOR));
    window->Destroy();
}

// Without a compositing manager the server shows it opaque; the value is
// the window's all the same, and GTK holds it for when one comes.
TEST(Opacity, ATopLevelKeepsItsAlphaAndChildrenAndBadValuesAreRefused)
{
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"See through", 60, 60, 200, 120, 0, 0, nullptr, &window));
    EXPECT_EQ(window->GetAlpha(), 255u);
    ASSERT_TRUE(window->SetAlpha(240));
    window->Show(1);
    GtkWindow* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (top = TopLevelTitled("See through")) != nullptr; }));
    EXPECT_EQ(window->GetAlpha(), 240u);
    // GTK holds opacity as a fraction: 240 of 255 is about 0.941, and the tolerance of 0.01 allows
    // for rounding.
    EXPECT_NEAR(gtk_window_get_opacity(top), 240 / 255.0, 0.01);
    // 256 is one above the largest value. It is refused without being clamped, and the 240 set
    // earlier stays.
    EXPECT_FALSE(window->SetAlpha(256));
    EXPECT_EQ(window->GetAlpha(), 240u);
    YDKPtr<YWSWindow> child;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"child", 0, 0, 20, 20, 0x5002, 0, window, &child));
    EXPECT_FALSE(child->SetAlpha(100));
    EXPECT_EQ(child->GetAlpha(), 255u);
    window->Destroy();
    // The pointer still holds the object after Destroy, so the call can be made, and it reports
    // failure.
    EXPECT_FALSE(window->SetAlpha(10)) << "a destroyed window";
}
