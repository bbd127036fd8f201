// The tablet part of a fake device stack for the network tablet device: a
// tablet device that records every event posted on its source (pen, button,
// property and application state, at the post) and relays an enabling asked
// for by its handler back into the handler, as the tablet device system
// does; and a factory that makes such devices and keeps the requests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YNDTabletDeviceImpl.h"
#include "YTDTablet.h"

namespace ndtest
{
// Replaces the tablet device stack with a factory that records requests and with tablets that each
// hold one connected handler. Connect and Drive switch the handler's mode, and the handler's own
// request comes back through the tablet's SetEnabled. Posts on a tablet's source reach OnPost,
// which stores them under m_lock for a test to await and copy out. Handlers are called with m_lock
// released, so they may call back into the tablet. The global event factory has to be bound before
// a tablet is made.
struct PostedEvent
{
    uint32_t group;
    uint32_t code;
    float x;
    float y;
    // Filled from the pen record's penIndex.
    uint32_t pressure;
    uint32_t buttons;
    // A button, or the application state.
    uint32_t value;
    YND_TABLET_PROPERTY_RECORD property;
    // Copied from the record without taking a reference: fit for comparing identity, not for
    // calling through.
    void* device;
};

class FakeNetTablet final : public YDKCounted<YTDDevice>, public YOSEventSourceCallback
{
public:
    FakeNetTablet(const wchar_t* name, uint32_t deviceId, uint32_t mode)
        : m_name(name != nullptr ? name : L""), m_deviceId(deviceId), m_mode(mode)
    {
        // Registered before the source exists, because OnPost compares every event with m_type.
        m_type = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        g_oEventFactory->CreateEventSource(static_cast<YTDDevice*>(this), this, &m_events);
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDDevice>(this, id, out);
    }

    // What a new handler is told at its attach.
    uint32_t enabled = 0;
    // Also what IsInteractive and GetEnabled report. Drive does not update it: after Drive(1, 1,
    // 0) it still has the value the test set. These fields are read without m_lock, so set them
    // before the tablet is connected.
    uint32_t interactive = 0;
    uint32_t collaborateState = 0;

    // The tablet device system switching the handler's mode.
    YOSBOOL Drive(uint32_t on, uint32_t active, uint32_t state)
    {
        // Handler() copies the pointer and lets go of the lock before the call; without a handler
        // the result is 0.
        YTDDeviceHandler* handler = Handler();
        return handler != nullptr ? handler->SetEnabled(on, active, state) : 0;
    }

    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(m_name.c_str(), out); }
    YOSBOOL SetName(const wchar_t*) override { return 1; }
    uint32_t GetProductID() override { return YTD_PRODUCT_MOBILE; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    // Connected means a handler is set, so Connect with null leaves the tablet unconnected without
    // counting a disconnect.
    YOSBOOL IsConnected() override { return Handler() != nullptr ? 1 : 0; }
    YOSBOOL Disconnect() override
    {
        // The handler is forgotten, not called. Every call counts, also one made when no handler
        // was set.
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = nullptr;
        ++m_disconnects;
        return 1;
    }
    YOSBOOL Connect(YTDDeviceHandler* handler, YOSInterface*) override
    {
        {
            // The inner scope ends the lock before the handler is called. The handler may answer
            // with SetEnabled, which takes the same non-recursive mutex and would deadlock.
            std::lock_guard<std::mutex> guard(m_lock);
            m_handler = handler;
        }
        if (handler != nullptr)
            handler->SetEnabled(enabled, interactive, collaborateState);
        return 1;
    }
    YOSBOOL QueryConnectionInterface(const YOSIID&, void**) override { return 0; }
    YOSBOOL IsInteractive() override { return interactive; }
    // The flags and the result can differ: with enabled 0 and interactive 1 the flags hold
    // YTD_ENABLE_INTERACTIVE while 0 is returned.
    YOSBOOL GetEnabled(uint32_t* flags) override
    {
        *flags = (enabled != 0 ? 1u : 0u) | (interactive != 0 ? YTD_ENABLE_INTERACTIVE : 0u);
        return enabled;
    }
    // A handler asking for interactive mode gets it, as from the system.
    YOSBOOL SetEnabled(uint32_t set, uint32_t active, uint32_t state, uint32_t mask) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded before it is relayed, so a request is already in Enablings when the
            // handler's mode switches. Requests that are not relayed are recorded too.
            m_enablings.push_back({set, active, state, mask});
        }
        // The mask picks the relay and `active` the direction: set 1 with the interactive bit and
        // active 0 calls Drive(1, 0, state), which turns interactive mode off. With set 0 nothing
        // reaches the handler.
        if (set != 0 && (mask & YTD_ENABLE_INTERACTIVE) != 0)
            Drive(1, active, state);
        return 1;
    }
    YOSBOOL IsNumbered() override { return 0; }
    uint32_t GetMode() override { return m_mode; }
    YOSBOOL SetMode(uint32_t) override { return 1; }
    uint8_t GetPadNumber() override { return YTD_PAD_NONE; }
    YOSBOOL SetPadNumber(uint8_t) override { return 1; }
    void GetSize(uint32_t* width, uint32_t* height) override { *width = *height = 0xFFFFFFFFu; }
    uint32_t SupportsDocumentSync() override { return 1; }
    uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) override
    {
        YTDDeviceHandler* handler = Handler();
        return handler != nullptr ? handler->SetDocumentSync(view, document, sync) : 0;
    }
    uint32_t GetDocumentSyncState() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_events.Get();
        // The caller gets a reference of its own to release, beside the one m_events keeps.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr ? 1 : 0;
    }
    // The three Send methods post nothing, so a test's events come only from posts on the source.
    void SendPenDown(uint8_t, float, float, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) override
    {
    }
    void SendPenUp(uint8_t, float, float) override {}
    void SendPenMove(uint8_t, float, float) override {}

    YOSBOOL OnPost(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const YOS_EVENT_RECORD* record = event->GetData();
        // Others (a lesson's changes) go on to the listeners.
        if (YOSEventTypeNumber(id) != m_type)
            return 1;
        PostedEvent seen = {};
        seen.group = YOSEventGroup(id);
        seen.code = YOSEventCode(id);
        // The size is checked before each cast so that a short record is not read past its end.
        // One too short for its branch falls through to the later ones, and one that fits none is
        // still stored, with its other fields zero.
        if (seen.group == YTD_GROUP_PEN && seen.code <= YTD_PEN_MOVE && record->size >= sizeof(YTD_TABLET_PEN_RECORD))
        {
            const auto* pen = reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record);
            seen.x = pen->x;
            seen.y = pen->y;
            seen.pressure = pen->penIndex;
            seen.buttons = pen->buttons;
            seen.device = pen->device;
        }
        else if (seen.code == YND_TABLET_PROPERTY && record->size >= sizeof(YND_TABLET_PROPERTY_RECORD))
        {
            seen.property = *reinterpret_cast<const YND_TABLET_PROPERTY_RECORD*>(record);
            seen.device = seen.property.device;
        }
        else if (record->size >= sizeof(YTD_TABLET_BUTTON_RECORD))
        {
            const auto* button = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record);
            seen.value = button->value;
            seen.device = button->device;
        }
        // Locked only once the event is decoded; the append and the wake-up share the lock with
        // the waiter's count.
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(seen);
        m_changed.notify_all();
        return 1;
    }

    std::vector<PostedEvent> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }
    // Pen, button and property events only.
    std::vector<PostedEvent> PenEvents()
    {
        std::vector<PostedEvent> pens;
        // Events() takes m_lock itself, so it must not be held here; the loop walks a copy that
        // later posts do not change.
        for (const PostedEvent& seen : Events())
            if (seen.group == YTD_GROUP_PEN)
                pens.push_back(seen);
        return pens;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // WaitEvents counts from here: after two events and a clear, WaitEvents(1) waits for the
        // third.
        m_seen.clear();
    }
    bool WaitEvents(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Returns at once when enough events are stored, and false at the deadline. Events of
        // every group count, so PenEvents may give fewer than `count`.
        return m_changed.wait_for(lock, deadline, [&] { return m_seen.size() >= count; });
    }
    YTDDeviceHandler* Handler()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handler;
    }
    // The arguments of one SetEnabled call, filled by position there, so the field order has to
    // match.
    struct Enabling
    {
        uint32_t set, interactive, state, mask;
    };
    std::vector<Enabling> Enablings()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_enablings;
    }
    uint32_t Disconnects()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_disconnects;
    }

private:
    // Private, so a tablet cannot live on the stack and ends through its reference count.
    ~FakeNetTablet() override = default;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::wstring m_name;
    const uint32_t m_deviceId;
    const uint32_t m_mode;
    uint32_t m_type = 0;
    YDKPtr<YOSEventSource> m_events;
    // A bare pointer without a reference: the handler has to stay alive until it disconnects.
    YTDDeviceHandler* m_handler = nullptr;
    uint32_t m_disconnects = 0;
    std::vector<Enabling> m_enablings;
    std::vector<PostedEvent> m_seen;
};

// One new device per request; what the next device is told at its attach.
class FakeNetTabletFactory final : public YDKCounted<YTDDeviceFactory>
{
public:
    struct Request
    {
        std::wstring name;
        // CreateDevice fills these by position; keep the order the same in both places.
        uint32_t productId, deviceId, width, height, mode, numbered;
    };
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDDeviceFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width, uint32_t height,
                         uint32_t mode, uint32_t numbered, YTDDevice** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(Request{name != nullptr ? name : L"", productId, deviceId, width, height, mode, numbered});
        YDKPtr<FakeNetTablet> device;
        // Attach takes over the reference that comes with `new`. The copy in m_devices and the
        // Retain for `out` add their own, so the tablet outlives this call on both sides.
        device.Attach(new FakeNetTablet(name, deviceId, mode));
        // Copied before the tablet is handed out, since its Connect passes these values to the
        // handler.
        device->enabled = enabled;
        device->interactive = interactive;
        device->collaborateState = collaborateState;
        m_devices.push_back(device);
        *out = device.Get();
        (*out)->Retain();
        return 1;
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    YDKPtr<FakeNetTablet> Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A null pointer when no tablet was made since the last Clear.
        return m_devices.empty() ? YDKPtr<FakeNetTablet>() : m_devices.back();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Drops only the factory's references; a tablet held elsewhere lives on. The requests
        // stay, so their indexes no longer match the tablets made afterwards.
        m_devices.clear();
    }

    // These apply to tablets made from now on; those already made keep their own copies.
    uint32_t enabled = 0;
    uint32_t interactive = 0;
    uint32_t collaborateState = 0;

private:
    ~FakeNetTabletFactory() override = default;
    std::mutex m_lock;
    std::vector<Request> m_requests;
    std::vector<YDKPtr<FakeNetTablet>> m_devices;
};
} // namespace ndtest
