// The capture device system's windows on the test's X server: a bus-host
// core of the test process with the window system, graphics and help
// plug-ins, the capture device system built in and added to it
// (windows_environment.cpp), boards of the packages below, and a person at
// the boards: a worker that taps them (as a protocol thread posts), types,
// presses buttons and looks at the screen while the dialog runs modally on
// the test (GTK) thread.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureReplay.h"
#include "LayoutTestSupport.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"

// After the headers above: Xlib's macros would rename what they declare.
#include <gdk/gdkx.h>
#undef None

namespace capturewindows
{
// Products of the packages the environment installs, all in inches, one pen
// each: two boards whose outline is their one surface (0, 0, 60, 40), so
// that they map nothing, aligned top left and bottom right; and a board
// whose outline (0, 0, 50, 25) is centred on that surface (its points move by
// (5, 7.5)), with a display picture of four coloured quarters.
constexpr uint32_t kTopLeftBoard = 0x21;
constexpr uint32_t kBottomRightBoard = 0x22;
constexpr uint32_t kPictureBoard = 0x23;
// The picture's quarters as 0xRRGGBB: top left, top right, bottom left,
// bottom right. None is red, the targets' colour.
constexpr uint32_t kQuarters[4] = {0x2040C0, 0x20A040, 0xE0C020, 0x8040A0};
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 50;

// The packages, written into the installation's devices folder.
bool WriteWindowPackages(const std::string& devicesFolder);

inline bool IsRed(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 70 && (rgb & 0xFF) < 70;
}
inline bool IsNear(uint32_t rgb, uint32_t expected, int tolerance = 24)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}
inline std::string Hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", rgb & 0xFFFFFF);
    return text;
}

// Any thread: the screen's pixel at a point of the window's client, 0xRRGGBB;
// 0xFF000000 when the window is not on the screen.
inline uint32_t ClientPixel(YWSWindow* window, float x, float y)
{
    YOSPOINT point = {x, y};
    uint32_t pixel = 0;
    if (window == nullptr || !g_oWindowSystem->ClientToScreen(window, &point) ||
        !g_oWindowSystem->CaptureScreenPixels(point.x, point.y, point.x + 1, point.y + 1, &pixel))
        return 0xFF000000;
    return pixel & 0xFFFFFF;
}

// From a worker: runs the function on the GTK thread (inside the dialog's
// loop) and waits for it.
inline void OnGtkThread(const std::function<void()>& function)
{
    struct Call
    {
        const std::function<void()>* function;
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    } call;
    call.function = &function;
    gdk_threads_add_idle(
        [](gpointer data) -> gboolean {
            Call* call = static_cast<Call*>(data);
            (*call->function)();
            std::lock_guard<std::mutex> guard(call->lock);
            call->done = true;
            call->ended.notify_all();
            return FALSE;
        },
        &call);
    std::unique_lock<std::mutex> guard(call.lock);
    call.ended.wait(guard, [&] { return call.done; });
}

// From a worker: the shown top-level of that title as a PNG under the build
// folder, read from the screen.
inline void SaveShot(const std::string& title, const std::string& name)
{
    int x = 0, y = 0, w = 0, h = 0;
    OnGtkThread([&] {
        GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(title));
        if (top == nullptr)
            return;
        GtkAllocation area;
        gtk_widget_get_allocation(top, &area);
        gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
        w = area.width;
        h = area.height;
    });
    ASSERT_GT(w, 0) << title << " is not shown";
    ASSERT_GT(h, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    ASSERT_TRUE(g_oWindowSystem->CaptureScreenPixels(float(x), float(y), float(x + w), float(y + h), pixels.data()));
    std::vector<guchar> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        rgb[3 * i] = static_cast<guchar>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<guchar>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<guchar>(pixels[i]);
    }
    GdkPixbuf* shot = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, w, h, w * 3, nullptr, nullptr);
    const std::string path = std::string(YWS_SCREENSHOT_DIR) + "/" + name;
    EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(shot);
}

// GTK thread: the dialog's top-level widget, given the X focus as a person's
// click on it would with a window manager.
inline GtkWidget* FocusTopLevel(const std::string& title)
{
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(title));
    if (top != nullptr)
    {
        XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), GDK_WINDOW_XID(gtk_widget_get_window(top)),
                       RevertToParent, CurrentTime);
        // Before keys typed through another connection reach the server.
        gdk_flush();
    }
    return top;
}

// GTK thread: a press of the dialog's button of that label, as a click.
inline bool PressButton(const std::string& title, const std::string& label)
{
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(title));
    GtkWidget* button = top != nullptr ? yoreltest::FindButton(top, label) : nullptr;
    if (button == nullptr || !gtk_widget_is_sensitive(button))
        return false;
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
}

inline YDKPtr<YWSWindow> ControlOf(YWSWindow* dialog, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (dialog != nullptr)
        dialog->GetControl(name, 1, &control);
    return control;
}

// Boards of the environment's capture device system, connected, each with
// an id of its own for the whole process; disconnected again after the test
// so that later dialogs do not count them.
class BoardTest : public ::testing::Test
{
protected:
    void TearDown() override { DisconnectAll(); }
    // The boards made so far leave (they are no candidates any more).
    void DisconnectAll()
    {
        for (YDKPtr<YCSDevice>& board : m_boards)
            while (board->IsConnected() && board->Disconnect())
            {
            }
        m_boards.clear();
        capturetest::Drain();
    }
    YDKPtr<YCSDevice> Board(uint32_t product)
    {
        static uint32_t s_next = 0x700;
        YDKPtr<YCSDevice> board;
        EXPECT_TRUE(g_pYCSDeviceFactory != nullptr && g_pYCSDeviceFactory->CreateDevice(product, ++s_next, 0, &board));
        if (board.IsNull())
            return board;
        EXPECT_TRUE(board->Connect(nullptr));
        m_boards.push_back(board);
        return board;
    }
    static std::vector<std::string> Tap(float x, float y)
    {
        char down[64], move[64], up[64];
        std::snprintf(down, sizeof(down), "down %.9g %.9g", x, y);
        std::snprintf(move, sizeof(move), "move %.9g %.9g", x, y);
        std::snprintf(up, sizeof(up), "up %.9g %.9g", x, y);
        return {down, move, up};
    }
    static std::string Lines(const std::vector<std::string>& records)
    {
        std::string text;
        for (const std::string& record : records)
            text += record + "\n";
        return text;
    }

    // Runs the dialog (`run`, on this thread, the GTK thread) while `person`
    // acts on a worker once the dialog is up (its window given). A dialog the
    // person leaves running is cancelled, so that no test blocks for good.
    template <class Window>
    uint32_t RunWithPerson(Window& window, const std::function<uint32_t()>& run,
                           const std::function<void(YWSWindow*)>& person)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            YDKPtr<YWSWindow> dialog;
            if (yoreltest::WaitFor([&] { return window.IsRunning(); }, std::chrono::seconds(60)))
                dialog = window.GetDialog();
            EXPECT_FALSE(dialog.IsNull()) << "the dialog did not come up";
            if (!dialog.IsNull())
            {
                person(dialog);
                if (!yoreltest::WaitFor([&] { return !window.IsRunning(); }, std::chrono::seconds(60)))
                {
                    ADD_FAILURE() << "the dialog still runs";
                    g_oWindowSystem->PostCommand(dialog, YWS_ID_CANCEL, 0);
                }
            }
            done = true;
        });
        const uint32_t result = run();
        // The worker's window calls are carried to this thread: pump.
        yoreltest::PumpUntil([&] { return done.load(); }, std::chrono::minutes(3));
        worker.join();
        return result;
    }

    std::vector<YDKPtr<YCSDevice>> m_boards;
};
} // namespace capturewindows
