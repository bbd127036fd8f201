// What floating tool windows are made of, under an X server: toolbars of
// their own in a window's client, toggle rows whose check state only the
// program changes, drop-down arrows, item pictures and texts changed at run
// time, undecorated utility top-levels with icons, the active monitor, the
// screen's event source and monitors split by YOREL_MONITORS.
#include <cstdlib>

#include "BarsTestSupport.h"

namespace
{
using namespace yoreltest;

// The widget the item shows as in a toggle row: its toggle button.
GtkWidget* ToggleOf(GtkWidget* root, uint16_t id)
{
    // The id is sought with bit 16 set, so item 5 is tagged 0x10005. A uint16_t never reaches that
    // bit, and even id 0 gives a tag that differs from the null g_object_get_data answers for
    // untagged widgets.
    return FindWidget(root, [&](GtkWidget* widget) {
        return GTK_IS_TOGGLE_BUTTON(widget) &&
               reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(widget), "yws-bars-item-id")) ==
                   (static_cast<uintptr_t>(id) | 0x10000u);
    });
}

// A click where the user sees the widget, once GTK has laid it out.
bool ClickLaidOut(GtkWidget* widget)
{
    // A widget GTK has not laid out yet has an allocation of 1 x 1, so both sides must be greater
    // before a click has a place to go. If the wait runs out, the && skips the click and the
    // answer is false.
    return PumpUntil([&] {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        return allocation.width > 1 && allocation.height > 1;
    }) && ClickWidget(widget);
}

bool ToggleActive(GtkWidget* toggle)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) != FALSE;
}

// The pixbuf the widget's first picture shows, or null.
GdkPixbuf* PictureOf(GtkWidget* root)
{
    // gtk_image_get_pixbuf may only be asked of an image that holds a pixbuf, hence the storage
    // check first. The pixbuf stays the image's own: callers must not unref it, and should not
    // keep it past the next change of picture.
    GtkWidget* image = FindKind(root, GTK_TYPE_IMAGE);
    return image != nullptr && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF
               ? gtk_image_get_pixbuf(GTK_IMAGE(image))
               : nullptr;
}

// The setting most toolbar tests share: a shown top-level, a child window in it, and the toolbar
// under test in that child.
struct ToolRow
{
    ToolRow(uint32_t style, const char* title) : top(title, 300, 200)
    {
        // ASSERT_ macros cannot be used in a constructor, because they return. Failures here are
        // only recorded, so each test checks that bar is not null before it uses it.
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"row", 10, 20, 200, 100, 0, 0, top.window, &row));
        EXPECT_TRUE(g_oWindowFactory->CreateToolbar(L"bar", style, 5, 6, row, &bar));
        // Clicks go where the window is once the server has put it there.
        EXPECT_TRUE(PumpUntil([&] {
            // While the shell has no GdkWindow, x and y stay 0 and the wait goes on. The awaited
            // 80, 60 is the top-level's own origin on the screen, not that of the row or the bar.
            gint x = 0, y = 0;
            GdkWindow* window = top.shell != nullptr ? gtk_widget_get_window(GTK_WIDGET(top.shell)) : nullptr;
            if (window != nullptr)
                gdk_window_get_origin(window, &x, &y);
            return x == 80 && y == 60;
        }));
    }
    // Declared first because the constructor needs its window as the row's parent. Members go in
    // reverse order, so the bar and row pointers are released before the top-level ends.
    ShownTop top;
    YDKPtr<YWSWindow> row;
    YDKPtr<YWSWindow> bar;
};

TEST(ToolWindows, AToolbarOfItsOwnSitsInItsParentsClientSizedToItsItems)
{
    BarsTable fixture;
    ToolRow row(0x1000, "Own toolbar");
    ASSERT_FALSE(row.bar.IsNull());
    EXPECT_EQ(row.bar->GetKind(), YWS_KIND_TOOLBAR);
    YDKPtr<YWSWindow> parent;
    ASSERT_TRUE(row.bar->GetParent(&parent));
    EXPECT_EQ(parent->GetId(), row.row->GetId());
    EXPECT_EQ(row.row->GetChildCount(), 1u);
    const YDKPtr<YGSBitmapImage> red = fixture.Image(L"IMAGE_RED");
    ASSERT_FALSE(red.IsNull());
    // Measured before any item is added, as the base that the height with items must exceed.
    YOSSIZE empty{0, 0};
    ASSERT_TRUE(row.bar->GetIdealSize(&empty));
    ASSERT_TRUE(row.bar->AppendItem(fixture.Id(L"MENU_ITEM_SAVE"), L"Save", red));
    ASSERT_TRUE(row.bar->AppendItem(fixture.Id(L"TOOLBAR_ITEM_GRID"), L"Grid", red));
    YOSSIZE ideal{0, 0};
    ASSERT_TRUE(row.bar->GetIdealSize(&ideal));
    // Two pictures side by side, no texts.
    EXPECT_GT(ideal.width, 2.0f * red->GetWidth());
    // The bounds leave room for the theme's padding but not for texts: with a picture 16 wide, the
    // width must lie between 32 and 104.
    EXPECT_LT(ideal.width, 4.0f * red->GetWidth() + 40);
    EXPECT_GT(ideal.height, empty.height);
    float x = 0, y = 0;
    ASSERT_TRUE(row.bar->GetPosition(&x, &y));
    // The place is the one ToolRow gave CreateToolbar, counted from the row's client and not from
    // the screen.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ASSERT_TRUE(row.bar->Move(0, 0));
    ASSERT_TRUE(row.bar->GetPosition(&x, &y));
    EXPECT_EQ(x, 0);
    // The texts are tips; the toolbar has a client of its own's place.
    GtkWidget* save = ToolButtonLabeled(GTK_WIDGET(row.top.shell), "Save");
    ASSERT_NE(save, nullptr);
    // The tip hangs on the button inside the tool item, not on the item itself. GTK hands out a
    // new copy of the text, which must be freed here.
    gchar* tip = gtk_widget_get_tooltip_text(gtk_bin_get_child(GTK_BIN(save)));
    EXPECT_STREQ(tip, "Save");
    g_free(tip);
    // Without a parent that holds children there is none.
    YDKPtr<YWSWindow> orphan;
    EXPECT_FALSE(g_oWindowFactory->CreateToolbar(L"bar", 0x1000, 0, 0, nullptr, &orphan));
    EXPECT_TRUE(orphan.IsNull());
}

TEST(ToolWindows, AToggleRowSendsItsCommandAndKeepsTheCheckStateTheProgramGave)
{
    BarsTable fixture;
    ToolRow row(YWS_TOOLBAR_TOGGLE_ROW | 0x1000, "Toggle row");
    ASSERT_FALSE(row.bar.IsNull());
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(row.top.window));
    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    const uint16_t pen = fixture.Id(L"TOOLBAR_ITEM_PEN");
    const uint16_t marker = fixture.Id(L"TOOLBAR_ITEM_MARKER");
    ASSERT_TRUE(row.bar->AppendItem(save, L"Save", fixture.Image(L"IMAGE_RED")));
    ASSERT_TRUE(row.bar->AppendItem(pen, L"Pen", fixture.Image(L"IMAGE_BLUE")));
    YDKPtr<YWSWindow> source;
    // This toolbar comes from the fixture's table and serves as the place to copy sub-items from;
    // the items of the row itself are appended by hand.
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", YWS_TOOLBAR_ITEM_SOURCE, 0, 0, 1, 0x13,
                                             row.top.window, &source));
    // Gives the row's pen item the sub-items of the source's pen item. The drop-down arrow and the
    // Marker entry used further down depend on this copy.
    ASSERT_TRUE(row.bar->CopySubItems(pen, source, pen));
    GtkWidget* shell = GTK_WIDGET(row.top.shell);

    GtkWidget* toggle = ToggleOf(shell, save);
    ASSERT_NE(toggle, nullptr);
    // GTK flips a toggle button by itself on each click, and two flips would cancel out. The state
    // is therefore checked after every click, and the recorder is cleared so that the first
    // command cannot stand in for the second.
    for (int click = 0; click < 2; ++click)
    {
        recorder.Clear();
        ASSERT_TRUE(ClickLaidOut(toggle));
        EXPECT_TRUE(HeardCommand(recorder, save));
        EXPECT_FALSE(ToggleActive(toggle)) << click;
        EXPECT_FALSE(row.bar->IsItemChecked(save));
    }
    // Only the program checks: no command for that, and a click keeps it.
    recorder.Clear();
    ASSERT_TRUE(row.bar->CheckItem(save, 1));
    EXPECT_TRUE(ToggleActive(toggle));
    EXPECT_TRUE(row.bar->IsItemChecked(save));
    // That nothing arrives cannot be waited for with a condition, so the loop runs for a fixed
    // time in which a stray command would show up.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(Commands(recorder).empty());
    ASSERT_TRUE(ClickLaidOut(toggle));
    EXPECT_TRUE(HeardCommand(recorder, save));
    EXPECT_TRUE(ToggleActive(toggle));

    // The item with sub-items is a toggle too, with an arrow that opens them.
    GtkWidget* penToggle = ToggleOf(shell, pen);
    ASSERT_NE(penToggle, nullptr);
    recorder.Clear();
    ASSERT_TRUE(ClickLaidOut(penToggle));
    EXPECT_TRUE(HeardCommand(recorder, pen));
    EXPECT_FALSE(ToggleActive(penToggle));
    // The search starts at the toggle's parent, since the arrow sits beside the toggle and not in
    // it. GtkArrow only draws, so the click goes to the widget around it.
    GtkWidget* arrow = FindKind(gtk_widget_get_parent(penToggle), GTK_TYPE_ARROW);
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(ClickLaidOut(gtk_widget_get_parent(arrow)));
    GtkWidget* menu = nullptr;
    // The menu opens some time after the click. The lambda stores the pointer as it tests it, so
    // menu is set once the wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr; }));
    // Opened under the item, on the screen.
    EXPECT_GE(ScreenPlace(menu).y, ScreenPlace(penToggle).y);
    GtkWidget* entry = MenuItemLabeled(menu, "Marker");
    ASSERT_NE(entry, nullptr);
    // Forgets the pen command heard above, so what is heard next comes from the menu entry.
    recorder.Clear();
    ChooseItem(menu, entry);
    EXPECT_TRUE(HeardCommand(recorder, marker));
    EXPECT_TRUE(MenusLetGo());
}

// A check state the program gives moves the button's picture by the theme's
// displacement at once, as GTK's own re-layout of the whole window places it,
// and the item still follows a later change of its picture's size.
TEST(ToolWindows, AToggleRowsCheckStatePlacesThePictureAsTheWholeWindowsLayoutDoes)
{
    BarsTable fixture;
    ToolRow row(YWS_TOOLBAR_TOGGLE_ROW | 0x1000, "Displaced toggle row");
    ASSERT_FALSE(row.bar.IsNull());
    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    const YDKPtr<YGSBitmapImage> red = fixture.Image(L"IMAGE_RED");
    ASSERT_TRUE(row.bar->AppendItem(save, L"Save", red));
    GtkWidget* shell = GTK_WIDGET(row.top.shell);
    GtkWidget* toggle = ToggleOf(shell, save);
    ASSERT_NE(toggle, nullptr);
    // The rule matches by widget name, so only the button named below is displaced and the result
    // does not hang on the installed theme. Unequal amounts, 3 across and 2 down, would show
    // swapped axes.
    gtk_rc_parse_string("style \"yws-test-displaced\" { GtkButton::child-displacement-x = 3\n"
                        "GtkButton::child-displacement-y = 2 }\n"
                        "widget \"*.yws-test-displaced\" style \"yws-test-displaced\"\n");
    gtk_widget_set_name(toggle, "yws-test-displaced");
    // Two steps up: the toggle lies in a container, and that lies in the tool item. The check that
    // follows catches a change in this nesting.
    GtkWidget* item = gtk_widget_get_parent(gtk_widget_get_parent(toggle));
    ASSERT_TRUE(GTK_IS_TOOL_ITEM(item));
    // Answers a copy, so the values taken now can be compared with later layouts.
    const auto place = [](GtkWidget* widget) {
        GtkAllocation allocation{0, 0, 0, 0};
        gtk_widget_get_allocation(widget, &allocation);
        return allocation;
    };
    // Looks the child up anew on each call instead of keeping a pointer to it across changes of
    // state.
    const auto picture = [&] { return gtk_bin_get_child(GTK_BIN(toggle)); };
    ASSERT_TRUE(PumpUntil([&] { return picture() != nullptr && place(picture()).width > 1; }));
    // Lets the layout that the new name and style cause come to rest before the places to compare
    // with are taken.
    PumpFor(std::chrono::milliseconds(100));
    const GtkAllocation plain = place(picture());
    const GtkAllocation room = place(item);
    // True when the picture lies exactly this far from its unchecked place at the same size: from
    // plain at 10, 8 displaced(3, 2) wants 13, 10.
    const auto displaced = [&](int dx, int dy) {
        const GtkAllocation now = place(picture());
        return now.x == plain.x + dx && now.y == plain.y + dy && now.width == plain.width &&
               now.height == plain.height;
    };

    // The second round shows that the displacement does not add up: an offset left behind by the
    // first would put the picture at 6, 4 instead of 3, 2.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(row.bar->CheckItem(save, 1));
        EXPECT_TRUE(PumpUntil([&] { return displaced(3, 2); })) << round;
        // GTK's re-layout of the whole window places it the same.
        gtk_widget_queue_resize(shell);
        // The picture is already in the awaited place, so PumpUntil would return at once, before
        // the re-layout had run. A fixed wait lets it happen first.
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(displaced(3, 2)) << round;
        // Only the picture moves within the button; the item must keep the very box it had
        // unchecked, or its neighbours would shift.
        const GtkAllocation kept = place(item);
        EXPECT_TRUE(kept.x == room.x && kept.y == room.y && kept.width == room.width && kept.height == room.height);
        ASSERT_TRUE(row.bar->CheckItem(save, 0));
        EXPECT_TRUE(PumpUntil([&] { return displaced(0, 0); })) << round;
    }

    // Checked, the item still shrinks without its picture and grows back.
    ASSERT_TRUE(row.bar->CheckItem(save, 1));
    PumpFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(row.bar->SetItemImage(save, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return place(item).width < room.width; }));
    ASSERT_TRUE(row.bar->SetItemImage(save, red));
    EXPECT_TRUE(PumpUntil([&] { return place(item).width == room.width; }));
}

// A check state the program gives is drawn, pressed or not, without laying
// out the item or the window again.
TEST(ToolWindows, AToggleRowsCheckStateLaysOutNothing)
{
    BarsTable fixture;
    ToolRow row(YWS_TOOLBAR_TOGGLE_ROW | 0x1000, "Toggle row without a re-layout");
    ASSERT_FALSE(row.bar.IsNull());
    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    ASSERT_TRUE(row.bar->AppendItem(save, L"Save", fixture.Image(L"IMAGE_RED")));
    GtkWidget* shell = GTK_WIDGET(row.top.shell);
    GtkWidget* toggle = ToggleOf(shell, save);
    ASSERT_NE(toggle, nullptr);
    GtkWidget* item = gtk_widget_get_parent(gtk_widget_get_parent(toggle));
    ASSERT_TRUE(GTK_IS_TOOL_ITEM(item));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(toggle) && toggle->allocation.width > 1; }));
    // Layouts still pending from the building of the window must be over before the handlers are
    // connected, or they would be counted below.
    PumpFor(std::chrono::milliseconds(100));
    // One counter for both widgets, as a layout of either is already too much.
    int allocations = 0;
    // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast; a lambda
    // object cannot be cast to GCallback.
    const auto count = +[](GtkWidget*, GtkAllocation*, gpointer counter) { ++*static_cast<int*>(counter); };
    const gulong onItem = g_signal_connect(item, "size-allocate", G_CALLBACK(count), &allocations);
    const gulong onShell = g_signal_connect(shell, "size-allocate", G_CALLBACK(count), &allocations);

    // Both directions, twice. The three checks right after CheckItem run before any events are
    // pumped, so the button's state must change within the call; the pause then gives a queued
    // layout time to reach the counter.
    for (const bool checked : {true, false, true, false})
    {
        ASSERT_TRUE(row.bar->CheckItem(save, checked ? 1 : 0));
        EXPECT_EQ(ToggleActive(toggle), checked);
        EXPECT_EQ(GTK_BUTTON(toggle)->depressed != 0, checked);
        EXPECT_EQ(gtk_widget_get_state(toggle), checked ? GTK_STATE_ACTIVE : GTK_STATE_NORMAL);
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(row.bar->IsItemChecked(save) != 0, checked);
    }
    EXPECT_EQ(allocations, 0);
    // The counter is declared after row and so dies before it. Handlers left connected could write
    // to it while the windows are taken down.
    g_signal_handler_disconnect(item, onItem);
    g_signal_handler_disconnect(shell, onShell);
}

TEST(ToolWindows, AnItemsPictureAndTextChangeWhileItShows)
{
    BarsTable fixture;
    // The same steps for a plain toolbar and a toggle row, which build their items from different
    // widgets.
    for (uint32_t style : {0x1000u, YWS_TOOLBAR_TOGGLE_ROW | 0x1000u})
    {
        ToolRow row(style, "Item pictures");
        ASSERT_FALSE(row.bar.IsNull());
        const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
        const YDKPtr<YGSBitmapImage> red = fixture.Image(L"IMAGE_RED");
        const YDKPtr<YGSBitmapImage> blue = fixture.Image(L"IMAGE_BLUE");
        ASSERT_TRUE(row.bar->AppendItem(save, L"Save", red));
        ASSERT_TRUE(row.bar->SetItemImage(save, blue));
        ASSERT_TRUE(row.bar->SetItemText(save, L"Keep"));
        YDKPtr<YGSBitmapImage> image;
        ASSERT_TRUE(row.bar->GetItemImage(save, &image));
        EXPECT_EQ(image.Get(), blue.Get());
        YDKPtr<YOSString> text;
        ASSERT_TRUE(row.bar->GetItemText(save, &text));
        EXPECT_STREQ(text->GetBuffer(), L"Keep");
        // The shown picture is the new one's.
        GdkPixbuf* shown = PictureOf(GTK_WIDGET(row.top.shell));
        ASSERT_NE(shown, nullptr) << style;
        // GetPixelData fills the whole image, one 32-bit value a pixel, so the buffer must hold
        // width times height even though only the first pixel is compared.
        std::vector<uint32_t> pixels(static_cast<size_t>(blue->GetWidth()) * blue->GetHeight());
        ASSERT_TRUE(blue->GetPixelData(pixels.data()));
        const guchar* bytes = gdk_pixbuf_get_pixels(shown);
        // A pixbuf stores red, green and blue as single bytes in that order. They are packed to
        // match the image's value without its top byte: 0, 0, 255 becomes 0x0000FF.
        EXPECT_EQ((static_cast<uint32_t>(bytes[0]) << 16) | (bytes[1] << 8) | bytes[2], pixels[0] & 0xFFFFFF) << style;
        // None for none; an unknown item is refused.
        ASSERT_TRUE(row.bar->SetItemImage(save, nullptr));
        EXPECT_FALSE(row.bar->GetItemImage(save, &image));
        EXPECT_FALSE(row.bar->SetItemImage(0x7777, blue));
        EXPECT_FALSE(row.bar->SetItemText(0x7777, L"x"));
    }
}

TEST(ToolWindows, AToolWindowIsAnUndecoratedUtilityWindowOutOfTheTaskbar)
{
    BarsTable fixture;
    YDKPtr<YWSWindow> tool;
    YDKPtr<YWSWindow> plain;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"A tool window", 10, 10, 120, 80, YWS_STYLE_TOOL_WINDOW, 0, nullptr,
                                               &tool));
    // The counterpart, made alike but for title and style, so the differences checked below come
    // from the tool window style.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"A plain window", 10, 10, 120, 80, 0, 0, nullptr, &plain));
    tool->Show(1);
    plain->Show(1);
    GtkWindow* toolShell = nullptr;
    GtkWindow* plainShell = nullptr;
    // Shells are found by title, so the two titles must differ from each other and from those of
    // other open top-levels.
    ASSERT_TRUE(PumpUntil([&] {
        return (toolShell = TopLevelTitled("A tool window")) != nullptr &&
               (plainShell = TopLevelTitled("A plain window")) != nullptr;
    }));
    EXPECT_FALSE(gtk_window_get_decorated(toolShell));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(toolShell));
    EXPECT_TRUE(gtk_window_get_skip_pager_hint(toolShell));
    EXPECT_EQ(gtk_window_get_type_hint(toolShell), GDK_WINDOW_TYPE_HINT_UTILITY);
    EXPECT_TRUE(gtk_window_get_decorated(plainShell));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(plainShell));
    EXPECT_EQ(gtk_window_get_type_hint(plainShell), GDK_WINDOW_TYPE_HINT_NORMAL);

    // Its icon, and none again; children have none.
    EXPECT_EQ(gtk_window_get_icon(toolShell), nullptr);
    ASSERT_TRUE(tool->SetIcon(fixture.Image(L"IMAGE_RED")));
    ASSERT_NE(gtk_window_get_icon(toolShell), nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(gtk_window_get_icon(toolShell)),
              static_cast<int>(fixture.Image(L"IMAGE_RED")->GetWidth()));
    ASSERT_TRUE(tool->SetIcon(nullptr));
    EXPECT_EQ(gtk_window_get_icon(toolShell), nullptr);
    YDKPtr<YWSWindow> child;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"child", 0, 0, 10, 10, 0, 0, tool, &child));
    // The child lives inside the tool window and has no top-level of its own to carry an icon, so
    // the call is refused.
    EXPECT_FALSE(child->SetIcon(fixture.Image(L"IMAGE_RED")));
    tool->Destroy();
    plain->Destroy();
}

TEST(ToolWindows, TheActiveMonitorAndTheScreensEventSource)
{
    EXPECT_TRUE(g_oWindowSystem->SetActiveMonitor(0));
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 0);
    // Only monitor 0 exists here. A refused number, too high or negative, must leave the earlier
    // choice standing, as the last of these checks shows.
    EXPECT_FALSE(g_oWindowSystem->SetActiveMonitor(1));
    EXPECT_FALSE(g_oWindowSystem->SetActiveMonitor(-2));
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), 0);
    EXPECT_TRUE(g_oWindowSystem->SetCurrentMonitor(YWS_MONITOR_NONE));
    EXPECT_EQ(g_oWindowSystem->GetActiveMonitor(), static_cast<int32_t>(g_oWindowSystem->GetCurrentMonitor()));

    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(g_oWindowSystem->GetEventSource(&source));
    YDKPtr<YOSEventSource> again;
    ASSERT_TRUE(g_oWindowSystem->GetEventSource(&again));
    // Each call hands out the same object, so a listener added through one pointer is heard
    // through the other.
    EXPECT_EQ(source.Get(), again.Get());
    YDKPtr<YOSEventQueue> queue;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&queue));
    // The queue must listen before the signals are emitted, since it is to receive both of them.
    ASSERT_TRUE(source->AddListener(queue));
    // What GDK tells when the screen is resized or its monitors change.
    g_signal_emit_by_name(gdk_screen_get_default(), "size-changed");
    g_signal_emit_by_name(gdk_screen_get_default(), "monitors-changed");
    const uint32_t type = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    // One event for each of the two signals: they are not merged, and both carry the same code and
    // the source as sender.
    for (int i = 0; i < 2; ++i)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(queue->Pop(&event));
        EXPECT_EQ(event->GetCode(), YOSMakeEventId(type, YWS_GROUP_SCREEN, YWS_EVENT_SCREEN_CHANGED));
        EXPECT_EQ(YOSEventSender(event->GetData()), static_cast<void*>(source.Get()));
    }
    // The source is shared and handed out again to later callers, so the test takes its own queue
    // off before letting go of it.
    source->RemoveListener(queue);
}

// While it lives, YOREL_MONITORS holds the value.
class MonitorSplit
{
public:
    // setenv copies the value and replaces one already set. The destructor unsets the variable
    // rather than restoring it, so two of these must not overlap; a copy would unset it early,
    // which is why copying is deleted.
    explicit MonitorSplit(const char* value) { ::setenv("YOREL_MONITORS", value, 1); }
    ~MonitorSplit() { ::unsetenv("YOREL_MONITORS"); }
    MonitorSplit(const MonitorSplit&) = delete;
    MonitorSplit& operator=(const MonitorSplit&) = delete;
};

// The four edges as a vector, which gtest can compare and print. The answer of GetMonitorRect is
// not passed on, so checks for a refusal call it directly.
std::vector<float> Corners(uint32_t mode, uint32_t selector)
{
    YOSRECT rect{};
    g_oWindowSystem->GetMonitorRect(mode, selector, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

TEST(ToolWindows, YorelMonitorsSplitsTheScreenIntoTheMonitorsItNames)
{
    // Edges, while the variable gives x, y, width and height: the second part, 400,0,624,768, ends
    // at 400 + 624 = 1024.
    const std::vector<float> left{0, 0, 400, 768}, right{400, 0, 1024, 768};
    {
        // The variable takes effect on the queries made while split lives, so everything about two
        // monitors must stay inside this block.
        MonitorSplit split("0,0,400,768;400,0,624,768");
        EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 2u);
        EXPECT_EQ(g_oWindowSystem->GetPrimaryMonitor(), 0u);
        EXPECT_EQ(Corners(0, 0), left);
        EXPECT_EQ(Corners(1, 1), right);
        YOSRECT at{};
        // Float arguments choose the overload that takes a point; whole numbers choose the one
        // with mode and selector. 900 lies between 400 and 1024, so the second monitor answers.
        ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(900.0f, 10.0f, &at));
        EXPECT_EQ(at.left, 400);
        // Off every monitor: the nearest.
        ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(-50.0f, 10.0f, &at));
        EXPECT_EQ(at.left, 0);
        GdkDisplay* display = gdk_display_get_default();
        // The pointer goes to 700, 300, inside the second monitor. The server moves it in its own
        // time, so the current monitor is waited for.
        gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), 700, 300);
        ASSERT_TRUE(PumpUntil([] { return g_oWindowSystem->GetCurrentMonitor() == 1; }));
        EXPECT_EQ(Corners(0, YWS_AREA_CURRENT_MONITOR), right);
        // The active monitor decides what "current" means, not the pointer.
        ASSERT_TRUE(g_oWindowSystem->SetActiveMonitor(0));
        EXPECT_EQ(Corners(0, YWS_AREA_CURRENT_MONITOR), left);
        EXPECT_EQ(g_oWindowSystem->GetCurrentMonitor(), 1u);
        // Takes the choice back, and "current" follows the pointer again, which still rests on the
        // second monitor.
        EXPECT_TRUE(g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE));
        EXPECT_EQ(Corners(0, YWS_AREA_CURRENT_MONITOR), right);
        EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(0, 2, &at));
        // A window full screen on the second monitor covers it.
        YDKPtr<YWSWindow> window;
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Split full screen", 10, 10, 100, 80, 0, 0, nullptr, &window));
        window->Show(1);
        // The window was placed at 10, 10 on the first monitor, so reaching the second proves that
        // the monitor named in the call counts, not the one the window is on.
        ASSERT_TRUE(window->SetFullScreen(1, 1));
        GtkWindow* shell = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (shell = TopLevelTitled("Split full screen")) != nullptr; }));
        // The shell's place and size settle only as events come in, so they are read anew on each
        // pass. A width of 624 tells the second monitor from the whole screen's 1024.
        EXPECT_TRUE(PumpUntil([&] {
            gint x = 0, y = 0, width = 0, height = 0;
            gtk_window_get_position(shell, &x, &y);
            gtk_window_get_size(shell, &width, &height);
            return x == 400 && width == 624 && height == 768;
        }));
        window->Destroy();
    }
    // Values that do not parse or leave the screen change nothing, and say so.
    for (const char* bad : {"0,0,1025,768", "0,0,400", "a,b,c,d", "0,0,400,768;", "0,0,400,768,5", "-1,0,10,10"})
    {
        MonitorSplit split(bad);
        EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 1u) << bad;
        EXPECT_EQ(Corners(0, 0), (std::vector<float>{0, 0, 1024, 768})) << bad;
        // The closing quote belongs to the text sought, so the line for "0,0,400" cannot be
        // mistaken for that of a longer value beginning the same way.
        EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, std::string("YOREL_MONITORS \"") + bad + "\"").empty()) << bad;
    }
    // With the last split gone the variable is unset, and the screen is one monitor again for the
    // tests that follow.
    EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 1u);
}
} // namespace
