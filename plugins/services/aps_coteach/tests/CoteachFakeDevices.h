// Tablet devices of a test's own behind a device manager: a handler that
// takes everything and a manager of the devices given.
#pragma once

#include <vector>

#include "YBSFakeTablets.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKUtils.h"
#include "YTDTablet.h"

namespace coteachtest
{
// A tablet's handler that takes everything: the device counts as connected.
class AcceptingHandler final : public YTDDeviceHandler
{
public:
    YOSBOOL SetMode(uint32_t) override { return 1; }
    YOSBOOL SetPadNumber(uint32_t) override { return 1; }
    uint32_t Reserved() override { return 0; }
    YOSBOOL SetEnabled(uint32_t, uint32_t, uint32_t) override { return 1; }
    uint32_t SupportsDocumentSync() override { return 0; }
    uint32_t SetDocumentSync(YTDDevicePropertyCallback*, YOMDocument*, uint8_t) override { return 0; }
    uint32_t GetDocumentSyncState() override { return 0; }
    void OnPenInputDown(uint8_t, float, float, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint8_t) override
    {
    }
    void OnPenInputUp(uint8_t, float, float) override {}
    void OnPenInputMove(uint8_t, float, float) override {}
};

// The devices a test made, teacher first as the real manager lists them.
class FakeDeviceManager final : public YDKCounted<YTDDeviceManager>, public YOSEventSourceCallback
{
public:
    FakeDeviceManager() { g_oEventFactory->CreateEventSource(static_cast<YTDDeviceManager*>(this), this, &m_source); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDDeviceManager>(this, id, out);
    }
    YOSBOOL GetDevices(YOSList** out) override
    {
        if (!g_oObjectFactory->CreateList(out))
            return 0;
        for (const auto& device : devices)
            if (device->GetRole() == 1)
                (*out)->AddTail(static_cast<YTDDevice*>(device.Get()));
        for (const auto& device : devices)
            if (device->GetRole() != 1)
                (*out)->AddTail(static_cast<YTDDevice*>(device.Get()));
        return 1;
    }
    YOSBOOL HasDevices() override { return devices.empty() ? 0 : 1; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YDKHandOut(m_source.Get(), out); }
    YOSBOOL EnableDevice(uint32_t, uint8_t) override { return 1; }
    YOSBOOL OnPost(YOSEvent*) override { return 1; }

    std::vector<YDKPtr<ybstest::FakeTabletDevice>> devices;

private:
    YDKPtr<YOSEventSource> m_source;
};
} // namespace coteachtest
