// What the typing benchmarks share: styled RTF of about 2,000 characters
// (or more), one keystroke into a text view as GTK's input method commits
// it, and its time until the repaint it caused has ended.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "BenchWindowSystem.h"

namespace benchtyping
{
// Paragraphs of words, every third word bold and every fifth red.
inline std::wstring StyledRtf(int paragraphs, int wordsPerParagraph)
{
    std::wstring rtf = L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs24 ";
    for (int p = 0; p < paragraphs; ++p)
    {
        rtf += L"\\pard ";
        for (int w = 0; w < wordsPerParagraph; ++w)
        {
            std::wstring word = L"word" + std::to_wstring(w);
            if (w % 3 == 0)
                word = L"\\b " + word + L"\\b0";
            if (w % 5 == 0)
                word = L"\\cf1 " + word + L"\\cf0";
            rtf += word + L" ";
        }
        rtf += L"\\par\n";
    }
    return rtf + L"}";
}

// Runs what is ready, paints what is pending and waits for the server.
inline void Settle()
{
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
}

inline double Timed(const std::function<void()>& work)
{
    gdk_display_sync(gdk_display_get_default());
    const auto begin = benchwindows::Clock::now();
    work();
    Settle();
    return benchwindows::Micros(begin, benchwindows::Clock::now());
}

// The turn's character: a letter, a blank every sixth turn.
inline void Type(GtkWidget* view, int turn)
{
    const char c = (turn % 6 == 5) ? ' ' : static_cast<char>('a' + turn % 26);
    gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &c, 1, TRUE);
}
} // namespace benchtyping
