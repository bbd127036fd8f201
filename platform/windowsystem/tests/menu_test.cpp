// Menus under an X server: menus of a window table and menus built item by
// item read back, greyed and checked items, TrackPopupMenu's nested loop
// with a choice and with a dismissal, and a menu bar's commands.
#include "MenuTestSupport.h"

namespace
{
using namespace yoreltest;

// Opens the fixture resource and the table read from it. TableOf takes the opened resource, so
// resource must stay declared before table: members are initialised in declaration order.
struct MenuTable
{
    MenuTable() : resource(OpenFixture("ws_menus")), table(TableOf(resource)) {}
    // Tests look ids up by resource name, so they hold no numeric ids of their own.
    uint16_t Id(const wchar_t* name) { return table->GetItemId(name); }
    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
};

std::string ItemText(YWSWindow* menu, uint16_t id)
{
    YDKPtr<YOSString> text;
    if (!menu->GetItemText(id, &text) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

// A shown top-level to track menus on.
YDKPtr<YWSWindow> ShownWindow(const wchar_t* title)
{
    // A gtest ASSERT cannot be used in a function that returns a value. Failures are recorded with
    // EXPECT and a null pointer is returned, which callers must check before use.
    YDKPtr<YWSWindow> window;
    EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, 60, 60, 320, 200, 0, 0, nullptr, &window));
    if (window.IsNull())
        return window;
    window->Show(1);
    const std::string name = YDKToUTF8(title);
    // The window is found by its title, so tests should give their top-levels distinct titles.
    EXPECT_TRUE(PumpUntil([&] { return TopLevelTitled(name) != nullptr; }));
    return window;
}

// The fixture's context menu over a shown top-level of that title.
struct ShownContextMenu
{
    // Members are built in declaration order: the table, the window, then a null menu that the
    // body fills. A failure here does not stop the test, so each user asserts Made() first.
    explicit ShownContextMenu(const wchar_t* title) : window(ShownWindow(title))
    {
        if (!window.IsNull())
        {
            // The window is the menu's parent, and destroying it destroys the menu too. Tests
            // using this fixture therefore destroy just the window.
            EXPECT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_CONTEXT", YWS_MENU_POPUP, window, &menu));
        }
    }
    bool Made() const { return !window.IsNull() && !menu.IsNull(); }
    MenuTable fixture;
    YDKPtr<YWSWindow> window;
    YDKPtr<YWSWindow> menu;
};

TEST(Menus, AMenuFromItsResourceReadsBackWithSeparatorAndSubMenu)
{
    MenuTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    YDKPtr<YWSWindow> menu;
    ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_CONTEXT", YWS_MENU_POPUP, nullptr, &menu));
    EXPECT_EQ(menu->GetKind(), YWS_KIND_MENU);
    // Counts the top level only: two plain items, a separator and the item that opens the
    // sub-menu. The sub-menu's own items are not included.
    ASSERT_EQ(menu->GetItemCount(), 4u);
    // The separator has no id of its own, yet its text can be read under YWS_ID_NONE and is "",
    // not a failure.
    const struct
    {
        uint16_t id;
        const char* text;
    } level[] = {{fixture.Id(L"MENU_ITEM_COPY"), "Copy"},
                 {fixture.Id(L"MENU_ITEM_PASTE"), "Paste"},
                 {YWS_ID_NONE, ""},
                 {fixture.Id(L"MENU_ITEM_MORE"), "More"}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(menu->GetItemIdAt(i), level[i].id) << i;
        EXPECT_EQ(ItemText(menu, level[i].id), level[i].text) << i;
    }
    // An index past the end gives the same YWS_ID_NONE as the separator at index 2, so only
    // GetItemCount tells the two apart.
    EXPECT_EQ(menu->GetItemIdAt(4), YWS_ID_NONE);
    EXPECT_EQ(menu->FindItem(fixture.Id(L"MENU_ITEM_PASTE")), 1u);
    YDKPtr<YGSBitmapImage> image;
    EXPECT_TRUE(menu->GetItemImage(fixture.Id(L"MENU_ITEM_COPY"), &image));
    EXPECT_FALSE(image.IsNull());
    // The pointer still holds Copy's picture going in. The null check after it shows that a failed
    // read leaves no stale picture behind.
    EXPECT_FALSE(menu->GetItemImage(fixture.Id(L"MENU_ITEM_PASTE"), &image));
    EXPECT_TRUE(image.IsNull());

    // The sub-menu's items by id; by index only the menu's own level.
    const uint16_t grid = fixture.Id(L"MENU_ITEM_GRID");
    EXPECT_EQ(ItemText(menu, grid), "Show grid");
    EXPECT_TRUE(menu->IsItemChecked(grid));
    // The grid item lies in the sub-menu, yet the call goes to the outer menu: operations by id
    // search nested levels too.
    EXPECT_TRUE(menu->SetCheck(grid, 0u));
    EXPECT_FALSE(menu->IsItemChecked(grid));
    // FindItem answers an index of the menu's own level, so an item of the sub-menu has none,
    // although its text and check mark can be reached by id.
    EXPECT_EQ(menu->FindItem(grid), YWS_NO_INDEX);
    EXPECT_TRUE(menu->RemoveItem(fixture.Id(L"MENU_ITEM_DELETE")));
    EXPECT_EQ(ItemText(menu, fixture.Id(L"MENU_ITEM_DELETE")), "<none>");

    // Greyed from the resource, enabled by call; a plain item takes a check mark.
    const uint16_t paste = fixture.Id(L"MENU_ITEM_PASTE");
    EXPECT_FALSE(menu->IsItemEnabled(paste));
    EXPECT_TRUE(menu->EnableItem(paste, 1));
    EXPECT_TRUE(menu->IsItemEnabled(paste));
    // Greys the item again, so both directions of the switch are exercised.
    EXPECT_TRUE(menu->EnableItem(paste, 0));
    EXPECT_TRUE(menu->CheckItem(fixture.Id(L"MENU_ITEM_COPY"), 1));
    EXPECT_TRUE(menu->IsItemChecked(fixture.Id(L"MENU_ITEM_COPY")));
    EXPECT_EQ(ItemText(menu, fixture.Id(L"MENU_ITEM_COPY")), "Copy") << "the mark is no part of the text";

    // What a missing resource answers, and layouts and menus kept apart.
    YDKPtr<YWSWindow> none;
    EXPECT_FALSE(fixture.table->CreateMenu(L"MENU_NONE", YWS_MENU_POPUP, nullptr, &none));
    EXPECT_TRUE(none.IsNull());
    // A layout's name is refused by CreateMenu and a menu's name by CreateDialog, even though both
    // names belong to the same table. The output pointer stays null.
    EXPECT_FALSE(fixture.table->CreateMenu(L"LAYOUT_PAGE_SOUND", YWS_MENU_POPUP, nullptr, &none));
    EXPECT_FALSE(fixture.table->CreateDialog(L"MENU_FIXTURE_CONTEXT", 0, 0, 0, 0, 160, 34, nullptr, &none));
    EXPECT_TRUE(none.IsNull());
    // This menu was created without a parent, so no window's destruction would take it along.
    menu->Destroy();
}

TEST(Menus, AMenuBuiltItemByItemAndWhatBadIdsAnswer)
{
    MenuTable fixture;
    YDKPtr<YWSWindow> menu;
    // The overload without kind and parent. The resource has no items, so every index checked
    // below comes from the calls in this test.
    ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_EMPTY", &menu));
    ASSERT_EQ(menu->GetItemCount(), 0u);
    const uint16_t alpha = g_oWindowSystem->CreateId();
    const uint16_t gap = g_oWindowSystem->CreateId();
    const uint16_t gamma = g_oWindowSystem->CreateId();
    YDKPtr<YGSBitmapImage> picture;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, nullptr, &picture));
    EXPECT_TRUE(menu->AppendItem(alpha, L"Alpha", nullptr));
    // Null text makes a separator that keeps its id, so it can later be found and removed by id.
    // The item appended with YWS_ID_NONE is a separator without one.
    EXPECT_TRUE(menu->AppendItem(gap, nullptr, nullptr));
    EXPECT_TRUE(menu->InsertItem(0, gamma, L"Gamma", picture));
    EXPECT_TRUE(menu->AppendItem(YWS_ID_NONE, L"ignored", nullptr)) << "an item without an id is a separator";
    // Alpha and gap are appended, giving alpha, gap. Inserting gamma at 0 gives gamma, alpha, gap,
    // and the separator without an id goes last.
    const uint16_t order[] = {gamma, alpha, gap, YWS_ID_NONE};
    ASSERT_EQ(menu->GetItemCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(menu->GetItemIdAt(i), order[i]) << i;
    EXPECT_EQ(ItemText(menu, gap), "");
    EXPECT_EQ(ItemText(menu, gamma), "Gamma");
    YDKPtr<YGSBitmapImage> back;
    EXPECT_TRUE(menu->GetItemImage(gamma, &back));
    // Compares pointers: the menu hands back the very image object it was given, not a copy.
    EXPECT_EQ(back.Get(), picture.Get());
    // Pictures change in place, and go.
    EXPECT_TRUE(menu->SetItemImage(alpha, picture));
    EXPECT_TRUE(menu->GetItemImage(alpha, &back));
    EXPECT_EQ(back.Get(), picture.Get());
    // Setting a null picture removes it, after which GetItemImage answers false, as for an item
    // that never had one.
    EXPECT_TRUE(menu->SetItemImage(gamma, nullptr));
    EXPECT_FALSE(menu->GetItemImage(gamma, &back));
    EXPECT_FALSE(menu->SetItemImage(gap, picture)) << "a separator";

    // An id the menu lacks (or holds already): false, the menu unchanged.
    const uint16_t absent = g_oWindowSystem->CreateId();
    YDKPtr<YOSString> text;
    YDKPtr<YGSBitmapImage> image;
    // The refused duplicate must not be added, which the count of 4 below confirms together with
    // the other refusals.
    EXPECT_FALSE(menu->AppendItem(alpha, L"Twice", nullptr));
    EXPECT_FALSE(menu->RemoveItem(absent));
    EXPECT_FALSE(menu->EnableItem(absent, 1));
    EXPECT_FALSE(menu->CheckItem(absent, 1));
    EXPECT_FALSE(menu->GetItemText(absent, &text));
    EXPECT_FALSE(menu->GetItemImage(absent, &image));
    EXPECT_FALSE(menu->SetItemImage(absent, picture));
    EXPECT_EQ(menu->FindItem(absent), YWS_NO_INDEX);
    EXPECT_EQ(menu->GetItemCount(), 4u);

    // Item operations on a window that is no menu.
    YDKPtr<YWSWindow> window;
    // An ordinary window shares the item interface, so these calls must be answered rather than
    // crash. TrackPopupMenu is handed this window as the menu and has to return without starting
    // its loop.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"No Menu", 0, 0, 100, 100, 0, 0, nullptr, &window));
    EXPECT_FALSE(window->EnableItem(alpha, 1));
    EXPECT_EQ(window->GetItemIdAt(0), YWS_ID_NONE);
    EXPECT_FALSE(window->TrackPopupMenu(window, 0, 0));

    // Removing gap from the four items leaves gamma, alpha and the separator without an id. That
    // one cannot be named by id, but RemoveAllItems takes it as well.
    EXPECT_TRUE(menu->RemoveItem(gap));
    EXPECT_EQ(menu->GetItemCount(), 3u);
    EXPECT_TRUE(menu->RemoveAllItems());
    EXPECT_EQ(menu->GetItemCount(), 0u);
    // Ids made by CreateId are given back by hand, once no item uses them any more.
    for (uint16_t id : {alpha, gap, gamma, absent})
        g_oWindowSystem->ReleaseId(id);
    menu->Destroy();
    window->Destroy();
    // The pointer still holds its reference after Destroy, so the call is valid and answers false.
    EXPECT_FALSE(menu->EnableItem(alpha, 1)) << "a destroyed menu";
}

// Items put under an item: they make it a sub-menu's item, which chooses
// nothing itself; the last one deleted makes it a plain item again. An "&"
// marks the access key, as GTK's "_" does.
TEST(Menus, SubItemsInsertedUnderAnItemAndDeletedAgain)
{
    ShownContextMenu shown(L"Sub Menus");
    ASSERT_TRUE(shown.Made());
    MenuTable& fixture = shown.fixture;
    YDKPtr<YWSWindow>& window = shown.window;
    YDKPtr<YWSWindow>& menu = shown.menu;
    const uint16_t copy = fixture.Id(L"MENU_ITEM_COPY");
    const uint16_t more = fixture.Id(L"MENU_ITEM_MORE");
    const uint16_t a = g_oWindowSystem->CreateId(), b = g_oWindowSystem->CreateId(), c = g_oWindowSystem->CreateId();
    EXPECT_EQ(menu->GetSubItemCount(copy), 0u);
    // YWS_ID_ROOT stands for the menu's own level, so this agrees with GetItemCount.
    EXPECT_EQ(menu->GetSubItemCount(YWS_ID_ROOT), 4u);
    EXPECT_EQ(menu->GetSubItemId(more, 1), fixture.Id(L"MENU_ITEM_DELETE")) << "a sub-menu of the resource";

    // Past the end is last; the parent's own text and image stay.
    ASSERT_TRUE(menu->InsertSubItem(copy, 7, a, L"Alpha", nullptr));
    // Index 7 in the empty sub-menu put a first. Inserting b at 0 gives b, a, and inserting c at 1
    // gives b, c, a.
    ASSERT_TRUE(menu->InsertSubItem(copy, 0, b, L"Beta", nullptr));
    ASSERT_TRUE(menu->InsertSubItem(copy, 1, c, L"&Gamma_1 && 2", nullptr));
    const uint16_t order[] = {b, c, a};
    ASSERT_EQ(menu->GetSubItemCount(copy), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(menu->GetSubItemId(copy, i), order[i]) << i;
    EXPECT_EQ(menu->GetSubItemId(copy, 3), YWS_ID_NONE);
    // The text reads back exactly as it was given. Translating the "&" marks affects only the
    // label GTK shows.
    EXPECT_EQ(ItemText(menu, c), "&Gamma_1 && 2");
    EXPECT_EQ(ItemText(menu, copy), "Copy");
    EXPECT_EQ(menu->GetItemCount(), 4u) << "the menu's own level is unchanged";

    // Refused: an id the menu holds, a parent it lacks, a separator, a window
    // that is no menu.
    const uint16_t absent = g_oWindowSystem->CreateId();
    // Ids are unique over the whole menu, not per level: a already sits under Copy, so it is
    // refused under More.
    EXPECT_FALSE(menu->InsertSubItem(more, 0, a, L"Twice", nullptr));
    EXPECT_FALSE(menu->InsertSubItem(absent, 0, absent, L"Lost", nullptr));
    // Index 2 is the resource's separator, whose id is YWS_ID_NONE, so no item can be named as the
    // parent.
    EXPECT_FALSE(menu->InsertSubItem(menu->GetItemIdAt(2), 0, absent, L"On a separator", nullptr));
    EXPECT_FALSE(window->InsertSubItem(YWS_ID_ROOT, 0, absent, L"No menu", nullptr));

    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(window));
    // Tracks the menu once, clicks the labelled item, opening the parent's sub-menu first if one
    // is named, and returns the id heard. Anything but exactly one command gives YWS_ID_NONE.
    const auto choose = [&](const std::string& parent, const std::string& label) {
        recorder.Clear();
        EXPECT_TRUE(MenusLetGo());
        // The visit is set up before tracking starts because TrackPopupMenu blocks in its own
        // loop, from which this callback runs.
        MenuVisit visit([&](GtkWidget* shown) {
            GtkWidget* level = parent.empty() ? shown : OpenSubMenu(shown, parent);
            ASSERT_NE(level, nullptr) << parent;
            ChooseItem(level, MenuItemLabeled(level, label));
        });
        window->TrackPopupMenu(menu, 10, 10);
        const std::vector<HeardEvent> commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
        // The item's id is in the low 16 bits of the command, so the rest is masked off.
        return commands.size() == 1 ? static_cast<uint16_t>(commands[0].record.command.command & 0xFFFF)
                                    : YWS_ID_NONE;
    };
    // In the label GTK shows, "&G" becomes "_G", the plain "_" is doubled to stay literal, and
    // "&&" becomes a single "&".
    EXPECT_EQ(choose("Copy", "_Gamma__1 & 2"), c);
    EXPECT_EQ(choose("", "Copy"), YWS_ID_NONE) << "a sub-menu's item is no choice";

    // With b and c gone, a still keeps Copy a sub-menu's item. Only removing a as well makes it
    // choosable again.
    for (uint16_t id : {b, c})
        ASSERT_TRUE(menu->RemoveItem(id));
    EXPECT_EQ(menu->GetSubItemCount(copy), 1u);
    ASSERT_TRUE(menu->RemoveItem(a));
    EXPECT_EQ(menu->GetSubItemCount(copy), 0u);
    EXPECT_EQ(choose("", "Copy"), copy) << "a plain item again";

    for (uint16_t id : {a, b, c, absent})
        g_oWindowSystem->ReleaseId(id);
    window->Destroy();
}

// Near the bottom right corner of the screen a popup opens above and left
// of the point, whole, as desktop menus do.
TEST(Menus, APopupNearTheScreensCornerOpensUpwardsAndLeftwards)
{
    ShownContextMenu corner(L"Menu Corner");
    ASSERT_TRUE(corner.Made());
    YDKPtr<YWSWindow>& window = corner.window;
    YDKPtr<YWSWindow>& menu = corner.menu;
    GdkScreen* screen = gdk_screen_get_default();
    const int width = gdk_screen_get_width(screen), height = gdk_screen_get_height(screen);
    YOSPOINT origin = {0, 0};
    // Gives the screen position of the client's top left corner. TrackPopupMenu takes client
    // coordinates, so this is subtracted from the screen point: with the client at 60, 80, screen
    // x 1275 is passed as 1215.
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(window, &origin));
    const int x = width - 5, y = height - 5;
    GdkRectangle shown{0, 0, 0, 0};
    {
        // The popup is measured while it is open, then cancelled, since TrackPopupMenu would not
        // return otherwise.
        MenuVisit visit([&](GtkWidget* popup) {
            // The menu widget sits in a top-level of its own, and it is that window's place on the
            // screen that counts.
            GdkWindow* place = gtk_widget_get_window(gtk_widget_get_toplevel(popup));
            gdk_window_get_origin(place, &shown.x, &shown.y);
            shown.width = gdk_window_get_width(place);
            shown.height = gdk_window_get_height(place);
            gtk_menu_shell_cancel(GTK_MENU_SHELL(popup));
        });
        window->TrackPopupMenu(menu, static_cast<float>(x) - origin.x, static_cast<float>(y) - origin.y);
        // Without a visit the rectangle would still be all zeros and the checks below would say
        // nothing about placement.
        ASSERT_TRUE(visit.visited);
    }
    EXPECT_GT(shown.height, 20);
    // On a screen 1024 high the point is at 1019, so a popup 100 high should start near 919. Two
    // pixels of tolerance are allowed.
    EXPECT_NEAR(shown.y + shown.height, y, 2) << "ends at the point";
    EXPECT_NEAR(shown.x + shown.width, x, 2);
    EXPECT_TRUE(MenusLetGo());
    window->Destroy();
}

TEST(Menus, TrackPopupMenuDeliversTheChosenCommandBeforeItReturns)
{
    ShownContextMenu shown(L"Menu Tracker");
    ASSERT_TRUE(shown.Made());
    MenuTable& fixture = shown.fixture;
    YDKPtr<YWSWindow>& window = shown.window;
    YDKPtr<YWSWindow>& menu = shown.menu;
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(window));
    const uint16_t copy = fixture.Id(L"MENU_ITEM_COPY");
    {
        bool pasteGreyed = false;
        // Inside the visitor, shown is the GTK popup and hides the fixture of the same name.
        // Results are stored in locals and checked after tracking ends.
        MenuVisit visit([&](GtkWidget* shown) {
            GtkWidget* paste = MenuItemLabeled(shown, "Paste");
            pasteGreyed = paste != nullptr && !gtk_widget_is_sensitive(paste);
            // Lets the popup be drawn before the screenshot is taken.
            PumpFor(std::chrono::milliseconds(100));
            SaveScreenOf("menu_popup.png", shown, 120);
            ChooseItem(shown, MenuItemLabeled(shown, "Copy"));
        });
        EXPECT_TRUE(window->TrackPopupMenu(menu, 40, 30));
        EXPECT_TRUE(visit.visited);
        EXPECT_TRUE(pasteGreyed);
        const std::vector<HeardEvent> commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
        // Nothing is pumped between the return and this check, so the command must have been
        // delivered inside the call.
        ASSERT_EQ(commands.size(), 1u) << "heard before TrackPopupMenu returned";
        EXPECT_EQ(commands[0].record.command.command & 0xFFFF, copy);
        // The window hears the command, but the sender is the menu.
        EXPECT_EQ(commands[0].sender, menu->GetId());
        EXPECT_EQ(ShownMenu(), nullptr);
    }
    // A sub-menu's item.
    recorder.Clear();
    ASSERT_TRUE(MenusLetGo());
    {
        MenuVisit visit([&](GtkWidget* shown) {
            // Delete is not on the popup's first level, so the sub-menu has to be opened before
            // its item can be found and clicked.
            GtkWidget* more = OpenSubMenu(shown, "More");
            ASSERT_NE(more, nullptr);
            ChooseItem(more, MenuItemLabeled(more, "Delete"));
        });
        EXPECT_TRUE(window->TrackPopupMenu(menu, 10, 10));
        const std::vector<HeardEvent> commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].record.command.command & 0xFFFF, fixture.Id(L"MENU_ITEM_DELETE"));
    }
    // Dismissed: no command. The open menu shows its items' pictures.
    recorder.Clear();
    ASSERT_TRUE(MenusLetGo());
    {
        // Also answers false for an item that was not found, so the lookup result can be passed
        // straight in.
        const auto pictured = [](GtkWidget* item) {
            return item != nullptr && GTK_IS_IMAGE_MENU_ITEM(item) &&
                   gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(item)) != nullptr;
        };
        // Both start at the opposite of what is expected, so a visitor that never ran fails both
        // checks.
        bool copyPictured = false, pastePictured = true;
        MenuVisit visit([&](GtkWidget* shown) {
            copyPictured = pictured(MenuItemLabeled(shown, "Copy"));
            pastePictured = pictured(MenuItemLabeled(shown, "Paste"));
            DismissMenu(shown);
        });
        EXPECT_FALSE(window->TrackPopupMenu(menu, 10, 10));
        EXPECT_TRUE(visit.visited);
        EXPECT_EQ(recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 0u);
        EXPECT_TRUE(copyPictured);
        EXPECT_FALSE(pastePictured);
    }
    // A hidden or destroyed window returns at once.
    window->Show(0);
    // No visitor is installed here. The call must return without opening a menu, because nothing
    // would close it.
    EXPECT_FALSE(window->TrackPopupMenu(menu, 10, 10));
    EXPECT_EQ(ShownMenu(), nullptr);
    window->Destroy();
    EXPECT_FALSE(window->TrackPopupMenu(menu, 10, 10));
    // The menu was never destroyed by hand; destroying its parent window did it.
    EXPECT_TRUE(menu->IsDestroyed()) << "a popup goes with its parent";
}

TEST(Menus, AMenuBarSendsItsCommandsToItsTopLevel)
{
    MenuTable fixture;
    YDKPtr<YWSWindow> window = ShownWindow(L"Menu Bar Window");
    ASSERT_FALSE(window.IsNull());
    YDKPtr<YWSWindow> child;
    // The bar is created on this child, not on the top-level, to show that it still ends up in the
    // top-level and reports there.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"child", 0, 0, 50, 50, 0, 0, window, &child));
    YDKPtr<YWSWindow> bar;
    ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_FIXTURE_BAR", YWS_MENU_BAR, child, &bar));
    EXPECT_EQ(bar->GetKind(), YWS_KIND_MENU_BAR);
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(window));
    GtkWidget* top = GTK_WIDGET(TopLevelTitled("Menu Bar Window"));
    GtkWidget* shell = FindWidget(top, [](GtkWidget* widget) { return GTK_IS_MENU_BAR(widget); });
    ASSERT_NE(shell, nullptr);
    // The bar must be on the screen before its items can be clicked.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(shell) != FALSE; }));
    // The bar takes its height above the client.
    GtkWidget* client = FindWidget(top, [](GtkWidget* widget) { return GTK_IS_FIXED(widget); });
    ASSERT_NE(client, nullptr);
    GtkAllocation barArea{};
    GtkAllocation clientArea{};
    // Layout settles over several turns of the main loop, so both areas are read again each time.
    // A height of 1 is GTK's size before layout and does not count. With a bar at 0 and 24 high,
    // the client must start at 24 or lower down.
    EXPECT_TRUE(PumpUntil([&] {
        gtk_widget_get_allocation(shell, &barArea);
        gtk_widget_get_allocation(client, &clientArea);
        return barArea.height > 1 && clientArea.y >= barArea.y + barArea.height;
    })) << barArea.height << " " << clientArea.y;
    PumpFor(std::chrono::milliseconds(100));
    SaveScreenOf("menu_bar.png", shell);
    ChooseItem(shell, MenuItemLabeled(shell, "About"));
    // A menu bar has no blocking call like TrackPopupMenu, so the test pumps events itself until
    // the command arrives.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    ASSERT_TRUE(MenusLetGo());
    const HeardEvent heard = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[0];
    EXPECT_EQ(heard.record.command.command & 0xFFFF, fixture.Id(L"MENU_ITEM_ABOUT"));
    EXPECT_EQ(heard.sender, bar->GetId());
    // The fixed Help command of a sub-menu item.
    GtkWidget* file = OpenSubMenu(shell, "File");
    ASSERT_NE(file, nullptr);
    ChooseItem(file, MenuItemLabeled(file, "Help"));
    // The recorder was not cleared, so the count goes to 2 and the new command is at index 1.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 2; }));
    EXPECT_EQ(recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[1].record.command.command & 0xFFFF, YWS_ID_HELP);
    window->Destroy();
    // The bar's parent is the child and the child's parent is the window, so destruction passes
    // down both steps.
    EXPECT_TRUE(bar->IsDestroyed());
}
} // namespace
