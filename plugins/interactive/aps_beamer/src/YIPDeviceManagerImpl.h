// The plug-in's one device manager: registers with the monitor for the
// projector products, makes the right device object for each projector the
// monitor hands over, connects it, keeps it by path and lists it behind the
// wired hub of the hub model (when the hub model is loaded). A projector's
// firmware versions may come after it is listed: its hub device takes them
// then.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YIPDevice.h"

class YIPDeviceManagerImpl final : public YDKCounted<YIPDeviceManager>, public YIPDeviceCallback
{
public:
    YIPDeviceManagerImpl() = default;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDevices(YOSList** out) override;
    YOSBOOL DeviceAdded(const wchar_t* path, uint16_t vendorId, uint16_t productId, int32_t interfaceNumber) override;
    void DeviceRemoved(const wchar_t* path) override;
    void VersionsArrived(YIPDevice* device) override;

    // For tests: the hub devices made, in order.
    std::vector<YDKPtr<YHDDevice>> HubDevices();

private:
    ~YIPDeviceManagerImpl() override;
    // Under the lock. False when the path is in the map already.
    bool AddDevice(YIPDevice* device);
    void RemoveDevice(YIPDevice* device);

    struct Listed
    {
        // Not counted: the map holds it.
        YIPDevice* device;
        YDKPtr<YHDDevice> hubDevice;
    };

    std::recursive_mutex m_lock;
    std::map<std::wstring, YDKPtr<YIPDevice>> m_devices;
    std::vector<Listed> m_hubDevices;
};

// The device object for a projector product, not connected; null for a
// product no kind drives.
YIPDevice* YIPCreateDevice(const wchar_t* path, uint16_t vendorId, uint16_t productId, int32_t interfaceNumber);
// Enters the driven products for the manager and the OEM products into the
// monitor, in their fixed orders.
void YIPRegisterProducts(YIPDeviceMonitor* monitor, YIPDeviceManager* manager);
