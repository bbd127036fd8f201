// For the tests of rich edits, lists, sliders and dialogs: a shown
// top-level to put controls in, the GTK widgets behind them, and user input.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>

#include "LayoutTestSupport.h"
#include "WindowTestSupport.h"
#include "YDKPlatform.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSDataTransfer.h"

namespace yoreltest
{
// A shown top-level with the title; destroyed with the object.
class ShownWindow
{
public:
    ShownWindow(const wchar_t* title, float width, float height, float x = 40)
    {
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, x, 40, width, height, 0, 0, nullptr, &window));
        if (!window.IsNull())
            window->Show(1);
        const std::string utf8 = YDKToUTF8(title);
        PumpUntil([&] { return (top = TopLevelTitled(utf8)) != nullptr; });
    }
    ~ShownWindow()
    {
        if (!window.IsNull())
            window->Destroy();
    }
    YDKPtr<YWSWindow> window;
    GtkWindow* top = nullptr;
};

inline GtkWidget* FindTextView(GtkWindow* top)
{
    return FindWidget(GTK_WIDGET(top), [](GtkWidget* widget) { return GTK_IS_TEXT_VIEW(widget) != FALSE; });
}

// A key pressed and released at the widget's top-level, as from the keyboard.
inline void HitKey(GtkWidget* widget, guint keyval, GdkModifierType modifiers = static_cast<GdkModifierType>(0))
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    gdk_test_simulate_key(window, -1, -1, keyval, modifiers, GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, keyval, modifiers, GDK_KEY_RELEASE);
}

// Text typed into a text view one character at a time, as its input method commits it.
inline void TypeInto(GtkWidget* view, const std::string& text)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    for (char c : text)
        gtk_text_buffer_insert_interactive_at_cursor(buffer, &c, 1, TRUE);
}

inline std::string StringOf(YOSString* text)
{
    return text != nullptr ? YDKToUTF8(std::wstring(text->GetBuffer(), text->GetLength()).c_str()) : std::string();
}

// Where the widget is on the screen.
inline GdkRectangle ScreenRect(GtkWidget* widget)
{
    GdkRectangle rect{0, 0, 0, 0};
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr)
        return rect;
    gdk_window_get_origin(window, &rect.x, &rect.y);
    GtkAllocation at{};
    gtk_widget_get_allocation(widget, &at);
    if (!gtk_widget_get_has_window(widget))
    {
        rect.x += at.x;
        rect.y += at.y;
    }
    rect.width = at.width;
    rect.height = at.height;
    return rect;
}
} // namespace yoreltest
