/*
 * Builds a small undecorated GTK window with an animated image, a text and a pulsing bar, and
 * offers it to callers through free functions on an opaque pointer. A timer moves the animation on
 * every 100 ms while the window lives. YOSServeMainLoopUntil keeps events flowing in a nested main
 * loop until a deadline; YOSCancelProgressWait ends that wait early, which the waiting caller sees
 * as the answer false. Deadlines count on the clock of YOSProgressClockMs.
 */
#include "YOSGtkWindow.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Shared by every progress window: the frame shown last.
int s_nProgressFrame = 0;

// Frame n of the busy animation: seven dots on a circle, the n-th dark and
// the ones behind it fading.
Glib::RefPtr<Gdk::Pixbuf> DrawProgressFrame(int frame)
{
    const int size = YOS_PROGRESS_FRAME_SIZE;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, size, size);
    pixbuf->fill(0x00000000);
    guint8* pixels = pixbuf->get_pixels();
    const int stride = pixbuf->get_rowstride();
    const double centre = size / 2.0;
    // Orbit and radius add up to 0.44 of the size, less than the half-width of 0.5, so the dots do
    // not reach the frame's border.
    const double orbit = size * 0.34;
    const double radius = size * 0.1;
    for (int dot = 0; dot < YOS_PROGRESS_FRAME_COUNT; ++dot)
    {
        // The quarter turn subtracted puts dot 0 at the top; as y grows downwards, the dots run
        // clockwise.
        const double angle = 2 * M_PI * dot / YOS_PROGRESS_FRAME_COUNT - M_PI / 2;
        const double cx = centre + orbit * std::cos(angle);
        const double cy = centre + orbit * std::sin(angle);
        // The count is added before the remainder to keep it from going negative: with seven dots,
        // frame 1 and dot 3 give (1 - 3 + 7) % 7 = 5 steps behind.
        const int behind = (frame - dot + YOS_PROGRESS_FRAME_COUNT) % YOS_PROGRESS_FRAME_COUNT;
        const double strength = 1.0 - behind / static_cast<double>(YOS_PROGRESS_FRAME_COUNT);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // One pixel of soft edge.
                const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Full cover up to half a pixel inside the radius, none from half a pixel outside
                // it.
                const double cover = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
                if (cover <= 0)
                    continue;
                // Rows are addressed by the stride, which may be larger than four bytes times the
                // width.
                guint8* p = pixels + y * stride + x * 4;
                p[0] = 0x2E;
                p[1] = 0x5C;
                p[2] = 0x9A;
                // The larger alpha wins where dots overlap. The base of 0.15 keeps the faintest of
                // seven dots visible: strength 1/7 gives about 0.27 of full opacity.
                p[3] = static_cast<guint8>(std::max<double>(p[3], 255 * cover * (0.15 + 0.85 * strength)));
            }
    }
    return pixbuf;
}

const std::vector<Glib::RefPtr<Gdk::Pixbuf>>& ProgressFrames()
{
    // Drawn once, on first use; each window then copies only references to the frames.
    static const std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames = [] {
        std::vector<Glib::RefPtr<Gdk::Pixbuf>> drawn;
        for (int i = 0; i < YOS_PROGRESS_FRAME_COUNT; ++i)
            drawn.push_back(DrawProgressFrame(i));
        return drawn;
    }();
    return frames;
}

gboolean ProgressWaitOver(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}
} // namespace

class YOSGtkWindow : public Gtk::Window
{
public:
    YOSGtkWindow() : m_box(false, 10), m_column(false, 0)
    {
        set_decorated(false);
        set_position(Gtk::WIN_POS_CENTER);
        set_keep_above(true);
        set_border_width(10);
        m_frames = ProgressFrames();
        m_image.set(m_frames[0]);
        m_label.set_alignment(0, 0);
        m_bar.set_orientation(Gtk::PROGRESS_LEFT_TO_RIGHT);
        m_bar.set_pulse_step(0.05);
        m_bar.set_size_request(300, 16);
        m_bar.pulse();
        m_column.pack_start(m_label, false, false);
        m_column.pack_end(m_bar, true, true);
        m_box.pack_start(m_image, true, true);
        m_box.pack_end(m_column, true, true);
        add(m_box);
        show_all();
        // The timer holds a bare pointer to this window, so the destructor must remove it or _Tick
        // would run on a deleted object.
        m_nTimer = gdk_threads_add_timeout(100, &YOSGtkWindow::_Tick, this);
    }
    ~YOSGtkWindow() override
    {
        if (m_nTimer != 0)
            g_source_remove(m_nTimer);
        CancelWait();
    }

    Gtk::Label& Label() { return m_label; }

    bool ServeUntil(int64_t deadlineMs)
    {
        const int64_t left = deadlineMs - YOSProgressClockMs();
        if (left <= 0)
            return true;
        // Reset for each wait, since a window whose wait was cancelled can be served again.
        m_bCancelled = false;
        m_pWait = g_main_loop_new(nullptr, FALSE);
        const guint timer = g_timeout_add(static_cast<guint>(left), &ProgressWaitOver, m_pWait);
        // GDK's lock stays taken: it is recursive, and while the program's
        // main loop runs other threads hand their calls over rather than
        // take it.
        g_main_loop_run(m_pWait);
        // A timer that fired has removed itself by returning G_SOURCE_REMOVE; only a cancelled
        // wait leaves one behind, which would later quit a loop already released.
        if (m_bCancelled)
            g_source_remove(timer);
        g_main_loop_unref(m_pWait);
        m_pWait = nullptr;
        return !m_bCancelled;
    }
    void CancelWait()
    {
        // Without a wait this does nothing, so ShowProgress can call it every time.
        if (m_pWait == nullptr)
            return;
        // Only marks and quits the loop: ServeUntil, still on the stack, frees it once
        // g_main_loop_run returns.
        m_bCancelled = true;
        g_main_loop_quit(m_pWait);
    }

private:
    static gboolean _Tick(gpointer data)
    {
        YOSGtkWindow* self = static_cast<YOSGtkWindow*>(data);
        s_nProgressFrame = (s_nProgressFrame + 1) % YOS_PROGRESS_FRAME_COUNT;
        self->m_image.set(self->m_frames[s_nProgressFrame]);
        self->m_bar.pulse();
        return G_SOURCE_CONTINUE;
    }

    Gtk::HBox m_box;
    Gtk::VBox m_column;
    Gtk::Image m_image;
    Gtk::Label m_label;
    Gtk::ProgressBar m_bar;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> m_frames;
    guint m_nTimer = 0;
    GMainLoop* m_pWait = nullptr;
    bool m_bCancelled = false;
};

YOSGtkWindow* YOSCreateProgressWindow()
{
    // Without a display there is no window, and callers have to cope with null.
    if (gdk_display_get_default() == nullptr)
        return nullptr;
    // Done once per process; a host that set up only GTK's C side needs it.
    Gtk::Main::init_gtkmm_internals();
    return new YOSGtkWindow();
}

void YOSDestroyProgressWindow(YOSGtkWindow* window)
{
    delete window;
}

void YOSSetProgressWindowText(YOSGtkWindow* window, const std::string& text)
{
    if (window != nullptr)
        window->Label().set_text(text);
}

std::string YOSGetProgressWindowText(YOSGtkWindow* window)
{
    return window != nullptr ? std::string(window->Label().get_text()) : std::string();
}

bool YOSIsProgressWindowShown(YOSGtkWindow* window)
{
    return window != nullptr && window->get_visible();
}

bool YOSServeMainLoopUntil(YOSGtkWindow* window, int64_t deadlineMs)
{
    // No window counts as a wait that ran to its end.
    return window == nullptr || window->ServeUntil(deadlineMs);
}

void YOSCancelProgressWait(YOSGtkWindow* window)
{
    if (window != nullptr)
        window->CancelWait();
}

int64_t YOSProgressClockMs()
{
    // Microseconds to milliseconds. The clock is monotonic, so setting the system time neither
    // shortens nor stretches a wait.
    return g_get_monotonic_time() / 1000;
}
