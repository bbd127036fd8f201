// Toolbars, dock windows, status bars, hot keys and buttons with state
// pictures under an X server, driven by simulated clicks and keys: item
// trees and commands, docking with its events and screenshots, the
// top-level's client giving room to docks, panes, chords wherever the focus
// is, state pictures probed on the screen, and the thread rule.
#include "BarsTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace yoreltest;

// Reads the item tree through the window calls first, then finds the GTK buttons for the same
// items and clicks them. The two halves use the same ids, so a mismatch between the tree and the
// widgets shows up as a command with the wrong id.
TEST(Toolbars, ReadBackTheirItemTreeGreyAndCheckItemsAndSendTheirIds)
{
    BarsTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    ShownTop top("Toolbar items");
    EventRecorder recorder;
    // The recorder watches the top-level rather than the toolbar, because item commands are
    // delivered there with the toolbar as sender.
    ASSERT_TRUE(recorder.Watch(top.window));
    YDKPtr<YWSWindow> toolbar;
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0x1402, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    EXPECT_EQ(toolbar->GetKind(), YWS_KIND_TOOLBAR);

    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    const uint16_t grid = fixture.Id(L"TOOLBAR_ITEM_GRID");
    const uint16_t pen = fixture.Id(L"TOOLBAR_ITEM_PEN");
    const uint16_t marker = fixture.Id(L"TOOLBAR_ITEM_MARKER");
    ASSERT_EQ(toolbar->GetSubItemCount(YWS_ID_ROOT), 4u);
    // The entry without an id takes a place in the order too: save is 0, grid 1, the entry without
    // an id 2 and pen 3, which makes the count 4.
    const uint16_t level[] = {save, grid, YWS_ID_NONE, pen};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(toolbar->GetSubItemId(YWS_ID_ROOT, i), level[i]) << i;
    // An index past the end gives YWS_ID_NONE, the same answer as the entry at index 2. A loop
    // over items therefore has to stop at GetSubItemCount and not at the first YWS_ID_NONE.
    EXPECT_EQ(toolbar->GetSubItemId(YWS_ID_ROOT, 4), YWS_ID_NONE);
    ASSERT_EQ(toolbar->GetSubItemCount(pen), 2u);
    EXPECT_EQ(toolbar->GetSubItemId(pen, 0), fixture.Id(L"TOOLBAR_ITEM_HIGHLIGHTER"));
    EXPECT_EQ(toolbar->GetSubItemId(pen, 1), marker);
    EXPECT_EQ(toolbar->GetSubItemCount(save), 0u);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(toolbar->GetItemText(marker, &text));
    EXPECT_EQ(YDKToUTF8(text->GetBuffer()), "Marker");
    YDKPtr<YGSBitmapImage> image;
    EXPECT_TRUE(toolbar->GetItemImage(save, &image));
    EXPECT_FALSE(image.IsNull());
    // A fresh pointer is used for the item without a picture. Had `image` been passed again, it
    // would still hold the save picture and the null check would say nothing about this call.
    YDKPtr<YGSBitmapImage> none;
    EXPECT_FALSE(toolbar->GetItemImage(grid, &none));
    EXPECT_TRUE(none.IsNull());
    YOSSIZE ideal{0, 0};
    ASSERT_TRUE(toolbar->GetIdealSize(&ideal));
    // The bounds are loose because the theme and the font decide the exact size; the check is that
    // the items were measured at all.
    EXPECT_GT(ideal.width, 60);
    EXPECT_GT(ideal.height, 10);

    GtkWidget* shell = GTK_WIDGET(top.shell);
    GtkWidget* saveButton = ToolButtonLabeled(shell, "Save");
    GtkWidget* gridButton = ToolButtonLabeled(shell, "Grid");
    ASSERT_NE(saveButton, nullptr);
    ASSERT_NE(gridButton, nullptr);

    // Greyed and pressed, and neither change is a command.
    EXPECT_TRUE(toolbar->EnableButton(grid, 0));
    EXPECT_FALSE(toolbar->IsItemEnabled(grid));
    EXPECT_FALSE(gtk_widget_get_sensitive(gridButton));
    // EnableItem undoes what EnableButton did, so both calls must work on the same state, and the
    // GTK button's sensitivity must follow each at once, with no pumping in between.
    EXPECT_TRUE(toolbar->EnableItem(grid, 1));
    EXPECT_TRUE(gtk_widget_get_sensitive(gridButton));
    EXPECT_TRUE(toolbar->CheckButton(grid, 1));
    EXPECT_TRUE(toolbar->IsItemChecked(grid));
    // GTK emits "toggled" for a change made by code as well as for a click. The toolbar has to
    // tell the two apart, or CheckButton would send a command; the empty list below checks that.
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(gridButton)));
    // An event that must not come cannot be waited for, so the queue is served for a fixed time
    // before the list is checked.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(Commands(recorder).empty());

    // A click sends the item's id to the top-level, the toolbar the sender.
    ASSERT_TRUE(ClickWidget(saveButton));
    ASSERT_TRUE(HeardCommand(recorder, save));
    // back() needs a non-empty list; the ASSERT on HeardCommand just above ends the test before
    // this line if no command came.
    EXPECT_EQ(recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND).back().sender, toolbar->GetId());
    // Clicking the pressed check item lets it go.
    ASSERT_TRUE(ClickWidget(gridButton));
    ASSERT_TRUE(HeardCommand(recorder, grid));
    // The item was checked by CheckButton above, so one click turns 1 into 0. The command is sent
    // for letting go just as it would be for pressing.
    EXPECT_FALSE(toolbar->IsItemChecked(grid));
    // A greyed item sends nothing.
    toolbar->EnableItem(save, 0);
    // Cleared after the item is greyed, so that the save command of the first click is not counted
    // against the greyed one.
    recorder.Clear();
    ClickWidget(saveButton);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Commands(recorder).empty());

    // The drop-down's arrow shows its menu; a sub-item sends its own id.
    GtkWidget* penButton = ToolButtonLabeled(shell, "Pen");
    ASSERT_NE(penButton, nullptr);
    // A GtkMenuToolButton holds two buttons: a plain one for the body and a toggle button for the
    // arrow. GtkToggleButton derives from GtkButton, so the search for the body has to rule
    // toggles out or it could return the arrow.
    GtkWidget* arrow = FindKind(penButton, GTK_TYPE_TOGGLE_BUTTON);
    GtkWidget* body = FindWidget(penButton, [&](GtkWidget* w) { return GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w); });
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(ClickWidget(arrow));
    GtkWidget* menu = nullptr;
    // The menu comes up some time after the click, so the condition asks for it again on each poll
    // and leaves the found widget in `menu` for the lines below.
    ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr; }));
    GtkWidget* markerItem = MenuItemLabeled(menu, "Marker");
    ASSERT_NE(markerItem, nullptr);
    ChooseItem(menu, markerItem);
    ASSERT_TRUE(HeardCommand(recorder, marker));
    // A menu that is still up holds the pointer grab and would swallow the click on the button's
    // body that follows, so the test waits for it to go first.
    EXPECT_TRUE(MenusLetGo());
    // Its body sends the item's own id.
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(ClickWidget(body));
    ASSERT_TRUE(HeardCommand(recorder, pen));
}

// Takes one toolbar through top, bottom, floating, hidden, top again and destruction while
// floating. `bar` is looked up once and used throughout, so the test also requires that docking
// moves the same GtkToolbar between parents and does not build a new one.
TEST(Toolbars, DockTopBottomAndFloatingWithOneEventEachAndRefuseOthers)
{
    BarsTable fixture;
    ShownTop top("Toolbar docking");
    YDKPtr<YWSWindow> toolbar;
    // The position 500, 420 has no effect while the bar is docked at the top. It is kept and
    // becomes the screen position when the bar first floats further down.
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0x1402, 500, 420, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(top.window));
    GtkWidget* bar = FindKind(GTK_WIDGET(top.shell), GTK_TYPE_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    GtkWidget* client = TopClient(top.shell);
    ASSERT_NE(client, nullptr);
    // The save item's red picture on the screen: the toolbar is painted where it went.
    GtkWidget* saveIcon = FindKind(ToolButtonLabeled(bar, "Save"), GTK_TYPE_IMAGE);
    ASSERT_NE(saveIcon, nullptr);
    // The icon's centre is worked out anew on each poll, because the bar may still be moving.
    // CentreOf comes first in the condition: it fills x and y, and the pixel is read only when it
    // succeeded.
    auto painted = [&] {
        int x = 0;
        int y = 0;
        return PumpUntil([&] { return CentreOf(saveIcon, &x, &y) && ScreenPixel(x, y) == 0xFF0000; });
    };
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(bar) && ScreenPlace(bar).y < ScreenPlace(client).y; }));
    EXPECT_EQ(toolbar->GetDockLocation(), YWS_DOCK_TOP);
    ASSERT_TRUE(painted());
    SaveScreenOf("toolbar_top.png", bar);

    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_BOTTOM, 0));
    // Being mapped is checked before the place: a widget in the middle of a change of parent is
    // unmapped, and its old coordinates could pass the comparison.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(bar) && ScreenPlace(bar).y > ScreenPlace(client).y; }));
    EXPECT_EQ(toolbar->GetDockLocation(), YWS_DOCK_BOTTOM);
    // The count covers everything since Watch, so exactly 1 also says that creating and first
    // showing the toolbar at the top left no event behind after the recorder was attached.
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
    EXPECT_EQ(recorder.Of(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED)[0].sender, toolbar->GetId());
    float x = -1;
    float y = -1;
    ASSERT_TRUE(toolbar->GetPosition(&x, &y));
    EXPECT_GE(y, top.ClientHeight() - 1); // below the client, in its coordinates
    ASSERT_TRUE(painted());
    SaveScreenOf("toolbar_bottom.png", bar);

    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_FLOATING, 0));
    ASSERT_TRUE(PumpUntil([&] {
        return gtk_widget_get_mapped(bar) && gtk_widget_get_toplevel(bar) != GTK_WIDGET(top.shell);
    }));
    // While the bar floats the location reads 0, not the YWS_DOCK_FLOATING that was passed in.
    // Code that saves the location and sets it again has to translate it, since 0 is refused as a
    // target below.
    EXPECT_EQ(toolbar->GetDockLocation(), 0u);
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 2u);
    GtkWidget* floating = gtk_widget_get_toplevel(bar);
    // Being transient for the top-level lets the window manager keep the floating bar above it.
    // Having no decoration means no frame shifts the bar, so its screen place can be compared with
    // 500, 420 exactly.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(floating)), top.shell);
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(floating)));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPlace(bar).x == 500 && ScreenPlace(bar).y == 420; }));
    EXPECT_TRUE(toolbar->Move(520, 440));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPlace(bar).x == 520 && ScreenPlace(bar).y == 440; }));
    ASSERT_TRUE(toolbar->GetPosition(&x, &y));
    // A floating bar gives its position in screen coordinates, equal to ScreenPlace. Docked, the
    // same call answered in the coordinates of the top-level's client, as the check at the bottom
    // edge relied on.
    EXPECT_EQ(x, 520);
    EXPECT_EQ(y, 440);
    ASSERT_TRUE(painted());
    SaveScreen("toolbar_floating.png", 40, 20, 760, 520);

    // Outside the allowed locations, or no location at all: refused, nothing moves.
    recorder.Clear();
    // Left and right are not in the mask 0x13. 3 is a harder case: 3 & 0x13 is 3, so a plain mask
    // test would let it through, and it must be refused for naming two bits at once. 32 & 0x13 is
    // 0.
    for (uint32_t location : {YWS_DOCK_LEFT, YWS_DOCK_RIGHT, 0u, 3u, 32u})
        EXPECT_FALSE(toolbar->SetDockLocation(location, 0)) << location;
    EXPECT_EQ(toolbar->GetDockLocation(), 0u);
    // The toplevel is compared as a pointer, so a refused call must not even have rebuilt the
    // floating window at the same place.
    EXPECT_EQ(gtk_widget_get_toplevel(bar), floating);
    // The same location again is no move.
    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_FLOATING, 0));
    PumpFor(std::chrono::milliseconds(100));
    // Zero events covers both the five refused calls and the accepted call that changed nothing:
    // success alone does not mean that an event follows.
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 0u);

    // Hidden and shown while floating: the floating window follows; back on top.
    EXPECT_TRUE(toolbar->Show(0));
    ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(floating); }));
    // Hiding is reported with the same event as a change of place, so a listener has to ask the
    // window for its state to tell which of the two happened.
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
    EXPECT_TRUE(toolbar->Show(1));
    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_TOP, 0));
    // Both conditions are needed: the bar is under the shell as soon as it has its new parent, but
    // it is mapped only when the frame shows it there.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_toplevel(bar) == GTK_WIDGET(top.shell) && gtk_widget_get_mapped(bar); }));
    EXPECT_EQ(toolbar->GetDockLocation(), YWS_DOCK_TOP);
    float width = 0;
    float height = 0;
    YOSSIZE ideal{0, 0};
    ASSERT_TRUE(toolbar->GetIdealSize(&ideal));
    // Docked: as wide as the window once laid out there.
    EXPECT_TRUE(PumpUntil([&] { return toolbar->GetSize(&width, &height) && width == 420; })) << width;
    // Read after the wait for the width above, so the size is that of the finished layout; the
    // docked bar is stretched in width but keeps its ideal height.
    EXPECT_EQ(height, ideal.height);

    // Destroyed while floating, it takes its floating window with it.
    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_FLOATING, 0));
    GtkWidget* again = nullptr;
    // The toplevel is asked for again on each poll and may differ from `floating`, since the bar
    // was docked in between and its old window need not have been kept.
    ASSERT_TRUE(PumpUntil([&] {
        again = gtk_widget_get_toplevel(bar);
        return again != GTK_WIDGET(top.shell) && gtk_widget_get_mapped(again);
    }));
    // The reference keeps the GtkWidget's memory valid after Destroy, so that its mapped state can
    // still be read below. It is given back once that check is done.
    g_object_ref(again);
    EXPECT_TRUE(toolbar->Destroy());
    EXPECT_TRUE(toolbar->IsDestroyed());
    EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(again); }));
    g_object_unref(again);
    // The toolbar object outlives its widgets as long as the pointer holds it, and it still
    // answers with the floating value.
    EXPECT_EQ(toolbar->GetDockLocation(), 0u);
}

// A vertical bar is made by starting it at the right side. The mask names right and top, so the
// same bar can then be moved to a horizontal edge.
TEST(Toolbars, DockedAtASideFromTheStartTheyStandUpright)
{
    BarsTable fixture;
    ShownTop top("Toolbar at a side");
    YDKPtr<YWSWindow> toolbar;
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_RIGHT, YWS_DOCK_RIGHT | YWS_DOCK_TOP,
                                             top.window, &toolbar));
    GtkWidget* bar = FindKind(GTK_WIDGET(top.shell), GTK_TYPE_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    GtkWidget* client = TopClient(top.shell);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(bar) && ScreenPlace(bar).x > ScreenPlace(client).x; }));
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(bar)), GTK_ORIENTATION_VERTICAL);
    EXPECT_EQ(toolbar->GetDockLocation(), YWS_DOCK_RIGHT);
    EXPECT_TRUE(toolbar->SetDockLocation(YWS_DOCK_TOP, 0));
    // No events are served between the call and this check, so SetDockLocation must have turned
    // the bar before it returned.
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(bar)), GTK_ORIENTATION_HORIZONTAL);
}

// Goes through the calls that must fail, with the result pointer left null, then shows that a
// toolbar made afterwards in the same window works and can take new items.
TEST(Toolbars, MissingToolbarsUnknownIdsAndItemSources)
{
    BarsTable fixture;
    ShownTop top("Toolbar faults");
    YDKPtr<YWSWindow> toolbar;
    EXPECT_FALSE(fixture.table->CreateToolbar(L"TOOLBAR_ABSENT", 0, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    EXPECT_TRUE(toolbar.IsNull());
    // This name is in the table, but as a set of hot keys, which AttachHotKeys takes elsewhere in
    // these tests. A lookup by name alone is not enough; the kind has to match too.
    EXPECT_FALSE(fixture.table->CreateToolbar(L"HOT_KEY_FIXTURE", 0, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    // The starting place must itself be in the mask: left is not in 0x13. The next call has a good
    // place but no parent window.
    EXPECT_FALSE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_LEFT, 0x13, top.window, &toolbar));
    EXPECT_FALSE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_TOP, 0x13, nullptr, &toolbar));
    // One pointer went through all four failed calls, so none of them may have left a half-made
    // toolbar in it.
    EXPECT_TRUE(toolbar.IsNull());
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    const uint16_t unknown = fixture.Id(L"TOOLBAR_ITEM_NOT_ON_IT");
    EXPECT_FALSE(toolbar->EnableItem(unknown, 0));
    EXPECT_FALSE(toolbar->CheckItem(unknown, 1));
    EXPECT_FALSE(toolbar->SetDropDown(unknown, 1));
    // The save item is already on the toolbar. Commands carry just the id, so two items with the
    // same id could not be told apart; the second is refused and the count below stays 4.
    EXPECT_FALSE(toolbar->AddItem(fixture.Id(L"MENU_ITEM_SAVE"), L"Again", nullptr));
    EXPECT_EQ(toolbar->GetSubItemCount(YWS_ID_ROOT), 4u);
    EXPECT_FALSE(LoggedLines(YOS_LOG_STATUS, "no item").empty());
    // Calls of other kinds are refused on a toolbar, and its calls elsewhere.
    EXPECT_FALSE(toolbar->InsertPane(0, 7, L"x", nullptr));
    EXPECT_FALSE(top.window->SetDockLocation(YWS_DOCK_TOP, 0));

    // An added item and a drop-down filled from an item source that never shows.
    const uint16_t added = fixture.Id(L"TOOLBAR_ITEM_ADDED");
    ASSERT_TRUE(toolbar->AddItem(added, L"Added", nullptr));
    // Indices start at 0, so the fifth item is at 4, the index that gave YWS_ID_NONE in the first
    // test.
    EXPECT_EQ(toolbar->GetSubItemId(YWS_ID_ROOT, 4), added);
    YDKPtr<YWSWindow> source;
    // An item source is made with no location and an empty mask, which an ordinary toolbar may not
    // have. It serves as a store of items: showing it puts no button in the window, and docking it
    // is refused.
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE_WIDTHS", YWS_TOOLBAR_ITEM_SOURCE, 0, 0, 0, 0,
                                             top.window, &source));
    source->Show(1);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(ToolButtonLabeled(GTK_WIDGET(top.shell), "Thin"), nullptr);
    EXPECT_FALSE(source->SetDockLocation(YWS_DOCK_TOP, 0));
    EXPECT_TRUE(toolbar->SetDropDown(added, 1));
    // Copies the items below one entry of the source to below `added`. They keep their ids, as the
    // check of the second one shows, so a choice there would send the id the source's table gave
    // it.
    ASSERT_TRUE(toolbar->CopySubItems(added, source, fixture.Id(L"TOOLBAR_ITEM_WIDTHS")));
    ASSERT_EQ(toolbar->GetSubItemCount(added), 2u);
    EXPECT_EQ(toolbar->GetSubItemId(added, 1), fixture.Id(L"TOOLBAR_ITEM_THICK"));
    // The button is looked up after SetDropDown, not before. A GTK widget cannot change its type,
    // so turning a plain item into a GtkMenuToolButton takes a new widget and an earlier pointer
    // would be stale.
    GtkWidget* addedButton = ToolButtonLabeled(GTK_WIDGET(top.shell), "Added");
    ASSERT_NE(addedButton, nullptr);
    EXPECT_TRUE(GTK_IS_MENU_TOOL_BUTTON(addedButton));
    EXPECT_TRUE(toolbar->SetDropDown(added, 0));
    // Taking the drop-down away also drops the two copied sub-items; they would have to be copied
    // again if it were turned back on.
    EXPECT_EQ(toolbar->GetSubItemCount(added), 0u);
    EXPECT_FALSE(GTK_IS_MENU_TOOL_BUTTON(ToolButtonLabeled(GTK_WIDGET(top.shell), "Added")));
    // The top-level's destruction takes the toolbar with it.
    top.window->Destroy();
    // The top-level's Destroy marks the toolbar destroyed before any events are served. The
    // pointer still holds the object, and the next call returns false instead of touching widgets
    // that are gone.
    EXPECT_TRUE(toolbar->IsDestroyed());
    EXPECT_FALSE(toolbar->EnableItem(fixture.Id(L"MENU_ITEM_SAVE"), 1));
}

// Builds the same frame twice, with the menu bar as the first and as the last bar, and requires
// one stacking for both. The place of a bar must depend on its kind and not on the order of
// creation.
TEST(BarFrames, MenuBarTopDockSidesClientBottomDockAndStatusBarStackInOrder)
{
    BarsTable fixture;
    // The menu bar made before the bars, and after them.
    for (const bool menuFirst : {true, false})
    {
        ShownTop top(menuFirst ? "Frame with the menu first" : "Frame with the menu last");
        // Before any bar the client is the window's only child.
        GtkWidget* client = gtk_bin_get_child(GTK_BIN(top.shell));
        ASSERT_NE(client, nullptr);
        // Focus is set while the client is still the window's direct child. Moving a widget to
        // another parent in GTK drops the window's focus, so the frame code has to put it back;
        // this is checked after all the bars are made.
        ASSERT_TRUE(top.window->SetFocus());
        YDKPtr<YWSWindow> menu;
        YDKPtr<YWSWindow> toolbar;
        YDKPtr<YWSWindow> lower;
        YDKPtr<YWSWindow> dock;
        YDKPtr<YWSWindow> status;
        if (menuFirst)
        {
            ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_FILE", YWS_MENU_BAR, top.window, &menu));
        }
        ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
        // The lower bar comes from another toolbar of the table, one without a "Save" item. That
        // is how the two GtkToolbars are told apart further down.
        ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE_WIDTHS", 0, 0, 0, YWS_DOCK_BOTTOM, 0x13, top.window, &lower));
        ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Side", 0, 0, 0, 90, 90, YWS_DOCK_RIGHT, YWS_DOCK_RIGHT,
                                                       top.window, &dock));
        ASSERT_TRUE(g_oWindowFactory->CreateStatusBar(L"WINDOW_FIXTURE_STATUS_BAR", 0, top.window, &status));
        ASSERT_TRUE(status->InsertPane(0, fixture.Id(L"MENU_ITEM_OPEN"), L"Status", nullptr));
        if (!menuFirst)
        {
            ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_FILE", YWS_MENU_BAR, top.window, &menu));
        }
        // The client kept the keyboard focus through its move into the frame.
        EXPECT_EQ(gtk_window_get_focus(top.shell), client);
        EXPECT_EQ(TopClient(top.shell), client);
        GtkWidget* shell = GTK_WIDGET(top.shell);
        GtkWidget* bar = FindKind(shell, GTK_TYPE_MENU_BAR);
        GtkWidget* upper = FindWidget(shell, [&](GtkWidget* w) { return GTK_IS_TOOLBAR(w) && ToolButtonLabeled(w, "Save") != nullptr; });
        GtkWidget* bottom = FindWidget(shell, [&](GtkWidget* w) { return GTK_IS_TOOLBAR(w) && ToolButtonLabeled(w, "Save") == nullptr; });
        GtkWidget* side = FindLabel(shell, "Side");
        GtkWidget* pane = FindLabel(shell, "Status");
        ASSERT_TRUE(bar && upper && bottom && side && pane);
        // A widget that is not mapped yet has no settled allocation, so all six must be mapped
        // before any places are compared.
        ASSERT_TRUE(PumpUntil([&] {
            for (GtkWidget* widget : {bar, upper, bottom, side, pane, client})
                if (!gtk_widget_get_mapped(widget))
                    return false;
            // The allocation gives the client's size and ScreenPlace its corner. With the corner
            // at 100, 80 and a size of 330 by 200, the side dock must start at x 430 or more and
            // the lower toolbar at y 280 or more.
            GtkAllocation area;
            gtk_widget_get_allocation(client, &area);
            const GdkPoint inside = ScreenPlace(client);
            return ScreenPlace(bar).y < ScreenPlace(upper).y && ScreenPlace(upper).y < inside.y &&
                   ScreenPlace(side).x >= inside.x + area.width && ScreenPlace(bottom).y >= inside.y + area.height &&
                   ScreenPlace(pane).y > ScreenPlace(bottom).y;
        })) << (menuFirst ? "menu first" : "menu last");
        if (menuFirst)
            SaveScreenOf("frame.png", shell);
    }
}

// Follows the top-level's client width as the measure of the dock: the window is 420 wide, so each
// width of the dock shows as 420 minus the client. One dock goes through caption, client, bounds,
// sides, floating and hiding, and each stage starts from the state the one before left.
TEST(DockWindows, DockAtTheSidesTakingTheirWidthFromTheClientWithinBounds)
{
    ShownTop top("Dock windows", 420, 300);
    // The first layout is waited for before the recorder is attached, so the size event counted
    // below comes from the dock and not from the window's first showing.
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 420; }));
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(top.window));
    YDKPtr<YWSWindow> dock;
    ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Pages", 0, 0, 0, 120, 100, YWS_DOCK_LEFT,
                                                   YWS_DOCK_LEFT | YWS_DOCK_RIGHT | YWS_DOCK_FLOATING, top.window, &dock));
    EXPECT_EQ(dock->GetKind(), YWS_KIND_DOCK_WINDOW);
    // Its caption is its text: a new text is what the title strip says.
    GtkWidget* caption = FindLabel(GTK_WIDGET(top.shell), "Pages");
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(dock->SetText(L"Attachments"));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(caption)), "Attachments");
    YDKPtr<YOSString> text;
    ASSERT_TRUE(dock->GetText(&text));
    EXPECT_EQ(std::wstring(text->GetBuffer()), L"Attachments");
    // The old caption is put back because the title is found by the text "Pages" again when the
    // dock moves to the right.
    ASSERT_TRUE(dock->SetText(L"Pages"));
    // The dock takes its 120 from the client: 420 - 120 = 300.
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 300; })) << top.ClientWidth();
    EXPECT_GE(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED), 1u);
    EXPECT_EQ(dock->GetDockLocation(), YWS_DOCK_LEFT);

    // The client: made in the top-level, re-parented into the dock, filling it.
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"strip", 10, 10, 40, 40, 0, 0, top.window, &strip));
    EventRecorder stripEvents;
    // The strip paints itself blue, so that the screen shows where it is.
    stripEvents.hook = [](const HeardEvent& heard) {
        // The hook is called for the window's other events as well; the paint record may be read
        // only when the event is a paint.
        if (heard.group != YWS_GROUP_PAINT || heard.code != YWS_EVENT_PAINT)
            return;
        auto* graphics = static_cast<YGSGraphics*>(YWSResolve(heard.record.paint.graphics));
        // The colour is given with its alpha, 0xFF3060C0, while ScreenPixel gives the colour
        // without it, so the probe below compares with 0x3060C0.
        graphics->FillRectangle(0, 0, static_cast<float>(graphics->GetWidth()),
                                static_cast<float>(graphics->GetHeight()), 0xFF3060C0);
    };
    // The hook is set before Watch, so even the first paint heard is filled in blue.
    ASSERT_TRUE(stripEvents.Watch(strip));
    ASSERT_TRUE(dock->SetClient(strip));
    YDKPtr<YWSWindow> parent;
    ASSERT_TRUE(strip->GetParent(&parent));
    EXPECT_EQ(parent->GetId(), dock->GetId());
    EXPECT_EQ(dock->GetChildCount(), 1u);
    // The strip was made 40 by 40, so a width of at least 110 can come only from the dock having
    // stretched it.
    ASSERT_TRUE(PumpUntil([&] {
        float width = 0;
        float height = 0;
        strip->GetSize(&width, &height);
        // The dock's frame takes a few pixels of its 120.
        return width >= 110 && width <= 120 && height > 100;
    }));
    // The events so far are dropped and a repaint is asked for, so the paint waited for next is a
    // new one, made at the strip's final size and in its new parent.
    stripEvents.Clear();
    strip->Invalidate(1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return stripEvents.Count(YWS_GROUP_PAINT, YWS_EVENT_PAINT) > 0; }));
    // The strip is the client that lives in the dock's own client.
    GtkWidget* stripWidget = FindWidget(GTK_WIDGET(top.shell), [](GtkWidget* w) {
        return GTK_IS_FIXED(w) && gtk_widget_get_parent(w) != nullptr && GTK_IS_FIXED(gtk_widget_get_parent(w));
    });
    ASSERT_NE(stripWidget, nullptr);
    GdkWindow* stripWindow = gtk_widget_get_window(stripWidget);
    ASSERT_NE(stripWindow, nullptr);
    // The press goes to the strip's own GdkWindow. Exactly one mouse-down must arrive there, which
    // shows that input still reaches the window after its change of parent and is not delivered
    // twice.
    Click(stripWindow, 30, 30, 1);
    ASSERT_TRUE(PumpUntil([&] { return stripEvents.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN) == 1; }));
    // Blue fills the dock below its title, left of the top-level's client.
    const GdkPoint stripPlace = ScreenPlace(stripWidget);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(stripPlace.x + 100, stripPlace.y + 100) == 0x3060C0; }));
    // The strip starts at the dock's left edge but for the frame, so the client should begin about
    // 120 to its right; 110 to 122 leaves room for the frame's pixels on either side.
    const int clientLeft = ScreenPlace(TopClient(top.shell)).x;
    EXPECT_GE(clientLeft, stripPlace.x + 110);
    EXPECT_LE(clientLeft, stripPlace.x + 122);
    SaveScreenOf("dock_window.png", GTK_WIDGET(top.shell));

    // Bounds of the width.
    EXPECT_TRUE(dock->SetMinimumSize(150, 0));
    // The minimum takes effect at once, with no SetSize: the dock grows from 120 to 150, and 420 -
    // 150 = 270.
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 270; })) << top.ClientWidth();
    EXPECT_TRUE(dock->SetMaximumSize(200, 0));
    EXPECT_TRUE(dock->SetSize(320, 100));
    // 320 is cut to the maximum of 200, leaving 220. The next call asks for 20, which is raised to
    // the minimum of 150 and leaves 270 again.
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 220; })) << top.ClientWidth();
    EXPECT_TRUE(dock->SetSize(20, 100));
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 270; })) << top.ClientWidth();

    // The right side; the top is not allowed.
    recorder.Clear();
    EXPECT_TRUE(dock->SetDockLocation(YWS_DOCK_RIGHT, 0));
    GtkWidget* title = FindLabel(GTK_WIDGET(top.shell), "Pages");
    ASSERT_NE(title, nullptr);
    GtkWidget* client = TopClient(top.shell);
    // The title strip is looked for well to the right of the client's left edge; with a client 270
    // wide, an offset above 200 cannot be met by a dock still on the left.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(title) && ScreenPlace(title).x > ScreenPlace(client).x + 200; }));
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
    EXPECT_FALSE(dock->SetDockLocation(YWS_DOCK_TOP, 0));
    EXPECT_EQ(dock->GetDockLocation(), YWS_DOCK_RIGHT);
    // Moving the dock changes the parents of its widgets again, so the strip must show that it can
    // still paint after that.
    stripEvents.Clear();
    strip->Invalidate(1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return stripEvents.Count(YWS_GROUP_PAINT, YWS_EVENT_PAINT) > 0; }));

    // Floating it gives the room back; docked again it takes it.
    EXPECT_TRUE(dock->SetDockLocation(YWS_DOCK_FLOATING, 0));
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 420; })) << top.ClientWidth();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(title) && gtk_widget_get_toplevel(title) != GTK_WIDGET(top.shell); }));
    EXPECT_EQ(dock->GetDockLocation(), 0u);
    EXPECT_TRUE(dock->SetDockLocation(YWS_DOCK_LEFT, 0));
    // The dock comes back with the 150 it had before floating, and not with the 120 it was made
    // with.
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 270; })) << top.ClientWidth();
    float dockWidth = 0;
    float dockHeight = 0;
    ASSERT_TRUE(dock->GetSize(&dockWidth, &dockHeight));
    EXPECT_EQ(dockWidth, 150);
    EXPECT_EQ(dockHeight, top.ClientHeight());

    // Hiding gives the room back and tells the top-level.
    recorder.Clear();
    EXPECT_TRUE(dock->Show(0));
    ASSERT_TRUE(PumpUntil([&] { return top.ClientWidth() == 420; })) << top.ClientWidth();
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
    EXPECT_EQ(recorder.Of(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED)[0].sender, dock->GetId());

    // Bad dock windows: a location it does not allow, none, no parent.
    YDKPtr<YWSWindow> bad;
    EXPECT_FALSE(g_oWindowFactory->CreateDockWindow(L"Bad", 0, 0, 0, 100, 100, YWS_DOCK_TOP, YWS_DOCK_BOTTOM,
                                                    top.window, &bad));
    // 5 is 4 + 1, two bits at once. The mask 0xFF covers both, so the refusal has to come from the
    // location not being a single one.
    EXPECT_FALSE(g_oWindowFactory->CreateDockWindow(L"Bad", 0, 0, 0, 100, 100, 5, 0xFF, top.window, &bad));
    EXPECT_FALSE(g_oWindowFactory->CreateDockWindow(L"Bad", 0, 0, 0, 100, 100, YWS_DOCK_LEFT, YWS_DOCK_LEFT,
                                                    nullptr, &bad));
    EXPECT_TRUE(bad.IsNull());
}

// A dock's client that places a child from the dock's client size on every
// size change, as the notebook's tab view does: the layout settles at the
// first show, and the size it reads is the area under the dock's title.
TEST(DockWindows, AClientLayingOutOnEverySizeSettlesAtTheFirstShow)
{
    // The top-level is made hidden and directly, not through ShownTop, so that the dock, the
    // strip, its children and the hook are all in place before the first layout runs.
    YDKPtr<YWSWindow> top;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Settling dock", 80, 60, 420, 300, 0, 0, nullptr, &top));
    YDKPtr<YWSWindow> dock, strip, child;
    ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Tabs", 0, 0, 0, 120, 100, YWS_DOCK_RIGHT, YWS_DOCK_RIGHT, top,
                                                   &dock));
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"strip", 0, 0, 120, 100, 0, 0, top, &strip));
    ASSERT_TRUE(dock->SetClient(strip));
    YDKPtr<YWSWindow> content;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"content", 0, 0, 10, 10, 0, 0, strip, &content));
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"button", 0, 0, 32, 32, 0, 0, strip, &child));
    EventRecorder sizes;
    float dockWidth = 0, dockHeight = 0;
    // On each size change of the strip the hook places two children, which may itself lead to
    // another layout. With a strip of 120 by 280, `content` gets 114 by 224 at 3, 19. The loop
    // ends only if these placements do not change the strip's own size.
    sizes.hook = [&](const HeardEvent& heard) {
        if (heard.group != YWS_GROUP_WINDOW || heard.code != YWS_EVENT_SIZE_CHANGED)
            return;
        float w = 0, h = 0;
        strip->GetClientSize(&w, &h);
        content->SetBounds(3, 19, w - 6, h - 56);
        // The dock's size is read from inside the event, when the layout is still under way. The
        // values stay in the outer variables, so after settling they hold what the last event saw.
        dock->GetClientSize(&dockWidth, &dockHeight);
        // With a dock client 280 high the button goes to y 247 and ends at 279, one pixel above
        // the bottom edge. A height that wrongly counted the title would push it out of the strip.
        child->SetBounds(2, dockHeight - 33, 32, 32);
    };
    ASSERT_TRUE(sizes.Watch(strip));
    top->Show(1);
    ASSERT_TRUE(PumpUntil([] { return TopLevelTitled("Settling dock") != nullptr; }));
    PumpFor(std::chrono::milliseconds(500));
    const size_t settled = sizes.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED);
    EXPECT_GE(settled, 1u);
    // A few rounds are allowed while the first show settles. The bound catches a layout that goes
    // round many times before it stops.
    EXPECT_LE(settled, 4u);
    PumpFor(std::chrono::milliseconds(500));
    // The same count after another half second shows that the layout has come to rest, and did not
    // just happen to be within the bound at the first look.
    EXPECT_EQ(sizes.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED), settled) << "the layout goes on resizing";
    float stripWidth = 0, stripHeight = 0, outerWidth = 0, outerHeight = 0;
    strip->GetClientSize(&stripWidth, &stripHeight);
    dock->GetSize(&outerWidth, &outerHeight);
    // Compares the height seen by the last event with the strip's final one; they differ if the
    // dock was resized after the strip had last been told.
    EXPECT_EQ(dockHeight, stripHeight);
    EXPECT_LT(dockHeight, outerHeight) << "the title is not the client's";
    float x = 0, y = 0;
    child->GetPosition(&x, &y);
    EXPECT_EQ(y, stripHeight - 33);
    // The test ends the window itself while the recorder and the variables its hook refers to
    // still exist.
    top->Destroy();
}

// Changes the panes through the calls, which name a pane by its id, and checks the result by index
// and on the screen. Three panes are enough to have one with room to grow, one with a fixed width
// and one whose text changes.
TEST(StatusBars, PanesReadBackInOrderShowTextAndPicturesAndSendTheirIds)
{
    BarsTable fixture;
    ShownTop top("Status bar", 420, 240);
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(top.window));
    YDKPtr<YWSWindow> status;
    ASSERT_TRUE(g_oWindowFactory->CreateStatusBar(L"WINDOW_FIXTURE_STATUS_BAR", 0x1002, top.window, &status));
    EXPECT_EQ(status->GetKind(), YWS_KIND_STATUS_BAR);
    YDKPtr<YGSBitmapImage> red = fixture.Image(L"IMAGE_RED");
    ASSERT_FALSE(red.IsNull());
    // Ids from CreateId are the test's own and are released at its end; the gallery pane borrows
    // the id that the table already gives the save item.
    const uint16_t message = g_oWindowSystem->CreateId();
    const uint16_t gallery = fixture.Id(L"MENU_ITEM_SAVE");
    const uint16_t page = g_oWindowSystem->CreateId();
    ASSERT_TRUE(status->InsertPane(0, message, L"Ready", nullptr));
    ASSERT_TRUE(status->InsertPane(1, gallery, L"", red));
    // Index 4 is past the end, with two panes present. The pane is appended, so it is found at
    // index 2 and no gap is left.
    ASSERT_TRUE(status->InsertPane(4, page, L"Page 1", nullptr));
    EXPECT_TRUE(status->SetPaneWidth(gallery, 26));
    ASSERT_EQ(status->GetPaneCount(), 3u);
    const uint16_t order[] = {message, gallery, page};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(status->GetPaneIdAt(i), order[i]) << i;
    EXPECT_EQ(status->GetPaneIdAt(3), YWS_ID_NONE);

    // A second pane with an id present, and calls on panes not present.
    EXPECT_FALSE(status->InsertPane(0, page, L"again", nullptr));
    // 0x7777 is an id that no pane here has. Both calls must return false and leave the count at
    // 3.
    EXPECT_FALSE(status->SetPaneText(0x7777, L"none"));
    EXPECT_FALSE(status->RemovePane(0x7777));
    EXPECT_EQ(status->GetPaneCount(), 3u);

    GtkWidget* shell = GTK_WIDGET(top.shell);
    EXPECT_TRUE(status->SetPaneText(page, L"Page 2 of 3"));
    GtkWidget* pageLabel = FindLabel(shell, "Page 2 of 3");
    ASSERT_NE(pageLabel, nullptr);
    GtkWidget* client = TopClient(top.shell);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(pageLabel) && ScreenPlace(pageLabel).y > ScreenPlace(client).y + 100; }));
    // The first pane without a width takes the room left.
    GtkAllocation messageArea;
    // Climbs three parents from the label to the widget whose width stands for the whole pane. The
    // path depends on how a pane is nested, so a change to that nesting has to be followed here.
    gtk_widget_get_allocation(gtk_widget_get_parent(gtk_widget_get_parent(gtk_widget_get_parent(FindLabel(shell, "Ready")))), &messageArea);
    EXPECT_GT(messageArea.width, 200);

    // The picture shows in its known colour; a click on it sends its id.
    GtkWidget* picture = FindWidget(shell, [](GtkWidget* w) {
        // Images that are hidden or hold no pixbuf are passed over, so the match is the picture of
        // the gallery pane, the one pane given an image so far.
        return GTK_IS_IMAGE(w) && gtk_widget_get_visible(w) && gtk_image_get_storage_type(GTK_IMAGE(w)) == GTK_IMAGE_PIXBUF;
    });
    ASSERT_NE(picture, nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(PumpUntil([&] { return CentreOf(picture, &x, &y) && ScreenPixel(x, y) == 0xFF0000; }))
        << std::hex << ScreenPixel(x, y);
    SaveScreenOf("status_bar.png", shell);
    ASSERT_TRUE(ClickWidget(picture));
    ASSERT_TRUE(HeardCommand(recorder, gallery));
    EXPECT_EQ(recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND).back().sender, status->GetId());

    // Removing closes the gap; the picture can go.
    EXPECT_TRUE(status->RemovePane(gallery));
    ASSERT_EQ(status->GetPaneCount(), 2u);
    // Indices shift when a pane goes: page moves from 2 to 1. Its id stays the same, which is why
    // the calls name panes by id.
    EXPECT_EQ(status->GetPaneIdAt(0), message);
    EXPECT_EQ(status->GetPaneIdAt(1), page);
    EXPECT_TRUE(status->SetPaneImage(page, red));
    // A null image takes the picture away and counts as success, unlike a call with an unknown id.
    EXPECT_TRUE(status->SetPaneImage(page, nullptr));
    // Hidden: the top-level hears it from the status bar.
    recorder.Clear();
    EXPECT_TRUE(status->Show(0));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED) == 1; }));
    EXPECT_EQ(recorder.Of(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED)[0].sender, status->GetId());
    EXPECT_FALSE(status->IsVisible());
    g_oWindowSystem->ReleaseId(message);
    g_oWindowSystem->ReleaseId(page);
}

// GTK takes a window's new accelerators from its next idle, when it tells
// of them with "keys-changed": the call, then that.
bool KeysChangedAfter(GtkWindow* shell, const std::function<bool()>& call)
{
    // Set from inside the signal handler through its address, so the handler must be gone before
    // this function returns.
    bool changed = false;
    // Connected before the call is made, so a signal sent early is not missed. The swapped form
    // passes &changed as the handler's first argument, and a lambda without captures can be cast
    // to the plain function pointer that GTK needs.
    const gulong handler = g_signal_connect_swapped(
        shell, "keys-changed", G_CALLBACK(static_cast<void (*)(gpointer)>([](gpointer flag) { *static_cast<bool*>(flag) = true; })),
        &changed);
    // When the call fails, && skips the wait, so the function returns false at once and does not
    // run into PumpUntil's time limit.
    const bool done = call() && PumpUntil([&] { return changed; });
    g_signal_handler_disconnect(shell, handler);
    return done;
}

// A shown top-level (with the fixture's menu bar when asked) holding an
// owner-drawn child and an edit field, its events recorded; Chord presses
// and releases keys on it.
struct HotKeyScene
{
    // ASSERT cannot be used in a constructor, so failures here are recorded with EXPECT and the
    // building goes on. A test has to check that `edit` is not null before it uses the scene.
    HotKeyScene(BarsTable& fixture, const char* title, bool withMenu) : top(title)
    {
        EXPECT_TRUE(recorder.Watch(top.window));
        if (withMenu)
        {
            EXPECT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_FILE", YWS_MENU_BAR, top.window, &menu));
        }
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"canvas", 10, 40, 120, 80, 0, 0, top.window, &child));
        EXPECT_TRUE(fixture.table->CreateLayoutPanel(L"LAYOUT_FIXTURE_EDIT", top.window, 150, 40, 0, 0, &panel));
        if (!panel.IsNull())
        {
            EXPECT_TRUE(panel->GetControl(L"EDIT_FIXTURE", 1, &edit));
        }
    }
    void Chord(guint key, GdkModifierType modifiers)
    {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top.shell));
        // The coordinates -1, -1 leave the pointer where it is. The key goes to the top-level's
        // window, and GTK then offers it to accelerators and to the focused widget, as with a
        // typed key.
        gdk_test_simulate_key(window, -1, -1, key, modifiers, GDK_KEY_PRESS);
        gdk_test_simulate_key(window, -1, -1, key, modifiers, GDK_KEY_RELEASE);
    }

    // Declared first, so it is built before the recorder and the windows that depend on it, and is
    // destroyed after them.
    ShownTop top;
    EventRecorder recorder;
    YDKPtr<YWSWindow> menu, child, panel, edit;
};

// Attaches one set of keys to the top-level and to three windows inside it, then presses the same
// chord with the focus in three places. The command must come once, from the top-level, each time.
TEST(HotKeys, ChordsReachTheAttachedWindowWhereverTheFocusIs)
{
    BarsTable fixture;
    HotKeyScene scene(fixture, "Hot keys", false);
    ShownTop& top = scene.top;
    EventRecorder& recorder = scene.recorder;
    YDKPtr<YWSWindow>& child = scene.child;
    YDKPtr<YWSWindow>& panel = scene.panel;
    YDKPtr<YWSWindow>& edit = scene.edit;
    ASSERT_FALSE(edit.IsNull());

    EXPECT_FALSE(fixture.table->AttachHotKeys(top.window, L"HOT_KEY_ABSENT"));
    EXPECT_FALSE(fixture.table->AttachHotKeys(nullptr, L"HOT_KEY_FIXTURE"));
    // Attached to the top-level and then to every window below it.
    ASSERT_TRUE(KeysChangedAfter(top.shell, [&] { return fixture.table->AttachHotKeys(top.window, L"HOT_KEY_FIXTURE") != 0; }));
    for (YWSWindow* below : {static_cast<YWSWindow*>(child), static_cast<YWSWindow*>(panel), static_cast<YWSWindow*>(edit)})
        EXPECT_TRUE(fixture.table->AttachHotKeys(below, L"HOT_KEY_FIXTURE"));
    GSList* groups = gtk_accel_groups_from_object(G_OBJECT(top.shell));
    // Four attachments of the same set must leave a single accelerator group on the shell, because
    // a second group with the same chord could answer the key as well.
    EXPECT_EQ(g_slist_length(groups), 1u);

    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    auto chord = [&](guint key, GdkModifierType modifiers) { scene.Chord(key, modifiers); };
    const struct
    {
        const char* where;
        YWSWindow* focus;
    } places[] = {{"the edit field", edit}, {"the owner-drawn child", child}, {"the top-level", top.window}};
    for (const auto& place : places)
    {
        recorder.Clear();
        ASSERT_TRUE(place.focus->SetFocus()) << place.where;
        // A focus change goes through the X server, so it is given a moment to arrive before the
        // key is sent.
        PumpFor(std::chrono::milliseconds(50));
        chord(GDK_s, GDK_CONTROL_MASK);
        ASSERT_TRUE(HeardCommand(recorder, save)) << place.where;
        // HeardCommand returns at the first command. The extra time lets a second one arrive, and
        // the comparison with a list of exactly one would then fail.
        PumpFor(std::chrono::milliseconds(150));
        EXPECT_EQ(Commands(recorder), std::vector<uint16_t>{save}) << place.where;
        // The sender is the top-level even when the focus was in the edit field or the child.
        EXPECT_EQ(recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[0].sender, top.window->GetId());
    }
    // GTK's own chord form works too; chords not in the table give nothing.
    recorder.Clear();
    chord(GDK_o, GDK_CONTROL_MASK);
    ASSERT_TRUE(HeardCommand(recorder, fixture.Id(L"MENU_ITEM_OPEN")));
    recorder.Clear();
    chord(GDK_q, GDK_CONTROL_MASK);
    // The modifiers are part of the chord: a plain s must not set off what Ctrl+S does, and Ctrl+Q
    // has no entry at all.
    chord(GDK_s, static_cast<GdkModifierType>(0));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Commands(recorder).empty());
    // A chord GTK cannot read is skipped with a line at level 2; the others work.
    YDKPtr<YOSResource> lint = OpenFixture("ws_lint_bars");
    YDKPtr<YWSWindowTable> lintTable = TableOf(lint);
    ASSERT_FALSE(lintTable.IsNull());
    // This second set is added to the one already attached. AttachHotKeys must succeed although
    // one of its chords cannot be read.
    ASSERT_TRUE(KeysChangedAfter(top.shell, [&] { return lintTable->AttachHotKeys(top.window, L"HOT_KEY_LINT") != 0; }));
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "Ctrl+Nope").empty());
    recorder.Clear();
    chord(GDK_p, GDK_CONTROL_MASK);
    // The id is asked of the table the keys came from, not of the fixture's table.
    ASSERT_TRUE(HeardCommand(recorder, lintTable->GetItemId(L"TOOLBAR_ITEM_PRESENT")));
    // Without the window's listener nothing is delivered.
    recorder.Clear();
    ASSERT_TRUE(top.window->RemoveCallback(recorder.Listener(), 1));
    chord(GDK_s, GDK_CONTROL_MASK);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Commands(recorder).empty());
}

// Keys a text field uses (Delete, BackSpace, its copy) stay the field's
// while it has the focus, and are the window's elsewhere; the menu bar
// shows each item's first key.
TEST(HotKeys, ATextFieldKeepsItsKeysAndTheMenuBarShowsThem)
{
    // Here the key set has chords that a text field uses too. The same Delete and Ctrl+C are sent
    // twice, first with the focus on the owner-drawn child and then in the field, and must act
    // differently.
    BarsTable fixture;
    HotKeyScene scene(fixture, "Hot keys and typing", true);
    ShownTop& top = scene.top;
    EventRecorder& recorder = scene.recorder;
    ASSERT_FALSE(scene.menu.IsNull() || scene.edit.IsNull());
    ASSERT_TRUE(fixture.table->AttachHotKeys(top.window, L"HOT_KEY_FIXTURE_EDITING"));

    // The labels beside the items.
    GtkWidget* bar = FindKind(GTK_WIDGET(top.shell), GTK_TYPE_MENU_BAR);
    ASSERT_NE(bar, nullptr);
    const auto keyShown = [&](const char* text) {
        GtkWidget* label = FindWidget(bar, [&](GtkWidget* w) {
            return GTK_IS_ACCEL_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == text;
        });
        // A missing item comes back as a text, so the failed comparison names the item instead of
        // the test running on with a null label.
        if (label == nullptr)
            return std::string("no item ") + text;
        // An accel label keeps the text of its key once it has worked it out; refetching makes it
        // read the accelerator that was attached just now.
        gtk_accel_label_refetch(GTK_ACCEL_LABEL(label));
        // accel_string is null until there is a key to show. An empty text passes through the
        // trimming below unharmed: find_first_not_of gives npos, and erase(0, npos) then clears
        // the whole string.
        std::string shown = GTK_ACCEL_LABEL(label)->accel_string != nullptr ? GTK_ACCEL_LABEL(label)->accel_string : "";
        // GTK puts blanks before the key.
        shown.erase(0, shown.find_first_not_of(' '));
        return shown;
    };
    EXPECT_EQ(keyShown("Open"), "Delete");
    // Save answers to Ctrl+S in this set too, as the end of the test shows; the label has room for
    // one key and takes the first.
    EXPECT_EQ(keyShown("Save"), "Ctrl+C");

    const uint16_t open = fixture.Id(L"MENU_ITEM_OPEN");
    const uint16_t save = fixture.Id(L"MENU_ITEM_SAVE");
    auto chord = [&](guint key, GdkModifierType modifiers) { scene.Chord(key, modifiers); };
    // Elsewhere the keys are the window's.
    ASSERT_TRUE(scene.child->SetFocus());
    PumpFor(std::chrono::milliseconds(50));
    chord(GDK_Delete, static_cast<GdkModifierType>(0));
    ASSERT_TRUE(HeardCommand(recorder, open));
    chord(GDK_c, GDK_CONTROL_MASK);
    ASSERT_TRUE(HeardCommand(recorder, save));

    // In the field they edit its text; a chord the field has no use for
    // still reaches the window.
    GtkWidget* entry = FindKind(GTK_WIDGET(top.shell), GTK_TYPE_ENTRY);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(scene.edit->SetFocus());
    // Keys sent before the entry really has the focus would go to the window's chords and be
    // counted as commands, so the test waits for GTK's own answer.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(entry) != FALSE; }));
    recorder.Clear();
    gtk_entry_set_text(GTK_ENTRY(entry), "abcd");
    // With all of "abcd" selected, Ctrl+C leaves the text as it is and Delete empties it. An empty
    // field therefore shows that Delete reached the entry, and the empty command list below covers
    // the copy.
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    chord(GDK_c, GDK_CONTROL_MASK);
    chord(GDK_Delete, static_cast<GdkModifierType>(0));
    const auto textIs = [&](const std::string& text) {
        return PumpUntil([&] { return text == gtk_entry_get_text(GTK_ENTRY(entry)); });
    };
    EXPECT_TRUE(textIs("")) << gtk_entry_get_text(GTK_ENTRY(entry));
    gtk_entry_set_text(GTK_ENTRY(entry), "xy");
    // The cursor goes behind the y, since setting the text does not put it there; BackSpace then
    // takes "xy" to "x".
    gtk_editable_set_position(GTK_EDITABLE(entry), 2);
    chord(GDK_BackSpace, static_cast<GdkModifierType>(0));
    EXPECT_TRUE(textIs("x")) << gtk_entry_get_text(GTK_ENTRY(entry));
    PumpFor(std::chrono::milliseconds(200));
    // Checked after all three keys, so one wait covers Ctrl+C, Delete and BackSpace together.
    EXPECT_TRUE(Commands(recorder).empty());
    chord(GDK_s, GDK_CONTROL_MASK);
    ASSERT_TRUE(HeardCommand(recorder, save));
}

// Each picture is one plain colour, so the state the button is drawn in can be read from a single
// pixel at its centre. The order of the steps matters, because the place of the pointer is part of
// the state.
TEST(ImageButtons, ShowTheirStatePicturesAndSendTheirItemId)
{
    BarsTable fixture;
    ShownTop top("Image buttons");
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(top.window));
    const uint16_t item = g_oWindowSystem->CreateId();
    YDKPtr<YWSWindow> button;
    ASSERT_TRUE(g_oWindowFactory->CreateButtonWindow(L"WINDOW_FIXTURE_TAB_BUTTON", 40, 40, 32, 32, 4098, 0, top.window,
                                                     item, L"", &button));
    EXPECT_EQ(button->GetKind(), YWS_KIND_IMAGE_BUTTON);
    // By the pixels read below, the first picture is for the normal state, the third for checked
    // and the fourth for highlighted. The second, green, is set but not looked for on the screen.
    ASSERT_TRUE(button->SetImages(fixture.Image(L"IMAGE_RED"), fixture.Image(L"IMAGE_GREEN"),
                                  fixture.Image(L"IMAGE_BLUE"), fixture.Image(L"IMAGE_YELLOW")));
    GtkWidget* area = FindKind(GTK_WIDGET(top.shell), GTK_TYPE_DRAWING_AREA);
    ASSERT_NE(area, nullptr);
    // The pointer away from it: the normal picture.
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), 5, 5);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(PumpUntil([&] { return CentreOf(area, &x, &y) && ScreenPixel(x, y) == 0xFF0000; }))
        << std::hex << ScreenPixel(x, y);
    EXPECT_TRUE(button->SetCheck(1));
    EXPECT_EQ(button->GetCheck(), 1u);
    EXPECT_EQ(button->GetState(), YWS_BUTTON_STATE_CHECKED);
    // x and y are those found by the wait above; they stay good because the button does not move
    // until the end of the test.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) == 0x0000FF; })) << std::hex << ScreenPixel(x, y);
    SaveScreenOf("image_button.png", area);

    // The click also leaves the pointer over the button, which the highlighted picture below
    // depends on.
    ASSERT_TRUE(ClickWidget(area));
    ASSERT_TRUE(HeardCommand(recorder, item));
    EXPECT_EQ(recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND).back().sender, button->GetId());
    // Under the pointer and not checked: the highlighted picture.
    EXPECT_TRUE(button->SetCheck(0));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) == 0xFFFF00; })) << std::hex << ScreenPixel(x, y);

    // The normal state comes last on purpose for the next check: when 9 is refused, the state must
    // still be the last good one.
    for (uint32_t state : {YWS_BUTTON_STATE_PRESSED, YWS_BUTTON_STATE_HIGHLIGHTED, YWS_BUTTON_STATE_NORMAL})
    {
        EXPECT_TRUE(button->SetState(state));
        EXPECT_EQ(button->GetState(), state);
    }
    EXPECT_FALSE(button->SetState(9));
    EXPECT_EQ(button->GetState(), YWS_BUTTON_STATE_NORMAL);
    // Without pictures the text alone shows: none of the colours.
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), 5, 5);
    EXPECT_TRUE(button->SetImages(nullptr, nullptr, nullptr, nullptr));
    // The colour of a button without pictures belongs to the theme, so the test can say only which
    // colours it must not be.
    ASSERT_TRUE(PumpUntil([&] {
        const uint32_t pixel = ScreenPixel(x, y);
        return pixel != 0xFF0000 && pixel != 0xFFFF00 && pixel != 0x0000FF;
    }));
    EXPECT_TRUE(button->Move(100, 50));
    float left = 0;
    float topY = 0;
    ASSERT_TRUE(button->GetPosition(&left, &topY));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(topY, 50);
    g_oWindowSystem->ReleaseId(item);
}

// Builds both bars on a worker thread and clicks them from the test's own thread, which is the GTK
// thread. Creation may happen on another thread, but the events must not follow it there.
TEST(BarThreads, AToolbarAndAStatusBarMadeOnAWorkerSendTheirCommandsOnTheGtkThread)
{
    BarsTable fixture;
    ShownTop top("Bars from a worker");
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(top.window));
    YDKPtr<YWSWindow> toolbar;
    YDKPtr<YWSWindow> status;
    const uint16_t pane = fixture.Id(L"MENU_ITEM_OPEN");
    bool built = false;
    ASSERT_TRUE(RunOnWorker([&] {
        // The steps are joined with && and give one bool, which is asserted on the test's thread.
        // The first failure stops the chain, so no later call uses a toolbar or status bar that
        // was not made.
        built = fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0, 0, 0, YWS_DOCK_BOTTOM, 0x13, top.window, &toolbar) &&
                toolbar->EnableItem(fixture.Id(L"TOOLBAR_ITEM_GRID"), 0) && toolbar->SetDockLocation(YWS_DOCK_TOP, 0) &&
                g_oWindowFactory->CreateStatusBar(L"WINDOW_FIXTURE_STATUS_BAR", 0, top.window, &status) &&
                status->InsertPane(0, pane, L"From a worker", nullptr) && status->SetPaneText(pane, L"Worked");
    }));
    ASSERT_TRUE(built);
    // The greying was done on the worker and before the bar changed its place; it must be seen
    // from here and have survived the move from the bottom to the top.
    EXPECT_FALSE(toolbar->IsItemEnabled(fixture.Id(L"TOOLBAR_ITEM_GRID")));
    GtkWidget* shell = GTK_WIDGET(top.shell);
    ASSERT_TRUE(ClickWidget(ToolButtonLabeled(shell, "Save")));
    ASSERT_TRUE(HeardCommand(recorder, fixture.Id(L"MENU_ITEM_SAVE")));
    GtkWidget* label = FindLabel(shell, "Worked");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(ClickWidget(label));
    ASSERT_TRUE(HeardCommand(recorder, pane));
    // The two HeardCommand checks above ensure that the list holds at least the toolbar's and the
    // pane's command, so this loop cannot pass by being empty.
    for (const HeardEvent& heard : recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
        EXPECT_TRUE(pthread_equal(heard.thread, pthread_self()));
}
} // namespace
