// A capture device driven by a protocol: a thread of its own reads the
// protocol's reports and posts them as pen and button events on the capture
// device's event source, until the protocol reports the device gone. It then
// disconnects the device and gives the connection back to the source.
// Without a capture device (the device could not be made) nothing is posted
// and the thread only waits for that report.
#pragma once

#include <atomic>
#include <vector>

#include "YBSDevices.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YOSThread.h"
#include "ycs/YCSDevices.h"

class YBSDeviceSourceImpl;

class YBSDeviceImpl final : public YOSThreadCallback
{
public:
    // Holds the connection, the protocol, the device and the firmware list
    // (each may be null but the first two).
    YBSDeviceImpl(YBSDeviceSourceImpl* source, YBSConnection* connection, YBSProtocol* protocol, YCSDevice* device,
                  YOSList* firmware);
    ~YBSDeviceImpl() override;

    // Starts the thread; false when it could not be made.
    bool Start();
    void Run() override;

    // Asks a thread whose protocol does not report the end to leave after
    // its current read.
    void Abandon() { m_abandoned.store(true); }
    bool HasEnded() const { return m_ended.load(); }
    // Waits for the thread's end (an ended thread: at once).
    void Join();
    YBSConnection* Connection() const { return m_connection.Get(); }

private:
    void _PostPen(uint32_t code, uint32_t pen, const YOSPOINT& point, uint32_t value);
    void _PostButton(uint32_t value);

    YBSDeviceSourceImpl* m_source;
    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YBSProtocol> m_protocol;
    YDKPtr<YCSDevice> m_device;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YOSList> m_firmware;
    // The device's record in the hub device system; none without its factory.
    YDKPtr<YHDDevice> m_hubRecord;
    std::vector<YDKPtr<YCSPen>> m_pens;
    uint32_t m_nEventType = 0;
    YDKPtr<YOSThread> m_thread;
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_ended{false};
};
