// A layout's one-line edit and drop-down tell their listeners of focus
// changes and keys: the key then does what GTK does with it, unless a
// listener moved the focus or hid the control while hearing it. A
// drop-down's open list keeps the focus with the drop-down.
#include <gdk/gdkx.h>

#include "ControlsTestSupport.h"
#include "MenuTestSupport.h"
#include "XdotoolHand.h"

namespace
{
using namespace yoreltest;

struct KeysDialog
{
    KeysDialog()
    {
        resource = OpenFixture("ws_controls");
        table = TableOf(resource);
        EXPECT_TRUE(table->CreateDialog(L"LAYOUT_KEYS", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
        if (dialog.IsNull())
            return;
        dialog->GetControl(L"EDIT_KEYS", 1, &edit);
        dialog->GetControl(L"DROP_DOWN_KEYS", 1, &list);
        dialog->Show(1);
        EXPECT_TRUE(PumpUntil([&] { return (top = TopLevelTitled("Keys")) != nullptr; }));
        controls.Watch(edit);
        controls.Watch(list);
        whole.Watch(dialog);
    }
    ~KeysDialog()
    {
        if (!dialog.IsNull())
            dialog->Destroy();
    }
    // The keys a control reported, in order.
    std::vector<int> KeysOf(YWSWindow* control)
    {
        std::vector<int> keys;
        for (const HeardEvent& e : controls.Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN))
            if (e.sender == control->GetId())
                keys.push_back(e.record.key.key);
        return keys;
    }
    size_t FocusReports(YWSWindow* control)
    {
        size_t count = 0;
        for (const HeardEvent& e : controls.Of(YWS_GROUP_WINDOW, YWS_EVENT_FOCUS_CHANGED))
            count += e.sender == control->GetId() ? 1 : 0;
        return count;
    }

    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
    YDKPtr<YWSWindow> dialog, edit, list;
    GtkWindow* top = nullptr;
    EventRecorder controls, whole;
};

TEST(ControlKeys, EditsAndDropDownsReportFocusAndKeys)
{
    KeysDialog d;
    ASSERT_FALSE(d.edit.IsNull());
    ASSERT_FALSE(d.list.IsNull());
    ASSERT_NE(d.top, nullptr);
    ASSERT_TRUE(d.edit->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return d.edit->HasFocus() && d.FocusReports(d.edit) >= 1; }));
    GtkWidget* top = GTK_WIDGET(d.top);

    // Nobody acts on Tab: GTK moves the focus on to the drop-down's button,
    // which is the drop-down's focus.
    HitKey(top, GDK_Tab);
    EXPECT_TRUE(PumpUntil([&] { return d.KeysOf(d.edit) == std::vector<int>{YWS_KEY_TAB}; }));
    ASSERT_TRUE(PumpUntil([&] { return d.list->HasFocus(); }));
    EXPECT_FALSE(d.edit->HasFocus());
    EXPECT_EQ(d.FocusReports(d.edit), 2u) << "in and out";
    EXPECT_GE(d.FocusReports(d.list), 1u);
    // Shift+Tab from the drop-down goes back.
    HitKey(top, GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_TRUE(PumpUntil([&] { return d.KeysOf(d.list) == std::vector<int>{YWS_KEY_TAB}; }));
    ASSERT_TRUE(PumpUntil([&] { return d.edit->HasFocus(); }));
    ASSERT_TRUE(d.list->SetFocus());
    EXPECT_TRUE(d.list->HasFocus()) << "SetFocus reaches the drop-down's button";
    // Its open list keeps the focus with it.
    const size_t reports = d.FocusReports(d.list);
    GtkWidget* combo = FindWidget(top, [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w) != FALSE; });
    ASSERT_NE(combo, nullptr);
    gtk_combo_box_popup(GTK_COMBO_BOX(combo));
    ASSERT_TRUE(PumpUntil([&] {
        gboolean shown = FALSE;
        g_object_get(combo, "popup-shown", &shown, nullptr);
        return shown != FALSE;
    }));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(d.list->HasFocus());
    EXPECT_EQ(d.FocusReports(d.list), reports);
    gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(gtk_window_get_focus(d.top)) != FALSE; }));
    ASSERT_TRUE(d.edit->SetFocus());

    // Return presses the default button, unless a listener hid the edit
    // on hearing it.
    HitKey(top, GDK_Return);
    ASSERT_TRUE(PumpUntil([&] { return d.whole.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    d.controls.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_INPUT && e.code == YWS_EVENT_KEY_DOWN && e.record.key.key == YWS_KEY_RETURN)
            d.edit->Show(0);
    };
    ASSERT_TRUE(d.edit->SetFocus());
    HitKey(top, GDK_Return);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(d.edit->IsVisible());
    EXPECT_EQ(d.whole.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 1u) << "the key was the listener's";
    d.controls.hook = nullptr;
}
// The middle of a widget on the screen, for the pointer.
GdkPoint ScreenMiddle(GtkWidget* widget)
{
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    GtkAllocation area{};
    gtk_widget_get_allocation(widget, &area);
    // A widget without a window of its own is placed in its parent's.
    if (!gtk_widget_get_has_window(widget))
    {
        x += area.x;
        y += area.y;
    }
    return GdkPoint{x + area.width / 2, y + area.height / 2};
}

// A menu of the edit's window, opened and a command chosen with the
// pointer, lends the keyboard and gives it back: the edit keeps its focus
// through both (the end of the menu's keyboard grab reaches GTK as one more
// focus-out), hears no focus change, and takes the keys typed after.
TEST(ControlKeys, AMenuOfTheWindowOpenedAndClosedLeavesTheEditItsFocus)
{
    KeysDialog d;
    ASSERT_FALSE(d.edit.IsNull());
    ASSERT_NE(d.top, nullptr);
    const YDKPtr<YOSResource> menus = OpenFixture("ws_menus");
    const YDKPtr<YWSWindowTable> table = TableOf(menus);
    YDKPtr<YWSWindow> bar;
    ASSERT_TRUE(table->CreateMenu(L"MENU_FIXTURE_BAR", YWS_MENU_BAR, d.edit, &bar));
    GtkWidget* top = GTK_WIDGET(d.top);
    GtkWidget* shell = FindWidget(top, [](GtkWidget* widget) { return GTK_IS_MENU_BAR(widget) != FALSE; });
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(shell) != FALSE; }));
    // No window manager: the test hands the X focus to the dialog itself.
    XSetInputFocus(gdk_x11_display_get_xdisplay(gdk_display_get_default()), GDK_WINDOW_XID(gtk_widget_get_window(top)),
                   RevertToParent, CurrentTime);
    ASSERT_TRUE(d.edit->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return d.edit->HasFocus() && gtk_window_has_toplevel_focus(d.top); }));
    PumpFor(std::chrono::milliseconds(200));
    const size_t reports = d.FocusReports(d.edit);

    GtkWidget* file = MenuItemLabeled(shell, "File");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Xdotool(MoveArguments(ScreenMiddle(file)) + " sleep 0.1 click 1"));
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr; }));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(d.edit->HasFocus()) << "while the menu is open";
    GtkWidget* open = MenuItemLabeled(menu, "Open");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(Xdotool(MoveArguments(ScreenMiddle(open)) + " sleep 0.1 click 1"));
    ASSERT_TRUE(PumpUntil([] { return ShownMenu() == nullptr; }));
    ASSERT_TRUE(MenusLetGo());
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(d.edit->HasFocus()) << "after the menu closed";
    EXPECT_EQ(d.FocusReports(d.edit), reports);
    ASSERT_TRUE(Xdotool("type --delay 40 ab"));
    YDKPtr<YOSString> text;
    EXPECT_TRUE(PumpUntil([&] { return d.edit->GetText(&text) && !text.IsNull() && YDKToUTF8(text->GetBuffer()) == "ab"; }));
    // A real move of the focus is still heard.
    ASSERT_TRUE(d.list->SetFocus());
    EXPECT_TRUE(PumpUntil([&] { return !d.edit->HasFocus() && d.FocusReports(d.edit) == reports + 1; }));
}
} // namespace
