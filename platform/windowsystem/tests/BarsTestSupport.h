// What the tests of toolbars and other bars share: the bars fixture
// archive, a shown top-level, clicks in the middle of a widget and the
// commands a window heard.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace yoreltest
{
// A fixture archive of the window tests and its window table.
struct BarsTable
{
    explicit BarsTable(const char* fixture = "ws_bars") : resource(OpenFixture(fixture)), table(TableOf(resource)) {}
    uint16_t Id(const wchar_t* name) { return table->GetItemId(name); }
    YDKPtr<YGSBitmapImage> Image(const wchar_t* key) { return TableImage(resource, key); }
    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
};

// A shown top-level and its GTK window.
struct ShownTop
{
    explicit ShownTop(const char* title, int width = 420, int height = 300, int x = 80, int y = 60)
    {
        const std::wstring wide = Wide(title);
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(wide.c_str(), x, y, width, height, 0, 0, nullptr, &window));
        if (window.IsNull())
            return;
        window->Show(1);
        EXPECT_TRUE(PumpUntil([&] { return (shell = TopLevelTitled(title)) != nullptr; }));
    }
    ~ShownTop()
    {
        if (!window.IsNull())
            window->Destroy();
    }
    float ClientWidth()
    {
        float width = 0;
        float height = 0;
        window->GetClientSize(&width, &height);
        return width;
    }
    float ClientHeight()
    {
        float width = 0;
        float height = 0;
        window->GetClientSize(&width, &height);
        return height;
    }
    YDKPtr<YWSWindow> window;
    GtkWindow* shell = nullptr;
};

// The widget's centre on the screen; false while it is not mapped.
inline bool CentreOf(GtkWidget* widget, int* x, int* y)
{
    if (widget == nullptr || !gtk_widget_get_mapped(widget))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gint left = 0;
    gint topY = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &left, &topY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    gint inX = 0;
    gint inY = 0;
    if (!gtk_widget_translate_coordinates(widget, top, allocation.width / 2, allocation.height / 2, &inX, &inY))
        return false;
    *x = left + inX;
    *y = topY + inY;
    return true;
}

// A left click in the middle of the widget, where the user would click.
inline bool ClickWidget(GtkWidget* widget)
{
    int x = 0;
    int y = 0;
    if (!PumpUntil([&] { return CentreOf(widget, &x, &y); }))
        return false;
    int localX = 0;
    int localY = 0;
    GdkWindow* under = WindowUnderPointer(x, y, &localX, &localY);
    if (under == nullptr)
        return false;
    Click(under, localX, localY, 1);
    return true;
}

inline GtkWidget* ToolButtonLabeled(GtkWidget* root, const std::string& label)
{
    return FindWidget(root, [&](GtkWidget* widget) {
        const gchar* text = GTK_IS_TOOL_BUTTON(widget) ? gtk_tool_button_get_label(GTK_TOOL_BUTTON(widget)) : nullptr;
        return text != nullptr && label == text;
    });
}

// The top-level's client: the GtkFixed in the middle row of its frame.
inline GtkWidget* TopClient(GtkWindow* shell)
{
    return FindWidget(GTK_WIDGET(shell), [](GtkWidget* w) {
        return GTK_IS_FIXED(w) && gtk_widget_get_parent(w) != nullptr && GTK_IS_HBOX(gtk_widget_get_parent(w));
    });
}

inline GtkWidget* FindKind(GtkWidget* root, GType type)
{
    return FindWidget(root, [&](GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_TYPE(widget, type) != FALSE; });
}

inline std::vector<uint16_t> Commands(EventRecorder& recorder)
{
    std::vector<uint16_t> ids;
    for (const HeardEvent& heard : recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
        ids.push_back(static_cast<uint16_t>(heard.record.command.command & 0xFFFF));
    return ids;
}

inline bool HeardCommand(EventRecorder& recorder, uint16_t id)
{
    return PumpUntil([&] {
        const std::vector<uint16_t> ids = Commands(recorder);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    });
}

// The screen position of the widget's top left corner.
inline GdkPoint ScreenPlace(GtkWidget* widget)
{
    GdkPoint point{0, 0};
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    gint inX = 0;
    gint inY = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &inX, &inY);
    point.x = x + inX;
    point.y = y + inY;
    return point;
}

} // namespace yoreltest
