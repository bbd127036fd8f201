// The desktop side of the window system: scroll-window creation, screen
// capture, points on the screen, which keys and buttons are held, and the
// show state and full screen of top-levels.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
// XESetError: an error hook for one connection.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkprivate.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YWSInjection.h"
#include "YWSKeys.h"
#include "YWSMonitors.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Screen captures through one shared-memory segment kept between captures:
// a single request for the whole rectangle and no copy over the socket.
// Serves only 32-bit 0x00RRGGBB pixels; other servers and visuals are left
// to the caller's fallback. One instance per connection, used by one thread
// at a time; X errors go to the connection's trap.
class ShmCapture
{
public:
    struct Trap
    {
        void (*push)(Display*);
        // Syncs; whether an error came since the push.
        bool (*pop)(Display*);
    };
    explicit ShmCapture(Trap trap) : m_trap(trap) {}

    uint32_t* Grab(Display* display, int x, int y, int w, int h)
    {
        if (display != m_pDisplay)
        {
            m_pDisplay = display;
            m_bBroken = display == nullptr || !XShmQueryExtension(display);
            m_capacity = 0;
        }
        if (m_bBroken)
            return nullptr;
        const int screen = DefaultScreen(display);
        XImage* image =
            XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                            ZPixmap, nullptr, &m_info, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (image == nullptr)
            return nullptr;
        const bool wordPixels = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && image->bits_per_pixel == 32 &&
                                image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                                image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                                image->bytes_per_line == w * 4;
        const size_t bytes = size_t(w) * size_t(h) * 4;
        bool got = false;
        if (!wordPixels)
            m_bBroken = true;
        else if (bytes <= m_capacity || _Reserve(bytes))
        {
            image->data = m_info.shmaddr;
            m_trap.push(display);
            got = XShmGetImage(display, DefaultRootWindow(display), image, x, y, AllPlanes) != 0;
            got = !m_trap.pop(display) && got;
        }
        // Frees the header only: the segment stays.
        image->data = nullptr;
        XDestroyImage(image);
        return got ? reinterpret_cast<uint32_t*>(m_info.shmaddr) : nullptr;
    }

private:
    bool _Reserve(size_t bytes)
    {
        if (m_capacity > 0)
        {
            XShmDetach(m_pDisplay, &m_info);
            XSync(m_pDisplay, False);
            shmdt(m_info.shmaddr);
            m_capacity = 0;
        }
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        bool attached = false;
        if (address != reinterpret_cast<void*>(-1))
        {
            m_info.shmid = id;
            m_info.shmaddr = static_cast<char*>(address);
            m_info.readOnly = False;
            // A server on another machine refuses the segment.
            m_trap.push(m_pDisplay);
            XShmAttach(m_pDisplay, &m_info);
            attached = !m_trap.pop(m_pDisplay);
            if (!attached)
                shmdt(address);
        }
        // Marked for removal now: it goes with the last detach, even when
        // this process dies.
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
        if (!attached)
        {
            m_bBroken = true;
            return false;
        }
        m_capacity = bytes;
        return true;
    }

    Trap m_trap;
    Display* m_pDisplay = nullptr;
    bool m_bBroken = false;
    XShmSegmentInfo m_info{};
    size_t m_capacity = 0;
};

void GdkTrapPush(Display*)
{
    gdk_error_trap_push();
}

bool GdkTrapPop(Display* display)
{
    XSync(display, False);
    return gdk_error_trap_pop() != 0;
}

// Per key code or button byte: bit 0 held by a sent (synthetic) press this
// process saw, which the server's key map does not show; bit 1 toggled; bit
// 2 held by any press seen.
constexpr uint8_t kDesktopSentHeld = 0x1;
constexpr uint8_t kDesktopToggled = 0x2;
constexpr uint8_t kDesktopSeenHeld = 0x4;
std::atomic<uint8_t> g_desktopKeys[256];

// The server's view for any thread: a display of our own behind a lock.
std::mutex g_desktopLock;
std::string g_desktopDisplayName;
Display* g_pDesktopDisplay = nullptr;
bool g_bDesktopDisplayTried = false;
// Key codes with the X key symbols that give them.
std::vector<std::pair<uint8_t, KeySym>> g_desktopKeySymbols;

void DesktopNote(uint8_t code, bool press, bool sent)
{
    if (code == 0)
        return;
    std::atomic<uint8_t>& flags = g_desktopKeys[code];
    uint8_t old = flags.load();
    uint8_t next = 0;
    do
    {
        next = old;
        if (press)
        {
            // Auto-repeat presses toggle nothing.
            if ((old & kDesktopSeenHeld) == 0)
                next ^= kDesktopToggled;
            next |= kDesktopSeenHeld;
            if (sent)
                next |= kDesktopSentHeld;
        }
        else
            next &= static_cast<uint8_t>(~(kDesktopSeenHeld | kDesktopSentHeld));
    } while (!flags.compare_exchange_weak(old, next));
}

// Sees every key and button event of the process before GTK hands it on.
void DesktopOnEvent(GdkEvent* event, gpointer)
{
    switch (event->type)
    {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        DesktopNote(YWSKeyCode(event->key.keyval), event->type == GDK_KEY_PRESS, event->key.send_event != 0);
        break;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        DesktopNote(YWSButtonByte(event->button.button), event->type == GDK_BUTTON_PRESS,
                    event->button.send_event != 0);
        break;
    default: break;
    }
    gtk_main_do_event(event);
}

// Errors of our own connection, under the lock: an error hook of the
// connection alone, so GDK's process-wide handler never sees them and no
// other thread's errors are caught.
int g_desktopXErrors = 0;

int DesktopOnXError(Display*, xError*, XExtCodes*, int*)
{
    ++g_desktopXErrors;
    return 1;
}

void DesktopTrapPush(Display*)
{
    g_desktopXErrors = 0;
}

bool DesktopTrapPop(Display* display)
{
    XSync(display, False);
    return g_desktopXErrors != 0;
}

// Under the lock: the display, opened once.
Display* DesktopDisplay()
{
    if (!g_bDesktopDisplayTried)
    {
        g_bDesktopDisplayTried = true;
        g_pDesktopDisplay = XOpenDisplay(g_desktopDisplayName.empty() ? nullptr : g_desktopDisplayName.c_str());
        if (g_pDesktopDisplay != nullptr)
        {
            if (XExtCodes* codes = XAddExtension(g_pDesktopDisplay))
                XESetError(g_pDesktopDisplay, codes->extension, DesktopOnXError);
            // Every symbol of the Latin-1 and function pages that has a code.
            for (KeySym symbol = 0x20; symbol <= 0xFFFF; ++symbol)
            {
                if (symbol == 0x7F)
                    symbol = 0xFF00;
                if (const uint8_t code = YWSKeyCode(static_cast<unsigned>(symbol)))
                    g_desktopKeySymbols.emplace_back(code, symbol);
            }
        }
    }
    return g_pDesktopDisplay;
}

// Under the lock: the display's root pixels of the rectangle (inside the
// screen) into rows of `stride` words, opaque. Shared memory first, else
// XGetImage.
bool DesktopGrab(Display* display, int x, int y, int w, int h, uint32_t* out, size_t stride)
{
    static ShmCapture shm(ShmCapture::Trap{DesktopTrapPush, DesktopTrapPop});
    if (const uint32_t* grabbed = shm.Grab(display, x, y, w, h))
    {
        for (int row = 0; row < h; ++row)
        {
            const uint32_t* p = grabbed + size_t(row) * size_t(w);
            uint32_t* q = out + size_t(row) * stride;
            for (int column = 0; column < w; ++column)
                q[column] = p[column] | 0xFF000000u;
        }
        return true;
    }
    DesktopTrapPush(display);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                  AllPlanes, ZPixmap);
    const bool failed = DesktopTrapPop(display);
    if (image == nullptr || failed)
    {
        if (image != nullptr)
            XDestroyImage(image);
        return false;
    }
    const bool words = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && image->bits_per_pixel == 32 &&
                       image->byte_order == LSBFirst && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF;
    // Bits of each mask, for visuals other than 8 bits a colour.
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
    };
    for (int row = 0; row < h; ++row)
    {
        uint32_t* q = out + size_t(row) * stride;
        if (words)
        {
            const uint32_t* p =
                reinterpret_cast<const uint32_t*>(image->data + size_t(row) * size_t(image->bytes_per_line));
            for (int column = 0; column < w; ++column)
                q[column] = p[column] | 0xFF000000u;
        }
        else
            for (int column = 0; column < w; ++column)
            {
                const unsigned long pixel = XGetPixel(image, column, row);
                q[column] = 0xFF000000u | (channel(pixel, image->red_mask) << 16) |
                            (channel(pixel, image->green_mask) << 8) | channel(pixel, image->blue_mask);
            }
    }
    XDestroyImage(image);
    return true;
}

// Whether the server has the key or button down.
bool DesktopServerHeld(uint32_t code)
{
    std::lock_guard<std::mutex> guard(g_desktopLock);
    Display* display = DesktopDisplay();
    if (display == nullptr)
        return false;
    if (code >= YWS_BUTTON_LEFT && code <= YWS_BUTTON_LAST)
    {
        Window root = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        const unsigned bit = code == YWS_BUTTON_LEFT     ? Button1Mask
                             : code == YWS_BUTTON_RIGHT  ? Button3Mask
                             : code == YWS_BUTTON_MIDDLE ? Button2Mask
                                                         : 0;
        return (mask & bit) != 0;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const auto& entry : g_desktopKeySymbols)
    {
        if (entry.first != code)
            continue;
        const KeyCode key = XKeysymToKeycode(display, entry.second);
        if (key != 0 && (keys[key / 8] & (1 << (key % 8))) != 0)
            return true;
    }
    return false;
}

// Whether a window manager looks after top-levels (EWMH states).
bool DesktopHasWindowManager(GtkWidget* window)
{
    return gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(window),
                                              gdk_atom_intern_static_string("_NET_WM_STATE")) != FALSE;
}

gboolean DesktopOnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->OnWindowState(event->changed_mask, event->new_window_state);
    return FALSE;
}

int DesktopPixels(float value)
{
    return static_cast<int>(std::lround(value));
}

// The size a top-level gets back after maximised or full screen: its whole
// GTK window's. The window's own record is its client's, which a menu bar,
// docks and a status bar make smaller.
void DesktopOuterSize(GtkWindow* top, float* width, float* height)
{
    gint w = 0;
    gint h = 0;
    gtk_window_get_size(top, &w, &h);
    if (w > 0 && h > 0)
    {
        *width = static_cast<float>(w);
        *height = static_cast<float>(h);
    }
}
} // namespace

namespace
{
bool g_bDesktopTracking = false;
} // namespace

void YWSTrackInput()
{
    if (g_bDesktopTracking || !YWSWindowSystemImpl::HasDisplay())
        return;
    g_bDesktopTracking = true;
    {
        std::lock_guard<std::mutex> guard(g_desktopLock);
        g_desktopDisplayName = gdk_display_get_name(gdk_display_get_default());
    }
    gdk_event_handler_set(DesktopOnEvent, nullptr, nullptr);
}

std::string YWSDesktopDisplayName()
{
    std::lock_guard<std::mutex> guard(g_desktopLock);
    return g_desktopDisplayName;
}

void YWSStopTrackingInput()
{
    // The handler must not outlive the module that holds it: GTK's own
    // again, installed as gtk_init installs it.
    if (g_bDesktopTracking)
        gdk_event_handler_set(reinterpret_cast<GdkEventFunc>(reinterpret_cast<void (*)()>(gtk_main_do_event)), nullptr,
                              nullptr);
    g_bDesktopTracking = false;
    std::lock_guard<std::mutex> guard(g_desktopLock);
    if (g_pDesktopDisplay != nullptr)
        XCloseDisplay(g_pDesktopDisplay);
    g_pDesktopDisplay = nullptr;
    g_bDesktopDisplayTried = false;
    g_desktopKeySymbols.clear();
}

YWSWindowImpl* YWSWindowSystemImpl::_CreateScrolling(uint32_t kind, const wchar_t* name, float x, float y, float width,
                                                     float height, uint32_t style, uint32_t flags, YWSWindow* parent)
{
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    return YWSOnGtkThread(L"CreateScrollWindow", [&]() -> YWSWindowImpl* {
        if (!HasDisplay() || owner == nullptr || owner->IsDead() || owner->GetClientWidget() == nullptr ||
            !(GTK_IS_FIXED(owner->GetClientWidget()) || GTK_IS_LAYOUT(owner->GetClientWidget())))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateScrollWindow: %ls",
                    !HasDisplay() ? L"no display" : L"no parent window that holds children");
            return nullptr;
        }
        const uint16_t id = m_ids.Allocate(YWSIdAllocator::kWindow);
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateScrollWindow: every id is in use");
            return nullptr;
        }
        YWSWindowImpl* window = new YWSWindowImpl(this, kind, id, name, style, flags, owner);
        window->Build(x, y, width, height);
        AddWindow(window);
        return window;
    });
}

YOSBOOL YWSWindowSystemImpl::CreateScrollWindow(const wchar_t* name, float x, float y, float width, float height,
                                                uint32_t style, uint32_t flags, YWSWindow* parent,
                                                YWSScrollWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = _CreateScrolling(YWS_KIND_SCROLL_WINDOW, name, x, y, width, height, style, flags, parent);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YWSWindowSystemImpl::CreateVirtualScrollWindow(const wchar_t* name, float x, float y, float width,
                                                       float height, uint32_t style, uint32_t flags,
                                                       YWSWindow* parent, YWSVirtualScrollWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = _CreateScrolling(YWS_KIND_VIRTUAL_SCROLL_WINDOW, name, x, y, width, height, style, flags, parent);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YWSWindowSystemImpl::CaptureScreen(float x, float y, float width, float height, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CaptureScreen", [&]() -> YOSBOOL {
        const int left = std::isfinite(x) ? DesktopPixels(x) : 0;
        const int top = std::isfinite(y) ? DesktopPixels(y) : 0;
        const int w = std::isfinite(width) ? DesktopPixels(width) : 0;
        const int h = std::isfinite(height) ? DesktopPixels(height) : 0;
        if (!HasDisplay() || w <= 0 || h <= 0 || g_oGraphicsFactory.IsNull() || w > 0x8000 || h > 0x8000)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CaptureScreen (%f, %f, %f, %f): %ls",
                    double(x), double(y), double(width), double(height),
                    !HasDisplay() ? L"no display" : g_oGraphicsFactory.IsNull() ? L"no graphics" : L"no such size");
            return 0;
        }
        GdkScreen* screen = gdk_screen_get_default();
        GdkRectangle desktop{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
        GdkRectangle wanted{left, top, w, h};
        GdkRectangle shown{};
        if (!gdk_rectangle_intersect(&desktop, &wanted, &shown))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this),
                    L"CaptureScreen (%d, %d, %d, %d): off the desktop", left, top, w, h);
            return 0;
        }
        gdk_flush();
        const bool whole = shown.width == w && shown.height == h;
        // What lies off the desktop stays transparent. The buffer is kept
        // between captures (GTK thread only): fresh pages for every capture
        // cost more than the copy.
        static std::vector<uint32_t> pixels;
        static ShmCapture shm(ShmCapture::Trap{GdkTrapPush, GdkTrapPop});
        uint32_t* grabbed = shm.Grab(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), shown.x, shown.y, shown.width,
                                     shown.height);
        if (grabbed != nullptr && whole)
        {
            // Opaque in place: the image is made straight from the segment.
            for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
                grabbed[i] |= 0xFF000000u;
            return g_oGraphicsFactory->CreateBitmapImageFromData(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                                 grabbed, out);
        }
        pixels.resize(size_t(w) * size_t(h));
        if (!whole)
            std::fill(pixels.begin(), pixels.end(), 0u);
        if (grabbed != nullptr)
            for (int row = 0; row < shown.height; ++row)
            {
                const uint32_t* p = grabbed + size_t(row) * size_t(shown.width);
                uint32_t* q = pixels.data() + size_t(shown.y - top + row) * size_t(w) + size_t(shown.x - left);
                for (int column = 0; column < shown.width; ++column)
                    q[column] = p[column] | 0xFF000000u;
            }
        else
        {
            // GDK reads the server in tiles through shared memory it keeps,
            // or over the socket.
            GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_screen_get_root_window(screen), nullptr,
                                                           shown.x, shown.y, 0, 0, shown.width, shown.height);
            if (shot == nullptr)
                return 0;
            const int channels = gdk_pixbuf_get_n_channels(shot);
            const int stride = gdk_pixbuf_get_rowstride(shot);
            const guchar* rows = gdk_pixbuf_get_pixels(shot);
            for (int row = 0; row < shown.height; ++row)
            {
                const guchar* p = rows + size_t(row) * size_t(stride);
                uint32_t* q = pixels.data() + size_t(shown.y - top + row) * size_t(w) + size_t(shown.x - left);
                for (int column = 0; column < shown.width; ++column, p += channels)
                    q[column] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
            }
            g_object_unref(shot);
        }
        return g_oGraphicsFactory->CreateBitmapImageFromData(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                             pixels.data(), out);
    });
}

bool YWSLayOutNow(GtkWidget* widget)
{
    // Until the resize idle runs, a child's GdkWindow and allocation still
    // hold its old place (its parent's corner before the first allocation).
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (top != nullptr && gtk_widget_is_toplevel(top) && GTK_IS_CONTAINER(top) && gtk_widget_get_visible(top) &&
        GTK_CONTAINER_RESIZE_PENDING(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // GTK's mark of a widget never allocated.
    return !(allocation.x == -1 && allocation.y == -1 && allocation.width == 1 && allocation.height == 1);
}

YOSBOOL YWSWindowSystemImpl::ClientToScreen(YWSWindow* window, YOSPOINT* point)
{
    YWSWindowImpl* impl = YWSWindowImpl::From(window);
    if (point == nullptr || impl == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"ClientToScreen: %ls",
                point == nullptr ? L"no point" : L"no window of this system");
        return 0;
    }
    return YWSOnGtkThread(L"ClientToScreen", [&]() -> YOSBOOL {
        GtkWidget* client = impl->IsDead() ? nullptr : impl->GetClientWidget();
        GdkWindow* gdkWindow = client != nullptr ? gtk_widget_get_window(client) : nullptr;
        if (gdkWindow == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"ClientToScreen: window %u is not shown",
                    static_cast<unsigned>(impl->GetId()));
            return 0;
        }
        if (!YWSLayOutNow(client))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"ClientToScreen: window %u is not placed yet",
                    static_cast<unsigned>(impl->GetId()));
            return 0;
        }
        gint originX = 0;
        gint originY = 0;
        gdk_window_get_origin(gdkWindow, &originX, &originY);
        // A client without a window of its own sits in its parent's.
        if (!gtk_widget_get_has_window(client))
        {
            GtkAllocation allocation;
            gtk_widget_get_allocation(client, &allocation);
            originX += allocation.x;
            originY += allocation.y;
        }
        point->x = static_cast<float>(point->x - impl->ContentOffsetX() + originX);
        point->y = static_cast<float>(point->y - impl->ContentOffsetY() + originY);
        return 1;
    });
}

uint32_t YWSWindowSystemImpl::IsKeyDown(uint32_t code)
{
    if (code == 0 || code > 0xFF)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"IsKeyDown: no key %u", code);
        return 0;
    }
    const uint8_t flags = g_desktopKeys[code].load();
    uint32_t bits = (flags & kDesktopToggled) != 0 ? YWS_KEY_TOGGLED : 0;
    if ((flags & kDesktopSentHeld) != 0 || DesktopServerHeld(code))
        bits |= YWS_KEY_HELD;
    return bits;
}

uint32_t YWSWindowSystemImpl::GetButtonState()
{
    uint32_t bits = 0;
    for (uint32_t button = YWS_BUTTON_LEFT; button <= YWS_BUTTON_LAST; ++button)
        if ((IsKeyDown(button) & YWS_KEY_HELD) != 0)
            bits |= 1u << (button - YWS_BUTTON_LEFT);
    return bits;
}

YOSBOOL YWSWindowSystemImpl::GetPointerPosition(float* x, float* y)
{
    return YWSOnGtkThread(L"GetPointerPosition", [&]() -> YOSBOOL {
        GdkDisplay* display = HasDisplay() ? gdk_display_get_default() : nullptr;
        if (display == nullptr)
            return 0;
        gint px = 0;
        gint py = 0;
        gdk_display_get_pointer(display, nullptr, &px, &py, nullptr);
        if (x != nullptr)
            *x = static_cast<float>(px);
        if (y != nullptr)
            *y = static_cast<float>(py);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetShowState()
{
    return YWSOnGtkThread(L"GetShowState", [&]() -> uint32_t {
        if (!_Usable(L"GetShowState") || !GTK_IS_WINDOW(m_pOuter))
            return YWS_SHOW_NORMAL;
        if (m_nShowState != YWS_SHOW_NORMAL)
            return m_nShowState;
        GdkWindow* window = gtk_widget_get_window(m_pOuter);
        const GdkWindowState state = window != nullptr ? gdk_window_get_state(window) : GdkWindowState(0);
        return (state & GDK_WINDOW_STATE_ICONIFIED) != 0   ? YWS_SHOW_MINIMIZED
               : (state & GDK_WINDOW_STATE_MAXIMIZED) != 0 ? YWS_SHOW_MAXIMIZED
                                                           : YWS_SHOW_NORMAL;
    });
}

void YWSWindowImpl::OnWindowState(unsigned changed, unsigned state)
{
    // The window manager (or the user through it) gave the window back.
    if ((changed & GDK_WINDOW_STATE_ICONIFIED) != 0 && (state & GDK_WINDOW_STATE_ICONIFIED) == 0 &&
        m_nShowState == YWS_SHOW_MINIMIZED)
        m_nShowState = YWS_SHOW_NORMAL;
    if ((changed & GDK_WINDOW_STATE_MAXIMIZED) != 0 && (state & GDK_WINDOW_STATE_MAXIMIZED) == 0 &&
        m_nShowState == YWS_SHOW_MAXIMIZED)
        m_nShowState = YWS_SHOW_NORMAL;
}

YOSBOOL YWSWindowImpl::Minimize()
{
    return SetShowState(YWS_SHOW_MINIMIZED);
}

YOSBOOL YWSWindowImpl::SetShowState(uint32_t state)
{
    return YWSOnGtkThread(L"SetShowState", [&]() -> YOSBOOL {
        if (!_Usable(L"SetShowState"))
            return 0;
        if (!GTK_IS_WINDOW(m_pOuter) || state > YWS_SHOW_RESTORE)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetShowState (%u) on window %u: %ls", state,
                    static_cast<unsigned>(m_nId), GTK_IS_WINDOW(m_pOuter) ? L"no such state" : L"not a top-level");
            return 0;
        }
        GtkWindow* top = GTK_WINDOW(m_pOuter);
        if (g_object_get_data(G_OBJECT(top), "yws-window-state") == nullptr)
        {
            g_object_set_data(G_OBJECT(top), "yws-window-state", this);
            g_signal_connect(top, "window-state-event", G_CALLBACK(DesktopOnWindowState), this);
        }
        const bool managed = DesktopHasWindowManager(m_pOuter);
        GdkWindow* window = gtk_widget_get_window(m_pOuter);
        // Back to normal first: the state, the mapping and the rectangle of before.
        if (m_nShowState == YWS_SHOW_MINIMIZED && state != YWS_SHOW_MINIMIZED)
        {
            gtk_window_deiconify(top);
            if (window != nullptr && gtk_widget_get_visible(m_pOuter))
                gdk_window_show(window);
        }
        if (m_nShowState == YWS_SHOW_MAXIMIZED && state != YWS_SHOW_MAXIMIZED)
        {
            gtk_window_unmaximize(top);
            if (!managed && m_bBoundsSaved && !m_bFullScreen)
            {
                gtk_window_move(top, DesktopPixels(m_fSavedX), DesktopPixels(m_fSavedY));
                gtk_window_resize(top, std::max(1, DesktopPixels(m_fSavedWidth)),
                                  std::max(1, DesktopPixels(m_fSavedHeight)));
                m_bBoundsSaved = false;
            }
        }
        if (state == YWS_SHOW_NORMAL || state == YWS_SHOW_RESTORE)
        {
            const bool changed = m_nShowState != YWS_SHOW_NORMAL;
            m_nShowState = YWS_SHOW_NORMAL;
            if (changed)
                Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SHOW_STATE_CHANGED);
            return 1;
        }
        if (state == m_nShowState)
            return 1;
        if (state == YWS_SHOW_MINIMIZED)
        {
            gtk_window_iconify(top);
            // Without a manager nobody unmaps it: we do, and keep the state.
            if (!managed && window != nullptr)
                gdk_window_hide(window);
        }
        else
        {
            if (!managed && !m_bFullScreen)
            {
                m_fSavedX = m_fX;
                m_fSavedY = m_fY;
                m_fSavedWidth = m_fWidth;
                m_fSavedHeight = m_fHeight;
                DesktopOuterSize(top, &m_fSavedWidth, &m_fSavedHeight);
                m_bBoundsSaved = true;
                GdkScreen* screen = gtk_widget_get_screen(m_pOuter);
                const int monitor = window != nullptr ? YWSMonitorAtWindow(screen, window) : 0;
                YOSRECT area{};
                m_pSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, static_cast<uint32_t>(monitor), &area);
                gtk_window_move(top, DesktopPixels(area.left), DesktopPixels(area.top));
                gtk_window_resize(top, std::max(1, DesktopPixels(area.right - area.left)),
                                  std::max(1, DesktopPixels(area.bottom - area.top)));
            }
            gtk_window_maximize(top);
        }
        m_nShowState = state;
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SHOW_STATE_CHANGED);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetFullScreen(YOSBOOL on, uint32_t selector)
{
    return YWSOnGtkThread(L"SetFullScreen", [&]() -> YOSBOOL {
        if (!_Usable(L"SetFullScreen"))
            return 0;
        if (!GTK_IS_WINDOW(m_pOuter))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetFullScreen on window %u: not a top-level",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        GtkWindow* top = GTK_WINDOW(m_pOuter);
        if (on == 0)
        {
            if (!m_bFullScreen)
                return 1;
            m_bFullScreen = false;
            gtk_window_unfullscreen(top);
            if (gtk_widget_get_visible(m_pOuter))
                gtk_window_set_decorated(top, m_bWasDecorated ? TRUE : FALSE);
            else
                m_bRedecorate = m_bWasDecorated;
            gtk_window_move(top, DesktopPixels(m_fSavedX), DesktopPixels(m_fSavedY));
            gtk_window_resize(top, std::max(1, DesktopPixels(m_fSavedWidth)), std::max(1, DesktopPixels(m_fSavedHeight)));
            m_bBoundsSaved = false;
            // A hidden window hears of its new bounds only when it shows: they
            // are the ones to keep should it go full screen again before that,
            // and its next layout is news whatever size it gives.
            if (!gtk_widget_get_visible(m_pOuter))
            {
                m_fX = m_fSavedX;
                m_fY = m_fSavedY;
                m_fWidth = m_fSavedWidth;
                m_fHeight = m_fSavedHeight;
                m_nAllocatedWidth = -1;
                m_nAllocatedHeight = -1;
            }
            return 1;
        }
        GdkScreen* screen = gtk_widget_get_screen(m_pOuter);
        const int monitors = YWSMonitorCount(screen);
        GdkRectangle area{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
        bool oneMonitor = true;
        if (selector == YWS_AREA_ALL_SCREENS)
            oneMonitor = monitors <= 1;
        else if (selector == YWS_AREA_WINDOW_MONITOR)
        {
            GdkWindow* window = gtk_widget_get_window(m_pOuter);
            YWSMonitorGeometry(screen,
                               window != nullptr ? YWSMonitorAtWindow(screen, window)
                                                 : YWSMonitorAtPoint(screen, DesktopPixels(m_fX), DesktopPixels(m_fY)),
                               &area);
        }
        else if (selector < static_cast<uint32_t>(monitors))
            YWSMonitorGeometry(screen, static_cast<int>(selector), &area);
        else
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetFullScreen on window %u: no monitor 0x%X",
                    static_cast<unsigned>(m_nId), selector);
            return 0;
        }
        if (!m_bFullScreen)
        {
            // A maximised window keeps the rectangle it had before that.
            if (!m_bBoundsSaved)
            {
                m_fSavedX = m_fX;
                m_fSavedY = m_fY;
                m_fSavedWidth = m_fWidth;
                m_fSavedHeight = m_fHeight;
                DesktopOuterSize(top, &m_fSavedWidth, &m_fSavedHeight);
            }
            m_bBoundsSaved = true;
            m_bWasDecorated = m_bRedecorate || gtk_window_get_decorated(top) != FALSE;
        }
        m_bFullScreen = true;
        m_bRedecorate = false;
        gtk_window_set_decorated(top, FALSE);
        gtk_window_move(top, area.x, area.y);
        gtk_window_resize(top, area.width, area.height);
        // Shown again at a size its X window still has, it hears of no
        // change: its bounds are the area from now.
        if (!gtk_widget_get_visible(m_pOuter))
        {
            m_fX = static_cast<float>(area.x);
            m_fY = static_cast<float>(area.y);
            m_fWidth = static_cast<float>(area.width);
            m_fHeight = static_cast<float>(area.height);
            m_nAllocatedWidth = -1;
            m_nAllocatedHeight = -1;
        }
        // A manager's full screen covers one monitor: over several the
        // undecorated window's own rectangle does.
        if (oneMonitor)
            gtk_window_fullscreen(top);
        else
            gtk_window_unfullscreen(top);
        return 1;
    });
}

void YWSWindowImpl::_Redecorate()
{
    if (!m_bRedecorate)
        return;
    m_bRedecorate = false;
    gtk_window_set_decorated(GTK_WINDOW(m_pOuter), TRUE);
}

YOSBOOL YWSWindowImpl::IsFullScreen()
{
    return YWSOnGtkThread(L"IsFullScreen", [&]() -> YOSBOOL { return _Usable(L"IsFullScreen") && m_bFullScreen ? 1 : 0; });
}

YOSBOOL YWSWindowSystemImpl::CaptureScreenPixels(float left, float top, float right, float bottom, uint32_t* pixels)
{
    if (pixels == nullptr || !HasDisplay() || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return 0;
    // The buffer's size is the caller's: the differences truncated.
    const float width = right - left, height = bottom - top;
    if (!(width >= 1 && height >= 1 && width <= 0x8000 && height <= 0x8000))
        return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int x = DesktopPixels(left), y = DesktopPixels(top);
    std::lock_guard<std::mutex> guard(g_desktopLock);
    Display* display = DesktopDisplay();
    if (display == nullptr)
        return 0;
    const int screen = DefaultScreen(display);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, DisplayWidth(display, screen)), y1 = std::min(y + h, DisplayHeight(display, screen));
    if (x0 >= x1 || y0 >= y1)
        return 0;
    const size_t stride = size_t(w);
    if (x1 - x0 != w || y1 - y0 != h)
        std::fill(pixels, pixels + stride * size_t(h), 0u);
    return DesktopGrab(display, x0, y0, x1 - x0, y1 - y0, pixels + size_t(y0 - y) * stride + size_t(x0 - x), stride)
               ? 1
               : 0;
}

namespace
{
// Typing: whole calls one after another, so two callers' characters never
// mix; the desktop lock only around the X requests.
std::mutex g_typingLock;
// Under the desktop lock: key codes without symbols, found once, and the
// symbol each holds for the present call (NoSymbol: free).
std::vector<std::pair<KeyCode, KeySym>> g_typingSpares;
bool g_bTypingReady = false;
bool g_bTypingXTest = false;
// How long a remapped code keeps its symbol after its last press: clients
// look a key event's symbol up when they read the event, and may first
// fetch the keymap then.
constexpr std::chrono::milliseconds kSpareSettle(250);
constexpr size_t kMostSpares = 8;

// The key symbol for a character, or NoSymbol for a dropped one.
KeySym TypingSymbol(wchar_t character)
{
    const uint32_t c = static_cast<uint32_t>(character);
    switch (c)
    {
    case '\n': return XK_Return;
    case '\t': return XK_Tab;
    case '\b': return XK_BackSpace;
    default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF || c == 0xFFFE ||
        c == 0xFFFF)
        return NoSymbol;
    if (c < 0x100)
        return static_cast<KeySym>(c);
    return static_cast<KeySym>(0x01000000u | c);
}

// Under the desktop lock: XTest and the spare codes, looked up once.
bool TypingReady(Display* display)
{
    if (g_bTypingReady)
        return g_bTypingXTest;
    g_bTypingReady = true;
    int event = 0, error = 0, major = 0, minor = 0;
    g_bTypingXTest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (map == nullptr)
        return g_bTypingXTest;
    // From the top: the low codes are the keyboard's own keys.
    for (int code = high; code >= low && g_typingSpares.size() < kMostSpares; --code)
    {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (empty)
            g_typingSpares.emplace_back(static_cast<KeyCode>(code), NoSymbol);
    }
    XFree(map);
    return g_bTypingXTest;
}

void SetSpareSymbol(Display* display, KeyCode code, KeySym symbol)
{
    KeySym symbols[2] = {symbol, symbol};
    XChangeKeyboardMapping(display, code, 2, symbols, 1);
    XSync(display, False);
}

// Under the desktop lock: every spare back to no symbol.
void RestoreSpares(Display* display)
{
    for (auto& spare : g_typingSpares)
        if (spare.second != NoSymbol)
        {
            SetSpareSymbol(display, spare.first, NoSymbol);
            spare.second = NoSymbol;
        }
}

bool SparesInUse()
{
    return std::any_of(g_typingSpares.begin(), g_typingSpares.end(),
                       [](const std::pair<KeyCode, KeySym>& spare) { return spare.second != NoSymbol; });
}

// Under the desktop lock: presses and releases the symbol's key, with Shift
// when its second level gives it; false when it needs a spare and none is
// free (the caller restores them and tries again).
bool TypeSymbol(Display* display, KeySym symbol)
{
    KeyCode code = XKeysymToKeycode(display, symbol);
    bool shift = false;
    if (code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != symbol)
    {
        shift = XkbKeycodeToKeysym(display, code, 0, 1) == symbol;
        if (!shift)
            code = 0;
    }
    if (code == 0)
    {
        auto spare = std::find_if(g_typingSpares.begin(), g_typingSpares.end(),
                                  [&](const std::pair<KeyCode, KeySym>& s) { return s.second == symbol; });
        if (spare == g_typingSpares.end())
            spare = std::find_if(g_typingSpares.begin(), g_typingSpares.end(),
                                 [](const std::pair<KeyCode, KeySym>& s) { return s.second == NoSymbol; });
        if (spare == g_typingSpares.end())
            return false;
        if (spare->second != symbol)
        {
            SetSpareSymbol(display, spare->first, symbol);
            spare->second = symbol;
        }
        code = spare->first;
    }
    const KeyCode shiftCode = shift ? XKeysymToKeycode(display, XK_Shift_L) : 0;
    if (shiftCode != 0)
        XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shiftCode != 0)
        XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    return true;
}
} // namespace

YOSBOOL YWSWindowSystemImpl::TypeText(const wchar_t* text, uint32_t)
{
    if (text == nullptr || !HasDisplay())
        return 0;
    std::lock_guard<std::mutex> typing(g_typingLock);
    std::unique_lock<std::mutex> guard(g_desktopLock);
    Display* display = DesktopDisplay();
    if (display == nullptr || !TypingReady(display))
    {
        guard.unlock();
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"TypeText: no X server with XTest");
        return 0;
    }
    // Leaves the spares mapped long enough for the clients to read the
    // presses, with the desktop lock free meanwhile.
    auto settle = [&]() {
        XSync(display, False);
        guard.unlock();
        std::this_thread::sleep_for(kSpareSettle);
        guard.lock();
        RestoreSpares(display);
    };
    bool typedAll = true;
    for (const wchar_t* p = text; *p != 0; ++p)
    {
        const KeySym symbol = TypingSymbol(*p);
        if (symbol == NoSymbol)
            continue;
        if (TypeSymbol(display, symbol))
            continue;
        if (!SparesInUse())
        {
            typedAll = false;
            continue;
        }
        settle();
        typedAll = TypeSymbol(display, symbol) && typedAll;
    }
    if (SparesInUse())
        settle();
    else
        XSync(display, False);
    guard.unlock();
    if (!typedAll)
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"TypeText: no spare key code for a character");
    return 1;
}
