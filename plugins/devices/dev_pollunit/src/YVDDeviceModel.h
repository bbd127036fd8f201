// The vote devices of one process, the master device that joins them, the
// manager that keeps and numbers them, and the factory.
//
// In the process that hosts the message bus a device is the owner of its
// message object "YVDDevice0x%08X" and drives its transport; every other
// process holds a proxy of it that forwards starts, stops and feedback and
// mirrors the owner's state and events.
//
// Locks, in the order they may be taken: the master's, a device's (its
// message object's), the numbering lock, the manager's. The manager's lock
// counts the devices' outside holders, so it is never held while a device's
// or the master's lock is taken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YHDHolders.h"
#include "YOSMessage.h"
#include "YVDDevices.h"
#include "YVDMasterRules.h"

class YVDDeviceManagerImpl;

// The event type number of YBS_EVENT_TYPE_VOTE in this process.
extern uint32_t g_nYVDEventType;
// The process's manager, set while the module is initialised.
extern YVDDeviceManagerImpl* g_pYVDDeviceManager;

// Removals posted so far and devices alive (what lifetime tests read).
uint64_t YVDRemovalsPosted();
int64_t YVDLiveDevices();

class YVDDeviceImpl;

// What a device's message object calls, and the hook on its source that
// swallows a second started event and a stopped before started. The
// object's source holds it (as its hook) as long as the source lives, and a
// listener of the source keeps the object alive: so the device may end
// while the object still delivers. The device detaches first; calls then
// find no device and do nothing.
class YVDDeviceLink final : public YDKCounted<YOSEventHook>, public YOSMessageObjectCallback
{
public:
    explicit YVDDeviceLink(YVDDeviceImpl* device) : m_device(device) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL HookEvent(YOSEvent* event) override;

    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // Waits for calls in progress on other threads; none reaches the
    // device after it.
    void Detach();
    // The device took an assessment: its stopped ends the start even before
    // a started.
    void Starting()
    {
        std::lock_guard<std::mutex> guard(m_gateLock);
        m_gate.OnStarting();
    }

private:
    class Call;

    std::mutex m_lock;
    std::condition_variable m_left;
    YVDDeviceImpl* m_device;
    int m_calls = 0;
    std::mutex m_gateLock;
    YVDStartedGate m_gate;
};

class YVDDeviceImpl final : public YVDDevice
{
public:
    // Made by the manager under its lock; registration follows.
    YVDDeviceImpl(YVDDeviceManagerImpl* manager, bool owner, const wchar_t* name, uint32_t productId,
                  uint32_t deviceId, const YVD_DEVICE_CAPS* caps);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(YOSString* name) override;
    int32_t GetStudentID() override;
    YOSBOOL SetStudentID(int32_t id) override;
    uint32_t GetProductID() override { return m_productId; }
    uint32_t GetDeviceID() override { return m_deviceId; }
    int32_t GetUID() override { return m_uid; }
    uint32_t GetCapabilities(YOSBOOL intersect) override;
    uint32_t GetButtons() override;
    uint32_t GetUnits() override;
    YOSBOOL QueryTransport(const YOSIID& id, void** out) override;
    YOSBOOL Detach() override;
    YOSBOOL Attach(YVDDeviceCallback* callback, YOSInterface* transport) override;
    YOSBOOL IsAttached() override;
    YOSBOOL StartAssessment(YVDAssessment* assessment) override;
    YOSBOOL StopAssessment() override;
    YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The message object's side, through the device's link.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length);
    YOSBOOL GetData(int32_t kind, YOSData** out);
    void OnResynced();
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out);
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out);

    // The manager's numbering: the device's first unit; answers the next
    // free one.
    int32_t SetUnitBase(int32_t firstUnit);
    int32_t GetUnitBase();
    bool IsOwner() const { return m_owner; }
    bool IsStudentDevice();
    const std::wstring& RecordName() const { return m_recordName; }
    YOSEventSource* Source() const { return m_source.Get(); }
    // Given by the manager at registration, under its lock.
    void SetUID(int32_t uid) { m_uid = uid; }
    // Under the manager's lock.
    bool IsRemoving() const { return m_holders.IsRemoving(); }
    void OnRemovalDone();

private:
    class Lock;
    ~YVDDeviceImpl() override;

    // Under the device's lock.
    void _LoadRecord();
    void _SaveRecord();
    void _Publish(int32_t kind);
    void _PostEvent(uint32_t group, uint32_t code);
    bool _HasCapability(uint32_t bit) const { return (m_caps.capabilities & bit) != 0; }
    void _Dropped(const wchar_t* what, int32_t kind);
    bool _KnowsUid(int32_t uid);

    YVDDeviceManagerImpl* const m_manager;
    const bool m_owner;
    const uint32_t m_productId;
    const uint32_t m_deviceId;
    std::atomic<int32_t> m_uid{0};
    std::wstring m_recordName;
    YDKPtr<YOSMessageObject> m_bus;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YVDDeviceLink> m_link;
    // The object whose lock is the device's, once the constructor has it.
    std::atomic<YOSMessageObject*> m_busLock{nullptr};
    // Stands in for the message object's lock when there is no bus.
    std::recursive_mutex m_fallback;

    // Guarded by the device's lock.
    std::wstring m_name;
    int32_t m_studentId = -1;
    YVD_DEVICE_CAPS m_caps = {0, 0, 0};
    int32_t m_recordUid = -1;
    bool m_attached = false;
    bool m_attaching = false;
    int32_t m_unitBase = 0;
    YVDDeviceCallback* m_callback = nullptr;
    YDKPtr<YOSInterface> m_transport;
    YDKPtr<YVDAssessment> m_assessment;
    YDKPtr<YOSList> m_feedback;

    // Guarded by the manager's lock.
    YHDHolders m_holders;
};

class YVDMasterDeviceImpl final : public YDKCounted<YVDDevice>, public YOSEventListenerCallback
{
public:
    explicit YVDMasterDeviceImpl(bool host);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(YOSString*) override { return 0; }
    int32_t GetStudentID() override { return -1; }
    YOSBOOL SetStudentID(int32_t) override { return 0; }
    uint32_t GetProductID() override { return 0xFFFFFFFFu; }
    uint32_t GetDeviceID() override { return 0xFFFFFFFFu; }
    int32_t GetUID() override { return -1; }
    uint32_t GetCapabilities(YOSBOOL intersect) override;
    uint32_t GetButtons() override;
    uint32_t GetUnits() override;
    YOSBOOL QueryTransport(const YOSIID&, void** out) override;
    YOSBOOL Detach() override { return 0; }
    YOSBOOL Attach(YVDDeviceCallback*, YOSInterface*) override { return 0; }
    YOSBOOL IsAttached() override;
    YOSBOOL StartAssessment(YVDAssessment* assessment) override;
    YOSBOOL StopAssessment() override;
    YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void OnEvent(YOSEvent* event) override;

    // The device is known to outlive its membership: it leaves before it ends.
    void Join(YVDDeviceImpl* device);
    void Leave(YVDDeviceImpl* device);
    // Stops the event host; the manager calls it before letting go.
    void Close();

private:
    ~YVDMasterDeviceImpl() override;
    YVDDeviceImpl* _Find(YOSEventSource* source);

    const bool m_host;
    std::recursive_mutex m_lock;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_eventHost;
    std::vector<YVDDeviceImpl*> m_devices;
    YVDStartMap m_started;
};

class YVDDeviceManagerImpl final : public YDKCounted<YVDDeviceManager>,
                                   public YOSEventListenerCallback,
                                   public YOSMessageObjectCallback
{
public:
    explicit YVDDeviceManagerImpl(bool host);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDevices(YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void OnEvent(YOSEvent* event) override;

    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent*, YOSData**) override { return 0; }
    YOSBOOL DeserializeEvent(const uint8_t*, uint32_t, YOSEvent**) override { return 0; }

    bool IsReady() const { return !m_source.IsNull() && !m_eventHost.IsNull() && !m_listener.IsNull(); }
    bool IsHost() const { return m_host; }
    // Service start and stop: the message object "YVDManager".
    void Start();
    void Stop();
    YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, const YVD_DEVICE_CAPS* caps,
                         YVDDevice** out);
    // Unit bases of the receivers in the registry's order (host only).
    void NumberUnits();

    // For the devices.
    std::recursive_mutex& Lock() { return *m_lock; }
    void AddMasterUser();
    void RemoveMasterUser();
    // Answers whether the removal event holds the device.
    bool Unregister(YVDDeviceImpl* device);

private:
    ~YVDDeviceManagerImpl() override;
    uint32_t _NextDeviceId();
    void _PublishList();
    void _ReleaseProxies();

    const bool m_host;
    const std::shared_ptr<std::recursive_mutex> m_lock;
    std::mutex m_numbering;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_eventHost;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSMessageObject> m_bus;
    // Guarded by the manager's lock.
    std::vector<YVDDeviceImpl*> m_devices;
    // Proxies made from the host's list, each with one reference held here.
    std::vector<YVDDeviceImpl*> m_proxies;
    // Device ids being made outside the lock (a proxy's first sync may take
    // seconds); a second maker of one id waits for the first.
    std::vector<uint32_t> m_making;
    std::condition_variable_any m_made;
    int32_t m_nextUid = 0;
    YVDMasterDeviceImpl* m_master = nullptr;
    int32_t m_masterUsers = 0;
};

class YVDDeviceFactoryImpl final : public YDKCounted<YVDDeviceFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, const YVD_DEVICE_CAPS* caps,
                         YVDDevice** out) override;
    YOSBOOL CreateAssessment(YVDAssessment** out) override;
    YOSBOOL CreateQuestion(YVDQuestion** out) override;
    YOSBOOL CreateResponse(YVDResponse** out) override;
    YOSBOOL CreateFeedback(YVDFeedback** out) override;
};
