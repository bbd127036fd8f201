// Boards for the interactive manager's tests: devices (virtual unless given
// a product) that are enabled, connected and first among their parent's
// children, each with an event source of its own, optionally with hardware
// that records the calibration it is told; generic pens; and the
// calibration record of one board.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YISSettings.h"
#include "YorelCounted.h"
#include "ycs/YCSDevices.h"

namespace interactivetest
{
// Of each SetCalibration call it keeps the point count, the display and the size, and it drops
// both point arrays, so a test can't check coordinates through it. The counters and the vector
// have no lock, so a test must read them when no other thread can be calling in.
class RecordingCalibrationClient final : public yoreldouble::Counted<YCSCalibrationClient>
{
public:
    void CalibrationStarted() override { ++started; }
    void CalibrationEnded() override { ++ended; }
    YOSBOOL SetCalibration(uint32_t count, const YOSPOINT*, const YOSPOINT*, int32_t display, int32_t width,
                           int32_t height) override
    {
        calls.push_back({count, display, width, height});
        return 1;
    }
    YOSBOOL RequestStartCalibration() override
    {
        // Counted before the answer is given, so a request that `answer` turns down still shows in
        // `asked`.
        ++asked;
        return answer;
    }
    // SetCalibration fills this by position, and the last three fields share a type: reordering
    // them would compile and silently swap the recorded values.
    struct Call
    {
        uint32_t count;
        int32_t display;
        int32_t width;
        int32_t height;
    };
    std::vector<Call> calls;
    // 1: the hardware wants the manual calibration; else it calibrates itself.
    YOSBOOL answer = 1;
    int asked = 0;
    int started = 0;
    int ended = 0;
};

class Board final : public yoreldouble::Counted<YCSDevice>
{
public:
    Board(uint32_t instance, uint32_t deviceId, uint32_t netId, RecordingCalibrationClient* hardware = nullptr)
        : m_nInstance(instance), m_nDeviceId(deviceId), m_nNetId(netId), m_hardware(hardware)
    {
        // If creation fails, m_source stays null; GetEventSource then returns 0 and PostPen posts
        // nothing for this board.
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Board", out); }
    void SetName(const wchar_t*) override {}
    YOSBOOL GetDescription(YOSString** out) override { return GetName(out); }
    void SetDescription(const wchar_t*) override {}
    uint32_t GetFlags() override
    {
        // The enabled and connected bits come from `connected` on each call, so ModifyFlags can't
        // clear them while it is true. With `connected` false, what remains is extraFlags alone.
        return (connected ? (YCS_DEVICE_ENABLED | YCS_DEVICE_CONNECTED) : 0) | extraFlags.load();
    }
    YOSBOOL ModifyFlags(uint32_t clear, uint32_t set) override
    {
        // Clears first, then sets, so a bit named in both masks ends up set. From 0110, clear 0010
        // and set 0001 gives 0101.
        extraFlags = (extraFlags.load() & ~clear) | set;
        return 1;
    }
    YOSBOOL GetOwner(YCSDeviceClass** out) override
    {
        *out = owner.Get();
        if (*out == nullptr)
            return 0;
        // The caller gets a reference of its own and has to release it; without this Retain that
        // release would take away the one the board holds.
        owner->Retain();
        return 1;
    }
    uint32_t GetInstanceNumber() override { return m_nInstance; }
    uint32_t GetDeviceID() override { return m_nDeviceId; }
    uint32_t GetNetID() override { return m_nNetId; }
    // Neither call touches `connected`; a test changes that field directly to plug or unplug the
    // board.
    YOSBOOL Disconnect() override { return 0; }
    YOSBOOL Connect(YOSInterface*) override { return 0; }
    YOSBOOL IsConnected() override { return connected ? 1 : 0; }
    YOSBOOL QueryHardwareInterface(const YOSIID& id, void** out) override
    {
        *out = nullptr;
        // A board made without hardware refuses every interface, and one with hardware answers for
        // the calibration client alone. In both refusals *out is already null.
        if (m_hardware.IsNull() || !YOSIsEqualId(id, IID_YCSCalibrationClient))
            return 0;
        m_hardware->Retain();
        *out = static_cast<YCSCalibrationClient*>(m_hardware.Get());
        return 1;
    }
    // From here to GetChildren the board has no geometry and no relatives: getters give null and
    // 0, and setters refuse with 0 without storing anything.
    YOSBOOL SetShape(YOSShape*) override { return 0; }
    YOSBOOL GetShape(YOSShape** out) override { return NoValue(out); }
    YOSBOOL HasParent() override { return 0; }
    YOSBOOL GetParent(YCSDevice** out) override { return NoValue(out); }
    YOSBOOL SetParent(YCSDevice*, uint32_t, YOSTransform*) override { return 0; }
    uint32_t GetRelationship() override { return 0; }
    YOSBOOL SetRelationship(uint32_t) override { return 0; }
    YOSBOOL GetPlacement(YOSTransform** out) override { return NoValue(out); }
    YOSBOOL SetPlacement(YOSTransform*) override { return 0; }
    YOSBOOL HasChildren() override { return 0; }
    YOSBOOL GetChildren(YOSArray** out) override { return NoValue(out); }
    void Draw(YGSGraphics*, uint32_t) override {}
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_source.Get();
        if (*out == nullptr)
            return 0;
        m_source->Retain();
        return 1;
    }
    // Adds no reference, unlike GetEventSource, so the pointer is good for as long as the board
    // holds its source.
    YOSEventSource* Source() const { return m_source.Get(); }

    // GetFlags and IsConnected both read this, so they change together. Changing it posts no
    // event; a test that needs one must post it itself.
    bool connected = true;
    // Flags beyond the enabled and connected pair (the unclipped flag).
    std::atomic<uint32_t> extraFlags{0};
    // Null: a virtual device; else its product's class (the owner word).
    YDKPtr<YCSDeviceClass> owner;

private:
    // Clears the out pointer as well as returning 0, so a caller that checks just one of the two
    // still sees that there is nothing.
    template <class T> static YOSBOOL NoValue(T** out)
    {
        *out = nullptr;
        return 0;
    }
    uint32_t m_nInstance;
    uint32_t m_nDeviceId;
    uint32_t m_nNetId;
    YDKPtr<RecordingCalibrationClient> m_hardware;
    YDKPtr<YOSEventSource> m_source;
};

// A product's class: only its product id counts here.
class Product final : public yoreldouble::Counted<YCSDeviceClass>
{
public:
    explicit Product(uint32_t id) : m_nId(id) {}
    YOSBOOL GetName(YOSString** out) override { return None(out); }
    YOSBOOL GetDescription(YOSString** out) override { return None(out); }
    YOSBOOL GetIcon(YOSObject** out) override { return None(out); }
    YOSBOOL GetDisplayImage(YOSObject** out) override { return None(out); }
    uint32_t GetProductID() override { return m_nId; }
    uint32_t GetStyle() override { return 0; }
    YOSBOOL GetPens(YOSArray** out) override { return None(out); }
    YOSBOOL GetShape(YOSShape** out) override { return None(out); }
    YOSBOOL GetBounds(YOSShape** out) override { return None(out); }
    YOSBOOL GetMountingStyles(YOSArray** out) override { return None(out); }
    YOSBOOL GetDefaultMountingStyle(YCSMountingStyle** out) override { return None(out); }

private:
    template <class T> static YOSBOOL None(T** out)
    {
        *out = nullptr;
        return 0;
    }
    uint32_t m_nId;
};

class Pen final : public yoreldouble::Counted<YCSPen>
{
public:
    explicit Pen(uint32_t instance, uint32_t type = YCS_PEN_GENERIC) : m_nInstance(instance), m_nType(type) {}
    YOSBOOL GetName(YOSString** out) override { return None(out); }
    YOSBOOL GetIcon(YOSObject** out) override { return None(out); }
    uint32_t GetPenType() override { return m_nType; }
    uint32_t GetFlags() override { return 0; }
    YOSBOOL ModifyFlags(uint32_t, uint32_t) override { return 0; }
    uint32_t GetInstanceNumber() override { return m_nInstance; }
    // Same value as the instance number, so two pens differ in their id exactly when they were
    // made with different instances.
    uint32_t GetPenID() override { return m_nInstance; }
    uint32_t GetSubID() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return None(out); }

private:
    template <class T> static YOSBOOL None(T** out)
    {
        *out = nullptr;
        return 0;
    }
    uint32_t m_nInstance;
    uint32_t m_nType;
};

// Posts a pen event of the board at a point in device units, as the
// board's capture device would.
inline void PostPen(YCSDevice* board, YCSPen* pen, uint32_t eventType, uint32_t code, float x, float y,
                    uint32_t buttons)
{
    YDKPtr<YOSEventSource> source;
    if (!board->GetEventSource(&source) || source.IsNull())
        return;
    // Zeroed first, so any field not assigned below reads as zero instead of stack contents.
    YCS_DEVICE_DATA_RECORD record{};
    record.header.size = sizeof(record);
    record.header.id = YCSMakeEventId(eventType, code);
    record.header.sender = source.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.header.data = static_cast<YOSInterface*>(board);
    record.header.dataAccessor = YOSEventValueAccessor;
    record.pen = static_cast<YOSInterface*>(pen);
    record.penAccessor = YOSEventValueAccessor;
    record.x = x;
    record.y = y;
    record.extra = buttons;
    YDKPtr<YOSEvent> event;
    // A failed creation is silent: the test sees a missing event, not an error here.
    if (g_oEventFactory->CreateEvent(&record.header, &event) && !event.IsNull())
        source->Post(event);
}

// Nine points, row by row from the top left, so the index is row * 3 + column. For 1920 by 1080,
// point 0 is (96, 54), point 4 is (960, 540) and point 8 is (1824, 1026).
inline YISPointSet Targets(float width, float height)
{
    YISPointSet out{};
    size_t i = 0;
    for (float fy : {0.05f, 0.5f, 0.95f})
        for (float fx : {0.05f, 0.5f, 0.95f})
            out[i++] = {fx * width, fy * height};
    return out;
}

// A board calibrated on monitor 0 of the given size: device units are
// three times the pixels (or `units` times), shifted.
inline YISCalibrationRecord RecordFor(float width, float height, float units = 3.0f)
{
    YISCalibrationRecord record;
    record.monitor = 0;
    record.dimensions = {0, 0, width, height};
    record.display = Targets(width, height);
    // Pairs the two sets by index. With the default units, the centre of a 1920 by 1080 monitor,
    // (960, 540), becomes (2980, 1700). The shifts differ per axis, 100 and 80, so mixing up x and
    // y changes the result.
    for (size_t i = 0; i < record.display.size(); ++i)
        record.calibration[i] = {units * record.display[i].x + 100.0f, units * record.display[i].y + 80.0f};
    return record;
}

// Every test starts from a fresh style and no last device.
inline void FreshSettings()
{
    // Writes the style and the last device and nothing else; calibration records stored by an
    // earlier test are not reset here.
    YISSettings settings;
    settings.WriteStyle(0);
    settings.WriteLastDevice({0xFFFFFFFFu, 0, 0});
}

// The events a source posts, queued while this lives.
class EventTap
{
public:
    explicit EventTap(YOSEventSource* source) : m_source(source)
    {
        g_oEventFactory->CreateEventQueue(&m_queue);
        // The queue has to exist before it is registered. Events posted before this point are not
        // seen by the tap.
        m_source->AddListener(m_queue);
    }
    // Runs before the members are destroyed, so the queue and the source are both still held while
    // the listener is taken off. A copied tap would remove the same listener twice, hence the
    // deleted copies.
    ~EventTap() { m_source->RemoveListener(m_queue); }
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;
    // The ids of the events queued so far, which leave the queue.
    std::vector<YOS_EVENT_ID> Drain()
    {
        std::vector<YOS_EVENT_ID> ids;
        YOSEvent* popped = nullptr;
        // Peek serves as the test for an empty queue, so Pop is called just when an event has been
        // seen.
        while (m_queue->Peek(&popped) && popped != nullptr)
        {
            // Peek handed out a reference of its own; it is given back here, and the event is then
            // fetched again through Pop.
            popped->Release();
            popped = nullptr;
            // Ends the loop if the event seen by Peek can't be taken out; going on could peek at
            // the same one forever.
            if (!m_queue->Pop(&popped) || popped == nullptr)
                break;
            YDKPtr<YOSEvent> event;
            // Takes over the reference from Pop without adding one, so the event is released at
            // the end of each pass, after its code has been read.
            event.Attach(popped);
            popped = nullptr;
            ids.push_back(event->GetCode());
        }
        return ids;
    }

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventQueue> m_queue;
};

inline void StoreCalibration(YCSDevice* board, const YISCalibrationRecord& record)
{
    YISSettings settings;
    // In a helper, ASSERT_TRUE returns from the helper and not from the test, which carries on
    // without a stored record unless it checks for a fatal failure. The key is worked out from the
    // board, so boards that yield the same key share one record.
    ASSERT_TRUE(settings.WriteCalibration(YISDeviceKey(YISIdentifyDevice(board)), record));
}
} // namespace interactivetest
