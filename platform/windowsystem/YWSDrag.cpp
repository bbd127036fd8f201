// Toolbars and dock windows the user drags by a toolbar's grip or a dock
// window's title strip. While the pointer moves an outline shows where the
// bar would go; released over a dock slot of its top-level that the bar
// allows (within kDragSlotReach pixels of that edge of the top-level's
// client, or over the bars docked there) it docks there, released elsewhere
// it floats where the outline was when it may float, else it stays where it
// was. A change of place is SetDockLocation's: one 160/6 to the bar and its
// top-level. One drag at a time in the process.
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "YDKGlobals.h"
#include "YWSBars.h"
#include "YWSWindowImpl.h"

namespace
{
constexpr int kDragSlotReach = 24;
constexpr int kDragOutlineWidth = 2;
constexpr int kDragGripSize = 10;
constexpr const char* kDragGrip = "yws-drag-grip";
constexpr uint32_t kDragSlots[4] = {YWS_DOCK_TOP, YWS_DOCK_BOTTOM, YWS_DOCK_LEFT, YWS_DOCK_RIGHT};

struct BarDrag
{
    YWSWindowImpl* bar = nullptr; // retained
    GtkWidget* handle = nullptr;  // the grip or strip the pointer took
    int startX = 0, startY = 0;   // where the press was, on the screen
    int offsetX = 0, offsetY = 0; // and where in the bar
    int width = 0, height = 0;    // the bar's size when it floats
    int across = 0, upright = 0;  // how thick it lies in a top or bottom slot, a left or right one
    bool moving = false;          // past the drag threshold
    std::array<GtkWidget*, 4> outline{{nullptr, nullptr, nullptr, nullptr}};
};
BarDrag* g_barDrag = nullptr;

// The bar's outer widget's place on the screen and its size.
GdkRectangle DragHolderRect(GtkWidget* holder)
{
    GdkRectangle rect{0, 0, 0, 0};
    GtkWidget* top = gtk_widget_get_toplevel(holder);
    if (top == nullptr || gtk_widget_get_window(top) == nullptr)
        return rect;
    gdk_window_get_origin(gtk_widget_get_window(top), &rect.x, &rect.y);
    gint x = 0;
    gint y = 0;
    gtk_widget_translate_coordinates(holder, top, 0, 0, &x, &y);
    GtkAllocation at{};
    gtk_widget_get_allocation(holder, &at);
    rect.x += x;
    rect.y += y;
    rect.width = at.width;
    rect.height = at.height;
    return rect;
}

void DragShowOutline(BarDrag* drag, const GdkRectangle& rect)
{
    const GdkRectangle edges[4] = {
        {rect.x, rect.y, rect.width, kDragOutlineWidth},
        {rect.x, rect.y + rect.height - kDragOutlineWidth, rect.width, kDragOutlineWidth},
        {rect.x, rect.y, kDragOutlineWidth, rect.height},
        {rect.x + rect.width - kDragOutlineWidth, rect.y, kDragOutlineWidth, rect.height},
    };
    for (int i = 0; i < 4; ++i)
    {
        GtkWidget*& edge = drag->outline[i];
        if (edge == nullptr)
        {
            edge = gtk_window_new(GTK_WINDOW_POPUP);
            GdkColor black{0, 0, 0, 0};
            gtk_widget_modify_bg(edge, GTK_STATE_NORMAL, &black);
            gtk_widget_set_size_request(edge, 1, 1);
        }
        gtk_window_move(GTK_WINDOW(edge), edges[i].x, edges[i].y);
        gtk_window_resize(GTK_WINDOW(edge), std::max(1, edges[i].width), std::max(1, edges[i].height));
        gtk_widget_show(edge);
    }
}

void DragEnd()
{
    BarDrag* drag = g_barDrag;
    if (drag == nullptr)
        return;
    g_barDrag = nullptr;
    for (GtkWidget* edge : drag->outline)
        if (edge != nullptr)
            gtk_widget_destroy(edge);
    gdk_display_pointer_ungrab(gdk_display_get_default(), GDK_CURRENT_TIME);
    drag->bar->Release();
    delete drag;
}

// The dock slot of the bar's top-level at the screen point (0 for none),
// with the strip a bar docked there takes.
uint32_t DragSlotAt(BarDrag* drag, int x, int y, GdkRectangle* strip)
{
    GdkRectangle client{};
    GdkRectangle slots[4]{};
    if (!YWSBarSlotRects(drag->bar->TopLevel(), &client, slots))
        return 0;
    // Each slot reaches from the bars docked there (none: the client's edge)
    // to the client's edge, kDragSlotReach further both ways.
    uint32_t best = 0;
    int bestDistance = kDragSlotReach + 1;
    for (int i = 0; i < 4; ++i)
    {
        const GdkRectangle& box = slots[i];
        const bool across = i < 2; // top and bottom run across the window
        const bool empty = (across ? box.height : box.width) <= 1;
        int low = 0;
        int high = 0;
        switch (i)
        {
        case 0:
            low = empty ? client.y : box.y;
            high = client.y;
            break;
        case 1:
            low = client.y + client.height;
            high = empty ? low : box.y + box.height;
            break;
        case 2:
            low = empty ? client.x : box.x;
            high = client.x;
            break;
        default:
            low = client.x + client.width;
            high = empty ? low : box.x + box.width;
            break;
        }
        const int along = across ? x : y;
        const int from = across ? box.x : box.y;
        const int length = across ? box.width : box.height;
        if (along < from - kDragSlotReach || along > from + length + kDragSlotReach)
            continue;
        const int at = across ? y : x;
        const int distance = at < low ? low - at : (at > high ? at - high : 0);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = kDragSlots[i];
            const int thickness = std::max(kDragOutlineWidth * 2, across ? drag->across : drag->upright);
            if (across)
                *strip = GdkRectangle{box.x, i == 0 ? low : high - thickness, box.width, thickness};
            else
                *strip = GdkRectangle{i == 2 ? low : high - thickness, box.y, thickness, box.height};
        }
    }
    return best;
}

// Where the bar would go for a pointer at (x, y): a dock slot it allows, or
// floating (YWS_DOCK_FLOATING) at `rect` when it may float, else 0.
uint32_t DragTarget(BarDrag* drag, int x, int y, GdkRectangle* rect)
{
    const YWSBarData* data = drag->bar->BarData();
    const uint32_t slot = DragSlotAt(drag, x, y, rect);
    if (slot != 0 && (slot & data->allowed) != 0)
        return slot;
    *rect = GdkRectangle{x - drag->offsetX, y - drag->offsetY, drag->width, drag->height};
    return (data->allowed & YWS_DOCK_FLOATING) != 0 ? YWS_DOCK_FLOATING : 0;
}

gboolean DragOnPress(GtkWidget* handle, GdkEventButton* event, gpointer window)
{
    auto* bar = static_cast<YWSWindowImpl*>(window);
    YWSBarData* data = bar->BarData();
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || g_barDrag != nullptr || bar->IsDead() ||
        data == nullptr || data->holder == nullptr || data->location == 0)
        return FALSE;
    auto* drag = new BarDrag();
    bar->Retain();
    drag->bar = bar;
    drag->handle = handle;
    drag->startX = static_cast<int>(event->x_root);
    drag->startY = static_cast<int>(event->y_root);
    const GdkRectangle place = DragHolderRect(data->holder);
    drag->offsetX = drag->startX - place.x;
    drag->offsetY = drag->startY - place.y;
    GtkRequisition natural{0, 0};
    gtk_widget_size_request(data->holder, &natural);
    if (bar->GetKind() == YWS_KIND_DOCK_WINDOW)
    {
        drag->width = std::max(natural.width, static_cast<int>(data->width));
        drag->height = std::max(natural.height, static_cast<int>(data->height));
        drag->across = drag->height;
        drag->upright = drag->width;
    }
    else
    {
        // A toolbar floats lying across, as wide as its items.
        const bool upright = data->location == YWS_DOCK_LEFT || data->location == YWS_DOCK_RIGHT;
        drag->width = upright ? natural.height : natural.width;
        drag->height = upright ? natural.width : natural.height;
        drag->across = drag->height;
        drag->upright = drag->height;
    }
    g_barDrag = drag;
    GdkCursor* cursor = gdk_cursor_new(GDK_FLEUR);
    gdk_pointer_grab(gtk_widget_get_window(handle), FALSE,
                     static_cast<GdkEventMask>(GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK), nullptr, cursor,
                     event->time);
    gdk_cursor_unref(cursor);
    return TRUE;
}

gboolean DragOnMotion(GtkWidget* handle, GdkEventMotion* event, gpointer)
{
    BarDrag* drag = g_barDrag;
    if (drag == nullptr || drag->handle != handle)
        return FALSE;
    const int x = static_cast<int>(event->x_root);
    const int y = static_cast<int>(event->y_root);
    if (!drag->moving && !gtk_drag_check_threshold(handle, drag->startX, drag->startY, x, y))
        return TRUE;
    drag->moving = true;
    GdkRectangle rect{};
    DragTarget(drag, x, y, &rect);
    DragShowOutline(drag, rect);
    return TRUE;
}

gboolean DragOnRelease(GtkWidget* handle, GdkEventButton* event, gpointer)
{
    BarDrag* drag = g_barDrag;
    if (drag == nullptr || drag->handle != handle || event->button != 1)
        return FALSE;
    const bool moving = drag->moving;
    GdkRectangle rect{};
    const uint32_t target =
        moving ? DragTarget(drag, static_cast<int>(event->x_root), static_cast<int>(event->y_root), &rect) : 0;
    YWSWindowImpl* bar = drag->bar;
    bar->Retain();
    DragEnd();
    // The grab is gone before the bar changes its place (its widgets move).
    if (target != 0 && !bar->IsDead())
    {
        const YWSBarData* data = bar->BarData();
        if (target != YWS_DOCK_FLOATING)
            bar->SetDockLocation(target, 0);
        else if (data->location == YWS_DOCK_FLOATING)
            bar->Move(static_cast<float>(rect.x), static_cast<float>(rect.y));
        else
        {
            bar->Move(static_cast<float>(rect.x), static_cast<float>(rect.y));
            bar->SetDockLocation(YWS_DOCK_FLOATING, 0);
        }
    }
    bar->Release();
    return TRUE;
}

gboolean DragOnGrabBroken(GtkWidget* handle, GdkEvent*, gpointer)
{
    if (g_barDrag != nullptr && g_barDrag->handle == handle)
        DragEnd();
    return FALSE;
}

void DragOnHandleGone(GtkWidget* handle, gpointer)
{
    if (g_barDrag != nullptr && g_barDrag->handle == handle)
        DragEnd();
}

// The pointer shows that the handle moves its bar.
void DragOnHandleRealized(GtkWidget* handle, gpointer)
{
    GdkCursor* cursor = gdk_cursor_new(GDK_FLEUR);
    gdk_window_set_cursor(gtk_widget_get_window(handle), cursor);
    gdk_cursor_unref(cursor);
}

gboolean DragOnGripExpose(GtkWidget* grip, GdkEventExpose* event, gpointer)
{
    GtkAllocation at{};
    gtk_widget_get_allocation(grip, &at);
    GtkWidget* toolbar = gtk_widget_get_ancestor(grip, GTK_TYPE_TOOLBAR);
    const bool upright =
        toolbar != nullptr && gtk_orientable_get_orientation(GTK_ORIENTABLE(toolbar)) == GTK_ORIENTATION_VERTICAL;
    gtk_paint_handle(gtk_widget_get_style(grip), gtk_widget_get_window(grip), GTK_STATE_NORMAL, GTK_SHADOW_NONE,
                     &event->area, grip, "handlebox", 0, 0, at.width, at.height,
                     upright ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
    return TRUE;
}

// Makes the event box a handle that drags the window's bar.
void DragConnectHandle(GtkWidget* handle, YWSWindowImpl* window)
{
    gtk_widget_add_events(handle, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(handle, "button-press-event", G_CALLBACK(DragOnPress), window);
    g_signal_connect(handle, "motion-notify-event", G_CALLBACK(DragOnMotion), nullptr);
    g_signal_connect(handle, "button-release-event", G_CALLBACK(DragOnRelease), nullptr);
    g_signal_connect(handle, "grab-broken-event", G_CALLBACK(DragOnGrabBroken), nullptr);
    g_signal_connect(handle, "destroy", G_CALLBACK(DragOnHandleGone), nullptr);
    g_signal_connect_after(handle, "realize", G_CALLBACK(DragOnHandleRealized), nullptr);
}
} // namespace

void YWSWindowImpl::AddToolbarGrip(GtkWidget* toolbar)
{
    GtkToolItem* item = gtk_tool_item_new();
    GtkWidget* grip = gtk_event_box_new();
    gtk_widget_set_size_request(grip, kDragGripSize, kDragGripSize);
    g_signal_connect(grip, "expose-event", G_CALLBACK(DragOnGripExpose), nullptr);
    DragConnectHandle(grip, this);
    gtk_container_add(GTK_CONTAINER(item), grip);
    gtk_widget_show_all(GTK_WIDGET(item));
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, 0);
    g_object_set_data(G_OBJECT(toolbar), kDragGrip, item);
}

int YWSWindowImpl::ToolbarLeadingItems() const
{
    return m_pBar && m_pBar->toolbar != nullptr && g_object_get_data(G_OBJECT(m_pBar->toolbar), kDragGrip) != nullptr
               ? 1
               : 0;
}

GtkWidget* YWSWindowImpl::MakeDragStrip(GtkWidget* title)
{
    GtkWidget* strip = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(strip), title);
    DragConnectHandle(strip, this);
    return strip;
}
