// The process's watch on the USB bus for projectors, touch frames and
// boards: the tables every operation meets at (one recursive lock), and the
// hot-plug thread "YIP Manager" that scans udev at its start and then
// follows its "add" and "remove" events until a byte in its stop pipe ends
// it. Managers are called with the lock held, on that thread (or on the one
// that unregisters them): they must not wait for a thread that needs it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "YBSStopPipe.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YIPDevice.h"
#include "YOSThread.h"

class YBSUdevBackend;
struct YBSUdevDevice;

class YIPDeviceMonitorCommonImpl : public YDKCounted<YIPDeviceMonitor>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL RegisterOEMDevice(uint16_t vendorId, uint16_t productId, uint32_t productCode) override;
    YOSBOOL RegisterManager(uint16_t vendorId, uint16_t productId, int32_t interfaceNumber,
                            YIPDeviceManager* manager) override;
    YOSBOOL UnRegisterManager(YIPDeviceManager* manager) override;

    // A device from the scan or an "add" event: handed on when its pair is
    // an OEM product or a manager registered for it; ignored otherwise and
    // when its node or ids are missing or do not parse.
    void DeviceArrived(const YBSUdevDevice& device);
    bool DeviceAdded(const std::wstring& path, uint16_t vendorId, uint16_t productId, int32_t interfaceNumber);
    void DeviceRemoved(const std::wstring& path);
    // Every claimed device, each through its manager.
    void RemoveClaimedDevices();

    // For tests.
    bool IsClaimed(const std::wstring& path);
    bool IsOEMDevicePresent(const std::wstring& path);

protected:
    ~YIPDeviceMonitorCommonImpl() override;

private:
    typedef std::tuple<uint16_t, uint16_t, int32_t> Triple;
    // The registration of the triple; with interface -1 asked for, the first
    // of the pair, whose interface is handed back. Under the lock.
    YIPDeviceManager* _FindManager(uint16_t vendorId, uint16_t productId, int32_t* interfaceNumber);
    void _AddOEMDevice(const std::wstring& path, uint16_t vendorId, uint16_t productId);

    std::recursive_mutex m_lock;
    // The managers are held by their registrations, not here.
    std::map<std::wstring, YIPDeviceManager*> m_claimed;
    std::map<std::wstring, YDKPtr<YHDDevice>> m_oemPresent;
    std::map<Triple, YDKPtr<YIPDeviceManager>> m_registrations;
    std::map<std::pair<uint16_t, uint16_t>, uint32_t> m_oemTable;
};

class YIPDeviceMonitorImpl final : public YIPDeviceMonitorCommonImpl, public YOSThreadCallback
{
public:
    YIPDeviceMonitorImpl() = default;

    YOSBOOL Start() override;
    YOSBOOL Stop() override;
    void Run() override;

private:
    ~YIPDeviceMonitorImpl() override;
    void UpdateDeviceList(YBSUdevBackend* udev);

    std::mutex m_threadLock;
    YDKPtr<YOSThread> m_thread;
    YBSStopPipe m_pipe;
};
