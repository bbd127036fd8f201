// The device manager and the device factory of a process.
//
// The manager keeps the registered devices (in order of addition) and the
// device classes, hands out instance numbers and DeviceIDs, re-posts every
// device event on its own source and, in the owner process, saves a
// device's record after each change. Its lists have a lock of their own,
// always taken after the device lock, never before it.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "YCSCaptureGlobals.h"

class YCSDeviceCoreImpl;
class YCSSimpleDeviceClassImpl;

class YCSDeviceManagerImpl final : public YCSCounted<YCSDeviceManager>, public YOSEventListenerCallback
{
public:
    YCSDeviceManagerImpl();
    // False when the core services it needs were missing.
    bool IsReady() const { return !m_oEventSource.IsNull() && !m_oDeviceLock.IsNull() && !m_oListLock.IsNull(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetDevices(uint32_t required, uint32_t excluded, YOSList** out) override;
    YOSBOOL HasKnownDevices() override { return m_bKnownDevices.load() ? 1 : 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSHandOut(m_oEventSource.Get(), out); }

    // Every event of every registered device's source, on the host's thread.
    void OnEvent(YOSEvent* event) override;

    // Called by a device's initialisation: the device gets its instance
    // number, the manager's listener and two references (list and hold).
    void AddDevice(YCSDeviceCoreImpl* device);
    // Called when only the system's references are left; false when the
    // device is not registered or is held again meanwhile.
    bool RemoveDevice(YCSDeviceCoreImpl* device);
    // The registered device of that owner (null: a virtual device) and ids,
    // retained; null when there is none.
    YCSDevice* FindDevice(YCSDeviceClass* owner, uint32_t deviceId, uint32_t netId);
    // The next DeviceID for a virtual device, from the machine's "NextID".
    uint32_t AllocateDeviceID();
    YOSThreadSync* GetDeviceLock() const { return m_oDeviceLock; }

    // The class of the ProductID, retained, or the one `make` builds, which
    // then joins the list.
    YCSDeviceClass* FindOrAddDeviceClass(uint32_t productId, const std::function<YCSSimpleDeviceClassImpl*()>& make);
    // Takes the class out of the list, whose reference the caller then
    // drops; false when it is not listed. A class's release calls it under
    // the list lock.
    bool TakeOutDeviceClass(YCSSimpleDeviceClassImpl* deviceClass);
    YOSThreadSync* GetListLock() const { return m_oListLock; }

    // At the module's shutdown: lets go of every device and class without
    // removing them one by one.
    void Shutdown();

private:
    ~YCSDeviceManagerImpl() override;
    YCSDeviceClass* _FindDeviceClass(uint32_t productId);
    void _AddDeviceClass(YCSSimpleDeviceClassImpl* deviceClass);
    void _UpdateKnownDevices();
    void _Unsubscribe(YCSDeviceCoreImpl* device);
    // The listed device the event is about, from its own source, retained;
    // null when it is not listed (removed, or the event is stale).
    YDKPtr<YCSDevice> _HoldListed(YOSEvent* event);

    YDKPtr<YOSEventSource> m_oEventSource;
    YDKPtr<YOSEventListener> m_oListener;
    // One reference each.
    std::vector<YCSSimpleDeviceClassImpl*> m_classes;
    // The list's reference and the manager's hold on each.
    std::vector<YCSDeviceCoreImpl*> m_devices;
    YDKPtr<YOSThreadSync> m_oDeviceLock;
    YDKPtr<YOSThreadSync> m_oListLock;
    uint32_t m_nNextInstance = 0;
    std::atomic<bool> m_bKnownDevices{false};
};

class YCSDeviceFactoryImpl final : public YCSCounted<YCSDeviceFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL CreateVirtualDevice(const wchar_t* name, const wchar_t* description, YOSShape* shape, uint32_t deviceId,
                                uint32_t netId, uint32_t flags, YCSDevice** out) override;
    // CreateDevice reads the product's package; a class without a default
    // mounting style with a surface shape gets no device (logged).
    YOSBOOL CreateSimpleDevice(const wchar_t* name, const wchar_t* description, YCSDeviceClass* deviceClass,
                               uint32_t deviceId, uint32_t netId, uint32_t flags, YCSDevice** out) override;
    YOSBOOL CreateDevice(uint32_t productId, uint32_t deviceId, uint32_t netId, YCSDevice** out) override;
    YOSBOOL CreateDeviceClass(uint32_t productId, const wchar_t* name, const wchar_t* description, YOSObject* icon,
                              YOSObject* displayImage, uint32_t style, YOSShape* shape, YOSShape* bounds,
                              YOSArray* mountingStyles, YOSArray* pens, uint32_t defaultStyle,
                              YCSDeviceClass** out) override;
    YOSBOOL CreateMountingStyle(const wchar_t* name, uint32_t alignment, YOSTransform* transform,
                                YOSArray* surfaceShapes, int32_t defaultShape, float minimumWidth,
                                float minimumHeight, float maximumWidth, float maximumHeight,
                                YCSMountingStyle** out) override;

};
