#include "YWSSelectionReader.h"

#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace ywsselection
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr size_t kReserveCap = size_t(32) << 20;

// Reads through hidden windows of a private connection, a new window for
// every read (owners such as xclip tell transfers apart by window only).
// The window of a read given up stays until the connection closes: the
// owner may still be sending to it (GTK 2 owners abort on an X error).
class Reader
{
public:
    explicit Reader(const std::string& display) : m_name(display)
    {
        m_pDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        if (m_pDisplay == nullptr)
            return;
        m_incr = XInternAtom(m_pDisplay, "INCR", False);
        m_property = XInternAtom(m_pDisplay, "YWS_SELECTION_DATA", False);
        int error = 0;
        m_bFixes = XFixesQueryExtension(m_pDisplay, &m_nFixesEvent, &error) != False;
    }

    ~Reader()
    {
        if (m_pDisplay == nullptr)
            return;
        for (Window window : m_abandoned)
            XDestroyWindow(m_pDisplay, window);
        XCloseDisplay(m_pDisplay);
    }

    const std::string& Name() const { return m_name; }

    ReadResult Read(const char* selection, const std::string& target, std::string* bytes, Atom* type,
                    const Limits& limits)
    {
        if (m_pDisplay == nullptr)
            return ReadResult::kFailed;
        // The pump may run a handler that reads too: that read would take
        // over this one's window and leave it waiting for an answer that
        // never comes (and destroying a window twice), so it is refused.
        if (m_bReading)
            return ReadResult::kBusy;
        m_bReading = true;
        m_limits = limits;
        m_bStarted = false;
        m_window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_pDisplay, m_window, PropertyChangeMask);
        const ReadResult result = _Read(selection, target, bytes, type);
        if (result == ReadResult::kTimedOut || result == ReadResult::kTooBig)
            m_abandoned.push_back(m_window);
        else
            XDestroyWindow(m_pDisplay, m_window);
        XFlush(m_pDisplay);
        m_window = 0;
        m_bReading = false;
        return result;
    }

    Display* GetDisplay() const { return m_pDisplay; }

    // The targets the selection's owner offers. The server tells this
    // connection of every change of a selection's owner (XFixes), so a list
    // stays good until then; each call still asks the server (no owner
    // answers, and a change is seen once that answer is in).
    ReadResult Targets(const char* selection, std::vector<Atom>* out, const Limits& limits)
    {
        out->clear();
        if (m_pDisplay == nullptr)
            return ReadResult::kFailed;
        const Atom atom = XInternAtom(m_pDisplay, selection, False);
        Offer& offer = m_offers[atom];
        if (m_bFixes && !offer.watched)
        {
            XFixesSelectSelectionInput(m_pDisplay, DefaultRootWindow(m_pDisplay), atom,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
            offer.watched = true;
            offer.known = false;
        }
        // A round trip: every notice of a change made before it is queued now.
        const Window owner = XGetSelectionOwner(m_pDisplay, atom);
        _TakeNotices();
        if (owner == None)
        {
            offer.known = false;
            return ReadResult::kNone;
        }
        if (offer.known && offer.owner == owner)
        {
            *out = offer.targets;
            return ReadResult::kData;
        }
        offer.known = false;
        offer.changed = false;
        std::string bytes;
        Atom type = None;
        const ReadResult result = Read(selection, "TARGETS", &bytes, &type, limits);
        if (result != ReadResult::kData)
            return result;
        const long* atoms = reinterpret_cast<const long*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / sizeof(long); ++i)
            out->push_back(static_cast<Atom>(atoms[i]));
        // Kept only when no change came in meanwhile.
        _TakeNotices();
        Offer& now = m_offers[atom];
        now.known = m_bFixes && now.watched && !now.changed;
        now.changed = false;
        now.owner = owner;
        now.targets = *out;
        return ReadResult::kData;
    }

private:
    struct Offer
    {
        bool watched = false;
        bool known = false;
        bool changed = false;
        Window owner = None;
        std::vector<Atom> targets;
    };

    // Drops the lists of selections whose owner changed, by the queued notices.
    void _TakeNotices()
    {
        XEvent event;
        while (m_bFixes && XCheckTypedEvent(m_pDisplay, m_nFixesEvent + XFixesSelectionNotify, &event))
            _Notice(event);
    }

    void _Notice(const XEvent& event)
    {
        const XFixesSelectionNotifyEvent& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        const auto found = m_offers.find(notice.selection);
        if (found == m_offers.end())
            return;
        found->second.known = false;
        found->second.changed = true;
    }

    ReadResult _Read(const char* selection, const std::string& target, std::string* bytes, Atom* type)
    {
        m_start = m_progress = Clock::now();
        const Atom targetAtom = XInternAtom(m_pDisplay, target.c_str(), False);
        XConvertSelection(m_pDisplay, XInternAtom(m_pDisplay, selection, False), targetAtom, m_property, m_window,
                          CurrentTime);
        XFlush(m_pDisplay);
        XEvent event;
        ReadResult waited;
        while ((waited = _Next(&event)) == ReadResult::kData)
            if (event.type == SelectionNotify && event.xselection.requestor == m_window &&
                event.xselection.target == targetAtom &&
                (event.xselection.property == m_property || event.xselection.property == None))
                break;
        if (waited != ReadResult::kData)
            return waited;
        if (event.xselection.property == None)
            return ReadResult::kNone;
        m_bStarted = true;
        m_progress = Clock::now();
        bool incremental = false;
        ReadResult got = _TakeProperty(bytes, type, &incremental);
        if (got != ReadResult::kData || !incremental)
            return got;
        // INCR: every chunk is a new value of the property; an empty one ends.
        bytes->clear();
        for (;;)
        {
            while ((waited = _Next(&event)) == ReadResult::kData)
                if (event.type == PropertyNotify && event.xproperty.atom == m_property &&
                    event.xproperty.state == PropertyNewValue)
                    break;
            if (waited != ReadResult::kData)
                return waited;
            size_t taken = 0;
            got = _TakeProperty(bytes, type, &incremental, &taken);
            if (got != ReadResult::kData)
                return got;
            // The notice of the INCR property itself may come late: nothing
            // there yet is no end; an empty value of a type is.
            if (*type == None)
                continue;
            if (taken == 0)
                return ReadResult::kData;
            m_progress = Clock::now();
        }
    }

    // The next event of this connection, waiting no longer than the limits allow.
    ReadResult _Next(XEvent* event)
    {
        for (;;)
        {
            if (XPending(m_pDisplay) > 0)
            {
                XNextEvent(m_pDisplay, event);
                if (m_bFixes && event->type == m_nFixesEvent + XFixesSelectionNotify)
                {
                    _Notice(*event);
                    continue;
                }
                return ReadResult::kData;
            }
            const auto now = Clock::now();
            // The owner's first answer may take its time (it may render the
            // data first); once data flows, a pause counts as a stall.
            const auto idleEnd = m_bStarted ? m_progress + std::chrono::milliseconds(m_limits.idleMilliseconds)
                                            : Clock::time_point::max();
            const auto totalEnd = m_start + std::chrono::milliseconds(m_limits.totalMilliseconds);
            const auto end = idleEnd < totalEnd ? idleEnd : totalEnd;
            if (now >= end)
                return ReadResult::kTimedOut;
            if (m_limits.pump)
                m_limits.pump();
            if (XPending(m_pDisplay) > 0)
                continue;
            pollfd descriptor{ConnectionNumber(m_pDisplay), POLLIN, 0};
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
            if (m_limits.pump && wait > 5)
                wait = 5; // the pumped loop gets its turn again soon
            poll(&descriptor, 1, static_cast<int>(wait));
        }
    }

    // Reads and deletes the property (deleting asks an INCR owner for more);
    // with `taken`, appends an INCR chunk and answers its size.
    ReadResult _TakeProperty(std::string* bytes, Atom* type, bool* incremental, size_t* taken = nullptr)
    {
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Long units: everything at once.
        if (XGetWindowProperty(m_pDisplay, m_window, m_property, 0, static_cast<long>(m_limits.maxBytes / 4 + 1),
                               True, AnyPropertyType, type, &format, &count, &after, &data) != Success)
            return ReadResult::kNone;
        ReadResult result = ReadResult::kData;
        if (*type == m_incr)
        {
            *incremental = true;
            // Its value is a lower bound of the size: room at once spares
            // copies as the data grows, within a modest cap.
            if (data != nullptr && format == 32 && count == 1)
                bytes->reserve(std::min(static_cast<size_t>(*reinterpret_cast<const long*>(data)), kReserveCap));
        }
        else if (after > 0)
            result = ReadResult::kTooBig;
        else if (data != nullptr)
        {
            // 32-bit items arrive as longs.
            const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
            const size_t size = count * unit;
            if (taken == nullptr)
                bytes->assign(reinterpret_cast<const char*>(data), size);
            else if (bytes->size() + size > m_limits.maxBytes)
                result = ReadResult::kTooBig;
            else
            {
                bytes->append(reinterpret_cast<const char*>(data), size);
                *taken = size;
            }
        }
        if (data != nullptr)
            XFree(data);
        XFlush(m_pDisplay);
        return result;
    }

    std::string m_name;
    std::vector<Window> m_abandoned;
    Limits m_limits;
    Display* m_pDisplay = nullptr;
    Window m_window = 0;
    Atom m_property = None;
    Atom m_incr = None;
    Clock::time_point m_start;
    Clock::time_point m_progress;
    bool m_bStarted = false;
    bool m_bReading = false;
    bool m_bFixes = false;
    int m_nFixesEvent = 0;
    std::map<Atom, Offer> m_offers;
};

// The reader of the display, made on first use (one caller at a time: the
// window system reads on the GTK thread only, and a read made from within
// another's pump is refused).
Reader* g_reader = nullptr;

Reader& ReaderOf(const std::string& display)
{
    if (g_reader == nullptr || g_reader->Name() != display || g_reader->GetDisplay() == nullptr)
    {
        delete g_reader;
        g_reader = new Reader(display);
    }
    return *g_reader;
}
} // namespace

void Close()
{
    delete g_reader;
    g_reader = nullptr;
}

ReadResult Read(const std::string& display, const char* selection, const std::string& target, std::string* bytes,
                const Limits& limits)
{
    Atom type = None;
    return ReaderOf(display).Read(selection, target, bytes, &type, limits);
}

ReadResult HasTargets(const std::string& display, const char* selection,
                      const std::vector<std::vector<std::string>>& sets, std::vector<bool>* has,
                      const Limits& limits)
{
    has->assign(sets.size(), false);
    Reader& reader = ReaderOf(display);
    std::vector<Atom> offered;
    const ReadResult result = reader.Targets(selection, &offered, limits);
    if (result != ReadResult::kData)
        return result;
    for (size_t i = 0; i < sets.size(); ++i)
        for (const std::string& target : sets[i])
        {
            const Atom wanted = XInternAtom(reader.GetDisplay(), target.c_str(), False);
            if (std::find(offered.begin(), offered.end(), wanted) != offered.end())
                (*has)[i] = true;
        }
    return ReadResult::kData;
}
} // namespace ywsselection

namespace ywsselection
{
bool HasOwner(const char* selection)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                              gdk_x11_get_xatom_by_name_for_display(display, selection)) != None;
}
} // namespace ywsselection
