// A layout's one-line edit and drop-down tell their listeners of focus
// changes and keys: the key then does what GTK does with it, unless a
// listener moved the focus or hid the control while hearing it. A
// drop-down's open list keeps the focus with the drop-down.
#include "ControlsTestSupport.h"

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
} // namespace
