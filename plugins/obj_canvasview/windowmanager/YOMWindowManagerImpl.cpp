/*
 * Keeps a list of windows shared between processes and moves this process's arranged windows out
 * of the way of other processes' floating ones. The owner changes the list and posts it through
 * the message object; a client posts add and remove requests as events and takes over each list
 * that comes back. A new list makes a client post a message to its registered windows, and the
 * moving happens when that message returns through OnEvent. Guard protects the shared list, the
 * local registrations and their flags, and a window's rectangle is read before Guard is taken.
 */
#include "windowmanager/YOMWindowManagerImpl.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "YDKGeometry.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSSystem.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSEvents.h"

namespace
{
// The message object's only data kind.
constexpr int32_t kWindowList = 0;
// The request events a client posts on the message object's source: type
// number 255, group 255, the request's code.
constexpr uint32_t kRequestType = 255;
constexpr uint32_t kRequestGroup = 255;

// The header must stay first: _Send passes its address as the event, and SerializeEvent casts that
// address back to the whole record.
struct RequestRecord
{
    YOS_EVENT_RECORD header;
    YOM_WINDOW_REQUEST request;
};

bool ProcessGone(uint32_t pid)
{
    // Signal 0 delivers nothing and only tests for the process. A failure such as EPERM still
    // means that it exists, so ESRCH alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// On success the caller receives the reference that Detach gives up. On failure out is left as it
// was, which is why the callers clear it first.
YOSBOOL HandOut(const std::vector<uint8_t>& bytes, YOSData** out)
{
    YDKPtr<YOSData> data;
    if (g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data) || data.IsNull())
        return 0;
    *out = data.Detach();
    return 1;
}
} // namespace

// The message object's lock, then the manager's: the order every path takes.
class YOMWindowManagerImpl::Guard
{
public:
    explicit Guard(YOMWindowManagerImpl* manager) : m_pManager(manager)
    {
        {
            // Stop may let go of the object meanwhile: the copy keeps it.
            std::lock_guard<std::recursive_mutex> copy(manager->m_lock);
            m_object = manager->m_object;
        }
        // The manager's lock is free again by now; waiting for the object's lock while holding it
        // would reverse the order and could deadlock.
        if (!m_object.IsNull())
            m_object->Lock();
        m_pManager->m_lock.lock();
    }
    ~Guard()
    {
        // Unlocks in reverse order. The member pointer is released only after this body, so the
        // object outlives its own Unlock.
        m_pManager->m_lock.unlock();
        // The outermost unlock sends the posted list.
        if (!m_object.IsNull())
            m_object->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    YOMWindowManagerImpl* m_pManager;
    YDKPtr<YOSMessageObject> m_object;
};

YOMWindowManagerImpl::YOMWindowManagerImpl()
{
    m_nProcessId = !g_oSystem.IsNull() ? static_cast<uint32_t>(g_oSystem->GetProcessId())
                                       : static_cast<uint32_t>(::getpid());
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_nKitType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    }
    // Its own message: the module's is the page views'.
    if (!g_oWindowSystem.IsNull())
    {
        m_nArrangeMessage = g_oWindowSystem->AllocateId();
        m_nShareMessage = g_oWindowSystem->AllocateId();
    }
}

YOMWindowManagerImpl::~YOMWindowManagerImpl()
{
    // Comes first because the message object's callbacks use the registrations and message ids
    // taken down below.
    Stop();
    for (Local& entry : m_local)
        if (!m_listener.IsNull())
            entry.window->RemoveCallback(m_listener, 1);
    m_local.clear();
    if (m_nArrangeMessage != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->FreeId(m_nArrangeMessage);
    if (m_nShareMessage != 0 && !g_oWindowSystem.IsNull())
        g_oWindowSystem->FreeId(m_nShareMessage);
}

YOSBOOL YOMWindowManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMWindowManager>(this, id, out);
}

// May be called again, as it lets go of the earlier object first. The role is set before the new
// object exists, so its callbacks already find it. If no object can be made, m_object stays null:
// requests and posts are then dropped, and Guard takes the manager's lock alone.
void YOMWindowManagerImpl::Start(bool client)
{
    Stop();
    m_bOwner = !client;
    YDKPtr<YOSMessageObject> object;
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(L"YOMWindowManager", client ? YOS_MSGOBJ_CLIENT : YOS_MSGOBJ_OWNER,
                                               this, &kWindowList, 1, &object);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_object = object;
}

void YOMWindowManagerImpl::Stop()
{
    YDKPtr<YOSMessageObject> object;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // This second reference keeps the Release under the lock from being the last one.
        object = m_object;
        m_object.Release();
    }
    // The last release waits for a callback in progress, which takes the lock.
    object.Release();
}

// An empty result means that the window takes no part at present: it is null, hidden, minimized,
// maximized, full screen or cannot be measured. Otherwise position and size become edges: 300 by
// 200 at (100, 50) gives {100, 50, 400, 250}.
YOSRECT YOMWindowManagerImpl::WindowRect(YWSWindow* window)
{
    YOSRECT rect = {0, 0, 0, 0};
    if (window == nullptr || !window->IsVisible() || window->GetShowState() == YWS_SHOW_MINIMIZED ||
        window->GetShowState() == YWS_SHOW_MAXIMIZED || window->IsFullScreen())
        return rect;
    float x = 0, y = 0, width = 0, height = 0;
    if (!window->GetPosition(&x, &y) || !window->GetFrameSize(&width, &height))
        return rect;
    return {x, y, x + width, y + height};
}

// Needs a window that is not null. The pointer leads into m_local, so it holds only under the lock
// and until the vector next changes.
YOMWindowManagerImpl::Local* YOMWindowManagerImpl::_Find(YWSWindow* window)
{
    const uint16_t id = window->GetId();
    for (Local& entry : m_local)
        if (entry.window->GetId() == id)
            return &entry;
    return nullptr;
}

// Both numbers are compared, since the list mixes windows of several processes.
bool YOMWindowManagerImpl::_HasGlobal(uint32_t processId, uint32_t windowId)
{
    for (const YOM_WINDOW_GLOBAL& record : m_global)
        if (record.processId == processId && record.windowId == windowId)
            return true;
    return false;
}

YOSBOOL YOMWindowManagerImpl::_Register(YWSWindow* window, uint32_t kind)
{
    if (window == nullptr)
        return 0;
    const YOSRECT rect = WindowRect(window);
    Guard guard(this);
    m_local.push_back({kind, YDKPtr<YWSWindow>(window), 0, rect, false, {0, 0, 0, 0}});
    if (!m_listener.IsNull())
        window->AddCallback(m_listener);
    // The owner lists the window even while its rectangle is empty, and _Arrange passes over such
    // records. A client asks only for a window that can be seen; for a hidden one the request
    // follows from OnEvent once it is shown.
    if (m_bOwner)
        _AddGlobal({kind, m_nProcessId, window->GetId(), rect});
    else if (!YOMWindowRectEmpty(rect))
        _Share(window, true, rect);
    return 1;
}

// The entry is found by window id alone; kind only goes into the request. The result is 1 only if
// a local entry was there.
YOSBOOL YOMWindowManagerImpl::_Unregister(YWSWindow* window, uint32_t kind)
{
    if (window == nullptr)
        return 0;
    bool found = false;
    {
        Guard guard(this);
        const uint16_t id = window->GetId();
        for (auto it = m_local.begin(); it != m_local.end(); ++it)
            if (it->window->GetId() == id)
            {
                // Drops the entry's reference, so the caller's own must keep the window alive for
                // the RemoveCallback below.
                m_local.erase(it);
                found = true;
                break;
            }
        if (m_bOwner)
            _RemoveGlobal(m_nProcessId, id);
        else if (found)
            _Send(YOM_WINDOW_REQUEST_REMOVE, kind, id, {0, 0, 0, 0});
    }
    // Outside the lock: the removal waits for a listener call in progress,
    // which may be waiting for the lock.
    if (!m_listener.IsNull())
        window->RemoveCallback(m_listener, 1);
    return found ? 1 : 0;
}

// Call with Guard held. The entry remembers what was last asked for, so showing a window twice
// sends one request. A changed rectangle alone sends nothing.
void YOMWindowManagerImpl::_Share(YWSWindow* window, bool add, const YOSRECT& rect)
{
    Local* entry = _Find(window);
    if (entry == nullptr)
        return;
    const uint32_t windowId = window->GetId();
    // Shown again before the owner's list without it came back, it is
    // asked for again all the same.
    if (add == entry->requested)
        return;
    // Set whether or not _Send manages to post; _Reshare later corrects it from the owner's list.
    entry->requested = add;
    if (add)
        _Send(YOM_WINDOW_REQUEST_ADD, entry->kind, windowId, rect);
    else
        _Send(YOM_WINDOW_REQUEST_REMOVE, entry->kind, windowId, {0, 0, 0, 0});
}

void YOMWindowManagerImpl::_Send(uint32_t code, uint32_t kind, uint32_t windowId, const YOSRECT& rect)
{
    YDKPtr<YOSEventSource> source;
    // Without an object or its event source the request is dropped silently.
    if (m_object.IsNull() || g_oEventFactory.IsNull() || !m_object->GetEventSource(&source) || source.IsNull())
        return;
    RequestRecord record;
    // Clears the header fields not set below, and any padding.
    std::memset(&record, 0, sizeof(record));
    // The size covers the request as well as the header; SerializeEvent refuses anything shorter.
    // The code goes into both the id and the request, and the two must agree there.
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(kRequestType, kRequestGroup, code);
    record.header.sender = source.Get();
    record.header.senderAccessor = &YOSEventValueAccessor;
    record.request = {code, {kind, m_nProcessId, windowId, rect}};
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record.header, &event) && !event.IsNull())
        source->Post(event);
}

void YOMWindowManagerImpl::_Post()
{
    if (!m_object.IsNull())
        m_object->Post(kWindowList);
}

// Call with Guard held, whose outermost unlock sends the list.
void YOMWindowManagerImpl::_AddGlobal(const YOM_WINDOW_GLOBAL& record)
{
    m_global.push_back(record);
    _Cleanup();
    _Post();
}

void YOMWindowManagerImpl::_RemoveGlobal(uint32_t processId, uint32_t windowId)
{
    bool removed = false;
    for (auto it = m_global.begin(); it != m_global.end(); ++it)
        if (it->processId == processId && it->windowId == windowId)
        {
            m_global.erase(it);
            removed = true;
            break;
        }
    // Runs even if nothing matched, and does its own posting for the entries it drops.
    _Cleanup();
    if (removed)
        _Post();
}

void YOMWindowManagerImpl::_Cleanup()
{
    // Only a process that has ended loses its entries: one that runs without
    // being a listed application (started by hand, or before the
    // application manager's first look) keeps them.
    for (auto it = m_global.begin(); it != m_global.end();)
        if (it->processId != m_nProcessId && ProcessGone(it->processId))
        {
            // erase returns the next entry, so only the other branch advances; advancing here too
            // would skip one.
            it = m_global.erase(it);
            _Post();
        }
        else
            ++it;
}

void YOMWindowManagerImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    if (kind != kWindowList)
        return;
    // Decoded into a local list before any lock is taken, so a malformed message leaves the
    // current list standing.
    std::vector<YOM_WINDOW_GLOBAL> list;
    if (!YOMDecodeWindowList(bytes, length, &list))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMWindowManager*>(this),
                L"A window list of %u bytes that disagrees with its count - dropped", length);
        return;
    }
    Guard guard(this);
    // The owner's own list is the authority and is not replaced from outside.
    if (m_bOwner)
        return;
    // Replaced whole: windows missing from the new list are forgotten. Each local window is then
    // told by message, so that _Arrange runs from its event handling and not inside this callback.
    m_global = std::move(list);
    if (!g_oWindowSystem.IsNull())
        for (Local& entry : m_local)
            g_oWindowSystem->PostWindowMessage(entry.window, m_nArrangeMessage, 3);
}

void YOMWindowManagerImpl::OnResynced()
{
    // This is the object's delivery thread, whose posts stay in this
    // process: the windows' own thread sends the requests.
    Guard guard(this);
    // An owner has nothing to ask for. On a client, each message posted below comes back through
    // OnEvent to _Reshare.
    if (m_bOwner || g_oWindowSystem.IsNull())
        return;
    for (Local& entry : m_local)
        g_oWindowSystem->PostWindowMessage(entry.window, m_nShareMessage, 0);
}

void YOMWindowManagerImpl::_Reshare(YWSWindow* window)
{
    const YOSRECT rect = WindowRect(window);
    Guard guard(this);
    Local* entry = m_bOwner ? nullptr : _Find(window);
    if (entry == nullptr)
        return;
    // The owner's list that came with the synchronisation is what it holds.
    entry->requested = _HasGlobal(m_nProcessId, window->GetId());
    // Sends only the difference: a visible window missing from the list is added, a hidden one
    // still listed is removed, and one that already agrees causes no request.
    _Share(window, !YOMWindowRectEmpty(rect), rect);
}

YOSBOOL YOMWindowManagerImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (kind != kWindowList)
        return 0;
    // Held through the encoding, so the count and the records describe the same list.
    Guard guard(this);
    return HandOut(YOMEncodeWindowList(m_global), out);
}

YOSBOOL YOMWindowManagerImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const YOS_EVENT_RECORD* header = event != nullptr ? event->GetData() : nullptr;
    // The size is tested before the cast below reads past the header. Events of other types or
    // groups are refused, and so is everything on the owner, which sends no requests.
    if (m_bOwner || header == nullptr || header->size < sizeof(RequestRecord) ||
        YOSEventTypeNumber(header->id) != kRequestType || YOSEventGroup(header->id) != kRequestGroup)
        return 0;
    const YOM_WINDOW_REQUEST& request = reinterpret_cast<const RequestRecord*>(header)->request;
    if (YOSEventCode(header->id) != request.code)
        return 0;
    return HandOut(YOMEncodeWindowRequest(request), out);
}

// Works by side effect: a valid request changes the owner's list at once, and the return is 0 with
// a null event even on success.
YOSBOOL YOMWindowManagerImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    YOM_WINDOW_REQUEST request;
    if (!YOMDecodeWindowRequest(bytes, length, &request))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMWindowManager*>(this),
                L"A window request of %u bytes with no known code or rectangle - dropped", length);
        return 0;
    }
    Guard guard(this);
    // A client ignores requests, since its list is only a copy of the owner's.
    if (!m_bOwner)
        return 0;
    if (request.code == YOM_WINDOW_REQUEST_ADD)
        _AddGlobal(request.record);
    else
        _RemoveGlobal(request.record.processId, request.record.windowId);
    // No event is made of it.
    return 0;
}

// Receives the events of the registered windows, and sorts them into moves to track, changes of
// visibility to share, and the manager's two posted messages. These arrive as paint group commands
// with the message id in the low 16 bits.
void YOMWindowManagerImpl::OnEvent(YOSEvent* event)
{
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || YOSEventTypeNumber(record->id) != m_nKitType)
        return;
    YWSWindow* window = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    if (window == nullptr)
        return;
    const uint32_t group = YOSEventGroup(record->id);
    const uint32_t code = YOSEventCode(record->id);
    if (group == YWS_GROUP_WINDOW)
    {
        if (code == YWS_EVENT_MOVED || code == YWS_EVENT_SIZE_CHANGED)
            _Track(window);
        else if (code == YWS_EVENT_SHOWN_CHANGED || code == YWS_EVENT_SHOW_STATE_CHANGED)
        {
            // Hiding, minimizing, maximizing and full screen all give an empty rectangle here, and
            // so become a removal request; a return to normal becomes an add.
            const YOSRECT rect = WindowRect(window);
            Guard guard(this);
            if (!m_bOwner)
                _Share(window, !YOMWindowRectEmpty(rect), rect);
        }
        else if (code == YWS_EVENT_DESTROYED)
        {
            // Only withdraws the window from the shared list; the local entry stays until
            // _Unregister.
            Guard guard(this);
            if (!m_bOwner)
                _Share(window, false, {0, 0, 0, 0});
        }
    }
    else if (group == YWS_GROUP_PAINT && code == YWS_EVENT_COMMAND &&
             (record->command.command & 0xFFFFu) == m_nArrangeMessage)
        _Arrange(window);
    else if (group == YWS_GROUP_PAINT && code == YWS_EVENT_COMMAND && m_nShareMessage != 0 &&
             (record->command.command & 0xFFFFu) == m_nShareMessage)
        _Reshare(window);
}

// Decides whether a window that was pushed aside has since been placed elsewhere, in which case
// _Arrange must not put it back.
void YOMWindowManagerImpl::_Track(YWSWindow* window)
{
    const YOSRECT now = WindowRect(window);
    Guard guard(this);
    // SetBounds may report the move while _Apply is still inside it; the recursive lock lets that
    // call reach this test.
    if (m_bArranging)
        return;
    Local* entry = _Find(window);
    if (entry == nullptr)
        return;
    // The window system reports the manager's own moves later.
    if (entry->applied && YOMWindowRectsEqual(now, entry->appliedRect))
        return;
    const YOSRECT& old = entry->rect;
    const auto same = [](float a, float b) { return std::fabs(a - b) < 0.0001f; };
    // All four edges must differ from the saved place. From {0,0,400,300}, a drag to
    // {50,20,450,320} drops the mark, while pulling only the right edge, or moving straight
    // sideways, keeps it.
    if (!same(now.left, old.left) && !same(now.top, old.top) && !same(now.right, old.right) &&
        !same(now.bottom, old.bottom))
        entry->moved = 0;
}

// Shrinks the window away from other processes' floating windows, or returns it to its saved place
// once no floating window is listed.
void YOMWindowManagerImpl::_Arrange(YWSWindow* window)
{
    const YOSRECT present = WindowRect(window);
    YOSRECT screen = {0, 0, 0, 0};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_ALL_SCREENS, &screen);
    Guard guard(this);
    Local* entry = _Find(window);
    if (entry == nullptr)
        return;
    const bool eligible = entry->kind == YOM_WINDOW_ARRANGED && !YOMWindowRectEmpty(present);
    YOSRECT target = present;
    bool anyFloating = false;
    if (eligible)
        for (const YOM_WINDOW_GLOBAL& other : m_global)
        {
            if (YOMWindowRectEmpty(other.rect))
                continue;
            // Noted before the process test below: a floating window of this process pushes
            // nothing aside, but it does hold back the return to the saved place.
            if (other.kind == YOM_WINDOW_FLOATING)
                anyFloating = true;
            if (other.processId == m_nProcessId || other.kind == YOM_WINDOW_ARRANGED)
                continue;
            // Overlap is tested against the present place, but the shrinking adds up in target. A
            // window {0,0,1000,800} with floating ones at {700,0,1000,800} and {0,600,1000,800}
            // goes to {0,0,700,800}, then to {0,0,700,600}, given a screen that holds it all.
            if (YDKRectsIntersect(present, other.rect))
                target = YOMShrinkAway(target, other.rect, screen);
        }
    if (eligible && anyFloating)
    {
        if (YOMWindowRectsEqual(target, present))
            return;
        // Only the first push saves the place. A later one would overwrite it with an already
        // shrunken rectangle, and the original would be lost.
        if ((entry->moved & 1) == 0)
        {
            entry->moved = 1;
            entry->rect = present;
        }
        _Apply(*entry, target);
        return;
    }
    // Reached when no floating window is listed or this window is not eligible. The mark is
    // cleared along with the return, so it happens once.
    if ((entry->moved & 1) != 0)
    {
        target = entry->rect;
        entry->moved = 0;
    }
    if (!YOMWindowRectsEqual(target, present))
        _Apply(*entry, target);
}

void YOMWindowManagerImpl::_Apply(Local& entry, const YOSRECT& rect)
{
    // Recorded before the move, so that _Track knows the report as the manager's own even when it
    // comes after m_bArranging is false again.
    entry.applied = true;
    entry.appliedRect = rect;
    // Keeps the window alive through SetBounds, whose callbacks on this thread could unregister
    // it. The entry may then be gone, so it is not touched afterwards.
    YDKPtr<YWSWindow> window = entry.window;
    m_bArranging = true;
    window->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_bArranging = false;
}

// Returns a copy made under the lock, which the caller can read without it and which later changes
// do not reach.
std::vector<YOM_WINDOW_GLOBAL> YOMWindowManagerImpl::GetGlobalList()
{
    Guard guard(this);
    return m_global;
}

// The copied entries hold references of their own, so their windows stay alive as long as the copy
// does.
std::vector<YOMWindowManagerImpl::Local> YOMWindowManagerImpl::GetLocalList()
{
    Guard guard(this);
    return m_local;
}
