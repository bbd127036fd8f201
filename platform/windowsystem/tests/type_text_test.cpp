// Text typed on the desktop through the test extension, read back from GTK
// entries of the test that hold the focus.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "DesktopTestSupport.h"

namespace
{
using namespace yoreltest;

// A top-level with two entries, shown, given the X focus, the first entry
// focused.
class TwoEntries
{
public:
    TwoEntries()
    {
        m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_pWindow), "Typing");
        gtk_window_move(GTK_WINDOW(m_pWindow), 100, 100);
        GtkWidget* box = gtk_vbox_new(FALSE, 4);
        first = gtk_entry_new();
        second = gtk_entry_new();
        gtk_box_pack_start(GTK_BOX(box), first, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), second, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(m_pWindow), box);
        gtk_widget_set_size_request(m_pWindow, 400, 80);
        gtk_widget_show_all(m_pWindow);
        EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(m_pWindow) != FALSE; }));
        // No window manager: the test hands the X focus over itself.
        XSetInputFocus(XDisplay(), GDK_WINDOW_XID(gtk_widget_get_window(m_pWindow)), RevertToParent, CurrentTime);
        gtk_widget_grab_focus(first);
        EXPECT_TRUE(PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(m_pWindow)) != FALSE; }));
    }
    ~TwoEntries() { gtk_widget_destroy(m_pWindow); }

    static std::string Text(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }
    void Clear()
    {
        gtk_entry_set_text(GTK_ENTRY(first), "");
        gtk_entry_set_text(GTK_ENTRY(second), "");
        gtk_widget_grab_focus(first);
    }

    GtkWidget* first = nullptr;
    GtkWidget* second = nullptr;

private:
    GtkWidget* m_pWindow = nullptr;
};

// Types from a worker while this thread runs GTK, then waits for the entry.
bool TypeAndWait(const wchar_t* text, GtkWidget* entry, const std::string& expected)
{
    YOSBOOL typed = 0;
    EXPECT_TRUE(RunOnWorker([&] { typed = g_oWindowSystem->TypeText(text, 0); }));
    EXPECT_TRUE(typed);
    return PumpUntil([&] { return TwoEntries::Text(entry) == expected; }) ||
           (ADD_FAILURE() << "entry reads \"" << TwoEntries::Text(entry) << "\", not \"" << expected << "\"", false);
}

TEST(TypeText, KeymapShiftedAndRemappedCharactersAndControls)
{
    TwoEntries entries;
    // Plain, shifted, and two the US keymap lacks.
    EXPECT_TRUE(TypeAndWait(L"a", entries.first, "a"));
    EXPECT_TRUE(TypeAndWait(L"Z", entries.first, "aZ"));
    EXPECT_TRUE(TypeAndWait(L"\u00e9", entries.first, "aZ\xc3\xa9"));
    EXPECT_TRUE(TypeAndWait(L"\u20ac", entries.first, "aZ\xc3\xa9\xe2\x82\xac"));
    // The tab moves the focus as GTK does.
    EXPECT_TRUE(TypeAndWait(L"x\ty", entries.second, "y"));
    EXPECT_EQ(TwoEntries::Text(entries.first), "aZ\xc3\xa9\xe2\x82\xacx");

    // Backspace is a key; other controls are dropped; several remapped
    // characters in one call.
    entries.Clear();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(entries.first) != FALSE; }));
    EXPECT_TRUE(TypeAndWait(L"ab\x01\x1b" L"c\bd\x7f\u0101\u00df\u4e2d!", entries.first,
                            "abd\xc4\x81\xc3\x9f\xe4\xb8\xad!"));
    // Nothing is left remapped: the spare codes hold no symbol afterwards.
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(XDisplay(), &low, &high);
    KeySym* map = XGetKeyboardMapping(XDisplay(), static_cast<KeyCode>(low), high - low + 1, &perCode);
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < (high - low + 1) * perCode; ++i)
        EXPECT_TRUE(map[i] != 0x1000101 && map[i] != 0x10020ac && map[i] != 0x1004e2d)
            << "code " << low + i / perCode;
    XFree(map);
    EXPECT_FALSE(g_oWindowSystem->TypeText(nullptr, 0));
}

TEST(TypeText, EightThreadsAtOnceKeepEachCallWhole)
{
    TwoEntries entries;
    std::vector<std::wstring> texts;
    for (int k = 0; k < 8; ++k)
        texts.push_back(std::wstring(12, static_cast<wchar_t>(L'a' + k)) + (k % 2 == 0 ? L"\u00e9" : L""));
    ASSERT_TRUE(RunOnWorker([&] {
        std::vector<std::thread> threads;
        for (const std::wstring& text : texts)
            threads.emplace_back([&text] { g_oWindowSystem->TypeText(text.c_str(), 0); });
        for (std::thread& thread : threads)
            thread.join();
    }));
    const size_t total = 8 * 12 + 4 * 2;
    ASSERT_TRUE(PumpUntil([&] { return TwoEntries::Text(entries.first).size() >= total; }))
        << TwoEntries::Text(entries.first);
    PumpFor(std::chrono::milliseconds(200));
    std::string got = TwoEntries::Text(entries.first);
    ASSERT_EQ(got.size(), total) << got;
    // Each call's characters side by side, every call once.
    std::vector<bool> seen(8, false);
    for (size_t at = 0; at < got.size();)
    {
        const int k = got[at] - 'a';
        ASSERT_TRUE(k >= 0 && k < 8 && !seen[size_t(k)]) << got;
        seen[size_t(k)] = true;
        std::string run(12, got[at]);
        if (k % 2 == 0)
            run += "\xc3\xa9";
        ASSERT_EQ(got.substr(at, run.size()), run) << got;
        at += run.size();
    }
}
} // namespace
