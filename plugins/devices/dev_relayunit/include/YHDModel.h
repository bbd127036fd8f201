// The hub model's objects. Hubs and devices count their outside holders
// under a lock (a device under its hub's, a hub under the manager's), so
// that the release that takes the last one away and a lookup that hands the
// object out again cannot both happen: an object at zero is marked removing,
// lookups pass it by (and make a new one), and its removal is posted once.
// The removal event then holds it until every listener has let go.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YHDHolders.h"
#include "YHDHub.h"

class YHDHubImpl;
class YHDHubManagerImpl;

// The process's manager, set by the module while it is initialised.
extern YHDHubManagerImpl* g_pYHDHubManager;
// The event type number of YHD_EVENT_TYPE in this process.
extern uint32_t g_nYHDEventType;

// Removals posted so far, and devices and hubs alive (what tests of the
// removal race and of lifetimes read).
uint64_t YHDRemovalsPosted();
int64_t YHDLiveDevices();
int64_t YHDLiveHubs();

class YHDDeviceImpl final : public YHDDevice, public YHDDeviceVersions
{
public:
    // Takes over one outside reference to the hub.
    YHDDeviceImpl(YHDHubImpl* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware, const wchar_t* name,
                  YGSBitmapImage* image);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetHub(YHDHub** out) override;
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    YOSBOOL GetFirmwareVersions(YOSList** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    YOSBOOL SetFirmwareVersions(YOSList* firmware) override;

    // Under the hub's lock.
    bool IsRemoving() const { return m_holders.IsRemoving(); }
    // The removal event has gone.
    void OnRemovalDone();

private:
    ~YHDDeviceImpl() override;

    YHDHubImpl* const m_hub;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    const std::wstring m_name;
    YDKPtr<YGSBitmapImage> m_image;
    // Guarded by the hub's lock: a late list may replace it.
    YDKPtr<YOSList> m_firmware;
    // Guarded by the hub's lock.
    YHDHolders m_holders;
};

class YHDHubImpl final : public YHDHub
{
public:
    YHDHubImpl(std::shared_ptr<std::recursive_mutex> managerLock, uint32_t productId, uint32_t hubId,
               const wchar_t* name);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(const wchar_t* name) override;
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetHubID() override { return m_hubId; }
    YOSBOOL Disconnect() override;
    YOSBOOL Connect(YHDHubCallback* callback, YOSInterface* connection) override;
    YOSBOOL IsConnected() override;
    YOSBOOL GetDevices(YOSList** out) override;
    YOSBOOL BindDevice(uint32_t productId, uint32_t deviceId) override;
    YOSBOOL QueryConnection(const YOSIID& id, void** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    bool IsWired() const { return m_productId == YHD_WIRED_HUB && m_hubId == YHD_WIRED_HUB; }
    std::recursive_mutex& Lock() { return m_lock; }
    // Find-or-create behind this hub; one reference for the caller.
    YHDDevice* FindOrCreateDevice(uint32_t productId, uint32_t deviceId, YOSList* firmware, const wchar_t* name,
                                  YGSBitmapImage* image);
    // Under the manager's lock.
    bool IsRemoving() const { return m_holders.IsRemoving(); }
    void MarkRemoving() { m_holders.MarkRemoving(); }
    // Answers whether the removal event holds the device.
    bool RemoveDevice(YHDDeviceImpl* device);
    void OnRemovalDone();
    YOSEventSource* Source() const { return m_source.Get(); }
    YOSBOOL PostHubEvent(uint32_t group, uint32_t code);
    // A device record (hub, device) of group 2; the trigger, when given,
    // runs once the event has gone.
    YOSBOOL PostDeviceEvent(uint32_t code, YHDDevice* device, YOSEventTriggerCallback* trigger);

private:
    ~YHDHubImpl() override;
    // Under the lock.
    void _SetConnected(YHDHubCallback* callback, YOSInterface* connection, bool connected);

    const std::shared_ptr<std::recursive_mutex> m_managerLock;
    std::recursive_mutex m_lock;
    YDKPtr<YOSEventSource> m_source;
    std::wstring m_name;
    const uint32_t m_productId;
    const uint32_t m_hubId;
    bool m_connected = false;
    std::vector<YHDDeviceImpl*> m_devices;
    YHDHubCallback* m_callback = nullptr;
    YDKPtr<YOSInterface> m_connection;
    // Guarded by the manager's lock.
    YHDHolders m_holders;
};

class YHDHubManagerImpl final : public YHDHubManager, public YOSEventListenerCallback
{
public:
    YHDHubManagerImpl();

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetHubs(YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void OnEvent(YOSEvent* event) override;

    bool IsReady() const { return !m_source.IsNull() && !m_host.IsNull() && !m_listener.IsNull(); }
    YHDHub* FindOrCreateHub(uint32_t productId, uint32_t hubId, const wchar_t* name);
    // Posts hub-removed for every hub still listed; the module calls it at
    // shutdown.
    void RemoveAllHubs();
    void AddHub(YHDHubImpl* hub);
    // Answers whether a removal event holds the hub.
    bool RemoveHub(YHDHubImpl* hub);
    YOSBOOL PostManagerEvent(uint32_t group, uint32_t code, YHDHubImpl* hub, YOSEventTriggerCallback* trigger);

private:
    ~YHDHubManagerImpl() override;

    std::atomic<int32_t> m_count{1};
    const std::shared_ptr<std::recursive_mutex> m_lock;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YHDHubImpl*> m_hubs;
};

class YHDHubFactoryImpl final : public YHDHubFactory
{
public:
    int32_t Retain() override { return m_count.fetch_add(1) + 1; }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDevice(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware, const wchar_t* name,
                         YGSBitmapImage* image, YHDDevice** out) override;
    YOSBOOL CreateDeviceFromPackage(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                                    YHDDevice** out) override;
    YOSBOOL CreateHub(uint32_t productId, uint32_t hubId, const wchar_t* name, YHDHub** out) override;
    YOSBOOL CreateHubFromPackage(uint32_t productId, uint32_t hubId, YHDHub** out) override;

private:
    ~YHDHubFactoryImpl() = default;
    std::atomic<int32_t> m_count{1};
};
