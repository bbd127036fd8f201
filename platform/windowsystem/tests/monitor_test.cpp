// Monitors, work areas, theme colours and sizes on the test's X server
// (one 1024 x 768 monitor, no window manager, so no work area of its own).
#include "WindowTestSupport.h"

#include <cstdio>

namespace
{
// Flattens a rectangle into its four edges, so that one EXPECT_EQ compares them together and
// prints them when they differ. The third and fourth values are the right and bottom edges, not a
// width and height.
std::vector<float> Corners(const YOSRECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

TEST(Monitors, EverySelectorOfTheOneScreenGivesTheWholeScreen)
{
    const std::vector<float> screen = {0, 0, 1024, 768};
    EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 1u);
    EXPECT_EQ(g_oWindowSystem->GetPrimaryMonitor(), 0u);
    GdkDisplay* display = gdk_display_get_default();
    // The warp is a request to the X server, so the test waits until the pointer is read back at
    // 500, 400 before it asks for the current monitor.
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), 500, 400);
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        gint x = 0, y = 0;
        gdk_display_get_pointer(display, nullptr, &x, &y, nullptr);
        return x == 500 && y == 400;
    }));
    EXPECT_EQ(g_oWindowSystem->GetCurrentMonitor(), 0u);
    YOSRECT rect{};
    // The kit's point form: the monitor holding the point, else the nearest.
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(10.0f, 10.0f, &rect));
    EXPECT_EQ(Corners(rect), screen);
    // This point is right of the screen's 1024 columns and above row 0, so no monitor holds it and
    // the nearest one has to answer.
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(5000.0f, -300.0f, &rect));
    EXPECT_EQ(Corners(rect), screen);
    for (uint32_t mode : {YWS_MONITOR_FULL, YWS_MONITOR_WORK_AREA})
        for (uint32_t selector : {0u, YWS_AREA_CURRENT_MONITOR, YWS_AREA_ALL_SCREENS, YWS_AREA_WINDOW_MONITOR,
                                  YWS_AREA_DESKTOP})
        {
            // Cleared in each round, so a call that returns true without writing the rectangle
            // can't pass on the answer of the round before.
            rect = YOSRECT{};
            ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(mode, selector, &rect)) << mode << " " << selector;
            EXPECT_EQ(Corners(rect), screen) << mode << " " << std::hex << selector;
        }
    EXPECT_TRUE(g_oWindowSystem->GetScreenRect(1, YWS_AREA_CURRENT_MONITOR, &rect));
    // Selector 1 would be a second monitor, which this screen lacks. The refused call also has to
    // clear the rectangle, which still held an earlier answer.
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(0, 1, &rect));
    EXPECT_EQ(Corners(rect), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(0, YWS_AREA_NONE, &rect));
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(2, 0, &rect));
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(0, 0, nullptr));
}

TEST(Monitors, TheWorkAreaIsTheMonitorWithinTheDesktopsWorkArea)
{
    // What a window manager would publish: a panel 30 pixels high on top.
    GdkWindow* root = gdk_get_default_root_window();
    // The property holds x, y, width and height: 30 + 738 gives the bottom edge 768 expected
    // below. GDK takes items of format 32 as longs, hence gulong even where a long has 64 bits.
    const gulong area[4] = {0, 30, 1024, 738};
    gdk_property_change(root, gdk_atom_intern_static_string("_NET_WORKAREA"), gdk_atom_intern_static_string("CARDINAL"),
                        32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(area), 4);
    // Waits until the X server has handled the change, so that the reading below finds the
    // property.
    gdk_flush();
    YOSRECT rect{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, 0, &rect));
    EXPECT_EQ(Corners(rect), (std::vector<float>{0, 30, 1024, 768}));
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0, &rect));
    EXPECT_EQ(Corners(rect), (std::vector<float>{0, 0, 1024, 768}));
    // The root window is shared by the tests of this X server, so the property has to go again.
    // Without it the work area is the whole monitor once more.
    gdk_property_delete(root, gdk_atom_intern_static_string("_NET_WORKAREA"));
    gdk_flush();
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, 0, &rect));
    EXPECT_EQ(Corners(rect), (std::vector<float>{0, 0, 1024, 768}));
}

// GdkColor has 16 bits per channel. The upper 8 of each are kept and the alpha is set to opaque: a
// red of 0x9E9E becomes 0x9E.
uint32_t Argb(const GdkColor& c)
{
    return 0xFF000000u | ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
}

// The colours are read from a style kept between calls: a new theme style
// for windows shows at once, and so does the old one given back.
TEST(Monitors, ColoursFollowANewThemeStyle)
{
    const uint32_t panel = g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    const uint32_t separator = g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), panel);
    const auto bindWindowBackground = [](uint32_t argb) {
        char rc[200];
        std::snprintf(rc, sizeof(rc),
                      "style \"yorel-monitor-test\" { bg[NORMAL] = \"#%06X\" }\n"
                      "class \"GtkWindow\" style \"yorel-monitor-test\"\n",
                      static_cast<unsigned>(argb & 0xFFFFFFu));
        // Parsing alone leaves the styles that widgets already have; the reset makes them look
        // theirs up again. For 0xFF123456 the text names the colour #123456, as the mask drops the
        // alpha.
        gtk_rc_parse_string(rc);
        gtk_rc_reset_styles(gtk_settings_get_default());
    };
    bindWindowBackground(0xFF123456u);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), 0xFF123456u);
    // Just the background was set, yet the separator changes too, because GTK works out a style's
    // dark shade from its background.
    EXPECT_NE(g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), separator);
    // The theme's own background again: the shades worked out from it too.
    bindWindowBackground(panel);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), panel);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), separator);
}

TEST(Monitors, ColoursAndTheScrollBarComeFromTheTheme)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Realizing attaches the style to the window's colours without showing the window. The style
    // belongs to the widget, so it is read before the destroy below.
    gtk_widget_realize(window);
    GtkStyle* style = gtk_widget_get_style(window);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_WINDOW), Argb(style->base[GTK_STATE_NORMAL]));
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), Argb(style->dark[GTK_STATE_NORMAL]));
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL), Argb(style->bg[GTK_STATE_INSENSITIVE]));
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), Argb(style->bg[GTK_STATE_NORMAL]));
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(0), 0u);
    // Without a display the plug-in answers GTK's built-in theme: the same here.
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), 0xFF9E9A91u);
    gtk_widget_destroy(window);

    GtkWidget* bar = gtk_vscrollbar_new(nullptr);
    // The bar goes into no container, so its floating reference is taken over here and the unref
    // below frees it.
    g_object_ref_sink(bar);
    gint slider = 0, trough = 0;
    gtk_widget_style_get(bar, "slider-width", &slider, "trough-border", &trough, nullptr);
    g_object_unref(bar);
    YOSSIZE size{};
    ASSERT_TRUE(g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &size));
    // The trough's border lies on both sides of the slider: a slider of 14 with a border of 1
    // would give 16.
    EXPECT_EQ(size.width, float(slider + 2 * trough));
    EXPECT_EQ(size.height, size.width);
    EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
}
} // namespace
