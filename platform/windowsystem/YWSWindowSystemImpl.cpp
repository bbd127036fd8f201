/*
 * Serves windows, ids, commands, and monitor and theme queries on top of GTK. A posted command
 * goes into a locked queue with a reference on its window; a source on the default main context
 * sees the waiting flag and delivers the queue in batches. Window creation and the monitor, colour
 * and size queries run through YWSOnGtkThread and check for a display before they ask GDK for
 * anything. The window list and the deferred-destroy list hold references too, so a window's
 * memory outlasts its place in either. Shutdown closes the queue first, then takes the source off
 * the loop, and destroys the windows last.
 */
#include "YWSWindowSystemImpl.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "YDKGlobals.h"
#include "YWSMonitors.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"

namespace
{
// Commands delivered in one turn of the main loop before input and paint
// get theirs.
constexpr size_t kSystemCommandBatch = 256;

// GTK's built-in theme, for a process without a display: base, dark,
// insensitive and normal background.
constexpr uint32_t kSystemHeadlessWindow = 0xFFFFFFFF;
constexpr uint32_t kSystemHeadlessSeparator = 0xFF9E9A91;
// Neutral and panel share a value here but stay apart, because with a display they are read from
// different widget states, insensitive and normal.
constexpr uint32_t kSystemHeadlessNeutral = 0xFFDCDAD5;
constexpr uint32_t kSystemHeadlessPanel = 0xFFDCDAD5;
// A scroll bar's slider width plus both trough borders in GTK's defaults.
constexpr float kSystemHeadlessScrollBar = 16.0f;

uint32_t SystemArgb(const GdkColor& color)
{
    // GdkColor channels have 16 bits, so the high byte of each is kept: red 0xDCDC, green 0xDADA
    // and blue 0xD5D5 give 0xFFDCDAD5. Alpha is always opaque.
    return 0xFF000000u | (static_cast<uint32_t>(color.red >> 8) << 16) |
           (static_cast<uint32_t>(color.green >> 8) << 8) | static_cast<uint32_t>(color.blue >> 8);
}

// The theme's style of a top-level window, attached to the screen so that
// its shades (dark, light) are worked out. Attaching realises the style and
// the last detach undoes that (a panel asks on every paint): the style stays
// attached while the theme gives the same one for the same screen. On the
// GTK thread.
GtkStyle* SystemWindowStyle()
{
    static GtkStyle* s_source = nullptr;
    static GtkStyle* s_attached = nullptr;
    static GdkWindow* s_root = nullptr;
    // No rc rule may match these paths, in which case GTK returns null and its default style
    // stands in.
    GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), "GtkWindow", "GtkWindow", GTK_TYPE_WINDOW);
    if (style == nullptr)
        style = gtk_widget_get_default_style();
    GdkWindow* root = gdk_get_default_root_window();
    // The comparison is with the style the theme gave, not with the attached one, because
    // gtk_style_attach may hand back a different object for it.
    if (style != s_source || root != s_root || s_attached == nullptr)
    {
        if (s_attached != nullptr)
            gtk_style_detach(s_attached);
        if (s_source != nullptr)
            g_object_unref(s_source);
        // Held, so that no other style takes its place at the same address.
        s_source = GTK_STYLE(g_object_ref(style));
        s_root = root;
        s_attached = gtk_style_attach(style, root);
    }
    return s_attached;
}

// The first desktop's work area from _NET_WORKAREA; false without one.
bool SystemWorkArea(GdkScreen* screen, GdkRectangle* area)
{
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    // The length asked for is in bytes of 32-bit items: 16 is the four values x, y, width and
    // height of the first desktop.
    if (!gdk_property_get(gdk_screen_get_root_window(screen), gdk_atom_intern_static_string("_NET_WORKAREA"),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 16, FALSE, &type, &format, &length, &data))
        return false;
    // Items of format 32 come as longs.
    const bool found = format == 32 && static_cast<size_t>(length) >= 4 * sizeof(long);
    if (found)
    {
        const long* values = reinterpret_cast<const long*>(data);
        *area = GdkRectangle{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                             static_cast<int>(values[3])};
    }
    g_free(data);
    // The test of found comes first because the rectangle has been written only in that case; an
    // empty area is refused as well.
    return found && area->width > 0 && area->height > 0;
}

// Clears the result if there is one, so that a caller who ignores the return value reads an empty
// rectangle.
YOSBOOL SystemNoRect(YOSRECT* out)
{
    if (out != nullptr)
        *out = YOSRECT{0, 0, 0, 0};
    return 0;
}
} // namespace

// A main-loop source of the default context that is ready while commands
// wait; posting wakes the context. It lives as long as the service's
// delivery, so nothing of this library is left on the loop after Shutdown.
struct YWSCommandSource
{
    // Must stay the first member: GLib allocates the block and passes a GSource pointer, which the
    // callbacks cast back to this type.
    GSource source;
    // Not a counted reference. The destructor of the system removes the source, so the pointer
    // does not outlive its target on the loop.
    YWSWindowSystemImpl* system;

    // A timeout of -1 puts no limit on the poll, so an idle loop sleeps until another source or
    // the wakeup in PostCommand ends it.
    static gboolean Prepare(GSource* source, gint* timeout)
    {
        *timeout = -1;
        return reinterpret_cast<YWSCommandSource*>(source)->system->m_bCommandsWaiting.load() ? TRUE : FALSE;
    }
    static gboolean Check(GSource* source)
    {
        return reinterpret_cast<YWSCommandSource*>(source)->system->m_bCommandsWaiting.load() ? TRUE : FALSE;
    }
    static gboolean Dispatch(GSource* source, GSourceFunc, gpointer)
    {
        YWSWindowSystemImpl* system = reinterpret_cast<YWSCommandSource*>(source)->system;
        // GLib calls a plain source without the GDK lock, and command handlers may use widgets, so
        // the lock is taken here.
        gdk_threads_enter();
        system->_DeliverSomeCommands();
        gdk_threads_leave();
        // The source stays attached whether or not commands are left; the waiting flag alone
        // decides if it is dispatched again.
        return G_SOURCE_CONTINUE;
    }
};

namespace
{
// There is no finalize function, as the source owns nothing beyond its own block.
GSourceFuncs s_commandSourceFuncs = {&YWSCommandSource::Prepare, &YWSCommandSource::Check,
                                     &YWSCommandSource::Dispatch, nullptr, nullptr, nullptr};
} // namespace

YWSWindowSystemImpl::YWSWindowSystemImpl()
{
    if (!g_oEventFactory.IsNull())
        m_nEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    GSource* source = g_source_new(&s_commandSourceFuncs, sizeof(YWSCommandSource));
    m_pSource = reinterpret_cast<YWSCommandSource*>(source);
    // Set before the source is attached, since the loop may call Prepare from then on.
    m_pSource->system = this;
    // GDK's events have the same priority, so neither commands nor input shut the other out.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // A modal loop run from a command's handler goes on delivering the
    // commands posted meanwhile (its own window's events among them).
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
}

YWSWindowSystemImpl::~YWSWindowSystemImpl()
{
    _RemoveSource();
}

// Runs from Shutdown and again from the destructor; the cleared pointer makes the second call do
// nothing. Destroying takes the source off its context, and the unref gives up the reference from
// g_source_new.
void YWSWindowSystemImpl::_RemoveSource()
{
    if (m_pSource == nullptr)
        return;
    g_source_destroy(&m_pSource->source);
    g_source_unref(&m_pSource->source);
    m_pSource = nullptr;
}

int32_t YWSWindowSystemImpl::Retain()
{
    return ++m_nRefCount;
}

int32_t YWSWindowSystemImpl::Release()
{
    // The count is kept in a local because no member may be read after the delete.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YWSWindowSystemImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YWSWindowSystem, YWSWindowFactory, YWSWindowManager>(this, id, out);
}

bool YWSWindowSystemImpl::HasDisplay()
{
    // GDK has no default display if none could be opened. The default screen is then missing too,
    // which is why the queries ask this first.
    return gdk_display_get_default() != nullptr;
}

uint16_t YWSWindowSystemImpl::CreateId()
{
    // Callers, names and windows draw on one allocator; the kind passed here is passed again by
    // ReleaseId.
    const uint16_t id = m_ids.Allocate(YWSIdAllocator::kCaller);
    if (id == YWS_ID_NONE)
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateId: every id is in use");
    return id;
}

YOSBOOL YWSWindowSystemImpl::ReleaseId(uint16_t id)
{
    if (m_ids.Release(id, YWSIdAllocator::kCaller))
        return 1;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"ReleaseId: id %u was not handed out by CreateId",
            static_cast<unsigned>(id));
    return 0;
}

uint16_t YWSWindowSystemImpl::GetNamedId(const std::wstring& name)
{
    if (name.empty())
        return YWS_ID_NONE;
    // Held over the lookup, the allocation and the insertion, so two threads asking for the same
    // new name get one id.
    std::lock_guard<std::mutex> guard(m_nameLock);
    const auto found = m_namedIds.find(name);
    if (found != m_namedIds.end())
        return found->second;
    const uint16_t id = m_ids.Allocate(YWSIdAllocator::kName);
    // A failure is not stored under the name, so a later call can succeed once an id is free.
    if (id == YWS_ID_NONE)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"GetItemId %ls: every id is in use", name.c_str());
        return id;
    }
    m_namedIds.emplace(name, id);
    return id;
}

void YWSWindowSystemImpl::ReleaseWindowId(uint16_t id)
{
    m_ids.Release(id, YWSIdAllocator::kWindow);
}

// Queues the command and returns without waiting; 1 means queued, not handled. Equal commands are
// not merged, and the last argument is ignored.
YOSBOOL YWSWindowSystemImpl::PostCommand(YWSWindow* window, uint16_t id, uint32_t)
{
    YWSWindowImpl* target = YWSWindowImpl::From(window);
    if (target == nullptr || target->IsDead())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"PostCommand %u: %ls",
                static_cast<unsigned>(id), target == nullptr ? L"no window of this system" : L"the window is destroyed");
        return 0;
    }
    {
        // The shutdown flag is read under the lock that guards the queue, so a command is either
        // in the queue when Shutdown empties it or refused here.
        std::lock_guard<std::mutex> guard(m_commandLock);
        if (m_bShutDown)
            return 0;
        // The queue's own reference, released after delivery or by Shutdown; the window may be
        // destroyed while the command waits.
        target->Retain();
        m_commands.push_back({target, id});
    }
    // Only the post that raises the flag wakes the loop: three posts before a delivery cause one
    // wakeup. The flag is raised after the push, because a loop that saw it earlier could find the
    // queue empty, clear it and leave the command lying there.
    if (!m_bCommandsWaiting.exchange(true))
        g_main_context_wakeup(nullptr);
    return 1;
}

// Returns false once the queue is empty and true when the batch is used up. With 300 commands
// waiting, one turn delivers 256 and the next 44. Commands posted by handlers count towards the
// batch, so a handler that keeps posting to itself cannot hold the loop for ever.
bool YWSWindowSystemImpl::_DeliverSomeCommands()
{
    for (size_t i = 0; i < kSystemCommandBatch; ++i)
    {
        QueuedCommand command{};
        {
            std::lock_guard<std::mutex> guard(m_commandLock);
            if (m_commands.empty())
            {
                // Cleared while the lock is held. Otherwise a post could slip in between, find the
                // flag still set, skip the wakeup and then have its flag wiped.
                m_bCommandsWaiting.store(false);
                return false;
            }
            command = m_commands.front();
            m_commands.pop_front();
        }
        // Called without the lock, as the handler may post again or run a nested loop that
        // delivers from the same queue. Taking commands out one at a time keeps their order in
        // that case.
        command.window->DeliverCommand(command.id);
        command.window->Release();
    }
    return true;
}

// On the GTK thread the handler has run by the time this returns, ahead of anything still queued:
// post 5, then send 6, and 6 is handled first. On another thread it is a plain post.
YOSBOOL YWSWindowSystemImpl::SendCommand(YWSWindow* window, uint16_t id, uint32_t flags)
{
    if (!ywsthread::IsGtkThread())
        return PostCommand(window, id, flags);
    YWSWindowImpl* target = YWSWindowImpl::From(window);
    return YWSOnGtkThread(L"SendCommand", [&]() -> YOSBOOL {
        if (target == nullptr || target->IsDead())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"SendCommand %u: %ls",
                    static_cast<unsigned>(id),
                    target == nullptr ? L"no window of this system" : L"the window is destroyed");
            return 0;
        }
        target->DeliverCommand(id);
        return 1;
    });
}

YOSBOOL YWSWindowSystemImpl::CreateWindow(const wchar_t* name, float x, float y, float width, float height,
                                          uint32_t style, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    // A parent that is not one of this system's windows is refused, rather than ignored and a
    // top-level made in its place.
    if (parent != nullptr && owner == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateWindow: the parent is no window of this system");
        return 0;
    }
    // A call with no parent, style, flags or size asks for a message window, the one kind that can
    // be created without a display. A width of 100 alone already makes it an ordinary window.
    const bool message = parent == nullptr && style == 0 && flags == 0 && width <= 0 && height <= 0;
    return YWSOnGtkThread(L"CreateWindow", [&]() -> YOSBOOL {
        if (!message && !HasDisplay())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateWindow: no display");
            return 0;
        }
        // Children are placed at coordinates, which GtkFixed and GtkLayout offer; a parent with
        // any other client widget, or none, is turned down.
        if (owner != nullptr &&
            (owner->IsDead() || owner->GetClientWidget() == nullptr ||
             !(GTK_IS_FIXED(owner->GetClientWidget()) || GTK_IS_LAYOUT(owner->GetClientWidget()))))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this),
                    L"CreateWindow: parent window %u cannot hold children", static_cast<unsigned>(owner->GetId()));
            return 0;
        }
        // Allocated after the other checks, so that no refusal leaves an id in use.
        const uint16_t id = m_ids.Allocate(YWSIdAllocator::kWindow);
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateWindow: every id is in use");
            return 0;
        }
        const uint32_t kind = message ? YWS_KIND_MESSAGE : owner != nullptr ? YWS_KIND_CHILD : YWS_KIND_WINDOW;
        YWSWindowImpl* window = new YWSWindowImpl(this, kind, id, name, style, flags, owner);
        window->Build(x, y, width, height);
        AddWindow(window);
        *out = window;
        return 1;
    });
}

// Goes the same way as CreateWindow, but has no parent and no variant for a process without a
// display.
YOSBOOL YWSWindowSystemImpl::CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags,
                                              YWSMessageBox** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CreateMessageBox", [&]() -> YOSBOOL {
        if (!HasDisplay())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateMessageBox: no display");
            return 0;
        }
        const uint16_t id = m_ids.Allocate(YWSIdAllocator::kWindow);
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateMessageBox: every id is in use");
            return 0;
        }
        YWSWindowImpl* box = new YWSWindowImpl(this, YWS_KIND_MESSAGE_BOX, id, caption, 0, flags, nullptr);
        box->BuildMessageBox(caption, text, flags);
        AddWindow(box);
        *out = box;
        return 1;
    });
}

void YWSWindowSystemImpl::AddWindow(YWSWindowImpl* window)
{
    YWSTrackInput();
    // The list's own reference, separate from what the caller receives; RemoveWindow gives it up.
    window->Retain();
    m_windows.push_back(window);
}

// Unlike AddWindow this takes no reference: the list takes over the caller's, since RemoveWindow
// releases the window in both cases.
YWSWindowImpl* YWSWindowSystemImpl::AdoptWindow(YWSWindowImpl* window)
{
    YWSTrackInput();
    m_windows.push_back(window);
    return window;
}

void YWSWindowSystemImpl::RemoveWindow(YWSWindowImpl* window)
{
    const auto found = std::find(m_windows.begin(), m_windows.end(), window);
    // A window that is not listed is left alone, so a second removal does not release it twice.
    if (found == m_windows.end())
        return;
    // Erased before the release, which may be the last one, so the list never holds a pointer to a
    // freed window.
    m_windows.erase(found);
    window->Release();
}

// Puts off the destruction of a window until RunDeferredDestroys finds it no longer dispatching.
// The entry's reference keeps the object valid until then.
void YWSWindowSystemImpl::DeferDestroy(YWSWindowImpl* window)
{
    window->Retain();
    m_deferred.push_back(window);
}

void YWSWindowSystemImpl::RunDeferredDestroys()
{
    // Destroying a window can lead back here; the flag leaves the work to the outer loop.
    if (m_deferred.empty() || m_bRunningDeferred)
        return;
    m_bRunningDeferred = true;
    for (bool progress = true; progress;)
    {
        // The scan starts afresh after each destruction, because that may have changed the list
        // and made the index stale. With A dispatching and B and C idle, the first pass destroys
        // B, the second C, and the third finds nothing to do; A waits for a later call.
        progress = false;
        for (size_t i = 0; i < m_deferred.size(); ++i)
        {
            YWSWindowImpl* window = m_deferred[i];
            if (window->IsDispatching())
                continue;
            m_deferred.erase(m_deferred.begin() + static_cast<std::ptrdiff_t>(i));
            window->RequestDestroy();
            window->Release();
            progress = true;
            break;
        }
    }
    m_bRunningDeferred = false;
}

void YWSWindowSystemImpl::Shutdown()
{
    std::deque<QueuedCommand> dropped;
    {
        std::lock_guard<std::mutex> guard(m_commandLock);
        m_bShutDown = true;
        // Swapped out so that the references are dropped without the lock. A release may destroy a
        // window, and code run by that would deadlock if it posted a command. The dropped commands
        // are not delivered.
        dropped.swap(m_commands);
    }
    for (const QueuedCommand& command : dropped)
        command.window->Release();
    YWSOnGtkThread(L"Shutdown", [&]() -> YOSBOOL {
        _RemoveSource();
        _ReleaseScreenSource();
        ShutdownDataTransfer();
        YWSStopTrackingInput();
        // Top-levels first; each takes its children along.
        std::vector<YWSWindowImpl*> windows = m_windows;
        // Works on a copy, as destroying windows can shorten m_windows. The stable partition keeps
        // the list order within both groups.
        std::stable_partition(windows.begin(), windows.end(),
                              [](YWSWindowImpl* window) { return window->GetParentImpl() == nullptr; });
        // All are retained before the first is destroyed: a parent takes its children along, and
        // their entries further on must still point to live objects.
        for (YWSWindowImpl* window : windows)
            window->Retain();
        for (YWSWindowImpl* window : windows)
        {
            window->RequestDestroy();
            window->Release();
        }
        // Windows still delivering an event go once that has returned.
        return 1;
    });
}

// A negative monitor means the whole screen. The callers have made sure of a display and of a
// result pointer. The result holds edges, not a size: a 1280x1024 monitor at 1920,0 gives 1920, 0,
// 3200, 1024.
YOSBOOL YWSWindowSystemImpl::_MonitorRect(uint32_t mode, int monitor, YOSRECT* out)
{
    GdkScreen* screen = gdk_screen_get_default();
    GdkRectangle area{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
    if (monitor >= 0)
        YWSMonitorGeometry(screen, monitor, &area);
    GdkRectangle work{};
    // The work area spans the whole screen, so it is cut down to the monitor. For that monitor and
    // a work area of 3200x1053 at 0,27 the result is 1920, 27, 3200, 1024. If the two do not meet,
    // the full monitor is kept.
    if (mode == YWS_MONITOR_WORK_AREA && SystemWorkArea(screen, &work))
    {
        GdkRectangle both{};
        if (gdk_rectangle_intersect(&area, &work, &both))
            area = both;
    }
    *out = YOSRECT{static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.x + area.width),
                   static_cast<float>(area.y + area.height)};
    return 1;
}

YOSBOOL YWSWindowSystemImpl::GetMonitorRect(uint32_t mode, uint32_t selector, YOSRECT* out)
{
    SystemNoRect(out);
    if (out == nullptr)
        return 0;
    return YWSOnGtkThread(L"GetMonitorRect", [&]() -> YOSBOOL {
        if (!HasDisplay() || mode > YWS_MONITOR_WORK_AREA)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"GetMonitorRect (%u, 0x%X): %ls", mode,
                    selector, HasDisplay() ? L"unknown mode" : L"no display");
            return 0;
        }
        GdkScreen* screen = gdk_screen_get_default();
        // The named selectors are tried first and anything else is an index from zero: with two
        // monitors 0 and 1 are valid and 2 is refused. No window is passed in, so
        // YWS_AREA_WINDOW_MONITOR is answered with the pointer's monitor.
        int monitor = -1;
        if (selector == YWS_AREA_ALL_SCREENS || selector == YWS_AREA_DESKTOP)
            monitor = -1;
        else if (selector == YWS_AREA_CURRENT_MONITOR)
            monitor = _ActiveMonitor(screen);
        else if (selector == YWS_AREA_WINDOW_MONITOR)
            monitor = YWSPointerMonitor(screen);
        else if (selector < static_cast<uint32_t>(YWSMonitorCount(screen)))
            monitor = static_cast<int>(selector);
        else
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"GetMonitorRect: no monitor 0x%X",
                    selector);
            return 0;
        }
        return _MonitorRect(mode, monitor, out);
    });
}

YOSBOOL YWSWindowSystemImpl::GetMonitorRectAt(float x, float y, YOSRECT* out)
{
    SystemNoRect(out);
    if (out == nullptr)
        return 0;
    return YWSOnGtkThread(L"GetMonitorRectAt", [&]() -> YOSBOOL {
        if (!HasDisplay())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"GetMonitorRectAt: no display");
            return 0;
        }
        // GDK answers the nearest monitor for a point on none.
        GdkScreen* screen = gdk_screen_get_default();
        // The casts cut off the fraction, so x = 1919.9 is looked up as 1919.
        const int monitor = YWSMonitorAtPoint(screen, static_cast<gint>(x), static_cast<gint>(y));
        return _MonitorRect(YWS_MONITOR_FULL, monitor, out);
    });
}

uint32_t YWSWindowSystemImpl::GetMonitorCount()
{
    return YWSOnGtkThread(L"GetMonitorCount", [&]() -> uint32_t {
        return HasDisplay() ? static_cast<uint32_t>(YWSMonitorCount(gdk_screen_get_default())) : 0;
    });
}

// Without a display the answer is 0, which is also a valid index; GetMonitorCount tells the two
// cases apart.
uint32_t YWSWindowSystemImpl::GetPrimaryMonitor()
{
    return YWSOnGtkThread(L"GetPrimaryMonitor", [&]() -> uint32_t {
        return HasDisplay() ? static_cast<uint32_t>(YWSPrimaryMonitor(gdk_screen_get_default())) : 0;
    });
}

// Goes by the pointer, whereas GetMonitorRect uses _ActiveMonitor for YWS_AREA_CURRENT_MONITOR, so
// the two can name different monitors.
uint32_t YWSWindowSystemImpl::GetCurrentMonitor()
{
    return YWSOnGtkThread(L"GetCurrentMonitor", [&]() -> uint32_t {
        return HasDisplay() ? static_cast<uint32_t>(YWSPointerMonitor(gdk_screen_get_default())) : 0;
    });
}

uint32_t YWSWindowSystemImpl::GetSystemColor(uint32_t index)
{
    return YWSOnGtkThread(L"GetSystemColor", [&]() -> uint32_t {
        // Checked before the display, so an unknown index fails alike with and without one. The 0
        // returned cannot be mistaken for a colour, as the real ones have an alpha of 0xFF.
        if (index != YWS_COLOR_WINDOW && index != YWS_COLOR_SEPARATOR && index != YWS_COLOR_NEUTRAL &&
            index != YWS_COLOR_PANEL)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"GetSystemColor: no colour %u", index);
            return 0u;
        }
        if (!HasDisplay())
            return index == YWS_COLOR_WINDOW      ? kSystemHeadlessWindow
                   : index == YWS_COLOR_SEPARATOR ? kSystemHeadlessSeparator
                   : index == YWS_COLOR_NEUTRAL   ? kSystemHeadlessNeutral
                                                  : kSystemHeadlessPanel;
        GtkStyle* style = SystemWindowStyle();
        return index == YWS_COLOR_WINDOW      ? SystemArgb(style->base[GTK_STATE_NORMAL])
               : index == YWS_COLOR_SEPARATOR ? SystemArgb(style->dark[GTK_STATE_NORMAL])
               : index == YWS_COLOR_NEUTRAL   ? SystemArgb(style->bg[GTK_STATE_INSENSITIVE])
                                              : SystemArgb(style->bg[GTK_STATE_NORMAL]);
    });
}

YOSBOOL YWSWindowSystemImpl::GetSystemSize(uint32_t kind, YOSSIZE* out)
{
    if (out == nullptr)
        return 0;
    *out = YOSSIZE{0, 0};
    if (kind != YWS_SIZE_SCROLL_BAR && kind != YWS_SIZE_HORIZONTAL_SCROLL_BAR)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"GetSystemSize: no size %u", kind);
        return 0;
    }
    return YWSOnGtkThread(L"GetSystemSize", [&]() -> YOSBOOL {
        float size = kSystemHeadlessScrollBar;
        if (HasDisplay())
        {
            // A horizontal bar's height is a vertical one's width.
            GtkWidget* bar = kind == YWS_SIZE_SCROLL_BAR ? gtk_vscrollbar_new(nullptr) : gtk_hscrollbar_new(nullptr);
            // A new widget has a floating reference. Sinking it makes it ours, so that the destroy
            // and the unref below free the bar, which was never put into a window.
            g_object_ref_sink(bar);
            gint slider = 0;
            gint trough = 0;
            gtk_widget_style_get(bar, "slider-width", &slider, "trough-border", &trough, nullptr);
            gtk_widget_destroy(bar);
            g_object_unref(bar);
            // The trough border lies on both sides of the slider: a slider of 14 and a border of 1
            // give 16.
            size = static_cast<float>(slider + 2 * trough);
        }
        *out = YOSSIZE{size, size};
        return 1;
    });
}
