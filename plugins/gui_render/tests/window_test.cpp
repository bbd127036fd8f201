// The window kind on an X server of its own: a plain GTK window's expose
// handler draws through a window graphics made from its cairo context, and
// a pixel probe of the window shows the drawing.
#include <gtk/gtk.h>

#include <string>

#include "GraphicsTestSupport.h"

namespace
{
constexpr int kWidth = 120;
constexpr int kHeight = 80;

// GTK calls the handler as a plain C function, so it is static and gets the fixture through the
// signal's user data; m_exposed tells the test body that a drawing took place.
class WindowGraphicsTest : public yoreltest::GraphicsModuleTest
{
protected:
    // gtk_init_check returns FALSE where gtk_init would end the process, so a missing display
    // becomes a failed assertion.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    static gboolean OnExpose(GtkWidget* widget, GdkEventExpose*, gpointer data)
    {
        WindowGraphicsTest* test = static_cast<WindowGraphicsTest*>(data);
        cairo_t* cr = gdk_cairo_create(widget->window);
        YGS_GRAPHICS_INFO info{};
        info.size = sizeof(info);
        info.context = cr;
        info.drawable = GDK_DRAWABLE(widget->window);
        info.width = kWidth;
        info.height = kHeight;
        YDKPtr<YGSGraphics> graphics;
        if (test->m_factory->CreateGraphics(&info, &graphics))
        {
            // The graphics holds its own reference to the context.
            cairo_destroy(cr);
            // Null marks the context as given up, so the cleanup at the end frees it only when
            // CreateGraphics failed.
            cr = nullptr;
            graphics->FillRectangle(0, 0, kWidth, kHeight, 0xFF336699);
            // A clip, then back to the window's own clip: the whole window again.
            YDKPtr<YOSRectShape> corner;
            g_oGeometryFactory->CreateRectShape(0, 0, 10, 10, nullptr, &corner);
            graphics->SetClip(corner, 0, YGS_CLIP_INTERSECT);
            // The fill names the whole window, but just the clipped corner may turn green; the
            // probe at (15, 40) checks that the rest stayed blue.
            graphics->FillRectangle(0, 0, kWidth, kHeight, 0xFF00FF00);
            graphics->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
            graphics->FillRectangle(20, 0, kWidth, kHeight, 0xFFCC3300);
            // Text and a translucent image, where the probes below do not look.
            graphics->DrawText(L"Window", 24, 2, 116, 30, L"DejaVu Sans", 14, YGS_TEXT_STYLE_BOLD, 0,
                               YGS_TEXT_ALIGN_CENTER, 0xFFFFFFFF);
            YDKPtr<YGSBitmapImage> white = test->Filled(20, 20, 0xFFFFFFFF);
            graphics->SetOpacity(128);
            graphics->DrawImage(white, 90, 50);
            graphics->SetOpacity(255);
            EXPECT_EQ(graphics->GetWidth(), static_cast<uint32_t>(kWidth));
            YGSBitmapImage* image = nullptr;
            EXPECT_FALSE(graphics->GetImage(&image));
            // Counted only once a graphics was made, so a failed creation shows up as the wait
            // running out.
            ++test->m_exposed;
        }
        if (cr != nullptr)
            cairo_destroy(cr);
        // TRUE ends the signal here, so GTK's default handler does not run after the drawing.
        return TRUE;
    }

    // The window's pixel at (x, y) as 0xRRGGBB.
    static uint32_t Probe(GdkPixbuf* shot, int x, int y)
    {
        // Rows may be padded and a pixel may take 3 or 4 bytes, so the offset uses the pixbuf's
        // own row stride and channel count.
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                          x * gdk_pixbuf_get_n_channels(shot);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }

    int m_exposed = 0;
};

TEST_F(WindowGraphicsTest, ExposeHandlerDrawsThroughAWindowGraphics)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "expose-event", G_CALLBACK(OnExpose), this);
    gtk_widget_show(window);
    // The expose handler runs inside gtk_main_iteration, so the wait has to pump events itself.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        while (gtk_events_pending())
            gtk_main_iteration();
        return m_exposed > 0;
    }));
    // Paints what is still pending and lets the X server catch up before the window is read back.
    gdk_window_process_all_updates();
    gdk_flush();

    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, window->window, nullptr, 0, 0, 0, 0, kWidth, kHeight);
    ASSERT_NE(shot, nullptr);
    gdk_pixbuf_save(shot, "window_graphics.png", "png", nullptr, nullptr);
    EXPECT_EQ(Probe(shot, 5, 5), 0x00FF00u) << "inside the clip";
    EXPECT_EQ(Probe(shot, 15, 40), 0x336699u) << "outside it";
    EXPECT_EQ(Probe(shot, 60, 40), 0xCC3300u) << "after the reset to the window's own clip";
    EXPECT_EQ(Probe(shot, kWidth - 1, kHeight - 1), 0xCC3300u);
    // Half white over the background (204, 51, 0).
    const uint32_t half = Probe(shot, 100, 60);
    // Opacity 128 of 255 is about 0.502: red 204 + 51 x 0.502 = 229.6, green 51 + 204 x 0.502 =
    // 153.4, blue 255 x 0.502 = 128. The margin of 1 allows for rounding.
    EXPECT_NEAR(int(half >> 16), 229, 1);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 153, 1);
    EXPECT_NEAR(int(half & 0xFF), 127, 1);
    // Counts pure white pixels in the text's box; the ground there is orange and the translucent
    // square starts lower, at y = 50, so white can come only from the glyphs.
    int lit = 0;
    for (int y = 2; y < 30; ++y)
        for (int x = 24; x < 116; ++x)
            lit += Probe(shot, x, y) == 0xFFFFFFu;
    EXPECT_GT(lit, 40) << "the text shows";
    g_object_unref(shot);

    // 96 over the screen's resolution, whatever the X server reports.
    YDKPtr<YGSGraphicsManager> manager = m_core->Get<YGSGraphicsManager>();
    // GDK gives -1 when no resolution is set, and a scale of 1 is expected then; 192 dots per inch
    // would give 0.5.
    const double dotsPerInch = gdk_screen_get_resolution(gdk_screen_get_default());
    EXPECT_FLOAT_EQ(manager->GetScreenScale(), dotsPerInch > 0 ? static_cast<float>(96.0 / dotsPerInch) : 1.0f);
    EXPECT_GT(manager->GetScreenScale(), 0.0f);
    gtk_widget_destroy(window);
}
// Pixels written straight into an off-screen the window graphics handed out
// reach the window, and a second filling of the same, reused off-screen
// shows, not a copy of the first the X server kept.
class CompatibleOffScreenTest : public WindowGraphicsTest
{
protected:
    // Offers the off-screen of the previous expose for reuse, fills it with m_colour by direct
    // writes and copies it onto a black window.
    static gboolean OnFill(GtkWidget* widget, GdkEventExpose*, gpointer data)
    {
        CompatibleOffScreenTest* test = static_cast<CompatibleOffScreenTest*>(data);
        cairo_t* cr = gdk_cairo_create(widget->window);
        YGS_GRAPHICS_INFO info{};
        info.size = sizeof(info);
        info.context = cr;
        info.drawable = GDK_DRAWABLE(widget->window);
        info.width = kWidth;
        info.height = kHeight;
        YDKPtr<YGSGraphics> graphics;
        if (test->m_factory->CreateGraphics(&info, &graphics))
        {
            YDKPtr<YGSOffScreenGraphics> screen;
            if (graphics->GetCompatibleOffScreen(kWidth / 2, kHeight, test->m_screen, &screen) && !screen.IsNull())
            {
                // Compared before m_screen is replaced, since afterwards the two would be equal
                // every time.
                test->m_reused = screen.Get() == test->m_screen.Get();
                test->m_screen = screen;
                uint32_t* pixels = reinterpret_cast<uint32_t*>(screen->GetPixelData());
                // Rows are stepped by the off-screen's own width, not by the width asked for.
                const size_t pitch = screen->GetWidth();
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth / 2; ++x)
                        pixels[y * pitch + x] = test->m_colour;
                screen->EndDraw();
                graphics->FillRectangle(0, 0, kWidth, kHeight, 0xFF000000);
                // Despite the name, the pixels go from the off-screen to the window graphics: the
                // 60 wide part lands at x = 10 to 69, read from (0, 0).
                screen->CopyFromGraphics(graphics, 10, 0, 10 + kWidth / 2, kHeight, 0, 0);
            }
            ++test->m_exposed;
        }
        cairo_destroy(cr);
        return TRUE;
    }

    uint32_t Shown(GtkWidget* window, int x, int y)
    {
        GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, window->window, nullptr, 0, 0, 0, 0, kWidth, kHeight);
        // 0xDEAD matches none of the colours expected here, so a failed grab fails the comparison
        // instead of crashing.
        const uint32_t pixel = shot == nullptr ? 0xDEADu : Probe(shot, x, y);
        if (shot != nullptr)
            g_object_unref(shot);
        return pixel;
    }

    // Kept between exposes so that the next one can hand it back for reuse.
    YDKPtr<YGSOffScreenGraphics> m_screen;
    uint32_t m_colour = 0xFF2050A0;
    bool m_reused = false;
};

TEST_F(CompatibleOffScreenTest, PixelsFilledInPlaceReachTheWindowEachTime)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "expose-event", G_CALLBACK(OnFill), this);
    gtk_widget_show(window);
    // Waits for the count and the pixel together: the handler may have run before its drawing
    // reaches the window. The mask drops alpha, which a probe does not carry.
    const auto painted = [&](int exposes, uint32_t colour) {
        return yoreltest::WaitFor([&] {
            while (gtk_events_pending())
                gtk_main_iteration();
            gdk_flush();
            return m_exposed >= exposes && Shown(window, 30, 40) == (colour & 0xFFFFFFu);
        });
    };
    ASSERT_TRUE(painted(1, m_colour));
    EXPECT_EQ(Shown(window, 5, 40), 0x000000u) << "left of the part";
    EXPECT_EQ(Shown(window, 10 + kWidth / 2 + 5, 40), 0x000000u) << "right of it";
    // The first wait may have seen several exposes, so the second counts from here. The new colour
    // is set before the window is invalidated, so the repaint uses it.
    const int before = m_exposed;
    m_colour = 0xFFE0C040;
    gdk_window_invalidate_rect(window->window, nullptr, FALSE);
    EXPECT_TRUE(painted(before + 1, m_colour)) << "the second filling";
    EXPECT_TRUE(m_reused);

    // An image graphics hands out a plain one, not the window's; nothing for
    // an empty size.
    YDKPtr<YGSGraphics> canvas;
    ASSERT_TRUE(m_factory->CreateBitmapImage(8, 8, &canvas));
    YDKPtr<YGSOffScreenGraphics> other;
    ASSERT_TRUE(canvas->GetCompatibleOffScreen(4, 4, m_screen, &other));
    // The window's off-screen was offered for reuse, and the image graphics must not return it.
    EXPECT_NE(other.Get(), m_screen.Get());
    YDKPtr<YGSOffScreenGraphics> none;
    EXPECT_FALSE(canvas->GetCompatibleOffScreen(0, 4, nullptr, &none));
    EXPECT_TRUE(none.IsNull());
    // Let go while the window still exists; the fixture would otherwise hold it past the window's
    // end.
    m_screen.Release();
    gtk_widget_destroy(window);
}
} // namespace
