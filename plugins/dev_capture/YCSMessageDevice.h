// The capture devices of the owner process, shared with every other program
// over the bus object "YCSMessageDevice". The owner side publishes the table
// of its devices (data id 0) and sends every device and pen event; a client
// side rebuilds each device of the table as a proxy made from its own
// packages, applies the owner's events to the proxies and sends back only
// shape changes.
//
// Threads: the bus object's callbacks run on its event-host thread;
// AddDevice and RemoveDevice on the thread that registers a device; the
// forwards on the managers' listener threads. The table is guarded by the
// bus object, a recursive lock that is always taken after the device lock.
#pragma once

#include <vector>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceMessages.h"
#include "YOSMessage.h"

class YCSMessageDevice final : public YOSMessageObjectCallback
{
public:
    // The side of this process, or null when the bus object cannot be made.
    // A client waits for the owner's table at most the bus object's connect
    // limit.
    static YCSMessageDevice* Create(bool owner);
    // A side without bus object, that only acts on the bytes it is handed
    // (checks of what other processes may send).
    static YCSMessageDevice* CreateUnshared(bool owner) { return new YCSMessageDevice(owner); }
    ~YCSMessageDevice() override;
    YCSMessageDevice(const YCSMessageDevice&) = delete;
    YCSMessageDevice& operator=(const YCSMessageDevice&) = delete;

    bool IsOwner() const { return m_bOwner; }

    // Owner: the device joins or leaves the published table.
    void AddDevice(YCSDevice* device);
    void RemoveDevice(YCSDevice* device);
    // Sends the event to the other side when it is one that side takes.
    bool ForwardDeviceEvent(YOSEvent* event);
    bool ForwardPenEvent(YOSEvent* event);

    // YOSMessageObjectCallback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    static YCS_DEVICE KeyOf(YCSDevice* device);
    static YCS_PEN_KEY PenKeyOf(YCSPen* pen);

private:
    explicit YCSMessageDevice(bool owner) : m_bOwner(owner) {}

    struct Entry
    {
        YCS_DEVICE key;
        // Owner: no reference. Client: the proxy, one reference, or null.
        YCSDevice* device;
        // Client: the shape bounds the owner last sent for the device.
        bool hasShape;
        YOSRECT shape;
    };
    Entry* _Find(const YCS_DEVICE& key);
    void _Publish();
    void _RemoveEntry(size_t index);
    void _RemoveAll();
    void _RefreshParents();
    bool _Forward(YOSEvent* event);
    void _ApplyDeviceMessage(const YCSDeviceMessage& message);
    void _ApplyPenMessage(const YCSDeviceMessage& message);
    static YDKPtr<YCSDevice> _FindDevice(const YCS_DEVICE& key);
    static YDKPtr<YCSPen> _FindPen(const YCS_PEN_KEY& key);

    const bool m_bOwner;
    YDKPtr<YOSMessageObject> m_oBus;
    YDKPtr<YOSEventSource> m_oBusSource;
    std::vector<Entry> m_table;
};

// The message device of the process while the module's services run.
extern YCSMessageDevice* g_pYCSMessageDevice;
