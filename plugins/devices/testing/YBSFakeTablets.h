// Stand-ins for the tablet device system until its devices exist: a tablet
// device that records what its handler is told and every tablet event
// posted on its source (at the post, on the poster's thread), and a
// factory that makes such devices and keeps them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YTDTablet.h"

namespace ybstest
{
// Fields that an event's record does not carry stay 0: a pad button fills value and device, a pen
// event the position, pen index, buttons and device.
struct TabletEvent
{
    uint32_t code; // YTD_PEN_DOWN .. YTD_PAD_BUTTON
    float x;
    float y;
    uint32_t penIndex;
    uint32_t buttons;
    // Of a pad button.
    uint32_t value;
    void* device;
};

// The device is also the callback of its own event source, which is how posts reach OnPost. m_lock
// guards the handler, the connection and the recorded lists, and m_changed wakes the waiting
// methods when events or disconnects arrive. The public settings are plain fields without a lock.
class FakeTabletDevice final : public YDKCounted<YTDDevice>, public YOSEventSourceCallback
{
public:
    FakeTabletDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width, uint32_t height)
        : m_name(name != nullptr ? name : L""), m_productId(productId), m_deviceId(deviceId), m_width(width),
          m_height(height)
    {
        // Without an event factory the device still works, but m_events stays null and
        // GetEventSource returns 0.
        if (!g_oEventFactory.IsNull())
        {
            m_type = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
            g_oEventFactory->CreateEventSource(static_cast<YTDDevice*>(this), this, &m_events);
        }
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDDevice>(this, id, out);
    }

    // The device's mode, pad number and enabling, passed to a new handler.
    uint32_t mode = 0;
    // Connect is the only place that passes these settings to a handler, so set them before it.
    // Changing them later, directly or through SetMode and SetPadNumber, tells the current handler
    // nothing.
    uint8_t padNumber = 7;
    uint32_t enabled = 1;
    uint32_t interactive = 0;
    uint32_t collaborateState = 0;

    YOSBOOL GetName(YOSString** out) override
    {
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out) ? 1 : 0;
    }
    YOSBOOL SetName(const wchar_t* name) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_name = name != nullptr ? name : L"";
        return 1;
    }
    const std::wstring& Name() const { return m_name; }
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    YOSBOOL IsConnected() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Connected means that a handler is present. Connect with a null handler still raises the
        // connect count, but leaves this at 0.
        return m_handler != nullptr ? 1 : 0;
    }
    YOSBOOL Disconnect() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = nullptr;
        m_connection.Release();
        // Counts every call, also one made while nothing is connected, so a test that waits for a
        // given count must include those.
        ++m_disconnects;
        m_changed.notify_all();
        return 1;
    }
    YOSBOOL Connect(YTDDeviceHandler* handler, YOSInterface* connection) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_handler = handler;
            m_connection = YDKPtr<YOSInterface>(connection);
            ++m_connects;
        }
        // The handler is called after m_lock is released. The mutex is not recursive, so a handler
        // that calls back into IsConnected or Disconnect from here would otherwise lock up.
        if (handler != nullptr)
        {
            handler->SetMode(mode);
            handler->SetPadNumber(padNumber);
            handler->SetEnabled(enabled, interactive, collaborateState);
        }
        m_changed.notify_all();
        return 1;
    }
    YOSBOOL QueryConnectionInterface(const YOSIID& id, void** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The lock is held during the query so that Disconnect on another thread cannot release
        // the connection in the middle of it. The connection's QueryInterface must therefore not
        // call back into this device's locking methods.
        return m_connection.IsNull() ? 0 : m_connection->QueryInterface(id, out);
    }
    YOSBOOL IsInteractive() override { return interactive != 0 ? 1 : 0; }
    YOSBOOL GetEnabled(uint32_t* flags) override
    {
        *flags = enabled;
        return enabled != 0 ? 1 : 0;
    }
    // Recorded; the interactive flag and collaborate state are kept.
    YOSBOOL SetEnabled(uint32_t set, uint32_t newInteractive, uint32_t state, uint32_t mask) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The set and mask arguments are only recorded. GetEnabled goes on reporting the public
        // enabled field, which this call leaves alone.
        m_enables.push_back(EnableCall{set, newInteractive, state, mask});
        interactive = newInteractive;
        collaborateState = state;
        return 1;
    }
    struct EnableCall
    {
        uint32_t set;
        uint32_t interactive;
        uint32_t collaborateState;
        uint32_t mask;
    };
    std::vector<EnableCall> EnableCalls()
    {
        // Returns a copy made under the lock, so the caller can walk it while other threads add
        // calls.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_enables;
    }
    YOSBOOL IsNumbered() override { return 1; }
    uint32_t GetMode() override { return mode; }
    YOSBOOL SetMode(uint32_t newMode) override
    {
        mode = newMode;
        return 1;
    }
    uint8_t GetPadNumber() override { return padNumber; }
    YOSBOOL SetPadNumber(uint8_t number) override
    {
        padNumber = number;
        return 1;
    }
    void GetSize(uint32_t* width, uint32_t* height) override
    {
        *width = m_width;
        *height = m_height;
    }
    uint32_t SupportsDocumentSync() override { return 0; }
    // Recorded: the view that shows the device's lesson, and the lesson.
    uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // View and document are kept as bare pointers with no reference taken. They serve for
        // comparing identity; using them further requires that the caller keeps the objects alive.
        m_syncs.push_back(DocumentSync{view, document, sync});
        return 0;
    }
    uint32_t GetDocumentSyncState() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_events.Get();
        // The caller gets a reference of its own and must release it; the device keeps the one in
        // m_events.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr ? 1 : 0;
    }
    // Pen input the suite sends the device: code YTD_PEN_DOWN .. MOVE, the
    // pen type of a down.
    void SendPenDown(uint8_t pen, float x, float y, uint32_t tool, float, uint32_t, uint32_t, uint32_t, uint32_t,
                     uint8_t) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the pen, position and tool are kept; the unnamed arguments are dropped.
        m_sent.push_back(SentPen{YTD_PEN_DOWN, pen, x, y, tool});
    }
    void SendPenUp(uint8_t pen, float x, float y) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An up or a move carries no tool, so 0 is recorded in its place.
        m_sent.push_back(SentPen{YTD_PEN_UP, pen, x, y, 0});
    }
    void SendPenMove(uint8_t pen, float x, float y) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.push_back(SentPen{YTD_PEN_MOVE, pen, x, y, 0});
    }
    struct SentPen
    {
        uint32_t code;
        uint8_t pen;
        float x;
        float y;
        uint32_t tool;
    };
    std::vector<SentPen> Sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    struct DocumentSync
    {
        YTDDevicePropertyCallback* view;
        YOMDocument* document;
        uint8_t sync;
    };
    std::vector<DocumentSync> Syncs()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_syncs;
    }

    // Every tablet event posted on the source is recorded as it is posted;
    // the device's other events (its changes, a network tablet's lesson
    // changes) go out unrecorded.
    YOSBOOL OnPost(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const YOS_EVENT_RECORD* record = event->GetData();
        // m_type is written only in the constructor, so it can be read here without the lock. Both
        // the type and the group must match, since the same source also carries events of other
        // groups.
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YTD_GROUP_PEN)
            return 1;
        TabletEvent seen = {};
        seen.code = YOSEventCode(id);
        // The size is tested before each cast, so a short record is never read past its end. A
        // record too short for both layouts is still recorded, with its code alone.
        if (seen.code == YTD_PAD_BUTTON && record->size >= sizeof(YTD_TABLET_BUTTON_RECORD))
        {
            const auto* button = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record);
            seen.value = button->value;
            seen.device = button->device;
        }
        else if (record->size >= sizeof(YTD_TABLET_PEN_RECORD))
        {
            const auto* pen = reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record);
            seen.x = pen->x;
            seen.y = pen->y;
            seen.penIndex = pen->penIndex;
            seen.buttons = pen->buttons;
            seen.device = pen->device;
        }
        // Taken only once the event is decoded. The lock covers the append, so a waiter that wakes
        // finds the event already in the list.
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(seen);
        m_changed.notify_all();
        return 1;
    }

    std::vector<TabletEvent> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }
    bool WaitEvents(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The count is a total since the device was made, not a number of new events: after two
        // events, waiting for one more means passing 3. The predicate is tested first, so events
        // that have already come return at once, and spurious wakeups do no harm.
        return m_changed.wait_for(lock, deadline, [&] { return m_seen.size() >= count; });
    }
    YTDDeviceHandler* Handler()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Null before a connect and after a disconnect. The lock protects only the reading of the
        // pointer; it does not keep the handler alive once this returns.
        return m_handler;
    }
    bool WaitDisconnects(uint32_t count, std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Also a running total, so a disconnect that happened before the call counts.
        return m_changed.wait_for(lock, deadline, [&] { return m_disconnects >= count; });
    }
    uint32_t Connects()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_connects;
    }

private:
    ~FakeTabletDevice() override = default;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::wstring m_name;
    // The identity and size never change after construction, which is why their getters take no
    // lock.
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    const uint32_t m_width;
    const uint32_t m_height;
    uint32_t m_type = 0;
    YDKPtr<YOSEventSource> m_events;
    // Not owned: no reference is taken, so whoever connects a handler must keep it alive until it
    // is disconnected.
    YTDDeviceHandler* m_handler = nullptr;
    YDKPtr<YOSInterface> m_connection;
    uint32_t m_connects = 0;
    uint32_t m_disconnects = 0;
    std::vector<TabletEvent> m_seen;
    std::vector<SentPen> m_sent;
    std::vector<DocumentSync> m_syncs;
    std::vector<EnableCall> m_enables;
};

// Makes a device per device id asked (the same one again for the same id)
// and keeps them; refuses while told to.
class FakeTabletDeviceFactory final : public YDKCounted<YTDDeviceFactory>
{
public:
    struct Request
    {
        std::wstring name;
        uint32_t productId;
        uint32_t deviceId;
        uint32_t width;
        uint32_t height;
        uint32_t mode;
        uint32_t numbered;
    };
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDDeviceFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width, uint32_t height,
                         uint32_t mode, uint32_t numbered, YTDDevice** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded before the refusal and the lookup, so refused and repeated requests appear in
        // Requests() as well.
        m_requests.push_back(Request{name != nullptr ? name : L"", productId, deviceId, width, height, mode, numbered});
        *out = nullptr;
        // Refusal comes before the lookup, so while it is on even a known device id gets null and
        // 0.
        if (m_refuse)
            return 0;
        // Only the device id is compared. A second request for id 5 with another name or size
        // returns the first device unchanged, although the request list shows the new values.
        for (auto& device : m_devices)
            if (device->GetDeviceID() == deviceId)
            {
                *out = device.Get();
                (*out)->Retain();
                return 1;
            }
        YDKPtr<FakeTabletDevice> device;
        // Mode and numbered are not handed to the device; they can be seen only in the recorded
        // request.
        device.Attach(new FakeTabletDevice(name, productId, deviceId, width, height));
        // The list holds its own reference, so a device outlives the caller's release and can
        // still be examined through Device().
        m_devices.push_back(device);
        *out = device.Get();
        (*out)->Retain();
        return 1;
    }
    void Refuse(bool refuse)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_refuse = refuse;
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    YDKPtr<FakeTabletDevice> Device(size_t i)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The index follows creation, not requests: asking for ids 5, 5 and 9 gives id 5 at 0 and
        // id 9 at 1, and index 2 yields a null pointer.
        return i < m_devices.size() ? m_devices[i] : YDKPtr<FakeTabletDevice>();
    }
    // Lets go of the devices (before the core goes).
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The request list and the refusal flag survive this. A later request for an id seen
        // before makes a new device.
        m_devices.clear();
    }

private:
    ~FakeTabletDeviceFactory() override = default;
    std::mutex m_lock;
    bool m_refuse = false;
    std::vector<Request> m_requests;
    std::vector<YDKPtr<FakeTabletDevice>> m_devices;
};
} // namespace ybstest
