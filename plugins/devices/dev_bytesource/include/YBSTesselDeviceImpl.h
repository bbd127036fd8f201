// The tablet bridge: joins a wireless tablet's protocol to its tablet
// device. As the device's handler it passes teacher mode, pad number and
// enabling to the protocol; its thread ("Byte Stream Tablet Device") turns
// the protocol's pen and pad reports into tablet events on the device's
// source, until the protocol reports the tablet gone.
#pragma once

#include <atomic>
#include <functional>
#include <map>

#include "YBSDevices.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YOSThread.h"
#include "YTDTablet.h"

// The value a pad button posts, from its number (1 to 18); false for a
// button that has none.
bool YBSTabletPadValue(uint32_t button, uint32_t* value);

class YBSTesselDeviceImpl final : public YOSThreadCallback, public YTDDeviceHandler
{
public:
    // Gives the connection and protocol back when the bridge ends.
    using Release = std::function<void(YBSConnection*, YOSInterface*)>;

    YBSTesselDeviceImpl(YBSConnection* connection, YBSTesselProtocol* protocol, YTDDevice* device,
                        YOSList* firmware, Release release);
    ~YBSTesselDeviceImpl() override;

    bool Start();
    void Run() override;
    void Abandon() { m_abandoned.store(true); }
    bool HasEnded() const { return m_ended.load(); }
    void Join();

    // One report as the thread handles it; false when the tablet is gone.
    bool Handle(int32_t code, uint32_t penIndex, uint32_t buttons, const YOSPOINT& point);

    // YTDDeviceHandler.
    YOSBOOL SetMode(uint32_t mode) override;
    YOSBOOL SetPadNumber(uint32_t number) override;
    uint32_t Reserved() override { return 1; }
    YOSBOOL SetEnabled(uint32_t enabled, uint32_t interactive, uint32_t collaborateState) override;
    uint32_t SupportsDocumentSync() override { return 0; }
    uint32_t SetDocumentSync(YTDDevicePropertyCallback*, YOMDocument*, uint8_t) override { return 0; }
    uint32_t GetDocumentSyncState() override { return 1; }
    void OnPenInputDown(uint8_t, float, float, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint8_t) override
    {
    }
    void OnPenInputUp(uint8_t, float, float) override {}
    void OnPenInputMove(uint8_t, float, float) override {}

private:
    void _PostPen(uint32_t code, const YOSPOINT& point, uint32_t penIndex, uint32_t buttons);
    void _PostButton(uint32_t value);

    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YBSTesselProtocol> m_protocol;
    YDKPtr<YTDDevice> m_device;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YHDDevice> m_hubRecord;
    Release m_release;
    uint32_t m_eventType = 0;
    uint32_t m_previousButtons = 0;
    uint32_t m_padButtons = 0;
    YDKPtr<YOSThread> m_thread;
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_ended{false};
};
