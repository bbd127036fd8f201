// The program the text tools type into, for their tests: a window of the
// test process at 20, 20 holding a text view, given the X focus as a window
// manager would. Include it last: its X headers' macros clash with names of
// the suite's headers. GTK thread.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include <gdk/gdkx.h>

namespace texttoolstest
{
// Runs the main loop until the condition holds; false when the time ran out.
inline bool Pump(const std::function<bool()>& done, std::chrono::milliseconds within)
{
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(2000);
    }
    return true;
}

class FocusedTextView
{
public:
    FocusedTextView()
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_window), "Focused program");
        gtk_window_move(GTK_WINDOW(m_window), 20, 20);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 300, 200);
        m_view = gtk_text_view_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_view);
        gtk_widget_show_all(m_window);
        Pump([&] { return gtk_widget_get_mapped(m_window) != FALSE; }, std::chrono::seconds(10));
        gtk_widget_grab_focus(m_view);
        Focus();
    }
    ~FocusedTextView() { gtk_widget_destroy(m_window); }
    FocusedTextView(const FocusedTextView&) = delete;
    FocusedTextView& operator=(const FocusedTextView&) = delete;

    void Focus()
    {
        XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), GDK_WINDOW_XID(m_window->window),
                       RevertToParent, CurrentTime);
        gdk_flush();
        Pump([&] { return HasFocus(); }, std::chrono::seconds(5));
    }
    bool HasFocus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &focus, &revert);
        return focus == GDK_WINDOW_XID(m_window->window);
    }
    std::string Text() const
    {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        const std::string copy = text;
        g_free(text);
        return copy;
    }
    // Waits, serving the main loop, until the view holds exactly the text.
    bool Shows(const std::string& text) const
    {
        return Pump([&] { return Text() == text; }, std::chrono::seconds(30));
    }

private:
    GtkWidget* m_window = nullptr;
    GtkWidget* m_view = nullptr;
};
} // namespace texttoolstest
