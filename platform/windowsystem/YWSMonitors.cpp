/*
 * Tells which monitors a screen has and which one holds a point, a window or the pointer, using
 * the rectangles of YOREL_MONITORS or, without a valid list, GDK's own. SplitMonitors makes that
 * choice for the geometry functions, and its empty result means GDK. The window system's active
 * monitor builds on them. GDK's screen signals lead to PostScreenChanged, which posts to the
 * source that GetEventSource creates on first demand, until _ReleaseScreenSource disconnects them.
 * The X pointer settings are read and written here too.
 */
#include "YWSMonitors.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

#include <cstdlib>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YWSMonitorList.h"
#include "YWSThreadRule.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// The last list read, with the inputs it depends on. The sizes start at -1, which no screen has,
// so the first lookup can't match even when the variable is unset.
struct MonitorSplit
{
    std::string value; // the environment value it was read from
    int width = -1;    // the screen size it was checked against
    int height = -1;
    std::vector<GdkRectangle> monitors; // empty: GDK's
};

// One cache for the process, without a lock: its users must stay on one thread. References to its
// vector stay valid, but a later lookup may change the contents.
MonitorSplit& Split()
{
    static MonitorSplit split;
    return split;
}

// The split in force for the screen, read again when the value or the
// screen's size changed.
const std::vector<GdkRectangle>& SplitMonitors(GdkScreen* screen)
{
    MonitorSplit& split = Split();
    const char* env = std::getenv("YOREL_MONITORS");
    const std::string value = env != nullptr ? env : "";
    const int width = gdk_screen_get_width(screen);
    const int height = gdk_screen_get_height(screen);
    if (value == split.value && width == split.width && height == split.height)
        return split.monitors;
    // The key is stored before parsing, so a bad value is logged once per value and screen size,
    // not on every lookup.
    split.value = value;
    split.width = width;
    split.height = height;
    split.monitors.clear();
    std::vector<YWS_MONITOR_BOX> boxes;
    if (!value.empty() && YWSParseMonitorList(value, width, height, &boxes))
        for (const YWS_MONITOR_BOX& box : boxes)
            split.monitors.push_back(GdkRectangle{box.x, box.y, box.width, box.height});
    else if (!value.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"YOREL_MONITORS \"%s\" is no list of monitors within the %d x %d screen; "
                                        L"it is ignored",
                value.c_str(), width, height);
    }
    return split.monitors;
}

// Distance to the nearest pixel of the rectangle, 0 inside it. The last column is x + width - 1:
// for x 0 and width 100, a point at 120 in the same rows is 21 away, giving 441. The products are
// long long so that far points don't overflow.
long long DistanceSquared(const GdkRectangle& r, int x, int y)
{
    const long long dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width - 1) : 0);
    const long long dy = y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height - 1) : 0);
    return dx * dx + dy * dy;
}
} // namespace

int YWSMonitorCount(GdkScreen* screen)
{
    const std::vector<GdkRectangle>& split = SplitMonitors(screen);
    return split.empty() ? gdk_screen_get_n_monitors(screen) : static_cast<int>(split.size());
}

// An index out of range gives the whole screen instead of an error, so `out` is filled in either
// case.
void YWSMonitorGeometry(GdkScreen* screen, int monitor, GdkRectangle* out)
{
    const std::vector<GdkRectangle>& split = SplitMonitors(screen);
    *out = GdkRectangle{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
    if (monitor < 0 || monitor >= YWSMonitorCount(screen))
        return;
    if (split.empty())
        gdk_screen_get_monitor_geometry(screen, monitor, out);
    else
        *out = split[static_cast<size_t>(monitor)];
}

// In a split, the first rectangle listed is the primary one.
int YWSPrimaryMonitor(GdkScreen* screen)
{
    return SplitMonitors(screen).empty() ? gdk_screen_get_primary_monitor(screen) : 0;
}

int YWSMonitorAtPoint(GdkScreen* screen, int x, int y)
{
    const std::vector<GdkRectangle>& split = SplitMonitors(screen);
    if (split.empty())
        return gdk_screen_get_monitor_at_point(screen, x, y);
    int best = 0;
    long long nearest = -1;
    for (size_t i = 0; i < split.size(); ++i)
    {
        const long long distance = DistanceSquared(split[i], x, y);
        // A negative `nearest` means none measured yet. The strict < lets the earlier rectangle
        // win a tie, for instance where two overlap.
        if (nearest < 0 || distance < nearest)
        {
            nearest = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Picks the rectangle that shares the largest area with the window. A window from 900 to 1200 over
// monitors split at 1000 shares 100 and 200 columns, so the second wins.
int YWSMonitorAtWindow(GdkScreen* screen, GdkWindow* window)
{
    const std::vector<GdkRectangle>& split = SplitMonitors(screen);
    if (split.empty())
        return gdk_screen_get_monitor_at_window(screen, window);
    GdkRectangle frame{0, 0, 1, 1};
    // The origin is in root coordinates, as the rectangles are; the window's own position would be
    // relative to its parent.
    gdk_window_get_origin(window, &frame.x, &frame.y);
    frame.width = gdk_window_get_width(window);
    frame.height = gdk_window_get_height(window);
    int best = -1;
    long long largest = 0;
    for (size_t i = 0; i < split.size(); ++i)
    {
        GdkRectangle both{};
        if (!gdk_rectangle_intersect(&frame, &split[i], &both))
            continue;
        const long long area = static_cast<long long>(both.width) * both.height;
        if (area > largest)
        {
            largest = area;
            best = static_cast<int>(i);
        }
    }
    // A window outside all rectangles goes to the one nearest its centre.
    return best >= 0 ? best : YWSMonitorAtPoint(screen, frame.x + frame.width / 2, frame.y + frame.height / 2);
}

int YWSPointerMonitor(GdkScreen* screen)
{
    gint x = 0;
    gint y = 0;
    gdk_display_get_pointer(gdk_screen_get_display(screen), nullptr, &x, &y, nullptr);
    return YWSMonitorAtPoint(screen, x, y);
}

// ---------------------------------------------------------------------------
// The active monitor and the window system's event source

YOSBOOL YWSWindowSystemImpl::SetActiveMonitor(int32_t index)
{
    // Clearing the choice must come before the range check, which would otherwise have to accept
    // the "none" value.
    if (index == YWS_MONITOR_NONE)
    {
        m_nActiveMonitor.store(YWS_MONITOR_NONE);
        return 1;
    }
    if (index < 0 || static_cast<uint32_t>(index) >= GetMonitorCount())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"SetActiveMonitor: no monitor %d",
                static_cast<int>(index));
        return 0;
    }
    m_nActiveMonitor.store(index);
    return 1;
}

int32_t YWSWindowSystemImpl::GetActiveMonitor()
{
    const int32_t active = m_nActiveMonitor.load();
    if (active != YWS_MONITOR_NONE)
        return active;
    return static_cast<int32_t>(GetCurrentMonitor());
}

// Checks the stored index against the screen at each use: with index 1 set and one monitor left,
// the pointer's monitor is taken. The stored value is kept, so the choice applies again once that
// monitor is back.
int YWSWindowSystemImpl::_ActiveMonitor(GdkScreen* screen)
{
    const int32_t active = m_nActiveMonitor.load();
    // The monitors may have gone since it was set.
    if (active != YWS_MONITOR_NONE && active < YWSMonitorCount(screen))
        return active;
    return YWSPointerMonitor(screen);
}

namespace
{
void MonitorsOnScreenChanged(GdkScreen*, gpointer system)
{
    static_cast<YWSWindowSystemImpl*>(system)->PostScreenChanged();
}
} // namespace

void YWSWindowSystemImpl::PostScreenChanged()
{
    YDKPtr<YOSEventSource> source;
    {
        // The lock covers just the copy. The copy's own reference keeps the source alive while the
        // event is made and posted, even if _ReleaseScreenSource runs meanwhile.
        std::lock_guard<std::mutex> guard(m_screenLock);
        source = m_oScreenSource;
    }
    if (source.IsNull() || g_oEventFactory.IsNull())
        return;
    // A source takes only events it sends.
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_nEventType, YWS_GROUP_SCREEN, YWS_EVENT_SCREEN_CHANGED, nullptr);
    record.sender = source.Get();
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event) && !event.IsNull())
        source->Post(event);
}

YOSBOOL YWSWindowSystemImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Creating the source and connecting the signals belong together on the GTK thread; the lock
    // guards the pointer against PostScreenChanged.
    return YWSOnGtkThread(L"GetEventSource", [&]() -> YOSBOOL {
        if (!HasDisplay() || g_oEventFactory.IsNull())
            return 0;
        std::lock_guard<std::mutex> guard(m_screenLock);
        if (m_oScreenSource.IsNull())
        {
            if (!g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_oScreenSource) || m_oScreenSource.IsNull())
                return 0;
            GdkScreen* screen = gdk_screen_get_default();
            // The handlers hold a bare `this`, so they must be disconnected before the object
            // goes. Both lead to the same event, so a change that raises both signals posts twice.
            m_screenSignals[0] = g_signal_connect(screen, "size-changed", G_CALLBACK(MonitorsOnScreenChanged), this);
            m_screenSignals[1] =
                g_signal_connect(screen, "monitors-changed", G_CALLBACK(MonitorsOnScreenChanged), this);
        }
        // This reference is the caller's to release; the member keeps its own.
        m_oScreenSource->Retain();
        *out = m_oScreenSource.Get();
        return 1;
    });
}

YOSBOOL YWSWindowSystemImpl::GetPointerValues(float* acceleration, float* threshold)
{
    if (acceleration == nullptr || threshold == nullptr)
        return 0;
    return YWSOnGtkThread(L"GetPointerValues", [&]() -> YOSBOOL {
        if (!HasDisplay())
            return 0;
        int numerator = 0;
        int denominator = 0;
        int pixels = 0;
        XGetPointerControl(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &numerator, &denominator, &pixels);
        *acceleration = denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 1.0f;
        *threshold = static_cast<float>(pixels);
        return 1;
    });
}

YOSBOOL YWSWindowSystemImpl::SetPointerValues(float acceleration, float threshold)
{
    // The server takes a fraction and whole pixels; negative values would
    // ask it for its defaults. 0 is a setting of its own (a numerator of 0).
    if (!std::isfinite(acceleration) || !std::isfinite(threshold) || acceleration < 0.0f || threshold < 0.0f ||
        acceleration > 1000.0f || threshold > 1.0e6f)
        return 0;
    return YWSOnGtkThread(L"SetPointerValues", [&]() -> YOSBOOL {
        if (!HasDisplay())
            return 0;
        // A whole acceleration is sent over 1, others in thousandths: 2.0 becomes 2/1 and 1.5
        // becomes 1500/1000.
        const int whole = static_cast<int>(std::lround(acceleration));
        const bool exact = std::fabs(acceleration - static_cast<float>(whole)) < 1.0e-6f;
        const int numerator = exact ? whole : static_cast<int>(std::lround(acceleration * 1000.0f));
        const int denominator = exact ? 1 : 1000;
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XChangePointerControl(display, True, True, numerator, denominator, static_cast<int>(std::lround(threshold)));
        // Sends the request now instead of leaving it in Xlib's output buffer until later traffic.
        XFlush(display);
        return 1;
    });
}

void YWSWindowSystemImpl::_ReleaseScreenSource()
{
    YDKPtr<YOSEventSource> source;
    {
        std::lock_guard<std::mutex> guard(m_screenLock);
        // Emptying the member first makes later signals find no source, and a second call return
        // early.
        source = std::move(m_oScreenSource);
    }
    if (source.IsNull() || !HasDisplay())
        return;
    GdkScreen* screen = gdk_screen_get_default();
    for (unsigned long& handler : m_screenSignals)
    {
        if (handler != 0)
            g_signal_handler_disconnect(screen, handler);
        // 0 marks a handler as not connected, so an id is not disconnected twice.
        handler = 0;
    }
}
