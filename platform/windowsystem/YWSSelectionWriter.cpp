/*
 * Renders selection data on request and hands it to the requestor, either at once in one property
 * or step by step. OnSelectionRequest answers the request; when the data is longer than StepBytes,
 * it announces the length and puts a Transfer into g_server through Begin. From then on OnXEvent
 * drives the transfer: a deletion of the property seen on the connection makes SendStep write the
 * next piece. OnWatch drops transfers that have stood still, and Unfilter takes the event filter
 * and the timer away once no transfer is left. All of it shares g_server without a lock, so it
 * must stay on one thread.
 */
#include "YWSSelectionWriter.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace ywsselection
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr size_t kMaxStep = size_t(1) << 20;
// A requestor that takes no step for this long is given up, as GTK does.
constexpr auto kIdleLimit = std::chrono::seconds(30);

// One INCR transfer: the requestor's property gets the next step each time
// the requestor deletes it; an empty step ends it.
struct Transfer
{
    Display* display;
    Window requestor;
    Atom property;
    Atom type;
    // Shared, so a transfer keeps its data when a later request renders anew or the render
    // function is replaced.
    std::shared_ptr<const std::string> bytes;
    // Bytes sent so far; it never passes the size of bytes, which keeps the subtraction in
    // SendStep from wrapping.
    size_t offset = 0;
    size_t step = 0;
    Clock::time_point lastStep;
};

struct Server
{
    GtkWidget* owner = nullptr; // weak pointer
    gulong handler = 0;
    GdkAtom selection = GDK_NONE;
    Render render;
    std::vector<Transfer> transfers;
    bool filtering = false;
    guint watch = 0;
};

Server g_server;

// What one request may carry, less room for the request's own header.
size_t StepBytes(Display* display)
{
    // Counted in units of four bytes; 0 means the server has no large requests, and the basic
    // limit applies. With 65535 units the request holds 262140 bytes, so a step is 258044; with
    // 4194303 units the result is capped at 1 MiB.
    long units = XExtendedMaxRequestSize(display);
    if (units == 0)
        units = XMaxRequestSize(display);
    const size_t bytes = static_cast<size_t>(units) * 4;
    return std::min(kMaxStep, bytes > 4096 ? bytes - 4096 : bytes / 2);
}

GdkFilterReturn OnXEvent(GdkXEvent* native, GdkEvent*, gpointer);
gboolean OnWatch(gpointer);

void Unfilter()
{
    if (g_server.filtering)
        gdk_window_remove_filter(nullptr, &OnXEvent, nullptr);
    g_server.filtering = false;
    if (g_server.watch != 0)
        g_source_remove(g_server.watch);
    g_server.watch = 0;
}

void Begin(Transfer transfer)
{
    g_server.transfers.push_back(std::move(transfer));
    if (!g_server.filtering)
        gdk_window_add_filter(nullptr, &OnXEvent, nullptr);
    g_server.filtering = true;
    if (g_server.watch == 0)
        g_server.watch = g_timeout_add_seconds(1, &OnWatch, nullptr);
}

// Sends the next step; false when the transfer has ended (its last, empty
// step sent, or the requestor gone).
bool SendStep(Transfer& transfer)
{
    // For 2.5 MiB in 1 MiB steps the calls send 1 MiB, 1 MiB, 0.5 MiB and then 0 bytes; that empty
    // property is the end mark, and size 0 makes the call return false.
    const size_t size = std::min(transfer.step, transfer.bytes->size() - transfer.offset);
    gdk_error_trap_push();
    XChangeProperty(transfer.display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.bytes->data() + transfer.offset),
                    static_cast<int>(size));
    // GTK 2's trap catches only what has come back before it is popped.
    XSync(transfer.display, False);
    const bool failed = gdk_error_trap_pop() != 0;
    transfer.offset += size;
    transfer.lastStep = Clock::now();
    return !failed && size > 0;
}

GdkFilterReturn OnXEvent(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    // Writing a step raises PropertyNotify too, with the state PropertyNewValue; without this test
    // each step would set off the next before the requestor had read it.
    if (event->type != PropertyNotify || event->xproperty.state != PropertyDelete)
        return GDK_FILTER_CONTINUE;
    auto& transfers = g_server.transfers;
    for (auto it = transfers.begin(); it != transfers.end(); ++it)
    {
        if (it->display != event->xproperty.display || it->requestor != event->xproperty.window ||
            it->property != event->xproperty.atom)
            continue;
        if (!SendStep(*it))
            transfers.erase(it);
        break;
    }
    if (transfers.empty())
        Unfilter();
    return GDK_FILTER_CONTINUE;
}

gboolean OnWatch(gpointer)
{
    const auto now = Clock::now();
    auto& transfers = g_server.transfers;
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                   [&](const Transfer& transfer) { return now - transfer.lastStep > kIdleLimit; }),
                    transfers.end());
    if (!transfers.empty())
        return TRUE;
    // Returning FALSE removes this source, so the id is cleared first to keep Unfilter from
    // removing it as well.
    g_server.watch = 0;
    Unfilter();
    return FALSE;
}

gboolean OnSelectionRequest(GtkWidget* widget, GdkEventSelection* request, gpointer)
{
    // Requestors that name no property (obsolete ones) are left to GTK.
    if (request->selection != g_server.selection || request->property == GDK_NONE || !g_server.render)
        return FALSE;
    gchar* name = gdk_atom_name(request->target);
    const std::string target = name != nullptr ? name : "";
    g_free(name);
    auto bytes = std::make_shared<std::string>();
    const Answer answer = g_server.render(target, bytes.get());
    if (answer == Answer::kNotOurs)
        return FALSE;
    GdkDisplay* gdkDisplay = gtk_widget_get_display(widget);
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    const Window requestor = static_cast<Window>(request->requestor);
    const Atom property = gdk_x11_atom_to_xatom_for_display(gdkDisplay, request->property);
    const Atom type = gdk_x11_atom_to_xatom_for_display(gdkDisplay, request->target);
    const size_t step = StepBytes(display);
    const bool stepping = answer == Answer::kData && bytes->size() > step;
    gdk_error_trap_push();
    if (stepping)
    {
        // Deletions of the property ask for the steps; what else this
        // connection listens to on the window stays.
        if (GdkWindow* known = gdk_window_lookup_for_display(gdkDisplay, request->requestor))
            gdk_window_set_events(known,
                                  static_cast<GdkEventMask>(gdk_window_get_events(known) | GDK_PROPERTY_CHANGE_MASK));
        else
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, requestor, &attributes))
                XSelectInput(display, requestor, attributes.your_event_mask | PropertyChangeMask);
        }
        // Format 32 means an array of long to Xlib, also where long has 64 bits, hence the type of
        // lowerBound.
        const long lowerBound = static_cast<long>(bytes->size());
        XChangeProperty(display, requestor, property, XInternAtom(display, "INCR", False), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&lowerBound), 1);
    }
    else if (answer == Answer::kData)
        XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
    // Sent after the property is written, since the requestor may read it as soon as this arrives;
    // GDK_NONE in place of the property tells it that the request is refused.
    gdk_selection_send_notify_for_display(gdkDisplay, request->requestor, request->selection, request->target,
                                          answer == Answer::kData ? request->property : GDK_NONE, request->time);
    // A requestor that went meanwhile gets no steps.
    XSync(display, False);
    // A deletion read during the XSync stays in the queue and reaches OnXEvent later, when the
    // transfer is already listed.
    if (gdk_error_trap_pop() == 0 && stepping)
        Begin(Transfer{display, requestor, property, type, bytes, 0, step, Clock::now()});
    return TRUE;
}

void Disconnect()
{
    if (g_server.owner != nullptr)
    {
        g_signal_handler_disconnect(g_server.owner, g_server.handler);
        g_object_remove_weak_pointer(G_OBJECT(g_server.owner), reinterpret_cast<gpointer*>(&g_server.owner));
    }
    g_server.owner = nullptr;
    g_server.handler = 0;
}
} // namespace

void ServeSelection(GtkWidget* owner, const char* selection, Render render)
{
    g_server.render = std::move(render);
    g_server.selection = gdk_atom_intern(selection, FALSE);
    // For the same widget only render and selection change; connecting again would add a second
    // handler.
    if (owner == g_server.owner)
        return;
    Disconnect();
    if (owner == nullptr)
        return;
    g_server.owner = owner;
    g_object_add_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&g_server.owner));
    // Before GTK's own handler, which runs last and is then not reached.
    g_server.handler = g_signal_connect(owner, "selection-request-event", G_CALLBACK(&OnSelectionRequest), nullptr);
}

void StopServing()
{
    Disconnect();
    g_server.render = nullptr;
    // Transfers are dropped without their closing empty step; with the list empty, the filter and
    // the timer have nothing to serve.
    g_server.transfers.clear();
    Unfilter();
}
} // namespace ywsselection
