/*
 * Keeps the hubs and the devices behind them as counted objects, and tells listeners of changes
 * through event records. The factory hands requests to the manager, which looks up or makes hubs
 * under its lock, and a hub does the same for devices under its own; where both locks are needed,
 * the manager's comes first. A device keeps a hold on its hub until it is destroyed. The last
 * release of a hub or device does not simply delete it: it is taken off its list, a removal event
 * is posted, and the trigger of that event brings the object to its end. Hub events go out on the
 * hub's own source, and the manager posts renames and connection changes again on its source.
 */
#include "YHDModel.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "YDKUtils.h"
#include "YDKGlobals.h"
#include "YDKMiniDeviceInfo.h"
#include "YDKRegistryKey.h"
#include "YOMObjectView.h"
#include "ygs/YGSGraphics.h"

// Null while there is no manager: CreateHub then fails, and the last release of a hub finds nobody
// to remove it from a list.
YHDHubManagerImpl* g_pYHDHubManager = nullptr;
// Goes into the id of each record made here and is compared again in OnEvent, so it has to be set
// before the first event is posted.
uint32_t g_nYHDEventType = 0;

namespace
{
// The removal count only grows, while the two live counts follow constructors and destructors. An
// object whose removal event is still under way is therefore counted both as posted and as live.
std::atomic<uint64_t> g_removalsPosted{0};
std::atomic<int64_t> g_liveDevices{0};
std::atomic<int64_t> g_liveHubs{0};

// Gives the removed object its end once the removal event has gone.
template <class T> class RemovalTrigger final : public YOSEventTriggerCallback
{
public:
    // Takes no hold of its own on the object: the last hold is already gone when this is made, and
    // the object waits for OnTrigger. The trigger deletes itself, so it must come from new and run
    // once.
    explicit RemovalTrigger(T* object) : m_object(object) {}
    void OnTrigger() override
    {
        // The pointer is copied out first because m_object is gone after the delete, and
        // OnRemovalDone may in turn delete the object.
        T* object = m_object;
        delete this;
        object->OnRemovalDone();
    }

private:
    T* m_object;
};

// Builds the part shared by hub, device and manager events. The record starts zeroed, so fields
// not set here are zero, and the size covers this plain record only; a longer record has to
// correct it.
YOS_EVENT_RECORD HubRecord(uint32_t group, uint32_t code, YOSEventSource* source, YHDHub* hub)
{
    YOS_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(g_nYHDEventType, group, code);
    record.sender = source;
    record.senderAccessor = YOSEventValueAccessor;
    record.data = hub;
    record.dataAccessor = YOSEventValueAccessor;
    return record;
}

// A copy (Clone) of a firmware list; none for none or when it cannot be made.
YDKPtr<YOSList> CopyOf(YOSList* list)
{
    YDKPtr<YOSList> copied;
    YOSObject* copy = nullptr;
    if (list != nullptr && list->Clone(&copy) && copy != nullptr)
    {
        // QueryInterface gives the result a hold of its own, so the one that came from Clone is
        // dropped right after.
        copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(copied.Receive()));
        copy->Release();
    }
    return copied;
}

// Holds a device for the life of an event that names it.
class DeviceHold final : public YOSEventTriggerCallback
{
public:
    // Retained here and released in OnTrigger, so an event that names the device cannot outlive
    // it, even if each other holder lets go meanwhile.
    explicit DeviceHold(YHDDevice* device) : m_device(device) { m_device->Retain(); }
    void OnTrigger() override
    {
        YHDDevice* device = m_device;
        delete this;
        device->Release();
    }

private:
    YHDDevice* m_device;
};

std::wstring HubKey(uint32_t productId, uint32_t hubId)
{
    // Product 0x01010007 and hub 1 give YHD\0x01010007-0x00000001, which is 25 characters and the
    // terminator, well within 48. The fixed width of eight digits keeps keys of different pairs
    // distinct.
    wchar_t key[48];
    std::swprintf(key, sizeof(key) / sizeof(key[0]), L"YHD\\0x%.8x-0x%.8x", productId, hubId);
    return key;
}
} // namespace

uint64_t YHDRemovalsPosted()
{
    return g_removalsPosted.load();
}
int64_t YHDLiveDevices()
{
    return g_liveDevices.load();
}
int64_t YHDLiveHubs()
{
    return g_liveHubs.load();
}

// ---- device

YHDDeviceImpl::YHDDeviceImpl(YHDHubImpl* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                             const wchar_t* name, YGSBitmapImage* image)
    : m_hub(hub), m_productId(productId), m_deviceId(deviceId), m_name(name != nullptr ? name : L""),
      m_image(image)
{
    // The hold on the hub is not taken here: FindOrCreateDevice has retained the hub beforehand,
    // and the destructor gives that hold back. The firmware list is copied, so later changes to
    // the caller's list do not reach the device.
    g_liveDevices.fetch_add(1);
    m_firmware = CopyOf(firmware);
}

YHDDeviceImpl::~YHDDeviceImpl()
{
    m_firmware.Release();
    m_image.Release();
    // May be the last hold on the hub and so start its removal, which takes the manager's lock.
    // The hub's lock must not be held when a device is deleted.
    m_hub->Release();
    g_liveDevices.fetch_sub(1);
}

int32_t YHDDeviceImpl::Retain()
{
    // Devices have no lock of their own; the count is guarded by the hub's lock, the same one
    // under which FindOrCreateDevice searches the list.
    return m_holders.Retain(m_hub->Lock());
}

int32_t YHDDeviceImpl::Release()
{
    int32_t left = 0;
    // The lambda takes the device out of the hub and posts its removal. The delete stands outside
    // the call because m_holders is a member and goes with the device; the count is returned from
    // a local for the same reason.
    if (m_holders.Release(m_hub->Lock(), [this] { return m_hub->RemoveDevice(this); }, &left))
        delete this;
    return left;
}

void YHDDeviceImpl::OnRemovalDone()
{
    // Called by RemovalTrigger. RemovalDone decides under the hub's lock whether the device can go
    // now, and the delete follows after that call has returned.
    if (m_holders.RemovalDone(m_hub->Lock()))
        delete this;
}

YOSBOOL YHDDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHDDevice, YHDDeviceVersions>(this, id, out);
}

YOSBOOL YHDDeviceImpl::GetHub(YHDHub** out)
{
    if (out == nullptr)
        return 0;
    m_hub->Retain();
    *out = m_hub;
    return 1;
}

YOSBOOL YHDDeviceImpl::GetFirmwareVersions(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> firmware;
    {
        // The lock covers only taking a hold on the current list. The copy is made afterwards from
        // that hold, so SetFirmwareVersions may swap the member meanwhile without disturbing it.
        std::lock_guard<std::recursive_mutex> guard(m_hub->Lock());
        firmware = m_firmware;
    }
    YDKPtr<YOSList> copy = CopyOf(firmware);
    if (copy.IsNull())
        return 0;
    *out = copy.Detach();
    return 1;
}

YOSBOOL YHDDeviceImpl::SetFirmwareVersions(YOSList* firmware)
{
    YDKPtr<YOSList> copy = CopyOf(firmware);
    // A null list is a valid request and clears the versions. A list that cannot be copied leaves
    // the old versions in place and posts no event.
    if (firmware != nullptr && copy.IsNull())
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_hub->Lock());
        m_firmware = copy;
    }
    // Posted after the lock is let go, with a DeviceHold so that the device lives until the
    // event's trigger has run.
    m_hub->PostDeviceEvent(YHD_EVENT_DEVICE_VERSIONS_CHANGED, this, new DeviceHold(this));
    return 1;
}

YOSBOOL YHDDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // An empty name counts as none and makes the call fail, unlike the hub's GetName, which asks
    // for a string even then.
    return !m_name.empty() && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

YOSBOOL YHDDeviceImpl::GetImage(YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = m_image.Get();
    return *out != nullptr;
}

// ---- hub

YHDHubImpl::YHDHubImpl(std::shared_ptr<std::recursive_mutex> managerLock, uint32_t productId, uint32_t hubId,
                       const wchar_t* name)
    : m_managerLock(std::move(managerLock)), m_productId(productId), m_hubId(hubId)
{
    g_liveHubs.fetch_add(1);
    // A name kept from an earlier run wins over the one given.
    YDKPtr<YOSString> stored;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, HubKey(productId, hubId).c_str(), false);
    if (!key.IsNull() && key.GetString(L"Name", &stored) && !stored.IsNull())
        m_name = stored->GetBuffer();
    else if (name != nullptr)
        m_name = name;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
}

YHDHubImpl::~YHDHubImpl()
{
    m_connection.Release();
    m_source.Release();
    g_liveHubs.fetch_sub(1);
}

int32_t YHDHubImpl::Retain()
{
    return m_holders.Retain(*m_managerLock);
}

int32_t YHDHubImpl::Release()
{
    int32_t left = 0;
    const auto remove = [this] {
        // A wired hub reports its disconnection first, while it is still listed and the manager
        // still listens to its source; RemoveHub ends both. The lambda answers false without a
        // manager, since then no removal event is posted to finish the hub.
        if (IsWired())
            Disconnect();
        return g_pYHDHubManager != nullptr && g_pYHDHubManager->RemoveHub(this);
    };
    if (m_holders.Release(*m_managerLock, remove, &left))
        delete this;
    return left;
}

void YHDHubImpl::OnRemovalDone()
{
    if (m_holders.RemovalDone(*m_managerLock))
        delete this;
}

YOSBOOL YHDHubImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHDHub>(this, id, out);
}

YOSBOOL YHDHubImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

YOSBOOL YHDHubImpl::SetName(const wchar_t* name)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_name = name != nullptr ? name : L"";
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, HubKey(m_productId, m_hubId).c_str(), true);
        // A failed store is only logged: the new name still holds for this run and the change is
        // still announced, but the next run will not find it.
        if (key.IsNull() || !key.SetString(L"Name", m_name.c_str()))
            YDK_LOG(2, this, L"The name of hub 0x%08x-0x%08x was not stored", m_productId, m_hubId);
    }
    return PostHubEvent(YHD_GROUP_HUB, YHD_EVENT_HUB_NAME_CHANGED);
}

// Sets the three fields as one state and takes no lock itself, so callers hold m_lock. A wired hub
// can be connected with neither callback nor connection.
void YHDHubImpl::_SetConnected(YHDHubCallback* callback, YOSInterface* connection, bool connected)
{
    m_callback = callback;
    m_connection.Assign(connection);
    m_connected = connected;
}

YOSBOOL YHDHubImpl::Disconnect()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        _SetConnected(nullptr, nullptr, false);
    }
    // The event goes out after the lock is released, so a listener called from it finds the new
    // state and does not run under this hub's lock.
    return PostHubEvent(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED);
}

YOSBOOL YHDHubImpl::Connect(YHDHubCallback* callback, YOSInterface* connection)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        _SetConnected(callback, connection, true);
    }
    return PostHubEvent(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED);
}

YOSBOOL YHDHubImpl::IsConnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_connected ? 1 : 0;
}

YOSBOOL YHDHubImpl::GetDevices(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A device past its last release can still be listed until RemoveDevice erases it. Handing it
    // out would give a new hold on an object that is about to be deleted.
    for (YHDDeviceImpl* device : m_devices)
        if (!device->IsRemoving())
            (*out)->AddTail(static_cast<YHDDevice*>(device));
    return 1;
}

YOSBOOL YHDHubImpl::BindDevice(uint32_t productId, uint32_t deviceId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The lock stays held through the call, so a Disconnect on another thread cannot take the
    // callback away in the middle. The mutex is recursive, so the callback may call back into the
    // hub on this thread. Without a callback the request fails.
    return m_callback != nullptr ? m_callback->BindDevice(productId, deviceId) : 0;
}

YOSBOOL YHDHubImpl::QueryConnection(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return !m_connection.IsNull() && m_connection->QueryInterface(id, out);
}

YOSBOOL YHDHubImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

YOSBOOL YHDHubImpl::PostHubEvent(uint32_t group, uint32_t code)
{
    const YOS_EVENT_RECORD record = HubRecord(group, code, m_source, this);
    return YDKPostEventRecord(m_source, &record, nullptr);
}

namespace
{
YHD_DEVICE_EVENT_RECORD DeviceRecord(uint32_t code, YOSEventSource* source, YHDHub* hub, YHDDevice* device)
{
    YHD_DEVICE_EVENT_RECORD record = {};
    record.header = HubRecord(YHD_GROUP_DEVICE, code, source, hub);
    // HubRecord left the size of the header alone. The full size has to replace it after the
    // assignment, or the device fields behind the header would not count as part of the record.
    record.header.size = sizeof(record);
    record.device = device;
    record.deviceAccessor = YOSEventValueAccessor;
    return record;
}
} // namespace

YHDDevice* YHDHubImpl::FindOrCreateDevice(uint32_t productId, uint32_t deviceId, YOSList* firmware,
                                          const wchar_t* name, YGSBitmapImage* image)
{
    // A new device's hold on the hub, taken before the hub's lock: the
    // manager's lock is never taken under a hub's.
    Retain();
    YHDDeviceImpl* found = nullptr;
    YHDDeviceImpl* made = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // A device under removal is passed over, so asking for the same two ids at that moment
        // makes a new device. For a device that is found, the firmware, name and image given are
        // ignored.
        for (YHDDeviceImpl* device : m_devices)
            if (!device->IsRemoving() && device->GetProductID() == productId && device->GetDeviceID() == deviceId)
            {
                device->Retain();
                found = device;
                break;
            }
        if (found == nullptr)
        {
            // Made under the lock from the lookup on: one identity never
            // gets two devices.
            made = new YHDDeviceImpl(this, productId, deviceId, firmware, name, image);
            // A wired hub loses its connected state in RemoveDevice when its last device goes, so
            // the first device to come back restores it here. The connection change is posted
            // before the device is announced.
            if (IsWired() && !m_connected)
            {
                _SetConnected(nullptr, nullptr, true);
                PostHubEvent(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED);
            }
            m_devices.push_back(made);
        }
    }
    if (found != nullptr)
    {
        // The found device already has its own hold on the hub, so the one taken at the top is
        // given back, again outside the hub's lock.
        Release();
        return found;
    }
    PostDeviceEvent(YHD_EVENT_DEVICE_ADDED, made, nullptr);
    return made;
}

YOSBOOL YHDHubImpl::PostDeviceEvent(uint32_t code, YHDDevice* device, YOSEventTriggerCallback* trigger)
{
    const YHD_DEVICE_EVENT_RECORD record = DeviceRecord(code, m_source, this, device);
    return YDKPostEventRecord(m_source, &record.header, trigger);
}

bool YHDHubImpl::RemoveDevice(YHDDeviceImpl* device)
{
    // The editor tools kept for inputs of that product go with it.
    YDKPtr<YOMEditorToolsManager> tools;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&tools) && !tools.IsNull())
        tools->RemoveDevice(int32_t(device->GetProductID()));
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
    }
    // Counted before the post, because the trigger may run within it and end the device.
    g_removalsPosted.fetch_add(1);
    const YHD_DEVICE_EVENT_RECORD record = DeviceRecord(YHD_EVENT_DEVICE_REMOVED, m_source, this, device);
    // Without an event the trigger has run already: the device is done.
    YDKPostEventRecord(m_source, &record.header, new RemovalTrigger<YHDDeviceImpl>(device));
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Looked at after the removal event, so listeners hear of the device leaving before the hub
    // disconnects. With two devices, removing the first changes nothing here and removing the
    // second empties the list.
    if (IsWired() && m_devices.empty() && m_connected)
    {
        _SetConnected(nullptr, nullptr, false);
        PostHubEvent(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED);
    }
    return true;
}

// ---- manager

YHDHubManagerImpl::YHDHubManagerImpl() : m_lock(std::make_shared<std::recursive_mutex>())
{
    // Without an event factory the source, host and listener stay null. Hubs can still be listed,
    // and the places that use the host test it first.
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    // A host of its own: hubs are made on device threads, which have none.
    g_oEventFactory->CreateEventHost(&m_host);
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
}

// The hubs go first because removing them still needs the host, listener and source. Hubs that
// clients hold can outlive the manager, which is why the lock is shared with them and not a plain
// member.
YHDHubManagerImpl::~YHDHubManagerImpl()
{
    RemoveAllHubs();
    m_listener.Release();
    m_host.Release();
    m_source.Release();
}

int32_t YHDHubManagerImpl::Retain()
{
    return m_count.fetch_add(1) + 1;
}

int32_t YHDHubManagerImpl::Release()
{
    const int32_t count = m_count.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YHDHubManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHDHubManager>(this, id, out);
}

YOSBOOL YHDHubManagerImpl::GetHubs(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    for (YHDHubImpl* hub : m_hubs)
        (*out)->AddTail(hub);
    return 1;
}

YOSBOOL YHDHubManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

void YHDHubManagerImpl::OnEvent(YOSEvent* event)
{
    // Renames and connection changes of every hub, once more on the
    // manager's source. No lock here: RemoveHub waits for this call under it.
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nYHDEventType || YOSEventGroup(id) != YHD_GROUP_HUB ||
        YOSEventCode(id) > YHD_EVENT_HUB_CONNECTION_CHANGED)
        return;
    const YOS_EVENT_RECORD* data = event->GetData();
    YOS_EVENT_RECORD record = HubRecord(YHD_GROUP_HUB, YOSEventCode(id), m_source, nullptr);
    // Only the hub pointer is carried over from the original record; sender and size are those of
    // a fresh one, so listeners see the manager's source as the sender.
    record.data = YOSEventData(data);
    YDKPostEventRecord(m_source, &record, nullptr);
}

YHDHub* YHDHubManagerImpl::FindOrCreateHub(uint32_t productId, uint32_t hubId, const wchar_t* name)
{
    YHDHubImpl* hub = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        // Search and creation happen under one lock, so two threads asking for the same ids get
        // the same hub. The name given matters only for a new hub.
        for (YHDHubImpl* listed : m_hubs)
            if (!listed->IsRemoving() && listed->GetProductID() == productId && listed->GetHubID() == hubId)
            {
                listed->Retain();
                return listed;
            }
        hub = new YHDHubImpl(m_lock, productId, hubId, name);
        AddHub(hub);
    }
    // The wired hub starts connected.
    if (hub->IsWired())
        hub->Connect(nullptr, nullptr);
    return hub;
}

void YHDHubManagerImpl::AddHub(YHDHubImpl* hub)
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    m_hubs.push_back(hub);
    // The manager's listener is attached before the hub is announced and before FindOrCreateHub
    // connects a wired one, so that first connection change is relayed too. The lock is taken a
    // second time when coming from there, which the recursive mutex allows.
    if (!m_host.IsNull() && hub->Source() != nullptr)
        m_host->AddSource(hub->Source(), m_listener);
    PostManagerEvent(YHD_GROUP_MANAGER, YHD_EVENT_HUB_ADDED, hub, nullptr);
}

bool YHDHubManagerImpl::RemoveHub(YHDHubImpl* hub)
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    auto it = std::find(m_hubs.begin(), m_hubs.end(), hub);
    // Not listed: removed by the manager's shutdown, whose event holds it.
    if (it == m_hubs.end())
        return true;
    // Erased first, so that no lookup finds the hub any more, then cut from the listener, and only
    // then announced as removed with the trigger that finishes it.
    m_hubs.erase(it);
    if (!m_host.IsNull() && hub->Source() != nullptr)
        m_host->RemoveSource(hub->Source(), m_listener);
    g_removalsPosted.fetch_add(1);
    PostManagerEvent(YHD_GROUP_MANAGER, YHD_EVENT_HUB_REMOVED, hub, new RemovalTrigger<YHDHubImpl>(hub));
    return true;
}

// Ends because RemoveHub erases the hub it is given, so each round has a new front. Clients may
// still hold these hubs; marking them makes the posted event, and not a later release, their
// removal.
void YHDHubManagerImpl::RemoveAllHubs()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    while (!m_hubs.empty())
    {
        YHDHubImpl* hub = m_hubs.front();
        // Marked so that its last release does not remove it again.
        hub->MarkRemoving();
        RemoveHub(hub);
    }
}

YOSBOOL YHDHubManagerImpl::PostManagerEvent(uint32_t group, uint32_t code, YHDHubImpl* hub,
                                            YOSEventTriggerCallback* trigger)
{
    const YOS_EVENT_RECORD record = HubRecord(group, code, m_source, hub);
    return YDKPostEventRecord(m_source, &record, trigger);
}

// ---- factory

int32_t YHDHubFactoryImpl::Release()
{
    const int32_t count = m_count.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YHDHubFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHDHubFactory>(this, id, out);
}

YOSBOOL YHDHubFactoryImpl::CreateDevice(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                                        const wchar_t* name, YGSBitmapImage* image, YHDDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Only hubs of this model.
    YHDHubImpl* own = hub != nullptr ? dynamic_cast<YHDHubImpl*>(hub) : nullptr;
    // A null hub and one of another implementation end here alike, with the out pointer already
    // null.
    if (own == nullptr)
        return 0;
    *out = own->FindOrCreateDevice(productId, deviceId, firmware, name, image);
    return 1;
}

YOSBOOL YHDHubFactoryImpl::CreateDeviceFromPackage(YHDHub* hub, uint32_t productId, uint32_t deviceId,
                                                   YOSList* firmware, YHDDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YDKMiniDeviceInfo> info;
    if (g_oRoot.IsNull() || !YDKMiniDeviceInfo::Create(g_oRoot, productId, &info) || info.IsNull())
        return 0;
    YDKPtr<YGSBitmapImage> icon;
    // The result is not checked: a package without an icon still gives a device, only without an
    // image. The name stays valid long enough because info lives until the return and the device
    // copies it.
    info->GetIcon(&icon);
    return CreateDevice(hub, productId, deviceId, firmware, info->GetName(), icon, out);
}

YOSBOOL YHDHubFactoryImpl::CreateHub(uint32_t productId, uint32_t hubId, const wchar_t* name, YHDHub** out)
{
    // The result carries a hold for the caller, whether the hub was found or made. It is null, and
    // the call fails, when there is no manager.
    if (out == nullptr)
        return 0;
    *out = g_pYHDHubManager != nullptr ? g_pYHDHubManager->FindOrCreateHub(productId, hubId, name) : nullptr;
    return *out != nullptr;
}

YOSBOOL YHDHubFactoryImpl::CreateHubFromPackage(uint32_t productId, uint32_t hubId, YHDHub** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YDKMiniDeviceInfo> info;
    if (g_oRoot.IsNull() || !YDKMiniDeviceInfo::Create(g_oRoot, productId, &info) || info.IsNull())
        return 0;
    // The package's name is only a suggestion: a name stored under the hub's registry key takes
    // its place in the hub's constructor.
    return CreateHub(productId, hubId, info->GetName(), out);
}
