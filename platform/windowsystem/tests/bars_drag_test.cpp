// Toolbars and dock windows the user drags with the real pointer (xdotool)
// by a toolbar's grip or a dock window's title strip: docked at the edge
// they are dropped at when allowed, floating where they were dropped when
// they may float, back where they were otherwise; one 160/6 a change of
// place; an outline follows the pointer. Screenshots of the outline and of
// a floated toolbar.
#include <cmath>

#include "BarsTestSupport.h"
#include "ListsTestSupport.h"

namespace
{
using namespace yoreltest;

GdkPoint Middle(const GdkRectangle& rect)
{
    return GdkPoint{rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// A toolbar's grip: the event box of its first item.
GtkWidget* GripOf(GtkWidget* root)
{
    return FindWidget(root, [](GtkWidget* widget) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        return GTK_IS_EVENT_BOX(widget) && parent != nullptr && GTK_IS_TOOL_ITEM(parent);
    });
}

// The mapped outline edges of a drag: black popups of this process.
int OutlineEdges()
{
    int edges = 0;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (gtk_window_get_window_type(GTK_WINDOW(item->data)) == GTK_WINDOW_POPUP &&
            gtk_widget_get_mapped(GTK_WIDGET(item->data)) && gtk_bin_get_child(GTK_BIN(item->data)) == nullptr)
            ++edges;
    g_list_free(all);
    return edges;
}

// The client of the top-level: the GtkFixed in the middle row of its frame.
GdkRectangle ClientScreenRect(GtkWindow* shell)
{
    GtkWidget* client = FindWidget(GTK_WIDGET(shell), [](GtkWidget* w) {
        return GTK_IS_FIXED(w) && gtk_widget_get_parent(w) != nullptr && GTK_IS_HBOX(gtk_widget_get_parent(w));
    });
    return client != nullptr ? ScreenRect(client) : GdkRectangle{0, 0, 0, 0};
}

size_t MovesHeard(EventRecorder& recorder, uint16_t sender)
{
    size_t count = 0;
    for (const HeardEvent& heard : recorder.Of(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED))
        count += heard.sender == sender ? 1 : 0;
    return count;
}

TEST(BarDrags, AToolbarDockedAtTheEdgesFloatingInTheMiddleAndBackOnTop)
{
    BarsTable fixture;
    ShownTop top("Toolbar drags", 520, 360);
    ASSERT_NE(top.shell, nullptr);
    YDKPtr<YWSWindow> toolbar;
    ASSERT_TRUE(
        fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0x1402, 0, 0, YWS_DOCK_TOP, 0x13, top.window, &toolbar));
    EventRecorder topEvents;
    EventRecorder barEvents;
    ASSERT_TRUE(topEvents.Watch(top.window));
    ASSERT_TRUE(barEvents.Watch(toolbar));
    GtkWidget* grip = GripOf(GTK_WIDGET(top.shell));
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip) && ClientScreenRect(top.shell).height > 100; }));
    // Items still count from the first after the grip.
    const uint16_t first = g_oWindowSystem->CreateId();
    EXPECT_TRUE(toolbar->InsertItem(0, first, L"First", nullptr));
    EXPECT_EQ(toolbar->GetSubItemId(YWS_ID_ROOT, 0), first);
    EXPECT_EQ(gtk_toolbar_get_nth_item(GTK_TOOLBAR(gtk_widget_get_ancestor(grip, GTK_TYPE_TOOLBAR)), 0),
              GTK_TOOL_ITEM(gtk_widget_get_parent(grip)));

    // To the bottom edge, showing the outline on the way.
    GdkRectangle client = ClientScreenRect(top.shell);
    const GdkPoint bottom{client.x + client.width / 2, client.y + client.height - 6};
    ASSERT_TRUE(Xdotool(DragArguments(Middle(ScreenRect(grip)), bottom, false)));
    EXPECT_TRUE(PumpUntil([] { return OutlineEdges() == 4; }));
    SaveScreenOf("toolbar_drag_outline.png", GTK_WIDGET(top.shell));
    ASSERT_TRUE(Xdotool("sleep 0.05 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetDockLocation() == YWS_DOCK_BOTTOM; }));
    EXPECT_TRUE(PumpUntil([] { return OutlineEdges() == 0; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(MovesHeard(topEvents, toolbar->GetId()), 1u);
    EXPECT_EQ(MovesHeard(barEvents, toolbar->GetId()), 1u);

    // To the middle of the screen: floating where it was dropped.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip) && ScreenRect(grip).y > client.y; }));
    const GdkPoint from = Middle(ScreenRect(grip));
    const GdkRectangle bar = ScreenRect(gtk_widget_get_ancestor(grip, GTK_TYPE_TOOLBAR));
    const GdkPoint middle{700, 560};
    ASSERT_TRUE(Xdotool(DragArguments(from, middle)));
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetDockLocation() == YWS_DOCK_FLOATING_NOW; }));
    float x = 0;
    float y = 0;
    ASSERT_TRUE(PumpUntil([&] {
        toolbar->GetPosition(&x, &y);
        return std::abs(x - (middle.x - (from.x - bar.x))) <= 2 && std::abs(y - (middle.y - (from.y - bar.y))) <= 2;
    })) << x << ", " << y;
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(MovesHeard(topEvents, toolbar->GetId()), 2u);
    EXPECT_EQ(MovesHeard(barEvents, toolbar->GetId()), 2u);
    EXPECT_NE(gtk_widget_get_toplevel(grip), GTK_WIDGET(top.shell));
    SaveScreen("toolbar_dragged_floating.png", 40, 20, 900, 700);

    // A floating bar moved again stays floating: no change of place.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip); }));
    const GdkPoint again = Middle(ScreenRect(grip));
    ASSERT_TRUE(Xdotool(DragArguments(again, GdkPoint{again.x + 40, again.y + 30})));
    ASSERT_TRUE(PumpUntil([&] {
        float nowX = 0;
        toolbar->GetPosition(&nowX, nullptr);
        return std::abs(nowX - (x + 40)) <= 2;
    }));
    EXPECT_EQ(MovesHeard(topEvents, toolbar->GetId()), 2u);

    // Back to the top edge.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip); }));
    client = ClientScreenRect(top.shell);
    ASSERT_TRUE(Xdotool(DragArguments(Middle(ScreenRect(grip)), GdkPoint{client.x + 200, client.y + 4})));
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetDockLocation() == YWS_DOCK_TOP; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(MovesHeard(topEvents, toolbar->GetId()), 3u);
    EXPECT_EQ(gtk_widget_get_toplevel(grip), GTK_WIDGET(top.shell));
    SaveScreenOf("toolbar_dragged_top.png", GTK_WIDGET(top.shell));
    g_oWindowSystem->ReleaseId(first);
}

TEST(BarDrags, ABarGoesBackWhenDroppedWhereItMayNotBeAndADockMovesSides)
{
    BarsTable fixture;
    ShownTop top("Bar drags", 520, 360);
    ASSERT_NE(top.shell, nullptr);
    YDKPtr<YWSWindow> toolbar;
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_FIXTURE", 0x1402, 0, 0, YWS_DOCK_TOP, YWS_DOCK_TOP, top.window,
                                             &toolbar));
    YDKPtr<YWSWindow> dock;
    ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Pages", 0, 0, 0, 120, 100, YWS_DOCK_LEFT,
                                                   YWS_DOCK_LEFT | YWS_DOCK_RIGHT, top.window, &dock));
    EventRecorder topEvents;
    ASSERT_TRUE(topEvents.Watch(top.window));
    GtkWidget* grip = GripOf(GTK_WIDGET(top.shell));
    GtkWidget* title = FindLabel(GTK_WIDGET(top.shell), "Pages");
    ASSERT_TRUE(grip != nullptr && title != nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip) && gtk_widget_get_mapped(title); }));

    // A toolbar that may only be on top: dropped below or outside, it stays.
    GdkRectangle client = ClientScreenRect(top.shell);
    for (const GdkPoint to : {GdkPoint{client.x + 150, client.y + client.height - 5}, GdkPoint{760, 600}})
    {
        ASSERT_TRUE(Xdotool(DragArguments(Middle(ScreenRect(grip)), to)));
        EXPECT_TRUE(PumpUntil([] { return OutlineEdges() == 0; }));
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(toolbar->GetDockLocation(), YWS_DOCK_TOP);
        EXPECT_EQ(gtk_widget_get_toplevel(grip), GTK_WIDGET(top.shell));
        EXPECT_LT(ScreenRect(grip).y, ClientScreenRect(top.shell).y) << "above the client";
    }
    EXPECT_EQ(MovesHeard(topEvents, toolbar->GetId()), 0u);

    // The dock window from the left side to the right by its title.
    client = ClientScreenRect(top.shell);
    ASSERT_TRUE(Xdotool(DragArguments(Middle(ScreenRect(title)), GdkPoint{client.x + client.width - 8, client.y + 120})));
    ASSERT_TRUE(PumpUntil([&] { return dock->GetDockLocation() == YWS_DOCK_RIGHT; }));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(title) && ScreenRect(title).x > client.x + 100; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(MovesHeard(topEvents, dock->GetId()), 1u);
    SaveScreenOf("dock_dragged_right.png", GTK_WIDGET(top.shell));
}
} // namespace
