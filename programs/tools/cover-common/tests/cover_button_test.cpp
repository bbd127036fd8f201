// The cover windows' picture button on the X server, driven through XTest as
// a person's pointer would: which picture it paints through a press, a drag
// off it and the release, and that such a release is no click.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "YPTGtkButton.h"

// After every gtkmm header: Xlib's macros clash with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace
{
Glib::RefPtr<Gdk::Pixbuf> Solid(guint32 rgba, bool alpha)
{
    Glib::RefPtr<Gdk::Pixbuf> image = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, 40, 30);
    image->fill(rgba);
    return image;
}

// Runs the main loop until the condition holds or a generous deadline passes.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class CoverButton : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static Gtk::Main* kit = nullptr;
        if (kit == nullptr && gtk_init_check(nullptr, nullptr))
            kit = new Gtk::Main(nullptr, nullptr);
    }
    void SetUp() override
    {
        ASSERT_NE(gdk_display_get_default(), nullptr) << "no X server";
        m_display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_display, &event, &error, &major, &minor));
    }
    void Pointer(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    Display* m_display = nullptr;
};

TEST_F(CoverButton, DraggedOffWhileHeldShowsPressedThenNormalAndDoesNotClick)
{
    Gtk::Window window;
    YPTGtkButton button(Solid(0x202020FF, false), Solid(0xC02020FF, true), Solid(0x20C020FF, true));
    int clicks = 0;
    int leaves = 0;
    button.signal_clicked().connect([&clicks] { ++clicks; });
    button.signal_leave().connect([&leaves] { ++leaves; });
    window.add(button);
    window.move(100, 100);
    window.show_all();
    ASSERT_TRUE(PumpUntil([&] { return button.get_window() && button.get_window()->is_viewable(); }));
    int x = 0, y = 0;
    window.get_window()->get_origin(x, y);
    const Gtk::Allocation at = button.get_allocation();
    EXPECT_EQ(at.get_width(), 40);
    EXPECT_EQ(at.get_height(), 30);
    const int cx = x + at.get_x() + 20;
    const int cy = y + at.get_y() + 15;

    Pointer(cx, cy);
    ASSERT_TRUE(PumpUntil([&] { return button.GetPicture() == YPTGtkButton::PICTURE_HOVER; }));
    Button(true);
    ASSERT_TRUE(PumpUntil([&] { return button.GetPicture() == YPTGtkButton::PICTURE_PRESSED; }));
    Pointer(cx + 300, cy + 300);
    // Off the button while held: still the pressed picture.
    ASSERT_TRUE(PumpUntil([&] { return leaves == 1; }));
    EXPECT_EQ(button.GetPicture(), YPTGtkButton::PICTURE_PRESSED);
    // The pressed picture (red) as it shows on the screen.
    XSync(m_display, False);
    ::mkdir(COVER_SCREENSHOT_DIR, 0755);
    EXPECT_EQ(std::system("import -window root " COVER_SCREENSHOT_DIR "/cover_button_pressed.png"), 0);
    Button(false);
    ASSERT_TRUE(PumpUntil([&] { return button.GetPicture() == YPTGtkButton::PICTURE_NORMAL; }));
    EXPECT_EQ(clicks, 0);

    // A whole click on it does click, and leaves the hover picture.
    Pointer(cx, cy);
    ASSERT_TRUE(PumpUntil([&] { return button.GetPicture() == YPTGtkButton::PICTURE_HOVER; }));
    Button(true);
    ASSERT_TRUE(PumpUntil([&] { return button.GetPicture() == YPTGtkButton::PICTURE_PRESSED; }));
    Button(false);
    ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
    EXPECT_EQ(button.GetPicture(), YPTGtkButton::PICTURE_HOVER);
    Pointer(0, 0);
}
} // namespace
